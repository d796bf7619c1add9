#include "calibration/Installazione.h"

#include "calibration/Calibrazione.h"
#include "calibration/FileAMP.h"
#include "calibration/FinestreInstallazione.h"
#include "calibration/MappaAcquisita.h"
#include "calibration/MappaCilindrata.h"
#include "core/Feedback.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"
#include "core/WindowTitles.h"
#include "link/Link.h"
#include "model/Memoria.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace torvex {

namespace {

constexpr int ModoCilindrata = 4;

void Mostro(QWidget* w, bool si)
{
    w->setVisible(si);
    w->setEnabled(si);
}

} // namespace

InstallazioneGuidata::InstallazioneGuidata(const ProgramSettings& settings, Link& link, Calibrazione& run,
                                           StatoUnita& unita, TabellaTarature& tarature, MemoriaCentralina& memoria,
                                           BaseMapCells& celle, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , link_(link)
    , run_(run)
    , unita_(unita)
    , tarature_(tarature)
    , memoria_(memoria)
    , celle_(celle)
    , sequenza_(link, Codice::PrimaAcquisizione, u"si")
{
    link_.onReply({Codice::MappaBaseCilindrata}, u"w", [this](const QString& t) { RispostaCilindrata(t); });
    link_.onTimeOut({Codice::MappaBaseCilindrata}, [this] {
        // The run stays open: the installer may press Avanti again.
        Beep();
        AbilitoPrincipale(true);
        link_.TimeOutDati.start();
        if (cilindrata_)
            cilindrata_->setEnabled(true);
    });
    link_.onReply({Codice::ProseguoAcquisizione}, u"w", [this](const QString& t) { RispostaRipresa(t); });
    link_.onTimeOut({Codice::ProseguoAcquisizione}, [this] {
        Beep();
        if (proseguoAcq_) {
            proseguoAcq_->Segnalazione->setText(Testo(QStringLiteral("ProseguoAcq"), QStringLiteral("SEGNALAZIONE_2")));
            proseguoAcq_->setEnabled(true);
        }
        link_.TimeOutDatiSecondoFlusso();
    });
    sequenza_.avanzamento = [this](int numero) { ProgressoPrimaAcq(numero); };
    sequenza_.completata = [this] { FinePrimaAcq(); };
    sequenza_.rifiutata = [this](int) { PrimaAcqRifiutata(); };
    sequenza_.scaduta = [this](int, bool) { PrimaAcqScaduta(); };
}

InstallazioneGuidata::~InstallazioneGuidata()
{
    link_.onReply({Codice::MappaBaseCilindrata, Codice::ProseguoAcquisizione}, u"w", {});
    link_.onTimeOut({Codice::MappaBaseCilindrata, Codice::ProseguoAcquisizione}, {});
    chiusuraInterna_ = true;
    for (QWidget* w : {static_cast<QWidget*>(cilindrata_.data()), static_cast<QWidget*>(primaAcq_.data()),
                       static_cast<QWidget*>(proseguoAcq_.data())})
        delete w;
}

Cilindrata* InstallazioneGuidata::FinestraCilindrata() const
{
    return cilindrata_;
}

PrimaAcq* InstallazioneGuidata::FinestraPrimaAcq() const
{
    return primaAcq_;
}

ProseguoAcq* InstallazioneGuidata::FinestraProseguoAcq() const
{
    return proseguoAcq_;
}

QString InstallazioneGuidata::Testo(const QString& sezione, const QString& chiave) const
{
    return settings_.LeggoTesto(sezione, chiave);
}

QString InstallazioneGuidata::FileMappa() const
{
    return settings_.file(QString::fromLatin1(FileMappaBase));
}

QString InstallazioneGuidata::FileRipresa() const
{
    // The identifier comes from the unit: it names a file only when it is a plain name, and
    // one of this unit only when the unit has an identifier of its own.
    const std::optional<QString> nome = NomeFileUnita(unita_.IdentificativoEEPROM);
    return nome ? settings_.file(*nome + QLatin1String(EstensioneRipresa)) : QString();
}

QString InstallazioneGuidata::FileMappaUnita() const
{
    const std::optional<QString> nome = NomeFileUnita(unita_.IdentificativoEEPROM);
    return nome ? settings_.file(*nome + QLatin1String(EstensioneMappaUnita)) : QString();
}

QString InstallazioneGuidata::TestoNessunaMappa() const
{
    QString testo = Testo(QStringLiteral("Cilindrata"), QStringLiteral("NESSUNA_MAPPA"));
    return testo.replace(QLatin1String("%1"),
                         QDir::toNativeSeparators(settings_.file(QString::fromLatin1(CartellaMappeCilindrate))));
}

void InstallazioneGuidata::AbilitoPrincipale(bool stato)
{
    if (QWidget* f = run_.FinestraPrincipale)
        f->setEnabled(stato);
}

void InstallazioneGuidata::Chiudo(QWidget* finestra)
{
    if (!finestra)
        return;
    chiusuraInterna_ = true;
    finestra->setEnabled(true);
    finestra->close();
    chiusuraInterna_ = false;
}

void InstallazioneGuidata::FineRun(bool nuovaConnessione)
{
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    run_.GestiscoAutoTar(acquisizione::Nessuno, nuovaConnessione);
}

// ---- base map by displacement ---------------------------------------------------------------

void InstallazioneGuidata::AproCilindrata()
{
    if (!cilindrata_) {
        auto* f = new Cilindrata;
        cilindrata_ = f;
        // Forgotten as it closes: the window only deletes itself later.
        connect(f, &FinestraGuidata::Chiusa, this, [this] { cilindrata_ = nullptr; });
        f->setWindowTitle(Testo(QStringLiteral("Cilindrata"), QStringLiteral("CAPTION")));
        f->LabMapp->setText(Testo(QStringLiteral("Cilindrata"), QStringLiteral("LABMAPP.0")));
        f->Annulla->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ANNULLA.0")));
        f->Avanti->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("AVANTI.0")));
        for (const QString& nome : ElencoMappeCilindrate(settings_.PercorsoProgramma))
            f->ListaMappe->addItem(nome);
        // A program folder with no base maps yet: the installer is told where they go.
        if (f->ListaMappe->count() == 0)
            f->Segnalo(TestoNessunaMappa());
        connect(f->Avanti, &QPushButton::clicked, this, &InstallazioneGuidata::Cilindrata_Avanti);
        connect(f->Annulla, &QPushButton::clicked, this, &InstallazioneGuidata::Cilindrata_Annulla);
        f->Tasto = [this, f](int tasto) {
            if (tasto == Qt::Key_F2 && f->Avanti->isEnabled())
                Cilindrata_Avanti();
            else if (tasto == Qt::Key_Escape && f->Annulla->isEnabled())
                Cilindrata_Annulla();
            else
                return false;
            return true;
        };
        // Closed by its frame while it holds the run, the window cancels as Annulla does; not
        // while its frames are going out.
        f->Chiusura = [this, f] {
            if (chiusuraInterna_ || run_.ChiusuraInterna() || run_.ModoAcquisizione() != ModoCilindrata)
                return true;
            if (!f->isEnabled())
                return false;
            Cilindrata_Annulla();
            return true;
        };
    }
    AbilitoPrincipale(false);
    MostroSopra(*cilindrata_, run_.FinestraPrincipale);
    cilindrata_->raise();
    cilindrata_->ListaMappe->setFocus();
}

