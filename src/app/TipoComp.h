#pragma once
// The computer-speed dialog "TipoComp": slow (0) or fast (1) computer, kept in
// ModoComputer (it acts from the next received frame) and as "Computer" of
// "IMPOSTAZIONI" in "TORVX.INI".
#include "app/ConfSer.h"

class QRadioButton;

namespace torvex {

class TipoComp : public DialogoConfigurazione {
    Q_OBJECT
public:
    TipoComp(ProgramSettings& settings, QWidget* parent = nullptr);

    // The option chosen: 0 slow, 1 fast.
    int scelta() const { return scelta_; }

    // Stores the choice in ModoComputer and the settings file, and closes.
    void Salva_Click();
    // Closes, leaving ModoComputer and the file as they were.
    void Esci_Click();

private:
    ProgramSettings& settings_;
    QList<QRadioButton*> Velocita;
    QPushButton* Salva = nullptr;
    QPushButton* Esci = nullptr;
    int scelta_ = 0;
};

} // namespace torvex
