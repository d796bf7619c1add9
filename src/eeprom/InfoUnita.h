#pragma once
// What the unit-information windows read from the unit and write into it, as plain data: the
// frames of the identification read and write, the fault memory and the self-adaptation
// history, and how their replies turn into what the windows show.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <vector>

namespace torvex {

// ---- identification ("Ident") ----------------------------------------------------------------

inline constexpr int CodiceLetturaIdent = 130;   // six "O" reads and the identity request
inline constexpr int CodiceScritturaIdent = 131; // four "I" writes of the identification code

// The read, in order: serial number and lot, product code, identity, identity suffix, test
// section, unit identifier, stored identification code.
QString CodaLetturaIdent();

// Boxes of the identification code: brand, model, vehicle type, EEPROM version, sensor type.
inline constexpr int NumeroCampiCodice = 5;
inline constexpr std::array<int, NumeroCampiCodice> LarghezzaCampo{1, 1, 3, 2, 1};
// True for the box that takes digits (the EEPROM version); the others take letters.
inline constexpr bool CampoNumerico(int campo) { return campo == 3; }

// The text with its ASCII letters upper-cased; every other character (an erased byte's code 255
// among them) stays as it is.
QString MaiuscoleAscii(QString testo);
// The n bytes of a read reply as characters (one per byte, its code), ASCII letters upper-cased
// when maiuscole.
QString CaratteriRisposta(QStringView trama, int n, bool maiuscole = true);
// The twelve product-code characters shown as the first 8, "-", the last 4.
QString CodiceProdotto(const QString& dodici);
// The eight stored code characters split into the five boxes: character 2, 6, 3-5, 7-8, 1.
std::array<QString, NumeroCampiCodice> CampiDaCodice(const QString& otto);
// The four "I" frames writing the boxes (trimmed) into the external EEPROM: boxes 0 and 1 at
// 46, box 2 at 182, box 3 at 250, box 4 at 319, each character as its code in two hex digits.
QString CodaScritturaIdent(const std::array<QString, NumeroCampiCodice>& campi);

// ---- fault memory ("Anomalie") -----------------------------------------------------------------

inline constexpr int CodiceLetturaAnomalie = 90;
inline constexpr int CodiceCancelloAnomalie = 91;
inline constexpr int NumeroAnomalie = 9;

QString CodaLetturaAnomalie();   // "O" 16 bytes at 3936, then at 3952
QString CodaCancelloAnomalie();  // FF into 3950..3951, then into 3952..3967
// The faults present in the reply to read request `indice` (0: fault 9, from byte 14; 1:
// faults 1 to 8, from the first byte of each 16-bit word), in the order they are listed. A
// byte FF (erased) means absent, any other value present.
std::vector<int> AnomalieInRisposta(int indice, QStringView trama);

// ---- self-adaptation history ("StoricoA") -------------------------------------------------------

inline constexpr int CodiceLetturaStorico = 84;
inline constexpr int CodiceCancelloStorico = 79;
inline constexpr int RigheStorico = 8;    // MAP rows, bit 7 at the top
inline constexpr int ColonneStorico = 16; // rpm columns, one byte each

// "L" 16 bytes at 32 (MAP limits), "O" 2 at 3150 (last rpm limit), "L" 16 at 0 and "L" 14 at 16
// (rpm limits 0..14), then "R" 16 at 1471 (the history bits in the live memory).
QString CodaLetturaStorico();
// Zeros into the live memory at 1471, then into the internal EEPROM at 3808, 16 bytes each.
QString CodaCancelloStorico();
// The grid text of row (0 at the top) and column from the 16 history bytes of an "r" reply.
QString CellaStorico(QStringView trama, int riga, int colonna);

} // namespace torvex