void InstallazioneGuidata::Cilindrata_Avanti()
{
    Cilindrata* f = cilindrata_;
    if (!f)
        return;
    f->Segnalazione->clear();
    QListWidgetItem* scelta = f->ListaMappe->currentItem();
    if (!scelta || !scelta->isSelected()) {
        Beep();
        if (f->ListaMappe->count() == 0)
            f->Segnalo(TestoNessunaMappa());
        f->ListaMappe->setFocus();
        return;
    }
    // The file listed under this name, by the list's own rule: a lookup that ignores case in the
    // whole name would open another map spelt alike ("Fiat" for "FIAT").
    const QString file = FileMappaCilindrata(settings_.PercorsoProgramma, scelta->text().trimmed());
    // Only a whole, well-formed map is taken: nothing of a broken one may reach a frame.
    ImmagineEEPROM mappa;
    if (!MappaturaRAM(file, FileMappa()) || readImage(FileMappa(), mappa) != ImageStatus::Ok) {
        Beep();
        f->Segnalazione->setText(Testo(QStringLiteral("Cilindrata"), QStringLiteral("SEGNALAZIONE_1")));
        return;
    }
    const MappaScelta scelta1 = PreparoMappaCilindrata(mappa, tarature_, memoria_, celle_);
    try {
        if (writeImage(FileMappa(), mappa) != ImageStatus::Ok)
            throw ErroreEsecuzione("working base map not written");
        // The working map is shared by every installation in the folder: the unit keeps its
        // own copy, the only one a resume of its installation may take.
        if (const QString copia = FileMappaUnita(); !copia.isEmpty() && writeImage(copia, mappa) != ImageStatus::Ok)
            throw ErroreEsecuzione("unit's base map not written");
        for (const QString& riga : scelta1.RigheAMP)
            run_.ScrivoAMP(riga);
    } catch (const ErroreEsecuzione&) {
        // Without its files the installation could neither be programmed nor resumed.
        Beep();
        f->Segnalazione->setText(Testo(QStringLiteral("AutoTar"), QStringLiteral("FILE_NON_SCRITTO")));
        return;
    }
    QString coda;
    for (const QString& t : scelta1.Trame)
        coda += TramaSeriale(t);
    if (link_.InvioTrama(Codice::MappaBaseCilindrata, coda, Invio::TestaTolta, f))
        f->setEnabled(false);
}

