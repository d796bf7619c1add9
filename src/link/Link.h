#pragma once
// The serial link with the unit: the port and its settings, the command frames and the
// command queue, the receive buffer and its cutting into frames, the pending-operation
// code with the per-code continuations that each module registers, the reply time-out
// and the live-data watchdog, and the transmit log.
//
// The engine knows codes and letters, never windows. A module that starts an operation
// registers, for its codes, what a reply of each letter does (onReply) and what a reply
// time-out does (onTimeOut); the live-data "D" frames go to one registered handler
// (onLiveData). Everything runs on the user-interface thread.
//
// Starting an operation (a typical sender):
//     link.IndiceParametro = -1;                       // the counters are the sender's
//     link.InvioTrama(100, coda);                      // code, queue; first frame sent
// and, registered once for that code (codes come from the table of link/Codici.h):
//     link.onReply({Codice::ApplicaMessaP}, u"w", [&](const QString& trama) {
//         if (!RispostaOk(trama)) { /* refusal: code -1, window back */ return; }
//         ... bookkeeping of the acknowledged frame ...
//         if (!link.InvioProssimaTrama()) { /* completion: code -1, window back */ }
//     });
//     link.onTimeOut({Codice::ApplicaMessaP}, [&] { Beep(); /* text, window back */ });
#include "link/Codici.h"
#include "link/StatoCollegamento.h"
#include "link/UnitReread.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace torvex {

class ProgramSettings;

// ---------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------

inline constexpr QChar STX = QChar(2);
inline constexpr QChar ETX = QChar(3);

// The value of a field of decimal digits only (at most 18); nothing for anything else.
std::optional<qint64> CampoDecimale(QStringView campo);
// A number as a frame's address or count field: the last four characters of "0000"
// followed by its decimal text (37 -> "0037", 32768 -> "2768").
QString CampoNumero(int numero);

// A command frame: STX, letter, address (4 digits), count (4 digits), data, ETX. dati
// are the hexadecimal digits of a write, as given (the caller pads and aligns them).
QString TramaSeriale(QChar lettera, int indirizzo, int conteggio, QStringView dati = {});
// A command frame from its body written out ("W0127000100" -> STX "W0127000100" ETX).
QString TramaSeriale(QStringView corpo);
// The identification request, STX "X327680010" ETX (the only 5-digit address).
QString TramaIdentificazione();

// What a command frame asks: letter, address, count. The identification request reads
// its 5-digit address. Empty for anything that is not a whole "R", "W", "L", "I", "O",
// "S" or "X" frame with decimal fields (firmware frames included).
struct Richiesta {
    QChar lettera;
    int indirizzo = 0;
    int conteggio = 0;
};
std::optional<Richiesta> LeggoRichiesta(QStringView trama);
// True for a whole frame that writes the unit's EEPROM: "I" (external) or "S" (internal).
bool ScriveEEPROM(QStringView trama);

// Replies. A reply frame is STX, the lower-case letter, the payload, ETX.
// True when characters 3 and 4 are exactly "ok" (an accepted write).
bool RispostaOk(QStringView trama);
// True when characters 3 and 4 are exactly "ko": the unit refused an EEPROM write ("i", "s")
// and left its memory as it was. Of an EEPROM write, only this reply is a refusal.
bool RispostaKo(QStringView trama);
// The payload: the characters between the letter and the final ETX.
QString DatiRisposta(QStringView trama);
// Byte i (from 0) of a read reply, the hexadecimal pair at characters 3 + 2i and 4 + 2i.
// Throws ErroreEsecuzione when the pair is outside the payload or not hexadecimal.
int ByteRisposta(QStringView trama, int i);
// nByte bytes from byte primo, most significant first, as one unsigned value. Throws as
// ByteRisposta does.
qint64 ValoreRisposta(QStringView trama, int primo, int nByte);

// The run-time error of a continuation: throwing it (or any std::exception) from a
// registered continuation sends the reply through the error trap (GestioneErroreRisposta).
class ErroreEsecuzione : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A registration the engine refuses, thrown at once: a code that is not in TabellaCodici,
// a letter that is no reply letter, or a code and letter (a code, for a time-out) that
// already have a continuation. Two modules claiming one case is a fault of the program.
class ErroreRegistrazione : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// ---------------------------------------------------------------------------------------
// The command queue CodaComandi: frames one after another, each ended by its ETX.
// ---------------------------------------------------------------------------------------

