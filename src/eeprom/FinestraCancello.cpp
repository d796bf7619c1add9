#include "eeprom/FinestraCancello.h"

#include "core/Feedback.h"
#include "core/ProgramSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

FinestraCancello::FinestraCancello(const ProgramSettings& settings, Link& link, const QString& nome,
                                   int codiceLettura, int codiceCancello, QString codaCancello, QWidget* parent)
    : FinestraOperazione(parent), settings_(settings), link_(link), codiceLettura_(codiceLettura),
      codiceCancello_(codiceCancello), codaCancello_(std::move(codaCancello))
{
    setObjectName(nome);
    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    segnalazione_->setMinimumHeight(segnalazione_->fontMetrics().height() * 2);
    cancella_ = NuovoPulsante(QStringLiteral("Cancella"), settings_.LeggoTesto("TASTI", "CANCELLA.0"));
    esci_ = NuovoPulsante(QStringLiteral("Esci"), settings_.LeggoTesto("TASTI", "ESCI.0"));
    TastoFunzione(Qt::Key_F2, {cancella_});
    PulsantiUscita({esci_});
    connect(cancella_, &QPushButton::clicked, this, &FinestraCancello::Cancella_Click);
    connect(esci_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void FinestraCancello::Componi(QLayout* contenuto)
{
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(cancella_);
    tasti->addStretch();
    tasti->addWidget(esci_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(contenuto);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString FinestraCancello::Testo(const char* chiave) const
{
    return settings_.LeggoTesto(objectName(), QLatin1String(chiave));
}

void FinestraCancello::AvvioLettura(QStringView lettere, const QString& coda, Invio modo, QStringView lettereCancello)
{
    // A window that is gone leaves harmless continuations behind (a newer one replaces them).
    const QPointer<FinestraCancello> io(this);
    // The engine refuses a second claim on a case: the older window's is given up first.
    link_.onReply({codiceLettura_}, lettere, {});
    link_.onReply({codiceCancello_}, lettereCancello, {});
    link_.onTimeOut({codiceLettura_, codiceCancello_}, {});
    link_.onReply({codiceLettura_}, lettere, [io](const QString& t) {
        if (io)
            io->RispostaLettura(t);
    });
    link_.onReply({codiceCancello_}, lettereCancello, [io](const QString& t) {
        if (io)
            io->RispostaCancello(t);
    });
    link_.onTimeOut({codiceLettura_, codiceCancello_}, [io] {
        if (!io)
            return;
        Beep();
        const QString testo = io->link_.OperazioneInCorso == io->codiceLettura_ ? io->TestoScadenzaLettura()
                                                                                : io->Testo("SEGNALAZIONE_2");
        if (!testo.isEmpty())
            io->segnalazione_->setText(testo);
        io->setEnabled(true);
        io->link_.TimeOutDatiSecondoFlusso();
    });

    // One operation at a time on the link (the service viewer may be reading). What the
    // window shows then is not the unit's, and the unit is not to blame: it says so, or an
    // empty list would read as a unit with nothing stored.
    if (link_.OperazioneInCorso != -1) {
        Beep();
        segnalazione_->setText(settings_.LeggoTesto("ERRORI", "COLLEGAMENTO_OCCUPATO"));
        return;
    }
    link_.IndiceParametro = -1;
    setEnabled(false);
    link_.InvioTrama(codiceLettura_, coda, modo);
}

void FinestraCancello::Cancella_Click()
{
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    setEnabled(false);
    link_.InvioTrama(codiceCancello_, codaCancello_, Invio::TestaTolta);
}

void FinestraCancello::RispostaCancello(const QString& trama)
{
    if (!RispostaOk(trama)) {
        // What the window shows stays: the unit may be cleared in part.
        link_.OperazioneInCorso = -1;
        segnalazione_->setText(Testo("SEGNALAZIONE_2"));
        link_.TimeOutDati.start();
        Fine();
        return;
    }
    if (link_.InvioTramaNonInviata())
        return;
    link_.OperazioneInCorso = -1;
    link_.TimeOutDati.start();
    Cancellato();
    segnalazione_->setText(Testo("SEGNALAZIONE_1"));
    Fine();
}

void FinestraCancello::Fine()
{
    setHourglass(false);
    setEnabled(true);
}

} // namespace torvex
