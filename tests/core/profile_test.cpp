#include "core/Profile.h"
#include "core/SaveFile.h"

#include "support/FullDisk.h"
#include "support/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using torvex::readProfileString;
using torvex::writeProfileString;
using torvex::test::TempProgramFolder;

namespace {

const QByteArray kSample =
    "; settings of the workshop PC\r\n"
    "[Impostazioni]\r\n"
    "  Lingua = ITALIANO  \r\n"
    "Quoted=\"  with blanks  \"\r\n"
    "Single='x'\r\n"
    "Unmatched=\"abc\r\n"
    "Empty=\r\n"
    "\r\n"
    "[GRAFICI]\r\n"
    "Grafico_1=0\r\n"
    "[impostazioni]\r\n"
    "Lingua=SECOND\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsValuesLikeThePlatform)
{
    TempProgramFolder folder(false);
    folder.write("S.INI", kSample);
    const ReadCase& c = GetParam();
    EXPECT_EQ(readProfileString(folder.file("S.INI"), c.section, c.key, c.def), QString::fromUtf8(c.expected));
    // The indexed reading of the language file finds the same.
    torvex::ProfileIndex indice;
    EXPECT_EQ(indice.read(folder.file("S.INI"), c.section, c.key, c.def), QString::fromUtf8(c.expected));
}

TEST(ProfileIndex, FindsEveryShippedTextAsTheFileReadingDoes)
{
    for (const char* lingua : {"INGLESE.LNG", "ITALIANO.LNG"}) {
        const QString file = QStringLiteral(TORVEX_SOURCE_DIR "/lang/") + QLatin1String(lingua);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << lingua;
        torvex::ProfileIndex indice;
        QString sezione;
        int chiavi = 0;
        for (const QString& riga : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QString r = riga.trimmed();
            if (r.startsWith(u'[') && r.endsWith(u']')) {
                sezione = r.mid(1, r.size() - 2);
            } else if (r.contains(u'=') && !sezione.isEmpty()) {
                const QString chiave = r.section(u'=', 0, 0);
                ASSERT_EQ(indice.read(file, sezione, chiave, "?"), readProfileString(file, sezione, chiave, "?"))
                    << lingua << " " << sezione.toStdString() << " " << chiave.toStdString();
                ++chiavi;
            }
        }
        EXPECT_GT(chiavi, 200) << lingua;
    }
}

TEST(ProfileIndex, SeesTheFileChangeOrDisappear)
{
    TempProgramFolder folder(false);
    folder.write("L.LNG", "[A]\r\nK=uno\r\n");
    torvex::ProfileIndex indice;
    EXPECT_EQ(indice.read(folder.file("L.LNG"), "A", "K", "d"), "uno");
    folder.write("L.LNG", "[A]\r\nK=due\r\n"); // same size
    QFile f(folder.file("L.LNG"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(indice.read(folder.file("L.LNG"), "A", "K", "d"), "due");
    QFile::remove(folder.file("L.LNG"));
    EXPECT_EQ(indice.read(folder.file("L.LNG"), "A", "K", "d"), "d");
}

// Two contents of the same size written within one millisecond, which a modification time
// kept to the millisecond does not tell apart: the second is read, whether it was written in
// place or put in the file's place by a whole-file write.
TEST(ProfileIndex, SeesASameSizeRewriteWithinOneMillisecond)
{
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced whole");
        TempProgramFolder folder(false);
        const QString file = folder.file("L.LNG");
        folder.write("L.LNG", "[A]\r\nK=uno\r\n");
        struct stat first{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &first), 0);
        torvex::ProfileIndex indice;
        EXPECT_EQ(indice.read(file, "A", "K", "d"), "uno");
        if (inPlace)
            folder.write("L.LNG", "[A]\r\nK=due\r\n");
        else
            ASSERT_EQ(torvex::ScrivoFileIntero(file, "[A]\r\nK=due\r\n"), torvex::SaveResult::Saved);
        // The first write's modification time, to the nanosecond.
        const timespec times[2] = {first.st_atim, first.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        EXPECT_EQ(indice.read(file, "A", "K", "d"), "due");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::Values(
    ReadCase{"IMPOSTAZIONI", "LINGUA", "d", "ITALIANO"},        // names match regardless of case, blanks trimmed
    ReadCase{"impostazioni", "quoted", "d", "  with blanks  "}, // matching quotes removed, inside kept
    ReadCase{"IMPOSTAZIONI", "Single", "d", "x"},
    ReadCase{"IMPOSTAZIONI", "Unmatched", "d", "\"abc"},
    ReadCase{"IMPOSTAZIONI", "Empty", "d", ""},                 // present but empty: not the default
    ReadCase{"IMPOSTAZIONI", "Missing", "dflt", "dflt"},
    ReadCase{"NOSECTION", "Lingua", "dflt", "dflt"},
    ReadCase{"GRAFICI", "Lingua", "dflt", "dflt"},              // keys stay inside their section
    ReadCase{"GRAFICI", "Grafico_1", "-1", "0"}));

TEST(Profile, MissingOrUnreadableFileGivesTheDefault)
{
    TempProgramFolder folder(false);
    EXPECT_EQ(readProfileString(folder.file("NONE.INI"), "A", "B", "def"), "def");
    EXPECT_EQ(readProfileString(folder.path(), "A", "B", "def"), "def"); // a folder, not a file
    folder.write("LOCKED.INI", "[A]\nB=value\n");
    QFile::setPermissions(folder.file("LOCKED.INI"), QFileDevice::WriteOwner);
    if (!QFile(folder.file("LOCKED.INI")).open(QIODevice::ReadOnly)) { // root reads anyway
        EXPECT_EQ(readProfileString(folder.file("LOCKED.INI"), "A", "B", "def"), "def");
    }
}

TEST(Profile, ValuesAndDefaultsAreCutTo254Characters)
{
    TempProgramFolder folder(false);
    const QByteArray longValue(300, 'x');
    folder.write("L.INI", "[A]\nK=" + longValue + "\n");
    EXPECT_EQ(readProfileString(folder.file("L.INI"), "A", "K", ""), QString(254, 'x'));
    EXPECT_EQ(readProfileString(folder.file("L.INI"), "A", "none", QString(300, 'd')), QString(254, 'd'));
    folder.write("E.INI", "[A]\nK=" + QByteArray(254, 'y') + "\n");
    EXPECT_EQ(readProfileString(folder.file("E.INI"), "A", "K", "").size(), 254);
}

TEST(Profile, ReadsWindows1252AndUtf8Files)
{
    TempProgramFolder folder(false);
    folder.write("OLD.LNG", "[T]\nK=Perch\xE9 \x80 \x93ok\x94\n");
    EXPECT_EQ(readProfileString(folder.file("OLD.LNG"), "T", "K", ""), QString::fromUtf8("Perché € “ok”"));
    folder.write("NEW.LNG", "\xEF\xBB\xBF[T]\nK=Perch\xC3\xA9\n");
    EXPECT_EQ(readProfileString(folder.file("NEW.LNG"), "T", "K", ""), QString::fromUtf8("Perché"));
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

// The case's name in the test list, not a dump of its bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust)
{
    TempProgramFolder folder(false);
    const WriteCase& c = GetParam();
    if (!c.before.isNull())
        folder.write("W.INI", c.before);
    EXPECT_TRUE(writeProfileString(folder.file("W.INI"), c.section, c.key, c.value));
    EXPECT_EQ(folder.read("W.INI"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, ::testing::Values(
    WriteCase{"CreatesFile", QByteArray(), "S", "K", "v", "[S]\r\nK=v\r\n"},
    WriteCase{"ReplacesInPlace",
              "; top\n[A]\nx=1\n  KEY = old  \ny=2\n[B]\nKEY=b\n", "a", "key", "new",
              "; top\n[A]\nx=1\nKEY=new\ny=2\n[B]\nKEY=b\n"},
    WriteCase{"AppendsAtEndOfSectionBeforeBlankLines",
              "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
              "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
    WriteCase{"AppendsToLastSectionWithoutFinalNewline",
              "[A]\nx=1", "A", "z", "3", "[A]\nx=1\nz=3\n"},
    WriteCase{"AddsSectionAtEnd",
              "[A]\r\nx=1\r\n", "New", "k", "", "[A]\r\nx=1\r\n[New]\r\nk=\r\n"},
    // A file cut short between CR and LF: what follows starts a line of its own.
    WriteCase{"AddsSectionAfterALastLineCutBeforeItsLineFeed",
              "[A]\r\nx=1\r", "New", "k", "v", "[A]\r\nx=1\r\n[New]\r\nk=v\r\n"},
    WriteCase{"AppendsToAOneLineFileCutBeforeItsLineFeed",
              "[A]\r", "A", "k", "v", "[A]\r\nk=v\r\n"},
    WriteCase{"EmptySectionGetsItsFirstKey",
              "[A]\n[B]\nx=1\n", "A", "k", "v", "[A]\nk=v\n[B]\nx=1\n"},
    WriteCase{"KeepsWindows1252",
              "[A]\nt=\xE8\nk=1\n", "A", "k", "\xC3\xA0", "[A]\nt=\xE8\nk=\xE0\n"},
    WriteCase{"KeepsUtf8WithBom",
              "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "\xC3\xA0", "\xEF\xBB\xBF[A]\nk=\xC3\xA0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Profile, KeysAppendedInTheOrderWritten)
{
    TempProgramFolder folder(false);
    const QString f = folder.file("O.INI");
    for (const char* k : {"c", "a", "b"})
        writeProfileString(f, "S", k, k);
    writeProfileString(f, "S", "A", "again"); // replaces, does not move
    EXPECT_EQ(folder.read("O.INI"), "[S]\r\nc=c\r\na=again\r\nb=b\r\n");
}

// What the program writes it must read back as written, whatever characters an installer uses,
// in a new (UTF-8) file and in an old one kept in the Windows code page, and without disturbing
// the keys around it. The reading trims blanks and takes off a pair of quotes: such a value is
// written quoted. A line end has no place in a line: it is refused and the file left alone.
TEST(Profile, WrittenValuesReadBackAsWrittenBesideTheirNeighbours)
{
    const QString valori[] = {
        QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("  "), QStringLiteral("\"RPM\""),
        QStringLiteral("'MAP'"), QStringLiteral("\"x'"), QStringLiteral("\""), QStringLiteral("' both '"),
        QStringLiteral("a=b;c,d#e[f]g\\h/i"), QStringLiteral(";x"), QStringLiteral("[S]"), QString::fromUtf8("Perché €"),
        QString(), QString(254, u'w'), QStringLiteral("\"") + QString(252, u'q') + QStringLiteral("\""),
    };
    for (const QByteArray& inizio : {QByteArray(), QByteArray("[S]\r\nA=\xE8\r\nK=old\r\nZ=2\r\n[T]\r\nK=t\r\n")}) {
        for (const QString& v : valori) {
            TempProgramFolder folder(false);
            const QString f = folder.file("R.INI");
            if (!inizio.isNull())
                folder.write("R.INI", inizio);
            ASSERT_TRUE(writeProfileString(f, "S", "K", v)) << v.toStdString();
            EXPECT_EQ(readProfileString(f, "S", "K", "?"), v) << v.toStdString();
            torvex::ProfileIndex indice;
            EXPECT_EQ(indice.read(f, "S", "K", "?"), v) << v.toStdString();
            if (!inizio.isNull()) {
                EXPECT_EQ(readProfileString(f, "S", "A", "?"), QString::fromUtf8("è")) << v.toStdString();
                EXPECT_EQ(readProfileString(f, "S", "Z", "?"), "2") << v.toStdString();
                EXPECT_EQ(readProfileString(f, "T", "K", "?"), "t") << v.toStdString();
            }
        }
    }
    TempProgramFolder folder(false);
    const QByteArray prima = "[S]\r\nK=old\r\nZ=2\r\n";
    folder.write("R.INI", prima);
    for (const char* v : {"RPM\r\nMAP", "a\n[T]", "a\rb"}) {
        EXPECT_FALSE(writeProfileString(folder.file("R.INI"), "S", "K", v)) << v;
        EXPECT_FALSE(writeProfileString(folder.file("R.INI"), "S", v, "x")) << v;
        EXPECT_EQ(folder.read("R.INI"), prima) << v;
    }
}

TEST(Profile, UnwritableTargetReportsFailureAndChangesNothing)
{
    TempProgramFolder folder(false);
    EXPECT_FALSE(writeProfileString(folder.file("NODIR/W.INI"), "S", "K", "v"));
    EXPECT_FALSE(folder.exists("NODIR/W.INI"));
    EXPECT_FALSE(writeProfileString(folder.path(), "S", "K", "v")); // a folder
}

// A disk that takes only part of the new text: the settings stay as they were, and the
// write says it failed instead of putting a cut file in their place.
TEST(Profile, AWriteTheDiskTakesOnlyInPartChangesNothing)
{
    TempProgramFolder folder(false);
    folder.write("W.INI", kSample);
    {
        torvex::test::FullDisk disco(kSample.size());
        EXPECT_FALSE(writeProfileString(folder.file("W.INI"), "Nuova", "Chiave", QString(40, u'x')));
    }
    EXPECT_EQ(folder.read("W.INI"), kSample);
    // Nor is the copy the new text went to left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"W.INI"});
}

// A settings file reached through a link (kept elsewhere by the installer) is replaced where the
// link leads, with the rights it had; the link stays a link.
TEST(Profile, AWriteThroughALinkReplacesTheFileItLeadsToAndKeepsItsRights)
{
    TempProgramFolder folder(false);
    QTemporaryDir altrove;
    const QString vero = altrove.filePath("W.INI");
    {
        QFile f(vero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSample);
    }
    const auto diritti = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(vero, diritti));
    ASSERT_TRUE(QFile::link(vero, folder.file("W.INI")));

    ASSERT_TRUE(writeProfileString(folder.file("W.INI"), "SERIALE", "COM", "COM7"));
    EXPECT_TRUE(QFileInfo(folder.file("W.INI")).isSymLink());
    EXPECT_EQ(readProfileString(vero, "SERIALE", "COM", ""), "COM7");
    // The owner's, group's and others' bits (the toolkit adds the current user's beside them).
    const auto tutti = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(vero) & tutti, diritti);
    EXPECT_EQ(QDir(altrove.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"W.INI"});
}

// A settings write ended before its copy took the file's place (the program killed, the power
// cut) leaves that copy beside the file: the names the write makes are those the start-up
// recognises and removes, and no other name in the folder goes with them.
TEST(Profile, TheCopyASettingsWriteMakesIsRecognisedAndOnlyItIsRemoved)
{
    TempProgramFolder folder(false);
    folder.write("CONFIG.INI", kSample);
    const int avvisi = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(avvisi, 0);
    ASSERT_GE(inotify_add_watch(avvisi, QFile::encodeName(folder.path()).constData(), IN_CREATE), 0);
    ASSERT_TRUE(writeProfileString(folder.file("CONFIG.INI"), "SERIALE", "COM", "COM2"));
    QStringList creati;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(avvisi, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* evento = reinterpret_cast<const inotify_event*>(buffer + at);
            if (evento->len > 0)
                creati << QFile::decodeName(evento->name);
            at += ssize_t(sizeof(inotify_event) + evento->len);
        }
    }
    close(avvisi);
    ASSERT_FALSE(creati.isEmpty()) << "the write made no copy beside the file";
    for (const QString& nome : creati)
        EXPECT_EQ(torvex::SaveFileTarget(nome), "CONFIG.INI");

    const struct {
        const char* name;
        bool goes;
    } cases[] = {
        {".CONFIG.INI.aBc12F.torvex-write", true}, {".config.ini.QWErty.torvex-write", true},
        {".TORVX.INI.zz9Zzz.torvex-write", true},  {".XCONFIG.INI.aBc12F.torvex-write", true},
        {".SWS19.ULP.000000.torvex-write", true},
        // The installer's own copies, named by hand in any letter case and length: a name's look
        // never makes a file the program's.
        {"CONFIG.INI.backup", false}, {"CONFIG.INI.BACKUP", false}, {"CONFIG.INI.BackUp", false},
        {"CONFIG.INI.myCopy", false}, {"CONFIG.INI.oldCfg", false}, {"CONFIG.INI.SaveAs", false},
        {"TORVX.INI.OldVer", false},  {"TORVX.INI.Before", false},  {"CONFIG.INI.aBcDeF", false},
        {"CONFIG.INI.x", false},      {"CONFIG.INI.OLD", false},    {"CONFIG.INI.abc123", false},
        {"CONFIG.INI.aBcDeFg", false}, {"CONFIG.INI", false},
        // Near the program's copy, yet not it.
        {"CONFIG.INI.aBc12F.torvex-write", false}, {".CONFIG.INI.aBc12.torvex-write", false},
        {".CONFIG.INI.aBc12F.torvex-writ", false}, {".CONFIG.INI.aBc12F.torvex-write.bak", false},
        {".CONFIG.INI.aBc12F.torvex-wrott", false}, // the length of the program's copy, another tail
        {".CONFIG.INI.aBc-2F.torvex-write", false}, {"..aBc12F.torvex-write", false},
        // Below the folder, only where asked.
        {"ARCHIVI/.A1.QVN.aBc12F.torvex-write", false},
    };
    folder.write("CONFIG.INI", kSample);
    for (const auto& c : cases)
        folder.write(c.name, "x");
    torvex::RemoveSaveFileTemporaries(folder.path(), false);
    for (const auto& c : cases)
        EXPECT_EQ(folder.exists(c.name), !c.goes) << c.name;
    torvex::RemoveSaveFileTemporaries(folder.path(), true);
    EXPECT_FALSE(folder.exists("ARCHIVI/.A1.QVN.aBc12F.torvex-write"));
    EXPECT_TRUE(folder.exists("CONFIG.INI.aBcDeF"));
}

} // namespace
