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
    if (surface_.Revisione() == revisione_)
        return;
    // Taken before the first paint too, so a new view starts with a whole repaint.
    const bool primo = revisione_ == ~quint64(0);
    revisione_ = surface_.Revisione();
    const PictureSurface::AreaCambiata area = surface_.PrendoAreaCambiata();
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
    if (lineeDaRifare_ || linee_.size() != size())
        PreparoLinee();
    QPainter p(this);
    const QRect r = event->rect();
    p.fillRect(r, surface_.BackColor);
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

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colore_);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (rotonda_)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

} // namespace torvex
