// Recordings under a data card and the lines of the graph buffer files.
#include "LiveFixture.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace torvex::test {
namespace {

class RecordingTest : public LiveFixture {
protected:
    QString FileRegistrazione() const { return QStringLiteral("ARCHIVI/DIR_DATI/FIAT/PUNTO/PROVA1.DAT"); }
    QList<QByteArray> Righe() const
    {
        QList<QByteArray> righe = cartella.read(FileRegistrazione()).split('\n');
        if (!righe.isEmpty() && righe.back().isEmpty())
            righe.pop_back();
        return righe;
    }
};

TEST_F(RecordingTest, RecordingOfTenFramesHasHeadingsAndOneLinePerSample)
{
    ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
    EXPECT_TRUE(live->RegistrazioneInCorso());
    for (int i = 0; i < 10; ++i)
        Frame(CampiTrama());
    EXPECT_FALSE(cartella.exists(FileRegistrazione())) << "written in batches";
    live->ChiudoRegistrazione();
    EXPECT_FALSE(live->RegistrazioneInCorso());

    const QList<QByteArray> righe = Righe();
    ASSERT_EQ(righe.size(), 12);
    EXPECT_EQ(righe[0].size() + 1, 180);
    EXPECT_EQ(righe[1].size() + 1, 316);
    EXPECT_TRUE(righe[0].startsWith("Sample  ;Engine s;;Lambda p;;")) << righe[0].constData();
    EXPECT_TRUE(righe[0].endsWith(";\r"));
    EXPECT_TRUE(righe[1].startsWith("no.     ;rpm     ;rpm     ;mV      ;ADC     ;"));
    for (int i = 2; i < 12; ++i) {
        EXPECT_EQ(righe[i].size() + 1, 248) << i;
        EXPECT_EQ(righe[i].count(';'), 34) << i;
        EXPECT_TRUE(righe[i].endsWith('\r'));
    }
    EXPECT_TRUE(righe[2].startsWith("       1;     850; 850;    1002; 205;")) << righe[2].constData();
    EXPECT_TRUE(righe[11].startsWith("      10;"));
}

TEST_F(RecordingTest, FullBufferWritesAndTheRestFollowsWithoutHeadings)
{
    ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
    for (int i = 0; i < 242; ++i)
        Frame(CampiTrama());
    EXPECT_EQ(Righe().size(), 2 + 241);
    for (int i = 0; i < 5; ++i)
        Frame(CampiTrama());
    live->ChiudoRegistrazione();
    const QList<QByteArray> righe = Righe();
    ASSERT_EQ(righe.size(), 2 + 247);
    EXPECT_TRUE(righe[2 + 241].startsWith("     242;"));
    EXPECT_EQ(cartella.read(FileRegistrazione()).count("Sample  ;"), 1);
}

TEST_F(RecordingTest, ExistingFileGetsNoHeadings)
{
    ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
    Frame(CampiTrama());
    cartella.write(FileRegistrazione(), "earlier\r\n");
    live->ChiudoRegistrazione();
    const QList<QByteArray> righe = Righe();
    ASSERT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[0], "earlier\r");
}

TEST_F(RecordingTest, StartingDeletesAnOlderFileOfTheCard)
{
    cartella.write(FileRegistrazione(), "old\r\n");
    ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
    EXPECT_FALSE(cartella.exists(FileRegistrazione()));
}

TEST_F(RecordingTest, NamesThatLeaveTheArchiveAreRefused)
{
    const std::array<const char*, 3> buoni{"FIAT", "PUNTO", "PROVA1"};
    // Names another platform cannot hold count too: a device name, a drive, wildcards.
    for (const char* cattivo : {"", "  ", "..", "../x", "a/b", "a\\b", "x..y", "CON", "C:", "a*", "a|b"}) {
        for (int campo = 0; campo < 3; ++campo) {
            auto nomi = buoni;
            nomi[size_t(campo)] = cattivo;
            EXPECT_FALSE(live->AvvioRegistrazione(nomi[0], nomi[1], nomi[2])) << cattivo << " in field " << campo;
            EXPECT_FALSE(live->RegistrazioneInCorso());
        }
    }
    EXPECT_FALSE(cartella.exists("ARCHIVI/DIR_DATI/FIAT/x.DAT"));
    EXPECT_FALSE(cartella.exists("ARCHIVI/x"));
}

