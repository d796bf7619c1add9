/*
 * Builds the modal dialog for the serial settings (port, speed, parity, data bits, stop bits) and
 * the base class that gives configuration dialogs their F1 and Esc keys and their exit path that
 * asks about unsaved changes. The base class makes and records an action button and an exit
 * button: F1 clicks the first, Esc the second. ConfSer fills its five lists from the link's
 * settings in force and marks itself changed when the user picks a value that differs from them.
 * Saving writes all five keys in one settings write, has the link reread them and reopen the port.
 * Exit asks about changes and closes through chiudo.
 */
#include "app/ConfSer.h"

#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

// ---------------------------------------------------------------------------------------
// DialogoConfigurazione
// ---------------------------------------------------------------------------------------

DialogoConfigurazione::DialogoConfigurazione(const QString& nome, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(nome);
    setModal(true);
}

// Either button may be null; the key bound to it then does nothing, because keyPressEvent clicks
// only a set and enabled button.
void DialogoConfigurazione::impostoTasti(QPushButton* azione, QPushButton* uscita)
{
    azione_ = azione;
    uscita_ = uscita;
    // Enter must never press a button behind the installer's back.
    for (QPushButton* b : {azione, uscita}) {
        if (b) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
    }
}

// Both buttons are children of the dialog. The returned row has no parent until the caller adds it
// to a layout. The action button's caption is always the save text, whatever nomeAzione names it.
QHBoxLayout* DialogoConfigurazione::creoTasti(const ProgramSettings& settings, const QString& nomeAzione,
                                              QPushButton*& azione, QPushButton*& uscita)
{
    azione = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("SALVA.0")), this);
    azione->setObjectName(nomeAzione);
    uscita = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("ESCI.0")), this);
    uscita->setObjectName(QStringLiteral("Esci"));
    impostoTasti(azione, uscita);
    auto* riga = new QHBoxLayout;
    riga->addStretch();
    riga->addWidget(azione);
    riga->addWidget(uscita);
    return riga;
}

// chiudendo_ is true only while done() runs; reject() checks it and goes straight to
// QDialog::reject instead of clicking the exit button and running the exit path again. chiusa_
// stays true afterwards.
void DialogoConfigurazione::chiudo()
{
    chiusa_ = true;
    chiudendo_ = true;
    done(QDialog::Accepted);
    chiudendo_ = false;
}

// The dialog then sees the list's keys first; eventFilter decides which of them reach the list.
void DialogoConfigurazione::filtroTastiLista(QComboBox* lista)
{
    lista->installEventFilter(this);
}

// With nothing changed, it returns RispostaNessuna and closes without asking. Yes runs salvo: if
// salvo returns true, the dialog stays open. No, or a salvo that returns false, clears the flag
// and closes.
int DialogoConfigurazione::escoChiedendo(bool& modificato, const ProgramSettings& settings,
                                         MessageBox& messaggi, const std::function<bool()>& salvo)
{
    int risposta = RispostaNessuna;
    if (modificato) {
        Beep();
        risposta = messaggi.showNotice(settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_20")),
                                       PulsantiSiNo + IconaDomanda + ChiusuraSenzaRisposta);
        // The question closed with Esc or its close box keeps the dialog and its changes.
        if (risposta != RispostaSi && risposta != RispostaNo)
            return risposta;
        if (risposta == RispostaSi && salvo())
            return risposta;
    }
    modificato = false;
    chiudo();
    return risposta;
}

// Shift, Ctrl or Alt held with F1 or Esc still consumes the key but clicks nothing, so Ctrl+Esc
// neither closes the dialog nor reaches QDialog.
void DialogoConfigurazione::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers tenuti =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QPushButton* tasto = nullptr;
    if (e->key() == Qt::Key_F1)
        tasto = azione_;
    else if (e->key() == Qt::Key_Escape)
        tasto = uscita_;
    else {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
    if (tenuti == Qt::NoModifier && tasto && tasto->isEnabled())
        tasto->click();
}

