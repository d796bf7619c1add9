#pragma once
// Reads the unit's whole EEPROM (1024 bytes from 0 with "L", then 1024 from 3072 with "O")
// into an image work file, and, for the archive, files the finished image at its card's
// path. Registers the continuation of its two codes with the link engine, taking them over
// from an older reader; a destroyed reader leaves harmless continuations behind, so a read
// it started still ends.
//
// The archive read (codes 95 then 88, 16-byte requests, "FILEEE1.APP"): a reply that is not
// the requested letter with exactly the requested bytes, or one that no request waits for,
// ends the read through the engine's error trap, as a time-out does. The image replaces an older one at its path only once it
// is complete (written aside, then renamed over it); `completata` runs only after that, so
// the card can be written knowing its image is in place.
#include "link/Codici.h"

#include <QString>
#include <functional>
#include <memory>

namespace torvex {

class Link;
class ProgramSettings;

// Which read: codes, bytes per request, work file in the program folder.
struct ParametriLettura {
    int codicePrimo;        // external region, "L"
    int codiceSecondo;      // internal region, "O"
    int blocco;             // bytes a request (16 or 32)
    const char* fileLavoro; // work file in the program folder
    bool fermaTimeOutDati;  // stop the live-data watchdog again at every request
};

// Storing the unit's EEPROM with a vehicle card.
inline constexpr ParametriLettura LetturaArchivioEEPROM{Codice::ArchivioEEPROM, Codice::ArchivioEEPROMInterna, 16,
                                                       "FILEEE1.APP", false};
// The service viewer's read: the image stays in its work file for the viewer to show.
inline constexpr ParametriLettura LetturaVisoreEEPROM{Codice::LetturaVisoreEEPROM, Codice::LetturaVisoreEEPROMInterna,
                                                     32, "FILEEEPROM.DAT", true};

class LetturaArchivio {
public:
    LetturaArchivio(Link& link, const ProgramSettings& settings, const ParametriLettura& parametri);
    ~LetturaArchivio();
    LetturaArchivio(const LetturaArchivio&) = delete;
    LetturaArchivio& operator=(const LetturaArchivio&) = delete;

    // Progress: the address of the block requested last (16, 32 ... 1008, 3072 ... 4080).
    std::function<void(int indirizzo)> progresso;
    // The read is complete (and, with a destination, the image is in place). The pending code
    // is already -1 and the normal pointer back.
    std::function<void()> completata;
    // Time-out of a request, a refused reply or an image that could not be filed; runs as the
    // engine's time-out case (the pending code goes to -1 after it).
    std::function<void()> fallita;
    // True when the read that failed last failed on the computer's side: its work file or
    // the image at its destination could not be written (or an older work file deleted).
    // The unit is then not to blame, and must not be blamed. Cleared by avvio.
    bool fileNonScritto() const;

    // The work file's full path.
    QString fileLavoro() const;

    // Starts the read: the work file deleted, the first request sent under the first code.
    // destinazione: where the complete image goes (its missing folders are made); empty
    // keeps the image in the work file. False, with nothing sent, when an older work file
    // cannot be deleted or another operation is pending (the link refuses it with a beep).
    bool avvio(const QString& destinazione);

private:
    struct Stato;
    void Completamento();

    Link& link_;
    const ProgramSettings& settings_;
    const ParametriLettura parametri_;
    std::shared_ptr<Stato> stato_;
};

} // namespace torvex
