// The speed presets of the second self-adaptation page.
#include "model/PresetVelocita.h"

#include "model/DecodificaVelocitaAuto.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace torvex;

namespace {

// SetUp builds the table on m and then sets every text of AutoAE[11] to AutoAE[14] to "old", so
// any write a preset makes shows up.
struct ParamPreset : ::testing::Test {
    std::unique_ptr<MemoriaCentralina> m = std::make_unique<MemoriaCentralina>();

    void SetUp() override
    {
        TabellaTarature t;
        BaseMapCells c;
        CreoTabellaParametri(*m, t, 0, c);
        for (int k = 11; k <= 14; ++k)
            for (QString& d : m->AutoAE[k].Dato)
                d = QStringLiteral("old");
    }
};

} // namespace

TEST_F(ParamPreset, LevelsWriteTheirThreeValuesIntoTheChosenText)
{
    struct Caso {
        int livello;
        const char* t11;
        const char* t12;
        const char* t13;
    };
    // Levels 0 to 4 write eight-character, right-aligned texts, for example level 2 gives 200, 200
    // and 6. Levels 5 and 6 are accepted but write nothing.
    const Caso casi[] = {
        {0, "     300", "     300", "       2"}, {1, "     250", "     250", "       4"},
        {2, "     200", "     200", "       6"}, {3, "     150", "     150", "       8"},
        {4, "     100", "     100", "      10"}, {5, "old", "old", "old"},
        {6, "old", "old", "old"},
    };
    for (int indice : {0, 1}) {
        for (const Caso& c : casi) {
            // SetUp is run again by hand so each case starts from all-"old" texts.
            SetUp();
            ImpostoPreset(indice, c.livello, *m);
            SCOPED_TRACE(testing::Message() << "level " << c.livello << " index " << indice);
            EXPECT_EQ(m->AutoAE[11].Dato[indice], c.t11);
            EXPECT_EQ(m->AutoAE[12].Dato[indice], c.t12);
            EXPECT_EQ(m->AutoAE[13].Dato[indice], c.t13);
            // The other texts and records stay.
            EXPECT_EQ(m->AutoAE[11].Dato[1 - indice], "old");
            // Index 2 is never chosen by the loop, so it must stay "old" whatever level is set.
            EXPECT_EQ(m->AutoAE[13].Dato[2], "old");
            EXPECT_EQ(m->AutoAE[14].Dato[indice], "old");
            // The preset writes only texts, never the record's address.
            EXPECT_EQ(m->AutoAE[11].Indirizzo, 3798);
        }
    }
}

TEST_F(ParamPreset, OutOfRangeIsAnErrorAndWritesNothing)
{
    // An index of -1 or 2, or a level of -1 or 7, throws std::out_of_range. Level 7 throws, while
    // 5 and 6 above do not.
    const std::pair<int, int> casi[] = {{1, -1}, {1, 7}, {2, 0}, {-1, 3}};
    for (const auto& [indice, livello] : casi) {
        EXPECT_THROW(ImpostoPreset(indice, livello, *m), std::out_of_range);
        for (int k = 11; k <= 13; ++k)
            for (const QString& d : m->AutoAE[k].Dato)
                EXPECT_EQ(d, "old");
    }
}

TEST_F(ParamPreset, ALevelWrittenIsReadBackAsThatLevel)
{
    for (int indice : {0, 1}) {
        // "1" in AutoAE[0] turns self-adaptation on; with it on, each level 0 to 4 written is read
        // back as itself.
        m->AutoAE[0].Dato[indice] = QStringLiteral("       1"); // self-adaptation on
        for (int livello = 0; livello < 5; ++livello) {
            ImpostoPreset(indice, livello, *m);
            EXPECT_EQ(CheVelocitaAutoE(indice, *m), livello) << "index " << indice;
        }
    }
}

TEST_F(ParamPreset, ThresholdsOrSamplesOfDifferentLevelsAreTheInstallersOwn)
{
    m->AutoAE[0].Dato[0] = QStringLiteral("       1");
    for (int k : {11, 12, 13}) {
        ImpostoPreset(0, 1, *m);
        ImpostoPreset(1, 0, *m);
        // Index 1 holds level 0, so copying it puts one level-0 record among level-1 ones. The mix
        // reads as LivelloManuale.
        m->AutoAE[k].Dato[0] = m->AutoAE[k].Dato[1]; // one record of level 0 among level 1
        EXPECT_EQ(CheVelocitaAutoE(0, *m), LivelloManuale) << "record " << k;
    }
    // A level one past either table's end yields an empty result rather than a preset.
    EXPECT_FALSE(PresetDelLivello(int(PresetVelocitaAuto.size())));
    EXPECT_FALSE(CampioniDelLivelloM(int(CampioniPresetM.size())));
}
