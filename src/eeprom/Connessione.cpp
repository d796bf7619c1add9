#include "eeprom/Connessione.h"

#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "core/WindowTitles.h"
#include "link/Link.h"
#include "model/Conversioni.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace torvex {

std::optional<QString> NomeRipresa(const QString& identificativo)
{
    static const QRegularExpression semplice(QStringLiteral(R"(^[A-Za-z0-9_+.\-]+$)"));
    if (identificativo.isEmpty() || identificativo.contains(QLatin1String("..")) ||
        identificativo.startsWith(u'.') || !semplice.match(identificativo).hasMatch())
        return std::nullopt;
    return identificativo;
}

std::optional<QString> NomeFileUnita(const QString& identificativo)
{
    if (identificativo == QLatin1String(IdentificativoMancante))
        return std::nullopt;
    return NomeRipresa(identificativo);
}

void CancelloFileUnita(const QString& cartella, const QString& identificativo)
{
    const std::optional<QString> nome = NomeFileUnita(identificativo);
    if (!nome)
        return;
    for (const char* estensione : {EstensioneRipresa, EstensioneMappaUnita})
        QFile::remove(PercorsoSulDisco(cartella + u'/' + *nome + QLatin1String(estensione)));
}

QString FileAcquisizione(const ProgramSettings& settings)
{
    return settings.file(QLatin1String(BaseFileAcquisizione) + QLatin1String(EstensioneRipresa));
}

void CancelloFileInstallazione(const ProgramSettings& settings, const QString& identificativo)
{
    CancelloFileUnita(settings.PercorsoProgramma, identificativo);
    QFile::remove(FileAcquisizione(settings));
}

QString TestoIdentita(QStringView trama)
{
    QString testo;
    for (qsizetype i = 2; i + 1 < trama.size(); i += 2)
        testo += QChar(ConvertoHex(trama.mid(i, 2).toString()));
    return testo;
}

bool FirmwareVecchioDa(const QString& identita)
{
    // A field that does not start with a digit (a blank, a sign) reads as 0: such a unit is
    // taken for an old one rather than read without the installer's say.
    auto numero = [](const QString& campo) {
        return !campo.isEmpty() && campo.front() >= u'0' && campo.front() <= u'9' ? ConvertoNumero(campo) : 0.0;
    };
    const double maggiore = numero(identita.left(2));
    const double minore = numero(identita.mid(3, 2));
    return maggiore < 1 || (maggiore == 1 && minore < 4);
}

Connessione::Connessione(const ProgramSettings& settings, const Edizione& edizione, const InputResolution& risoluzione,
                         Link& link, const ModelloDecodifica& modello, QObject* parent)
    : QObject(parent), settings_(settings), edizione_(edizione), risoluzione_(risoluzione), link_(link),
      modello_(modello)
{
    link_.onReply({CodiceLetturaIniziale}, u"x", [this](const QString& trama) { RispostaIdentificazione(trama); });
    link_.registerBlockRead({CodiceLetturaIniziale, CodiceLetturaInterna, BloccoLetturaIniziale,
                             [this](int codice) {
                                 return settings_.file(QLatin1String(
                                     codice == CodiceLetturaIniziale ? FileEEEsterna : FileEEInterna));
                             },
                             [this](int indirizzo) { MostroAvanzamento(indirizzo); },
                             [this] { Completamento(); }, false, [this] { fileNonScritto_ = true; }});
    link_.onTimeOut({CodiceLetturaIniziale, CodiceLetturaInterna}, [this] { TimeOut(); });
}

Connessione::~Connessione()
{
    delete finestra_.data();
}

