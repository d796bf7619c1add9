#pragma once
// The speed presets of the self-adaptation pages: the positions of a page's speed bar, the
// values each preset stands for, their texts, and the write-back of the second page's
// preset into a parameter table (the live window and the offline editor alike).
#include "model/Memoria.h"

#include <QString>
#include <array>
#include <optional>

namespace torvex {

class ProgramSettings;

// One speed preset: the two time constants (AutoA 3 and 4, AutoAE 11 and 12) and the
// step (AutoA 7, AutoAE 13).
struct PresetVelocita {
    double Tempo;
    double Passo;
};

// Levels 0 (slowest) to 4. The decoding reads a level back from the same table.
inline constexpr std::array<PresetVelocita, 5> PresetVelocitaAuto{{
    {300, 2}, {250, 4}, {200, 6}, {150, 8}, {100, 10}}};

// The idle page's presets: the sample count AutoAM(2) of levels 0 to 4.
inline constexpr std::array<double, 5> CampioniPresetM{2, 3, 4, 5, 6};

// The two positions of a speed bar past the presets.
inline constexpr int LivelloSpento = 5;   // self-adaptation off
inline constexpr int LivelloManuale = 6;  // the installer's own values
inline constexpr int LivelloMassimo = LivelloManuale;

// The preset of a level 0..4; none for any other level.
std::optional<PresetVelocita> PresetDelLivello(int livello);
std::optional<double> CampioniDelLivelloM(int livello);

// The text of a bar position: key "VELO." and the position (0 to 5) of section
// "VELOAUTO"; "VELO.6" for any position outside 0..5.
QString TestoVelocita(const ProgramSettings& settings, double posizione);

// Writes the three values of preset `livello` (0 to 4) into Dato(indice) of AutoAE(11),
// AutoAE(12) and AutoAE(13) of `tabella`; levels 5 and 6 change nothing. indice is 0
// (stored) or 1 (working). Throws std::out_of_range, writing nothing, for a level outside
// 0..6 or an index outside 0..1.
void ImpostoPreset(int indice, int livello, MemoriaCentralina& tabella);

} // namespace torvex