// The head: the text up to and including the first ETX; empty when there is none.
QString PrimaTrama(QStringView coda);
// The queue without its head: the text after the first ETX (unchanged when none).
QString TolgoPrimaTrama(QStringView coda);
// True when the queue still holds a frame (an ETX).
bool ContieneTrama(QStringView coda);

// ---------------------------------------------------------------------------------------
// The receive buffer BufferRicezione and its cutting
// ---------------------------------------------------------------------------------------

// A waiting text longer than this with no complete frame in it is stray or broken data:
// SmistoRisposte drops it (keeping a last STX and what follows, if any).
inline constexpr int MassimaAttesa = 8192;

// One step of SmistoRisposte's cutting, on the buffer: returns the frame (STX to ETX) to
// hand over, or nothing. A blank buffer stays untouched; characters before an STX are
// dropped once an STX is there; an incomplete frame waits; a frame holding a further STX
// starts at its last STX; with computerVeloce false a "D" frame with more than 240
// characters behind it is skipped and cutting goes on (the last frame cut is handed over
// when no complete frame follows).
std::optional<QString> TaglioTrama(QString& buffer, bool computerVeloce);

// The live-data frames the processing tick may keep waiting: one second of ticks. A unit
// streaming faster than the ticks hand frames over, or a backlog left by a gone unit, must
// not show old values for longer than that.
inline constexpr int DatiInAttesaMassimi = 10;
// Drops the oldest whole "D" frames while more than massimo wait, each with the text between
// it and the frame before (which cutting drops anyway); other frames and any other text stay
// as they are. Returns how many were dropped.
int LimitoDatiInAttesa(QString& buffer, int massimo);
// True when the buffer holds a whole frame that is not live data (a reply).
bool ContieneRisposta(const QString& buffer);
// Keeps only the whole "D" frames of the buffer: every reply, a frame begun and any other text
// go.
void TengoSoloDati(QString& buffer);

// ---------------------------------------------------------------------------------------
// Serial settings: "CONFIG.INI", section "SERIALE"
// ---------------------------------------------------------------------------------------

namespace configini {
inline constexpr char File[] = "CONFIG.INI";
inline constexpr char Section[] = "SERIALE";
inline constexpr char KeyCom[] = "COM";             // "COMn"; default "COM1"
inline constexpr char KeyBaudRate[] = "BAUD_RATE";  // default "19200", created "38400"
inline constexpr char KeyParita[] = "PARITA";       // "NESSUNA", "PARI", "DISPARI"; default "N"
inline constexpr char KeyBitDati[] = "BIT_DATI";    // default "8"
inline constexpr char KeyBitStop[] = "BIT_STOP";    // default "1"
} // namespace configini

// The serial settings as read from the file (filled only by LeggoConfigSeriale).
struct ImpostazioniSeriale {
    QString PortaSeriale = QStringLiteral("COM1");   // trimmed, e.g. "COM3"
    QString VelocitaSeriale = QStringLiteral("19200");
    QString ParitaSeriale = QStringLiteral("N");
    int BitDati = 8;   // 5 to 8
    int BitStop = 1;   // 1 or 2 ("1.5" rounds to 2)
};

// Creates "CONFIG.INI" with COM1, 38400, Nessuna, 8, 1 when it is missing (an existing
// file is never changed), then LeggoConfigSeriale.
void CreoConfigIni(const ProgramSettings& settings, ImpostazioniSeriale& seriale);
// Reads the five keys. A missing key takes the key's default; port and speed are kept as
// written (trimmed), a broken one failing at AproSeriale; data or stop bits that are not
// a whole number in range (5 to 8, 1 to 2) take the key's default.
void LeggoConfigSeriale(const ProgramSettings& settings, ImpostazioniSeriale& seriale);
// The number n of a port "COMn" (any case, blanks trimmed, n 1 to 255 in decimal digits
// only); nothing for any other text.
std::optional<int> NumeroPorta(const QString& portaSeriale);
// The speed in decimal digits only, above 0; nothing for any other text.
std::optional<int> VelocitaPorta(const QString& velocitaSeriale);
// The settings text "speed,parity,data,stop", e.g. "38400,N,8,1"; a parity word other
// than NESSUNA, PARI or DISPARI (any case, blanks trimmed) gives no parity field.
QString TestoImpostazioni(const ImpostazioniSeriale& seriale);
// The device of port "COMn": the target of the entry "COMn" of the program folder when
// such an entry (a link made at installation, or in tests) exists, else "/dev/ttyS<n-1>";
// empty when the text names no port (NumeroPorta).
QString DispositivoPorta(const ProgramSettings& settings, const QString& portaSeriale);
// The program folder's entry "COMn" of the port (a link, or any file), when it exists now;
// empty otherwise (no entry, or the text names no port).
QString VocePorta(const ProgramSettings& settings, const QString& portaSeriale);
// The device such an entry leads to: a link's target (even a target that is gone), else the
// entry itself; empty when there is no entry (voce empty, or nothing there any more).
QString DispositivoVoce(const QString& voce);

