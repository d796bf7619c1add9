/*
 * Keeps an off-screen raster with its own user coordinate system and draws lines, points and text
 * on it, while tracking a revision count and the changed pixel area so a view can repaint only
 * what moved. The image is made lazily at its pixel size and remade only when the twips geometry
 * changes. A `Disegno` held on the stack keeps one QPainter open, and same-coloured lines are
 * queued until a colour change, a point, text or the last `Disegno` flushes them. The free
 * functions build the charts on top of it: they set the scale, scroll by whole pixels, place grid
 * overlays in twips and draw ticked, labelled axes.
 */
#include "live/PictureSurface.h"

#include "core/Numbers.h"
#include "live/Scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace torvex {

PictureSurface::PictureSurface()
{
    // Labels are drawn in a 7-point font.
    Font.setPointSize(7);
}

void PictureSurface::ImpostoGeometria(int left, int top, int width, int height)
{
    // The position is stored on every call, even when the size stays the same.
    left_ = left;
    top_ = top;
    // Geometry is in twips, and the pixel size is the twips divided by TwipsPerPixel, at least 1
    // each way.
    const QSize pixel(qMax(1, width / TwipsPerPixel), qMax(1, height / TwipsPerPixel));
    // The image is remade only when the size changes, or when it was dropped without a creation
    // pending.
    if (width != width_ || height != height_ || (image_.isNull() && !daCreare_)) {
        width_ = width;
        height_ = height;
        // An open painter must not outlive the image it paints on.
        const bool riapro = pittore_ != nullptr;
        lineeInAttesa_.clear();
        pittore_.reset();
        // The image is made when first drawn on or shown: a layout that sizes a picture
        // several times before the window appears makes only the last one.
        image_ = QImage();
        pixel_ = pixel;
        sfondoIniziale_ = BackColor;
        daCreare_ = true;
        // A drawing scope open at this moment gets a painter on the new image, so its destructor
        // still finds one to flush and close.
        if (riapro)
            pittore_ = std::make_unique<QPainter>(&Immagine());
        // A twips scale follows the new size.
        if (twips_)
            ScalaTwips();
        Cambiato();
    }
}

QImage& PictureSurface::Immagine() const
{
    // The image is made on first access, filled with the background colour recorded when it was
    // last dropped or cleared.
    if (daCreare_) {
        daCreare_ = false;
        image_ = QImage(pixel_, QImage::Format_RGB32);
        image_.fill(sfondoIniziale_);
    }
    return image_;
}

// Twips scale: origin 0,0, with extent equal to the geometry in twips.
void PictureSurface::ScalaTwips()
{
    twips_ = true;
    scaleLeft_ = 0;
    scaleTop_ = 0;
    scaleWidth_ = width_;
    scaleHeight_ = height_;
}

void PictureSurface::ScalaUtente(double left, double top, double width, double height)
{
    // A negative height flips the vertical direction, which PreparoGrafico uses so that values
    // rise upward.
    twips_ = false;
    scaleLeft_ = left;
    scaleTop_ = top;
    scaleWidth_ = width;
    scaleHeight_ = height;
}

QPointF PictureSurface::InPixel(double x, double y) const
{
    // Example: scale left 0, width 10000, image 500 px wide, so x=2000 maps to 100 px. A zero
    // extent maps every point to 0.
    const double px = scaleWidth_ != 0 ? (x - scaleLeft_) * PixelSize().width() / scaleWidth_ : 0;
    const double py = scaleHeight_ != 0 ? (y - scaleTop_) * PixelSize().height() / scaleHeight_ : 0;
    return {px, py};
}

QPointF PictureSurface::InTwips(double x, double y) const
{
    const QPointF p = InPixel(x, y);
    // Twips positions are used for the LineControl grid overlays placed over the picture.
    return {p.x() * TwipsPerPixel, p.y() * TwipsPerPixel};
}

void PictureSurface::Cambiato()
{
    // Every change bumps the revision. This overload marks the whole image, while the rectangle
    // overload adds a region clipped to the image.
    ++revisione_;
    area_.tutto = true;
}

void PictureSurface::Cambiato(const QRect& pixel)
{
    ++revisione_;
    area_.pixel |= pixel.intersected(QRect(QPoint(0, 0), PixelSize()));
}

PictureSurface::AreaCambiata PictureSurface::PrendoAreaCambiata()
{
    // Hands over the area gathered since the last call and starts a new, empty one.
    return std::exchange(area_, AreaCambiata{});
}

