/*
 * Draws a square level marker as a coloured arrow with its sign, and passes each mouse move to the
 * callback given at construction, with the buttons as a bit set and the position converted from
 * pixels to twips.
 */
#include "settings/MarcatoreLivello.h"

#include "settings/Indicatore.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace torvex::impostazioni {

namespace {

// Fixed pixel-to-twip ratio: the 225-twip side of a marker becomes 15 pixels.
constexpr double TwipPerPixel = 15;

} // namespace

MarcatoreLivello::MarcatoreLivello(int indice, QWidget* padre, std::function<void(int, int, float, float)> movimento)
    : QWidget(padre), indice_(indice), movimento_(std::move(movimento))
{
    setObjectName(QStringLiteral("Livello_%1").arg(indice));
    const int lato = int(std::lround(LatoMarcatore / TwipPerPixel));
    setFixedSize(lato, lato);
    setCursor(Qt::SizeVerCursor);
}

void MarcatoreLivello::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const bool versoSinistra = indice_ % 2 == 0; // right of the bar, pointing left
    // Marker 0 (reserve) is red, marker 4 dark blue, markers 1 to 3 green.
    const QColor colore = indice_ == 0 ? Qt::red : indice_ == 4 ? QColor(0, 0, 128) : QColor(0, 160, 0);
    const double w = width(), h = height(), m = h / 2;
    QPainterPath freccia;
    // Even markers have the tip at mid-height on the left edge and the sign in the right half; odd
    // markers mirror this.
    if (versoSinistra) {
        freccia.moveTo(0, m);
        freccia.lineTo(w * 0.5, 1);
        freccia.lineTo(w * 0.5, h - 1);
    } else {
        freccia.moveTo(w, m);
        freccia.lineTo(w * 0.5, 1);
        freccia.lineTo(w * 0.5, h - 1);
    }
    p.fillPath(freccia, colore);
    const QString segno = indice_ == 0 ? QStringLiteral("R") : indice_ == 4 ? QStringLiteral("x")
                                                                           : QString::number(indice_);
    QFont f = font();
    f.setPixelSize(int(h * 0.7));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(versoSinistra ? QRectF(w * 0.5, 0, w * 0.5, h) : QRectF(0, 0, w * 0.5, h), Qt::AlignCenter, segno);
}

void MarcatoreLivello::mouseMoveEvent(QMouseEvent* e)
{
    int pulsanti = 0;
    if (e->buttons() & Qt::LeftButton)
        pulsanti |= 1;
    if (e->buttons() & Qt::RightButton)
        pulsanti |= 2;
    if (e->buttons() & Qt::MiddleButton)
        pulsanti |= 4;
    // A pointer 10 pixels below the marker's top edge reports y = 150.
    movimento_(indice_, pulsanti, float(e->position().x() * TwipPerPixel), float(e->position().y() * TwipPerPixel));
}

} // namespace torvex::impostazioni
