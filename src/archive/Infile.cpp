#include "archive/Infile.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"
#include "link/Link.h"
#include "model/StatoUnita.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

Infile::Infile(const ProgramSettings& settings, Link& link, const StatoUnita& unita, MessageBox& messaggi,
               QWidget* parent)
    : CardWindow(settings, messaggi, QStringLiteral("Infile"), QStringLiteral("Salva"),
                 settings.LeggoTesto("TASTI", "SALVA.0"), parent)
    , link_(link)
    , unita_(unita)
    , lettura_(link, settings, LetturaArchivioEEPROM)
{
    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    Corpo()->addWidget(segnalazione_);

    connect(Salva(), &QPushButton::clicked, this, &Infile::Salva_Click);
    lettura_.progresso = [this](int indirizzo) { Progresso(indirizzo); };
    lettura_.completata = [this] { Completata(); };
    lettura_.fallita = [this] { Fallita(); };

    Browser()->Apro(settings_.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM,
                    settings_.LeggoTesto("Infile", "SCHEDA.CAPTION"));
}

Infile::~Infile() = default;

void Infile::Salva_Click()
{
    if (unita_.TipoEEPROM < 0) {
        Beep();
        Messaggio(settings_.LeggoTesto("Infile", "SEGNALAZIONE_4"), PulsantiOK + IconaInformazione);
        return;
    }
    if (!Browser()->ControlloCampi(messaggi_))
        return;
    // One operation at a time on the link.
    if (link_.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    std::optional<SchedaVeicolo> esistente;
    if (!CercoScheda(settings_.LeggoTesto("Infile", "SEGNALAZIONE_3"), esistente))
        return;
    NuovaScheda = !esistente.has_value();
    FileEEPROM = Browser()->Trim(CardBrowser::File).toUpper();
    const QString immagine = PercorsoImmagine(settings_.PercorsoProgramma, Browser()->Trim(CardBrowser::Marca),
                                              Browser()->Trim(CardBrowser::Modello), FileEEPROM);
    percorsoImmagine_ = immagine;
    immagineVecchia_.reset();
    if (QFile f(immagine); !immagine.isEmpty() && f.open(QIODevice::ReadOnly))
        immagineVecchia_ = f.readAll();
    Progresso(0);
    setEnabled(false);
    if (immagine.isEmpty() || !lettura_.avvio(immagine))
        Fallita();
}

void Infile::Progresso(int indirizzo)
{
    segnalazione_->setText(settings_.LeggoTesto("Infile", "SEGNALAZIONE_1") + QLatin1Char(' ') +
                           QString::number(indirizzo) + QLatin1Char(')'));
}

void Infile::Completata()
{
    // The image is in place: now the card may name it.
    TabellaSchede* tabella = Browser()->Tabella();
    const bool scritta = tabella && tabella->salvo(Browser()->SchedaDaiBox(QString::number(unita_.TipoEEPROM)));
    if (scritta && NuovaScheda)
        Browser()->AggiungoInElenco();
    if (!scritta)
        RipristinoImmagine();
    segnalazione_->setText(scritta ? settings_.LeggoTesto("Infile", "SEGNALAZIONE_2") : QString());
    setEnabled(true);
    if (!scritta)
        Avviso(settings_.LeggoTesto("ERRORI", "SCHEDA_NON_SCRITTA"));
}

void Infile::RipristinoImmagine() const
{
    // The card was not rewritten: the image it names stays the one it was filed with.
    if (!immagineVecchia_)
        return;
    if (ScrivoFileIntero(percorsoImmagine_, *immagineVecchia_) != SaveResult::Saved)
        qWarning("older card image not put back: %s", qUtf8Printable(percorsoImmagine_));
}

void Infile::Fallita()
{
    setHourglass(false);
    if (lettura_.fileNonScritto()) {
        // The computer failed (a work file or the card's image that cannot be written), not
        // the unit: blaming the unit would send the installer to the cable. Nothing was
        // filed, as when the card itself cannot be written.
        segnalazione_->clear();
        setEnabled(true);
        const QPointer<Infile> io(this);
        Avviso(settings_.LeggoTesto("ERRORI", "SCHEDA_NON_SCRITTA"));
        if (!io)
            return;
    } else {
        Beep();
        segnalazione_->setText(settings_.LeggoTesto("ERRORI", "ERRORE_19"));
        setEnabled(true);
    }
    // Set once the box is answered: while it waits the read is still pending, and live frames
    // do not re-arm the watchdog then.
    if (link_.Stato.FlussoDatiAttivo)
        link_.TimeOutDati.start();
}

} // namespace torvex
