/*
 * Builds the graph window's widgets once and then mirrors the state held by Live. The constructor
 * creates the channel list, the lamp box, the two unit-mode buttons and four chart panels whose
 * pictures are Live's own surfaces. Aggiorno copies captions, values, panel geometries and lamps
 * back on every VistaCambiata signal, and AggiornoLampade alone runs on LedCambiati. A resize lays
 * out the list in Dispongo, hands the chart positions to Live and restarts a 20 ms single-shot
 * timer, so Live re-applies its chart choices only once resizing stops. Key presses go first to
 * Live's service keys, and Live decides whether the window may close.
 */
#include "live/Grafici.h"

#include "live/Live.h"
#include "live/Widgets.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace torvex {

namespace {
// Geometry below is written in twips and divided by this to get pixels.
constexpr int Tw = TwipsPerPixel;
// Colours of a box that fills its own background: set on the palette rather than by a style
// sheet, which makes Qt polish and paint the box and its children through a slower style.
QPalette Colori(QPalette p, const QColor& fondo, const QColor& testo)
{
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, testo);
    return p;
}

QRect InPixel(const QRect& twips)
{
    // Each coordinate is divided separately with integer division, so fractions of a pixel are
    // dropped.
    return QRect(twips.x() / Tw, twips.y() / Tw, twips.width() / Tw, twips.height() / Tw);
}
QRect InPixel(const PictureSurface& s)
{
    return QRect(s.Left() / Tw, s.Top() / Tw, s.Width() / Tw, s.Height() / Tw);
}

// The changeover pictures: petrol, gas, changing over, unknown.
std::array<QPixmap, 4> StrisciaCommut()
{
    // Each cell is two rounded halves on a dark ground; the third cell has one half in each of the
    // first two cells' colours.
    std::array<QPixmap, 4> celle;
    const QSize dim(855 / Tw, 495 / Tw);
    const QColor colori[4][2] = {{QColor(230, 190, 0), QColor(230, 190, 0)},
                                 {QColor(0, 120, 230), QColor(0, 120, 230)},
                                 {QColor(230, 190, 0), QColor(0, 120, 230)},
                                 {QColor(150, 150, 150), QColor(150, 150, 150)}};
    for (int i = 0; i < 4; ++i) {
        QPixmap px(dim);
        px.fill(QColor(40, 40, 40));
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sinistra(4, 6, dim.width() / 2.0 - 6, dim.height() - 12);
        const QRectF destra(dim.width() / 2.0 + 2, 6, dim.width() / 2.0 - 6, dim.height() - 12);
        p.setPen(Qt::NoPen);
        p.setBrush(colori[i][0]);
        p.drawRoundedRect(sinistra, 3, 3);
        p.setBrush(colori[i][1]);
        p.drawRoundedRect(destra, 3, 3);
        celle[size_t(i)] = px;
    }
    return celle;
}
// A channel caption wider than the list gets a smaller font rather than losing its ends:
// the list is a fixed share of the window, and at 800 pixels the longest captions overflow it.
void AdattoDidascalia(QLabel* lab, const QFont& base, int larghezza)
{
    // Each call starts again from the base font, so a caption that now fits gets its full size
    // back.
    lab->setFont(base);
    lab->adjustSize();
    QFont piccolo = base;
    // Shrinks half a point at a time until the label fits; the floor of 1 point ends the loop for
    // a caption that never fits.
    while (lab->width() > larghezza && piccolo.pointSizeF() > 1) {
        piccolo.setPointSizeF(piccolo.pointSizeF() - 0.5);
        lab->setFont(piccolo);
        lab->adjustSize();
    }
}

} // namespace