// On a filtered list, F1 and Esc get the dialog's own handling. Return and Enter move the focus to
// the next control instead of acting on the dialog. Any printable key is swallowed, so typing
// cannot pick an entry by its first letter; arrow keys still pass through.
bool DialogoConfigurazione::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F1 || k->key() == Qt::Key_Escape) {
            keyPressEvent(k);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (!k->text().isEmpty() && k->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Outside chiudo, a reject (the close box) only clicks the exit button, so the question about
// unsaved changes decides whether the dialog closes. With that button disabled, the dialog stays
// open.
void DialogoConfigurazione::reject()
{
    if (chiudendo_) {
        QDialog::reject();
        return;
    }
    if (uscita_ && uscita_->isEnabled())
        uscita_->click();
}

// ---------------------------------------------------------------------------------------
// ConfSer
// ---------------------------------------------------------------------------------------

QStringList ConfSer::porte()
{
    // A fixed list of COM1 to COM10; the ports present on the system are not checked.
    QStringList l;
    for (int n = 1; n <= 10; ++n)
        l << QStringLiteral("COM%1").arg(n);
    return l;
}

QStringList ConfSer::velocita()
{
    return {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")};
}

QStringList ConfSer::bitDati()
{
    return {QStringLiteral("7"), QStringLiteral("8")};
}

QStringList ConfSer::bitStop()
{
    // No "1.5": the serial ports this program runs on cannot do it, and offering it
    // would open the port with 2 while the dialog showed 1.5.
    return {QStringLiteral("1"), QStringLiteral("2")};
}

// The words follow the list's order (1 PARI, 2 DISPARI). Index 0, -1 (no choice) or any other
// value gives NESSUNA.
QString ConfSer::parolaParita(int indice)
{
    switch (indice) {
    case 1:
        return QStringLiteral("PARI");
    case 2:
        return QStringLiteral("DISPARI");
    default:
        return QStringLiteral("NESSUNA");
    }
}

ConfSer::ConfSer(ProgramSettings& settings, Link& link, MessageBox& messaggi, QWidget* parent)
    : DialogoConfigurazione(QStringLiteral("ConfSer"), parent)
    , settings_(settings)
    , link_(link)
    , messaggi_(messaggi)
{
    // Read in the order of the five lists in the grid; a label beyond this list gets empty text
    // through value(i).
    const QStringList testiLabel = {
        settings_.LeggoTesto(QStringLiteral("ConfSer"), QStringLiteral("LABSER.0")),
        settings_.LeggoTesto(QStringLiteral("ConfSer"), QStringLiteral("LABSER.1")),
        settings_.LeggoTesto(QStringLiteral("ConfSer"), QStringLiteral("LABSER.2")),
        settings_.LeggoTesto(QStringLiteral("ConfSer"), QStringLiteral("LABSER.3")),
        settings_.LeggoTesto(QStringLiteral("ConfSer"), QStringLiteral("LABSER.4")),
    };
    const auto lista = [this](const QString& nome, const QStringList& voci) {
        auto* c = new QComboBox(this);
        c->setObjectName(nome);
        c->addItems(voci);
        c->setCurrentIndex(-1);
        filtroTastiLista(c);
        // activated fires only on the user's picks, not on the setCurrentIndex calls below, so
        // loading the settings in force marks no change.
        connect(c, &QComboBox::activated, this, [this, c] { controlloModifica(c); });
        return c;
    };
    Seriali = lista(QStringLiteral("Seriali"), porte());
    BaudRate = lista(QStringLiteral("BaudRate"), velocita());
    Parita = lista(QStringLiteral("Parita"),
                   {settings_.LeggoTesto(QStringLiteral("PARITA"), QStringLiteral("TIPO.0")),
                    settings_.LeggoTesto(QStringLiteral("PARITA"), QStringLiteral("TIPO.1")),
                    settings_.LeggoTesto(QStringLiteral("PARITA"), QStringLiteral("TIPO.2"))});
    BitDati = lista(QStringLiteral("BitDati"), bitDati());
    BitStop = lista(QStringLiteral("BitStop"), bitStop());

    auto* griglia = new QGridLayout;
    const QList<QComboBox*> liste = {Seriali, BaudRate, Parita, BitDati, BitStop};
    for (int i = 0; i < liste.size(); ++i) {
        auto* l = new QLabel(testiLabel.value(i), this);
        l->setObjectName(QStringLiteral("LabSer_%1").arg(i));
        // With the list as the buddy, the label's mnemonic moves the focus to its list.
        l->setBuddy(liste[i]);
        LabSer.append(l);
        griglia->addWidget(l, i, 0);
        griglia->addWidget(liste[i], i, 1);
    }

    QHBoxLayout* tasti = creoTasti(settings_, QStringLiteral("Salva"), Salva, Esci);
    connect(Salva, &QPushButton::clicked, this, &ConfSer::Salva_Click);
    connect(Esci, &QPushButton::clicked, this, &ConfSer::Esci_Click);
    auto* pagina = new QVBoxLayout(this);
    pagina->addLayout(griglia);
    pagina->addLayout(tasti);

    // The settings in force; an entry that matches none leaves its list without a choice.
    const ImpostazioniSeriale& s = link_.Seriale;
    Seriali->setCurrentIndex(CercoInLista(s.PortaSeriale, porte()));
    BaudRate->setCurrentIndex(CercoInLista(s.VelocitaSeriale, velocita()));
    const QString parita = s.ParitaSeriale.trimmed().toUpper();
    // A word not recognised, including an empty one, selects the first entry (none) rather than
    // leaving the list without a choice. Example: " pari" trims and upper-cases to PARI, which
    // gives index 1.
    Parita->setCurrentIndex(parita == u"PARI" ? 1 : parita == u"DISPARI" ? 2 : 0);
    BitDati->setCurrentIndex(CercoInLista(QString::number(s.BitDati), bitDati()));
    BitStop->setCurrentIndex(CercoInLista(QString::number(s.BitStop), bitStop()));
    // Cleared after loading, so the dialog opens unchanged.
    modificato_ = false;
}

// Only sets the flag, never clears it: with COM2 in force, picking COM3 and then COM2 again still
// counts as a change. Port and speed compare text without regard to case; the bit counts compare
// as numbers.
void ConfSer::controlloModifica(QComboBox* lista)
{
    const ImpostazioniSeriale& s = link_.Seriale;
    const QString testo = lista->currentText().trimmed();
    bool diverso = false;
    if (lista == Seriali)
        diverso = testo.compare(s.PortaSeriale.trimmed(), Qt::CaseInsensitive) != 0;
    else if (lista == BaudRate)
        diverso = testo.compare(s.VelocitaSeriale.trimmed(), Qt::CaseInsensitive) != 0;
    else if (lista == Parita)
        // The word the entry stands for, not its translated text, so picking the parity in
        // force again is no change whatever the language calls it.
        diverso = parolaParita(Parita->currentIndex()) != s.ParitaSeriale.trimmed().toUpper();
    else if (lista == BitDati)
        diverso = ConvertoNumero(testo) != s.BitDati;
    else if (lista == BitStop)
        diverso = ConvertoNumero(testo) != s.BitStop;
    if (diverso)
        modificato_ = true;
}

// Returns AproSeriale's result, which Salva_Click and escoChiedendo use to decide whether the
// dialog stays open.
bool ConfSer::SalvoConfigSeriale()
{
    using namespace configini;
    const ImpostazioniSeriale& s = link_.Seriale;
    // A list left without a choice keeps the setting in force.
    const auto scelta = [](const QComboBox* c, const QString& inVigore) {
        return c->currentIndex() >= 0 ? c->currentText().trimmed() : inVigore.trimmed();
    };
    // Parity is written as its word, not as the list's translated text.
    const QString parita = Parita->currentIndex() >= 0 ? parolaParita(Parita->currentIndex())
                                                      : s.ParitaSeriale.trimmed();
    const QList<std::pair<const char*, QString>> chiavi = {
        {KeyCom, scelta(Seriali, s.PortaSeriale)},
        {KeyBaudRate, scelta(BaudRate, s.VelocitaSeriale)},
        {KeyBitDati, scelta(BitDati, QString::number(s.BitDati))},
        {KeyParita, parita},
        {KeyBitStop, scelta(BitStop, QString::number(s.BitStop))},
    };
    QList<ProfileEntry> voci;
    for (const auto& [chiave, valore] : chiavi)
        voci.append({QString::fromLatin1(Section), QString::fromLatin1(chiave), valore});
    // One replacement: a program ended midway leaves the settings as they were or all saved,
    // never a port of the new ones with a speed of the old.
    settings_.ScrivoImpostazioni(settings_.file(QString::fromLatin1(File)), voci);
    // The flag clears before the port is reopened, so the dialog counts the values as saved
    // whether or not the reopen succeeds.
    modificato_ = false;
    // The link rereads the file just written, so link_.Seriale holds the saved values before the
    // port is reopened.
    link_.LeggoConfigSeriale();
    return link_.AproSeriale();
}

// A true result keeps the dialog open. A false one clears the flag, so Esci_Click closes without
// asking.
void ConfSer::Salva_Click()
{
    if (SalvoConfigSeriale())
        return;
    modificato_ = false;
    Esci_Click();
}

void ConfSer::Esci_Click()
{
    // The answer is kept in risposta_; it is RispostaNessuna when nothing had changed.
    risposta_ = escoChiedendo(modificato_, settings_, messaggi_, [this] { return SalvoConfigSeriale(); });
}

} // namespace torvex
