/*
 * Formats the 8-character value texts of a parameter record. Numbers are right-aligned and plain
 * texts are padded at the end. A stored raw value is handed back only while both its text and its
 * figure still match.
 */
#include "model/Parametro.h"

#include "core/Helpers.h"
#include "core/Numbers.h"

namespace torvex {

QString TestoValore(double valore, const QString& formato)
{
    return (QString(LunghezzaDato, QLatin1Char(' ')) + formatNumber(valore, formato)).right(LunghezzaDato);
}

std::optional<double> Parametro::GrezzoDi(int indice, double mostrato) const
{
    const QString& testo = Dato[indice];
    // All three tests must pass. Example: the raw value was stored with text "     120", and the
    // box now shows 121. The figure differs, so the caller has to rebuild the raw value from the
    // shown figure.
    if (TestoGrezzo[indice].isEmpty() || TestoGrezzo[indice] != testo || ConvertoNumero(testo) != mostrato)
        return std::nullopt;
    return Grezzo[indice];
}

QString TestoFisso(const QString& testo)
{
    return testo.left(LunghezzaDato).leftJustified(LunghezzaDato, QLatin1Char(' '));
}

} // namespace torvex
