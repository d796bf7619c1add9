#pragma once
// The ranges of the idle and cut-off speeds and of the cut-off and idle thresholds that the program sets
// itself rather than reading them from the image. The unit's decoding, the live pages and the
// offline editor all take them from here, so a card the live page takes is never refused by
// the offline editor (nor the reverse).
#include "core/Edition.h"

#include <algorithm>

namespace torvex::limiti {

struct Campo {
    double minimo, massimo;
};

// Idle speeds (rpm): both from 500, the exit up to the cut-off speed. The entry stops 100 rpm
// below it, except in the VXA edition, where idle may reach the cut-off speed itself.
inline constexpr double GiriMinimo = 500;
inline constexpr double ScartoUscitaMinimo = 100;

inline Campo EntrataMinimo(double giriCutOff, const Edizione& e)
{
    return {GiriMinimo, e.VersioneVXA ? giriCutOff : giriCutOff - ScartoUscitaMinimo};
}

inline Campo UscitaMinimo(double giriCutOff)
{
    return {GiriMinimo, giriCutOff};
}

// The base edition has no box for the idle exit speed: it goes 100 rpm above the entry, held
// within its own range.
inline double UscitaMinimoBase(double entrata, double giriCutOff)
{
    const Campo c = UscitaMinimo(giriCutOff);
    return std::max(std::min(entrata + ScartoUscitaMinimo, c.massimo), c.minimo);
}

// Cut-off speeds (rpm): from the idle exit speed the unit holds up to the over-rev threshold.
inline Campo GiriCutOff(double uscitaMinimo, double fuoriGiri)
{
    return {uscitaMinimo, fuoriGiri};
}

// The threshold pairs of the cut-off and idle pages: as pressures (mbar, further held to what
// the sensor's calibration reads) or as throttle readings on the 10-bit scale.
inline constexpr Campo SoglieCutOffMAP{0, 1000};
inline constexpr Campo SoglieMinimoMAP{400, 1000};
inline constexpr Campo SoglieTPS{0, 1023};

} // namespace torvex::limiti
