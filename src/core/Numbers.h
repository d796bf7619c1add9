#pragma once
// The one place for the program's number rules: how values are written as text and how
// they are converted to whole numbers. Two different rounding rules apply on purpose.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace torvex {

// value written with a number pattern such as "#0", "0", "00", "#", "#0.0", "0.00":
// "0" is a digit that is always written, "#" a digit written only when significant; the
// count of "0" before the point is the least number of integer digits, the placeholders
// after the point the number of decimals (trailing zeros of "#" decimals dropped).
// Halves are rounded AWAY from zero (50.5 -> "51", -50.5 -> "-51", 0.25 "#0.0" -> "0.3"),
// on the value's 15-significant-digit decimal form. The decimal separator is always ".",
// no digit grouping; a minus sign only when the written value is not zero ("-0" never
// appears). Text before the first and after the last placeholder is copied. An empty
// pattern writes the value in general form (up to 15 significant digits).
QString formatNumber(double value, const QString& formato);

// A range tip: its two ends, each as its box writes it, joined the one way every page shows a
// range ("1 - 130").
QString TestoIntervallo(const QString& basso, const QString& alto);
// The same for two figures written in one format (formatNumber).
QString TestoIntervallo(double basso, double alto, const QString& formato);

// value converted to a whole number with halves rounded to EVEN (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2), like the language's integer conversions. NaN gives 0; values beyond the
// 64-bit range are clamped.
qint64 toInteger(double value);

// The numeric test: true when the whole text, blanks around it allowed, is a number:
// optional sign, digits with at most one decimal point ("." or ","), optional exponent
// (E or D, optional sign, digits); or "&H" followed by hexadecimal digits. Read the value
// with ConvertoNumero (core/Helpers.h).
bool isNumber(const QString& text);

// The value of a text when isNumber accepts it, exactly as ConvertoNumero reads it; empty
// otherwise. Plain decimals ("  1234", "-12.5") are read without building a string, so
// the chart code can parse thousands of fixed-width fields per redraw.
std::optional<double> LeggoNumero(QStringView text);
std::optional<double> LeggoNumero(QByteArrayView latin1);

} // namespace torvex