Grafici::Grafici(Live& live, QWidget* parent)
    : QWidget(parent), live_(live)
{
    setObjectName(QStringLiteral("Grafici"));
    // Closing hides the window instead of deleting it, so the widgets and their connections to
    // Live outlive each close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(11880 / Tw, 8595 / Tw);
    setAutoFillBackground(true);

    boxDati_ = new QFrame(this);
    boxDati_->setObjectName(QStringLiteral("BoxDati"));
    boxDati_->setGeometry(InPixel(QRect(120, 0, 2055, 6495)));
    QFont grassetto = font();
    grassetto.setBold(true);
    // One caption and one value per channel, all hidden until a layout places the listed ones.
    for (int i = 0; i < NumeroCanali; ++i) {
        auto* lab = new QLabel(boxDati_);
        lab->setObjectName(QStringLiteral("LabMot_%1").arg(i));
        lab->setAutoFillBackground(true);
        lab->setPalette(Colori(lab->palette(), Qt::white, Qt::blue));
        lab->hide();
        labMot_[size_t(i)] = lab;
        auto* dati = new ClickLabel(boxDati_);
        dati->setObjectName(QStringLiteral("DatiMot_%1").arg(i));
        // Colours from the palette, filled by the label itself, and a fixed size: a value
        // changes at every frame, and a style sheet, a repaint of the box beneath and a
        // layout request for each change cost more than drawing the text.
        dati->setPalette(Colori(dati->palette(), Qt::black, QColor(0, 255, 0)));
        dati->setAutoFillBackground(true);
        dati->setFont(grassetto);
        dati->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dati->setFixedSize(1335 / Tw, 285 / Tw);
        dati->hide();
        // A click on a value hands the channel to Live's charts and then shows the result at once.
        connect(dati, &ClickLabel::clicked, this, [this, i] { live_.DisegnoGrafici(i, false); Aggiorno(); });
        datiMot_[size_t(i)] = dati;
    }
    // Until the first layout, the listed channels stand in the design column.
    for (int i = 0; i < NumeroCanali; ++i) {
        const int riga = live_.DescrizioneCanali[size_t(i)].PosizioneGrafico;
        if (riga < 0)
            continue;
        // 40 pixels per row: caption at 4 and value at 20 within the row.
        labMot_[size_t(i)]->move(10, riga * 40 + 4);
        datiMot_[size_t(i)]->move(25, riga * 40 + 20);
        labMot_[size_t(i)]->show();
        datiMot_[size_t(i)]->show();
    }

    boxCom_ = new QWidget(boxDati_);
    boxCom_->setObjectName(QStringLiteral("BoxCom"));
    boxCom_->setGeometry(InPixel(QRect(210, 5640, 1695, 855)));
    boxCom_->setAutoFillBackground(true);
    QPalette grigio = boxCom_->palette();
    grigio.setColor(QPalette::Window, QColor(0x50, 0x50, 0x50));
    boxCom_->setPalette(grigio);
    // Left edges, in twips, of the four lamps in one row.
    const int sinistreLed[4] = {360, 540, 720, 900};
    for (int i = 0; i < 4; ++i) {
        auto* led = new LampWidget(boxCom_);
        led->setObjectName(QStringLiteral("Led_%1").arg(i));
        led->setGeometry(InPixel(QRect(sinistreLed[i], 600, 135, 135)));
        led_[size_t(i)] = led;
    }
    ledC_ = new LampWidget(boxCom_, false);
    ledC_->setObjectName(QStringLiteral("LedC"));
    ledC_->setGeometry(InPixel(QRect(1080, 600, 255, 135)));
    commut_ = StrisciaCommut();
    commu_ = new QLabel(boxCom_);
    commu_->setObjectName(QStringLiteral("Commu"));
    commu_->setGeometry(InPixel(QRect(390, 60, 855, 495)));

    // Both buttons share one place; Aggiorno shows only the one that switches to the other unit
    // mode.
    for (int i = 0; i < 2; ++i) {
        auto* tasto = new QPushButton(this);
        tasto->setObjectName(QStringLiteral("Visualizzo_%1").arg(i));
        tasto->setFont(grassetto);
        tasto->setGeometry(InPixel(QRect(120, 6480, 2055, 375)));
        // Button i redraws the charts in unit mode i, the same call the constructor makes with the
        // current mode.
        connect(tasto, &QPushButton::clicked, this, [this, i] { live_.TraccioGrafico(i); Aggiorno(); });
        visualizzo_[size_t(i)] = tasto;
    }

    for (int k = 0; k < 4; ++k) {
        PannelloGrafico& modello = live_.Pannelli[size_t(k)];
        Pannello& p = pannelli_[size_t(k)];
        p.pannello = new QWidget(this);
        p.pannello->setObjectName(QStringLiteral("Pann_Grafico_%1").arg(k));
        p.pannello->setAutoFillBackground(true);
        QPalette bianco = p.pannello->palette();
        bianco.setColor(QPalette::Window, Qt::white);
        p.pannello->setPalette(bianco);
        p.nome = new QLabel(p.pannello);
        p.nome->setObjectName(QStringLiteral("NomeC_%1").arg(k));
        p.nome->setFont(grassetto);
        p.nome->setAutoFillBackground(true);
        p.nome->setPalette(Colori(p.nome->palette(), Qt::white, modello.Colore));
        // The picture widgets show Live's own surfaces for the panel; Aggiorno later places them
        // on those surfaces' rectangles.
        p.scalaY = new PictureWidget(modello.BoxScalaY, p.pannello);
        p.scalaY->setObjectName(QStringLiteral("BoxScalaY_%1").arg(k));
        p.grafico = new PictureWidget(modello.GraficoC, p.pannello);
        p.grafico->setObjectName(QStringLiteral("GraficoC_%1").arg(k));
        p.scalaX = new PictureWidget(modello.BoxScalaX, p.pannello);
        p.scalaX->setObjectName(QStringLiteral("BoxScalaX_%1").arg(k));
        // The value scale reaches below the top of the time scale, where its lowest label
        // ends: on top, or that label is cut (the time scale draws nothing in that strip).
        p.scalaY->raise();
        // Panels start hidden; Aggiorno shows those that Live marks visible.
        p.pannello->hide();
    }

    Ridimensiono.setObjectName(QStringLiteral("Ridimensiono"));
    Ridimensiono.setInterval(20);
    Ridimensiono.setSingleShot(true);
    connect(&Ridimensiono, &QTimer::timeout, this, &Grafici::Ridimensiono_Timer);
    connect(&live_, &Live::VistaCambiata, this, &Grafici::Aggiorno);
    // Lamp changes refresh only the lamp box, not the whole view.
    connect(&live_.Lampade, &Spie::LedCambiati, this, &Grafici::AggiornoLampade);

    // Keys reach the window before its controls, whichever has the focus.
    for (QWidget* figlio : findChildren<QWidget*>())
        figlio->installEventFilter(this);

    // Loading.
    visualizzo_[0]->setText(live_.LeggoTesto(QStringLiteral("Grafici"), QStringLiteral("VISUALIZZO.1")));
    visualizzo_[1]->setText(live_.LeggoTesto(QStringLiteral("Grafici"), QStringLiteral("VISUALIZZO.0")));
    // Cell 0 is shown first and cellaCommu_ records it, so AggiornoLampade swaps the picture only
    // when Live reports another cell.
    commu_->setPixmap(commut_[0]);
    cellaCommu_ = 0;
    // Draws the charts in the current unit mode before the first refresh.
    live_.TraccioGrafico(live_.ModoUnita);
    Aggiorno();
    // Chart choices are re-applied 20 ms later, once the window has its first size.
    Ridimensiono.start();
}

