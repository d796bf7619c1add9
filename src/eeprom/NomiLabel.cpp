/*
 * Runs a modal editor for the names and widths of memory cells, one page at a time. The memory
 * combo (Indirizzi) refills the page combo (ListaInd). Each page choice reads that page into
 * pagina_ with LeggoNomiLabel, and MostroRighe copies pagina_ into the row widgets. Edits travel
 * back the other way through CambiatoNome and CambiatoNByte, which mark the page changed. A
 * changed page is saved before another page is read, and Salva or F2 saves it on demand. One event
 * filter on the rows and on ListaInd turns Enter into a focus move and keeps typed characters out
 * of the width combos.
 */
#include "eeprom/NomiLabel.h"

#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "eeprom/LeggoEEPROM.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace torvex {

namespace {
constexpr char Sezione[] = "NomiLabel";
constexpr int RigheColonna = 16;
} // namespace

NomiLabel::NomiLabel(const ProgramSettings& settings, const QString& fileNomi, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , fileNomi_(fileNomi)
{
    setObjectName(QString::fromLatin1(Sezione));
    setModal(true);
    setWindowTitle(settings_.LeggoTesto(QString::fromLatin1(Sezione), QStringLiteral("CAPTION")));

    auto* lee0 = new QLabel(settings_.LeggoTesto(QString::fromLatin1(Sezione), QStringLiteral("LEE.0")), this);
    lee0->setObjectName(QStringLiteral("LEE_0"));
    Indirizzi = new QComboBox(this);
    Indirizzi->setObjectName(QStringLiteral("Indirizzi"));
    Indirizzi->addItems({QStringLiteral("ESTERNA"), QStringLiteral("INTERNA")});
    auto* lee1 = new QLabel(settings_.LeggoTesto(QString::fromLatin1(Sezione), QStringLiteral("LEE.1")), this);
    lee1->setObjectName(QStringLiteral("LEE_1"));
    ListaInd = new QComboBox(this);
    ListaInd->setObjectName(QStringLiteral("ListaInd"));
    ListaInd->installEventFilter(this);

    BoxLEE = new QGroupBox(this);
    BoxLEE->setObjectName(QStringLiteral("BoxLEE"));
    auto* griglia = new QGridLayout(BoxLEE);
    griglia->setHorizontalSpacing(6);
    griglia->setVerticalSpacing(2);
    const QStringList larghezze{QStringLiteral(" 8 bit"), QStringLiteral("16 bit"), QStringLiteral("24 bit"),
                                QStringLiteral("32 bit")};
    QWidget* precedente = nullptr;
    for (int i = 0; i < PaginaNomi::Righe; ++i) {
        IndEEPROM1[i] = new QLabel(BoxLEE);
        IndEEPROM1[i]->setObjectName(QStringLiteral("IndEEPROM1_%1").arg(i));
        NomeVar1[i] = new QLineEdit(BoxLEE);
        NomeVar1[i]->setObjectName(QStringLiteral("NomeVar1_%1").arg(i));
        NomeVar1[i]->setMaxLength(celle::LunghezzaNome);
        // A name is the rest of one line of the names file, which cannot hold a line end: a
        // paste carrying control characters (two cells copied from a sheet) is refused here
        // rather than lost at the save.
        NomeVar1[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\P{Cc}*")),
                                                                  NomeVar1[i]));
        NomeVar1[i]->setFixedWidth(80);
        NomeVar1[i]->installEventFilter(this);
        NByte1[i] = new QComboBox(BoxLEE);
        NByte1[i]->setObjectName(QStringLiteral("NByte1_%1").arg(i));
        NByte1[i]->addItems(larghezze);
        NByte1[i]->installEventFilter(this);
        // A wider cell disables the rows it covers: a wheel merely passing over the grid must not
        // change a width.
        WheelOnlyWhenFocused(NByte1[i]);
        // Rows are laid out in groups of RigheColonna rows, three grid columns per group. For
        // example, row 20 goes to grid row 4, columns 3 to 5.
        const int colonna = 3 * (i / RigheColonna);
        griglia->addWidget(IndEEPROM1[i], i % RigheColonna, colonna);
        griglia->addWidget(NomeVar1[i], i % RigheColonna, colonna + 1);
        griglia->addWidget(NByte1[i], i % RigheColonna, colonna + 2);
        // i is captured by value, so each row's lambda reports its own index.
        connect(NomeVar1[i], &QLineEdit::textChanged, this, [this, i](const QString& t) { pagina_.CambiatoNome(i, t); });
        connect(NByte1[i], &QComboBox::currentIndexChanged, this, [this, i](int w) {
            pagina_.CambiatoNByte(i, w);
            // MostroRighe runs again after a width change because enabling is worked out from
            // every row's width, not only from the row that changed.
            MostroRighe();
        });
        // Tab visits each name and then its width, in order down the rows.
        if (precedente)
            setTabOrder(precedente, NomeVar1[i]);
        setTabOrder(NomeVar1[i], NByte1[i]);
        precedente = NByte1[i];
    }

    CreoTastiSalvaEsci(settings_, this, Salva, Esci);
    setTabOrder(precedente, Salva);
    setTabOrder(Salva, Esci);
    connect(Salva, &QPushButton::clicked, this, &NomiLabel::Salva_Click);
    connect(Esci, &QPushButton::clicked, this, &QDialog::reject);

    auto* scelte = new QHBoxLayout;
    scelte->addWidget(lee0);
    scelte->addWidget(Indirizzi);
    scelte->addSpacing(24);
    scelte->addWidget(lee1);
    scelte->addWidget(ListaInd);
    scelte->addStretch();
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(Salva);
    tasti->addWidget(Esci);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scelte);
    layout->addWidget(BoxLEE);
    layout->addLayout(tasti);

    // Both connections are made before the index is set below. This way the first switch, from
    // ESTERNA (index 0) to INTERNA (index 1), fires Indirizzi_Click and loads page 0 of the
    // internal memory.
    connect(Indirizzi, &QComboBox::currentIndexChanged, this, [this] { Indirizzi_Click(); });
    connect(ListaInd, &QComboBox::currentIndexChanged, this, [this] { ListaInd_Click(); });
    Indirizzi->setCurrentIndex(1);
}

