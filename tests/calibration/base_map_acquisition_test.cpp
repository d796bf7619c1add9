// The plain rules of the base-map acquisition: point windows, the point and the MAP row of
// a reading, the correction carried over a column, the completion of the table and the
// order of the store frames.
#include "calibration/MappaAcquisita.h"
#include "link/Link.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace torvex {
namespace {

std::array<double, mappabase::Colonne> zoneDa(std::initializer_list<std::pair<int, double>> valori)
{
    std::array<double, mappabase::Colonne> z{};
    for (int c = 0; c < mappabase::Colonne; ++c)
        z[size_t(c)] = 1000 + 500 * c;
    for (const auto& [c, v] : valori)
        z[size_t(c)] = v;
    return z;
}

TEST(BaseMapAcquisition, PointWindowsFollowTheZonesAndHideWhatLiesAboveTheOverRevThreshold)
{
    std::array<PuntoAcquisizione, 7> punti{};
    const auto nascosti = FinestrePunti(punti, 800.5, zoneDa({{3, 1500}, {5, 1900}, {13, 7100}}), 7000);
    EXPECT_EQ(punti[0].Minimo, 0);
    EXPECT_EQ(punti[0].Massimo, 950);  // 950.5 to even
    EXPECT_EQ(punti[1].Minimo, 1300);
    EXPECT_EQ(punti[1].Massimo, 1700);
    EXPECT_EQ(punti[2].Minimo, 1700);
    EXPECT_EQ(punti[2].Massimo, 2100);
    EXPECT_TRUE(nascosti[6]);
    EXPECT_EQ(punti[6].Stato, 2);
    EXPECT_FALSE(nascosti[5]);
    EXPECT_EQ(punti[5].Stato, 0);

    std::array<PuntoAcquisizione, 7> alSoglia{};
    EXPECT_FALSE(FinestrePunti(alSoglia, 800, zoneDa({{13, 7000}}), 7000)[6]);
    std::array<PuntoAcquisizione, 7> sogliaZero{};
    const auto tutti = FinestrePunti(sogliaZero, 800, zoneDa({}), 0);
    EXPECT_EQ(std::count(tutti.begin() + 1, tutti.end(), true), 6);
    EXPECT_FALSE(tutti[0]);

    // Bounds are excluded; where windows overlap the higher point wins.
    const struct {
        double rpm;
        int punto;
    } casi[] = {{0, -1}, {1, 0}, {949, 0}, {950, -1}, {1300, -1}, {1301, 1}, {1700, -1}, {1699, 1}, {1701, 2}, {9000, -1}};
    for (const auto& c : casi)
        EXPECT_EQ(PuntoDaGiri(c.rpm, punti), c.punto) << c.rpm;
    std::array<PuntoAcquisizione, 7> sovrapposti{};
    FinestrePunti(sovrapposti, 800, zoneDa({{3, 1500}, {5, 1800}}), 9000);
    EXPECT_EQ(PuntoDaGiri(1650, sovrapposti), 2);
}

TEST(BaseMapAcquisition, AReadingFallsInTheRowOfItsBandAndIsHeldWithinTheBreakpoints)
{
    const double zone[8] = {100, 200, 300, 400, 500, 600, 700, 800};
    const struct {
        double grezzo;
        int riga;
    } casi[] = {{0, 0}, {150, 0}, {151, 1}, {350, 2}, {351, 3}, {750, 6}, {751, 7}, {1023, 7}};
    for (const auto& c : casi)
        EXPECT_EQ(RigaDaMAP(c.grezzo, zone), c.riga) << c.grezzo;
    EXPECT_EQ(LimitoMAP(50, zone), 100);
    EXPECT_EQ(LimitoMAP(900, zone), 800);
    EXPECT_EQ(LimitoMAP(420, zone), 420);
    // Breakpoints beyond the raw scale leave no row for any reading.
    const double fuori[8] = {1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800};
    EXPECT_EQ(RigaDaMAP(LimitoMAP(500, fuori), fuori), -1);
}

TEST(BaseMapAcquisition, TheCorrectionOfACellCarriesOverItsColumnOnly)
{
    TabellaMappa m{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            m[r][c] = {50, 50};
    m[2][3] = {100, 120};  // point 1, row 2
    m[0][3].Originale = 200;
    m[5][3].Originale = 3;
    PropagoCorrezione(m, 2, 1);
    EXPECT_EQ(m[0][3].Acquisito, 210);
    EXPECT_EQ(m[5][3].Acquisito, 23);
    EXPECT_EQ(m[1][3].Acquisito, 70);
    EXPECT_EQ(m[2][3].Acquisito, 120);
    EXPECT_EQ(m[1][2].Acquisito, 50);
    EXPECT_EQ(m[1][4].Acquisito, 50);
}

TEST(BaseMapAcquisition, TheTableIsCompletedBetweenAndBeyondThePointColumns)
{
    TabellaMappa m{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            m[r][c] = {60, 60};
    for (int r = 1; r < 8; ++r) {
        m[r][1].Acquisito = 100;
        m[r][3].Acquisito = 141;
        m[r][11].Acquisito = 95;
        m[r][12].Acquisito = 100;
        m[r][13].Acquisito = 90;
    }
    m[1][1].Acquisito = 230;
    // Column 12 kept: zone 13 equals zone 11, so there is nothing to interpolate over.
    auto zone = zoneDa({{1, 1000}, {2, 1500}, {3, 3000}, {11, 5000}, {12, 5500}, {13, 5000}});
    TabellaMappa programmata;
    std::copy(&m[0][0], &m[0][0] + 128, &programmata[0][0]);
    CompletoMappa(m, zone, 9000, false);
    EXPECT_EQ(m[3][2].Acquisito, 110);   // 100 + 0.25 x 41 = 110.25
    EXPECT_EQ(m[3][12].Acquisito, 100);
    EXPECT_EQ(m[3][14].Acquisito, 100);  // 90 + |90 - 100|
    EXPECT_EQ(m[3][15].Acquisito, 110);  // 100 + |100 - 90|
    EXPECT_EQ(m[0][1].Acquisito, 210);   // 230 - 5 held within 5..210
    EXPECT_EQ(m[0][0].Acquisito, 205);
    EXPECT_EQ(m[3][0].Acquisito, 95);
    CompletoMappa(programmata, zone, 9000, true);
    EXPECT_EQ(programmata[0][0].Acquisito, 210);

    // A point column above the over-rev threshold: its column and the one before copy the
    // last column below it, both fields.
    TabellaMappa sopra{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            sopra[r][c] = {c, 100 + c};
    CompletoMappa(sopra, zoneDa({}), 4200, true);  // zone 7 is 4500
    for (int c : {6, 7, 8, 9, 10, 11, 12, 13})
        EXPECT_EQ(sopra[4][c].Acquisito, 105) << c;
    EXPECT_EQ(sopra[4][7].Originale, 5);
}

TEST(BaseMapAcquisition, TheStoreWritesEachColumnTwiceRowsInOrder)
{
    TabellaMappa m{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            m[r][c].Acquisito = 16 * (c % 8) + r + (c == 15 ? 256 : 0);  // 256 + x keeps its low byte
    const QString coda = CodaMemorizzoMappa(m);
    QStringList corpi;
    for (const QString& t : coda.split(ETX, Qt::SkipEmptyParts))
        corpi << t.mid(1);
    ASSERT_EQ(corpi.size(), 32);
    EXPECT_EQ(corpi[0], "I004800080001020304050607");
    EXPECT_EQ(corpi[1], "I035200080001020304050607");
    EXPECT_EQ(corpi[2], "I005600081011121314151617");
    EXPECT_EQ(corpi[30], "I016800087071727374757677");
    EXPECT_EQ(corpi[31], "I047200087071727374757677");
}

} // namespace
} // namespace torvex
