#include "firmware/ScaricoFirmware.h"

#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "firmware/ArchivioS19.h"
#include "firmware/S19.h"
#include "link/Link.h"

#include <QFile>

namespace torvex {

namespace {

constexpr int CodiceFlash = Codice::ProgrammazioneFirmware;

} // namespace

std::optional<QString> LeggoRecordFlash(const QString& file, int k)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroreEsecuzione("the transfer file cannot be read");
    if (k < 1 || k > f.size() / LunghezzaRecordFlash)
        return std::nullopt;
    if (!f.seek(qint64(k - 1) * LunghezzaRecordFlash))
        throw ErroreEsecuzione("the transfer file cannot be read");
    const QByteArray record = f.read(LunghezzaRecordS19);
    if (record.size() != LunghezzaRecordS19)
        throw ErroreEsecuzione("the transfer file cannot be read");
    return QString::fromLatin1(record).trimmed();
}

bool VersioneVecchia(const QString& versione)
{
    const double maggiore = ConvertoNumero(versione.mid(0, 2));
    const double minore = ConvertoNumero(versione.mid(3, 2));
    return maggiore < 1 || (maggiore == 1 && minore < 4);
}

QString TramaAvvioFlash()
{
    return TramaSeriale(u"PI");
}

QString TramaMarcatoreFlash()
{
    return TramaSeriale(u"S30720002FFFF");
}

ScaricoFirmware::ScaricoFirmware(const ProgramSettings& settings, Link& link)
    : settings_(settings)
    , link_(link)
{
    const std::weak_ptr<ScaricoFirmware*> vivo = vivo_;
    link_.onReply({CodiceFlash}, u"p", [vivo](const QString& t) {
        if (const auto s = vivo.lock())
            (*s)->ElaboroRispostaFlash(t);
    });
    link_.onReply({CodiceFlash}, u"s", [vivo](const QString& t) {
        if (const auto s = vivo.lock())
            (*s)->RispostaScrittura(t);
    });
    link_.onTimeOut({CodiceFlash}, [vivo] {
        if (const auto s = vivo.lock())
            (*s)->TimeOut();
    });
}

ScaricoFirmware::~ScaricoFirmware()
{
    link_.onReply({CodiceFlash}, u"ps", {});
    link_.onTimeOut({CodiceFlash}, {});
    if (link_.OperazioneInCorso == CodiceFlash) {
        link_.TimeOutComandi.stop();
        link_.OperazioneInCorso = -1;
        setHourglass(false);
        link_.TimeOutDatiSecondoFlusso();
    }
}

QString ScaricoFirmware::Testo(const char* chiave) const
{
    return settings_.LeggoTesto(QStringLiteral("ProgFlash"), QString::fromLatin1(chiave));
}

void ScaricoFirmware::Mostro(const QString& testo)
{
    if (Segnalazione)
        Segnalazione(testo);
}

QString ScaricoFirmware::FileTrasferimento() const
{
    return settings_.file(QLatin1String(torvex::FileTrasferimento));
}

void ScaricoFirmware::Invio(const QString& trama)
{
    // The replies carry no record number: one left over from before must not ask for a record.
    link_.SvuotoRicezione();
    link_.ScrivoPorta(trama);
    link_.AttendoRisposta();
}

void ScaricoFirmware::FirmwareAperto()
{
    daRifare_ = true;
    // From here on the unit may no longer be as it was read: a later run of any window that
    // writes nothing cannot say its memory is as it was.
    link_.Stato.ForseScritta = true;
    // The warning is left now, not once a failure is reported: the program may close the
    // window before any is (the link reset while the unit's error box is open).
    if (Avviso)
        Avviso(Testo("SEGNALAZIONE_5"));
}

void ScaricoFirmware::Termino(Fine fine)
{
    link_.OperazioneInCorso = -1;
    setHourglass(false);
    if (Termine)
        Termine(fine);
}

bool ScaricoFirmware::Avvio(const QString& nome, bool azzeroMarcatore)
{
    if (link_.RifiutoOperazione(CodiceFlash))
        return false;
    link_.TimeOutDati.stop();
    if (Inizio)
        Inizio();
    link_.OperazioneInCorso = CodiceFlash;
    ErroriFlash = 0;
    daRifare_ = false;
    Mostro(Testo("SEGNALAZIONE_3"));
    setHourglass(true);

    // The name comes from the archive: it names a file only once the archive's check passed.
    const QString file = FileS19(settings_.PercorsoProgramma, nome);
    if (file.isEmpty() || ConvertoFileS19(file, settings_.PercorsoProgramma) != 2) {
        // The watchdog stays stopped: the next live frame starts it again.
        Mostro(Testo("SEGNALAZIONE_4"));
        Termino(Fine::Interrotta);
        return false;
    }
    // Whether the frames can reach the unit is known once, here: with no port the link sends
    // nothing and ends the exchange through its time-out, after showing the port's failure.
    inviata_ = link_.portaAperta();
    // A unit whose firmware is being replaced (or its marker cleared) is no longer the one read.
    if (inviata_)
        link_.unitMemoryRewritten(Finestra);
    // The link's reply time-out is the exchange's 5000 ms.
    if (!azzeroMarcatore && inviata_)
        FirmwareAperto();
    link_.InvioTrama(CodiceFlash, azzeroMarcatore ? TramaMarcatoreFlash() : TramaAvvioFlash(), Invio::Tutta);
    return true;
}

