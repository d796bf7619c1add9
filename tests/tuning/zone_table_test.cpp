// The rpm-zone tables of the cut-off and full-load pages, by edition, with the worked
// breakpoints: which rows, in which order, with which zone's value.
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "tuning/GrigliaZone.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvex {
namespace {

// Fills a MemoriaCentralina's RPMZone breakpoints and the GiriResCO and GiriResPC zone texts with
// tagged strings, calls RigheGrigliaZone, and flattens each row to "lo/hi/value" so the tests
// compare plain lists. The tag shows which text a row took: "s" is Dato[0], "v" Dato[1], "e"
// Dato[2], and "p" is the full-load table's Dato[1]; the valori argument (0, 1 or 2) picks among
// them. The indici member goes into every call, so a test can preset it and then check what the
// base edition wrote there.
class ZoneTable : public ::testing::Test {
protected:
    // Breakpoints in the working (1) and stored (0) texts; zone values "v<i>" (stored "s<i>", edited "e<i>").
    void confini(std::initializer_list<int> rpm)
    {
        int i = 0;
        for (int v : rpm) {
            // Breakpoints are right-justified to 8 characters, and righe trims them back; with
            // fewer than 16 values, the later breakpoints keep their earlier text.
            m.RPMZone[i].Dato[0] = m.RPMZone[i].Dato[1] = QString::number(v).rightJustified(8);
            ++i;
        }
        for (int z = 0; z < 16; ++z) {
            m.GiriResCO[z].Dato[0] = QStringLiteral("s%1").arg(z);
            m.GiriResCO[z].Dato[1] = QStringLiteral("v%1").arg(z);
            m.GiriResCO[z].Dato[2] = QStringLiteral("e%1").arg(z);
            m.GiriResPC[z].Dato[1] = QStringLiteral("p%1").arg(z);
        }
    }
    // "lo/hi/value" per row, breakpoints trimmed.
    QStringList righe(const QString& limite, int valori, TabellaZone t, Edizione e)
    {
        QStringList out;
        for (const QStringList& r : RigheGrigliaZone(m, limite, valori, t, e, indici))
            out << r[0].trimmed() + "/" + r[1].trimmed() + "/" + r[2];
        return out;
    }
    MemoriaCentralina m;
    IndiciZone indici{-1, -1, -1};
};

TEST_F(ZoneTable, VxaListsTheZonesFromTheLimitUpToTheOpenTop)
{
    confini({500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000});
    const Edizione vxa{true, false};
    // With breakpoints every 500 from 500, zone 11 starts at 6000, and the last zone shows dashes
    // as its open upper bound.
    const QStringList da6000{"6000/6500/v11", "6500/7000/v12", "7000/7500/v13", "7500/8000/v14", "8000/--------/v15"};
    EXPECT_EQ(righe("6000", 1, TabellaZone::CutOff, vxa), da6000);
    EXPECT_EQ(righe("6100", 1, TabellaZone::CutOff, vxa), da6000);
    // 5900 lies in zone 10 (5500 to 6000), so that row comes before the rest.
    EXPECT_EQ(righe("5900", 1, TabellaZone::CutOff, vxa), QStringList{"5500/6000/v10"} + da6000);
    EXPECT_EQ(righe("8000", 1, TabellaZone::CutOff, vxa), (QStringList{"7500/8000/v14", "8000/--------/v15"}));
    EXPECT_TRUE(righe("8001", 1, TabellaZone::CutOff, vxa).isEmpty());
    // A limit that is not a number gives no rows.
    EXPECT_TRUE(righe("abc", 1, TabellaZone::CutOff, {false, true}).isEmpty());
    EXPECT_EQ(righe("7600", 2, TabellaZone::CutOff, vxa), (QStringList{"7500/8000/e14", "8000/--------/e15"}));
    EXPECT_EQ(righe("7600", 1, TabellaZone::PienoCarico, vxa).last(), "8000/--------/p15");
    // This edition leaves indici as it was.
    EXPECT_EQ(indici, (IndiciZone{-1, -1, -1}));
}

TEST_F(ZoneTable, BaseEditionShowsThreeFixedRangesAndRecordsTheirZones)
{
    confini({0, 1500, 2500, 3500, 4500, 5500, 6500, 7500, 8500, 9500, 10500, 11500, 12500, 13500, 14500, 15500});
    // The base edition ignores the limit text and builds its three ranges around 2000 and 4000.
    EXPECT_EQ(righe("ignored", 0, TabellaZone::CutOff, {}),
              (QStringList{"--------/2000/s1", "2000/4000/s3", "4000/--------/s4"}));
    EXPECT_EQ(indici, (IndiciZone{1, 3, 4}));

    indici = {7, 7, 7};
    confini({4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000, 8500, 9000, 9500, 10000, 10500, 11000, 11500});
    // When every breakpoint is at or above 4000, the three rows take zones 0, 1 and 2.
    EXPECT_EQ(righe("", 1, TabellaZone::CutOff, {}),
              (QStringList{"4000/--------/v0", "4000/--------/v1", "4000/--------/v2"}));
    EXPECT_EQ(indici, (IndiciZone{0, 1, 2}));

    // One zone across both boundaries gives only the first range.
    indici = {7, 7, 7};
    confini({0, 1500, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000, 8500, 9000, 9500, 10000, 10500, 11000});
    EXPECT_EQ(righe("", 1, TabellaZone::CutOff, {}).mid(0, 2), (QStringList{"--------/2000/v1", "4000/--------/v2"}));
    EXPECT_EQ(indici, (IndiciZone{1, 2, 3}));
}

TEST_F(ZoneTable, BaseEditionRowsStandForTheZonesTheyShow)
{
    // The cell editor and the write-back take row k as zone indici[k - 1], whatever the boundaries.
    const std::vector<std::pair<const char*, std::vector<int>>> casi{
        {"ranges in order", {0, 1500, 2500, 3500, 4500}},
        {"one zone spans 2000 and 4000", {0, 1500, 4500, 5000}},
        {"every zone from 4000", {4000, 4500, 5000, 5500}},
        {"no zone below 2000", {2500, 3000, 4500, 5000}},
    };
    // Only the zone texts are filled here; each case below sets the working breakpoints itself.
    confini({});
    for (const auto& [cosa, inizio] : casi) {
        std::vector<int> rpm = inizio;
        // Pads the case to 16 breakpoints in steps of 500, so {0, 1500, 4500, 5000} goes on 5500,
        // 6000 and so on.
        while (rpm.size() < 16)
            rpm.push_back(rpm.back() + 500);
        int i = 0;
        for (int v : rpm)
            m.RPMZone[i++].Dato[1] = QString::number(v).rightJustified(8);
        // Presets indici, so each case checks only what this call wrote.
        indici = {9, 9, 9};
        const QStringList r = righe("", 2, TabellaZone::CutOff, {});
        ASSERT_EQ(r.size(), 3) << cosa;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(r[k].endsWith(QStringLiteral("/e%1").arg(indici[size_t(k)]))) << cosa << " row " << k + 1;
    }
}

} // namespace
} // namespace torvex
