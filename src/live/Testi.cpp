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

bool ENumerico(const QString& testo)
{
    const QString t = testo.trimmed();
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int cifre = 0;
    bool punto = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128)
            ++cifre;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !punto)
            punto = true;
        else
            break;
    }
    if (cifre == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        int esponente = 0;
        for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i)
            ++esponente;
        if (esponente == 0)
            return false;
    }
    return i == n;
}

} // namespace torvex
