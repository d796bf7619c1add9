#include "live/Widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace torvex {

PictureWidget::PictureWidget(const PictureSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::Aggiorno()
{
    if (surface_.Revisione() != revisione_)
        update();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    revisione_ = surface_.Revisione();
    QPainter p(this);
    p.fillRect(rect(), surface_.BackColor);
    p.drawImage(QPoint(0, 0), surface_.Image());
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
