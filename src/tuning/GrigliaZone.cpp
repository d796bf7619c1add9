#include "tuning/GrigliaZone.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Memoria.h"

#include <algorithm>

namespace torvex {

QList<QStringList> RigheGrigliaZone(const MemoriaCentralina& memoria, const QString& limite, int valori,
                                    TabellaZone tabella, Edizione edizione, IndiciZone& indici)
{
    const int c = valori == 2 ? 1 : valori;
    const Parametro* zone = tabella == TabellaZone::CutOff ? memoria.GiriResCO : memoria.GiriResPC;
    auto confine = [&](int i) { return memoria.RPMZone[i].Dato[c]; };
    auto valore = [&](int i) { return zone[i].Dato[valori]; };
    const QString aperto(8, u'-');

    QList<QStringList> righe;
    if (edizione.VersioneVXA || edizione.VersioneEN) {
        if (!isNumber(limite))
            return righe;
        const double l = ConvertoNumero(limite);
        for (int i = 15; i >= 1; --i) {
            if (l > ConvertoNumero(confine(i)))
                break;
            if (i == 15)
                righe.append({confine(15), aperto, valore(15)});
            righe.append({confine(i - 1), confine(i), valore(i - 1)});
            if (l >= ConvertoNumero(confine(i - 1)))
                break;
        }
        // Lowest zone first: the write-back reads grid row k as zone (first zone + k - 1).
        std::reverse(righe.begin(), righe.end());
        return righe;
    }
    // Row k stands for zone indici[k - 1] in the cell editor and in the write-back, so each row
    // records its own zone: a zone spanning both 2000 and 4000 gives one row, not a gap.
    auto segno = [&](int i) {
        if (righe.size() < 3)
            indici[size_t(righe.size())] = i;
    };
    for (int i = 0; i <= 14; ++i) {
        if (!isNumber(confine(i)) || !isNumber(confine(i + 1)))
            continue;
        const double a = ConvertoNumero(confine(i));
        const double b = ConvertoNumero(confine(i + 1));
        if (a < 2000 && b >= 2000) {
            segno(i);
            righe.append({aperto, QStringLiteral("2000"), valore(i)});
        } else if (a < 4000 && b >= 4000) {
            segno(i);
            righe.append({QStringLiteral("2000"), QStringLiteral("4000"), valore(i)});
        } else if (a >= 4000 && righe.size() < 3) {
            segno(i);
            righe.append({QStringLiteral("4000"), aperto, valore(i)});
        }
    }
    return righe;
}

} // namespace torvex
