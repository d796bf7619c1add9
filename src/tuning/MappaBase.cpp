/*
 * Holds the base map's plain arithmetic. Two band scans place the live operating point on a column
 * and a row, and Interpolo fills a column between two rows. CodaMemorizzo turns the whole map into
 * hexadecimal frames through TramaSeriale, and each frame lists the breakpoint and cell indices it
 * writes.
 */
#include "tuning/MappaBase.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "link/Link.h"

#include <algorithm>

namespace torvex {

namespace {

// The value rounded (halves to even) in nByte bytes of upper-case hexadecimal, zero-filled;
// the low-order digits only, so a negative number shows in two's complement.
QString cifre(int nByte, double valore)
{
    // For nByte 2 the mask is 0xFFFF: 500 gives "01F4" and -1 gives "FFFF".
    const quint64 maschera = (quint64(1) << (8 * nByte)) - 1;
    return QString::number(quint64(toInteger(valore)) & maschera, 16).toUpper().rightJustified(2 * nByte, u'0');
}

int arrotondo(double valore)
{
    // Rounds by formatting with no decimals and reading the text back.
    return int(ConvertoNumero(formatNumber(valore, QStringLiteral("#0"))));
}

} // namespace

int ColonnaGiri(double rpm, const std::array<double, mappa::Colonne>& giri)
{
    for (int k = 0; k < mappa::Colonne; ++k) {
        // Column k runs from the midpoint with breakpoint k-1 to the midpoint with k+1. With
        // breakpoints 1000, 1500 and 2000, column 1 spans 1250 to 1750, and 1250 itself goes to
        // column 0, which matches first. An rpm above the last breakpoint gets -1.
        const double lo = k == 0 ? 0 : std::max(0.0, (giri[k - 1] + giri[k]) / 2);
        const double hi = k < mappa::Colonne - 1 ? (giri[k] + giri[k + 1]) / 2 : giri[k];
        if (lo <= rpm && rpm <= hi)
            return k;
    }
    return -1;
}

int RigaMAP(double map, const std::array<double, mappa::Righe>& mapv)
{
    constexpr int ultima = mappa::Righe - 1;
    // Readings at or below the first breakpoint, negative ones included, and readings above the
    // last are settled before the band scan.
    if (map <= mapv[0])
        return 0;
    if (map > mapv[ultima])
        return ultima;
    // The bands are in mbar: no cap at the raw scale's 1023, or a boosted engine above
    // 1023 mbar would fall between two rows.
    for (int r = 0; r < mappa::Righe; ++r) {
        const double lo = r == 0 ? 0 : std::max(0.0, (mapv[r - 1] + mapv[r]) / 2);
        const double hi = r < ultima ? (mapv[r] + mapv[r + 1]) / 2 : mapv[r];
        if (lo <= map && map <= hi)
            return r;
    }
    return -1;
}

std::array<int, 5> Interpolo(double a, double b)
{
    std::array<int, 5> righe{};
    // With a = 20 and b = 80 the step is 10, so rows 2 to 6 get 30, 40, 50, 60 and 70. A running
    // value that is clamped carries its clamped figure into the next step.
    const double passo = (b - a) / 6;
    double c = a;
    for (int& r : righe) {
        c = std::clamp(c + passo, double(mappa::CellaMin), double(mappa::CellaMax));
        r = arrotondo(c);
    }
    return righe;
}

int LimitoCella(double valore)
{
    // Clamped as a 64-bit integer, so a huge figure is limited before it is narrowed to int.
    return int(std::clamp<qint64>(toInteger(valore), mappa::CellaMin, mappa::CellaMax));
}

std::vector<TramaMappa> CodaMemorizzo(const std::array<double, mappa::Colonne>& giri,
                                      const std::array<double, mappa::Righe>& mapGrezzo,
                                      const std::array<double, mappa::Celle>& celle)
{
    std::vector<TramaMappa> coda;
    // One frame with the boxes it carries.
    auto trama = [&coda](QChar lettera, int indirizzo, std::vector<int> giriK, std::vector<int> mapvK,
                         std::vector<int> celleK, const QString& cifreDati) {
        TramaMappa t;
        t.lettera = lettera;
        t.indirizzo = indirizzo;
        // Two hex digits per byte, so the count is in bytes.
        t.conteggio = int(cifreDati.size()) / 2;
        t.trama = TramaSeriale(lettera, indirizzo, t.conteggio, cifreDati);
        t.giri = std::move(giriK);
        t.mapv = std::move(mapvK);
        t.celle = std::move(celleK);
        coda.push_back(std::move(t));
    };
    auto serie = [](int da, int a) {
        std::vector<int> v;
        for (int i = da; i <= a; ++i)
            v.push_back(i);
        return v;
    };
    auto dati = [](const auto& valori, const std::vector<int>& indici, int nByte) {
        QString d;
        for (int i : indici)
            d += cifre(nByte, valori[size_t(i)]);
        return d;
    };
    // Each external block is written twice, the second copy 304 higher: 0/304, 16/320, 32/336 and
    // 48+i/352+i.
    const auto giriA = serie(0, 7);
    const auto giriB = serie(8, 15);
    const auto tuttiMap = serie(0, 7);
    trama(u'I', 0, giriA, {}, {}, dati(giri, giriA, 2));
    trama(u'I', 304, giriA, {}, {}, dati(giri, giriA, 2));
    trama(u'I', 16, giriB, {}, {}, dati(giri, giriB, 2));
    trama(u'I', 320, giriB, {}, {}, dati(giri, giriB, 2));
    trama(u'S', 3150, {15}, {}, {}, cifre(2, giri[15]));
    trama(u'I', 32, {}, tuttiMap, {}, dati(mapGrezzo, tuttiMap, 2));
    trama(u'I', 336, {}, tuttiMap, {}, dati(mapGrezzo, tuttiMap, 2));
    // A block of the internal EEPROM that every store clears.
    trama(u'S', 3808, {}, {}, {}, QString(32, u'0'));
    trama(u'W', 1024, serie(1, 8), {}, {}, dati(giri, serie(1, 8), 2));
    trama(u'W', 1040, serie(9, 14), {}, {}, dati(giri, serie(9, 14), 2));
    trama(u'W', 39, {15}, {}, {}, cifre(2, giri[15]));
    // One frame carries breakpoint 0 together with MAP breakpoints 0 and 7.
    trama(u'W', 217, {0}, {0, 7}, {}, cifre(2, giri[0]) + cifre(2, mapGrezzo[0]) + cifre(2, mapGrezzo[7]));
    trama(u'W', 1052, {}, serie(1, 6), {}, dati(mapGrezzo, serie(1, 6), 2));
    trama(u'W', 191, {}, {}, {0}, cifre(1, celle[0]));
    // Column c's 8 cells start at index 8c. The same bytes go to working memory at 1064+8c and to
    // both external copies.
    for (int c = 0; c < mappa::Colonne; ++c) {
        const int i = c * mappa::Righe;
        const auto colonna = serie(i, i + mappa::Righe - 1);
        const QString d = dati(celle, colonna, 1);
        trama(u'W', mappa::IndirizzoCelleRAM + i, {}, {}, colonna, d);
        trama(u'I', 48 + i, {}, {}, colonna, d);
        trama(u'I', 352 + i, {}, {}, colonna, d);
    }
    return coda;
}

QString TestoZonaGiri(double giri)
{
    const qint64 n = toInteger(giri);
    // 500 gives " 500" and -500 gives "-500", each padded with blanks to 8 characters.
    const QString testo = (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(n < 0 ? -n : n);
    return testo.leftJustified(8, u' ');
}

} // namespace torvex
