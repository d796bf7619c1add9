#include "model/Parametro.h"

#include "core/Numbers.h"

namespace torvex {

QString TestoValore(double valore, const QString& formato)
{
    return (QString(LunghezzaDato, QLatin1Char(' ')) + formatNumber(valore, formato)).right(LunghezzaDato);
}

QString TestoFisso(const QString& testo)
{
    return testo.left(LunghezzaDato).leftJustified(LunghezzaDato, QLatin1Char(' '));
}

} // namespace torvex
