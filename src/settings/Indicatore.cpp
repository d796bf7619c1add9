/*
 * Converts between a tank level and a marker's Top on the gauge bar, and turns one mouse move over
 * a marker into its new Top, held between its bounds.
 */
#include "settings/Indicatore.h"

#include "core/Numbers.h"
#include "live/Canali.h"

#include <QString>

namespace torvex::impostazioni {

float PosizioneLivello(double valore, bool risoluzione10Bit)
{
    return float(ConvertoScalaADC(float(valore), BarraY2, BarraY1, risoluzione10Bit));
}

double LivelloPosizione(float top, bool risoluzione10Bit)
{
    return ConvertoScalaADCInv(qint16(toInteger(top)), QString(), BarraY2, BarraY1, risoluzione10Bit);
}

PassoTrascinamento Trascino(int i, const std::array<float, NumeroMarcatori>& tops, float x, float y, int pulsanti,
                            float pe, float pf, float barraY1)
{
    // Any other button set, or a marker index outside 0 to 4, gives a step that neither marks nor
    // moves.
    if (pulsanti != PulsanteSinistro || i < 0 || i >= NumeroMarcatori)
        return {};
    if (x < 0)
        return {true, std::nullopt};
    // Larger Tops lie lower: with the initial Tops, marker 2 dragged by y = 300 gives 3540, held
    // at marker 1's 3480.
    const float t = tops[i] + y;
    float nuovo = t;
    if (i == 0) {
        nuovo = t > pe ? pe : t < tops[1] ? tops[1] : t;
    } else if (i == NumeroMarcatori - 1) {
        nuovo = t < barraY1 ? barraY1 : t > pf ? pf : t;
    } else if (i == 3) {
        nuovo = t > tops[2] ? tops[2] : t < pf ? pf : t;
    } else {
        nuovo = t > tops[i - 1] ? tops[i - 1] : t < tops[i + 1] ? tops[i + 1] : t;
    }
    return {true, nuovo};
}

} // namespace torvex::impostazioni