// ---------------------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------------------

// How InvioTrama puts a queue on the wire (the three queue disciplines).
enum class Invio {
    Testa,        // the head is sent and stays: each reply drops it and sends the next
    TestaTolta,   // the head is sent and dropped: the queue holds frames not yet sent
    Tutta,        // the whole queue is written at once
};

class Link;

// The pending-operation code (-1 when none), as a number. Whoever changes it ends the operation
// that was running: when that operation's EEPROM write still waits for its reply, no reply can be
// taken for it any more (a window that went and stopped its operation, a new operation), so the
// link gives the write up there and then, before anything can be built from a copy of the unit's
// memory that the unit may no longer hold.
class CodiceInCorso {
public:
    explicit CodiceInCorso(Link& link)
        : link_(link)
    {
    }
    CodiceInCorso(const CodiceInCorso&) = delete;
    CodiceInCorso& operator=(const CodiceInCorso&) = delete;
    operator int() const { return codice_; }
    CodiceInCorso& operator=(int codice);

private:
    Link& link_;
    int codice_ = -1;
};

class Link : public QObject {
    Q_OBJECT
public:
    // settings: program folder, language texts, ModoComputer (read at every cut).
    // stato: the shared link state (AttesaRiconnessione, FlussoDatiAttivo, ...).
    Link(const ProgramSettings& settings, StatoCollegamento& stato, QObject* parent = nullptr);
    ~Link() override;

    // ---- state shared with the senders and continuations (the old module-level globals)
    CodiceInCorso OperazioneInCorso{*this};   // pending code, -1 when none
    QString CodaComandi;          // frames of the running operation
    QString BufferRicezione;      // received, not yet cut into frames
    int IndiceParametro = -1;     // per-operation counters, set by the senders
    int NumeroFrame = -1;
    int IndirizzoCorrente = 0;    // block reads: address of the block requested last
    int ByteDaTrasferire = 0;     // block reads: bytes of the region not yet requested
    ImpostazioniSeriale Seriale;  // filled by CreoConfigIni / LeggoConfigSeriale
    StatoCollegamento& Stato;

    // ---- timers: intervals as named; the ticks below are public so tests call them.
    QTimer TimeOutComandi;        // reply time-out, 5000 ms from the frame (what is left of it after a stray reply; 200 ms after the error trap)
    QTimer TimeOutDati;           // live-data watchdog, 4000 ms
    // Quiet reopening of a port that failed while open (an adapter pulled out), 2000 ms.
    QTimer Riapertura;
    // A whole block read is complete only once no further reply has come for a while
    // (FineLettura_Timer): single shot, twice the slowest answer of the read, 300 to 5000 ms.
    QTimer FineLettura;
    // Milliseconds on a steady clock, on which the reply time-out's end is kept for
    // RiprendoAttesa (tests give a clock of their own).
    std::function<qint64()> Orologio;

