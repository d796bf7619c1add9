#pragma once
// The memories of a plausible installed unit (identifier 1234567_3), for the simulated unit to
// hold: a unit calibrated on a naturally aspirated engine with a one-bar MAP sensor and a
// zirconia probe, its tuning and settings as an installer would leave them. Built from a
// table of values in the units the pages show, each written at its record's cell through the
// model's conversions, so every value decodes within its range and in order.
#include "model/ImageFile.h"

#include <QByteArray>

namespace torvex::test {

// The whole EEPROM image (external and internal memory). Cells no record uses stay erased
// (FF), but for the fault memory's absent faults and the cleared self-adaptation history.
ImmagineEEPROM InstalledImage();

// What the unit works with after power-up: every record and calibration entry that has a
// working copy, and the base map's breakpoints and cells, get their stored values at their
// working-memory addresses in `liveMemory` (indexed by address, at least 2048 bytes long).
void CopyWorkingValues(const ImmagineEEPROM& image, QByteArray& liveMemory);

} // namespace torvex::test
