#pragma once
// The language dialog "SceltaLingua": lists the language files ("*.LNG") of the program
// folder and writes the one picked as "Lingua" of "IMPOSTAZIONI" in "TORVX.INI". The new
// language applies from the next start; the running program keeps its texts.
#include "app/ConfSer.h"

class QLabel;
class QListWidget;

namespace torvex {

class SceltaLingua : public DialogoConfigurazione {
    Q_OBJECT
public:
    SceltaLingua(ProgramSettings& settings, MessageBox& messaggi, QWidget* parent = nullptr);

    // The language picked in the list; after Esci it is the language in use again, so a
    // caller comparing it with NomeLingua sees a change only when Scegli wrote one.
    const QString& LinguaScelta() const { return linguaScelta_; }
    // True when Scegli wrote a new language into the settings file.
    bool linguaScritta() const { return scritta_; }

    // Writes the picked language when it differs from the one in use, tells the installer
    // the change applies from the next start, and closes. A write that fails leaves the
    // language in use as the one chosen.
    void Scegli_Click();
    // Closes without writing, forgetting the language picked in the list.
    void Esci_Click();

private:
    void ListaLingue_Click();

    ProgramSettings& settings_;
    MessageBox& messaggi_;
    QListWidget* ListaLingue = nullptr;
    QLabel* LabLingua = nullptr;
    QPushButton* Scegli = nullptr;
    QPushButton* Esci = nullptr;
    QString linguaScelta_;
    bool scritta_ = false;
};

} // namespace torvex
