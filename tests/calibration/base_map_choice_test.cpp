// The base map chosen by displacement: what it does to the working map and the model, the
// lines it records, and the frames that program the working map into a new unit.
#include "calibration/MappaCilindrata.h"
#include "eeprom/ScritturaEEPROM.h"
#include "core/Helpers.h"
#include "link/Codici.h"
#include "link/Link.h"
#include "model/Memoria.h"
#include "model/Tarature.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

// A whole image with the rpm zones given (zone i at record 1 + i / 8) and each other byte
// from a pattern.
ImmagineEEPROM Mappa(const std::array<int, 15>& zone)
{
    ImmagineEEPROM m;
    // Records 1 to 64 fill the external block and 65 to 128 the internal one; byte i of record r
    // is (r * 7 + i * 13) & 0xFF, so byte 0 of record 1 reads 07.
    for (int r = 1; r <= 128; ++r) {
        QString riga;
        for (int i = 0; i < 16; ++i)
            riga += QStringLiteral("%1").arg((r * 7 + i * 13) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        (r <= 64 ? m.BloccoEsterno : m.BloccoInterno) += riga;
    }
    // Zone i takes two bytes at offset (i / 8) * 16 + (i % 8) * 2, so zones 0 to 7 fill record 1
    // and zone 9 lands at offset 18, the second word of record 2.
    for (int i = 0; i < 15; ++i)
        m.impostoValore((i / 8) * 16 + (i % 8) * 2, 2, quint32(zone[size_t(i)]));
    return m;
}

struct Scelta : ::testing::Test {
    TabellaTarature tarature;
    MemoriaCentralina memoria;
    BaseMapCells celle;
    void SetUp() override
    {
        // The "#0" format makes each zone read back as a whole number, which the trimmed text
        // comparisons below rely on.
        for (Parametro& p : memoria.RPMZone)
            p.Formato = QStringLiteral("#0");
        tarature.SogliaFG.Dato = 6000;
        tarature.TPS[4].Dato = 850;
    }
};

TEST_F(Scelta, TheIdleSpeedAndTheThresholdGoIntoTheWorkingMap)
{
    struct Caso {
        double minimo;
        const char* zona1;
        const char* cifre;
    };
    // Zone 1 follows the idle value: 850 gives 800 (0x320), 30 gives 0, and 9000 is held at the
    // 6000 threshold (0x1770). The digits are read at characters 4 to 7 of record 1, where zone 1
    // sits.
    for (const Caso c : {Caso{850, "800", "0320"}, Caso{30, "0", "0000"}, Caso{9000, "6000", "1770"}}) {
        tarature.TPS[4].Dato = c.minimo;
        ImmagineEEPROM m = Mappa({500, 9999, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5200, 5400, 5600, 5800});
        const MappaScelta s = PreparoMappaCilindrata(m, tarature, memoria, celle);
        EXPECT_EQ(RecordImmagine(m, 1).mid(4, 4), QLatin1String(c.cifre)) << c.minimo;
        EXPECT_EQ(memoria.RPMZone[1].Dato[0].trimmed(), QLatin1String(c.zona1)) << c.minimo;
        // Whatever the idle value, record 69 of the internal block carries 0x157C (5500) and
        // 0x1770 (6000).
        EXPECT_EQ(RecordImmagine(m, 69).mid(24, 8), "157C1770");
        ASSERT_EQ(s.Trame.size(), 19);
        EXPECT_EQ(s.Trame[1], "W10240014" + RecordImmagine(m, 1).mid(4));
        // Frame 3 writes only the threshold value, two bytes.
        EXPECT_EQ(s.Trame[3], "W00390002" "1770");
    }
}

TEST_F(Scelta, ZonesAboveTheThresholdAreCappedInTheModelAndTheirColumnsRepeatTheFirstAtIt)
{
    ImmagineEEPROM m = Mappa({500, 800, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6500, 6500, 6500});
    const MappaScelta s = PreparoMappaCilindrata(m, tarature, memoria, celle);
    for (int i = 12; i <= 15; ++i)
        EXPECT_EQ(memoria.RPMZone[i].Dato[0].trimmed(), "6000") << i;
    EXPECT_EQ(memoria.RPMZone[11].Dato[0].trimmed(), "5500");
    // The unit gets the map's own digits.
    EXPECT_EQ(s.Trame[2], "W10380014" + RecordImmagine(m, 2).left(28));
    // 0x1964 is 6500: zones 12 to 14 reach the unit uncapped, while the model reads 6000.
    EXPECT_TRUE(s.Trame[2].endsWith("196419641964"));
    const QString r10 = RecordImmagine(m, 10);  // columns 12 and 13
    for (int r = 0; r < 8; ++r) {
        const qint32 v = ConvertoHex(r10.mid(2 * r, 2));
        // Column c sits in record 4 + c / 2, at byte 8 * (c % 2) + row, so column 11 is the second
        // half of record 9.
        EXPECT_EQ(celle.MappaReset[r][11].Originale, ConvertoHex(RecordImmagine(m, 9).mid(16 + 2 * r, 2)));
        for (int c = 12; c <= 15; ++c) {
            EXPECT_EQ(celle.MappaReset[r][c].Originale, v) << r << " " << c;
            EXPECT_EQ(celle.MappaReset[r][c].Acquisito, v) << r << " " << c;
        }
    }
    // Two lines a pair of columns, numbered by the even one, both with the same digits.
    const QStringList mappe = s.RigheAMP.filter(QStringLiteral("#MappaReset("));
    // Eight column pairs times two fields give 16 lines.
    ASSERT_EQ(mappe.size(), 16);
    EXPECT_EQ(mappe[0], "#MappaReset(0).Originale=" + RecordImmagine(m, 4));
    EXPECT_EQ(mappe[1], "#MappaReset(0).Acquisito=" + RecordImmagine(m, 4));
    EXPECT_TRUE(mappe[15].startsWith("#MappaReset(14).Acquisito="));
    // The prefix "#MappaReset(14).Acquisito=" is 26 characters, so columns 14 and 15 occupy
    // characters 26 to 41 and 42 to 57.
    EXPECT_EQ(mappe[15].mid(26, 16), mappe[15].mid(42, 16)) << "columns 14 and 15 repeat column 12";
    EXPECT_EQ(s.RigheAMP.first(), "*Memoria.RPMZone(0).Dato(0)=" + memoria.RPMZone[0].Dato[0]);
}

TEST(PrimaAcquisizione, TheWorkingMapGoesOutInNinetyTwoFramesTheMarkerLast)
{
    ImmagineEEPROM m = ImmagineEEPROM::cancellata();
    m.impostoValore(3072, 2, 0);
    const std::vector<PassoScrittura> passi = PassiPrimaAcquisizione(m, Codice::PrimaAcquisizione);
    ASSERT_EQ(passi.size(), 92u);
    QList<int> numeri;
    for (const PassoScrittura& p : passi) {
        EXPECT_EQ(p.codice, Codice::PrimaAcquisizione);
        numeri << p.avanzamento;
    }
    EXPECT_EQ(numeri.first(), 1);
    EXPECT_EQ(numeri[58], 59);
    EXPECT_EQ(numeri[59], 65);
    EXPECT_EQ(numeri.last(), 97);
    EXPECT_EQ(passi[0].trama, TramaSeriale(QStringLiteral("S30740014") + QString(28, u'F')));
    EXPECT_EQ(passi[58].trama, TramaSeriale(QStringLiteral("S40000016") + QString(32, u'F')));
    EXPECT_EQ(passi[59].trama, TramaSeriale(QStringLiteral("I00000016") + QString(32, u'F')));
    EXPECT_EQ(passi[90].trama, TramaSeriale(QStringLiteral("I04960016") + QString(32, u'F')));
    // The marker writes the two bytes at 3072, the value set above, after every other frame.
    EXPECT_EQ(passi[91].trama, TramaSeriale(QStringLiteral("S307200020000")));
}

} // namespace
} // namespace torvex
