#include "model/PresetVelocita.h"

#include <stdexcept>

namespace torvex {

void ImpostoPreset(int indice, int livello, MemoriaCentralina& tabella)
{
    if (indice < 0 || indice > 1 || livello < 0 || livello > 6)
        throw std::out_of_range("ImpostoPreset: level or index out of range");
    // The two highest positions leave the installer's own values.
    if (livello >= 5)
        return;

    // Per level: the two time constants (AutoAE 11 and 12) and the step (AutoAE 13).
    static constexpr double preset[5][3] = {
        {300, 300, 2}, {250, 250, 4}, {200, 200, 6}, {150, 150, 8}, {100, 100, 10}};
    for (int k = 0; k < 3; ++k)
        tabella.AutoAE[11 + k].ImpostoValore(indice, preset[livello][k]);
}

} // namespace torvex
