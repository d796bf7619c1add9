#pragma once
// The arithmetic of the lambda page and its zone chart, without widgets: the display scale
// of the lambda thresholds, the zone search on the chart's axes, and the three coloured
// zones (idle, full-load exit, full-load entry) in the chart's twip coordinates.
#include <QRect>
#include <vector>

namespace torvex {

struct MemoriaCentralina;

// Lambda thresholds on the display scale: the unit's raw values with 10-bit inputs;
// otherwise probe range 2 (0-5 V) shows x * 255 / 1023 and range 1 (0.7-1.6 V) x * 255 / 470,
// rounded and held within 0..255; any other range converts nothing.
struct ScalaSoglie {
    bool dieciBit = false;
    double sonda = 0;  // DatoSalvato of the first lambda-probe calibration entry

    double D(double grezzo) const;    // raw -> shown
    double U(double mostrato) const;  // shown -> raw
};

// The zone of a value among ascending limits: the first limit not below the value decides
// (a value equal to a limit lies in the zone below it); past the last limit the zone runs to
// cima. Bounds rounded halves to even.
struct Zona {
    int indice = 0;
    double basso = 0;
    double alto = 0;
};
Zona CheZona(double valore, const std::vector<double>& limiti, double cima);
// The load zone (4 limits, top 1023) and rpm zone (7 limits, top 10000) by the stored limits.
Zona CheZonaMAP(const MemoriaCentralina& m, double valore);
Zona CheZonaGiri(const MemoriaCentralina& m, double valore);

// Chart geometry in twips: plot from x 1080 to 9720 and y 240 to 4440; 8 rpm columns 1080
// wide, 5 load rows 840 high counted upward.
namespace grafico {
inline constexpr int Sinistra = 1080;
inline constexpr int Destra = 9720;
inline constexpr int Alto = 240;
inline constexpr int Basso = 4440;
inline constexpr int Colonna = 1080;
inline constexpr int Riga = 840;
inline constexpr int TwipPerPixel = 15;
} // namespace grafico

// The three zone boxes of the working chart, in twips. A zone with equal bounds counts the
// value at its lower bound; boxes never reach outside the plot (plus the 15 twips the
// full-load boxes overlap its top and right lines) and never have a negative size.
struct ZoneGrafico {
    QRect minimo;     // ZonaMin: from the left edge to the idle rpm, from the bottom up to its load
    QRect uscitaPC;   // ZonadPC: from the exit rpm to the right edge, from the top down to its load
    QRect entrataPC;  // ZonaPC: the same for the entry thresholds
};
ZoneGrafico CalcoloZone(const MemoriaCentralina& m);

} // namespace torvex
