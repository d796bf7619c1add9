#pragma once
// The firmware file conversion: an S-record file ("S0" header, "S1" data, "S9" end) is
// re-blocked into the transfer file "SWS19.ULP", records of exactly 64 data bytes at consecutive
// addresses from 8000 (hex) upward, holes filled with FF, the vector record at FFCE a block of
// its own, and an end record carrying the sum of the 16-bit words of all the data. Every record
// is 138 characters, so the download can fetch record k by its number.
#include <QString>
#include <QStringList>

namespace torvex {

inline constexpr int LunghezzaRecordS19 = 138;
inline constexpr char FileTrasferimento[] = "SWS19.ULP";
// The largest S-record file taken. The unit's code area (8000-FFFF) is 32 KiB: even in records
// of a single byte, 14 characters each with the line end, its file stays under half a
// megabyte. Anything far larger is no firmware of this unit.
inline constexpr qint64 DimensioneMassimaS19 = 4 * 1024 * 1024;

// 255 minus the low byte of the sum of the hex digit pairs (a last single digit counts alone).
int CalcoloChecksum(const QString& esadecimale);
// The sum of the big-endian 16-bit words of a text of hex digits.
double SommaParole(const QString& esadecimale);

// Whether a line is a well-formed S-record: "S" and a type digit, hex digits only, a byte count
// that matches the line and a checksum that matches its bytes. A damaged file must never reach
// the unit, since the conversion recomputes every checksum it writes.
bool RecordS19Valido(const QString& riga);

// Converts the lines of an S-record file into the transfer records (each 138 characters,
// without line end). False, with `record` emptied, for a refused input: a damaged record, a
// first S1 not at 8000, a record with data outside 8000-FFFF, a record over data of any
// earlier record (or before the end of the data of its own run), a block whose fill would
// cover data of an earlier record, a block other than the vector blocks (from FFCE) reaching
// past FFFF, a header (S0) while data of the run before still wait for their block, a second
// S9, a line of another type (blank lines included), no S9 after a run of data, or a header
// after the S9 (it opens a part of its own, which never ends well: no end record of its own,
// or a first S1 at 8000 over the code before). S1 records straight after the S9 are skipped.
// Fill may be written over by a later record: the vectors come as FFCE and FFEE.
bool ConvertoS19(const QStringList& righe, QStringList& record);

// ConvertoFileS19: converts the file at percorsoFile into percorsoProgramma + "/SWS19.ULP".
// 2 converted; 1 the file is missing or empty (nothing written); 0 refused or failed (the
// transfer file is then not written), a file larger than DimensioneMassimaS19 unread.
int ConvertoFileS19(const QString& percorsoFile, const QString& percorsoProgramma);

} // namespace torvex
