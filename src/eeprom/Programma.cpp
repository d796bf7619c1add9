#include "eeprom/Programma.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "eeprom/Connessione.h"
#include "link/Link.h"
#include "model/StatoUnita.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

Programma::Programma(const ProgramSettings& settings, Link& link, const StatoUnita& unita, MessageBox& messaggi,
                     QWidget* parent)
    : FinestraOperazione(parent), settings_(settings), link_(link), unita_(unita), messaggi_(messaggi),
      sequenza_(link)
{
    setObjectName(QStringLiteral("Programma"));
    browser_ = new CardBrowser(settings_, this);
    browser_->SoloRicerca();

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    segnalazione_->setMinimumHeight(segnalazione_->fontMetrics().height() * 3);

    tastoProg_ = NuovoPulsante(QStringLiteral("TastoProg"), settings_.LeggoTesto("TASTI", "TASTOPROG.0"));
    CreoUsciteDoppie(settings_, link_.Stato);

    auto* tasti = new QHBoxLayout;
    tasti->addWidget(tastoProg_);
    tasti->addStretch();
    tasti->addWidget(Uscita(0));
    tasti->addWidget(Uscita(1));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);

    TastoFunzione(Qt::Key_F1, {tastoProg_});
    connect(tastoProg_, &QPushButton::clicked, this, &Programma::TastoProg_Click);

    sequenza_.avanzamento = [this](int indirizzo) { Progresso(indirizzo); };
    sequenza_.firstAcknowledged = [this] { MarkerCleared(); };
    sequenza_.completata = [this] { Completata(); };
    sequenza_.rifiutata = [this](int codice) { Rifiutata(codice); };
    sequenza_.scaduta = [this](int codice, bool inviata) { Scaduta(codice, inviata); };
    // Closed by the program while the first frame waits (the link reset when an adapter comes
    // back): that frame may have been carried out, as after its time-out.
    connect(this, &QDialog::finished, this, [this] {
        if (sequenza_.primaSenzaEsito())
            CancelloFileAcquisizione();
    });

    // An archive that cannot be read is said at once: its empty list is not an archive without cards.
    connect(browser_, &CardBrowser::ArchivioIlleggibile, this, [this] {
        Beep();
        Avviso(settings_.LeggoTesto("ERRORI", "ERRORE_1"));
    });
    browser_->Apro(settings_.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM,
                   settings_.LeggoTesto("Infile", "SCHEDA.CAPTION"));
}

Programma::~Programma() = default;

void Programma::Avviso(const QString& testo)
{
    messaggi_.showNotice(testo, PulsantiOK + IconaEsclamazione);
}

void Programma::TastoProg_Click()
{
    if (!browser_->MarcaModelloScritti())
        return;
    if (browser_->Trim(CardBrowser::File).isEmpty()) {
        Avviso(settings_.LeggoTesto("Programma", "SEGNALAZIONE_4"));
        return;
    }
    const auto scheda = browser_->SchedaMostrata();
    if (!scheda)
        return;

    FileEEPROM = PercorsoImmagine(settings_.PercorsoProgramma, browser_->Trim(CardBrowser::Marca),
                                  browser_->Trim(CardBrowser::Modello), scheda->FILE.trimmed());
    ImmagineEEPROM immagine;
    const ImageStatus stato = FileEEPROM.isEmpty() ? ImageStatus::Missing : readImage(FileEEPROM, immagine);
    if (stato == ImageStatus::Missing || stato == ImageStatus::Unreadable) {
        Avviso(settings_.LeggoTesto("Programma", "SEGNALAZIONE_5"));
        return;
    }
    // A wrong length or anything but hex digits in its records: nothing of it may reach a frame.
    if (stato != ImageStatus::Ok) {
        Avviso(settings_.LeggoTesto("Programma", "SEGNALAZIONE_6"));
        return;
    }
    // One operation at a time on the link (the service viewer may be reading).
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    const auto passi = PassiProgrammazione(PreparoImmagineProgrammazione(immagine), unita_.DataValida, Oggi());
    setEnabled(false);
    // The unit written is the one identified now: the link reset that may close the window
    // mid-run forgets the identifier before the window goes.
    identificativo_ = unita_.IdentificativoEEPROM;
    // Once the first frame is out the unit may clear its marker even if its answer never
    // comes back: the warning is held from then on, and taken back only by a refusal of a
    // window that never wrote to the unit.
    if (sequenza_.avvio(passi)) {
        link_.unitMemoryRewritten(this);
        LascioAvviso(*this, TestoPrimaSenzaConferma());
    }
}

