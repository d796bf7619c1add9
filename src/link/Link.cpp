// The link engine: port, sending steps, dispatch by letter and pending code, error trap,
// time-outs, block reads and the transmit log.
#include "link/Link.h"

#include "core/Feedback.h"
#include "core/ProgramSettings.h"
#include "model/ImageFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

namespace torvex {

namespace {

Q_LOGGING_CATEGORY(lcLink, "torvex.link")

constexpr int IntervalloTimeOutComandi = 5000;
constexpr int IntervalloErrore = 200;
constexpr int IntervalloTimeOutDati = 4000;
constexpr int IntervalloRiapertura = 2000;
// The wait after the last block of a read: at least this, else twice the read's slowest answer.
constexpr qint64 FineLetturaMinima = 300;

bool isReadReply(QChar lettera)
{
    return lettera == u'r' || lettera == u'l' || lettera == u'o' || lettera == u'x';
}

bool isReplyLetter(QChar lettera)
{
    return isReadReply(lettera) || lettera == u'w' || lettera == u'i' || lettera == u's'
        || lettera == u'p';
}

// "80 LetturaIniziale" for the log.
QString NomeCodice(int codice)
{
    const VoceCodice* voce = CercoCodice(codice);
    const QString nome = voce ? QString::fromLatin1(voce->operazione.data(), qsizetype(voce->operazione.size()))
                              : QStringLiteral("(none)");
    return QString::number(codice) + u' ' + nome;
}

// The window the installer works in as a frame goes out: the modal window on top, else the
// active window. The main window counts as none: it stays open for the program's life, and a
// unit read again only once it closes would never be read again.
QWidget* FinestraInUso()
{
    QWidget* finestra = QApplication::activeModalWidget();
    if (!finestra)
        finestra = QApplication::activeWindow();
    return qobject_cast<QMainWindow*>(finestra) ? nullptr : finestra;
}

} // namespace

Link::Link(const ProgramSettings& settings, StatoCollegamento& stato, QObject* parent)
    : QObject(parent)
    , Stato(stato)
    , Orologio([] {
        return qint64(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    })
    , settings_(settings)
{
    TimeOutComandi.setObjectName(QStringLiteral("TimeOutComandi"));
    TimeOutComandi.setInterval(IntervalloTimeOutComandi);
    TimeOutDati.setObjectName(QStringLiteral("TimeOutDati"));
    TimeOutDati.setInterval(IntervalloTimeOutDati);
    porta_.setObjectName(QStringLiteral("Telefono"));
    connect(&TimeOutComandi, &QTimer::timeout, this, &Link::TimeOutComandi_Timer);
    connect(&TimeOutDati, &QTimer::timeout, this, &Link::TimeOutDati_Timer);
    Riapertura.setObjectName(QStringLiteral("Riapertura"));
    Riapertura.setInterval(IntervalloRiapertura);
    connect(&porta_, &QSerialPort::readyRead, this, &Link::Telefono_OnComm);
    connect(&porta_, &QSerialPort::errorOccurred, this, &Link::ErrorePorta);
    connect(&Riapertura, &QTimer::timeout, this, &Link::Riapertura_Timer);
    FineLettura.setObjectName(QStringLiteral("FineLettura"));
    FineLettura.setSingleShot(true);
    connect(&FineLettura, &QTimer::timeout, this, &Link::FineLettura_Timer);
}

Link::~Link() = default;

// ---- port ----------------------------------------------------------------------------

void Link::CreoConfigIni()
{
    torvex::CreoConfigIni(settings_, Seriale);
}

void Link::LeggoConfigSeriale()
{
    torvex::LeggoConfigSeriale(settings_, Seriale);
}

bool Link::ApriPorta(const QString& dispositivo)
{
    if (porta_.isOpen())
        porta_.close();

    const auto velocita = VelocitaPorta(Seriale.VelocitaSeriale);
    if (dispositivo.isEmpty() || !velocita) {
        qCWarning(lcLink) << "serial settings name no port or speed:" << Seriale.PortaSeriale
                          << Seriale.VelocitaSeriale;
        return false;
    }
    porta_.setPortName(dispositivo);
    const QString parita = Seriale.ParitaSeriale.trimmed().toUpper();
    const QSerialPort::Parity parity = parita == u"PARI" ? QSerialPort::EvenParity
        : parita == u"DISPARI"                            ? QSerialPort::OddParity
                                                          : QSerialPort::NoParity;
    const bool aperta = porta_.open(QIODevice::ReadWrite)
        && porta_.setBaudRate(*velocita)
        && porta_.setParity(parity)
        && porta_.setDataBits(QSerialPort::DataBits(Seriale.BitDati))
        && porta_.setStopBits(Seriale.BitStop == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && porta_.setFlowControl(QSerialPort::NoFlowControl);
    if (!aperta && porta_.isOpen())
        porta_.close();
    return aperta;
}

bool Link::AproSeriale()
{
    Riapertura.stop();
    voceScomparsaSegnalata_ = false;
    voceAperta_ = VocePorta(settings_, Seriale.PortaSeriale);
    dispositivoAperto_ = voceAperta_.isEmpty() ? DispositivoPorta(settings_, Seriale.PortaSeriale)
                                               : DispositivoVoce(voceAperta_);
    portaMancante_ = !ApriPorta(dispositivoAperto_);
    if (!portaMancante_)
        return false;

    qCWarning(lcLink) << "cannot open" << porta_.portName() << porta_.errorString();
    SegnaloPortaChiusa();
    return true;
}

void Link::SegnaloPortaChiusa()
{
    Beep();
    const QString titolo = settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_1"));
    const QString testo = settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_2"));
    if (showSystemMessage)
        showSystemMessage(titolo, testo);
}

void Link::ErrorePorta(QSerialPort::SerialPortError errore)
{
    const bool guasto = errore == QSerialPort::ReadError || errore == QSerialPort::ResourceError
        || errore == QSerialPort::WriteError;
    if (!guasto || !porta_.isOpen())
        return;
    qCWarning(lcLink) << "port" << porta_.portName() << "failed:" << porta_.errorString() << "- closed";
    porta_.close();
    portaMancante_ = true;
    // What a gone unit sent last must not be shown as live for seconds more.
    BufferRicezione.clear();
    Riapertura.start();
}

void Link::SegnaloVoceScomparsa()
{
    if (voceScomparsaSegnalata_)
        return;
    voceScomparsaSegnalata_ = true;
    qCWarning(lcLink) << "the port's entry" << voceAperta_ << "is gone";
    Beep();
    QString testo = settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PORTA_SCOMPARSA"));
    testo.replace(QLatin1String("%1"), Seriale.PortaSeriale.trimmed().toUpper());
    testo.replace(QLatin1String("%2"), QDir::toNativeSeparators(voceAperta_));
    // Shown from its own event, not from inside the reopening's tick: a timer never fires
    // again while its tick runs, and the port must come back behind a box left open.
    QTimer::singleShot(0, this, [this, testo] {
        if (showSystemMessage)
            showSystemMessage(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_1")), testo);
    });
}

void Link::Riapertura_Timer()
{
    // The device the settings led to when the port was opened, and no other: with the folder's
    // entry gone, "COMn" would name the computer's own serial port, which is not the cable
    // to the unit (and may lead to another device altogether).
    QString dispositivo = dispositivoAperto_;
    if (!voceAperta_.isEmpty()) {
        dispositivo = DispositivoVoce(voceAperta_);
        if (dispositivo.isEmpty()) {
            SegnaloVoceScomparsa();
            return;
        }
    }
    if (!ApriPorta(dispositivo))
        return;
    Riapertura.stop();
    portaMancante_ = false;
    voceScomparsaSegnalata_ = false;
    qCInfo(lcLink) << "port" << porta_.portName() << "open again";
    // An adapter swapped for another within the watchdog's 4 s (or while an operation held
    // the watchdog) would otherwise carry a second unit into the first one's windows, its
    // recording and its read memory.
    if (!Stato.AttesaRiconnessione)
        TimeOutDati_Timer();
}

bool Link::portaAperta() const
{
    return porta_.isOpen();
}

void Link::Telefono_OnComm()
{
    BufferRicezione += QString::fromLatin1(porta_.readAll());
}

void Link::SvuotoIngresso()
{
    if (porta_.isOpen())
        porta_.clear(QSerialPort::Input);
}

void Link::SvuotoRicezione()
{
    // Whatever waits from before (a late or repeated reply) must not be taken as the answer
    // to the request about to go out: replies carry nothing that ties them to a request.
    SvuotoIngresso();
    BufferRicezione.clear();
}

void Link::SvuotoRisposte()
{
    // Unlike SvuotoRicezione, the live frames between the steps of a long operation are kept:
    // the lamps, the charts and a reading taken right after the operation stay current.
    if (porta_.isOpen())
        Telefono_OnComm();
    TengoSoloDati(BufferRicezione);
}

bool Link::ScrivoPorta(const QString& testo)
{
    RicordoRichieste(testo);
    if (!porta_.isOpen()) {
        qCWarning(lcLink) << "frame not sent, the port is closed";
        return false;
    }
    const QByteArray dati = testo.toLatin1();
    if (porta_.write(dati) != dati.size()) {
        qCWarning(lcLink) << "frame not sent:" << porta_.errorString();
        return false;
    }
    // From here the unit may carry out an EEPROM write whatever becomes of its reply.
    for (QString resto = testo; ContieneTrama(resto); resto = TolgoPrimaTrama(resto)) {
        const QString trama = PrimaTrama(resto);
        if (!ScriveEEPROM(trama))
            continue;
        // An "ok" carries no address: once a second write is on the wire, no reply can be told to
        // be the first one's any more. It is given up before this one takes its place, so it is
        // never settled by the other's answer.
        ScritturaAbbandonata();
        scritturaInAttesa_ = true;
        scritturaTrama_ = trama;
        finestraScrittura_ = OperazioneInCorso != -1 ? finestraOperazione_.data() : FinestraInUso();
    }
    return true;
}

void Link::RicordoRichieste(const QString& testo)
{
    QString resto = testo;
    while (ContieneTrama(resto)) {
        const QString trama = PrimaTrama(resto);
        // A frame that is no request (a firmware frame) leaves no read awaited: a read
        // reply after it must not be checked against an older request.
        ultimaRichiesta_ = LeggoRichiesta(trama) ? trama : QString();
        resto = TolgoPrimaTrama(resto);
    }
}

// ---- sending --------------------------------------------------------------------------

bool Link::OperazioneLibera(int codice) const
{
    return OperazioneInCorso == -1 || OperazioneInCorso == codice || passiInCorso_ > 0;
}

bool Link::RifiutoOperazione(int codice) const
{
    // A second operation would take the replies of the running one as its own.
    if (OperazioneLibera(codice))
        return false;
    qCWarning(lcLink) << "operation" << codice << "refused: operation" << OperazioneInCorso << "is pending";
    Beep();
    return true;
}

bool Link::InvioTrama(int codice, const QString& coda, Invio modo, QWidget* finestra)
{
    if (RifiutoOperazione(codice))
        return false;
    // Whose writes these are: a step of the running operation carries on for its window, even
    // while the installer works in another one.
    if (finestra)
        finestraOperazione_ = finestra;
    else if (passiInCorso_ == 0 || OperazioneInCorso == -1)
        finestraOperazione_ = FinestraInUso();
    AbbandonoLetturaABlocchi();
    // A write whose reply was never taken (its time-out stopped by a window that left its code
    // pending, the operation now starting again) is given up on now: no reply after this can be
    // taken for it. An operation ended or replaced gives its write up as its code changes.
    ScritturaAbbandonata();
    CodaComandi = coda;
    OperazioneInCorso = codice;
    TimeOutDati.stop();
    setHourglass(true);
    SvuotoRicezione();
    bool trappola = false;
    if (portaMancante_) {
        // Nothing can go out (the port never opened, or its adapter went): waiting for a reply
        // would end in the window's "the unit did not answer" and send the installer to the
        // cable and the unit. The operation ends at once through its own time-out, and the
        // port's failure is shown again, once the caller has finished starting it.
        trappola = true;
        if (!avvisoPortaChiusa_) {
            avvisoPortaChiusa_ = true;
            QTimer::singleShot(0, this, [this] {
                SegnaloPortaChiusa();
                avvisoPortaChiusa_ = false;
            });
        }
    }
    switch (modo) {
    case Invio::Testa:
        ScrivoPorta(PrimaTrama(CodaComandi));
        break;
    case Invio::TestaTolta:
        ScrivoPorta(PrimaTrama(CodaComandi));
        CodaComandi = TolgoPrimaTrama(CodaComandi);
        break;
    case Invio::Tutta:
        ScrivoPorta(CodaComandi);
        break;
    }
    if (trappola)
        AvvioTimeOut(IntervalloErrore, true);
    else
        AttendoRisposta();
    return true;
}

bool Link::InvioProssimaTrama()
{
    CodaComandi = TolgoPrimaTrama(CodaComandi);
    return InvioTesta(false);
}

bool Link::InvioTramaNonInviata()
{
    return InvioTesta(true);
}

bool Link::InvioTesta(bool togliTesta)
{
    const QString testa = PrimaTrama(CodaComandi);
    if (testa.isEmpty())
        return false;
    TimeOutDati.stop();
    // An answer that came twice, or a late one, must not be taken for this frame's: an "ok"
    // carries no address, and a read reply of the same length none either.
    SvuotoRisposte();
    ScrivoPorta(testa);
    if (togliTesta)
        CodaComandi = TolgoPrimaTrama(CodaComandi);
    AttendoRisposta();
    return true;
}

void Link::AttendoRisposta()
{
    AvvioTimeOut(IntervalloTimeOutComandi, false);
}

void Link::AvvioTimeOut(int intervallo, bool trappola)
{
    trappolaArmata_ = trappola;
    scadenzaRisposta_ = Orologio() + intervallo;
    TimeOutComandi.start(intervallo);
}

void Link::RiprendoAttesa()
{
    // The frame keeps the deadline it went out with: a unit sending stray replies must not
    // put it off, reply after reply, and hold the operation open for ever.
    const qint64 resto = std::clamp<qint64>(scadenzaRisposta_ - Orologio(), 0, std::numeric_limits<int>::max());
    TimeOutComandi.start(int(resto));
}

// ---- registration -----------------------------------------------------------------------

namespace {

void ControlloCodice(int codice)
{
    if (!CercoCodice(codice))
        throw ErroreRegistrazione("code " + std::to_string(codice) + " is not a pending-operation code");
}

} // namespace

void Link::onReply(std::initializer_list<int> codici, QStringView lettere, Continuazione c)
{
    // Everything is checked before anything changes, so a refused call registers nothing.
    for (int codice : codici) {
        ControlloCodice(codice);
        for (QChar lettera : lettere) {
            if (!isReplyLetter(lettera))
                throw ErroreRegistrazione("'" + QString(lettera).toStdString() + "' is not a reply letter");
            if (c && risposte_.count({codice, lettera}))
                throw ErroreRegistrazione("code " + std::to_string(codice) + " letter '"
                                          + QString(lettera).toStdString() + "' is registered already");
        }
    }
    for (int codice : codici)
        for (QChar lettera : lettere) {
            if (c)
                risposte_[{codice, lettera}] = c;
            else
                risposte_.erase({codice, lettera});
        }
}

void Link::onTimeOut(std::initializer_list<int> codici, std::function<void()> c)
{
    for (int codice : codici) {
        ControlloCodice(codice);
        if (c && timeOut_.count(codice))
            throw ErroreRegistrazione("time-out of code " + std::to_string(codice) + " is registered already");
    }
    for (int codice : codici) {
        if (c)
            timeOut_[codice] = c;
        else
            timeOut_.erase(codice);
    }
}

void Link::onLiveData(Continuazione c)
{
    datiMotore_ = std::move(c);
}

void Link::registerBlockRead(LetturaABlocchi lettura)
{
    const int primo = lettura.codicePrimo;
    if (letture_.count(primo))
        throw ErroreRegistrazione("block read " + std::to_string(primo) + " is registered already");
    onReply({primo, lettura.codiceSecondo}, u"lo", [this, primo](const QString& trama) {
        // A copy: the completion may remove the family while it runs.
        const LetturaABlocchi lettura = letture_.at(primo);
        PassoLetturaABlocchi(lettura, trama);
    });
    letture_[primo] = std::move(lettura);
}

void Link::replaceBlockRead(LetturaABlocchi lettura)
{
    const auto it = letture_.find(lettura.codicePrimo);
    if (it == letture_.end() || it->second.codiceSecondo != lettura.codiceSecondo) {
        removeBlockRead(lettura.codicePrimo);
        registerBlockRead(std::move(lettura));
        return;
    }
    // The continuations look the family up at each reply: a read running goes on under this one.
    it->second = std::move(lettura);
}

void Link::removeBlockRead(int codicePrimo)
{
    const auto it = letture_.find(codicePrimo);
    if (it == letture_.end())
        return;
    if (letturaAttiva_ == codicePrimo) {
        // Its owner goes with it: nothing is left to complete or to wait for, the read ends.
        AbbandonoLetturaABlocchi();
        TimeOutComandi.stop();
        OperazioneInCorso = -1;
        setHourglass(false);
    }
    onReply({codicePrimo, it->second.codiceSecondo}, u"lo", {});
    letture_.erase(it);
}

const Link::LetturaABlocchi* Link::LetturaDelCodice(int codice) const
{
    for (const auto& [primo, lettura] : letture_)
        if (codice == primo || codice == lettura.codiceSecondo)
            return &lettura;
    return nullptr;
}

void Link::AbbandonoLetturaABlocchi()
{
    const LetturaABlocchi* l = letturaAttiva_ == -1 ? nullptr : LetturaDelCodice(letturaAttiva_);
    ChiudoLetturaABlocchi();
    if (!l || !l->file)
        return;
    for (const int codice : {l->codicePrimo, l->codiceSecondo}) {
        const QString file = l->file(codice);
        if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file))
            qCWarning(lcLink) << "the file of a read that failed cannot be deleted:" << file;
    }
}

void Link::ChiudoLetturaABlocchi()
{
    FineLettura.stop();
    letturaAttiva_ = -1;
    bloccoAtteso_ = false;
}

bool Link::AltraRispostaInAttesa()
{
    if (porta_.isOpen()) {
        // What the system holds for the port as well, not only what the port took in already.
        porta_.waitForReadyRead(0);
        Telefono_OnComm();
    }
    return ContieneRisposta(BufferRicezione);
}

bool Link::startBlockRead(int codicePrimo)
{
    const auto it = letture_.find(codicePrimo);
    if (it == letture_.end()) {
        qCWarning(lcLink) << "no block read registered for code" << codicePrimo;
        return false;
    }
    if (RifiutoOperazione(codicePrimo))
        return false;
    IndirizzoCorrente = 0;
    ByteDaTrasferire = ByteBlocco - it->second.blocco;
    if (!InvioTrama(codicePrimo, TramaSeriale(u'L', 0, it->second.blocco)))
        return false;
    letturaAttiva_ = codicePrimo;
    bloccoAtteso_ = true;
    richiestaBlocco_.start();
    rispostaPiuLenta_ = 0;
    return true;
}

// ---- receiving --------------------------------------------------------------------------

void Link::SmistoRisposte()
{
    const bool veloce = settings_.ModoComputer == 1;
    LimitoDatiInAttesa(BufferRicezione, DatiInAttesaMassimi);
    while (const auto trama = TaglioTrama(BufferRicezione, veloce)) {
        Dispatch(*trama);
        // While an operation waits, the live frames ahead of its reply only light the lamps:
        // they go in the same tick, so a reply never waits a tick per live frame.
        const bool dati = trama->size() > 1 && trama->at(1) == u'D';
        if (!dati || OperazioneInCorso == -1 || !ContieneRisposta(BufferRicezione))
            break;
    }
}

namespace {
// Marks an engine step for its length: what it starts belongs to the running operation.
struct PassoMotore {
    explicit PassoMotore(int& profondita) : p(profondita) { ++p; }
    ~PassoMotore() { --p; }
    PassoMotore(const PassoMotore&) = delete;
    PassoMotore& operator=(const PassoMotore&) = delete;
    int& p;
};
} // namespace

void Link::Dispatch(const QString& trama)
{
    const PassoMotore passo(passiInCorso_);
    const QChar lettera = trama.size() > 1 ? trama[1] : QChar();
    if (lettera == u'D') {
        if (!datiMotore_)
            return;
        try {
            datiMotore_(trama);
        } catch (const std::exception& e) {
            qCWarning(lcLink) << "live-data frame dropped:" << e.what();
        }
        return;
    }
    if (isReplyLetter(lettera))
        ElaboroRisposta(trama);
}

void Link::ElaboroRisposta(const QString& trama)
{
    const int codiceSalvato = OperazioneInCorso;
    // The operation's time-out is being handled (its message box may be open), or its error
    // trap is ending it: the reply came too late to count. A step that failed is not carried
    // on by a repeated or late answer.
    const bool trappolaArmata = TimeOutComandi.isActive() && trappolaArmata_;
    if (codiceSalvato != -1 && (codiceSalvato == codiceScaduto_ || trappolaArmata))
        return;
    const QChar lettera = trama[1];
    const auto it = risposte_.find({codiceSalvato, lettera});
    if (it == risposte_.end())
        return;

    const auto richiesta = LeggoRichiesta(ultimaRichiesta_);
    // A block read takes one reply per request. One more (a late or repeated answer, one of the
    // other region's letter, one after the last block) would be filed as the next block, and
    // every block after it one place off: the read cannot be trusted any more.
    const LetturaABlocchi* blocchi = LetturaDelCodice(codiceSalvato);
    if (blocchi && letturaAttiva_ == blocchi->codicePrimo && (lettera == u'l' || lettera == u'o')
        && (!bloccoAtteso_ || !richiesta || richiesta->lettera != lettera.toUpper())) {
        qCWarning(lcLink) << "a reply no request waits for: the read of code" << NomeCodice(codiceSalvato)
                          << "fails";
        GestioneErroreRisposta(codiceSalvato);
        return;
    }
    if (isReadReply(lettera)) {
        // A read reply answers the read request on the wire, or nothing we asked.
        if (!richiesta || richiesta->lettera != lettera.toUpper())
            return;
    }
    TimeOutComandi.stop();
    // Data replies must hold exactly two hex digits per byte asked. The identity text ("x")
    // is taken however long the unit's is, each pair read as far as it is hexadecimal.
    if (isReadReply(lettera) && lettera != u'x') {
        const QString dati = DatiRisposta(trama);
        if (dati.size() != 2 * qsizetype(richiesta->conteggio) || !isHexText(dati)) {
            qCWarning(lcLink) << "malformed reply for code" << NomeCodice(codiceSalvato);
            GestioneErroreRisposta(codiceSalvato);
            return;
        }
    }
    // While an EEPROM write waits, the reply handed on is taken as its answer: only its own
    // letter's "ok" or "ko" is one. Told before the continuation, which may send the next frame
    // over it. A refusal changes nothing; an acceptance is followed by the copies of the unit's
    // memory.
    if (scritturaInAttesa_) {
        const auto scrittura = LeggoRichiesta(scritturaTrama_);
        const bool sua = scrittura && lettera == scrittura->lettera.toLower();
        if (!sua || (!RispostaOk(trama) && !RispostaKo(trama))) {
            // Another letter or a damaged reply (the line changed it, or it answers another
            // frame): the unit may have carried the write out, and its own answer will not be
            // told from others. It ends as one left unanswered, so no window takes it for an
            // "ok" or a refusal.
            qCWarning(lcLink) << "a write of code" << NomeCodice(codiceSalvato) << "answered neither ok nor ko";
            TimeOutComandi_Timer();
            return;
        }
        const QString dati = DatiRisposta(scritturaTrama_).mid(8);  // after address and count
        if (RispostaKo(trama)) {
            scritturaInAttesa_ = false;
        } else if (dati.size() == 2 * qsizetype(scrittura->conteggio)) {
            scritturaInAttesa_ = false;
            if (ScritturaEEPROMAccettata)
                ScritturaEEPROMAccettata(scrittura->indirizzo, dati);
        } else {
            // Taken, but the copies cannot follow what they cannot read.
            ScritturaAbbandonata();
        }
    }
    // Copy: a continuation may register again and replace itself while it runs.
    const Continuazione continuazione = it->second;
    try {
        continuazione(trama);
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "reply of code" << NomeCodice(codiceSalvato) << "abandoned:" << e.what();
        GestioneErroreRisposta(codiceSalvato);
    }
}

void Link::PassoLetturaABlocchi(const LetturaABlocchi& l, const QString& trama)
{
    bloccoAtteso_ = false;
    rispostaPiuLenta_ = std::max(rispostaPiuLenta_, richiestaBlocco_.elapsed());
    // A second reply already behind this one: either may be the answer to the request, the
    // other one to an earlier request.
    if (AltraRispostaInAttesa())
        throw ErroreEsecuzione("a second reply came for one block request");
    if (appendImageRecords(l.file(OperazioneInCorso), DatiRisposta(trama)) != ImageStatus::Ok) {
        if (l.fileNonScritto)
            l.fileNonScritto();
        throw ErroreEsecuzione("cannot write the block file");
    }

    const QChar lettera = trama[1].toUpper();
    if (ByteDaTrasferire > 0) {
        IndirizzoCorrente += l.blocco;
        if (l.progresso)
            l.progresso(IndirizzoCorrente);
        int conteggio = ByteDaTrasferire;
        if (ByteDaTrasferire > l.blocco) {
            conteggio = l.blocco;
            ByteDaTrasferire -= l.blocco;
        } else {
            ByteDaTrasferire = 0;
        }
        CodaComandi = TramaSeriale(lettera, IndirizzoCorrente, conteggio);
    } else if (OperazioneInCorso == l.codicePrimo) {
        IndirizzoCorrente = IndirizzoBloccoInterno;
        ByteDaTrasferire = ByteBlocco;
        OperazioneInCorso = l.codiceSecondo;
        if (l.progresso)
            l.progresso(IndirizzoCorrente);
        CodaComandi = TramaSeriale(u'O', IndirizzoBloccoInterno, l.blocco);
        ByteDaTrasferire -= l.blocco;
    } else {
        // Complete only once no further reply comes: a surplus reply taken for one of the
        // blocks pushes the last block's own answer past the last request.
        FineLettura.setInterval(int(std::clamp(2 * rispostaPiuLenta_, FineLetturaMinima,
                                               qint64(IntervalloTimeOutComandi))));
        FineLettura.start();
        return;
    }
    // Nothing received is thrown away from here on: a reply dropped unseen could be the one
    // that shows the read off by one block.
    ScrivoPorta(CodaComandi);
    bloccoAtteso_ = true;
    richiestaBlocco_.start();
    if (l.fermaTimeOutDati)
        TimeOutDati.stop();
    AttendoRisposta();
}

void Link::FineLettura_Timer()
{
    FineLettura.stop();
    // A read whose family is removed has ended already (removeBlockRead).
    const LetturaABlocchi* l = letturaAttiva_ == -1 ? nullptr : LetturaDelCodice(letturaAttiva_);
    if (!l || bloccoAtteso_)
        return;
    const int codice = OperazioneInCorso;
    if (codice != l->codiceSecondo) {
        AbbandonoLetturaABlocchi();
        return;
    }
    if (AltraRispostaInAttesa()) {
        qCWarning(lcLink) << "a reply came after the last block: the read of code" << NomeCodice(codice)
                          << "fails";
        GestioneErroreRisposta(codice);
        return;
    }
    ChiudoLetturaABlocchi();
    const PassoMotore passo(passiInCorso_);
    // A copy: the completion may remove the family while it runs.
    const LetturaABlocchi lettura = *l;
    try {
        if (lettura.completamento)
            lettura.completamento();
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "completion of code" << NomeCodice(codice) << "abandoned:" << e.what();
        GestioneErroreRisposta(codice);
    }
}

void Link::GestioneErroreRisposta(int codiceSalvato)
{
    AbbandonoLetturaABlocchi();
    TimeOutComandi.stop();
    OperazioneInCorso = codiceSalvato;
    AvvioTimeOut(IntervalloErrore, true);
}

// ---- time-outs ----------------------------------------------------------------------------

void Link::TimeOutComandi_Timer()
{
    const PassoMotore passo(passiInCorso_);
    AbbandonoLetturaABlocchi();
    TimeOutComandi.stop();
    trappolaArmata_ = false;
    setHourglass(false);
    // An EEPROM write left unanswered is marked once the case has run, as a writer that marked
    // it itself did: the case says first that the write failed, then the copies go. Taken over
    // here, so a frame the case sends meanwhile is told apart from it.
    const bool scrittura = scritturaInAttesa_;
    const QPointer<QWidget> finestra = finestraScrittura_;
    scritturaInAttesa_ = false;
    const auto it = timeOut_.find(OperazioneInCorso);
    if (it != timeOut_.end()) {
        const auto caso = it->second;
        const int scadutoPrima = codiceScaduto_;
        const bool scritturaPrima = scritturaScaduta_;
        codiceScaduto_ = OperazioneInCorso;
        scritturaScaduta_ = scrittura;
        try {
            caso();
        } catch (const std::exception& e) {
            qCWarning(lcLink) << "time-out case of code" << NomeCodice(OperazioneInCorso) << "failed:" << e.what();
        }
        codiceScaduto_ = scadutoPrima;
        scritturaScaduta_ = scritturaPrima;
    }
    if (scrittura)
        MemoriaForseRiscritta(finestra);
    OperazioneInCorso = -1;
}

void Link::TimeOutDati_Timer()
{
    TimeOutDati.stop();
    if (RipristinoDopoTimeOut)
        RipristinoDopoTimeOut();
    else
        AzzeroCollegamento();
}

CodiceInCorso& CodiceInCorso::operator=(int codice)
{
    // Only the end or the replacement of a running operation gives its write up.
    const bool finita = codice_ != -1 && codice != codice_;
    codice_ = codice;
    if (finita)
        link_.ScritturaAbbandonata();
    return *this;
}

void Link::ScritturaAbbandonata()
{
    if (!scritturaInAttesa_)
        return;
    scritturaInAttesa_ = false;
    MemoriaForseRiscritta(finestraScrittura_);
}

void Link::MemoriaForseRiscritta(QWidget* finestra)
{
    qCInfo(lcLink) << "an EEPROM write got no reply: the unit's memory may have changed";
    unitMemoryRewritten(finestra, UnitCopies::Stale);
    Stato.ForseScritta = true;
}

void Link::AzzeroCollegamento()
{
    ScritturaAbbandonata();
    AbbandonoLetturaABlocchi();
    TimeOutDati.stop();
    OperazioneInCorso = -1;
    BufferRicezione.clear();
    Stato.FlussoDatiAttivo = false;
    Stato.AttesaRiconnessione = true;
}

// ---- transmit log ---------------------------------------------------------------------------

void Link::ScrivoTxMess(const QString& coda) const
{
    QFile file(settings_.file(QStringLiteral("TXMESS.TXT")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcLink) << "transmit log not written:" << file.errorString();
        return;
    }
    QString resto = coda;
    while (ContieneTrama(resto)) {
        file.write(PrimaTrama(resto).toLatin1() + "\r\n");
        resto = TolgoPrimaTrama(resto);
    }
    if (!resto.isEmpty())
        file.write(resto.toLatin1() + "\r\n");
}

} // namespace torvex
