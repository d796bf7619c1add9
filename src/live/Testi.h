#pragma once
// Fixed-width texts of the live sample. Whether a field is a number: isNumber (core/Numbers.h).
#include <QString>

namespace torvex {

// The last `larghezza` characters of `larghezza` blanks followed by testo: right-aligned,
// a longer text keeps its last characters.
QString AllineoDestra(const QString& testo, int larghezza);

// testo padded with blanks on the right, or cut to its first `larghezza` characters.
QString TestoLargo(const QString& testo, int larghezza);

// "*" repeated over a whole field: the text of a reading that is not a number.
inline QString Stelle(int larghezza) { return QString(larghezza, QLatin1Char('*')); }

// Characters pos .. pos + len - 1 of testo, pos counted from 1 (missing ones are left out).
inline QString Posizioni(const QString& testo, int pos, int len) { return testo.mid(pos - 1, len); }

} // namespace torvex
