#pragma once
// Writing the unit's EEPROM block by block: programming it from an archived image, and
// erasing it. Both send a fixed sequence of write frames, one at a time, each waiting for the
// unit's "ok" before the next goes out. The two bytes at 3072 are the programmed marker: both
// sequences first write FFFF there, so the unit counts as not programmed while its memory is
// being rewritten, and programming writes the image's marker only after every other block.
// Writing the marker only at the end would not be enough: a unit programmed before keeps its
// old marker through a run cut short, and its next connection would read a half-old,
// half-new memory as programmed. Only a complete programming leaves the unit programmed.
//
// The sequences are plain data built here (tested without a unit); SequenzaScrittura sends one
// through the link engine and reports each step to its window.
#include "model/ImageFile.h"

#include <QDate>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace torvex {

class Link;

// Pending codes of the programming phases: external blocks, internal blocks, marker, date.
inline constexpr int CodiceProgEsterna = 96;
inline constexpr int CodiceProgInterna = 93;
inline constexpr int CodiceProgMarcatore = 98;
inline constexpr int CodiceProgData = 86;
// Pending codes of the erase phases: external blocks, internal blocks, marker.
inline constexpr int CodiceAzzEsterna = 97;
inline constexpr int CodiceAzzInterna = 92;
inline constexpr int CodiceAzzMarcatore = 94;

// Cells of an image that programming changes on the way to the unit (the file is never changed).
inline constexpr int CellaDivisoreGiri = 3208;   // 2 bytes; FFFF is replaced by 100 x the byte below
inline constexpr int CellaDivisoreGiri10 = 3079; // 1 byte
inline constexpr int CellaStoricoAuto = 3808;    // 16 bytes of self-adaptation history, sent as zeros
inline constexpr int ByteStoricoAuto = 16;
// The programming date, six ASCII digits "ddmmyy".
inline constexpr int CellaDataProgrammazione = 4074;

// One frame of a sequence and what the window shows while it waits for its acknowledgement.
struct PassoScrittura {
    int codice = -1;       // pending code while the frame is out
    QString trama;         // the whole frame, STX to ETX
    int avanzamento = -1;  // start address (or number) shown in the progress text; -1 keeps the last text
};

// The image as it goes to the unit: its 4096 digits in upper case, the external region first,
// with the rpm-divider cell filled in when it reads FFFF and the self-adaptation history
// zeroed. The image must be complete (readImage checked it).
ImmagineEEPROM PreparoImmagineProgrammazione(const ImmagineEEPROM& immagine);

// The programming frames of a prepared image: FFFF into the marker at 3072, "I" blocks of 16
// bytes at 0..496, "S" 14 bytes at 3074, "S" blocks of 16 at 3088..4000, the image's marker
// "S" at 3072 (2 bytes), and, with scriviData, today's date "ddmmyy" at 4074: 93 or 94 frames.
// External 512..1023 and internal 4016..4095 are never written, the date apart.
std::vector<PassoScrittura> PassiProgrammazione(const ImmagineEEPROM& preparata, bool scriviData, const QDate& oggi);

// The erase frames: FFFF into the marker at 3072, FF into external 0..1023 ("I" blocks of 16),
// internal 3074..4015 ("S" 14 bytes, then blocks of 16 at 3088..4000), then FFFF into the
// marker again: 125 frames. The unit's production and identification data from 4016 on are
// kept.
std::vector<PassoScrittura> PassiAzzeramento();

// The frames of a first installation's working base map, all under `codice`: "S" 14 bytes at
// 3074, "S" blocks of 16 at 3088..4000, "I" blocks of 16 at 0..496, then the marker at 3072
// (2 bytes): 92 frames, sent as the image stands. Their progress numbers run 1 to 59, then
// 65 to 97. The image must be complete.
std::vector<PassoScrittura> PassiPrimaAcquisizione(const ImmagineEEPROM& mappa, int codice);

// The six date characters "ddmmyy" as twelve hex digits of their character codes.
QString DatiData(const QDate& data);

// Sends a sequence through the link, one frame outstanding, the next on each "ok". Registers
// the codes of both sequences (replacing an earlier registration); once it is gone they do
// nothing. Its callbacks run in the link's reply and time-out steps. A window owns one.
class SequenzaScrittura {
public:
    explicit SequenzaScrittura(Link& link);
    // A sequence whose frames all go under one code of its owner's, acknowledged by `lettere`.
    SequenzaScrittura(Link& link, int codice, QStringView lettere);
    ~SequenzaScrittura();
    SequenzaScrittura(const SequenzaScrittura&) = delete;
    SequenzaScrittura& operator=(const SequenzaScrittura&) = delete;

    // The start address of the frame now sent (progress).
    std::function<void(int indirizzo)> avanzamento;
    // The first frame acknowledged, before the next goes out. In programming and erase that
    // frame clears the marker: from here on the unit counts as not programmed, however the
    // run ends. Before it, only a refusal is known to have written nothing: a frame left
    // unanswered may have been carried out, its answer lost.
    std::function<void()> firstAcknowledged;
    // Every frame acknowledged: the pending code is already -1.
    std::function<void()> completata;
    // The unit refused the frame of the given pending code: the pending code is already -1,
    // nothing more is sent.
    std::function<void(int codice)> rifiutata;
    // No acknowledgement of the frame of the given code in time (the engine sets the pending
    // code to -1 right after). inviata is false when the port was missing at the start: nothing
    // reached the unit, and the link has already said so (with its beep).
    std::function<void(int codice, bool inviata)> scaduta;

    // Sends the first frame (input flushed, watchdog stopped, hourglass, 5000 ms time-out).
    // False when the port is missing, so nothing goes out: the link shows the port's failure
    // and the run ends at once through scaduta. finestra is the window the writes belong to
    // (Link::InvioTrama): a window shown without blocking names itself.
    bool avvio(std::vector<PassoScrittura> passi, QWidget* finestra = nullptr);
    // Frames acknowledged so far in the current or last run.
    int confermati() const { return indice_; }
    // The first frame went out and nothing has ended it yet: no answer, no time-out. A window
    // the program closes now (its reset after a lost link) may have had it carried out.
    bool primaSenzaEsito() const { return inAttesa_ && indice_ == 0; }

private:
    void Registro(std::initializer_list<std::pair<std::initializer_list<int>, QStringView>> risposte,
                  std::initializer_list<int> codici);
    void Conferma(const QString& risposta);

    Link& link_;
    std::shared_ptr<SequenzaScrittura*> vivo_ = std::make_shared<SequenzaScrittura*>(this);
    std::vector<PassoScrittura> passi_;
    int indice_ = 0;
    bool inviata_ = false;
    bool inAttesa_ = false; // a frame is out and its run has not ended
};

} // namespace torvex