    // ---- port (Telefono)
    // Creates CONFIG.INI when missing and reads it into Seriale.
    void CreoConfigIni();
    // Reads CONFIG.INI into Seriale.
    void LeggoConfigSeriale();
    // (Re)opens the port with Seriale. Returns FALSE when the port is open, TRUE when
    // opening failed; a failure beeps and calls showSystemMessage(("ERRORI","TITOLO_1"),
    // ("ERRORI","ERRORE_2")) once, and the port stays closed. A port that names no
    // "COMn" or a speed that is no number fail the same way.
    // Also ends any quiet reopening after a port failure.
    bool AproSeriale();
    bool portaAperta() const;
    // A port that fails while open (its device gone, the far end hung up) is closed at
    // once, so the program does not spin on its errors, and what it had received is
    // dropped (a gone unit's frames are not shown); the live-data watchdog then resets
    // the link as for a silent unit, and Riapertura tries the same device again, without
    // a message, until the port opens.
    void ErrorePorta(QSerialPort::SerialPortError errore);
    // One quiet reopening attempt; stops Riapertura when the port opens. It opens only what
    // AproSeriale opened: the program folder's entry "COMn" (wherever it leads now) when the
    // port was opened through it, else "/dev/ttyS<n-1>". An entry that is gone is never
    // replaced by the computer's own port: the first attempt that misses it beeps and calls
    // showSystemMessage(("ERRORI","TITOLO_1"), ("ERRORI","PORTA_SCOMPARSA")) once, and the
    // attempts go on quietly until it is back.
    // The device that comes back may be another adapter on another unit, so the link is first
    // reset as for a silent unit (TimeOutDati_Timer) unless that reset has happened already:
    // nothing the port brings then is taken for the unit that went away.
    void Riapertura_Timer();
    QSerialPort& Telefono() { return porta_; }

    // ---- sending
    // The shared sending step: CodaComandi := coda, OperazioneInCorso := codice,
    // TimeOutDati stopped, hourglass, the port's input and BufferRicezione emptied,
    // TimeOutComandi at 5000 ms, the queue sent as modo says, TimeOutComandi started.
    // While the port is down (AproSeriale failed, or it failed while open) the time-out is
    // 200 ms instead, and the port's failure is shown (as AproSeriale shows it) right after
    // the call, one box at a time.
    // The counters (IndiceParametro, NumeroFrame) are left to the caller; disabling the
    // waiting window too.
    // One operation at a time: while another one is pending (OperazioneLibera false for
    // codice) nothing is sent or changed, the refusal beeps and the result is false.
    // finestra is the window the operation belongs to: an EEPROM write of the operation that
    // ends unanswered lets the unit be read again once that window has closed. By default it
    // is the window in use as the operation starts, or, for an operation that a reply or
    // time-out step carries on under a code of its family, the window of the operation it
    // carries on. A window shown without blocking names itself: the installer may be working
    // in another one when its frames go out.
    bool InvioTrama(int codice, const QString& coda, Invio modo = Invio::Testa, QWidget* finestra = nullptr);
    // True when an operation under codice may start now: none is pending, the pending one
    // has that same code (an operation starting again after a wait of its own), or the
    // call comes from a reply, time-out or live-data step run by the engine, where the
    // running operation goes on under a code of its own family.
    bool OperazioneLibera(int codice) const;
    // The guard every starter goes through: true, with a beep, when codice may not start
    // now (OperazioneLibera false).
    bool RifiutoOperazione(int codice) const;
    // The accepted-reply step of discipline Testa: drops the head; when a frame remains,
    // TimeOutDati stopped, TimeOutComandi at 5000 ms, the replies waiting dropped
    // (SvuotoRisposte), the new head sent, TimeOutComandi started, and true. False when none
    // remains (the caller completes the operation).
    bool InvioProssimaTrama();
    // The same step for discipline TestaTolta: sends the head, if any, once the replies
    // waiting are dropped, and drops it.
    bool InvioTramaNonInviata();
    // A frame was just written to the port for the pending operation (its sending steps do
    // this themselves): TimeOutComandi started at 5000 ms, the error trap disarmed, and the
    // time-out's end kept for RiprendoAttesa.
    void AttendoRisposta();
    // A reply that answers nothing of the frame on the wire (the engine stopped the time-out
    // before handing it over): TimeOutComandi started again for what remains of the wait the
    // frame went out with, at once when nothing remains. A unit sending stray replies must
    // not hold the operation open for ever by putting the time-out off, reply after reply.
    void RiprendoAttesa();
    // Writes text to the port as it is (a frame sent with no pending code, the reset
    // frame...). False, with a warning, when the port is closed or the write fails.
    // Every frame that goes through here is followed: an EEPROM write waits for its reply from
    // here on, and one that still waited is given up first (one "ok" cannot be told from another).
    bool ScrivoPorta(const QString& testo);
    // Throws away what the port has received and not yet read (InBufferCount := 0).
    void SvuotoIngresso();
    // SvuotoIngresso and an empty BufferRicezione: nothing received before a request can
    // be taken as its answer.
    void SvuotoRicezione();

