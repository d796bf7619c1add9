#pragma once
// State of the link with the unit that several subsystems read and write: the live-data
// handling, the first exchange, the calibration runs and the reset after a lost link.
// One instance lives in the application context.

namespace torvex {

struct StatoCollegamento {
    // True while the next valid "D" frame must start a new connection instead of being shown.
    bool AttesaRiconnessione = true;
    // -1 live view; 0 acquisition run open, no step; 1 MAP, 2 TPS, 3 lambda probe,
    // 5 base map; 4 and 6 between steps.
    int ModoAcquisizione = -1;
    // True while live-data frames are arriving (set by the live-data handling).
    bool FlussoDatiAttivo = false;
    // True when the unit's identification reported a firmware older than 01.04.
    bool FirmwareVecchio = false;
    // A programming, an erase, a firmware download or an identification code may have written
    // to the unit (a frame acknowledged, or left unanswered) since its memory was last read: a
    // later run, in any window, that writes nothing cannot say the unit is as it was. Cleared
    // by a read that is decoded.
    bool ForseScritta = false;
};

} // namespace torvex
