#pragma once
// The about box "Infor": title, version and two descriptive texts of the installed program.
#include "app/ConfSer.h"

namespace torvex {

// What the installed program says about itself.
struct InformazioniProgramma {
    int versioneMaggiore = 0;
    int versioneMinore = 0;
    QString descrizione;  // what the program is
    QString avviso;       // a notice line
    // The version of the running application ("major.minor..." of its version text) with
    // the program's own description and notice.
    static InformazioniProgramma diQuestoProgramma();
};

class Infor : public DialogoConfigurazione {
    Q_OBJECT
public:
    Infor(const ProgramSettings& settings, const InformazioniProgramma& info, QWidget* parent = nullptr);

    // The version as the box shows it: two digits each, "01.05" for 1.5.
    static QString testoVersione(int maggiore, int minore);

    void cmdOK_Click();
};

} // namespace torvex