    // ---- block reads of the whole EEPROM (1024 bytes from 0 with "L", then 1024 from
    // 3072 with "O"), continued by the engine itself once registered.
    struct LetturaABlocchi {
        int codicePrimo = 0;      // the external region's code (80, 70, 95)
        int codiceSecondo = 0;    // the internal region's code (89, 71, 88)
        int blocco = 32;          // bytes a request: 32 or 16
        // The file each reply of the code is appended to (one line per 16 bytes, CR LF).
        // A read that ends without its completion deletes the files of both its codes.
        std::function<QString(int codice)> file;
        // Progress: the address of the block requested last (after the increase).
        std::function<void(int indirizzo)> progresso;
        // Once the line stayed free of replies for FineLettura's interval (300 ms to 5 s)
        // after the last reply of the internal region; OperazioneInCorso is still the second
        // code, the completion sets it.
        std::function<void()> completamento;
        bool fermaTimeOutDati = false;  // stop the watchdog again at each request
        // Told when a reply cannot be appended to its file, just before the error trap ends
        // the read: the unit answered, the computer could not keep it.
        std::function<void()> fileNonScritto;
    };
    // Throws ErroreRegistrazione as onReply does (a family registered twice, among others).
    void registerBlockRead(LetturaABlocchi lettura);
    // Removes a registered block read with its continuations (its owner goes away). When
    // that read is the one running, it ends here: no completion, TimeOutComandi stopped,
    // no pending code, normal pointer.
    void removeBlockRead(int codicePrimo);
    // Registers lettura in place of the family of its codes, if any: a read of it running goes
    // on under the new registration (its blocks, completion and failure go to the new owner).
    void replaceBlockRead(LetturaABlocchi lettura);
    // Starts a registered block read: IndirizzoCorrente 0, ByteDaTrasferire 1024 minus
    // one block, InvioTrama(codicePrimo, "L" 0000 block). False when it was refused.
    // Replies carry no address, so one block is never to be taken for another: while the
    // read runs, a reply that no request waits for (a second one behind the reply being
    // handled, one of the other region's letter, or one after the last block) fails the read
    // through the error trap, before anything of it reaches the file. The completion runs
    // only once the line stayed free of replies for FineLettura's interval after the last
    // block: a surplus reply then still fails the read.
    bool startBlockRead(int codicePrimo);
    // The end of that wait: the read's completion, or its failure when a reply came.
    void FineLettura_Timer();

    // ---- continuations
    using Continuazione = std::function<void(const QString& trama)>;
    // What a reply of each of the letters (lower case: "r", "w", "l", "i", "o", "s",
    // "x", "p") does while one of codici is pending. Codes come from TabellaCodici; a code
    // and letter registered already throw ErroreRegistrazione (nothing is registered then).
    // An empty c removes the cases (a window that goes away takes its cases with it, or its
    // continuations hold it through a QPointer); registering them again is then allowed.
    // The engine stops TimeOutComandi before calling; a continuation that wants to keep
    // waiting starts it again. A read reply ("r", "l", "o", "x") reaches its continuation
    // only when it answers the last read request sent (one that answers another request
    // is ignored). A data reply ("r", "l", "o") must also hold exactly two hexadecimal
    // digits per requested byte: a short or garbled one fails the operation through the
    // error trap. The identity reply ("x") is handed over whatever its length and content.
    void onReply(std::initializer_list<int> codici, QStringView lettere, Continuazione c);
    // What the reply time-out does for codici (beep, text, window back...). The engine
    // stops the timer and restores the pointer before, and sets the code to -1 after.
    // While the case runs, replies of the code that timed out reach no continuation: a
    // message box the case shows runs the event loop, and a late reply landing then would
    // carry on an operation that is being ended.
    // The same rules as onReply: table codes only, once each; an empty c removes the case.
    void onTimeOut(std::initializer_list<int> codici, std::function<void()> c);
    // The handler of every "D" frame (the whole frame, STX to ETX).
    void onLiveData(Continuazione c);
    // The system message box for a port that cannot be opened (title, text). Unset: a
    // warning on the log.
    std::function<void(const QString& titolo, const QString& testo)> showSystemMessage;
    // Every write into the unit's EEPROM ("I" external, "S" internal) the unit accepted, with
    // its first address and its hex digits, whatever operation sent it: the program's copies
    // of the unit's memory follow, so no later word write sends back a byte the unit no
    // longer holds.
    std::function<void(int indirizzo, const QString& dati)> ScritturaEEPROMAccettata;
    // A window sent a frame that may change the unit's memory in a way the decoded image does
    // not follow (programming, erase, a firmware download, an identification code, a cell of
    // the service viewer): whether or not the unit answers, the image read before may no
    // longer be its own, and the unit counts as unread until a read of it is decoded again.
    // The unit is read again by itself once finestra, the window that wrote, is closed
    // (Riletture). copie says whether the program's copies of the unit's memory (the start-up
    // read's halves, the service viewer's work file) still hold what the unit holds: they do
    // only for a write that is followed byte for byte once the unit takes it
    // (ScritturaEEPROMAccettata) and that is known to be taken or refused. Otherwise they are
    // no longer the unit's, and nothing may show them as such or take a byte from them.
    // The link does this itself for every EEPROM write ("I", "S") that ends other than with
    // "ok" or "ko" of its own letter, whichever window sent it: no reply (TimeOutComandi_Timer),
    // a reply handed on that is neither or of another letter (ElaboroRisposta), another EEPROM
    // frame sent over it (ScrivoPorta), its operation ended or replaced while it waits
    // (CodiceInCorso), a link reset. Callers mark only for reasons of their own.
    enum class UnitCopies { Stale, Followed };
    std::function<void(UnitCopies copie)> onUnitMemoryRewritten;
    void unitMemoryRewritten(QWidget* finestra, UnitCopies copie = UnitCopies::Stale)
    {
        Riletture.writtenBy(finestra);
        if (onUnitMemoryRewritten)
            onUnitMemoryRewritten(copie);
    }
    UnitReread Riletture;
    // Run when the live-data watchdog expires (the application's link reset).
    std::function<void()> RipristinoDopoTimeOut;

