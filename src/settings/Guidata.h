#pragma once
// The last page of the settings window in a first installation: everything the installation
// gathered (the three settings pages, the sensor calibrations, the rpm and MAP zones, the base
// map acquired with the engine running, the date) written into the working base map before
// it is programmed into the unit. Plain data, no window.
#include "model/ImageFile.h"
#include "settings/Pagine.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace torvex {

struct BaseMapCells;
struct MemoriaCentralina;
struct TabellaTarature;

namespace impostazioni {

// The lambda-emulation records before the map is written: the relay configuration (0 the
// first choice, 1 the second) as "0" or "FF"; with the first, each pair of times split again
// by the duty cycle `ciclo` (percent) over its period, the second time taking what the first
// leaves so the period never changes.
void PreparoEmuLambda(MemoriaCentralina& m, int configurazione, double ciclo);

// The raw values of the boxes of pages 0 and 1 that still show what was filled in from the
// map: they go into the map as they came, not rebuilt from their rounded text.
struct GrezziInvariati {
    std::array<std::optional<qint64>, MassimoRecord> Commutazione{};
    std::array<std::optional<qint64>, MassimoRecord> Serbatoio{};
};
// The raw value of each box of the page that shows the value filled in (Dato(1)); none for a
// changed box and for the duty cycle.
std::array<std::optional<qint64>, MassimoRecord> GrezziPagina(const MemoriaCentralina& m, const ValoriPagina& v);

// Writes the settings records of pages 0 to 2 (their Dato(2)), the calibration entries, the
// zones and the acquired cells into `mappa` (a whole image), `oggi` into the date cells when
// given, and clears the programmed marker (3072, 2 bytes). A raw value in `grezzi` stands for
// its record's Dato(2).
void ScrivoMappaGuidata(ImmagineEEPROM& mappa, const MemoriaCentralina& m, const TabellaTarature& t,
                        const BaseMapCells& celle, bool risoluzione10Bit, std::optional<QDate> oggi,
                        const GrezziInvariati& grezzi = {});

} // namespace impostazioni
} // namespace torvex
