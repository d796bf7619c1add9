#pragma once
// One queued operation on the link: frames sent one at a time, each only after the unit
// answered the previous one, each with its own continuation for the accepted reply. It
// serves the tuning window's opening read and its four write operations, and any other
// window that reads or writes a list of parameters the same way (the base map).
//
// The sequence owns the link's continuations of its codes while it lives.
#include "tuning/TrameScrittura.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

namespace torvex {

class Link;

// Pending codes of the tuning window.
namespace codice {
inline constexpr int LetturaPaginaMessaP = 81;
inline constexpr int ApplicaMessaP = 100;        // 100 + button index (101: stored values)
inline constexpr int MemorizzoMessaP = 110;
inline constexpr int RipristinoMessaP = 120;
inline constexpr int LetturaTPS = 121;           // the live poll of the load thresholds
} // namespace codice

class SequenzaTrame {
public:
    struct Passo {
        QString trama;                                    // STX .. ETX
        std::function<void(const QString& risposta)> risposta;  // the accepted reply
    };

    // Registers the reply and time-out cases of `codici` with the link.
    SequenzaTrame(Link& link, std::initializer_list<int> codici);
    ~SequenzaTrame();
    SequenzaTrame(const SequenzaTrame&) = delete;
    SequenzaTrame& operator=(const SequenzaTrame&) = delete;

    // Starts the operation `codice` with `passi` (nothing is sent when there are none):
    // counters -1, the whole queue in CodaComandi, the first frame sent under the reply
    // time-out. log: the queue is written to the transmit log first. False when nothing
    // was sent (no frame, or another operation pending: the refusal beeps).
    // eepromAParte: the "i"/"s" acknowledgements count with NumeroFrame instead of
    // IndiceParametro (a store).
    bool Avvio(int codice, std::vector<Passo> passi, bool log, bool eepromAParte = false);

    // The ends of an operation. The sequence has already restored the pointer and, for a
    // completion or a refusal, set no pending code and restarted the live-data watchdog;
    // for a time-out the link sets the code to -1 after the hook.
    std::function<void(int codice)> completata;
    std::function<void(int codice)> rifiutata;
    std::function<void(int codice)> scaduta;

    // The write steps of a queue: each acknowledgement records what its frame carried
    // (Aggiorna) and then calls `confermata` with the frame and the reply letter.
    static std::vector<Passo> PassiScrittura(const std::vector<TramaScrittura>& trame,
                                             std::function<void(const TramaScrittura&)> confermata);

private:
    void Risposta(const QString& trama);
    void Fine(int codice, const std::function<void(int)>& esito);

    Link& link_;
    std::vector<int> codici_;
    std::vector<Passo> passi_;
    std::size_t corrente_ = 0;
    bool eepromAParte_ = false;
};

} // namespace torvex
