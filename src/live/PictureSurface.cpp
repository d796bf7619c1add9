#include "live/PictureSurface.h"

#include "core/Numbers.h"
#include "live/Scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace torvex {

PictureSurface::PictureSurface()
{
    Font.setPointSize(7);
}

void PictureSurface::ImpostoGeometria(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    const QSize pixel(qMax(1, width / TwipsPerPixel), qMax(1, height / TwipsPerPixel));
    if (width != width_ || height != height_ || image_.isNull()) {
        width_ = width;
        height_ = height;
        image_ = QImage(pixel, QImage::Format_RGB32);
        image_.fill(BackColor);
        if (twips_)
            ScalaTwips();
        Cambiato();
    }
}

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
    twips_ = false;
    scaleLeft_ = left;
    scaleTop_ = top;
    scaleWidth_ = width;
    scaleHeight_ = height;
}

QPointF PictureSurface::InPixel(double x, double y) const
{
    const double sx = scaleWidth_ != 0 ? image_.width() / scaleWidth_ : 0;
    const double sy = scaleHeight_ != 0 ? image_.height() / scaleHeight_ : 0;
    return {(x - scaleLeft_) * sx, (y - scaleTop_) * sy};
}

QPointF PictureSurface::InTwips(double x, double y) const
{
    const QPointF p = InPixel(x, y);
    return {p.x() * TwipsPerPixel, p.y() * TwipsPerPixel};
}

void PictureSurface::Cls()
{
    image_.fill(BackColor);
    TestiStampati.clear();
    CurrentX = scaleLeft_;
    CurrentY = scaleTop_;
    Cambiato();
}

namespace {
// Pixel centres: a point of the scale falls in the pixel that holds it.
QPointF Centro(QPointF p) { return {std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5}; }
bool Finito(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
} // namespace

void PictureSurface::Line(double x1, double y1, double x2, double y2, const QColor& colore)
{
    const QPointF a = InPixel(x1, y1);
    const QPointF b = InPixel(x2, y2);
    if (!Finito(a) || !Finito(b))
        return;
    QPainter p(&image_);
    p.setPen(QPen(colore, 0));
    p.drawLine(Centro(a), Centro(b));
    CurrentX = x2;
    CurrentY = y2;
    Cambiato();
}

void PictureSurface::PSet(double x, double y, const QColor& colore)
{
    const QPointF a = InPixel(x, y);
    CurrentX = x;
    CurrentY = y;
    if (!Finito(a))
        return;
    const int px = int(std::floor(a.x()));
    const int py = int(std::floor(a.y()));
    if (image_.valid(px, py)) {
        image_.setPixelColor(px, py, colore);
        Cambiato();
    }
}

void PictureSurface::Print(const QString& text)
{
    const QPointF a = InPixel(CurrentX, CurrentY);
    if (!Finito(a))
        return;
    QPainter p(&image_);
    p.setFont(Font);
    p.setPen(ForeColor);
    const QFontMetricsF fm(Font);
    p.drawText(QPointF(a.x(), a.y() + fm.ascent()), text);
    TestiStampati.push_back(text);
    CurrentY += TextHeight(text);
    Cambiato();
}

double PictureSurface::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(Font);
    const double sx = image_.width() != 0 ? scaleWidth_ / image_.width() : 0;
    return fm.horizontalAdvance(text) * sx;
}

double PictureSurface::TextHeight(const QString&) const
{
    const QFontMetricsF fm(Font);
    const double sy = image_.height() != 0 ? scaleHeight_ / image_.height() : 0;
    return fm.height() * sy;
}

void PictureSurface::ImpostoPicture(const QImage& picture)
{
    if (picture.isNull()) {
        image_.fill(BackColor);
    } else {
        QPainter p(&image_);
        p.drawImage(image_.rect(), picture);
    }
    Cambiato();
}

void PictureSurface::ImpostoPictureFissa(const QImage& picture)
{
    image_.fill(BackColor);
    if (!picture.isNull()) {
        QPainter p(&image_);
        p.drawImage(QPoint(0, 0), picture);
    }
    Cambiato();
}

void PreparoGrafico(PictureSurface& p, double inferiore, double superiore, double sinistra, double destra,
                    int direzione, const QImage& vuoto)
{
    p.ImpostoPicture(vuoto);
    double top = p.ScaleTop();
    double height = p.ScaleHeight();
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
    if (!pixel)
        return;
    const QImage vecchia = p.Image();
    const int resto = qMax(0, vecchia.width() - *pixel);
    p.ImpostoPictureFissa(vecchia.copy(*pixel, 0, resto, vecchia.height()));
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
    const double d = (superiore - inferiore) / divisioni;
    for (int i = 0; i <= divisioni - 2 && i < int(linee.size()); ++i) {
        PongoLinea(linee[size_t(i)], p.InTwips((i + 1) * d, p.ScaleTop()),
                   p.InTwips((i + 1) * d, p.ScaleTop() + p.ScaleHeight()), colore);
    }
    p.Cambiato();
}

namespace {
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
    const double xa = linea.X1 < linea.X2 ? linea.X1 : linea.X2;
    const double xb = linea.X1 < linea.X2 ? linea.X2 : linea.X1;
    double xprec = xa;
    for (int i = 0; i <= divisioni; ++i) {
        const double x = float(xa + i * (xb - xa) / divisioni);
        box.Line(x, linea.Y1, x, linea.Y1 + TaccaDivisione, linea.BorderColor);
        const QString testo = formatNumber(ValoreDivisione(inferiore, superiore, divisioni, i), formato);
        box.CurrentX = x - box.TextWidth(testo) / 2;
        box.CurrentY = linea.Y1 + DistanzaEtichetta;
        box.Print(testo);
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
    alto = double(toInteger(alto));
    xalto = double(toInteger(xalto));
    basso = double(toInteger(basso));
    double yprec = alto;
    double vprec = 0;
    for (int i = 0; i <= divisioni; ++i) {
        const double y = float(alto + i * (basso - alto) / divisioni);
        box.Line(linea.X1, y, linea.X1 - TaccaDivisione, y, linea.BorderColor);
        const double v = ValoreDivisione(superiore, inferiore, divisioni, i);
        if (i == 0 || v != vprec) {
            const QString testo = formatNumber(v, formato);
            box.CurrentX = xalto - DistanzaEtichetta - box.TextWidth(testo);
            box.CurrentY = y - box.TextHeight(testo) / 2;
            box.Print(testo);
        }
        vprec = v;
        for (int j = 1; j <= suddivisioni - 1; ++j) {
            const double ys = yprec + j * (y - yprec) / suddivisioni;
            box.Line(linea.X1, ys, linea.X1 - TaccaBreve, ys, linea.BorderColor);
        }
        yprec = y;
    }
}

} // namespace torvex
