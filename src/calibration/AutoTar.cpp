/*
 * The window of a calibration run, with two pages inside one scrolling area: the set-up page
 * (BoxPAcq[0]), which holds the choice lists and the engine-speed boxes, and the graph page
 * (BoxPAcq[1]), which holds the live trace, its axes, the value panel and the stored calibration
 * values. Each button and function key only forwards to the Calibrazione run (Avanti, Accetta,
 * Conferma, Esci, Annulla), which owns the step state in run_.Passo. A 200 ms timer takes the
 * newest point from that state, scrolls the time axis, fills the panel for the current step and
 * draws the trace. Closing the window goes through the same Esci and Annulla routes as the buttons
 * and ends by emitting Chiusa. CampoGiri is the digits-only engine-speed box used on both pages.
 */
#include "calibration/AutoTar.h"

#include "calibration/Calibrazione.h"
#include "core/Colori.h"
#include "core/EditingKeys.h"
#include "core/Edition.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/WindowTitles.h"
#include "core/Wheel.h"
#include "live/Canali.h"
#include "live/Live.h"
#include "live/Scale.h"
#include "live/Widgets.h"
#include "model/Conversioni.h"
#include "model/StatoUnita.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace torvex {

namespace {

// The same name is both the window's object name and the settings section of its texts.
const QString Sezione = QStringLiteral("AutoTar");
const QColor Blu(0, 0, 255);
const QColor Rosso(255, 0, 0);
const QColor GrigioChiaro(0xE0, 0xE0, 0xE0);

// Graph page geometry, in twips: the value axis box, the plot and the time axis box.
constexpr int LargoGrafico = 9000, AltoGrafico = 4500;
constexpr int LargoScalaY = 900, MargineAlto = 150;

QString Nome(const char* base, int i)
{
    // Builds object names such as "BoxPAcq_1".
    return QString::fromLatin1(base) + u'_' + QString::number(i);
}

template <typename T>
T* Crea(QWidget* genitore, const QString& nome)
{
    T* w = new T(genitore);
    w->setObjectName(nome);
    return w;
}

void Colori(QLabel* l, const QColor& testo, const QColor& fondo)
{
    // Without auto-fill the label would not paint its Window colour, so the background set here
    // would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, testo);
    p.setColor(QPalette::Window, fondo);
    l->setPalette(p);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Number boxes
// ---------------------------------------------------------------------------------------

CampoGiri::CampoGiri(bool allineatoADestra, bool sbloccabile, QWidget* parent)
    : QLineEdit(parent)
    , destra_(allineatoADestra)
    , sbloccabile_(sbloccabile)
{
    // Five characters match the five-place right-aligned field that focusOutEvent writes.
    setMaxLength(5);
    // Pasted text (the box's menu) passes no key filter: it takes digits only, as the keys do
    // (blanks are the alignment). F2 and F5 read the text as it stands, so "1.000" would
    // be taken as 1 rpm and "65e2" as 6500 while the box shows them.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ 0-9]*")), this));
    EditingKeys(this, OnlyDigits);
}

void CampoGiri::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    // Enter never reaches QLineEdit: the box forwards a Tab key press to itself, so Enter moves
    // the focus on instead of being handled there.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A Tab sent to the window: the focus moves to the next control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(this, &tab);
        return;
    }
    // Tab and Backtab still move the focus when the box is read-only.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly())
        return;
    // Space empties the whole box rather than typing a blank.
    if (k == Qt::Key_Space) {
        clear();
        return;
    }
    // Keys that type nothing (the arrows, Home, End, and Delete, which the platform hands over
    // with the text DEL) move or edit in the box as in any other.
    const QString t = event->text();
    const bool modifica = k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Left ||
                          k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
    // Any other key that types something other than one digit is dropped, letters included.
    if (modifica || (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9'))
        QLineEdit::keyPressEvent(event);
}

void CampoGiri::focusInEvent(QFocusEvent* event)
{
    // Only an unlockable box (GiriAlMin1) turns editable when it gets the focus.
    if (sbloccabile_)
        setReadOnly(false);
    // The alignment blanks are stripped on entry, so editing starts right at the digits.
    setText(text().trimmed());
    QLineEdit::focusInEvent(event);
}

void CampoGiri::focusOutEvent(QFocusEvent* event)
{
    if (!isReadOnly()) {
        // On leaving, the text is rewritten as a whole number and, for a right-aligned box, padded
        // to five places: "850" becomes "  850".
        const QString n = formatNumber(ConvertoNumero(text()), QStringLiteral("#0"));
        setText(destra_ ? QString(5, u' ').append(n).right(5) : n);
    }
    QLineEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

AutoTar::AutoTar(Calibrazione& run)
    : run_(run)
{
    setObjectName(Sezione);
    // Closing the window also destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The graph page is wider than a laptop's screen leaves at 125 or 150 % scaling: the pages
    // scroll inside the window there, instead of holding the window past the screen's edge.
    auto* pagine = new QWidget;
    pagine->setObjectName(QStringLiteral("PagineAcq"));
    auto* colonna = new QVBoxLayout(pagine);
    BoxPAcq[0] = Crea<QWidget>(pagine, Nome("BoxPAcq", 0));
    BoxPAcq[1] = Crea<QWidget>(pagine, Nome("BoxPAcq", 1));
    colonna->addWidget(BoxPAcq[0]);
    colonna->addWidget(BoxPAcq[1]);
    auto* finestra = new QVBoxLayout(this);
    finestra->setContentsMargins(0, 0, 0, 0);
    scorrimento_ = new PaginaScorrevole(pagine, this);
    finestra->addWidget(scorrimento_);
    CreoPaginaImpostazione();
    CreoPaginaGrafico();
    // The set-up page shows first; the graph page is hidden until a step needs it.
    BoxPAcq[1]->hide();

    for (QWidget* w : {static_cast<QWidget*>(Accetta), static_cast<QWidget*>(Esci[0]), static_cast<QWidget*>(Esci[1]),
                       static_cast<QWidget*>(Esci[2]), static_cast<QWidget*>(Esci[3]), static_cast<QWidget*>(Conferma[0]),
                       static_cast<QWidget*>(Conferma[1]), static_cast<QWidget*>(BoxTar[6]), static_cast<QWidget*>(FCorr)})
        Mostro(w, false);
    Informo->hide();
    Informo1->hide();
    // Read-only, this box mirrors the live engine speed (see PannelloMAP) until it gets the focus
    // and unlocks.
    GiriAlMin1->setReadOnly(true);
    CaricoTesti();

    // The window sees the function keys before the control that has the focus.
    installEventFilter(this);
    // Only the children that exist at this point get the filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    Vis_Dati.setObjectName(QStringLiteral("Vis_Dati"));
    // The graph and panel are refreshed at most five times a second, and only when a new point has
    // come.
    Vis_Dati.setInterval(200);
    connect(&Vis_Dati, &QTimer::timeout, this, &AutoTar::Vis_Dati_Timer);
    Vis_Dati.start();
}

AutoTar::~AutoTar() = default;

void AutoTar::AdattoAllaPagina()
{
    // A page that needs more room than the window has (the graph page after the set-up page)
    // makes the window grow with it, as far as the screen lets it; the rest scrolls.
    // The texts just given to the page's labels reach the page's size only through layout
    // requests run later (and never while the window is hidden), and the scrolling area does
    // not pass its page's growth on to the window: every size is taken afresh here, or the
    // window opens at the size of a page still without its texts.
    QWidget* pagine = scorrimento_->widget();
    for (QLayout* l : pagine->findChildren<QLayout*>())
        l->invalidate();
    for (QWidget* w : pagine->findChildren<QWidget*>())
        w->updateGeometry();
    pagine->updateGeometry();
    scorrimento_->updateGeometry();
    layout()->activate();
    // A visible window only grows, never shrinks below its current size; a hidden one takes the
    // page's size hint outright.
    resize(isVisible() ? size().expandedTo(sizeHint()) : sizeHint());
    if (isVisible())
        DentroLoSchermo(*this);
}

QLabel* AutoTar::SegnalazioneInVista() const
{
    // The graph page's status line while the set-up page is hidden, otherwise the set-up page's.
    return BoxPAcq[0]->isHidden() ? Segnalazione : Segnalazione1;
}

void AutoTar::Mostro(QWidget* w, bool si)
{
    w->setVisible(si);
    w->setEnabled(si);
}

void AutoTar::CreoPaginaImpostazione()
{
    QWidget* pagina = BoxPAcq[0];
    // The captions are made once for both pages; the group-box layouts below take them over when
    // they place them.
    for (int i = 0; i < 26; ++i) {
        LabTarati[size_t(i)] = Crea<QLabel>(this, Nome("LabTarati", i));
    }
    for (int i = 0; i < 8; ++i)
        BoxTar[size_t(i)] = Crea<QGroupBox>(this, Nome("BoxTar", i));
    auto lista = [this](const char* nome) {
        auto* c = Crea<QComboBox>(this, QString::fromLatin1(nome));
        c->setMinimumContentsLength(14);
        // Filled after the window is built (and again for a programmed unit): the box follows
        // its longest choice ("MAP sensor only, calibrated") and the window never squeezes it
        // below that.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Minimum horizontal policy: the layout may widen the list but never makes it narrower
        // than its size hint.
        c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
        WheelOnlyWhenFocused(c);
        return c;
    };
    TTPS = lista("TTPS");
    AutoAdatt = lista("AutoAdatt");
    TipoS = lista("TipoS");
    DirInv = lista("DirInv");
    Assorb = lista("Assorb");
    Fonica = lista("Fonica");
    CompP1 = lista("CompP1");
    SogliaFG = new CampoGiri(false, false, this);
    SogliaFG->setObjectName(QStringLiteral("SogliaFG"));
    GiriAlMin = new CampoGiri(true, false, this);
    GiriAlMin->setObjectName(QStringLiteral("GiriAlMin"));
    DatoGiri = Crea<QLabel>(this, QStringLiteral("DatoGiri"));
    SegnalazioneG = Crea<QLabel>(this, QStringLiteral("SegnalazioneG"));
    SegnalazioneG->setWordWrap(true);
    FCorr = Crea<QLabel>(this, QStringLiteral("FCorr"));
    Segnalazione1 = Crea<QLabel>(this, QStringLiteral("Segnalazione1"));
    Segnalazione1->setWordWrap(true);

    // Each pair is a caption index in LabTarati and the control on the same row.
    auto riquadro = [this](int box, std::initializer_list<std::pair<int, QWidget*>> righe) {
        auto* g = new QGridLayout(BoxTar[size_t(box)]);
        int r = 0;
        for (const auto& [etichetta, controllo] : righe) {
            g->addWidget(LabTarati[size_t(etichetta)], r, 0);
            g->addWidget(controllo, r, 1);
            ++r;
        }
        g->setColumnStretch(0, 1);
        return g;
    };
    riquadro(4, {{22, TTPS}, {23, AutoAdatt}});
    riquadro(3, {{20, TipoS}, {21, DirInv}, {11, Assorb}});
    riquadro(5, {{24, Fonica}, {25, SogliaFG}});
    riquadro(7, {{15, CompP1}});
    // The speed box gets two more full-width rows under its captions: the note and FCorr.
    QGridLayout* g6 = riquadro(6, {{9, DatoGiri}, {10, GiriAlMin}});
    g6->addWidget(SegnalazioneG, 2, 0, 1, 2);
    g6->addWidget(FCorr, 3, 0, 1, 2);

    Avanti = Crea<QPushButton>(this, QStringLiteral("Avanti"));
    Conferma[0] = Crea<QPushButton>(this, Nome("Conferma", 0));
    Esci[0] = Crea<QPushButton>(this, Nome("Esci", 0));
    Esci[3] = Crea<QPushButton>(this, Nome("Esci", 3));
    Annulla[0] = Crea<QPushButton>(this, Nome("Annulla", 0));

    auto* g = new QGridLayout(pagina);
    g->addWidget(BoxTar[4], 0, 0);
    g->addWidget(BoxTar[3], 0, 1);
    g->addWidget(BoxTar[5], 1, 0);
    g->addWidget(BoxTar[7], 1, 1);
    g->addWidget(BoxTar[6], 2, 0, 1, 2);
    g->addWidget(Segnalazione1, 3, 0, 1, 2);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    for (QPushButton* b : {Avanti, Conferma[0], Esci[0], Esci[3], Annulla[0]})
        tasti->addWidget(b);
    g->addLayout(tasti, 4, 0, 1, 2);
    g->setRowStretch(3, 1);

    // The Tab chain runs through the choices in the order the page checks them, then the buttons.
    setTabOrder(TTPS, AutoAdatt);
    setTabOrder(AutoAdatt, TipoS);
    setTabOrder(TipoS, DirInv);
    setTabOrder(DirInv, Assorb);
    setTabOrder(Assorb, Fonica);
    setTabOrder(Fonica, SogliaFG);
    setTabOrder(SogliaFG, CompP1);
    setTabOrder(CompP1, Avanti);
    setTabOrder(Avanti, Annulla[0]);
    setTabOrder(Annulla[0], Conferma[0]);
    setTabOrder(Conferma[0], Esci[0]);

    connect(Avanti, &QPushButton::clicked, this, &AutoTar::Avanti_Click);
    connect(Esci[0], &QPushButton::clicked, this, [this] { Esci_Click(0); });
    connect(Conferma[0], &QPushButton::clicked, this, [this] { run_.Conferma(0); });
    connect(Esci[3], &QPushButton::clicked, this, [this] { Esci_Click(3); });
    connect(Annulla[0], &QPushButton::clicked, this, [this] { Annulla_Click(0); });
}

void AutoTar::CreoPaginaGrafico()
{
    QWidget* pagina = BoxPAcq[1];
    NomeA = Crea<QLabel>(pagina, QStringLiteral("NomeA"));
    NomeA->setAlignment(Qt::AlignCenter);

    // The graph with its two axes, placed as one drawing.
    auto* disegno = new QWidget(pagina);
    // The value-axis box is 900 twips wide and tall enough for the plot plus 150 twips above and
    // below.
    scalaY_.ImpostoGeometria(0, 0, LargoScalaY, MargineAlto + AltoGrafico + 150);
    scalaY_.ConAsse = true;
    // The value axis is drawn 30 twips inside the box's right edge, from the plot's top to its
    // bottom.
    scalaY_.Asse = LineControl{LargoScalaY - 30, MargineAlto, LargoScalaY - 30, MargineAlto + AltoGrafico, Qt::black, true, false};
    grafico_.BackColor = Qt::black;
    grafico_.ForeColor = QColor(0, 255, 0);
    grafico_.ImpostoGeometria(LargoScalaY, MargineAlto, LargoGrafico, AltoGrafico);
    // Six reference lines, all hidden at first; MostroLinea and NascondoLinea address them by
    // index 0 to 5.
    grafico_.Griglia[0].assign(6, LineControl{0, 0, 0, 0, Qt::white, false, false});
    grafico_.Griglia[1].clear();
    // The time axis box starts half a scale width to the left, so labels at the plot's left edge
    // have room, and spans both widths.
    scalaX_.ImpostoGeometria(LargoScalaY / 2, MargineAlto + AltoGrafico + 30, LargoGrafico + LargoScalaY, 480);
    scalaX_.ConAsse = true;
    scalaX_.Asse = LineControl{LargoScalaY / 2, 30, LargoScalaY / 2 + LargoGrafico, 30, Blu, true, false};
    const auto posa = [](QWidget* w, const PictureSurface& s) {
        w->setGeometry(s.Left() / TwipsPerPixel, s.Top() / TwipsPerPixel, s.PixelSize().width(), s.PixelSize().height());
    };
    vistaScalaY_ = new PictureWidget(scalaY_, disegno);
    vistaScalaY_->setObjectName(QStringLiteral("BoxScalaY"));
    posa(vistaScalaY_, scalaY_);
    GraficoA = new PictureWidget(grafico_, disegno);
    GraficoA->setObjectName(QStringLiteral("GraficoA"));
    GraficoA->setFocusPolicy(Qt::StrongFocus);
    posa(GraficoA, grafico_);
    vistaScalaX_ = new PictureWidget(scalaX_, disegno);
    vistaScalaX_->setObjectName(QStringLiteral("BoxScalaX"));
    posa(vistaScalaX_, scalaX_);
    // The drawing is fixed at the time axis box's lower right corner, the farthest point of the
    // three boxes.
    disegno->setFixedSize((scalaX_.Left() + scalaX_.Width()) / TwipsPerPixel,
                          (scalaX_.Top() + scalaX_.Height()) / TwipsPerPixel);
    // The two warnings are children of the graph, so they lie over the trace.
    Informo1 = Crea<QLabel>(GraficoA, QStringLiteral("Informo1"));
    Informo = Crea<QLabel>(GraficoA, QStringLiteral("Informo"));
    for (QLabel* l : {Informo1, Informo}) {
        Colori(l, Rosso, Qt::black);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    Informo1->setGeometry(10, 4, GraficoA->width() - 20, 40);
    Informo->setGeometry(10, 48, GraficoA->width() - 20, 60);

    // The empty graph, kept to repaint each step's background.
    Cancella = QImage(grafico_.PixelSize(), QImage::Format_RGB32);
    Cancella.fill(Qt::black);
    grafico_.ImpostoPicture(Cancella);

    auto* pannello = new QVBoxLayout;
    for (int i = 0; i < 7; ++i) {
        LabAuto[size_t(i)] = Crea<QLabel>(pagina, Nome("LabAuto", i));
        Colori(LabAuto[size_t(i)], Blu, Qt::white);
        DatiAuto[size_t(i)] = Crea<QLabel>(pagina, Nome("DatiAuto", i));
        Colori(DatiAuto[size_t(i)], QColor(0, 255, 0), Qt::black);
        DatiAuto[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DatiAuto[size_t(i)]->setMinimumWidth(110);
        pannello->addWidget(LabAuto[size_t(i)]);
        // Row 5 holds two widgets side by side: the live value and the typed engine speed.
        if (i == 5) {
            // The typed engine speed lies on the value place of row 5.
            auto* riga = new QHBoxLayout;
            riga->addWidget(DatiAuto[size_t(i)]);
            GiriAlMin1 = new CampoGiri(true, true, pagina);
            GiriAlMin1->setObjectName(QStringLiteral("GiriAlMin1"));
            riga->addWidget(GiriAlMin1);
            pannello->addLayout(riga);
        } else {
            pannello->addWidget(DatiAuto[size_t(i)]);
        }
    }
    pannello->addStretch();
    Accetta = Crea<QPushButton>(pagina, QStringLiteral("Accetta"));
    pannello->addWidget(Accetta);

    // Captions go down column 0 by their LabTarati index and value labels down column 1, one per
    // slot of the given array; the two counts can differ.
    auto valori = [&](int box, auto& etichette, std::initializer_list<int> didascalie, const char* nome) {
        auto* g = new QGridLayout(BoxTar[size_t(box)]);
        int r = 0;
        for (int d : didascalie) {
            g->addWidget(LabTarati[size_t(d)], r, 0);
            ++r;
        }
        for (size_t i = 0; i < etichette.size(); ++i) {
            etichette[i] = Crea<QLabel>(pagina, Nome(nome, int(i)));
            etichette[i]->setMinimumWidth(70);
            g->addWidget(etichette[i], int(i), 1);
        }
        g->setColumnStretch(0, 1);
    };
    valori(2, MAPTar, {7, 8, 14}, "MAPTar");
    valori(0, TPSTar, {0, 1, 2, 12}, "TPSTar");
    valori(1, LambdaTar, {3, 4, 5, 6, 13}, "LambdaTar");
    auto* destra = new QVBoxLayout;
    destra->addWidget(BoxTar[2]);
    destra->addWidget(BoxTar[0]);
    destra->addWidget(BoxTar[1]);
    destra->addStretch();

    Segnalazione = Crea<QLabel>(pagina, QStringLiteral("Segnalazione"));
    Segnalazione->setWordWrap(true);
    // The warning blinks blue and red on the window's colour; a dark desktop theme's window
    // hides both, so there it stands on white.
    const QColor finestra = palette().color(QPalette::Window);
    // Blue and red are kept on the window's own colour only if both reach a contrast of at least 3
    // on it.
    const bool leggibile = Contrasto(Blu, finestra) >= 3 && Contrasto(Rosso, finestra) >= 3;
    Colori(Segnalazione, Blu, leggibile ? finestra : QColor(Qt::white));
    Conferma[1] = Crea<QPushButton>(pagina, Nome("Conferma", 1));
    Annulla[1] = Crea<QPushButton>(pagina, Nome("Annulla", 1));
    Esci[1] = Crea<QPushButton>(pagina, Nome("Esci", 1));
    Esci[2] = Crea<QPushButton>(pagina, Nome("Esci", 2));

    auto* centro = new QVBoxLayout;
    centro->addWidget(NomeA);
    centro->addWidget(disegno);
    centro->addWidget(Segnalazione);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    for (QPushButton* b : {Conferma[1], Annulla[1], Esci[1], Esci[2]})
        tasti->addWidget(b);
    centro->addLayout(tasti);
    auto* riga = new QHBoxLayout(pagina);
    riga->addLayout(pannello);
    riga->addLayout(centro);
    riga->addLayout(destra);

    connect(Accetta, &QPushButton::clicked, this, &AutoTar::Accetta_Click);
    connect(Esci[1], &QPushButton::clicked, this, [this] { Esci_Click(1); });
    connect(Conferma[1], &QPushButton::clicked, this, [this] { run_.Conferma(1); });
    connect(Esci[2], &QPushButton::clicked, this, [this] { Esci_Click(2); });
    connect(Annulla[1], &QPushButton::clicked, this, [this] { Annulla_Click(1); });
}

void AutoTar::RiempioLista(QComboBox* lista, const QString& sezione, const QStringList& chiavi)
{
    lista->clear();
    for (const QString& k : chiavi)
        lista->addItem(run_.Impostazioni().LeggoTesto(sezione, k));
    // No choice is selected, in step with the -1 of ScelteImpostazione.
    lista->setCurrentIndex(-1);
}

void AutoTar::CaricoTesti()
{
    const ProgramSettings& s = run_.Impostazioni();
    const auto tasto = [&s](const char* chiave) { return s.LeggoTesto(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); };
    Annulla[0]->setText(tasto("ANNULLA.0"));
    Annulla[1]->setText(Annulla[0]->text());
    Avanti->setText(tasto("AVANTI.0"));
    for (QPushButton* b : Esci)
        b->setText(tasto("ESCI.0"));
    Conferma[0]->setText(tasto("CONFERMA.0"));
    Conferma[1]->setText(Conferma[0]->text());
    Accetta->setText(tasto("OK.0"));

    // The programmed state picks the CompP1 caption and list: three choices for a programmed unit,
    // two otherwise.
    const bool programmata = run_.Unita().EEPROMProgrammata;
    const auto testo = [&s](const QString& chiave) { return s.LeggoTesto(Sezione, chiave); };
    for (int i : {0, 1, 2, 3, 4, 5, 7})
        BoxTar[size_t(i)]->setTitle(testo(QStringLiteral("BOXTAR.%1").arg(i)));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 20, 21, 22, 23, 24, 25})
        LabTarati[size_t(i)]->setText(testo(QStringLiteral("LABTARATI.%1").arg(i)));
    LabTarati[15]->setText(testo(programmata ? QStringLiteral("LABTARATI.15") : QStringLiteral("LABTARATI1.15")));
    // These two captions are fixed texts, not read from the settings.
    LabTarati[13]->setText(QStringLiteral("Tipo"));
    LabTarati[14]->setText(QStringLiteral("Giri minimo"));

    TipoS->clear();
    // The probe voltage ranges are fixed texts in every language.
    TipoS->addItems({QStringLiteral("   0 - 1     V"), QStringLiteral("0.7 - 1.5 V"), QStringLiteral("   0 - 5     V ")});
    TipoS->setCurrentIndex(-1);
    const QStringList due{QStringLiteral("TIPO.0"), QStringLiteral("TIPO.1")};
    RiempioLista(DirInv, QStringLiteral("TIPOLAMBDA"), due);
    RiempioLista(Assorb, QStringLiteral("TIPOLAMBDA1"), due);
    RiempioLista(TTPS, QStringLiteral("TIPOTPS1"), due);
    RiempioLista(AutoAdatt, QStringLiteral("AUTOADATT"), due);
    RiempioLista(Fonica, QStringLiteral("FONICA"), due + QStringList{QStringLiteral("TIPO.2")});
    if (programmata)
        RiempioLista(CompP1, QStringLiteral("ABILP1"),
                     {QStringLiteral("ABILP1.0"), QStringLiteral("ABILP1.1"), QStringLiteral("ABILP1.2")});
    else
        RiempioLista(CompP1, QStringLiteral("ABILP1_1"), {QStringLiteral("ABILP1.0"), QStringLiteral("ABILP1.1")});
    // The rpm threshold caption and box are shown only for an unprogrammed unit.
    Mostro(LabTarati[25], !programmata);
    Mostro(SogliaFG, !programmata);

    // In that edition the probe, throttle and phonic boxes are hidden and the engine-speed box,
    // hidden in the constructor, is shown with its own texts.
    if (run_.Edizioni().VersioneEN) {
        for (int i : {3, 4, 5})
            Mostro(BoxTar[size_t(i)], false);
        BoxTar[6]->setTitle(testo(QStringLiteral("BOXTAR.6")));
        LabTarati[9]->setText(testo(QStringLiteral("LABTARATI.9")));
        LabTarati[10]->setText(testo(QStringLiteral("LABTARATI.10")));
        SegnalazioneG->setText(testo(QStringLiteral("SEGNALAZIONE_16")));
        Mostro(BoxTar[6], true);
    }
    // The idle box may again follow the live speed until the installer enters it.
    GiriMinimoInModifica = false;
}

void AutoTar::SegnalazioneAlternata(const QString& testo)
{
    // Each call flips the text colour between blue and red and keeps the background, so calls with
    // the same text make it blink.
    const bool blu = Segnalazione->palette().color(QPalette::WindowText) == Blu;
    Colori(Segnalazione, blu ? Rosso : Blu, Segnalazione->palette().color(QPalette::Window));
    Segnalazione->setText(testo);
}

// ---------------------------------------------------------------------------------------
// Reference lines and the graph
// ---------------------------------------------------------------------------------------

void AutoTar::MostroLinea(int linea, double h, const QColor& colore)
{
    LineControl& l = grafico_.Griglia[0][size_t(linea)];
    // The height is in the graph's scale units; the line runs across the whole visible scale width
    // at that height.
    const QPointF a = grafico_.InTwips(grafico_.ScaleLeft(), float(h));
    const QPointF b = grafico_.InTwips(grafico_.ScaleLeft() + grafico_.ScaleWidth(), float(h));
    l = LineControl{a.x(), a.y(), b.x(), b.y(), colore, true, false};
    // The change shows at the next AggiornoGrafico.
    grafico_.Cambiato();
}

void AutoTar::NascondoLinea(int linea)
{
    grafico_.Griglia[0][size_t(linea)].Visible = false;
    grafico_.Cambiato();
}

const LineControl& AutoTar::Linea(int linea) const
{
    return grafico_.Griglia[0][size_t(linea)];
}

void AutoTar::AggiornoGrafico()
{
    GraficoA->Aggiorno();
    vistaScalaX_->Aggiorno();
    vistaScalaY_->Aggiorno();
}

// ---------------------------------------------------------------------------------------
// Live view
// ---------------------------------------------------------------------------------------

void AutoTar::Vis_Dati_Timer()
{
    StatoPasso& p = run_.Passo;
    // Nothing is redrawn until the run marks a new point.
    if (!p.NuovoPunto)
        return;
    auto& lx = p.LimitiScalaX;
    // When the point reaches the end of the visible window (width lx[1] past the first visible
    // point lx[2]), the graph scrolls if ArrotondoPasso returns a new first point, and the time
    // axis is redrawn from it.
    if (p.PuntoX >= lx[1] + lx[2]) {
        if (const auto s = ArrotondoPasso(p.PuntoX, lx[0], lx[1], 6)) {
            ScorroGrafico(grafico_, lx[0], lx[1], 6, *s, lx[2]);
            lx[2] = *s;
            DisegnoAsseTempo(scalaX_, scalaX_.Asse, lx[0] + lx[2], lx[1] + lx[2], scalaX_.Asse.BorderColor, 6, 10,
                             QStringLiteral("#0"));
        }
    }
    // The panels may rewrite v into the scale the graph uses, so the trace and the reference lines
    // are drawn alike.
    double v = p.PuntoY;
    switch (run_.ModoAcquisizione()) {
    case 1: PannelloMAP(v); break;
    case 2: PannelloTPS(v); break;
    case 3: PannelloLambda(v); break;
    default: break;
    }
    if (p.PuntoX >= 0) {
        const double x = p.PuntoX - lx[2];
        // After a gap (no previous point, or either value at -1 or less) only a dot is set, and
        // only for a valid value; a point with the same x as the last one draws nothing.
        if (p.PuntoXPrec == -1 || p.PuntoY <= -1 || p.PuntoYPrec <= -1) {
            if (p.PuntoY > -1)
                grafico_.PSet(x, v);
        } else if (p.PuntoX != p.PuntoXPrec) {
            grafico_.Line(p.PuntoXPrec - lx[2], p.PuntoYPrec, x, v);
        }
    }
    p.PuntoXPrec = p.PuntoX;
    // The converted value is kept, so the next segment starts where this one was drawn.
    p.PuntoYPrec = v;
    p.NuovoPunto = false;
    AggiornoGrafico();
}

void AutoTar::PannelloMAP(double&)
{
    const StatoPasso& p = run_.Passo;
    const TabellaTarature& t = run_.Tarature();
    const Campione& c = run_.DatiLive().ValoriCanali[0];
    const QString& giri = c.Grezzo[canale::Giri];
    DatiAuto[0]->setText(giri);
    // While locked, the typed-speed box shows the live speed too.
    if (GiriAlMin1->isReadOnly())
        GiriAlMin1->setText(giri);
    if (p.PuntoY > -1) {
        DatiAuto[1]->setText(formatNumber(p.PuntoY, t.MAP[0].Formato));
        DatiAuto[2]->setText(c.Valore[canale::Temperatura]);
    } else {
        DatiAuto[1]->clear();
        DatiAuto[2]->clear();
    }
    for (int i = 0; i < 2; ++i) {
        const Taratura& m = t.MAP[i];
        if (m.Dato > -1) {
            DatiAuto[size_t(3 + i)]->setText(formatNumber(m.Dato, m.Formato));
            MostroLinea(i, m.Dato, i == 0 ? QColor(0, 255, 255) : Rosso);
        } else {
            DatiAuto[size_t(3 + i)]->clear();
            NascondoLinea(i);
        }
    }
}

void AutoTar::PannelloTPS(double& v)
{
    const StatoPasso& p = run_.Passo;
    const TabellaTarature& t = run_.Tarature();
    const bool bit10 = run_.Risoluzione().Risoluzione10Bit;
    // One conversion c serves the live value and every reference line, so on a unit that is not
    // 10-bit all of them use the same scale.
    const auto c = [bit10](double x) { return bit10 ? x : CalcoloProporzione(x, 1023, 255, true); };
    DatiAuto[0]->setText(run_.DatiLive().ValoriCanali[0].Grezzo[canale::Giri]);
    if (p.PuntoY > -1) {
        v = c(p.PuntoY);
        DatiAuto[1]->setText(formatNumber(v, t.TPS[1].Formato));
    } else {
        DatiAuto[1]->clear();
    }
    const double n = t.TPS[1].Dato;
    if (n > -1) {
        DatiAuto[2]->setText(formatNumber(c(n), t.TPS[1].Formato));
        MostroLinea(0, c(n), QColor(0, 255, 255));
        MostroLinea(2, c(n + 70), GrigioChiaro);
        MostroLinea(3, c(n + 150), QColor(255, 255, 0));
    } else {
        DatiAuto[2]->clear();
        for (int l : {0, 2, 3})
            NascondoLinea(l);
    }
    const double m = t.TPS[2].Dato;
    if (m > -1) {
        DatiAuto[3]->setText(formatNumber(c(m), t.TPS[2].Formato));
        MostroLinea(1, c(m), Rosso);
        MostroLinea(4, c(m - 80), GrigioChiaro);
        MostroLinea(5, c(m + 80), GrigioChiaro);
    } else {
        DatiAuto[3]->clear();
        for (int l : {1, 4, 5})
            NascondoLinea(l);
    }
    // The sensor kind is formatted with its entry's format and read back as a whole number before
    // its name is looked up.
    DatiAuto[4]->setText(NomeTipoTPS(int(ConvertoNumero(formatNumber(t.TPS[3].Dato, t.TPS[3].Formato).trimmed())),
                                     run_.DatiLive().Testi()));
}

void AutoTar::PannelloLambda(double& v)
{
    const StatoPasso& p = run_.Passo;
    const TabellaTarature& t = run_.Tarature();
    const qint64 r = toInteger(t.Sonda_Lambda[0].Dato);
    const bool bit10 = run_.Risoluzione().Risoluzione10Bit;
    const auto cv = [bit10, r](double x) {
        // The value is rescaled only on a unit that is not 10-bit and only for range 1 (470 full
        // scale) or range 2 (1023); range 0 and any other pass through.
        if (bit10 || (r != 1 && r != 2))
            return x;
        return CalcoloProporzione(x, r == 2 ? 1023 : 470, 255, true);
    };
    if (p.PuntoY > -1) {
        DatiAuto[0]->setText(run_.DatiLive().ValoriCanali[0].Grezzo[canale::Giri]);
        v = cv(p.PuntoY);
        DatiAuto[1]->setText(formatNumber(v, t.Sonda_Lambda[3].Formato));
    } else {
        DatiAuto[0]->clear();
        DatiAuto[1]->clear();
    }
    for (int i = 0; i < 2; ++i) {
        const Taratura& e = t.Sonda_Lambda[3 + i];
        if (e.Dato > -1) {
            DatiAuto[size_t(2 + i)]->setText(formatNumber(cv(e.Dato), e.Formato));
            MostroLinea(i, cv(e.Dato), i == 0 ? QColor(0, 255, 255) : Rosso);
        } else {
            DatiAuto[size_t(2 + i)]->clear();
            NascondoLinea(i);
        }
    }
    const LookupTesto testi = run_.DatiLive().Testi();
    DatiAuto[4]->setText(NomeRangeLambda(int(r)));
    DatiAuto[5]->setText(NomeTipoLambda(int(toInteger(t.Sonda_Lambda[1].Dato)), testi));
    DatiAuto[6]->setText(NomeTipoLambda1(int(toInteger(t.Sonda_Lambda[2].Dato)), testi));
    if (p.PuntoY > -1) {
        // The warning shows for a raw value over 470 on range 1 or over 255 on range 0; when no
        // point exists it stays as it was.
        const bool avviso = (r == 1 && p.PuntoY > 470) || (r == 0 && p.PuntoY > 255);
        if (avviso) {
            Informo1->setText(run_.Impostazioni().LeggoTesto(QStringLiteral("AutoTar"), QStringLiteral("SEGNALAZIONE_19")));
            Informo1->show();
        } else {
            Informo1->clear();
            Informo1->hide();
        }
    }
}

void AutoTar::MostroGiriMinimo()
{
    const QString& giri = run_.DatiLive().ValoriCanali[0].Grezzo[canale::Giri];
    // A reading that is not a number leaves both boxes as they were.
    if (!isNumber(giri))
        return;
    DatoGiri->setText(giri);
    // Once the installer has entered the idle box, the live speed no longer overwrites it.
    if (!GiriMinimoInModifica)
        GiriAlMin->setText(QString(5, u' ').append(giri.trimmed()).right(5));
}

// ---------------------------------------------------------------------------------------
// Buttons, keys and closing
// ---------------------------------------------------------------------------------------

void AutoTar::Avanti_Click()
{
    run_.Avanti();
}

void AutoTar::Accetta_Click()
{
    run_.Accetta();
}

void AutoTar::Esci_Click(int indice)
{
    run_.Esci(indice);
}

void AutoTar::Annulla_Click(int indice)
{
    run_.Annulla(indice);
}

bool AutoTar::TastoFunzione(int tasto)
{
    const bool programmata = run_.Unita().EEPROMProgrammata;
    const int modo = run_.ModoAcquisizione();
    // Any step page (MAP, TPS, lambda and the others above 0) counts as a step here.
    const bool passo = modo != 0 && modo != -1;
    if (tasto == Qt::Key_F2 && Avanti->isEnabled()) {
        Avanti_Click();
        return true;
    }
    // F5 and Escape are reported as handled even when no button is enabled; F2 is handled only
    // while Avanti is enabled, and F5 on an unprogrammed unit is not handled.
    if (tasto == Qt::Key_F5 && programmata) {
        if (modo == 0 && Conferma[0]->isEnabled())
            run_.Conferma(0);
        else if (passo && Conferma[1]->isEnabled())
            run_.Conferma(1);
        return true;
    }
    if (tasto == Qt::Key_Escape) {
        // A programmed unit leaves through Esci; an unprogrammed one through Annulla on the page
        // that is showing.
        if (programmata && modo == 0) {
            if (Esci[0]->isEnabled())
                Esci_Click(0);
            else if (Esci[3]->isEnabled())
                Esci_Click(3);
        } else if (programmata && passo) {
            if (Esci[1]->isEnabled())
                Esci_Click(1);
            else if (Esci[2]->isEnabled())
                Esci_Click(2);
        } else if (!programmata && modo == 0 && Annulla[0]->isEnabled()) {
            Annulla_Click(0);
        } else if (!programmata && passo && Annulla[1]->isEnabled()) {
            Annulla_Click(1);
        }
        return true;
    }
    return false;
}

bool AutoTar::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Focusing the idle box stops MostroGiriMinimo from overwriting what is typed there.
    if (evento->type() == QEvent::FocusIn && oggetto == GiriAlMin)
        GiriMinimoInModifica = true;
    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F5 || k->key() == Qt::Key_Escape)) {
            // Seen once, by the window, before the control that has the focus gets it.
            QWidget* fuoco = QApplication::focusWidget();
            // The same key press reaches the focused control's filter and, if not taken, the
            // window's; it acts only for the focused control, or for the window when the focus
            // lies outside it, so each key acts once.
            if (oggetto == fuoco || (oggetto == this && (!fuoco || !isAncestorOf(fuoco))))
                TastoFunzione(k->key());
        } else if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && qobject_cast<QComboBox*>(oggetto)) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

void AutoTar::closeEvent(QCloseEvent* event)
{
    // When the run itself closes the window, no button is pressed and the close is accepted as it
    // comes.
    const int modo = run_.ChiusuraInterna() ? -1 : run_.ModoAcquisizione();
    if (modo == 0) {
        if (Esci[0]->isEnabled())
            Esci_Click(0);
        else if (Annulla[0]->isEnabled())
            Annulla_Click(0);
        else {
            // With no route out enabled, the window stays open.
            event->ignore();
            return;
        }
    } else if (modo > 0) {
        if (Esci[1]->isEnabled())
            Esci_Click(1);
        else if (Esci[2]->isEnabled())
            Esci_Click(2);
        else if (Annulla[1]->isEnabled())
            Annulla_Click(1);
        else {
            event->ignore();
            return;
        }
    }
    // The timer stops before Chiusa is emitted, so no refresh runs after the window has reported
    // closing.
    Vis_Dati.stop();
    event->accept();
    emit Chiusa();
}

} // namespace torvex
