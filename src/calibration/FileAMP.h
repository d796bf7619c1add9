#pragma once
// The acquisition file of the guided installation: "APPACQ.AMP" in the program folder, and
// the resume file of a unit, "<identifier>.AMP". Text lines ended by CR LF:
//   "*Name=value"                 one value (a calibration entry's Dato, a zone, an rpm zone)
//   "#MappaReset(i).Originale=hex" / "...Acquisito=hex"   two columns of the base map
//   "$r,c=v"                      one acquired base-map cell (resume files)
//   anything else                 a live-memory write frame body sent during the installation
#include "calibration/Acquisizione.h"
#include "eeprom/Connessione.h"
#include "model/Memoria.h"
#include "model/Tarature.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace torvex {

// Appends riga and CR LF to <cartella>/<nome>.AMP; nuovo: the file is begun empty first.
// Each call opens and closes the file. Throws ErroreEsecuzione when it cannot be written.
void ScrivoFileAMP(const QString& cartella, const QString& nome, const QString& riga, bool nuovo);

// Where a file read back puts its values.
struct DestinazioniAMP {
    TabellaTarature& Tarature;
    BaseMapCells& Celle;
    MemoriaCentralina& Memoria;
    std::array<PuntoAcquisizione, 7>& Punti;
    // Spreads an acquired cell over its neighbours (the base-map acquisition's rule).
    std::function<void(int riga, int colonna)> PropagoCorrezione;
};

// Copies of what a file read back fills, for a reading that must change nothing when the file is
// refused at any line: the file is read into the copies, which go to the originals only once it
// is taken.
struct CopieAMP {
    TabellaTarature Tarature;
    BaseMapCells Celle;
    MemoriaCentralina Memoria;
    std::array<PuntoAcquisizione, 7> Punti;

    // The copies as the destinations of a reading; an acquired cell spreads over the copy's
    // column as when it was acquired.
    DestinazioniAMP Destinazioni();
    void Applico(TabellaTarature& tarature, BaseMapCells& celle, MemoriaCentralina& memoria,
                 std::array<PuntoAcquisizione, 7>& punti) const;
};

struct EsitoLetturaAMP {
    bool Riuscita = false;
    int Conteggio = 0;     // "*" and "#" lines of the vocabulary stored
    int Voci = 0;          // distinct keys of the vocabulary among them
    // Every key of the vocabulary (each value and each base-map line) was read: what a first
    // installation writes before it reaches the settings.
    bool Completa = false;
    QString CodaComandi;   // the frame lines, each STX ... ETX, in file order
    int RigaErrata = 0;    // number (from 1) of the line that stopped the reading, 0 none
};

// Reads a file back into `d`. The reading succeeds only when every line was read: a line
// without "=", a value that is not a number, a value beyond the bytes it goes to the unit in
// (an acquired cell 0 to 255; an entry -1 to its width's largest, the zones 0 to 65535), a "$"
// line out of the table, or a frame line that is not a well-formed live-memory write ("W",
// 4 + 4 digits, two hex digits a byte) stops it as a failure (values stored before stay). Keys outside the vocabulary are
// skipped; empty lines are ignored.
EsitoLetturaAMP LeggoFileAMP(const QString& percorso, DestinazioniAMP& d);

} // namespace torvex
