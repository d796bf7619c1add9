#pragma once
// The service viewer's cells: an EEPROM image shown as pages of named cells of 1 to 4
// bytes, the cell-name file "CONFEE.INI" that names them and gives their widths, the
// checks and frames of a one-cell write, and the 48-row pages of the cell-name editor.
// Plain logic, no widgets: the windows LeggoEEPROM, ModDati and NomiLabel show it.
//
// Addresses are the unit's own: external EEPROM 0..1023, internal EEPROM 3072..4095. An
// image offset counts the bytes of the image file: external 0..1023, internal 1024..2047.
#include "model/ImageFile.h"

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace torvex {

namespace celle {
inline constexpr char FileNomiCelle[] = "CONFEE.INI";  // in the program folder
inline constexpr char Sezione[] = "CONFIG";
inline constexpr char ChiaveNome[] = "Nome_";           // + decimal address
inline constexpr char ChiaveNByte[] = "NByte_";         // + decimal address
inline constexpr int LunghezzaNome = 8;
inline constexpr int Nascosta = -1;        // width code of an address covered by a wider cell
inline constexpr int MassimaLarghezza = 3; // width code of a 4-byte cell
inline constexpr int Posizioni = 80;       // cells of a viewer page
inline constexpr int Pagine = 13;          // viewer pages of one memory (the last has 64 cells)
inline constexpr int DimensioneMemoria = 1024;
inline constexpr int DimensioneImmagine = 2048;
inline constexpr int VistaEsadecimale = 0;
inline constexpr int VistaDecimale = 1;
} // namespace celle

// Base address of a memory by its list index: 0 external, 1 internal.
inline int BaseMemoria(int memoria) { return memoria * IndirizzoBloccoInterno; }

// A width code as stored in the names file: not a number gives 0 (one byte), a number
// below -1 or above 3 gives -1 (covered), any other the number rounded.
int LarghezzaDaTesto(const QString& testo);

// The page of cells the viewer shows (CelleEEPROM): position i of page k is the address
// base + 80k + i.
struct PaginaCelle {
    std::array<QString, celle::Posizioni> Nome;   // at most 8 characters, as stored
    std::array<int, celle::Posizioni> NByte{};    // width code 0..3, or -1 hidden
    std::array<QString, celle::Posizioni> Valore; // hex digits, 2 a byte; empty when none

    // Every position a 1-byte cell without name or value.
    void Azzero();
};

// Names and widths of the 80 addresses from primoIndirizzo, from the names file; every
// value emptied. A missing file or key reads as an unnamed 1-byte cell.
void LeggoNomiCelle(const QString& fileNomi, int primoIndirizzo, PaginaCelle& celle);

// Values of the page whose first position is at image offset offsetPagina: each cell takes
// its bytes in order, hidden positions take none; positions past the memory stay empty, and
// a cell reaching past it takes only the bytes the memory has.
void ValoriDaImmagine(const ImmagineEEPROM& immagine, int offsetPagina, PaginaCelle& celle);

// The same from an image file. A missing file: true, values untouched. A file that is not a
// whole image (128 records of 32 hex digits): every value emptied and false.
bool CaricoFileCelle(int offsetPagina, const QString& fileImmagine, PaginaCelle& celle);

// The text of a value in a view: hexadecimal as stored, decimal as the unsigned value of
// its bytes (a 4-byte "FFFFFFFF" is 4294967295, so the editor's limits fit what is shown).
QString TestoCella(const QString& valore, int vista);
// The longest text of a cell's box: 2 a byte in hexadecimal, 10 in decimal.
int LunghezzaCella(int nByte, int vista);

// Caption of a range of addresses: "0C00H-0C4FH".
QString IntervalloIndirizzi(int primo, int ultimo);
// Caption of viewer page k (0..12) of the memory at base.
QString DidascaliaPagina(int base, int pagina);

// The address of position i of a page, counting the bytes of the cells before it.
int IndirizzoCella(const PaginaCelle& celle, int base, int pagina, int posizione);

// Lays data (hex digits, 2 a byte) over the image from image offset on, across record
// ends as needed. False, changing nothing, when the data are not hex digits or run past
// the end of the memory (external or internal) they start in.
bool ScrivoDatiImmagine(ImmagineEEPROM& immagine, int offsetImmagine, const QString& dati);

// ---- one-cell write (the cell editor)

namespace moddati {
inline constexpr int CodiceEsterna = 72; // "I" write of an external cell
inline constexpr int CodiceInterna = 73; // "S" write of an internal cell
} // namespace moddati

// Largest decimal value of a cell of width code n (another code counts as 0).
quint64 LimiteDecimale(int nByte);

// The box text normalised: hexadecimal: zero-padded on the left to its last `lunghezza`
// characters, upper case; decimal: right-aligned in `lunghezza` characters.
QString NormalizzoDato(const QString& testo, bool esadecimale, int lunghezza);

// The bytes to write for a box text, as (n + 1) x 2 upper-case hex digits; nothing for a
// blank text, a decimal value above the width's limit or text that is not a number.
std::optional<QString> DatiCella(const QString& testo, bool esadecimale, int nByte);

// One write request to the unit.
struct ScritturaCella {
    QChar lettera;      // 'I' external, 'S' internal
    int codice = 0;     // pending code
    int indirizzo = 0;  // first address of the data
    QString dati;       // hex digits
    QString trama() const;
};

// The write of `dati` at a cell's address. External: exactly those bytes at that address.
// Internal: widened to whole 16-bit words (from an even address, an even count), the bytes
// around the cell taken from the image. Nothing when the bytes run past the cell's memory,
// or when an internal write needs neighbours and the image's internal region is not whole.
std::optional<ScritturaCella> PreparoScrittura(int indirizzo, const QString& dati, const ImmagineEEPROM& immagine);

// ---- the cell-name editor's page of 48 addresses

struct PaginaNomi {
    static constexpr int Righe = 48;
    static constexpr int Pagine = 22;   // the last holds 16 real addresses

    std::array<QString, Righe> NomiPagina;
    std::array<int, Righe> NBytePagina{};
    int Base = IndirizzoBloccoInterno;  // memory of the page read last
    int PaginaMostrata = -1;
    bool PaginaModificata = false;

    // Reads page p of the memory at base (names cut to 8 characters, widths by the rule).
    void LeggoNomiLabel(const QString& fileNomi, int base, int pagina);
    // A name box changed: modified when it differs from the buffer other than by case or
    // surrounding blanks; the buffer takes the text as typed.
    void CambiatoNome(int riga, const QString& testo);
    // Row r gets width code w: the rows its old width covered become 1-byte cells again,
    // the rows the new one covers (on this page) are emptied and covered, and rows that a
    // covered wide cell reached past the new one become 1-byte cells again.
    void CambiatoNByte(int riga, int larghezza);
    // Writes the page to the names file, and covers the next page's first addresses as far
    // as a cell of the page reaches past its last row; a covered one there that no cell
    // reaches any more becomes a 1-byte cell again. False when a write failed.
    bool SalvoNomiCelle(const QString& fileNomi) const;
    // Whether row i is an address of the memory (page 21 has 16).
    bool RigaReale(int riga) const;
};

// Caption of the cell-name editor's page k of the memory at base.
QString DidascaliaPaginaNomi(int base, int pagina);

} // namespace torvex
