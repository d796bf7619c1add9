/*
 * Builds the live-channel descriptions from the language texts and a fixed table of start-up
 * scales, and turns readings and sensor codes into display texts. CaricoDescrizioni first resets
 * every chart row. For each named channel it then sets the name and units through ImpostoTesti and
 * both unit modes' scales through ImpostoScala. FormattoTensione reads back the per-mode format
 * those calls set. The two ADC conversions map a reading onto a gauge and back, using the same
 * gauge length A - B - 225.
 */
#include "live/Canali.h"

#include "core/Numbers.h"
#include "live/Testi.h"

#include <cmath>

namespace torvex {

void Campione::Svuoto()
{
    // Every sample slot of the buffers starts blank: one shared text each instead of 34
    // allocations for each of the program's thousand-odd slots.
    static const QString valoreVuoto(LarghezzaValore, QLatin1Char(' '));
    static const QString grezzoVuoto(LarghezzaGrezzo, QLatin1Char(' '));
    Valore.fill(valoreVuoto);
    Grezzo.fill(grezzoVuoto);
}

namespace {

// One unit mode's start-up scale; ImpostoScala copies its five fields into the matching slot of a
// description.
struct Scala {
    qint32 min, max;
    qint16 margine, divisioni, suddivisioni;
};

// Sets the chart-list row (-1 leaves the channel out of the list) and copies u0 into unit mode 0
// and u1 into mode 1; both modes get the format "#0", which FormattoTensione later applies.
void ImpostoScala(DescrizioneCanale& d, qint16 riga, Scala u0, Scala u1)
{
    d.PosizioneGrafico = riga;
    const Scala s[2] = {u0, u1};
    for (int m = 0; m < 2; ++m) {
        d.ScalaMin[m] = s[m].min;
        d.ScalaMax[m] = s[m].max;
        d.MargineScala[m] = s[m].margine;
        d.Divisioni[m] = s[m].divisioni;
        d.Suddivisioni[m] = s[m].suddivisioni;
        d.Formato[m] = QStringLiteral("#0");
    }
}

void ImpostoTesti(DescrizioneCanale& d, const QString& nome, const QString& unita0, const QString& unita1)
{
    // Names go to 20 characters and units to 6, the widths the descriptions are built with.
    d.Nome = TestoLargo(nome, LarghezzaNome);
    d.Unita[0] = TestoLargo(unita0, LarghezzaUnita);
    d.Unita[1] = TestoLargo(unita1, LarghezzaUnita);
}

} // namespace

void CaricoDescrizioni(DescrizioniCanali& descrizioni, const LookupTesto& testo, bool versioneEN)
{
    const QString canali = QStringLiteral("CANALI");
    // The name comes from the given section, while both units always come from the CANALI section.
    auto nomeDa = [&](int c, const QString& sezione, const QString& parola, const QString& u0, const QString& u1) {
        ImpostoTesti(descrizioni[c], testo(sezione, parola), testo(canali, u0), testo(canali, u1));
    };
    // Unit keys follow the name key: "GIRI" looks up UMGIRI_0 and UMGIRI_1.
    auto nome = [&](int c, const QString& parola) {
        nomeDa(c, canali, parola, QStringLiteral("UM") + parola + QStringLiteral("_0"),
               QStringLiteral("UM") + parola + QStringLiteral("_1"));
    };

    // Channel 15 gets no name or scale below, so this reset is what keeps it out of the chart
    // list; every other row is set again by ImpostoScala.
    for (auto& d : descrizioni)
        d.PosizioneGrafico = -1;

    // Shared scales, as {min, max, margin, divisions, subdivisions}.
    const Scala giri{0, 8000, 2, 10, 10};
    const Scala mv{0, 5000, 2, 10, 10};
    const Scala lettura{0, 1024, 2, 16, 4};
    const Scala byte{0, 255, 2, 17, 3};
    const Scala stato{0, 100, 2, 10, 0};

    // Rows 0 to 8 go to Giri, Lambda, Tps, Map, P1, Temperatura, Livello, Step and Macro; every
    // other channel is given -1 and stays unlisted.
    nome(canale::Giri, QStringLiteral("GIRI"));
    ImpostoScala(descrizioni[canale::Giri], 0, giri, giri);
    nome(canale::Lambda, QStringLiteral("LAMBDA"));
    ImpostoScala(descrizioni[canale::Lambda], 1, {0, 1000, 2, 10, 10}, lettura);
    nomeDa(canale::Tps, versioneEN ? QStringLiteral("CANALI_EN") : canali, QStringLiteral("TPS"),
           QStringLiteral("UMTPS_0"), QStringLiteral("UMTPS_1"));
    ImpostoScala(descrizioni[canale::Tps], 2, mv, lettura);
    // The MAP channel carries a TPS in the EN edition, with its own second unit.
    if (versioneEN)
        nomeDa(canale::Map, canali, QStringLiteral("TPS"), QStringLiteral("UMMAP_0"), QStringLiteral("UMMAP_2"));
    else
        nomeDa(canale::Map, canali, QStringLiteral("MAP"), QStringLiteral("UMMAP_0"), QStringLiteral("UMMAP_1"));
    ImpostoScala(descrizioni[canale::Map], 3, mv, {0, 1000, 2, 10, 10});
    nome(canale::P1, QStringLiteral("P1"));
    ImpostoScala(descrizioni[canale::P1], 4, {0, 1000, 2, 10, 10}, lettura);
    nome(canale::Temperatura, QStringLiteral("TEMPERATURA"));
    ImpostoScala(descrizioni[canale::Temperatura], 5, mv, lettura);
    nome(canale::Livello, QStringLiteral("LIVELLO"));
    ImpostoScala(descrizioni[canale::Livello], 6, mv, lettura);
    nome(canale::Step, QStringLiteral("STEP"));
    ImpostoScala(descrizioni[canale::Step], 7, byte, byte);
    nome(canale::Cstec, QStringLiteral("CSTEC"));
    ImpostoScala(descrizioni[canale::Cstec], -1, byte, byte);
    nome(canale::Zone, QStringLiteral("ZONE"));
    ImpostoScala(descrizioni[canale::Zone], -1, stato, byte);
    nome(canale::Pompata, QStringLiteral("POMPATA"));
    ImpostoScala(descrizioni[canale::Pompata], -1, stato, byte);
    nome(canale::RiccoMagro, QStringLiteral("RICCOMAGRO"));
    ImpostoScala(descrizioni[canale::RiccoMagro], -1, stato, byte);
    nome(canale::StatoAA, QStringLiteral("STATOAA"));
    ImpostoScala(descrizioni[canale::StatoAA], -1, byte, byte);
    nome(canale::Commut, QStringLiteral("COMMUT"));
    ImpostoScala(descrizioni[canale::Commut], -1, stato, byte);
    nome(canale::Led, QStringLiteral("LED"));
    ImpostoScala(descrizioni[canale::Led], -1, stato, byte);
    nome(canale::Macro, QStringLiteral("MACRO"));
    ImpostoScala(descrizioni[canale::Macro], 8, stato, byte);
    nome(canale::Camp, QStringLiteral("CAMP"));
    // The time axis: 0 to 300 in both modes with 6 divisions and a margin of 1, never a row of the
    // list.
    ImpostoScala(descrizioni[canale::Camp], -1, {0, 300, 1, 6, 10}, {0, 300, 1, 6, 10});
}

QString NomeTipoTPS(int codice, const LookupTesto& testo)
{
    if (codice == 0)
        return testo(QStringLiteral("TIPOTPS"), QStringLiteral("TIPO.0"));
    if (codice == 1)
        return testo(QStringLiteral("TIPOTPS"), QStringLiteral("TIPO.1"));
    return QStringLiteral("--------");
}

QString NomeTipoTPS1(const QString& codice, const LookupTesto& testo)
{
    // Spaces are stripped first, so a padded " 1" still matches.
    const QString c = QString(codice).remove(QLatin1Char(' '));
    if (c == QLatin1String("0"))
        return testo(QStringLiteral("TIPOTPS1"), QStringLiteral("TIPO.0"));
    if (c == QLatin1String("1"))
        return testo(QStringLiteral("TIPOTPS1"), QStringLiteral("TIPO.1"));
    return QStringLiteral("--------");
}

QString NomeTipoLambda(int codice, const LookupTesto& testo)
{
    if (codice == 0)
        return testo(QStringLiteral("TIPOLAMBDA"), QStringLiteral("TIPO.0"));
    if (codice == 1)
        return testo(QStringLiteral("TIPOLAMBDA"), QStringLiteral("TIPO.1"));
    return QStringLiteral("----");
}

QString NomeTipoLambda1(int codice, const LookupTesto& testo)
{
    switch (codice) {
    case 0: return testo(QStringLiteral("TIPOLAMBDA1"), QStringLiteral("TIPO.0"));
    case 1: return testo(QStringLiteral("TIPOLAMBDA1"), QStringLiteral("TIPO.1"));
    case 2: return testo(QStringLiteral("TIPOLAMBDA1"), QStringLiteral("TIPO.2"));
    default: return QStringLiteral("----");
    }
}

QString NomeRangeLambda(int codice)
{
    switch (codice) {
    case 0: return QStringLiteral("0-1V");
    case 1: return QStringLiteral("0.7-1.6V");
    case 2: return QStringLiteral("0-5V");
    default: return QStringLiteral("----");
    }
}

QString FormattoTensione(float lettura, int canale, const DescrizioniCanali& descrizioni, int modoUnita)
{
    if (canale < 0 || canale >= NumeroDescrizioni || modoUnita < 0 || modoUnita > 1)
        return Stelle(LarghezzaValore);
    // Full scale 1023 maps to 5000 mV: a reading of 512 gives about 2502.4 mV.
    const double mv = double(lettura) * 5000.0 / 1023.0;
    // A NaN or infinite reading fails here and shows stars instead of a number.
    if (!std::isfinite(mv))
        return Stelle(LarghezzaValore);
    return AllineoDestra(formatNumber(mv, descrizioni[canale].Formato[modoUnita]), LarghezzaValore);
}

namespace {
int FondoScala(bool risoluzione10Bit) { return risoluzione10Bit ? 1023 : 255; }
// Length of the gauge in its own coordinates; toInteger's result is narrowed to 16 bits.
qint16 LunghezzaScala(double a, double b) { return qint16(toInteger(a - b - 225)); }
} // namespace

double ConvertoScalaADC(float lettura, double a, double b, bool risoluzione10Bit)
{
    const qint16 k = LunghezzaScala(a, b);
    // The position falls from A - 225 at reading 0 by k over the full scale. With A 2000, B 500
    // and 10 bits, k is 1275, so reading 1023 gives 1775 - 1275 = 500, which is B. The arithmetic
    // is in float.
    float t = float(k) / float(FondoScala(risoluzione10Bit));
    t = t * lettura;
    return double(float(a - 225) - t);
}

double ConvertoScalaADCInv(qint16 posizione, const QString& /*formato*/, double a, double b, bool risoluzione10Bit)
{
    const qint16 k = LunghezzaScala(a, b);
    // Stops a division by zero for a gauge of no length.
    if (k == 0)
        return 0;
    // Undoes ConvertoScalaADC: position 500 with the gauge above gives 1275 * 1023 / 1275 = 1023.
    return ((a - 225) - posizione) * FondoScala(risoluzione10Bit) / double(k);
}

} // namespace torvex
