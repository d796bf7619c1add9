/*
 * Shows the program's message boxes: a dialog drawn from fixed twip sizes, with a button set and
 * an icon picked from bit fields of one code, its text wrapped in a label that measures itself,
 * and its place chosen on a three-by-three grid of the main window's screen. The pure helpers in
 * `messaggio` turn the code into buttons, icon, positions and the answer given on closing.
 * `MessageBox` builds a `Messaggio`, runs it modally and keeps the answer in `RispostaMessaggio`.
 * A box with only OK may instead be queued until the current link step is over, its answer
 * reported at once.
 */
#include "core/MessageBox.h"

#include "core/ProgramSettings.h"
#include "core/WindowTitles.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <array>
#include <map>

namespace torvex {

namespace messaggio {

// The low four bits of `pulsanti` pick the set, in the order the buttons stand left to right; an
// unknown set gives no buttons.
QList<int> tastiDelSet(int pulsanti)
{
    switch (pulsanti & 15) {
    case PulsantiOK: return {RispostaOK};
    case PulsantiOKAnnulla: return {RispostaOK, RispostaAnnulla};
    case PulsantiInterrompiRiprovaIgnora: return {RispostaInterrompi, RispostaRiprova, RispostaIgnora};
    case PulsantiSiNoAnnulla: return {RispostaSi, RispostaNo, RispostaAnnulla};
    case PulsantiSiNo: return {RispostaSi, RispostaNo};
    case PulsantiRiprovaAnnulla: return {RispostaRiprova, RispostaAnnulla};
    default: return {};
    }
}

// Bits 4 to 7 pick the icon; only the four drawn below pass, anything else is 0 and leaves the
// image empty.
int iconaDelCodice(int pulsanti)
{
    const int icona = pulsanti & 240;
    switch (icona) {
    case IconaStop:
    case IconaDomanda:
    case IconaEsclamazione:
    case IconaInformazione:
        return icona;
    default:
        return 0;
    }
}

QString nomeTasto(int risposta)
{
    switch (risposta) {
    case RispostaOK: return QStringLiteral("TastoOK");
    case RispostaAnnulla: return QStringLiteral("TastoCancel");
    case RispostaInterrompi: return QStringLiteral("TastoAbort");
    case RispostaRiprova: return QStringLiteral("TastoRetry");
    case RispostaIgnora: return QStringLiteral("TastoIgnore");
    case RispostaSi: return QStringLiteral("TastoYes");
    case RispostaNo: return QStringLiteral("TastoNo");
    default: return {};
    }
}

// Centres button k of n (counted from 1) at k/(n+1) of the width: for a width of 400, two buttons
// 100 wide, the first starts at 400/3 - 50 = 83, the second at 266 - 50 = 216.
int sinistraTasto(int k, int n, int larghezza, int larghezzaTasto)
{
    return k * larghezza / (n + 1) - larghezzaTasto / 2;
}

// Position 0 to 8 reads row by row: column posizione % 3, row posizione / 3, each 0 for start, 1
// for centred, 2 for the far edge; so 4 centres the box. Any other value is nullopt, and the box
// stays where the system put it.
std::optional<QPoint> posizioneSullaGriglia(int posizione, QSize finestra, QSize box)
{
    if (posizione < 0 || posizione > 8)
        return std::nullopt;
    const int W = finestra.width(), H = finestra.height();
    const int w = box.width(), h = box.height();
    const std::array<int, 3> sinistra{0, W / 2 - w / 2, W - w};
    const std::array<int, 3> alto{0, H / 2 - h / 2, H - h};
    return QPoint(sinistra[posizione % 3], alto[posizione / 3]);
}

std::optional<QPoint> posizioneSulloSchermo(int posizione, QSize finestra, QSize box, QRect schermo, QRect libero)
{
    std::optional<QPoint> p = posizioneSullaGriglia(posizione, finestra, box);
    if (!p)
        return p;
    *p += schermo.topLeft();
    // A box taller than the room above the grid's row (a long text) keeps its title bar, and
    // with it its move and close, on the screen; the corners stay where the grid puts them.
    if (!libero.isEmpty()) {
        p->setX(std::max(libero.left(), p->x()));
        p->setY(std::max(libero.top(), p->y()));
    }
    return p;
}

// Precedence: the no-answer flag, then Cancel, then No, then a single button's own answer. Abort,
// Retry, Ignore is the only set of several buttons without Cancel or No, so it is the one that
// reaches the Abort line.
int rispostaChiusura(int pulsanti)
{
    if (pulsanti & ChiusuraSenzaRisposta)
        return RispostaNessuna;
    const QList<int> tasti = tastiDelSet(pulsanti);
    if (tasti.contains(RispostaAnnulla))
        return RispostaAnnulla;
    if (tasti.contains(RispostaNo))
        return RispostaNo;
    if (tasti.size() == 1)
        return tasti.first();
    if (!tasti.isEmpty())
        return RispostaInterrompi; // Abort, Retry, Ignore: leaving means abort
    return RispostaNessuna;
}

} // namespace messaggio

namespace {

// Integer division: a twip count below TwipsPerPixel gives 0 pixels.
constexpr int px(int twips) { return twips / messaggio::TwipsPerPixel; }

// The message label's place, in twips.
constexpr int SinistraTesto = 825;
constexpr int AltoTesto = 120;
constexpr int LarghezzaTesto = 4005;
constexpr int AltezzaTesto = 240;

// The message text, wrapped at words; a word longer than a line (a file's path, say) goes
// on over the next lines instead of being cut off at the box's edge.
class TestoMessaggio : public QLabel {
public:
    using QLabel::QLabel;
    // Measures on a fresh layout with the same wrapping that painting uses, rounded up so that a
    // fractional last line is not cut off.
    int heightForWidth(int larghezza) const override
    {
        QTextLayout righe;
        return qCeil(Dispongo(righe, larghezza));
    }

protected:
    // Lays the text out again at the current width on each paint, instead of using QLabel's own
    // drawing, so the wrapping drawn is the one heightForWidth measured.
    void paintEvent(QPaintEvent*) override
    {
        const QRect r = contentsRect();
        QTextLayout righe;
        Dispongo(righe, r.width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        righe.draw(&p, r.topLeft());
    }

private:
    // Lays the text out in lines of the given width; returns their height.
    qreal Dispongo(QTextLayout& righe, int larghezza) const
    {
        // CRLF is replaced first, so that it becomes one line break and not two; lone LF and CR
        // follow. QTextLayout lays out one paragraph, and line separators break lines inside it.
        QString testo = text();
        testo.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        testo.replace(u'\n', QChar::LineSeparator).replace(u'\r', QChar::LineSeparator);
        QTextOption opzioni;
        opzioni.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        righe.setText(testo);
        righe.setFont(font());
        righe.setTextOption(opzioni);
        qreal alto = 0;
        righe.beginLayout();
        for (QTextLine riga = righe.createLine(); riga.isValid(); riga = righe.createLine()) {
            riga.setLineWidth(larghezza);
            riga.setPosition(QPointF(0, alto));
            alto += riga.height();
        }
        righe.endLayout();
        return alto;
    }
};

// The four icons, drawn here so the box needs no image files.
QPixmap disegnoIcona(int icona, int lato)
{
    // An unknown icon returns a null pixmap, so the image label shows nothing.
    QPixmap pix(lato, lato);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel, so that the 1-pixel outline is not clipped at the pixmap's edge.
    const QRectF r(1, 1, lato - 2, lato - 2);
    QColor fondo;
    QString segno;
    switch (icona) {
    case IconaStop: fondo = QColor(200, 30, 30); segno = QStringLiteral("X"); break;
    case IconaDomanda: fondo = QColor(30, 90, 200); segno = QStringLiteral("?"); break;
    case IconaEsclamazione: fondo = QColor(235, 180, 0); segno = QStringLiteral("!"); break;
    case IconaInformazione: fondo = QColor(30, 90, 200); segno = QStringLiteral("i"); break;
    default: return {};
    }
    p.setPen(QPen(fondo.darker(140), 1));
    p.setBrush(fondo);
    if (icona == IconaEsclamazione) {
        QPainterPath triangolo;
        triangolo.moveTo(r.center().x(), r.top());
        triangolo.lineTo(r.right(), r.bottom());
        triangolo.lineTo(r.left(), r.bottom());
        triangolo.closeSubpath();
        p.drawPath(triangolo);
    } else {
        p.drawEllipse(r);
    }
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(lato * 6 / 10);
    p.setFont(f);
    p.setPen(icona == IconaEsclamazione ? Qt::black : Qt::white);
    // The exclamation mark is moved down by a sixth of the side, into the wide lower part of the
    // triangle.
    p.drawText(icona == IconaEsclamazione ? r.adjusted(0, lato / 6, 0, 0) : r, Qt::AlignCenter, segno);
    return pix;
}

class Messaggio : public QDialog {
public:
    // Builds all seven buttons hidden and disabled; mostro() then shows and enables only those of
    // the set, so a hidden one can never answer.
    Messaggio(const ProgramSettings& settings, QWidget* parent, QWidget* finestra, int pulsanti, int posizione)
        : QDialog(parent), finestra_(finestra), pulsanti_(pulsanti), posizione_(posizione)
    {
        setObjectName(QStringLiteral("Messaggio"));
        // Marks a box with only OK, so that SoloAvviso() can tell it apart later.
        if ((pulsanti & 15) == PulsantiOK)
            SegnoSoloAvviso(*this);
        setFixedSize(px(messaggio::LarghezzaClient), px(messaggio::AltezzaClient));
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

        segnalazione_ = new TestoMessaggio(this);
        segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
        segnalazione_->setWordWrap(true);
        segnalazione_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        immagine_ = new QLabel(this);
        immagine_->setObjectName(QStringLiteral("Immagine"));
        immagine_->setGeometry(px(120), px(240), px(495), px(495));

        // Captions come from the language file when the window loads.
        const std::array<int, 7> tasti{RispostaOK,      RispostaAnnulla, RispostaInterrompi, RispostaRiprova,
                                       RispostaIgnora, RispostaSi,      RispostaNo};
        const std::array<QString, 7> didascalie{
            settings.LeggoTesto("TASTI", "OK.0"),       settings.LeggoTesto("TASTI", "ANNULLA.0"),
            settings.LeggoTesto("TASTI", "INTERROMPI.0"), settings.LeggoTesto("TASTI", "RIPROVA.0"),
            settings.LeggoTesto("TASTI", "IGNORA.0"),   settings.LeggoTesto("TASTI", "SI.0"),
            settings.LeggoTesto("TASTI", "NO.0"),
        };
        for (size_t i = 0; i < tasti.size(); ++i) {
            const int risposta = tasti[i];
            auto* b = new QPushButton(didascalie[i], this);
            b->setObjectName(messaggio::nomeTasto(risposta));
            b->resize(px(messaggio::LarghezzaTasto), px(messaggio::AltezzaTasto));
            // Enter answers with the button that has the focus: an installer who moved to No
            // must not get Yes from the box's first button.
            b->setAutoDefault(true);
            b->hide();
            b->setEnabled(false);
            connect(b, &QPushButton::clicked, this, [this, risposta] {
                risposta_ = risposta;
                accept();
            });
            tastiPerRisposta_[risposta] = b;
        }
    }