void Connessione::AvvioConnessione()
{
    if (letturaFermata_ && finestra_ && finestra_->isVisible()) {
        // The read stopped on the program folder: each new try waits for the installer's OK,
        // rather than fail again twice a second behind the report.
        link_.Stato.AttesaRiconnessione = true;
        return;
    }
    letturaFermata_ = false;
    fileNonScritto_ = false;
    if (Agganci.ChiudoFinestre)
        Agganci.ChiudoFinestre();
    ChiudoFinestra(); // in case the working windows did not include it
    if (Agganci.AbilitoComandi)
        Agganci.AbilitoComandi(true);
    link_.Stato.AttesaRiconnessione = false;
    link_.Riletture.started();
    decodificaRiuscita_ = false;
    // Whichever unit answers now (the same one after a write, or another), the image decoded
    // before is not known to be its own: only this connection's read, decoded, says what it holds.
    modello_.Stato.TipoEEPROM = -1;

    finestra_ = new LeggoIn(settings_, FinestraPrincipale);
    connect(finestra_, &LeggoIn::Continua, this, [this] { AvvioLettura(); });
    connect(finestra_, &LeggoIn::EsciP, this, [this] {
        if (Agganci.TerminoProgramma)
            Agganci.TerminoProgramma();
    });
    MostroSopra(*finestra_, FinestraPrincipale);
    MostroTesto(settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_3")));

    // Hourglass, input flushed, 5000 ms reply time-out: the engine's sending step.
    link_.InvioTrama(CodiceLetturaIniziale, TramaIdentificazione());
}

void Connessione::RispostaIdentificazione(const QString& trama)
{
    link_.Stato.FirmwareVecchio = FirmwareVecchioDa(TestoIdentita(trama));

    // A half left from an earlier read must not be appended to: a file that cannot be
    // removed fails the read (error trap, then the time-out of code 80).
    for (const char* nome : {FileEEInterna, FileEEEsterna, FileEEVisore}) {
        const QString percorso = settings_.file(QLatin1String(nome));
        if (QFile::exists(percorso) && !QFile::remove(percorso)) {
            fileNonScritto_ = true;
            throw ErroreEsecuzione("cannot delete a work file of the start-up read");
        }
    }

    if (link_.Stato.FirmwareVecchio) {
        // Wait for the installer with code 80 pending and no reply time-out running.
        setHourglass(false);
        MostroTesto(settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_4")) +
                    QStringLiteral("\r\n") +
                    settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_5")));
        if (finestra_)
            finestra_->OffroContinua();
        return;
    }
    AvvioLettura();
}

void Connessione::AvvioLettura()
{
    // Also Continua after an old firmware: code 80 is still pending, the read starts at 0.
    setHourglass(true);
    MostroAvanzamento(0);
    link_.startBlockRead(CodiceLetturaIniziale);
}

void Connessione::MostroAvanzamento(int indirizzo)
{
    MostroTesto(settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_1")) + u' ' +
                QString::number(indirizzo) + u')');
}

void Connessione::Completamento()
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.Stato.AttesaRiconnessione = false;
    link_.TimeOutComandi.stop();

    const ImpostazioniDecodifica impostazioni{edizione_, risoluzione_.Risoluzione10Bit};
    decodificaRiuscita_ = DecodificoEEPROM(settings_.PercorsoProgramma, impostazioni, modello_);
    if (Agganci.AzzeroPuntiAcquisizione)
        Agganci.AzzeroPuntiAcquisizione();

    if (!decodificaRiuscita_) {
        // The image could not be turned into the model (a local file failure): say so and
        // start nothing, rather than treat a possibly programmed unit as a blank one.
        modello_.Stato.TipoEEPROM = -1;
        Beep();
        // The image-refused text is the EEPROM viewer's own.
        MostroTesto(settings_.LeggoTesto(QStringLiteral("LeggoEEPROM"), QStringLiteral("SEGNALAZIONE_3")));
        if (finestra_)
            finestra_->OffroEsci();
        AbilitoPrincipale();
        link_.TimeOutDati.start();
        return;
    }

    // The unit's memory is known again, whatever earlier writes did to it.
    link_.Stato.ForseScritta = false;
    if (modello_.Stato.EEPROMProgrammata) {
        if (Agganci.ImpostoPrimaInstallazione)
            Agganci.ImpostoPrimaInstallazione(false);
        if (Agganci.AbilitoComandi)
            Agganci.AbilitoComandi(true);
        if (Agganci.AbilitoMenuEEPROM)
            Agganci.AbilitoMenuEEPROM();
        AbilitoPrincipale();
        link_.TimeOutDati.start();
        ChiudoFinestra();
        if (Agganci.FuocoGrafici)
            Agganci.FuocoGrafici();
        return;
    }
    SeguitoNonProgrammata();
}

void Connessione::SeguitoNonProgrammata()
{
    AbilitoPrincipale();
    ChiudoFinestra();
    link_.TimeOutDati.start();

    if (edizione_.VersioneEN) {
        // No calibration run is offered in this edition.
        if (Agganci.AbilitoComandi)
            Agganci.AbilitoComandi(false);
        if (Agganci.AbilitoComandiEN)
            Agganci.AbilitoComandiEN();
        return;
    }

    StatoCollegamento& stato = link_.Stato;
    const QChar carattere = Agganci.CarattereStato ? Agganci.CarattereStato() : QChar(u'0');
    if (carattere == u'0') {
        stato.ModoAcquisizione = -1;
        // The calibration module ends any run itself; without it the same end is done here.
        if (Agganci.GestiscoAutoTar)
            Agganci.GestiscoAutoTar(stato.ModoAcquisizione);
        else if (Agganci.FineAcquisizione)
            Agganci.FineAcquisizione();
        return;
    }

    // A unit without an identifier shares its "000_0" with every other such unit: a resume
    // file under that name may be any of theirs, so none is offered.
    const std::optional<QString> nome = NomeFileUnita(modello_.Stato.IdentificativoEEPROM);
    if (nome && EsisteFile(settings_.file(*nome + QLatin1String(EstensioneRipresa)), AttributoNormale)) {
        if (Agganci.AproProseguoAcq)
            Agganci.AproProseguoAcq();
        return;
    }
    // The guided run needs the calibration module to carry it: without one the program
    // stays in live view rather than in a run that no window could ever end.
    if (!Agganci.GestiscoAutoTar)
        return;
    if (Agganci.ImpostoPrimaInstallazione)
        Agganci.ImpostoPrimaInstallazione(true);
    stato.ModoAcquisizione = -1;
    Agganci.GestiscoAutoTar(0);
    stato.ModoAcquisizione = 0;
}

void Connessione::TimeOut()
{
    // The next live-data frame starts the whole connection over.
    link_.Stato.AttesaRiconnessione = true;
    if (fileNonScritto_) {
        // Not the unit's fault, and a new try would fail the same way: the read stops and
        // names the folder, whatever else runs, until the installer has seen it.
        fileNonScritto_ = false;
        letturaFermata_ = true;
        Beep();
        QString testo = settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_6"));
        testo.replace(QLatin1String("%1"), QDir::toNativeSeparators(settings_.PercorsoProgramma));
        MostroTesto(testo);
        if (finestra_)
            finestra_->OffroEsci();
        link_.TimeOutDati.stop();
        return;
    }
    if (link_.Stato.ModoAcquisizione != -1)
        return;
    Beep();
    MostroTesto(settings_.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("SEGNALAZIONE_2")));
    if (finestra_)
        finestra_->OffroEsci();
    link_.TimeOutDati.stop();
}

void Connessione::MostroTesto(const QString& testo)
{
    if (finestra_)
        finestra_->MostroTesto(testo);
}

void Connessione::ChiudoFinestra()
{
    // Forgotten at once: the window only deletes itself later.
    if (LeggoIn* finestra = finestra_.data()) {
        finestra_.clear();
        finestra->close();
    }
}

void Connessione::AbilitoPrincipale()
{
    if (FinestraPrincipale)
        FinestraPrincipale->setEnabled(true);
}

} // namespace torvex
