#pragma once
// The speed presets of the second self-adaptation page.
#include "model/Memoria.h"

namespace torvex {

// Writes the three values of preset `livello` (0 to 4) into Dato(indice) of AutoAE(11),
// AutoAE(12) and AutoAE(13) of `tabella`; levels 5 and 6 change nothing. indice is 0
// (stored) or 1 (working). Throws std::out_of_range, writing nothing, for a level outside
// 0..6 or an index outside 0..1.
void ImpostoPreset(int indice, int livello, MemoriaCentralina& tabella);

} // namespace torvex