TEST_F(RecordingTest, WriteFailureStopsTheRecordingAndSaysSo)
{
    QStringList messaggi;
    int chiudiFile = 0;
    live->Agganci.MostroErrore = [&](const QString& t) { messaggi << t; };
    live->Agganci.PremoChiudiFile = [&] { ++chiudiFile; };
    for (bool pieno : {true, false}) {
        SCOPED_TRACE(pieno ? "full buffer" : "closing");
        messaggi.clear();
        chiudiFile = 0;
        ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
        // The card's folder disappears and a file stands in its way.
        QDir(cartella.file("ARCHIVI/DIR_DATI/FIAT")).removeRecursively();
        cartella.write("ARCHIVI/DIR_DATI/FIAT", "not a folder");
        for (int i = 0; i < (pieno ? 242 : 3); ++i)
            Frame(CampiTrama());
        if (!pieno)
            live->ChiudoRegistrazione();
        EXPECT_FALSE(live->RegistrazioneInCorso());
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("The recording could not be written")));
        EXPECT_EQ(chiudiFile, 1);
        QFile::remove(cartella.file("ARCHIVI/DIR_DATI/FIAT"));
    }
}

TEST_F(RecordingTest, EmptyingTheChartsEndsTheRecordingWithItsRest)
{
    int chiudiFile = 0;
    live->Agganci.PremoChiudiFile = [&] { ++chiudiFile; };
    ASSERT_TRUE(live->AvvioRegistrazione("FIAT", "PUNTO", "PROVA1"));
    for (int i = 0; i < 4; ++i)
        Frame(CampiTrama());
    live->SalvoCampioniGrafico();
    ASSERT_TRUE(cartella.exists(NomeFileGrafico));
    live->ChiudoGrafico();
    EXPECT_FALSE(live->RegistrazioneInCorso());
    EXPECT_EQ(Righe().size(), 2 + 4);
    EXPECT_EQ(chiudiFile, 1);
    EXPECT_FALSE(cartella.exists(NomeFileGrafico));
    EXPECT_FALSE(cartella.exists(NomeFileGraficoU));
    Frame(CampiTrama());
    EXPECT_EQ(Ultimo().Tempo, 1) << "the next sample is number 1";
}

// Samples da to a, channel 0 showing ten times the sample number, into the buffer files.
bool ScrivoCampioni(BufferCampioni& b, int da, int a)
{
    for (int t = da; t <= a; ++t) {
        Campione c;
        c.Tempo = t;
        c.Valore[0] = QStringLiteral("%1").arg(t * 10, 8);
        b.AggiungoCampione(c);
    }
    return b.SalvoCampioniGrafico();
}

// The points of channel 0 that a redraw of the whole display file reads back, newest first.
std::vector<QPointF> PuntiLetti(const BufferCampioni& b)
{
    std::vector<QPointF> punti;
    b.LeggoCampioniGrafico(0, {0, -1, -1, -1}, 0, [&](int, QPointF, QPointF a) { punti.push_back(a); },
                           [&](int, QPointF p) { punti.push_back(p); });
    return punti;
}

TEST(GraphFileRedraw, NewestFirstWithGapsAtValuesThatAreNoNumber)
{
    TempProgramFolder cartella(false);
    DescrizioniCanali descrizioni;
    BufferCampioni b(cartella.path(), descrizioni);
    for (int t = 1; t <= 6; ++t) {
        Campione c;
        c.Tempo = t;
        c.Valore[0] = t == 4 ? QStringLiteral("********") : QStringLiteral("%1").arg(t * 10, 8);
        b.AggiungoCampione(c);
    }
    b.SalvoCampioniGrafico();
    b.OrigineTempo = 1;
    std::vector<QString> tratti;
    b.LeggoCampioniGrafico(
        0, {0, -1, -1, -1}, 3,
        [&](int k, QPointF da, QPointF a) {
            tratti.push_back(QStringLiteral("%1:L%2,%3-%4,%5").arg(k).arg(da.x()).arg(da.y()).arg(a.x()).arg(a.y()));
        },
        [&](int k, QPointF p) { tratti.push_back(QStringLiteral("%1:P%2,%3").arg(k).arg(p.x()).arg(p.y())); });
    // 6 and 5 joined, 4 skipped, 3 a single point, then 2 (left of the window start 3)
    // joined to it and the reading stops.
    EXPECT_EQ(tratti, (std::vector<QString>{"0:P5,60", "0:L5,60-4,50", "0:P2,30", "0:L2,30-1,20"}));
    EXPECT_EQ(b.NumCampioni, -1);
}