void ScaricoFirmware::RispostaScrittura(const QString& trama)
{
    link_.TimeOutComandi.stop();
    if (RispostaOk(trama)) {
        FirmwareAperto();
        Invio(TramaAvvioFlash());
        return;
    }
    Mostro(Testo("SEGNALAZIONE_5"));
    Termino(Fine::Interrotta);
    link_.TimeOutDati.start();
}

void ScaricoFirmware::ElaboroRispostaFlash(const QString& trama)
{
    if (trama.size() < 3 || trama[1] != u'p' || link_.OperazioneInCorso != CodiceFlash || boxErrore_)
        return;
    const QChar tipo = trama[2];
    const QChar stato = trama.size() > 3 ? trama[3] : QChar();
    if (tipo == u'i' || tipo == u'o' || tipo == u'u') {
        link_.TimeOutComandi.stop();
        RecordFlash = tipo == u'i' ? 1 : RecordFlash + 1;
        if (const auto record = LeggoRecordFlash(FileTrasferimento(), RecordFlash)) {
            Mostro(Testo("SEGNALAZIONE_3") + u' ' + QString::number(RecordFlash) + u')');
            Invio(TramaSeriale(QStringLiteral("P") + *record));
            return;
        }
        Beep();
        daRifare_ = false;
        Mostro(Testo("SEGNALAZIONE_6"));
        Termino(Fine::Completata);
    } else if (tipo == u'e') {
        link_.TimeOutComandi.stop();
        Beep();
        daRifare_ = stato != u'0';
        Mostro(Testo(stato == u'0'   ? "SEGNALAZIONE_7"
                     : stato == u'1' ? "SEGNALAZIONE_8"
                     : stato == u'2' ? "SEGNALAZIONE_9"
                                     : "SEGNALAZIONE_10"));
        Termino(Fine::Chiusa);
    } else if (tipo == u'x') {
        link_.TimeOutComandi.stop();
        Beep();
        if (stato == u'0' && ErroriFlash == 0) {
            setHourglass(false);
            const std::weak_ptr<ScaricoFirmware*> vivo = vivo_;
            boxErrore_ = true;
            // The program shows this box once the reply step has returned, the restart already
            // sent (a box held open inside the step would stop the link); a box shown here and
            // now, as a caller of its own may do, is waited for.
            if (ErroreUnita)
                ErroreUnita(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2")),
                            settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_22")));
            if (vivo.expired())
                return;
            boxErrore_ = false;
            // The link was reset while the box was open (an adapter pulled and plugged back):
            // the unit now on the line never asked for a restart.
            if (link_.OperazioneInCorso != CodiceFlash) {
                Mostro(Testo("SEGNALAZIONE_5"));
                if (Termine)
                    Termine(Fine::Interrotta);
                return;
            }
            ++ErroriFlash;
            Mostro(Testo("SEGNALAZIONE_3"));
            setHourglass(true);
            Invio(TramaAvvioFlash());
            return;
        }
        Mostro(Testo(stato == u'0' ? "SEGNALAZIONE_11" : "SEGNALAZIONE_10"));
        Termino(Fine::Chiusa);
    } else {
        // A reply of no known kind changes nothing, but the link stopped the time-out before
        // handing it over: the wait goes on, or a garbled reply would hang the download; and
        // to the end the record went out with, or a unit repeating such replies would.
        link_.RiprendoAttesa();
    }
}

void ScaricoFirmware::TimeOut()
{
    if (inviata_) {
        // A frame never answered (the marker clear among them) may have been carried out.
        link_.Stato.ForseScritta = true;
        Beep();
        Mostro(Testo("SEGNALAZIONE_5"));
    } else {
        // Nothing went out: the unit's firmware is as it was, the port is what failed (the
        // link has already shown it, with its beep).
        Mostro(Testo("SEGNALAZIONE_13"));
    }
    if (Termine)
        Termine(Fine::Interrotta);
    link_.TimeOutDatiSecondoFlusso();
}

} // namespace torvex
