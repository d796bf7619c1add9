/*
 * Fits a text to a fixed width with blanks: AllineoDestra pads on the left and keeps the last
 * characters, TestoLargo pads on the right and keeps the first.
 */
#include "live/Testi.h"

namespace torvex {

QString AllineoDestra(const QString& testo, int larghezza)
{
    if (testo.size() >= larghezza)
        return testo.right(larghezza);
    return QString(larghezza - testo.size(), QLatin1Char(' ')) + testo;
}

QString TestoLargo(const QString& testo, int larghezza)
{
    if (testo.size() >= larghezza)
        return testo.left(larghezza);
    return testo + QString(larghezza - testo.size(), QLatin1Char(' '));
}

} // namespace torvex
