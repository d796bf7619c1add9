#pragma once
// Colours the program sets on its own next to those of the desktop's palette. A box or mark
// painted with a fixed light background (white, red when changed, yellow for the marker) must
// carry a fixed dark text as well: left to the palette, the text of a dark or high-contrast
// desktop theme is white, and white on white cannot be read.
#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace torvex {

// How far apart two colours stand for the eye: the ratio of their relative luminances (plus
// the glare of the screen), from 1 (the same) to 21 (black and white). Text needs about 4.5
// to read comfortably, a line or a large mark about 3.
double Contrasto(const QColor& a, const QColor& b);

// The text colour the program chose for a box on a fixed background (dark blue for the axis
// boxes of a map, magenta for a value just read), or black; disabled, the chosen colour or the
// pale grey a disabled box shows on white in the light theme.
QColor TestoSuFondoFisso(const QWidget* w, QPalette::ColorGroup gruppo = QPalette::Active);
// Chooses the text colour of a box on a fixed background, kept through its later marks.
void ScelgoTestoSuFondoFisso(QWidget* w, const QColor& colore);
// Gives p the text colours of w (as above) for every kind of text a box, a list or a label
// draws: the palette's own dimmed text may be as light as the box.
void TestoSuFondoFisso(QPalette& p, const QWidget* w);
// The style sheet of a box on a fixed background (a colour name such as "red"): that
// background and the text of w.
QString FoglioSuFondoFisso(const QWidget* w, const QString& fondo);

} // namespace torvex
