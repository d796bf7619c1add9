#pragma once
// Downloading a firmware version into the unit. The entry's S-record file is converted into the
// transfer file "SWS19.ULP"; "PI" opens the exchange, and the unit then asks for the records one
// by one: "pi" for the first, "po"/"pu" for the next, each sent as "P" + record. The unit ends the
// exchange with "pe" + status, or reports an error with "px" + status ("0" allows one restart).
// A unit with firmware older than 01.04 that takes a newer version first has its programmed
// marker cleared ("S30720002FFFF"), so that it counts as not programmed afterwards.
//
// The whole exchange runs under one pending code; its replies, the acknowledgement of the marker
// write and the reply time-out are this object's while it lives.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace torvex {

class Link;
class ProgramSettings;

// The bytes a transfer-file record takes on disk: 138 characters and CR LF.
inline constexpr int LunghezzaRecordFlash = 140;

// Record k (from 1) of the transfer file as it is sent: its first 138 characters, trimmed of
// blanks. Nothing when the file holds fewer than k records. Throws ErroreEsecuzione when the
// file cannot be read (it went away during the exchange).
std::optional<QString> LeggoRecordFlash(const QString& file, int k);

// Whether a version text names a version older than 01.04: the number in characters 1-2 is the
// major and the one in characters 4-5 the minor version (no number counts as 0).
bool VersioneVecchia(const QString& versione);

// The frames of the exchange, STX to ETX.
QString TramaAvvioFlash();       // "PI"
QString TramaMarcatoreFlash();   // "S30720002FFFF"

class ScaricoFirmware {
public:
    // How an exchange ended, for the window.
    enum class Fine {
        Interrotta,  // refused, failed or silent: the window back as it was
        Chiusa,      // the unit ended it ("pe") or gave up ("px"): the focus goes to the exit
        Completata,  // every record sent: the download cannot be started again from this window
    };

    // Registers the exchange's replies and time-out with the link for this object's life.
    ScaricoFirmware(const ProgramSettings& settings, Link& link);
    // A download still running ends with its owner: nothing more is sent, no code stays pending.
    ~ScaricoFirmware();
    ScaricoFirmware(const ScaricoFirmware&) = delete;
    ScaricoFirmware& operator=(const ScaricoFirmware&) = delete;

    // Starts downloading entry `nome` of the software archive (its file
    // "SOFTWARE/FILES19/<nome>.S19"); azzeroMarcatore sends the marker write first. False when
    // nothing was started: another operation holds the link (a beep), or the file is missing or
    // refused by the conversion ("SEGNALAZIONE_4"). With no port open nothing goes out: the
    // link reports the port, and the time-out ends the exchange with "SEGNALAZIONE_13" and
    // no firmware to download again.
    bool Avvio(const QString& nome, bool azzeroMarcatore);

    // The "p" replies, the acknowledgement of the marker write, the reply time-out.
    void ElaboroRispostaFlash(const QString& trama);
    void RispostaScrittura(const QString& trama);
    void TimeOut();

    // Number (from 1) of the record sent last; restarts already made after an error reply.
    int RecordFlash = 0;
    int ErroriFlash = 0;
    // The exchange was opened ("PI" sent) and did not end with the whole firmware taken: the
    // unit's firmware may be incomplete, and must be downloaded again before the vehicle is used.
    bool FirmwareDaRifare() const { return daRifare_; }

    // The window's side. Segnalazione: the status text; Inizio: the operation started (the
    // window disables itself); Termine: it ended; ErroreUnita: the system's message box
    // (title, text), shown and answered before the exchange restarts.
    std::function<void(const QString& testo)> Segnalazione;
    // The window the download runs in: once it is closed the unit is read again.
    QWidget* Finestra = nullptr;
    std::function<void()> Inizio;
    std::function<void(Fine)> Termine;
    std::function<void(const QString& titolo, const QString& testo)> ErroreUnita;
    // From the moment "PI" goes out the unit's firmware may be left incomplete: the warning the
    // window leaves until the download ends (Termine then says how it ended).
    std::function<void(const QString& testo)> Avviso;

private:
    QString Testo(const char* chiave) const;
    void Mostro(const QString& testo);
    void Invio(const QString& trama);
    void Termino(Fine fine);
    // "PI" goes out: the firmware must be downloaded again unless the download ends whole.
    void FirmwareAperto();
    QString FileTrasferimento() const;

    const ProgramSettings& settings_;
    Link& link_;
    // Continuations that outlive a download (a modal box shown from one) do nothing once it is gone.
    std::shared_ptr<ScaricoFirmware*> vivo_ = std::make_shared<ScaricoFirmware*>(this);
    // The error box before the restart is open: the unit waits for the restart, so whatever
    // it sent meanwhile (its error reply repeated) asks for nothing.
    bool boxErrore_ = false;
    bool daRifare_ = false;
    // The port was open when the exchange started, so its first frame went out.
    bool inviata_ = false;
};

} // namespace torvex