void NomiLabel::Indirizzi_Click()
{
    // std::max guards against index -1, which an empty combo would report.
    const int base = BaseMemoria(std::max(0, Indirizzi->currentIndex()));
    {
        // The list is refilled without reading a page for each new item.
        const QSignalBlocker blocco(ListaInd);
        ListaInd->clear();
        for (int k = 0; k < PaginaNomi::Pagine; ++k)
            ListaInd->addItem(DidascaliaPaginaNomi(base, k));
        // The index is forced to -1 while signals are blocked. The unblocked setCurrentIndex(0)
        // that follows is then always a real change, so ListaInd_Click reads page 0 exactly once,
        // even if the index was already 0 before.
        ListaInd->setCurrentIndex(-1);
    }
    ListaInd->setCurrentIndex(0);
    pagina_.PaginaModificata = false;
}

void NomiLabel::ListaInd_Click()
{
    const int p = ListaInd->currentIndex();
    // -1 means an empty or just-cleared list: there is no page to read.
    if (p < 0)
        return;
    // A changed page goes to the memory it was read from.
    if (pagina_.PaginaModificata)
        SalvoPagina();
    BoxLEE->setTitle(ListaInd->currentText());
    pagina_.LeggoNomiLabel(fileNomi_, BaseMemoria(std::max(0, Indirizzi->currentIndex())), p);
    MostroRighe();
    pagina_.PaginaModificata = false;
}

void NomiLabel::MostroRighe()
{
    // The first address of the page shown is the memory's base plus the pages before it. For
    // example, with 48 rows a page, page 2 of base 0 starts at 96.
    const int primo = pagina_.Base + pagina_.PaginaMostrata * PaginaNomi::Righe;
    for (int i = 0; i < PaginaNomi::Righe; ++i) {
        const QSignalBlocker b1(NomeVar1[i]);
        const QSignalBlocker b2(NByte1[i]);
        const bool reale = pagina_.RigaReale(i);
        IndEEPROM1[i]->setVisible(reale);
        NomeVar1[i]->setVisible(reale);
        NByte1[i]->setVisible(reale);
        // The address is shown as four uppercase hex digits padded with zeros. For example, 96
        // becomes "0060H : ".
        IndEEPROM1[i]->setText(QStringLiteral("%1H : ").arg(primo + i, 4, 16, QLatin1Char('0')).toUpper());
        // The text is set only when it differs, so a row being edited keeps its cursor and undo
        // history when a width change redraws the page.
        if (NomeVar1[i]->text() != pagina_.NomiPagina[i])
            NomeVar1[i]->setText(pagina_.NomiPagina[i]);
        const int w = pagina_.NBytePagina[i];
        // A stored width outside 0 to MassimaLarghezza leaves the combo with no choice (index -1).
        // The next line then disables the whole row.
        NByte1[i]->setCurrentIndex(w >= 0 && w <= celle::MassimaLarghezza ? w : -1);
        const bool attiva = reale && NByte1[i]->currentIndex() >= 0;
        IndEEPROM1[i]->setEnabled(attiva);
        NomeVar1[i]->setEnabled(attiva);
        NByte1[i]->setEnabled(attiva);
    }
}

void NomiLabel::Salva_Click()
{
    SalvoPagina();
}

void NomiLabel::SalvoPagina()
{
    // Names the file did not take (a read-only file, a full disk) would otherwise look saved
    // until the viewer shows the old ones.
    if (!pagina_.SalvoNomiCelle(fileNomi_) && settings_.ScritturaNonRiuscita)
        settings_.ScritturaNonRiuscita(fileNomi_);
}

bool NomiLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->setText(box->text().trimmed());
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter moves on as Tab does.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // focusNextChild follows the tab order that the constructor set up.
            focusNextChild();
            return true;
        }
        // A width is chosen from its list only, not by typing.
        if (qobject_cast<QComboBox*>(watched) && watched != ListaInd && k->text().size() == 1 && k->text()[0].isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void NomiLabel::keyPressEvent(QKeyEvent* event)
{
    // F2 saves only with no modifier held and only while Salva is enabled.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2 && Salva->isEnabled()) {
        Salva_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace torvex
