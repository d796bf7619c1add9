#include "eeprom/InEEPROM.h"

#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

InEEPROM::InEEPROM(const ProgramSettings& settings, Link& link, QWidget* parent)
    : FinestraOperazione(parent), settings_(settings), link_(link), sequenza_(link)
{
    setObjectName(QStringLiteral("InEEPROM"));

    messaggioSel_ = new QLabel(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_4"), this);
    messaggioSel_->setObjectName(QStringLiteral("MessaggioSel"));
    messaggioSel_->setWordWrap(true);
    messaggioSel_->setAlignment(Qt::AlignCenter);
    messaggioSel_->setMinimumSize(420, messaggioSel_->fontMetrics().height() * 4);
    QFont grassetto = messaggioSel_->font();
    grassetto.setBold(true);
    messaggioSel_->setFont(grassetto);

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    segnalazione_->setAlignment(Qt::AlignCenter);
    segnalazione_->setMinimumHeight(segnalazione_->fontMetrics().height() * 3);

    inizializza_ = NuovoPulsante(QStringLiteral("Inizializza"), settings_.LeggoTesto("TASTI", "INIZIALIZZA.0"));
    tastoSI_ = NuovoPulsante(QStringLiteral("TastoSI"), settings_.LeggoTesto("TASTI", "SI.0"));
    Mostro(tastoSI_, false);
    CreoUsciteDoppie(settings_, link_.Stato);

    // TastoSI takes Inizializza's place, Esci (1) the place of Esci (0).
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(inizializza_);
    tasti->addWidget(tastoSI_);
    tasti->addStretch();
    tasti->addWidget(Uscita(0));
    tasti->addWidget(Uscita(1));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messaggioSel_);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);

    TastoFunzione(Qt::Key_F1, {inizializza_});
    TastoFunzione(Qt::Key_F5, {tastoSI_});
    connect(inizializza_, &QPushButton::clicked, this, &InEEPROM::Inizializza_Click);
    connect(tastoSI_, &QPushButton::clicked, this, &InEEPROM::TastoSI_Click);

    sequenza_.avanzamento = [this](int indirizzo) { Progresso(indirizzo); };
    sequenza_.firstAcknowledged = [this] { MarkerCleared(); };
    sequenza_.completata = [this] { Completata(); };
    sequenza_.rifiutata = [this](int codice) { Fallita(codice, false, true); };
    sequenza_.scaduta = [this](int codice, bool inviata) { Fallita(codice, true, inviata); };
    // Closed by the program while the first frame waits (the link reset when an adapter comes
    // back): that frame may have cleared the marker, as after its time-out.
    connect(this, &QDialog::finished, this, [this] {
        if (sequenza_.primaSenzaEsito())
            emit Azzerata();
    });
}

InEEPROM::~InEEPROM() = default;

void InEEPROM::Inizializza_Click()
{
    messaggioSel_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_5"));
    Mostro(tastoSI_, true);
    Mostro(inizializza_, false);
}

void InEEPROM::TastoSI_Click()
{
    // One operation at a time on the link (the service viewer may be reading).
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    setEnabled(false);
    // Once the first frame is out the unit may clear its marker even if its answer never
    // comes back: the warning is held from then on, and taken back only by a refusal of a
    // window that never wrote to the unit.
    if (sequenza_.avvio(PassiAzzeramento())) {
        link_.unitMemoryRewritten(this);
        LascioAvviso(*this, settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_9"));
    }
}

void InEEPROM::MarkerCleared()
{
    link_.Stato.ForseScritta = true;
    // From here on the unit may be left partly erased: the warning is left now, so it is not
    // lost should the program close the window before any failure is reported.
    LascioAvviso(*this, settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_6"));
    emit Azzerata();
}

void InEEPROM::Progresso(int indirizzo)
{
    segnalazione_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_3") + u' ' + QString::number(indirizzo) +
                           u')');
}

void InEEPROM::Completata()
{
    LascioAvviso(*this, {});
    Beep();
    setHourglass(false);
    messaggioSel_->clear();
    segnalazione_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_1"));
    OffroRiconnessione();
    tastoSI_->setEnabled(false);
    setEnabled(true);
}

void InEEPROM::NullaScritto(const char* chiave)
{
    // The unit is as it was, with nothing to warn of, unless an earlier run (of this window or
    // another, since the unit was last read) may have written to it: then that warning stands.
    segnalazione_->setText(settings_.LeggoTesto("InEEPROM", chiave));
    LascioAvviso(*this, link_.Stato.ForseScritta ? segnalazione_->text() : QString());
}

void InEEPROM::Fallita(int codice, bool scaduta, bool inviata)
{
    setHourglass(false);
    // The question was answered: what stands now is the run's outcome. A failed marker, the
    // first frame or the last, leaves no block half erased: that erase may be repeated, from
    // the start, with the warning and the question again.
    if (codice == CodiceAzzMarcatore) {
        messaggioSel_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_4"));
        Mostro(tastoSI_, false);
        Mostro(inizializza_, true);
    } else {
        messaggioSel_->clear();
        tastoSI_->setEnabled(false);
    }
    setEnabled(true);
    if (!inviata) {
        // Nothing went out: the port is what failed (the link has already shown it, with its beep).
        NullaScritto(link_.Stato.ForseScritta ? "SEGNALAZIONE_11" : "SEGNALAZIONE_7");
    } else if (sequenza_.confermati() > 0) {
        if (scaduta)
            Beep();
        segnalazione_->setText(settings_.LeggoTesto("InEEPROM", scaduta ? "SEGNALAZIONE_6" : "SEGNALAZIONE_2"));
        LascioAvviso(*this, segnalazione_->text());
    } else if (scaduta) {
        // A first frame never received cannot be told from one carried out whose answer was
        // lost: its marker may be cleared, so the unit is treated as after its acknowledgement.
        link_.Stato.ForseScritta = true;
        Beep();
        segnalazione_->setText(settings_.LeggoTesto("InEEPROM", "SEGNALAZIONE_9"));
        LascioAvviso(*this, segnalazione_->text());
        emit Azzerata();
    } else {
        // The unit refused the first frame (the marker clear), so it did not carry it out.
        NullaScritto(link_.Stato.ForseScritta ? "SEGNALAZIONE_10" : "SEGNALAZIONE_8");
    }
    if (scaduta)
        link_.TimeOutDatiSecondoFlusso();
    else
        link_.TimeOutDati.start();
}

} // namespace torvex