    // Must run before exec(): it sets the text, grows the box, shows the set's buttons and lays
    // them out once; showEvent lays them out again.
    void mostro(const QString& testo, const QString& titolo)
    {
        setWindowTitle(titolo);
        segnalazione_->setText(testo);
        // A text longer than the designed box holds makes the box taller, so that all of it
        // can be read above the buttons.
        const int spazio = height() - px(messaggio::DistanzaTastiDalFondo) - px(AltoTesto) - 4;
        const int serve = segnalazione_->heightForWidth(px(LarghezzaTesto));
        if (serve > spazio)
            setFixedSize(width(), height() + serve - spazio);
        const QList<int> set = messaggio::tastiDelSet(pulsanti_);
        for (int k = 0; k < set.size(); ++k) {
            QPushButton* b = tastiPerRisposta_[set[k]];
            b->show();
            b->setEnabled(true);
            // The set's first button is the default before any button takes the focus.
            if (k == 0)
                b->setDefault(true);
        }
        const int icona = messaggio::iconaDelCodice(pulsanti_);
        if (icona != 0)
            immagine_->setPixmap(disegnoIcona(icona, px(495)));
        dispongo();
    }

    int risposta() const { return risposta_; }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        // The frame is known only once shown: lay out and place again with the outer sizes.
        dispongo();
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The installer's close box backs out of the question; the program's own close (a
        // lost link closing every window) answers as a box without that choice does.
        if (risposta_ == RispostaNessuna)
            risposta_ = messaggio::rispostaChiusura(e->spontaneous() ? pulsanti_ : pulsanti_ & ~ChiusuraSenzaRisposta);
        QDialog::closeEvent(e);
    }
    // Escape and other rejections answer as the close box does, with the full flags.
    void reject() override
    {
        if (risposta_ == RispostaNessuna)
            risposta_ = messaggio::rispostaChiusura(pulsanti_);
        QDialog::reject();
    }

private:
    // The buttons' move() is in client coordinates while the spacing is measured on the outer
    // frame, hence the frame's left and top borders are subtracted. Before the box is shown both
    // borders are 0.
    void dispongo()
    {
        const QSize esterno = frameGeometry().size();
        const int bordoAlto = geometry().y() - frameGeometry().y();
        const int bordoSinistro = geometry().x() - frameGeometry().x();
        // Buttons stand DistanzaTastiDalFondo above the frame's bottom, turned into client
        // coordinates by taking off the title bar's height.
        const int altoTasti = esterno.height() - px(messaggio::DistanzaTastiDalFondo) - bordoAlto;
        const QList<int> set = messaggio::tastiDelSet(pulsanti_);
        for (int k = 0; k < set.size(); ++k) {
            QPushButton* b = tastiPerRisposta_[set[k]];
            b->move(messaggio::sinistraTasto(k + 1, int(set.size()), esterno.width(), b->width()) - bordoSinistro,
                    altoTasti);
        }
        segnalazione_->setGeometry(px(SinistraTesto), px(AltoTesto), px(LarghezzaTesto),
                                   std::max(px(AltezzaTesto), altoTasti - px(AltoTesto) - 4));

        // The grid is measured from the corner of the screen the main window is on: on a
        // desktop of two monitors the box comes up where the installer is looking.
        const QScreen* schermo = finestra_ ? finestra_->screen() : QGuiApplication::primaryScreen();
        QSize grandeFinestra;
        if (finestra_)
            grandeFinestra = finestra_->frameGeometry().size();
        else if (schermo)
            grandeFinestra = schermo->geometry().size();
        const QRect area = schermo ? schermo->geometry() : QRect();
        const QRect libera = schermo ? schermo->availableGeometry() : QRect();
        if (auto p = messaggio::posizioneSulloSchermo(posizione_, grandeFinestra, esterno, area, libera))
            move(*p); // move() places the frame's corner
    }

