#pragma once
// What the decoding of the unit's EEPROM image found out about the unit as a whole.
#include <QString>
#include <QtGlobal>

namespace torvex {

struct StatoUnita {
    // Kind of the connected unit: -1 while no unit has been read, 0 once one has.
    qint16 TipoEEPROM = -1;
    // True when neither of the first two internal EEPROM bytes is FF hex.
    bool EEPROMProgrammata = false;
    // True when the stored installation date is NOT a valid date: a request to write it.
    bool DataValida = false;
    // The unit identifier ("1234567_3"), "000_0" when the unit has none.
    QString IdentificativoEEPROM;
    // Working-memory addresses the lambda-probe calibration writes its two entries to.
    qint16 IndirizzoAcqLambda0 = 0;
    qint16 IndirizzoAcqLambda1 = 0;
};

} // namespace torvex
