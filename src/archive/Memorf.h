#pragma once
// The window "Memorf": files a vehicle card in table DATI of "ARCHIVI/ARCHDATI.MDB" and starts
// recording the live channels into "ARCHIVI/DIR_DATI/<MARCA>/<MODELLO>/<FILE>.DAT", then
// closes. Nothing is sent to the unit, but a card is filed only once the unit's memory has
// been read since the link came up. An older recording of the same card is replaced only
// after the card fields passed their checks and the installer agreed to overwrite the card.
#include "archive/CardWindow.h"

#include <functional>

namespace torvex {

struct StatoUnita;

// What Memorf needs done by the live data and the main window; the application sets them.
struct AgganciMemorf {
    // Starts recording under the card: brand and model trimmed as typed, file key trimmed and
    // in upper case (the live data's AvvioRegistrazione: folders made, older recording of that
    // name deleted). False, with nothing changed, when the recording cannot start.
    std::function<bool(const QString& marca, const QString& modello, const QString& file)> AvvioRegistrazione;
    // The main window shows the recording as on: "Apri_File" and the data menu's item 0
    // disabled, "Chiudi_File" and item 1 enabled, panel "VisReg" "STATOPROG.1".
    std::function<void()> RegistrazioneAvviata;
};

class Memorf : public CardWindow {
    Q_OBJECT
public:
    // Opens the data-card database (held until the window closes) and lists every card.
    Memorf(const ProgramSettings& settings, const StatoUnita& unita, MessageBox& messaggi, AgganciMemorf agganci,
           QWidget* parent = nullptr);
    ~Memorf() override;

    QPushButton* Memorizza() const { return Azione(); }

    void Memorizza_Click();

private:
    const StatoUnita& unita_;
    AgganciMemorf agganci_;
};

} // namespace torvex
