#include "archive/CardBrowser.h"

#include "archive/CardNames.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace torvex {

namespace {

Q_LOGGING_CATEGORY(lcSchede, "torvex.archive.cards")

// The boxes in their tab order (the file key before the notes).
constexpr std::array<int, 8> OrdineBox{0, 1, 2, 3, 4, 5, 8, 7};

QString senzaNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// A padded text put into a box: the box shows its start, not the trailing blanks where
// setText leaves the cursor.
void MostroDallInizio(QLineEdit* box, const QString& testo)
{
    box->setText(testo);
    box->setCursorPosition(0);
}

} // namespace

CardBrowser::CardBrowser(const ProgramSettings& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
{
    scheda_ = new QGroupBox(this);
    scheda_->setObjectName(QStringLiteral("Scheda"));
    auto* griglia = new QGridLayout(scheda_);
    int riga = 0;
    for (int i : OrdineBox) {
        auto* etichetta = new QLabel(scheda_);
        etichetta->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        auto* box = new QLineEdit(scheda_);
        box->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        box->setMaxLength(Lunghezza[size_t(i)]);
        box->installEventFilter(this);
        if (i == Note) {
            box->setMinimumHeight(box->sizeHint().height() * 3);
            box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        etichetta->setBuddy(box);
        griglia->addWidget(etichetta, riga, 0);
        griglia->addWidget(box, riga, 1);
        box_[size_t(i)] = box;
        etichette_[size_t(i)] = etichetta;
        ++riga;
    }
    tipoEE_ = new QLabel(scheda_);
    tipoEE_->setObjectName(QStringLiteral("T_E"));
    griglia->addWidget(tipoEE_, riga, 1);

    elencoEsi_ = new QListWidget(this);
    elencoEsi_->setObjectName(QStringLiteral("ElencoEsi"));
    // A card with long names widens the frame beside the list (its title names the card):
    // the list keeps room for about 34 characters of its lines, its share of the card windows
    // as designed, and the window grows instead.
    elencoEsi_->setMinimumWidth(elencoEsi_->fontMetrics().averageCharWidth() * 34);
    // Only the left button picks a card: the list would make the row under a right or middle
    // press current, and picking it writes that card over whatever the boxes hold.
    elencoEsi_->viewport()->installEventFilter(this);
    nomeEsi_ = new QListWidget(this);
    nomeEsi_->setObjectName(QStringLiteral("NomeEsi"));
    nomeEsi_->setVisible(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scheda_, 3);
    layout->addWidget(elencoEsi_, 2);

    for (int i : OrdineBox) {
        connect(box_[size_t(i)], &QLineEdit::textChanged, this, [this, i] {
            if (AggiornoElenco && (i == Marca || i == Modello))
                Ricerca();
        });
    }
    connect(elencoEsi_, &QListWidget::currentRowChanged, this, &CardBrowser::Scelgo);
    // A click on the card already selected changes no row, yet reads it again (the boxes
    // may have been typed over since).
    connect(elencoEsi_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* voce) { Scelgo(elencoEsi_->row(voce)); });
}

CardBrowser::~CardBrowser()
{
    Chiudo();
}

bool CardBrowser::Apro(const QString& percorsoDb, int tipo, const QString& didascalia)
{
    didascalia_ = didascalia;
    scheda_->setTitle(didascalia_);
    // The field labels of every card window come from one section.
    etichette_[0]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.0"));
    etichette_[1]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.1"));
    etichette_[2]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.2"));
    etichette_[3]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.3"));
    etichette_[4]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.4"));
    etichette_[5]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.5"));
    etichette_[7]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.6"));
    etichette_[8]->setText(settings_.LeggoTesto("MEMORF", "LABSCHEDA.7"));

    Chiudo();
    tipo_ = tipo;
    auto connessione = std::make_unique<ArchiveConnection>(percorsoDb);
    illeggibile_ = false;
    if (!connessione->open()) {
        qCWarning(lcSchede) << "card database not opened:" << percorsoDb << connessione->lastError();
        LetturaFallita();
        return false;
    }
    connessione_ = std::move(connessione);
    tabella_ = std::make_unique<TabellaSchede>(*connessione_, tipo_);
    AggiornoElenco = true;
    Ricerca();
    return true;
}

void CardBrowser::LetturaFallita()
{
    if (illeggibile_)
        return;
    illeggibile_ = true;
    emit ArchivioIlleggibile();
}

void CardBrowser::Chiudo()
{
    tabella_.reset();
    connessione_.reset();
}

bool CardBrowser::Aperto() const
{
    return connessione_ && connessione_->isOpen();
}

QLineEdit* CardBrowser::Inf_Scheda(int indice) const
{
    return indice >= 0 && indice < NumeroBox ? box_[size_t(indice)] : nullptr;
}

QLabel* CardBrowser::LabScheda(int indice) const
{
    return indice >= 0 && indice < NumeroBox ? etichette_[size_t(indice)] : nullptr;
}

QString CardBrowser::Testo(int indice) const
{
    const QLineEdit* box = Inf_Scheda(indice);
    return box ? box->text() : QString();
}

SchedaVeicolo CardBrowser::SchedaDaiBox(const QString& tipoEE) const
{
    auto senzaSpaziIniziali = [](QString s) {
        qsizetype i = 0;
        while (i < s.size() && s[i].isSpace())
            ++i;
        return s.mid(i);
    };
    SchedaVeicolo s;
    s.MARCA = senzaSpaziIniziali(Testo(Marca));
    s.MODELLO = senzaSpaziIniziali(Testo(Modello));
    s.ANNO = Testo(Anno);
    s.SIGLA_MOTORE = Testo(SiglaMotore);
    s.TIPO_CENTR = Testo(TipoCentr);
    s.RIDUTTORE = Testo(Riduttore);
    s.NOTE = Testo(Note);
    s.FILE = Trim(File).toUpper();
    s.TIPOEE = tipoEE;
    return s;
}

void CardBrowser::Ricerca()
{
    {
        const QSignalBlocker bloccoElenco(elencoEsi_);
        elencoEsi_->clear();
        nomeEsi_->clear();
    }
    if (!Aperto())
        return;
    const QString marca = Trim(Marca);
    const QString modello = Trim(Modello);
    // Nothing typed reaches the SQL text; the prefix test is made here, where every letter
    // folds its case ("citroën" finds "Citroën"; the database folds plain ASCII only).
    QSqlQuery q(connessione_->db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT MARCA, MODELLO, FILE, TIPOEE FROM %1 "
                             "WHERE MARCA IS NOT NULL AND MODELLO IS NOT NULL %2")
                  .arg(nomeTabella(tipo_), QLatin1String(OrdineSchede)));
    if (!q.exec()) {
        qCWarning(lcSchede) << "card search failed:" << q.lastError().text();
        LetturaFallita();
        return;
    }
    QList<SchedaVeicolo> trovate;
    while (q.next()) {
        const QString marcaScheda = q.value(0).toString();
        const QString modelloScheda = q.value(1).toString();
        if (!marcaScheda.startsWith(marca, Qt::CaseInsensitive) ||
            !modelloScheda.startsWith(modello, Qt::CaseInsensitive))
            continue;
        if (FiltroTipoEE && !FiltroTipoEE(q.value(3).isNull() ? QString() : q.value(3).toString()))
            continue;
        SchedaVeicolo s;
        s.MARCA = marcaScheda.trimmed();
        s.MODELLO = modelloScheda.trimmed();
        s.FILE = q.value(2).toString().trimmed();
        trovate << s;
    }
    // A page damaged further on ends the rows early: the cards before it are listed, and the
    // list is told to be incomplete.
    if (q.lastError().isValid()) {
        qCWarning(lcSchede) << "card search cut short:" << q.lastError().text();
        LetturaFallita();
    } else {
        illeggibile_ = false;
    }
    std::stable_sort(trovate.begin(), trovate.end(), SchedaPrima);
    const QSignalBlocker bloccoElenco(elencoEsi_);
    for (const SchedaVeicolo& s : trovate)
        AggiungoVoce(s.MARCA, s.MODELLO, s.FILE);
    elencoEsi_->setCurrentRow(-1);
}