void InstallazioneGuidata::Cilindrata_Annulla()
{
    FineRun(true);
    Chiudo(cilindrata_);
}

void InstallazioneGuidata::RispostaCilindrata(const QString& trama)
{
    const bool ok = RispostaOk(trama);
    if (ok && link_.InvioTramaNonInviata())
        return;
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    AbilitoPrincipale(true);
    if (!ok) {
        // The unit may hold part of the new map: the run ends, and the installer is told.
        Beep();
        FineRun(false);
        if (run_.Agganci.MostroErrore)
            run_.Agganci.MostroErrore(Testo(QStringLiteral("Cilindrata"), QStringLiteral("SCRITTURA_RIFIUTATA")));
        return;
    }
    Chiudo(cilindrata_);
    for (PuntoAcquisizione& p : run_.PuntiAcquisizione)
        p = PuntoAcquisizione{};
    AproImpostazioni();
}

void InstallazioneGuidata::AproImpostazioni()
{
    run_.PrimaInstallazione = true;
    if (run_.Agganci.AbilitoComandi)
        run_.Agganci.AbilitoComandi(false);
    link_.OperazioneInCorso = -1;
    if (!Agganci.AproImposta) {
        FineRun(false);
        return;
    }
    link_.Stato.ModoAcquisizione = acquisizione::PrimaAcquisizione;
    Agganci.AproImposta();
    AbilitoPrincipale(false);
}

// ---- first acquisition ---------------------------------------------------------------------

void InstallazioneGuidata::AproPrimaAcq()
{
    if (!primaAcq_) {
        auto* f = new PrimaAcq;
        primaAcq_ = f;
        // Forgotten as it closes: the window only deletes itself later.
        connect(f, &FinestraGuidata::Chiusa, this, [this] { primaAcq_ = nullptr; });
        f->setWindowTitle(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("CAPTION")));
        f->Salva->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("PROGRAMMA.0")));
        f->Annulla->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ANNULLA.0")));
        f->Esci->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")));
        // What the installer is to do next, until the programming reports its progress.
        f->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("ISTRUZIONE")));
        connect(f->Salva, &QPushButton::clicked, this, &InstallazioneGuidata::PrimaAcq_Salva);
        connect(f->Annulla, &QPushButton::clicked, this, &InstallazioneGuidata::PrimaAcq_Annulla);
        connect(f->Esci, &QPushButton::clicked, this, &InstallazioneGuidata::PrimaAcq_Esci);
        f->Tasto = [this, f](int tasto) {
            if (tasto == Qt::Key_F2 && f->Salva->isEnabled())
                PrimaAcq_Salva();
            else if (tasto == Qt::Key_Escape && f->Esci->isEnabled())
                PrimaAcq_Esci();
            else
                return tasto == Qt::Key_F2 || tasto == Qt::Key_Escape;
            return true;
        };
        // Closed by its frame: Esci once the unit is programmed, Annulla before; never while
        // the map is going out.
        f->Chiusura = [this, f] {
            if (chiusuraInterna_ || run_.ChiusuraInterna() || run_.ModoAcquisizione() != acquisizione::PrimaAcquisizione)
                return true;
            if (!f->isEnabled())
                return false;
            if (f->Esci->isEnabled())
                PrimaAcq_Esci();
            else
                PrimaAcq_Annulla();
            return true;
        };
    }
    MostroSopra(*primaAcq_, run_.FinestraPrincipale);
    primaAcq_->raise();
    if (primaAcq_->Salva->isEnabled())
        primaAcq_->Salva->setFocus();
}

