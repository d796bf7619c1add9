#pragma once
// The base map chosen by engine displacement: the base-map files of the program folder, the
// working base map made from one of them, and what choosing it does to the working map, the
// program's model and the acquisition file, with the nineteen live-memory writes that put it
// into the unit. No window and no port here.
#include "model/ImageFile.h"

#include <QString>
#include <QStringList>

namespace torvex {

struct BaseMapCells;
struct MemoriaCentralina;
struct TabellaTarature;

// The folder of the base-map files in the program folder, their extension, and the working
// base map the guided installation builds and programs.
inline constexpr char CartellaMappeCilindrate[] = "MAPPE_CILINDRATE";
inline constexpr char EstensioneMappa[] = ".QVB";
inline constexpr char FileMappaBase[] = "MAPPAB.MPP";

// The names (without extension) of the base-map files in <cartella>/MAPPE_CILINDRATE, in
// alphabetical order whatever their case; none when the folder is missing.
QStringList ElencoMappeCilindrate(const QString& cartellaProgramma);
// The file behind a name of that list: "<nome>.QVB", else "<nome>.qvb", else the one whose
// extension has any other case; the "<nome>.QVB" path when the folder has none.
QString FileMappaCilindrata(const QString& cartellaProgramma, const QString& nome);

// Copies a base-map file into the working base map `destinazione`. Only a whole image (128
// records of 32 hexadecimal digits and CR LF) is taken: anything else, or a file that cannot
// be read or written, gives false and leaves the working map as it was.
bool MappaturaRAM(const QString& file, const QString& destinazione);

// What choosing a base map gives: the live-memory write bodies in sending order and the lines
// for the acquisition file, in the order they are written.
struct MappaScelta {
    QStringList Trame;
    QStringList RigheAMP;
};

// Adapts the working map `mappa` (a whole image) to the vehicle and fills the model: rpm zone
// 1 from the idle speed, the over-rev threshold (SogliaFG) and its lower value into record 69;
// the rpm zones capped at the threshold into `memoria`; the cells into `celle`, every column
// from the first one at the threshold on repeating it. The frames carry the map's own digits.
MappaScelta PreparoMappaCilindrata(ImmagineEEPROM& mappa, const TabellaTarature& tarature, MemoriaCentralina& memoria,
                                   BaseMapCells& celle);

// The 32 digits of record r (1 to 128) of a whole image, and their replacement.
QString RecordImmagine(const ImmagineEEPROM& immagine, int record);
void ScrivoRecordImmagine(ImmagineEEPROM& immagine, int record, const QString& cifre);

} // namespace torvex
