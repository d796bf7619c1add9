/*
 * PictureWidget shows a PictureSurface: Aggiorno polls its revision and asks for a whole or
 * partial repaint, and paintEvent lays a cached layer of the grid and axis lines over the image.
 * LampWidget paints a bordered square or circle from an ImmagineLampada cache keyed by fill
 * colour; ClickLabel turns a left press into clicked.
 */
#include "live/Widgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace torvex {

PictureWidget::PictureWidget(PictureSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::Aggiorno()
{
    // An unchanged revision means nothing was drawn since the last account, so nothing is taken.
    if (surface_.Revisione() == revisione_)
        return;
    // Taken before the first paint too, so a new view starts with a whole repaint.
    const bool primo = revisione_ == ~quint64(0);
    revisione_ = surface_.Revisione();
    const PictureSurface::AreaCambiata area = surface_.PrendoAreaCambiata();
    // A whole change may have moved grid or axis lines, so the line layer is rebuilt at the next
    // paint; a null rectangle asks for nothing.
    if (primo || area.tutto) {
        lineeDaRifare_ = true;
        update();
    } else if (!area.pixel.isNull()) {
        update(area.pixel);
    }
}

void PictureWidget::PreparoLinee()
{
    lineeDaRifare_ = false;
    std::vector<LineControl> linee(surface_.Griglia[0]);
    linee.insert(linee.end(), surface_.Griglia[1].begin(), surface_.Griglia[1].end());
    if (surface_.ConAsse)
        linee.push_back(surface_.Asse);
    // Unchanged lines at an unchanged size keep the layer as it is, so most repaints skip
    // redrawing it.
    if (linee_.size() == size() && linee == lineeDisegnate_)
        return;
    lineeDisegnate_ = std::move(linee);
    if (linee_.size() != size())
        linee_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    linee_.fill(Qt::transparent);
    QPainter p(&linee_);
    // Aliased lines: every pixel of the layer is either a line's colour or clear, so laying
    // it over the picture gives what drawing the lines there would.
    auto disegno = [&p](const LineControl& l) {
        if (!l.Visible)
            return;
        QPen penna(l.BorderColor, 0, l.Dotted ? Qt::DotLine : Qt::SolidLine);
        p.setPen(penna);
        // Twips become pixels by dividing by 15, so an end at 1500 twips lands on pixel 100; pen
        // width 0 draws one-pixel lines.
        p.drawLine(QPointF(l.X1 / TwipsPerPixel, l.Y1 / TwipsPerPixel), QPointF(l.X2 / TwipsPerPixel, l.Y2 / TwipsPerPixel));
    };
    for (const auto& griglia : surface_.Griglia)
        for (const auto& l : griglia)
            disegno(l);
    if (surface_.ConAsse)
        disegno(surface_.Asse);
}

void PictureWidget::paintEvent(QPaintEvent* event)
{
    // A resize also rebuilds the layer, since the layer is made at the widget's size.
    if (lineeDaRifare_ || linee_.size() != size())
        PreparoLinee();
    QPainter p(this);
    const QRect r = event->rect();
    // The image is opaque: only what lies outside it needs the back colour.
    if (!surface_.Image().rect().contains(r))
        p.fillRect(r, surface_.BackColor);
    // Only the exposed rectangle is copied, first from the image and then from the line layer on
    // top.
    p.drawImage(r.topLeft(), surface_.Image(), r);
    p.drawImage(r.topLeft(), linee_, r);
}

LampWidget::LampWidget(QWidget* parent, bool rotonda)
    : QWidget(parent), rotonda_(rotonda)
{
}

void LampWidget::setFillColor(const QColor& colore)
{
    if (colore == colore_)
        return;
    colore_ = colore;
    update();
}

const QImage& ImmagineLampada::Immagine(QSize dimensione, qreal scala, const QColor& riempimento, const QColor& bordo,
                                        qreal margine, bool rotonda)
{
    const QSize pixel = (QSizeF(dimensione) * scala).toSize();
    // Any change other than the fill colour makes every cached image stale.
    if (pixel != pixel_ || scala != scala_ || bordo != bordo_ || margine != margine_ || rotonda != rotonda_) {
        immagini_.clear();
        pixel_ = pixel;
        scala_ = scala;
        bordo_ = bordo;
        margine_ = margine;
        rotonda_ = rotonda;
    }
    const QRgb chiave = riempimento.rgba();
    for (const auto& [colore, immagine] : immagini_)
        if (colore == chiave)
            return immagine;
    // At most eight fill colours are kept; a ninth empties the cache first.
    if (immagini_.size() >= 8)
        immagini_.clear();
    QImage immagine(pixel, QImage::Format_ARGB32_Premultiplied);
    // The image is made in device pixels and marked with the ratio, so it draws at the widget's
    // logical size.
    immagine.setDevicePixelRatio(scala);
    immagine.fill(Qt::transparent);
    {
        QPainter p(&immagine);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(bordo, 1));
        p.setBrush(riempimento);
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(dimensione)).adjusted(margine, margine, -margine, -margine);
        if (rotonda)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    return immagini_.emplace_back(chiave, std::move(immagine)).second;
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, immagine_.Immagine(size(), devicePixelRatioF(), colore_, Qt::black, 0.5, rotonda_));
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    // The press still reaches QLabel's own handling.
    QLabel::mousePressEvent(event);
}

} // namespace torvex