void InstallazioneGuidata::ProgressoPrimaAcq(int numero)
{
    if (primaAcq_)
        primaAcq_->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_3")).trimmed() +
                                         u'\n' + Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_4")) +
                                         u' ' + QString::number(numero) + u')');
}

void InstallazioneGuidata::PrimaAcq_Salva()
{
    PrimaAcq* f = primaAcq_;
    if (!f)
        return;
    // Only a whole, well-formed working map is programmed: nothing of a broken one is sent.
    ImmagineEEPROM mappa;
    if (readImage(FileMappa(), mappa) != ImageStatus::Ok) {
        Beep();
        f->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_5")));
        return;
    }
    if (link_.RifiutoOperazione(Codice::PrimaAcquisizione))
        return;
    f->setEnabled(false);
    // Shown without blocking: its writes are its own even while the installer works elsewhere.
    sequenza_.avvio(PassiPrimaAcquisizione(mappa, Codice::PrimaAcquisizione), f);
}

void InstallazioneGuidata::FinePrimaAcq()
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    // No interrupted installation is offered for this unit any more.
    CancelloFileUnita(settings_.PercorsoProgramma, unita_.IdentificativoEEPROM);
    if (PrimaAcq* f = primaAcq_) {
        f->setEnabled(true);
        Mostro(f->Annulla, false);
        Mostro(f->Esci, true);
        f->Salva->setEnabled(false);
        f->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_1")));
        f->Esci->setFocus();
    }
    if (Agganci.AproAcquisizioneMappa)
        Agganci.AproAcquisizioneMappa();
}

void InstallazioneGuidata::PrimaAcqRifiutata()
{
    // Salva starts the whole map again from its first frame; the installer is told.
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    Beep();
    if (PrimaAcq* f = primaAcq_) {
        f->setEnabled(true);
        f->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_6")));
    }
}

void InstallazioneGuidata::PrimaAcqScaduta()
{
    Beep();
    if (PrimaAcq* f = primaAcq_) {
        f->Segnalazione->setText(Testo(QStringLiteral("PrimaAcq"), QStringLiteral("SEGNALAZIONE_2")));
        f->setEnabled(true);
    }
}

void InstallazioneGuidata::PrimaAcq_Annulla()
{
    if (Agganci.TerminoProgramma)
        Agganci.TerminoProgramma();
}

void InstallazioneGuidata::PrimaAcq_Esci()
{
    FineRun(true);
}

// ---- resuming ------------------------------------------------------------------------------

void InstallazioneGuidata::AproProseguoAcq()
{
    if (!proseguoAcq_) {
        auto* f = new ProseguoAcq;
        proseguoAcq_ = f;
        // Forgotten as it closes: the window only deletes itself later.
        connect(f, &FinestraGuidata::Chiusa, this, [this] { proseguoAcq_ = nullptr; });
        f->setWindowTitle(Testo(QStringLiteral("ProseguoAcq"), QStringLiteral("CAPTION")));
        f->Segnalazione->setText(Testo(QStringLiteral("ProseguoAcq"), QStringLiteral("SEGNALAZIONE_1")));
        f->Salva->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("SI.0")));
        f->Annulla->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("NO.0")));
        f->Esci->setText(Testo(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")));
        connect(f->Salva, &QPushButton::clicked, this, &InstallazioneGuidata::ProseguoAcq_Salva);
        connect(f->Annulla, &QPushButton::clicked, this, &InstallazioneGuidata::ProseguoAcq_Annulla);
        connect(f->Esci, &QPushButton::clicked, this, &InstallazioneGuidata::ProseguoAcq_Esci);
        f->Tasto = [this, f](int tasto) {
            if (tasto == Qt::Key_F2 && f->Salva->isEnabled())
                ProseguoAcq_Salva();
            else if (tasto == Qt::Key_F5 && f->Annulla->isEnabled())
                ProseguoAcq_Annulla();
            else if (tasto == Qt::Key_Escape && f->Esci->isEnabled())
                ProseguoAcq_Esci();
            else
                return false;
            return true;
        };
        // Closed by its frame while it holds the program (the main window disabled), the
        // window acts as Esci; a reset of the link that closes it is left alone.
        f->Chiusura = [this, f] {
            const QWidget* principale = run_.FinestraPrincipale;
            if (chiusuraInterna_ || run_.ChiusuraInterna() || (principale && principale->isEnabled()))
                return true;
            if (!f->isEnabled())
                return false;
            ProseguoAcq_Esci();
            return true;
        };
    }
    AbilitoPrincipale(false);
    MostroSopra(*proseguoAcq_, run_.FinestraPrincipale);
    proseguoAcq_->raise();
    proseguoAcq_->Salva->setFocus();
}

