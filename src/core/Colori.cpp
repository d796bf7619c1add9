/*
 * Measures contrast between colours and keeps the text colour of boxes drawn on a fixed
 * background. The chosen colour lives in a dynamic property on the widget, so the palette setters
 * and the style sheet below read the same choice, and a widget with none falls back to black or to
 * pale grey.
 */
#include "core/Colori.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

constexpr char Proprieta[] = "testoSuFondoFisso";

// White gives 1.0 and black 0.0, so Contrasto of white and black is (1 + 0.05) / (0 + 0.05) = 21.
double Luminanza(const QColor& c)
{
    // sRGB channels to linear light, weighted as the eye sees them.
    const auto lineare = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * lineare(rgb.redF()) + 0.7152 * lineare(rgb.greenF()) + 0.0722 * lineare(rgb.blueF());
}

} // namespace

double Contrasto(const QColor& a, const QColor& b)
{
    const double la = Luminanza(a), lb = Luminanza(b);
    // max over min makes the ratio the same whichever colour is passed first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TestoSuFondoFisso(const QWidget* w, QPalette::ColorGroup gruppo)
{
    // A null widget, or one with no colour chosen, takes the defaults below.
    const QVariant scelto = w ? w->property(Proprieta) : QVariant();
    if (scelto.isValid())
        return scelto.value<QColor>();
    return gruppo == QPalette::Disabled ? QColor(190, 190, 190) : QColor(Qt::black);
}

void ScelgoTestoSuFondoFisso(QWidget* w, const QColor& colore)
{
    // Stored first, so later calls to TestoSuFondoFisso for this widget return it; the palette
    // change sets only the Text role.
    w->setProperty(Proprieta, colore);
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colore);
    w->setPalette(p);
}

void TestoSuFondoFisso(QPalette& p, const QWidget* w)
{
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(g, r, TestoSuFondoFisso(w, g));
}

QString FoglioSuFondoFisso(const QWidget* w, const QString& fondo)
{
    // With no colour chosen and fondo "red" this gives "* { background-color: red; } *:enabled {
    // color: #000000; } *:disabled { color: #bebebe; }".
    return QStringLiteral("* { background-color: %1; } *:enabled { color: %2; } *:disabled { color: %3; }")
        .arg(fondo, TestoSuFondoFisso(w).name(), TestoSuFondoFisso(w, QPalette::Disabled).name());
}

} // namespace torvex
