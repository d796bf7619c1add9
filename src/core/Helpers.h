#pragma once
// Small shared helpers for numbers typed by the installer, hexadecimal texts of the
// unit's replies and EEPROM images, files and folders, and captions. No state.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace torvex {

// The number the text begins with, like the language-independent numeric reader: the
// first "," counts as the decimal point (a second one ends the number); blanks, tabs
// and line feeds are skipped anywhere; optional sign, digits, one ".", optional exponent
// with E or D. "&H" starts hexadecimal digits (up to 4 digits a signed 16-bit value, so
// "&HFFFF" is -1; up to 8 a signed 32-bit value). Nothing readable, or a value too large
// for a double, gives 0. The process's numeric locale plays no part.
double ConvertoNumero(const QString& text);

// File-search attributes of EsisteFile.
inline constexpr int AttributoNormale = 0;  // normal files only
inline constexpr int AttributoCartella = 16; // folders as well as normal files

// True when path names a visible normal file (or, with AttributoCartella, a folder as
// well). Wildcards "*" and "?" in the last name are allowed (matched regardless of case)
// and any match counts. Hidden files are never found; any error gives false.
bool EsisteFile(const QString& path, int attributes);

// Index of the first item equal to text, both trimmed, regardless of case; -1 if none.
int CercoInLista(const QString& text, const QStringList& list);

// Makes sure every folder level of path exists; path ends with "/" (a last name without
// a trailing "/" is not created). True at once when the innermost folder exists or path
// is the root folder. False when a level cannot be created (or is a file); the levels
// created before stay.
bool CreoCartella(const QString& path);

// text without the blanks (" " only) at both ends; tabs, line ends and other white space
// stay, as in the stored texts they are data.
QString TolgoSpazi(const QString& text);

// text without any "&" (accelerator marks of a caption).
QString TolgoAmpersand(const QString& text);

// Value of a hexadecimal text read two characters at a time, most significant byte
// first; a pair reads up to its first non-hexadecimal character ("1G" is 1, "G1" is 0).
// Empty gives 0. Longer than 8 digits wraps around in 32 bits.
qint32 ConvertoHex(const QString& text);

// The character whose code (0 to 255) is the value of the hexadecimal text s; its
// unicode() gives the code back. A value outside 0 to 255 ("100", or "FFFF" which reads
// as -1) gives " "; empty or non-hexadecimal text gives the character of code 0.
QString HexInCarattere(const QString& s);

// Hexadecimal data (two digits a byte) padded with "F" to whole 16-bit words:
// "12" gives "12FF", "1234" stays, "" stays empty.
QString AllineoDatiFF(const QString& dati);

// Text of a card's EEPROM type (field TIPOEE): 1 gives "S_OEM", 2 gives "OEM", anything
// else (also Null, which counts as 0, and a non-number) "AFTM". Numeric texts compare
// as numbers.
QString DescrizioneTipoEE(const QVariant& valore);

// Checks an 11-character unit identification code: 0 invalid (also empty or all
// characters of code 255, an erased memory), 1 all "S", 2 valid (five letters, two
// digits, "R" or "H", three digits or letters). When the character check passes, codice
// is cut or blank-padded to 11 characters.
int ControlloCodiceIdent(QString& codice);

} // namespace torvex