PictureSurface::Disegno::Disegno(PictureSurface& s) : s_(s)
{
    // Scopes nest. Only the first opens the painter, and only the last, in the destructor, flushes
    // the queued lines and closes it. A scope must not outlive its surface.
    if (s_.disegni_++ == 0)
        s_.pittore_ = std::make_unique<QPainter>(&s_.Immagine());
}

PictureSurface::Disegno::~Disegno()
{
    if (--s_.disegni_ == 0) {
        s_.TraccioLineeInAttesa();
        s_.pittore_.reset();
    }
}

void PictureSurface::TraccioLineeInAttesa()
{
    if (lineeInAttesa_.empty())
        return;
    // Every line queued since the last flush shares one colour, drawn with a cosmetic pen one
    // pixel wide.
    pittore_->setPen(QPen(coloreInAttesa_, 0));
    pittore_->drawLines(lineeInAttesa_.data(), int(lineeInAttesa_.size()));
    lineeInAttesa_.clear();
}

template <typename F>
void PictureSurface::Dipingo(F&& f)
{
    // Queued lines are drawn first, so the new drawing lands over them in call order.
    if (pittore_) {
        TraccioLineeInAttesa();
        f(*pittore_);
    } else {
        QPainter p(&Immagine());
        f(p);
    }
}

const QFontMetricsF& PictureSurface::Metriche() const
{
    // The metrics are rebuilt when the font changes, and the cached widths are dropped with them.
    if (!metriche_ || fontMetriche_ != Font) {
        fontMetriche_ = Font;
        metriche_.emplace(Font);
        larghezze_.clear();
    }
    return *metriche_;
}

void PictureSurface::Cls()
{
    lineeInAttesa_.clear(); // they would be wiped anyway
    // An image not made yet is simply made in the new colour when first needed.
    if (daCreare_ && !pittore_)
        sfondoIniziale_ = BackColor;
    else
        Immagine().fill(BackColor);
    TestiStampati.clear();
    // The current position goes back to the scale's top-left corner.
    CurrentX = scaleLeft_;
    CurrentY = scaleTop_;
    Cambiato();
}

void PictureSurface::Scorro(int pixel)
{
    if (pittore_)
        TraccioLineeInAttesa();
    const int w = Immagine().width();
    // The image shifts left by `pixel` columns. Example: width 500, pixel 100 gives resto 400, so
    // columns 100..499 move to 0..399 and 400..499 take the background. A shift of 500 or more
    // blanks every row, and 0 or less changes nothing.
    const int resto = qBound(0, w - pixel, w);
    const int partenza = w - resto;
    const QRgb fondo = BackColor.rgb();
    for (int y = 0; y < Immagine().height(); ++y) {
        auto* riga = reinterpret_cast<QRgb*>(Immagine().scanLine(y));
        if (resto > 0 && partenza > 0)
            std::memmove(riga, riga + partenza, size_t(resto) * sizeof(QRgb));
        std::fill(riga + resto, riga + w, fondo);
    }
    Cambiato();
}

