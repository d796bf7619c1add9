#pragma once
// Turns the unit's EEPROM image (the two halves of the start-up read) into the live model:
// the parameter table, the calibration entries, the base-map cells and the unit-wide flags.
#include "core/Edition.h"
#include "model/ImageFile.h"
#include "model/Memoria.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"

#include <QString>

namespace torvex {

// Identifier of a unit that stores none (or one that is not a plain run of digits).
inline constexpr char IdentificativoMancante[] = "000_0";

// What the decoding fills: the live model of the connected unit.
struct ModelloDecodifica {
    MemoriaCentralina& Memoria;
    TabellaTarature& Tarature;
    BaseMapCells& Celle;
    StatoUnita& Stato;
};

// The settings the decoding depends on.
struct ImpostazioniDecodifica {
    Edizione Versione; // edition of the program
    bool Risoluzione10Bit = false; // the unit's analogue inputs count to 1023 (else 255)
};

// Decodes "FILEEEINT.APP" and "FILEEEEXT.APP" of the program folder into the model.
// Deletes "FILEEEPROM.DAT" of the folder first. Returns false, with EEPROMProgrammata
// false and nothing else changed, when a half is missing, unreadable, holds more than
// 64 records or a record that is not 32 hex digits + CR LF; a half of fewer records is
// no error (the missing bytes read as 0). The two files are left in place.
bool DecodificoEEPROM(const QString& percorsoProgramma, const ImpostazioniDecodifica& impostazioni,
                      const ModelloDecodifica& modello);

// The decoding proper, on an image already read. Rebuilds the table's structure, sets the
// unit-wide flags (TipoEEPROM 0, DataValida, IdentificativoEEPROM, EEPROMProgrammata and the
// lambda acquisition addresses) and decodes every group. Values the decoding does not
// write keep what they held; SoglieLam is never touched. False (with EEPROMProgrammata
// false) only on an arithmetic failure of a conversion.
bool DecodificoImmagine(const ImmagineEEPROM& immagine, const ImpostazioniDecodifica& impostazioni,
                        const ModelloDecodifica& modello);

// The installation date as stored (cells 4074 to 4079, one character each): "dd/mm/yy".
QString TestoDataInstallazione(const ImmagineEEPROM& immagine);

// True when a "dd/mm/yy" text of digits is a real calendar date; two-digit years 00 to 29
// are 2000 to 2029, 30 to 99 are 1930 to 1999.
bool DataValidaCalendario(const QString& testo);

// The unit identifier: the characters of cells 4016 to 4022, trimmed, then "_" and the
// character of cell 4062, e.g. "1234567_3". It names a file, so only 1 to 7 ASCII digits
// and a digit after "_" are accepted; anything else gives IdentificativoMancante.
QString LeggoIdentificativo(const ImmagineEEPROM& immagine);

// True when neither internal byte 3072 nor 3073 is FF hex.
bool ImmagineProgrammata(const ImmagineEEPROM& immagine);

} // namespace torvex