Grafici::~Grafici() = default;

// Runs once per burst of resizes: each resizeEvent restarts the timer, so it fires only 20 ms
// after the last one.
void Grafici::Ridimensiono_Timer()
{
    Ridimensiono.stop();
    live_.RiapplicoScelteGrafici();
    Aggiorno();
}

void Grafici::Aggiorno()
{
    for (int i = 0; i < NumeroCanali; ++i) {
        QLabel* lab = labMot_[size_t(i)];
        // Only changed captions are touched; a changed caption is refitted and kept centred on its
        // old centre.
        if (lab->text() != live_.TestoLabMot[size_t(i)]) {
            // A centre at 60 with a new width of 80 and 100 pixels of space gives min(20, 100 -
            // 80) = 20, so the caption ends exactly at the first chart.
            const int centro = lab->x() + lab->width() / 2;
            lab->setText(live_.TestoLabMot[size_t(i)]);
            // Before the first layout spazioDidascalie_ is 0, so the caption fits the box's
            // content width and is not moved.
            AdattoDidascalia(lab, boxDati_->font(),
                             spazioDidascalie_ > 0 ? spazioDidascalie_ : boxDati_->contentsRect().width());
            // A new caption (another unit mode) keeps its place but ends before the first chart.
            if (spazioDidascalie_ > 0)
                lab->move(std::max(0, std::min(centro - lab->width() / 2, spazioDidascalie_ - lab->width())), lab->y());
        }
        if (datiMot_[size_t(i)]->text() != live_.TestoDatiMot[size_t(i)])
            datiMot_[size_t(i)]->setText(live_.TestoDatiMot[size_t(i)]);
    }
    // The button of the mode in use is hidden and disabled and the other one shown, so ModoUnita
    // must be 0 or 1.
    const int m = live_.ModoUnita;
    visualizzo_[size_t(m)]->setVisible(false);
    visualizzo_[size_t(m)]->setEnabled(false);
    visualizzo_[size_t(1 - m)]->setVisible(true);
    visualizzo_[size_t(1 - m)]->setEnabled(true);

    for (int k = 0; k < 4; ++k) {
        const PannelloGrafico& modello = live_.Pannelli[size_t(k)];
        Pannello& p = pannelli_[size_t(k)];
        // isHidden equal to Visibile means the panel disagrees with Live; only then is visibility
        // changed.
        if (p.pannello->isHidden() == modello.Visibile)
            p.pannello->setVisible(modello.Visibile);
        p.pannello->setEnabled(modello.Abilitato);
        if (!modello.Visibile)
            continue;
        // Called at every frame: a widget that keeps its place is left alone.
        auto colloco = [](QWidget* w, const QRect& r) {
            if (w->geometry() != r)
                w->setGeometry(r);
        };
        colloco(p.pannello, InPixel(modello.Geometria));
        colloco(p.nome, InPixel(modello.GeometriaNomeC));
        p.nome->setText(modello.NomeC);
        colloco(p.scalaY, InPixel(modello.BoxScalaY));
        colloco(p.grafico, InPixel(modello.GraficoC));
        colloco(p.scalaX, InPixel(modello.BoxScalaX));
        // The three pictures are refreshed on every call, whether or not they moved.
        p.scalaY->Aggiorno();
        p.grafico->Aggiorno();
        p.scalaX->Aggiorno();
    }
    AggiornoLampade();
}

