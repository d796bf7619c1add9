#pragma once
// The window "Infile": stores the connected unit's whole EEPROM in the archive under a vehicle
// card. The installer types or picks the card and presses Salva (F1): the card fields are
// checked, the unit is read into "FILEEE1.APP", the complete image is filed at
// "ARCHIVI/EEPROM/<MARCA>/<MODELLO>/<FILE>.QVN", and only then the card is written to table
// EEPROM of "ARCHIVI/ARCHIVIO.MDB", so no card is left without its image. A failed read
// leaves an older image and the archive as they were; a card the archive refuses keeps its
// older image.
#include "archive/CardWindow.h"
#include "archive/LetturaArchivio.h"

class QLabel;

namespace torvex {

class Link;
struct StatoUnita;

class Infile : public CardWindow {
    Q_OBJECT
public:
    // Opens the card database (the window holds it until it closes) and lists every card.
    // Registers the read's codes with the link engine for the window's life.
    Infile(const ProgramSettings& settings, Link& link, const StatoUnita& unita, MessageBox& messaggi,
           QWidget* parent = nullptr);
    ~Infile() override;

    QPushButton* Salva() const { return Azione(); }
    QLabel* Segnalazione() const { return segnalazione_; }

    // The save (the click of Salva).
    void Salva_Click();

    // The file key of the card being stored: FILE trimmed and in upper case.
    QString FileEEPROM;
    // The save in progress adds a new card rather than overwriting one.
    bool NuovaScheda = false;

private:
    void Progresso(int indirizzo);
    void Completata();
    void Fallita();
    // The card's image as it was before the save: put back when the card cannot be written.
    void RipristinoImmagine() const;

    Link& link_;
    const StatoUnita& unita_;
    LetturaArchivio lettura_;
    QLabel* segnalazione_ = nullptr;
    QString percorsoImmagine_;
    std::optional<QByteArray> immagineVecchia_;  // none: no image file could be read
};

} // namespace torvex
