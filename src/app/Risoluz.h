#pragma once
// The input-resolution dialog "Risoluz": 10-bit (entry 0) or 8-bit (entry 1) analogue
// inputs, written as "Risoluzione" of "RISOLUZIONE" in "TORVX.INI" and re-read into the
// input resolution in force at every save.
#include "app/ConfSer.h"

#include <functional>

namespace torvex {

class InputResolution;

class Risoluz : public DialogoConfigurazione {
    Q_OBJECT
public:
    // riscaloGrafici: rescales the charts that show input channels; run after every save.
    Risoluz(ProgramSettings& settings, MessageBox& messaggi, InputResolution& risoluzione,
            bool versioneVXA, std::function<void()> riscaloGrafici, QWidget* parent = nullptr);

    bool modificato() const { return modificato_; }

    // Saves and closes; with no valid choice beeps and stays open.
    void Salva_Click();
    // Asks when the choice changed (Yes saves, No discards), then closes.
    void Esci_Click();

private:
    // Writes the choice and re-reads the setting: true when there was no valid choice.
    bool SalvoRisoluzione();

    ProgramSettings& settings_;
    MessageBox& messaggi_;
    InputResolution& risoluzione_;
    bool versioneVXA_ = false;
    std::function<void()> riscaloGrafici_;
    QComboBox* TipoRisol = nullptr;
    QLabel* LabCana = nullptr;
    QPushButton* Salva = nullptr;
    QPushButton* Esci = nullptr;
    int indiceInVigore_ = 0;
    bool modificato_ = false;
    int risposta_ = 0;
};

} // namespace torvex