    QPointer<QWidget> finestra_;
    int pulsanti_;
    int posizione_;
    int risposta_ = RispostaNessuna;
    QLabel* segnalazione_ = nullptr;
    QLabel* immagine_ = nullptr;
    std::map<int, QPushButton*> tastiPerRisposta_;
};

} // namespace

namespace {
// Dynamic property that marks a box with only OK; a widget without it, or a null one, reads as
// false in SoloAvviso.
constexpr char ProprietaSoloAvviso[] = "torvexSoloAvviso";
}

void SegnoSoloAvviso(QWidget& box)
{
    box.setProperty(ProprietaSoloAvviso, true);
}

bool SoloAvviso(const QWidget* w)
{
    return w && w->property(ProprietaSoloAvviso).toBool();
}

MessageBox::MessageBox(const ProgramSettings& settings)
    : settings_(settings)
    , differiti_(std::make_unique<QObject>())
{
}

MessageBox::~MessageBox() = default;

// Defers only while insideLinkStep is set and says a link step is running; the box is then shown
// on a later turn of the event loop. False means the caller must show it now.
bool MessageBox::showLater(std::function<void()> show)
{
    if (!insideLinkStep || !insideLinkStep())
        return false;
    QTimer::singleShot(0, differiti_.get(), std::move(show));
    return true;
}

void MessageBox::setMainWindow(QWidget* mainWindow)
{
    mainWindow_ = mainWindow;
}

int MessageBox::MostroMessaggio(const QString& testo, int pulsanti, const QString& titolo, int posizione)
{
    // Only a box with only OK is deferred, since OK is its only possible answer, and that answer
    // is reported at once; any other box must block for the installer's choice.
    if ((pulsanti & 15) == PulsantiOK
        && showLater([this, testo, pulsanti, titolo, posizione] { Mostro(testo, pulsanti, titolo, posizione); })) {
        RispostaMessaggio = RispostaOK;
        return RispostaMessaggio;
    }
    return Mostro(testo, pulsanti, titolo, posizione);
}

int MessageBox::Mostro(const QString& testo, int pulsanti, const QString& titolo, int posizione)
{
    // Reset first, so that an answer from an earlier box never survives into this one.
    RispostaMessaggio = RispostaNessuna;
    if (sostituto_) {
        // When set, sostituto_ answers in place of the dialog, with the same arguments.
        RispostaMessaggio = sostituto_(testo, pulsanti, titolo, posizione);
        return RispostaMessaggio;
    }
    Messaggio box(settings_, mainWindow_, mainWindow_, pulsanti, posizione);
    box.mostro(testo, titolo);
    SopraLaFinestraInUso(box, mainWindow_);
    // Blocks in a modal loop until a button, the close box or a rejection ends it.
    box.exec();
    RispostaMessaggio = box.risposta();
    return RispostaMessaggio;
}

int MessageBox::showNotice(const QString& testo, int pulsanti)
{
    // Grid cell 4 is the centre of the screen.
    constexpr int centro = 4;
    TestoMessaggio = testo;
    TitoloMessaggio = settings_.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2"));
    return MostroMessaggio(TestoMessaggio, pulsanti, TitoloMessaggio, centro);
}

} // namespace torvex
