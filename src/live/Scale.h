#pragma once
// Axis arithmetic of the charts: pure functions, no drawing.
#include "live/Canali.h"

#include <QtGlobal>

#include <optional>

namespace torvex {

// Axis limits for the observed range min..max: the range plus `margine` percent of it on
// each side, widened to a whole multiple of `divisioni` and centred (one unit up) on the
// middle of the range. The span is never smaller than the number of divisions.
void CalcoloScala(double min, double max, int margine, int divisioni, qint32& inferiore, qint32& superiore);

// The time origin after a scroll: the window right - left, cut into `divisioni` whole
// steps, moves on so that sample t lies in its last step. Empty for a step of 0.
std::optional<qint32> ArrotondoPasso(double t, double sinistra, double destra, int divisioni);

// The whole pixels a drawing moves left when the time origin moves from vecchia to nuova:
// shift in divisions times the pixels of one division of a `larghezzaPixel` wide picture.
// Empty for a step of 0 or no divisions.
std::optional<int> SpostamentoPixel(double sinistra, double destra, int divisioni, qint32 nuova,
                                    qint32 vecchia, int larghezzaPixel);

// What a value axis shows: its ends and its number of divisions.
struct AsseValori {
    double inferiore = 0;
    double superiore = 0;
    int divisioni = 1;
};

// The value axis of a chart for channel c in unit mode m: the channel's limits, shown in
// 0..255 units in raw mode with 8-bit inputs (channels 2 and 6; channel 1 by probe type
// 2 or 1), and no more divisions than the span holds. The channel's limits stay as they are.
AsseValori CalcoloAsseY(const DescrizioneCanale& d, int canale, int modoUnita, bool risoluzione10Bit,
                        double tipoSonda);

// The label value of each division i = 0..divisioni of an axis from `inizio` to `fine`.
double ValoreDivisione(double inizio, double fine, int divisioni, int i);

// The title of a chart: trimmed name, then " (unit)" when the unit of the mode is not empty.
QString NomeCanaleConUnita(const DescrizioneCanale& d, int modoUnita);

} // namespace torvex
