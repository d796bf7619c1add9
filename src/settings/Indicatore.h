#pragma once
// The tank-level gauge of the settings window as numbers: its geometry in twips on the tank
// page, the marker position of a level and the level of a position, and one step of dragging
// a marker. The widgets only draw what this computes.
#include <array>
#include <optional>

namespace torvex::impostazioni {

// The bar: a vertical line from its upper end Y1 to its lower end Y2 (twips).
inline constexpr double BarraX = 5160;
inline constexpr double BarraY1 = 2040;
inline constexpr double BarraY2 = 4005;
inline constexpr double LatoMarcatore = 225;
inline constexpr int NumeroMarcatori = 5; // reserve, level 1, level 2, level 3, extra-full
inline constexpr std::array<double, NumeroMarcatori> SinistraMarcatore{5175, 4920, 5175, 4920, 5175};
inline constexpr std::array<float, NumeroMarcatori> TopIniziale{3840, 3480, 3240, 2880, 2040};

// The Top of a marker standing for a level (full scale 1023 or 255): 3780 for 0, 2040 for the
// full scale; a value outside the scale lies outside the bar.
float PosizioneLivello(double valore, bool risoluzione10Bit);
// The level of a marker Top (rounded to whole twips first).
double LivelloPosizione(float top, bool risoluzione10Bit);

// Mouse buttons of a drag step, as a bit set: the left button alone is 1.
inline constexpr int PulsanteSinistro = 1;

struct PassoTrascinamento {
    bool Segna = false;       // the marker's box turns red
    std::optional<float> Top; // the marker's new Top, when it moves
};
// One mouse move over marker i (0 to 4) with the pointer at (x, y) relative to the marker's
// upper left corner. tops: the markers' Tops now; pe and pf: the positions of the empty and
// full calibration points. The marker stays between its neighbours, the empty and full
// positions and the bar's upper end `barraY1`.
PassoTrascinamento Trascino(int i, const std::array<float, NumeroMarcatori>& tops, float x, float y, int pulsanti,
                            float pe, float pf, float barraY1 = float(BarraY1));

} // namespace torvex::impostazioni
