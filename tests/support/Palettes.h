#pragma once
// The desktop's palette as a dark theme and a high-contrast theme give it, and the contrast
// of the colours a widget really paints its text with.
#include "core/Colori.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <utility>
#include <vector>

namespace torvex::test {

inline QPalette PaletteScura()
{
    QPalette p(QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(r, Qt::white);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, QColor(0x7f, 0x7f, 0x7f));
    return p;
}

inline QPalette PaletteContrastoAlto()
{
    QPalette p(Qt::black);
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(r, Qt::black);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(r, Qt::white);
    p.setColor(QPalette::Highlight, Qt::yellow);
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The two themes by name, for a table of cases.
inline std::vector<std::pair<const char*, QPalette>> TemiScuri()
{
    return {{"dark", PaletteScura()}, {"high contrast", PaletteContrastoAlto()}};
}

// The desktop's palette for the life of the object; the one before comes back after.
class PaletteDesktop {
public:
    explicit PaletteDesktop(const QPalette& p)
        : prima_(QApplication::palette())
    {
        QApplication::setPalette(p);
    }
    ~PaletteDesktop() { QApplication::setPalette(prima_); }
    PaletteDesktop(const PaletteDesktop&) = delete;
    PaletteDesktop& operator=(const PaletteDesktop&) = delete;

private:
    QPalette prima_;
};

// The contrast of a value control's or label's text with its own background, by the roles
// the style paints that kind of widget with (a style sheet's colours are in the palette
// once the widget is polished).
inline double ContrastoTesto(QWidget* w)
{
    w->ensurePolished();
    const QPalette& p = w->palette();
    if (qobject_cast<QComboBox*>(w) && !static_cast<QComboBox*>(w)->isEditable())
        return Contrasto(p.color(QPalette::Button), p.color(QPalette::ButtonText));
    if (qobject_cast<QLabel*>(w))
        return Contrasto(p.color(QPalette::Window), p.color(QPalette::WindowText));
    return Contrasto(p.color(QPalette::Base), p.color(QPalette::Text));
}

// How many pixels of the lines a widget paints itself (its children left out) stand out from
// its window colour: neutral pixels at a contrast of 3 or more. Coloured fills (a green lamp)
// do not count, so a black bar that vanishes on a dark window counts nothing.
inline int TrattiVisibili(QWidget* w)
{
    const QColor fondo = w->palette().color(QPalette::Window);
    QImage img(w->size(), QImage::Format_RGB32);
    w->render(&img, {}, {}, QWidget::DrawWindowBackground);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const bool neutro = qAbs(c.red() - c.green()) < 16 && qAbs(c.green() - c.blue()) < 16;
            n += neutro && Contrasto(c, fondo) >= 3;
        }
    return n;
}

} // namespace torvex::test