namespace {
// Pixel centres: a point of the scale falls in the pixel that holds it.
QPointF Centro(QPointF p) { return {std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5}; }
bool Finito(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
// The pixels a line between two pixel centres may touch.
QRect AreaLinea(QPointF a, QPointF b)
{
    // Clamping keeps the int conversion in range for far-off points, and the area grows by one
    // pixel each way for antialiasing.
    const double x1 = std::clamp(std::min(a.x(), b.x()), -1e6, 1e6);
    const double x2 = std::clamp(std::max(a.x(), b.x()), -1e6, 1e6);
    const double y1 = std::clamp(std::min(a.y(), b.y()), -1e6, 1e6);
    const double y2 = std::clamp(std::max(a.y(), b.y()), -1e6, 1e6);
    return QRect(QPoint(int(std::floor(x1)) - 1, int(std::floor(y1)) - 1),
                 QPoint(int(std::ceil(x2)) + 1, int(std::ceil(y2)) + 1));
}
} // namespace

void PictureSurface::Line(double x1, double y1, double x2, double y2, const QColor& colore)
{
    const QPointF a = InPixel(x1, y1);
    const QPointF b = InPixel(x2, y2);
    // A segment with a non-finite end is dropped, and it then leaves the current position
    // unchanged.
    if (!Finito(a) || !Finito(b))
        return;
    const QPointF ca = Centro(a);
    const QPointF cb = Centro(b);
    if (pittore_) {
        // A new colour flushes the queue, so the queue always holds a single colour.
        if (!lineeInAttesa_.empty() && colore != coloreInAttesa_)
            TraccioLineeInAttesa();
        coloreInAttesa_ = colore;
        lineeInAttesa_.emplace_back(ca, cb);
    } else {
        QPainter p(&Immagine());
        p.setPen(QPen(colore, 0));
        p.drawLine(ca, cb);
    }
    CurrentX = x2;
    CurrentY = y2;
    Cambiato(AreaLinea(ca, cb));
}

void PictureSurface::PSet(double x, double y, const QColor& colore)
{
    const QPointF a = InPixel(x, y);
    // The current position moves even when the point is not drawn.
    CurrentX = x;
    CurrentY = y;
    if (!Finito(a))
        return;
    const double fx = std::floor(a.x());
    const double fy = std::floor(a.y());
    // A point outside the image is ignored.
    if (fx < 0 || fy < 0 || fx >= PixelSize().width() || fy >= PixelSize().height())
        return;
    const int px = int(fx);
    const int py = int(fy);
    // Straight into the image, after the lines drawn before it.
    if (pittore_)
        TraccioLineeInAttesa();
    Immagine().setPixelColor(px, py, colore);
    Cambiato(QRect(px, py, 1, 1));
}

void PictureSurface::Print(const QString& text)
{
    // Text is drawn with its top-left corner at the current position.
    const QPointF a = InPixel(CurrentX, CurrentY);
    if (!Finito(a))
        return;
    const QFontMetricsF& fm = Metriche();
    // A text gets a prepared QStaticText only from its second printing on. The first printing
    // draws it plainly and only reserves the cache entry.
    const QStaticText* statico = TestoStatico(text);
    Dipingo([&](QPainter& p) {
        p.setFont(Font);
        p.setPen(ForeColor);
        if (statico)
            p.drawStaticText(a, *statico);
        else
            p.drawText(QPointF(a.x(), a.y() + fm.ascent()), text);
    });
    TestiStampati.push_back(text);
    // The current position drops one line, in scale units, so consecutive prints stack downward.
    CurrentY += TextHeight(text);
    // Glyphs may stand out of their advance by a little: a margin of a quarter of the line.
    const int margine = int(std::ceil(fm.height() / 4)) + 1;
    Cambiato(QRectF(a, QSizeF(Avanzamento(text), fm.height())).toAlignedRect().adjusted(-margine, -margine, margine, margine));
}

const QStaticText* PictureSurface::TestoStatico(const QString& text)
{
    if (fontStatici_ != Font) {
        fontStatici_ = Font;
        testiStatici_.clear();
    }
    auto t = testiStatici_.find(text);
    if (t == testiStatici_.end()) {
        // Past 512 entries the whole cache is emptied rather than trimmed.
        if (testiStatici_.size() > 512) // labels only: a few hundred texts at most
            testiStatici_.clear();
        testiStatici_.insert(text, std::nullopt);
        return nullptr;
    }
    if (!t->has_value()) {
        QStaticText nuovo(text);
        nuovo.setTextFormat(Qt::PlainText);
        nuovo.prepare(QTransform(), Font);
        t->emplace(nuovo);
    }
    return &**t;
}

qreal PictureSurface::Avanzamento(const QString& text) const
{
    const QFontMetricsF& fm = Metriche();
    auto w = larghezze_.constFind(text);
    if (w == larghezze_.cend()) {
        if (larghezze_.size() > 512) // labels only: a few hundred texts at most
            larghezze_.clear();
        // Widths are in pixels, and the cache follows the font through Metriche.
        w = larghezze_.insert(text, fm.horizontalAdvance(text));
    }
    return *w;
}

double PictureSurface::TextWidth(const QString& text) const
{
    // Converts pixels to scale units. Example: width 10000 over 500 px gives 20 units per pixel. A
    // zero-width image gives 0.
    const double sx = PixelSize().width() != 0 ? scaleWidth_ / PixelSize().width() : 0;
    return Avanzamento(text) * sx;
}

double PictureSurface::TextHeight(const QString&) const
{
    // Every text has the same height, the font's line height in scale units.
    const double sy = PixelSize().height() != 0 ? scaleHeight_ / PixelSize().height() : 0;
    return Metriche().height() * sy;
}

void PictureSurface::ImpostoPicture(const QImage& picture)
{
    lineeInAttesa_.clear(); // covered by the new picture
    if (picture.isNull())
        Immagine().fill(BackColor);
    else
        Dipingo([&](QPainter& p) { p.drawImage(Immagine().rect(), picture); });
    Cambiato();
}

void PictureSurface::ImpostoPictureFissa(const QImage& picture)
{
    lineeInAttesa_.clear(); // covered by the new picture
    // The picture is drawn unscaled at the top-left, over a fresh background.
    Immagine().fill(BackColor);
    if (!picture.isNull())
        Dipingo([&](QPainter& p) { p.drawImage(QPoint(0, 0), picture); });
    Cambiato();
}

void PreparoGrafico(PictureSurface& p, double inferiore, double superiore, double sinistra, double destra,
                    int direzione, const QImage& vuoto)
{
    p.ImpostoPicture(vuoto);
    double top = p.ScaleTop();
    double height = p.ScaleHeight();
    // Direction 0 puts the lower limit at the top. Direction 1 puts the upper limit at the top
    // with a negative height. Any other direction keeps the vertical scale. The horizontal scale
    // always spans sinistra to destra.
    if (direzione == 0) {
        top = inferiore;
        height = superiore - inferiore;
    } else if (direzione == 1) {
        top = superiore;
        height = inferiore - superiore;
    }
    p.ScalaUtente(sinistra, top, destra - sinistra, height);
}

void ScorroGrafico(PictureSurface& p, double sinistra, double destra, int divisioni, qint32 nuovaOrigine,
                   qint32 vecchiaOrigine)
{
    const auto pixel = SpostamentoPixel(sinistra, destra, divisioni, nuovaOrigine, vecchiaOrigine,
                                        p.PixelSize().width());
    // Without a whole-pixel shift, the chart is left untouched.
    if (!pixel)
        return;
    p.Scorro(*pixel);
    // Horizontal coordinates are relative to the origin, so after the shift the same scale fits
    // the moved picture again.
    p.ScalaUtente(sinistra, p.ScaleTop(), destra - sinistra, p.ScaleHeight());
}

namespace {
void PongoLinea(LineControl& l, QPointF a, QPointF b, const QColor& colore)
{
    l.BorderColor = colore;
    l.X1 = a.x();
    l.Y1 = a.y();
    l.X2 = b.x();
    l.Y2 = b.y();
    l.Visible = true;
}
} // namespace

void DisegnoGrigliaVerticale(PictureSurface& p, int divisioni, std::vector<LineControl>& linee,
                             const QColor& colore)
{
    // Places up to divisioni-1 lines, at evenly spaced heights across the full width, converted to
    // twips. Example: top 400, height -400 and 4 divisions give lines at 300, 200 and 100.
    // Elements past that count keep their old place.
    if (divisioni <= 0)
        return;
    const double d = p.ScaleHeight() / divisioni;
    for (int i = 0; i <= divisioni - 2 && i < int(linee.size()); ++i) {
        PongoLinea(linee[size_t(i)], p.InTwips(p.ScaleLeft(), p.ScaleTop() + (i + 1) * d),
                   p.InTwips(p.ScaleLeft() + p.ScaleWidth(), p.ScaleTop() + (i + 1) * d), colore);
    }
    p.Cambiato();
}

void DisegnoGrigliaOrizzontale(PictureSurface& p, int divisioni, double inferiore, double superiore,
                               std::vector<LineControl>& linee, const QColor& colore)
{
    if (divisioni <= 0)
        return;
    // The lines stand at x = (i+1)*d, and each spans the full height of the scale.
    const double d = (superiore - inferiore) / divisioni;
    for (int i = 0; i <= divisioni - 2 && i < int(linee.size()); ++i) {
        PongoLinea(linee[size_t(i)], p.InTwips((i + 1) * d, p.ScaleTop()),
                   p.InTwips((i + 1) * d, p.ScaleTop() + p.ScaleHeight()), colore);
    }
    p.Cambiato();
}

namespace {
// Tick lengths and label gap, in the box's scale units.
constexpr double TaccaDivisione = 100;
constexpr double TaccaBreve = 50;
constexpr double DistanzaEtichetta = 150;
} // namespace

void DisegnoAsseTempo(PictureSurface& box, LineControl& linea, double inferiore, double superiore,
                      const QColor& colore, int divisioni, int suddivisioni, const QString& formato)
{
    box.Cls();
    box.ForeColor = colore;
    linea.BorderColor = colore;
    if (divisioni <= 0)
        return;
    const PictureSurface::Disegno disegno(box);
    // Ticks run from the smaller X end to the larger, whatever the line's direction.
    const double xa = linea.X1 < linea.X2 ? linea.X1 : linea.X2;
    const double xb = linea.X1 < linea.X2 ? linea.X2 : linea.X1;
    double xprec = xa;
    for (int i = 0; i <= divisioni; ++i) {
        // Casting through float rounds each tick position to single precision.
        const double x = float(xa + i * (xb - xa) / divisioni);
        box.Line(x, linea.Y1, x, linea.Y1 + TaccaDivisione, linea.BorderColor);
        const QString testo = formatNumber(ValoreDivisione(inferiore, superiore, divisioni, i), formato);
        // Each label is centred under its tick.
        box.CurrentX = x - box.TextWidth(testo) / 2;
        box.CurrentY = linea.Y1 + DistanzaEtichetta;
        box.Print(testo);
        // Minor ticks fill the span from the previous major tick. For i=0 that span is empty, so
        // they collapse onto the first tick.
        for (int j = 1; j <= suddivisioni - 1; ++j) {
            const double xs = xprec + j * (x - xprec) / suddivisioni;
            box.Line(xs, linea.Y1, xs, linea.Y1 + TaccaBreve, linea.BorderColor);
        }
        xprec = x;
    }
}

void DisegnoAsseTempoEsteso(PictureSurface& box, LineControl& linea, double inferiore, double superiore,
                            const QColor& colore, int divisioni, int suddivisioni, const QString& formato)
{
    box.Cls();
    linea.BorderColor = colore;
    box.ForeColor = colore;
    if (divisioni <= 0)
        return;
    double alto, xalto, basso;
    if (linea.Y1 < linea.Y2) {
        alto = linea.Y1;
        xalto = linea.X1;
        basso = linea.Y2;
    } else {
        alto = linea.Y2;
        xalto = linea.X2;
        basso = linea.Y1;
    }
    // The axis ends are truncated to whole scale units before the ticks are placed.
    alto = double(toInteger(alto));
    xalto = double(toInteger(xalto));
    basso = double(toInteger(basso));
    const PictureSurface::Disegno disegno(box);
    // The labels end DistanzaEtichetta left of the axis, past the longest tick, so they never
    // meet a tick: they are printed after all the ticks, which then go out in one call.
    struct Etichetta {
        QString testo;
        double x, y;
    };
    std::vector<Etichetta> etichette;
    etichette.reserve(size_t(divisioni) + 1);
    double yprec = alto;
    double vprec = 0;
    for (int i = 0; i <= divisioni; ++i) {
        const double y = float(alto + i * (basso - alto) / divisioni);
        // Ticks reach leftward from the axis line, from the top end down.
        box.Line(linea.X1, y, linea.X1 - TaccaDivisione, y, linea.BorderColor);
        // The bounds are passed upper first, in step with ticks counted from the top.
        const double v = ValoreDivisione(superiore, inferiore, divisioni, i);
        // A label is made only when its value differs from the previous tick's, so repeated values
        // print once.
        if (i == 0 || v != vprec) {
            QString testo = formatNumber(v, formato);
            const double x = xalto - DistanzaEtichetta - box.TextWidth(testo);
            // Centred on its tick, but kept whole inside the box: at small chart sizes the
            // lowest and highest labels would reach past its edges.
            const double h = box.TextHeight(testo);
            const double primo = box.ScaleTop();
            const double ultimo = std::max(primo, box.ScaleTop() + box.ScaleHeight() - h);
            etichette.push_back({std::move(testo), x, std::clamp(y - h / 2, primo, ultimo)});
        }
        vprec = v;
        for (int j = 1; j <= suddivisioni - 1; ++j) {
            const double ys = yprec + j * (y - yprec) / suddivisioni;
            box.Line(linea.X1, ys, linea.X1 - TaccaBreve, ys, linea.BorderColor);
        }
        yprec = y;
    }
    for (const Etichetta& e : etichette) {
        box.CurrentX = e.x;
        box.CurrentY = e.y;
        box.Print(e.testo);
    }
}

} // namespace torvex
