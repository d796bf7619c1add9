// The sound cues: recorded in tests, and on the real path skipped without a word where the
// machine has no audio output or the file is missing.
#include "calibration/Suoni.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(SoundCues, PlayingWithoutAudioOrWithoutItsFileNeverFails)
{
    const QString cartella = QStringLiteral(TORVEX_PROGRAM_DIR) + QStringLiteral("/SUONI/");
    Suoni suoni({cartella + QStringLiteral("Suono1Pallino.WAV"), cartella + QStringLiteral("Manca.WAV")});
    for (int i : {0, 1, 1, 0, 7, -1})
        suoni.Play(i);
    QCoreApplication::processEvents();
    std::vector<int> registro;
    suoni.Registro = [&registro](int i) { registro.push_back(i); };
    for (int i : {1, 0, 9})
        suoni.Play(i);
    EXPECT_EQ(registro, (std::vector<int>{1, 0}));
}

} // namespace
} // namespace torvex
