// "CONFIG.INI" section "SERIALE", the settings text, the device behind "COMn" and a port
// that cannot be opened.
#include "core/Feedback.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "support/FullDisk.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace torvex;
using torvex::test::TempProgramFolder;

namespace {

struct SerialSettingsTest : ::testing::Test {
    TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    ImpostazioniSeriale seriale;

    QString ini(const char* key) const
    {
        return readProfileString(settings.file("CONFIG.INI"), "SERIALE", key, "<missing>");
    }
};

} // namespace

TEST_F(SerialSettingsTest, MissingFileIsCreatedAndRead)
{
    CreoConfigIni(settings, seriale);
    EXPECT_EQ(ini("COM"), "COM1");
    EXPECT_EQ(ini("BAUD_RATE"), "38400");
    EXPECT_EQ(ini("PARITA"), "Nessuna");
    EXPECT_EQ(ini("BIT_DATI"), "8");
    EXPECT_EQ(ini("BIT_STOP"), "1");
    EXPECT_EQ(TestoImpostazioni(seriale), "38400,N,8,1");
}

TEST_F(SerialSettingsTest, ExistingFileIsNeverChanged)
{
    const QByteArray content = "[SERIALE]\r\nBAUD_RATE=9600\r\n";
    folder.write("CONFIG.INI", content);
    CreoConfigIni(settings, seriale);
    EXPECT_EQ(folder.read("CONFIG.INI"), content);
    // Missing keys take the reader's defaults: 19200 and the parity word "N", which
    // names no parity.
    EXPECT_EQ(seriale.PortaSeriale, "COM1");
    EXPECT_EQ(TestoImpostazioni(seriale), "9600,8,1");
}

TEST_F(SerialSettingsTest, KeysAreReadAsWrittenAndUnusableLineValuesTakeTheDefault)
{
    // A port or speed is kept as written, so a broken one fails to open instead of
    // talking to another device; data and stop bits fall back to their defaults.
    struct Case {
        const char* content;
        const char* porta;
        const char* testo;
    } cases[] = {
        {"", "COM1", "19200,8,1"},
        {"[SERIALE]\nCOM=COM7\nBAUD_RATE=115200\nPARITA= pari \nBIT_DATI=7\nBIT_STOP=2\n", "COM7", "115200,E,7,2"},
        {"[SERIALE]\nPARITA=Dispari\n", "COM1", "19200,O,8,1"},
        {"[SERIALE]\nCOM= COM\nBAUD_RATE=fast\nBIT_DATI=x\nBIT_STOP=\n", "COM", "fast,8,1"},
        {"[SERIALE]\nCOM=COM0\nBAUD_RATE=-5\nBIT_DATI=9\nBIT_STOP=3\n", "COM0", "-5,8,1"},
        {"[SERIALE]\nCOM=COM123\nBIT_STOP=1.5\n", "COM123", "19200,8,2"},
    };
    for (const Case& c : cases) {
        folder.write("CONFIG.INI", c.content);
        LeggoConfigSeriale(settings, seriale);
        EXPECT_EQ(seriale.PortaSeriale, c.porta) << c.content;
        EXPECT_EQ(TestoImpostazioni(seriale), c.testo) << c.content;
    }
}

TEST_F(SerialSettingsTest, PortDeviceFollowsTheProgramFolderEntry)
{
    EXPECT_EQ(DispositivoPorta(settings, "COM1"), "/dev/ttyS0");
    EXPECT_EQ(DispositivoPorta(settings, "COM4"), "/dev/ttyS3");
    ASSERT_TRUE(QFile::link("/dev/null", settings.file("COM4")));
    EXPECT_EQ(DispositivoPorta(settings, "COM4"), "/dev/null");
    EXPECT_EQ(DispositivoPorta(settings, "COM1"), "/dev/ttyS0");
}

TEST_F(SerialSettingsTest, PortThatCannotBeOpenedIsReportedOnce)
{
    settings.ImpostoLingua();
    StatoCollegamento stato;
    Link link(settings, stato);
    // COM9 links to a device that does not exist.
    ASSERT_TRUE(QFile::link(folder.file("no-such-device"), settings.file("COM9")));
    folder.write("CONFIG.INI", "[SERIALE]\nCOM=COM9\n");
    link.LeggoConfigSeriale();
    QStringList shown;
    link.showSystemMessage = [&](const QString& titolo, const QString& testo) { shown << titolo << testo; };
    ScopedBeepCounter beeps;
    EXPECT_TRUE(link.AproSeriale());
    EXPECT_FALSE(link.portaAperta());
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(shown, (QStringList{settings.LeggoTesto("ERRORI", "TITOLO_1"),
                                  settings.LeggoTesto("ERRORI", "ERRORE_2")}));
    EXPECT_FALSE(shown.last().isEmpty());
    // The program runs on without a link: a send is refused, not a crash.
    EXPECT_FALSE(link.ScrivoPorta(TramaIdentificazione()));
}

// The file is created in one replacement: a creation cut short (here by a disk that takes only
// its first line) leaves no file holding some of the keys, which would be kept as it is and read
// 19200 baud for the missing speed; the next start creates it whole.
TEST_F(SerialSettingsTest, ACreationCutShortLeavesNoFileOfSomeKeys)
{
    {
        torvex::test::FullDisk disco(25);
        CreoConfigIni(settings, seriale);
    }
    EXPECT_FALSE(folder.exists("CONFIG.INI"));
    CreoConfigIni(settings, seriale);
    EXPECT_EQ(TestoImpostazioni(seriale), "38400,N,8,1");
}