QString Programma::TestoPrimaSenzaConferma() const
{
    return settings_.LeggoTesto("Programma", "SEGNALAZIONE_12");
}

void Programma::MarkerCleared()
{
    link_.Stato.ForseScritta = true;
    // The unit starts from the card's image whatever follows: its interrupted installation is
    // over, and must not be offered again should the run be cut short.
    CancelloFileAcquisizione();
    // From here on the unit may be left partly written. The warning is left now, not when a
    // failure is reported: the program may close the window before any failure is (the link
    // reset when an adapter pulled comes back within the reply time-out), and it must not go
    // with the window unseen.
    LascioAvviso(*this, settings_.LeggoTesto("Programma", "SEGNALAZIONE_7"));
}

void Programma::Progresso(int indirizzo)
{
    segnalazione_->setText(settings_.LeggoTesto("Programma", "SEGNALAZIONE_1") + u' ' + QString::number(indirizzo) +
                           u')');
}

void Programma::CancelloFileAcquisizione()
{
    CancelloFileInstallazione(settings_, identificativo_);
}

void Programma::Completata()
{
    LascioAvviso(*this, {});
    Beep();
    setHourglass(false);
    segnalazione_->setText(settings_.LeggoTesto("Programma", "SEGNALAZIONE_3"));
    OffroRiconnessione();
    setEnabled(true);
}

void Programma::Interrotta(const QString& testo)
{
    segnalazione_->setText(testo);
    LascioAvviso(*this, testo);
}

void Programma::NullaScritto(const char* chiave)
{
    // The unit is as it was, with nothing to warn of, unless an earlier run (of this window or
    // another, since the unit was last read) may have written to it: then that warning stands.
    segnalazione_->setText(settings_.LeggoTesto("Programma", chiave));
    LascioAvviso(*this, link_.Stato.ForseScritta ? segnalazione_->text() : QString());
}

void Programma::Rifiutata(int codice)
{
    if (codice == CodiceProgData) {
        // Every block and the marker were acknowledged before: the unit is programmed, only
        // without its programming date.
        Completata();
        segnalazione_->setText(settings_.LeggoTesto("Programma", "SEGNALAZIONE_9"));
    } else {
        setHourglass(false);
        setEnabled(true);
        if (sequenza_.confermati() == 0) {
            // The unit refused the first frame (the marker clear), so it did not carry it out.
            NullaScritto(link_.Stato.ForseScritta ? "SEGNALAZIONE_13" : "SEGNALAZIONE_11");
        } else {
            Interrotta(settings_.LeggoTesto("Programma", "SEGNALAZIONE_2"));
        }
    }
    link_.TimeOutDati.start();
}

void Programma::Scaduta(int codice, bool inviata)
{
    if (codice == CodiceProgData) {
        // Everything but the date is written and the marker is set: the unit is programmed.
        Completata();
        segnalazione_->setText(settings_.LeggoTesto("Programma", "SEGNALAZIONE_8"));
    } else if (!inviata) {
        // Nothing went out: the port is what failed (the link has already shown it, with its beep).
        NullaScritto(link_.Stato.ForseScritta ? "SEGNALAZIONE_14" : "SEGNALAZIONE_10");
        setEnabled(true);
    } else {
        Beep();
        link_.Stato.ForseScritta = true;
        // A first frame never received cannot be told from one carried out whose answer was
        // lost: its marker may be cleared, so the unit is treated as after its acknowledgement.
        const bool prima = sequenza_.confermati() == 0;
        if (prima)
            CancelloFileAcquisizione();
        Interrotta(prima ? TestoPrimaSenzaConferma() : settings_.LeggoTesto("Programma", "SEGNALAZIONE_7"));
        setEnabled(true);
    }
    link_.TimeOutDatiSecondoFlusso();
}

} // namespace torvex