    // ---- ticks and steps
    // Cuts one frame out of BufferRicezione and hands it to its letter's handler (the main
    // window's 100 ms processing tick calls this). Two exceptions keep the live data from
    // lagging: first, of more than DatiInAttesaMassimi whole "D" frames only the newest are
    // kept; and while an operation is pending, the "D" frames ahead of a reply already in the
    // buffer are handed over in the same call, followed by the reply.
    void SmistoRisposte();
    // Reply time-out: timer stopped, normal pointer, the code's registered case, code -1.
    // When the frame left unanswered writes the unit's EEPROM, the unit may have carried it
    // out: once the case has run, the unit's memory is marked as possibly rewritten
    // (unitMemoryRewritten with Stale, by the window of the operation that sent the frame,
    // and ForseScritta). A write the unit refused ("ko"), or took and answered ("ok"), changes
    // nothing here. A write answered with anything else that would reach a continuation (a
    // reply damaged on the line, one of another letter) comes here at once, as one left
    // unanswered: it may have been carried out.
    void TimeOutComandi_Timer();
    // True while the time-out case of an EEPROM write left unanswered runs: what the window
    // believed the unit stores may no longer be so.
    bool ScritturaSenzaRisposta() const { return scritturaScaduta_; }
    // Watchdog expiry: timer stopped, RipristinoDopoTimeOut.
    void TimeOutDati_Timer();
    // The watchdog after an operation that ends without a live frame re-arming it: running
    // while live data flows (FlussoDatiAttivo), stopped otherwise.
    void TimeOutDatiSecondoFlusso()
    {
        if (Stato.FlussoDatiAttivo)
            TimeOutDati.start();
        else
            TimeOutDati.stop();
    }
    // Receive event: appends everything the port holds to BufferRicezione.
    void Telefono_OnComm();
    // The error trap: TimeOutComandi stopped, set to 200 ms, OperazioneInCorso :=
    // codiceSalvato, TimeOutComandi started. Until it expires (or a frame is sent under a
    // fresh time-out) replies of the code reach no continuation.
    void GestioneErroreRisposta(int codiceSalvato);
    // The link part of the reset after a lost link: watchdog stopped, no pending code,
    // empty receive buffer, FlussoDatiAttivo false, AttesaRiconnessione true. An EEPROM write
    // still waiting for its reply is given up on as a time-out gives it up.
    void AzzeroCollegamento();

    // ---- transmit log: each frame of coda as one line of "TXMESS.TXT", replacing the
    // file. A file that cannot be written is skipped (the log is diagnostic only).
    void ScrivoTxMess(const QString& coda) const;

    // True while the engine hands a reply, a live frame or a time-out to its handler: a
    // modal box raised there holds the engine until it is answered.
    bool InPassoMotore() const { return passiInCorso_ > 0; }