// The buffer files are kept open between writes: emptying the charts must still leave only
// what comes after it, in the files and in what a redraw reads back.
TEST(GraphFileRedraw, AfterEmptyingOnlyTheNewSamplesAreWrittenAndRead)
{
    TempProgramFolder cartella(false);
    DescrizioniCanali descrizioni;
    BufferCampioni b(cartella.path(), descrizioni);
    auto aggiungo = [&](int da, int a) { ASSERT_TRUE(ScrivoCampioni(b, da, a)); };
    auto letti = [&] { return PuntiLetti(b); };
    aggiungo(1, 3);
    aggiungo(4, 5); // appended to the open files
    EXPECT_EQ(letti().size(), 5u);
    EXPECT_EQ(QFileInfo(b.FileGrafico(1)).size(), 5 * LunghezzaRigaGrafico);

    b.SvuotoGrafico();
    EXPECT_FALSE(QFile::exists(b.FileGrafico(0)));
    EXPECT_FALSE(QFile::exists(b.FileGrafico(1)));
    aggiungo(1, 2);
    EXPECT_EQ(QFileInfo(b.FileGrafico(0)).size(), 2 * LunghezzaRigaGrafico);
    EXPECT_EQ(QFileInfo(b.FileGrafico(1)).size(), 2 * LunghezzaRigaGrafico);
    EXPECT_EQ(letti(), (std::vector<QPointF>{{2, 20}, {1, 10}}));
}

// A disk that fills up in the middle of a write: the samples after it, written once the disk
// has room again, are read back in their places instead of off by the part line left.
TEST(GraphFileRedraw, AWriteTheDiskCannotFinishLeavesNoPartOfALine)
{
    TempProgramFolder cartella(false);
    DescrizioniCanali descrizioni;
    BufferCampioni b(cartella.path(), descrizioni);
    ASSERT_TRUE(ScrivoCampioni(b, 1, 3));
    {
        FullDisk disco(5 * LunghezzaRigaGrafico + 20);  // room for 2 of the 5 lines, and a part
        EXPECT_FALSE(ScrivoCampioni(b, 4, 8));
    }
    for (int m : {0, 1})
        EXPECT_EQ(QFileInfo(b.FileGrafico(m)).size(), 5 * LunghezzaRigaGrafico) << m;
    ASSERT_TRUE(ScrivoCampioni(b, 9, 10));
    EXPECT_EQ(PuntiLetti(b), (std::vector<QPointF>{{10, 100}, {9, 90}, {5, 50}, {4, 40}, {3, 30}, {2, 20}, {1, 10}}));
}

TEST(GraphFileLines, FixedFieldsOfBothFiles)
{
    Campione c;
    c.Tempo = 123456789;
    c.Valore[0] = QStringLiteral("    2499");
    c.Grezzo[0] = QStringLiteral(" 123");
    c.Valore[16] = QStringLiteral("********");
    c.Grezzo[16] = QStringLiteral("****");
    // A text wider than its field is cut and one outside ASCII takes a byte a character, so
    // the line keeps its length and the fields after it their offsets.
    c.Valore[1] = QStringLiteral("123456789");
    c.Grezzo[1] = QStringLiteral("65535");
    c.Valore[2] = QStringLiteral("20 \u00B0C");
    c.Grezzo[2] = QStringLiteral("\u00B0");
    const QByteArray v = RigaGrafico(c, false);
    const QByteArray g = RigaGrafico(c, true);
    EXPECT_EQ(v.size(), LunghezzaRigaGrafico);
    EXPECT_EQ(g.size(), LunghezzaRigaGrafico);
    EXPECT_EQ(v.left(16), "23456789    2499") << "the last 8 digits of the sample number";
    EXPECT_EQ(g.mid(8, 8), "     123");
    EXPECT_EQ(v.mid(8 + 8 * 16, 10), "********\r\n");
    EXPECT_EQ(g.mid(8 + 8 * 16, 10), "    ****\r\n");
    EXPECT_EQ(v.mid(16, 16), QByteArray("12345678" "20 \xB0" "C   "));
    EXPECT_EQ(g.mid(16, 16), QByteArray("    6553" "    \xB0" "   "));
    EXPECT_EQ(RigaRegistrazione(c).size(), 248);
}

} // namespace
} // namespace torvex::test
