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

    const PresetVelocita& p = PresetVelocitaAuto[size_t(livello)];
    tabella.AutoAE[11].ImpostoValore(indice, p.Tempo);
    tabella.AutoAE[12].ImpostoValore(indice, p.Tempo);
    tabella.AutoAE[13].ImpostoValore(indice, p.Passo);
}

} // namespace torvex
