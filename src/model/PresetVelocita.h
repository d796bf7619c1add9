#pragma once
// The speed presets of the self-adaptation pages.
#include "model/Memoria.h"

#include <array>

namespace torvex {

// One speed preset: the two time constants (AutoA 3 and 4, AutoAE 11 and 12) and the
// step (AutoA 7, AutoAE 13).
struct PresetVelocita {
    double Tempo;
    double Passo;
};

// Levels 0 (slowest) to 4. The decoding reads a level back from the same table.
inline constexpr std::array<PresetVelocita, 5> PresetVelocitaAuto{{
    {300, 2}, {250, 4}, {200, 6}, {150, 8}, {100, 10}}};

// Writes the three values of preset `livello` (0 to 4) into Dato(indice) of AutoAE(11),
// AutoAE(12) and AutoAE(13) of `tabella`; levels 5 and 6 change nothing. indice is 0
// (stored) or 1 (working). Throws std::out_of_range, writing nothing, for a level outside
// 0..6 or an index outside 0..1.
void ImpostoPreset(int indice, int livello, MemoriaCentralina& tabella);

} // namespace torvex