void CardBrowser::Scelgo(int riga)
{
    if (riga < 0 || riga >= nomeEsi_->count() || !tabella_)
        return;
    AggiornoElenco = false;
    const QString chiave = nomeEsi_->item(riga)->text();
    const auto scheda =
        tabella_->cerco(marcaDaChiave(chiave).toUpper(), modelloDaChiave(chiave).toUpper(), fileDaChiave(chiave));
    if (scheda) {
        ScrivoBox(Marca, scheda->MARCA);
        ScrivoBox(Modello, scheda->MODELLO);
        ScrivoBox(Anno, scheda->ANNO);
        ScrivoBox(SiglaMotore, scheda->SIGLA_MOTORE);
        ScrivoBox(TipoCentr, scheda->TIPO_CENTR);
        ScrivoBox(Riduttore, scheda->RIDUTTORE);
        ScrivoBox(Note, scheda->NOTE);
        ScrivoBox(File, scheda->FILE);
        tipoEE_->setText(DescrizioneTipoEE(scheda->TIPOEE.isNull() ? QVariant() : QVariant(scheda->TIPOEE)));
        AggiornoDidascalia();
    }
    AggiornoElenco = true;
}

bool CardBrowser::MarcaModelloScritti()
{
    for (int box : {int(Marca), int(Modello)}) {
        if (Trim(box).isEmpty()) {
            Beep();
            box_[size_t(box)]->setFocus();
            return false;
        }
    }
    return true;
}