void InstallazioneGuidata::ProseguoAcq_Salva()
{
    ProseguoAcq* f = proseguoAcq_;
    if (!f)
        return;
    const QString ripresa = FileRipresa();
    const QString lavoro = FileAcquisizione(settings_);
    // Read into copies first: a file refused at any line changes nothing and sends nothing.
    CopieAMP copie{tarature_, celle_, memoria_, run_.PuntiAcquisizione};
    DestinazioniAMP destinazioni = copie.Destinazioni();
    EsitoLetturaAMP esito;
    if (!ripresa.isEmpty() && QFile::exists(ripresa)) {
        // Later steps append to a copy of the resume file, written whole over the working file,
        // which keeps its owner. A copy that cannot be made leaves no working file behind for
        // those steps to take for it.
        QFile daRiprendere(ripresa);
        const QByteArray dati = daRiprendere.open(QIODevice::ReadOnly) ? daRiprendere.readAll() : QByteArray();
        if (daRiprendere.error() != QFileDevice::NoError || ScrivoFileIntero(lavoro, dati) != SaveResult::Saved)
            QFile::remove(lavoro);
        esito = LeggoFileAMP(ripresa, destinazioni);
    }
    const auto rifiuto = [this, f](const QString& chiave, const QString& argomento = {}) {
        Beep();
        f->Segnalo(Testo(QStringLiteral("ProseguoAcq"), chiave).replace(QLatin1String("%1"), argomento));
    };
    if (!esito.Riuscita) {
        rifiuto(QStringLiteral("SEGNALAZIONE_3"));
        return;
    }
    // Only a file that rebuilds a whole installation up to its base map (every value of the
    // calibration and of the map, and the writes that put them in the unit) leads on to the
    // settings and the programming; the cells of a base-map acquisition alone rebuild none.
    const bool installazione = esito.Completa && ContieneTrama(esito.CodaComandi);
    // The settings and the programming start from the working base map, which any other
    // installation in the folder may have made since: only this unit's own copy will do.
    ImmagineEEPROM mappa;
    if (installazione && readImage(FileMappaUnita(), mappa) != ImageStatus::Ok) {
        rifiuto(QStringLiteral("MAPPA_NON_DELLA_CENTRALINA"), QFileInfo(FileMappaUnita()).fileName());
        return;
    }
    copie.Applico(tarature_, celle_, memoria_, run_.PuntiAcquisizione);
    if (!installazione) {
        // Nothing is sent and the question stays: what the file held stays in memory.
        rifiuto(QStringLiteral("NESSUNA_INSTALLAZIONE"));
        return;
    }
    if (writeImage(FileMappa(), mappa) != ImageStatus::Ok) {
        Beep();
        f->Segnalo(Testo(QStringLiteral("AutoTar"), QStringLiteral("FILE_NON_SCRITTO")));
        return;
    }
    if (link_.InvioTrama(Codice::ProseguoAcquisizione, esito.CodaComandi, Invio::Testa, f))
        f->setEnabled(false);
}

void InstallazioneGuidata::RispostaRipresa(const QString& trama)
{
    if (RispostaOk(trama)) {
        if (!link_.InvioProssimaTrama())
            FineRipresa();
        return;
    }
    // The frames taken before stay in the unit; Salva replays the file from its start.
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    if (proseguoAcq_)
        proseguoAcq_->setEnabled(true);
}

void InstallazioneGuidata::FineRipresa()
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    Chiudo(proseguoAcq_);
    AproImpostazioni();
}

void InstallazioneGuidata::ProseguoAcq_Annulla()
{
    AbilitoPrincipale(true);
    CancelloFileInstallazione(settings_, unita_.IdentificativoEEPROM);
    run_.PrimaInstallazione = true;
    link_.Stato.ModoAcquisizione = acquisizione::Nessuno;
    run_.GestiscoAutoTar(acquisizione::Impostazione, false);
    link_.Stato.ModoAcquisizione = acquisizione::Impostazione;
    Chiudo(proseguoAcq_);
}

void InstallazioneGuidata::ProseguoAcq_Esci()
{
    AbilitoPrincipale(true);
    FineRun(false);
}

} // namespace torvex
