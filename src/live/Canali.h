#pragma once
// The live channels: one live sample (`Campione`), the channel descriptions
// (`DescrizioneCanale`) with names, units, scales and formats, and the small helpers that
// turn readings and sensor codes into texts.
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace torvex {

// Channels of a live sample (0..16) and the time axis of the charts (17, description only).
namespace canale {
inline constexpr int Giri = 0;
inline constexpr int Lambda = 1;
inline constexpr int Tps = 2;
inline constexpr int Map = 3;        // named TPS in the EN edition
inline constexpr int P1 = 4;
inline constexpr int Temperatura = 5;
inline constexpr int Livello = 6;
inline constexpr int Step = 7;
inline constexpr int Cstec = 8;
inline constexpr int Zone = 9;
inline constexpr int Pompata = 10;
inline constexpr int RiccoMagro = 11;
inline constexpr int StatoAA = 12;
inline constexpr int Commut = 13;    // the four status characters
inline constexpr int Led = 14;
inline constexpr int Quindici = 15;  // copied from the frame, no name
inline constexpr int Macro = 16;
inline constexpr int Camp = 17;      // time axis of the charts
} // namespace canale

inline constexpr int NumeroCanali = 17;      // channels 0..16 of a sample
inline constexpr int NumeroDescrizioni = 18; // descriptions 0..17
inline constexpr int LarghezzaValore = 8;    // display text
inline constexpr int LarghezzaGrezzo = 4;    // raw text
inline constexpr int LarghezzaNome = 20;
inline constexpr int LarghezzaUnita = 6;

// One live sample of the 17 channels.
struct Campione {
    // Display text of each channel in its first unit, always 8 characters.
    std::array<QString, NumeroCanali> Valore;
    // Raw text of each channel in its second unit, always 4 characters.
    std::array<QString, NumeroCanali> Grezzo;
    // Sample number: 0 after the charts were emptied, +1 for each formatted sample.
    qint32 Tempo = 0;

    Campione() { Svuoto(); }
    // Every text to blanks (Tempo untouched).
    void Svuoto();
};

// Description of one channel; every pair is indexed by unit mode: 0 display text, 1 raw text.
struct DescrizioneCanale {
    QString Nome = QString(LarghezzaNome, QLatin1Char(' '));
    bool InGrafico = false;        // a chart shows the channel
    qint16 PosizioneGrafico = -1;  // row in the graph window's list, -1 not listed
    QString Unita[2] = {QString(LarghezzaUnita, QLatin1Char(' ')), QString(LarghezzaUnita, QLatin1Char(' '))};
    qint32 ScalaMin[2] = {0, 0};   // fixed scale
    qint32 ScalaMax[2] = {0, 0};
    qint32 LimiteMin[2] = {0, 0};  // chart axis now in use
    qint32 LimiteMax[2] = {0, 0};
    qint32 LimiteMinDisegnato[2] = {0, 0}; // axis the chart was last drawn with
    qint32 LimiteMaxDisegnato[2] = {0, 0};
    double MinimoVisto[2] = {0, 0};
    double MassimoVisto[2] = {0, 0};
    qint16 Divisioni[2] = {0, 0};
    qint16 Suddivisioni[2] = {0, 0};
    qint16 MargineScala[2] = {0, 0}; // percent of the observed range
    QString Formato[2];
};

using DescrizioniCanali = std::array<DescrizioneCanale, NumeroDescrizioni>;

// A language-text lookup: (section, key) -> text, empty when missing.
using LookupTesto = std::function<QString(const QString& sezione, const QString& chiave)>;

// Fills the 18 descriptions with their names and units (from the language texts, cut or
// padded to their widths) and their start-up scales, divisions and formats. Chart state
// (axis limits, observed range, InGrafico) is left alone.
void CaricoDescrizioni(DescrizioniCanali& descrizioni, const LookupTesto& testo, bool versioneEN);

// Sensor-type texts shown by the calibration windows.
QString NomeTipoTPS(int codice, const LookupTesto& testo);
QString NomeTipoTPS1(const QString& codice, const LookupTesto& testo);
QString NomeTipoLambda(int codice, const LookupTesto& testo);
QString NomeTipoLambda1(int codice, const LookupTesto& testo);
QString NomeRangeLambda(int codice);

// A reading of 0..1023 as millivolts (x 5000 / 1023) with the channel's format of the
// unit mode, right-aligned in 8; "********" for a channel outside 0..17 or a reading
// that gives no finite voltage.
QString FormattoTensione(float lettura, int canale, const DescrizioniCanali& descrizioni, int modoUnita);

// Position on a level gauge between the coordinates A and B for an input reading
// (full scale 1023 or 255), and its inverse. The inverse of a gauge of no length
// (A - B - 225 rounding to 0) gives 0.
double ConvertoScalaADC(float lettura, double a, double b, bool risoluzione10Bit);
double ConvertoScalaADCInv(qint16 posizione, const QString& formato, double a, double b, bool risoluzione10Bit);

} // namespace torvex
