#pragma once
// One parameter of the unit: where its value lives, how it is shown, its range and its
// three value texts.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace torvex {

// Addresses from here up are in the unit's internal EEPROM ("O" reads, "S" writes);
// below it, in the external EEPROM ("L" reads, "I" writes).
inline constexpr int InizioEEPROMInterna = 3072;

inline bool InEEPROMInterna(int indirizzo) { return indirizzo >= InizioEEPROMInterna; }

// Every value text is exactly this long.
inline constexpr int LunghezzaDato = 8;

// A value formatted with `formato` (core formatNumber, halves away from zero) and
// right-aligned in 8 characters; a longer text keeps its last 8 characters.
QString TestoValore(double valore, const QString& formato);

// The largest raw value `nByte` bytes hold: a larger one would reach the unit as its low bytes.
inline double MassimoNByte(int nByte) { return double((qint64(1) << (8 * nByte)) - 1); }

// A plain text stored into an 8-character value text: padded with blanks at the end,
// or cut to its first 8 characters.
QString TestoFisso(const QString& testo);

// The property a value box carries with the address (Indirizzo) of the cell it writes: the live
// pages and the offline editor set it alike, so each box can be found beside its twin.
inline constexpr const char* ProprietaCella = "cella";

struct Parametro {
    qint16 Indirizzo = 0;    // EEPROM address of the first (most significant) byte
    qint16 IndirizzoRAM = 0; // working-memory address; 0 = the record has no working copy
    QString Formato;         // number pattern of the value texts ("#0")
    quint8 NByte = 0;        // 1 or 2 (0 for records without a cell of their own)
    double LimiteMin = 0;    // accepted range, in the unit in which the value is shown
    double LimiteMax = 0;
    // Tuning records: 0 stored (EEPROM), 1 working memory, 2 rpm-table edit buffer.
    // Settings records: 0 fixed reference, 1 read from the unit, 2 being edited.
    // Empty in a fresh table; otherwise 8 characters (TestoValore / TestoFisso).
    QString Dato[3];

    // The unit's raw value behind Dato[0] and Dato[1], kept with the text it gave: a value
    // shown through a lossy conversion (a speed, a rescaled reading) goes back to the unit as
    // it came while that text stands, instead of rebuilt from its rounded figure.
    double Grezzo[2] = {0, 0};
    QString TestoGrezzo[2] = {};

    // Dato[indice] := TestoValore(valore, Formato).
    void ImpostoValore(int indice, double valore) { Dato[indice] = TestoValore(valore, Formato); }
    // Dato[indice] := testo, with `grezzo` as the raw value behind it.
    void ImpostoTesto(int indice, const QString& testo, double grezzo)
    {
        Dato[indice] = testo;
        Grezzo[indice] = grezzo;
        TestoGrezzo[indice] = testo;
    }
    // Dato[indice] := TestoValore(mostrato, Formato), with `grezzo` as the raw value behind it.
    void ImpostoValore(int indice, double mostrato, double grezzo)
    {
        ImpostoTesto(indice, TestoValore(mostrato, Formato), grezzo);
    }
    // The raw value behind Dato[indice] while the text is the one it gave and `mostrato` is
    // its figure; none otherwise.
    std::optional<double> GrezzoDi(int indice, double mostrato) const;
};

// One row of a band table: six records side by side, columns 0 to 5.
struct RigaTabella {
    Parametro Colonna[6];

    Parametro& operator[](int colonna) { return Colonna[colonna]; }
    const Parametro& operator[](int colonna) const { return Colonna[colonna]; }
};

} // namespace torvex