void Grafici::AggiornoLampade()
{
    const Spie& s = live_.Lampade;
    for (size_t i = 0; i < 4; ++i)
        led_[i]->setFillColor(s.Led[i]);
    ledC_->setFillColor(s.LedC);
    // A cell outside 0..3 is clamped to the nearest picture; the pixmap is replaced only when the
    // cell changes.
    const int cella = qBound(0, s.CellaCommu, 3);
    if (cellaCommu_ != cella) {
        commu_->setPixmap(commut_[size_t(cella)]);
        cellaCommu_ = cella;
    }
}

void Grafici::closeEvent(QCloseEvent* event)
{
    // Live decides whether the window may close; a refusal leaves it open.
    if (live_.ChiudoGrafici())
        event->accept();
    else
        event->ignore();
}

void Grafici::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without the hook the layout always follows the resize; with it, only while the main window
    // is maximised.
    if (PrincipaleMassimizzata && !PrincipaleMassimizzata())
        return;
    if (AllineoPrincipale)
        AllineoPrincipale();
    Dispongo();
    // Restarting rather than starting postpones the chart re-application while resizes keep
    // coming.
    Ridimensiono.start();
}

void Grafici::Dispongo()
{
    // Sizes are in twips, like the fractions and offsets below.
    const double w = width() * Tw;
    const double h = height() * Tw;
    int righe = 0;
    // Everything is hidden first, and the listed channels are counted as rows; the loop below
    // shows them again.
    for (int i = 0; i < NumeroCanali; ++i) {
        datiMot_[size_t(i)]->hide();
        datiMot_[size_t(i)]->setEnabled(false);
        labMot_[size_t(i)]->hide();
        labMot_[size_t(i)]->setEnabled(false);
        if (live_.DescrizioneCanali[size_t(i)].PosizioneGrafico != -1)
            ++righe;
    }
    // The list takes 17% of the width and 88% of the height, starting 120 twips from the left.
    const double larghezzaBox = w * 0.17;
    const double altezzaBox = h * 0.88;
    const int sinistraBox = 120;
    boxDati_->setGeometry(InPixel(QRect(sinistraBox, 0, int(larghezzaBox), int(altezzaBox))));
    // The box reaches a few pixels under the first chart: the captions end before it.
    const std::array<PosizioneGrafico, 4> posizioni = CalcoloPosizioniGrafici(int(w), int(h));
    // Pixels from the box's left edge to the first chart, never more than the box's own content
    // width.
    spazioDidascalie_ = std::min(boxDati_->contentsRect().width(), posizioni[0].Sinistra / Tw - boxDati_->x());
    // Leaves two rows' worth of spare height. A window 8595 twips high gives 7563.6 twips of box,
    // and with 9 rows a step of about 687.6 twips, so row 3's value starts at 3 x 687.6 + 453.8,
    // about 2516.6 twips.
    const double passo = altezzaBox / (righe + 2);
    for (int i = 0; i < NumeroCanali; ++i) {
        const int riga = live_.DescrizioneCanali[size_t(i)].PosizioneGrafico;
        if (riga == -1)
            continue;
        ClickLabel* dati = datiMot_[size_t(i)];
        QLabel* lab = labMot_[size_t(i)];
        // Values take 65% of the box width and sit centred; their height stays 285 twips.
        const double larghezzaDati = larghezzaBox * 0.65;
        dati->setFixedSize(int(larghezzaDati / Tw), 285 / Tw);
        dati->move(int((larghezzaBox / 2 - larghezzaDati / 2) / Tw), int((riga * passo + altezzaBox * 0.06) / Tw));
        AdattoDidascalia(lab, boxDati_->font(), spazioDidascalie_);
        // Centred in the box, then clamped so it neither starts left of 0 nor runs past the first
        // chart.
        const int centrata = int((larghezzaBox / 2 - lab->width() * Tw / 2.0) / Tw);
        lab->move(std::max(0, std::min(centrata, spazioDidascalie_ - lab->width())),
                  int((riga * passo + altezzaBox * 0.025) / Tw));
        for (QWidget* c : {static_cast<QWidget*>(dati), static_cast<QWidget*>(lab)}) {
            c->show();
            c->setEnabled(true);
        }
    }
    // The lamp box sits at 85.5% of the list's height, centred across its width.
    boxCom_->move(int((larghezzaBox / 2 - boxCom_->width() * Tw / 2.0) / Tw), int(altezzaBox * 0.855 / Tw));
    // Both buttons go just under the list, 375 twips high.
    for (QPushButton* tasto : visualizzo_)
        tasto->setGeometry(InPixel(QRect(sinistraBox, int(altezzaBox), int(larghezzaBox), 375)));
    // Live gets the chart positions computed for this size.
    live_.PosizioniGrafici = posizioni;
}

bool Grafici::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tasto = static_cast<QKeyEvent*>(evento);
        // A key that Live takes as a service key stops here; any other key reaches the control
        // that has the focus.
        if (live_.TastoServizio(tasto->key(), tasto->modifiers()))
            return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

void Grafici::keyPressEvent(QKeyEvent* event)
{
    // Covers keys that reach the window itself rather than one of its filtered children.
    if (live_.TastoServizio(event->key(), event->modifiers()))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace torvex