    // The last request frame written to the port (what a read reply must answer).
    const QString& ultimaRichiesta() const { return ultimaRichiesta_; }

private:
    // Opens dispositivo with the settings of Seriale; true when it is open.
    bool ApriPorta(const QString& dispositivo);
    // Beep and the system box ("ERRORI": "TITOLO_1", "ERRORE_2") of a port that is not open.
    void SegnaloPortaChiusa();
    // Sends the head of CodaComandi under a fresh time-out (dropping it when asked).
    bool InvioTesta(bool togliTesta);
    // Before a frame that follows an answered one: what the port holds is taken in and every
    // reply waiting goes (one the unit sent twice must not answer the frame about to go out),
    // while the live frames stay for the processing tick.
    void SvuotoRisposte();
    void Dispatch(const QString& trama);
    void ElaboroRisposta(const QString& trama);
    void PassoLetturaABlocchi(const LetturaABlocchi& l, const QString& trama);
    bool RispostaValida(const QString& trama) const;
    void RicordoRichieste(const QString& testo);
    // The registered block read with codice as one of its codes, or null.
    const LetturaABlocchi* LetturaDelCodice(int codice) const;
    // True when a whole reply, taken in from the port or already cut, waits behind the one
    // being handled.
    bool AltraRispostaInAttesa();
    // The block read ends: no request of it waits any more.
    void ChiudoLetturaABlocchi();
    // The block read running ends without its completion (a time-out, a refused or surplus
    // reply, a new operation, a lost link, its owner gone): its files hold part of the unit's
    // memory, or every block after a surplus reply one place off. They are deleted, so no
    // later reader takes them for the unit's memory; then ChiudoLetturaABlocchi.
    void AbbandonoLetturaABlocchi();
    // Beep and the system box of a port entry that is gone (once per loss).
    void SegnaloVoceScomparsa();
    // TimeOutComandi started at intervallo, its end kept; trappola: it is the error trap's.
    void AvvioTimeOut(int intervallo, bool trappola);
    // An EEPROM write went out and no reply to it will be taken any more (a time-out, a lost
    // link, its operation ended or replaced): the unit's memory is marked as possibly rewritten.
    void ScritturaAbbandonata();
    friend class CodiceInCorso;
    // The unit's memory marked as possibly rewritten by finestra (Stale, ForseScritta).
    void MemoriaForseRiscritta(QWidget* finestra);

    const ProgramSettings& settings_;
    QSerialPort porta_;
    QString ultimaRichiesta_;
    std::map<std::pair<int, QChar>, Continuazione> risposte_;
    std::map<int, std::function<void()>> timeOut_;
    std::map<int, LetturaABlocchi> letture_;   // by either of its codes
    Continuazione datiMotore_;
    int passiInCorso_ = 0;   // depth of engine steps (replies, time-outs, live data) running
    int codiceScaduto_ = -1; // the code whose time-out case is running, -1 when none
    bool portaMancante_ = false;     // the port failed to open, or failed while open
    bool avvisoPortaChiusa_ = false; // a closed port's box is due or showing
    // What AproSeriale opened, for Riapertura: the folder's entry "COMn" (empty when the port
    // was not opened through one) or else the device itself.
    QString voceAperta_;
    QString dispositivoAperto_;
    bool voceScomparsaSegnalata_ = false;
    // When the running reply time-out ends, on Orologio; whether it is the error trap's (the
    // replies of its code then reach no continuation).
    qint64 scadenzaRisposta_ = 0;
    bool trappolaArmata_ = false;
    // An EEPROM write is on the wire with no reply taken yet, and the window in use when it
    // went out (the one whose closing lets the unit be read again).
    bool scritturaInAttesa_ = false;
    QString scritturaTrama_;   // that write's frame (what its "ok" answers)
    QPointer<QWidget> finestraScrittura_;
    // The window the running operation belongs to (see InvioTrama).
    QPointer<QWidget> finestraOperazione_;
    bool scritturaScaduta_ = false;   // the time-out case of such a write is running
    // The block read running (its first code, -1 when none), whether one of its requests
    // waits for its reply, when that request went out and the slowest answer so far.
    int letturaAttiva_ = -1;
    bool bloccoAtteso_ = false;
    QElapsedTimer richiestaBlocco_;
    qint64 rispostaPiuLenta_ = 0;
};

} // namespace torvex
