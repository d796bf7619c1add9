#include "eeprom/ModDati.h"

#include "core/Feedback.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "eeprom/LeggoEEPROM.h"
#include "link/Link.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace torvex {

namespace {
constexpr char MemoriaEEPROM[] = "F";
} // namespace

ModDati::ModDati(const ProgramSettings& settings, Link& link, LeggoEEPROM& visore, int indirizzo, int nByte,
                 const QString& nome, const QString& valore)
    : QDialog(&visore)
    , settings_(settings)
    , link_(link)
    , visore_(&visore)
    , indirizzo_(indirizzo)
{
    setObjectName(QStringLiteral("ModDati"));
    setModal(true);
    setWindowTitle(settings_.LeggoTesto(QStringLiteral("MODDATI"), QStringLiteral("CAPTION")));

    const bool esadecimale = visore.Vista() == celle::VistaEsadecimale;
    Indirizzo = new QLabel(nome + QStringLiteral(" : "), this);
    Indirizzo->setObjectName(QStringLiteral("Indirizzo"));
    Indirizzo->setTextFormat(Qt::PlainText); // the cell's name as typed in the names editor
    Dato = new QLineEdit(this);
    Dato->setObjectName(QStringLiteral("Dato"));
    Dato->setMaxLength(esadecimale ? 2 * (nByte + 1) : 10);
    Dato->setText(valore);
    Dato->installEventFilter(this);
    LabEE = new QLabel(QStringLiteral("HEX"), this);
    LabEE->setObjectName(QStringLiteral("LabEE"));
    LabEE->setVisible(esadecimale);
    Lungh = new QLabel(QString::number(nByte), this);
    Lungh->setObjectName(QStringLiteral("Lungh"));
    Lungh->setVisible(false);
    Memo = new QLabel(QString::fromLatin1(MemoriaEEPROM), this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVisible(false);
    Segnalazione = new QLabel(this);
    Segnalazione->setObjectName(QStringLiteral("Segnalazione"));
    CreoTastiSalvaEsci(settings_, this, Salva, Esci);
    connect(Salva, &QPushButton::clicked, this, &ModDati::Salva_Click);
    connect(Esci, &QPushButton::clicked, this, [this] { done(Rejected); });

    auto* riga = new QHBoxLayout;
    riga->addWidget(Indirizzo);
    riga->addWidget(Dato);
    riga->addWidget(LabEE);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(Salva);
    tasti->addWidget(Esci);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(riga);
    layout->addWidget(Segnalazione);
    layout->addLayout(tasti);
    layout->addWidget(Lungh);
    layout->addWidget(Memo);
    setTabOrder(Dato, Salva);
    setTabOrder(Salva, Esci);
    Dato->setFocus();
    setMinimumWidth(280);

    const QPointer<ModDati> io(this);
    const auto risposta = [io](const QString& trama) {
        if (io)
            io->Risposta(trama);
    };
    // Each write is answered by its own memory's letter: an "ok" of the other one answers a
    // request this write is not (another program's on the same line, or an old one).
    link_.onReply({moddati::CodiceEsterna}, u"i", risposta);
    link_.onReply({moddati::CodiceInterna}, u"s", risposta);
    link_.onTimeOut({moddati::CodiceEsterna, moddati::CodiceInterna}, [io] {
        if (io)
            io->TimeOut();
    });
}

ModDati::~ModDati()
{
    link_.onReply({moddati::CodiceEsterna, moddati::CodiceInterna}, u"is", nullptr);
    link_.onTimeOut({moddati::CodiceEsterna, moddati::CodiceInterna}, nullptr);
    // A write still waiting has nobody to finish it.
    if (scrittura_ && link_.OperazioneInCorso == scrittura_->codice) {
        link_.TimeOutComandi.stop();
        link_.OperazioneInCorso = -1;
        setHourglass(false);
    }
}

bool ModDati::Esadecimale() const
{
    return LabEE->isVisibleTo(this);
}

void ModDati::Normalizzo()
{
    Dato->setText(NormalizzoDato(Dato->text(), Esadecimale(), Dato->maxLength()));
}

void ModDati::AbilitoControlli(bool attivi)
{
    Dato->setEnabled(attivi);
    Salva->setEnabled(attivi);
    Esci->setEnabled(attivi);
}

void ModDati::MessaggioVisore(const QString& testo)
{
    if (visore_)
        visore_->EsitoCella(testo);
}

void ModDati::Salva_Click()
{
    if (!visore_ || !Salva->isEnabled())
        return;
    Segnalazione->clear();
    Normalizzo();
    const int nByte = int(toInteger(Lungh->text().toDouble()));
    const std::optional<QString> dati = DatiCella(Dato->text(), Esadecimale(), nByte);
    if (!dati) {
        // Blank, or above what the cell holds.
        Beep();
        Dato->setFocus();
        return;
    }
    if (Memo->text() != QLatin1String(MemoriaEEPROM))
        return;

    if (!visore_->EEPROMDaCentralina) {
        // An image file: straight into the file and the viewer, nothing sent.
        if (!visore_->MostroPaginaCelle(indirizzo_ - visore_->IndirizzoBase, *dati)) {
            // Nothing was written anywhere: the file failed, not only the copy of a unit write.
            Beep();
            MessaggioVisore(settings_.LeggoTesto(QStringLiteral("LeggoEEPROM"),
                                                 QString::fromLatin1(ChiaveImmagineNonSalvata(visore_->FileEEPROM)))
                            + u' ' + visore_->FileEEPROM);
        } else {
            MessaggioVisore({});
        }
        done(Accepted);
        return;
    }

    if (!link_.portaAperta()) {
        Beep();
        return;
    }
    if (visore_->ImmagineIndietro) {
        // Its bytes around the cell would put back what the unit took since.
        Beep();
        MessaggioVisore(settings_.LeggoTesto(QStringLiteral("LeggoEEPROM"), QStringLiteral("SEGNALAZIONE_3")));
        return;
    }
    ImmagineEEPROM immagine;
    readImage(visore_->FileEEPROM, immagine);
    const std::optional<ScritturaCella> scrittura = PreparoScrittura(indirizzo_, *dati, immagine);
    if (!scrittura) {
        // Past the end of its memory, or no whole image to take the neighbouring bytes from.
        Beep();
        MessaggioVisore(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
        return;
    }
    if (!link_.InvioTrama(scrittura->codice, scrittura->trama()))
        return;   // another operation is pending: refused with a beep
    // A raw cell the decoded image does not follow (a calibration, a range). The copies of the
    // unit's memory follow it once the unit takes it; the unit is read again once the viewer
    // is closed.
    link_.unitMemoryRewritten(visore_, Link::UnitCopies::Followed);
    scrittura_ = scrittura;
    AbilitoControlli(false);
}

void ModDati::Risposta(const QString& trama)
{
    setHourglass(false);
    link_.OperazioneInCorso = -1;
    // Sending the write stopped the live-data watchdog: with live data flowing it watches
    // again, or a unit gone right after its answer would never be noticed.
    link_.TimeOutDatiSecondoFlusso();
    const std::optional<ScritturaCella> scrittura = std::exchange(scrittura_, std::nullopt);
    if (!RispostaOk(trama)) {
        MessaggioVisore(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
    } else {
        // The unit's memory is no longer the one last read: a window that later writes nothing
        // must not say it is as it was.
        link_.Stato.ForseScritta = true;
        if (scrittura && visore_) {
            // The unit holds the bytes now: the viewer's file and boxes follow.
            if (!visore_->MostroPaginaCelle(scrittura->indirizzo - visore_->IndirizzoBase, scrittura->dati))
                MessaggioVisore(
                    settings_.LeggoTesto(QStringLiteral("LeggoEEPROM"), QStringLiteral("IMMAGINE_NON_SCRITTA")));
            else
                MessaggioVisore({});
        }
    }
    done(Accepted);
}

void ModDati::TimeOut()
{
    scrittura_.reset();
    Beep();
    AbilitoControlli(true);
    MessaggioVisore(settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_3")));
    // Once this case has run, the link takes the copies of the unit's memory away, as for every
    // EEPROM write never answered; the viewer, marked as a writer when the cell went out, holds
    // the read again until it closes.
    if (link_.Stato.FlussoDatiAttivo)
        link_.TimeOutDati.start();
    else
        link_.TimeOutDati.stop();
}

bool ModDati::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Dato && event->type() == QEvent::FocusIn)
        Dato->setText(Dato->text().trimmed());
    if (watched == Dato && event->type() == QEvent::FocusOut)
        Normalizzo();
    if (watched == Dato && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Normalizzo();
            Salva->setFocus();
            Salva_Click();
            return true;
        }
        const QString t = k->text();
        if (t.size() != 1 || !t[0].isPrint())
            return false;  // editing and moving keys
        const QChar c = t[0];
        if (c == u' ') {
            Dato->clear();
            return true;
        }
        const bool cifra = c >= u'0' && c <= u'9';
        const bool lettera = (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        return !(cifra || (lettera && Esadecimale()));
    }
    return QDialog::eventFilter(watched, event);
}

void ModDati::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_F2 && Salva->isEnabled()) {
            Salva_Click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (Esci->isEnabled())
                done(Rejected);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ModDati::closeEvent(QCloseEvent* event)
{
    // While the unit is being written the editor waits for its answer; the program's own
    // closing (a lost link) still closes it.
    if (!Esci->isEnabled() && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ModDati::reject()
{
    if (Esci->isEnabled())
        QDialog::reject();
}

} // namespace torvex