std::optional<SchedaVeicolo> CardBrowser::SchedaMostrata()
{
    if (!tabella_)
        return std::nullopt;
    return tabella_->cerco(Trim(Marca), Trim(Modello), Trim(File));
}

void CardBrowser::AggiungoInElenco()
{
    const QSignalBlocker bloccoElenco(elencoEsi_);
    AggiungoVoce(Trim(Marca), Trim(Modello), Trim(File));
}

void CardBrowser::AggiungoVoce(const QString& marca, const QString& modello, const QString& file)
{
    elencoEsi_->addItem(marca.toUpper() + QLatin1Char(' ') + modello);
    nomeEsi_->addItem(ChiaveScheda(marca, modello, file.leftJustified(10, QLatin1Char(' '), true)));
}

void CardBrowser::AggiornoDidascalia()
{
    // A brand or model such as "B&B" shows as typed: a lone '&' in a frame's title would turn
    // into an underline under the next letter and make that letter a shortcut of the window.
    QString veicolo = Trim(Marca) + QLatin1Char(' ') + Trim(Modello);
    veicolo.replace(u'&', QStringLiteral("&&"));
    scheda_->setTitle(didascalia_ + QStringLiteral(" - ") + veicolo + QLatin1Char(' '));
}

void CardBrowser::SoloRicerca()
{
    didascaliaFissa_ = true;
    auto* griglia = static_cast<QGridLayout*>(scheda_->layout());
    for (int i : OrdineBox) {
        if (i == Marca || i == Modello)
            continue;
        // The hidden box keeps the field's text for Testo(); its label shows it.
        QLineEdit* box = box_[size_t(i)];
        auto* etichetta = new QLabel(scheda_);
        etichetta->setObjectName(QStringLiteral("InfSc_%1").arg(i - 2));
        etichetta->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i == Note) {
            etichetta->setWordWrap(true);
            etichetta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            etichetta->setMinimumHeight(etichetta->fontMetrics().height() * 3 + 4);
        }
        etichetta->setTextInteractionFlags(Qt::TextSelectableByMouse);
        delete griglia->replaceWidget(box, etichetta);
        box->hide();
        connect(box, &QLineEdit::textChanged, etichetta, [etichetta](const QString& t) { etichetta->setText(t.trimmed()); });
        infSc_[size_t(i)] = etichetta;
    }
}

QLabel* CardBrowser::InfSc(int indice) const
{
    const int i = indice + 2;
    return i >= 0 && i < NumeroBox ? infSc_[size_t(i)] : nullptr;
}

bool CardBrowser::ControlloCampi(MessageBox& messaggi)
{
    constexpr std::array<int, 3> campi{Marca, Modello, File};
    for (int i : campi) {
        if (Trim(i).isEmpty()) {
            Beep();
            box_[size_t(i)]->setFocus();
            return false;
        }
    }
    // These three become folders and a file name: refused before anything is written.
    for (int i : campi) {
        if (!NomeFileValido(Testo(i))) {
            Beep();
            messaggi.showNotice(TestoNomeNonValido(settings_, etichette_[size_t(i)]->text()),
                                PulsantiOK + IconaEsclamazione);
            box_[size_t(i)]->setFocus();
            return false;
        }
    }
    return true;
}

void CardBrowser::ScrivoBox(int indice, const QString& testo)
{
    if (QLineEdit* box = Inf_Scheda(indice))
        MostroDallInizio(box, senzaNull(testo));
}

int CardBrowser::IndiceBox(const QObject* oggetto) const
{
    for (int i = 0; i < NumeroBox; ++i)
        if (box_[size_t(i)] && box_[size_t(i)] == oggetto)
            return i;
    return -1;
}

bool CardBrowser::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (elencoEsi_ && oggetto == elencoEsi_->viewport() &&
        (evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::MouseButtonDblClick))
        return static_cast<QMouseEvent*>(evento)->button() != Qt::LeftButton;
    const int i = IndiceBox(oggetto);
    if (i < 0)
        return QWidget::eventFilter(oggetto, evento);
    QLineEdit* box = box_[size_t(i)];
    switch (evento->type()) {
    case QEvent::FocusIn: {
        const QString t = box->text().trimmed();
        if (t != box->text())
            box->setText(t);
        break;
    }
    case QEvent::FocusOut: {
        // Another window (a message box) taking the focus leaves the box as it is.
        const auto motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason)
            break;
        AggiornoElenco = false;
        MostroDallInizio(box, box->text().trimmed().leftJustified(box->maxLength(), QLatin1Char(' '), true));
        AggiornoElenco = true;
        if ((i == Marca || i == Modello) && !didascaliaFissa_)
            AggiornoDidascalia();
        break;
    }
    case QEvent::KeyPress: {
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &tab);
            return true;
        }
        if ((i == Marca || i == Modello) && tasto->text() == QLatin1String("'"))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(oggetto, evento);
}

} // namespace torvex
