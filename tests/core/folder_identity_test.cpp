// Folders found by what they are: a path, however written, against a few folders known by
// identity; on a disk that folds letter case, by the spelling its listing holds.
#include "core/FolderIdentity.h"
#include "core/SaveFile.h"

#include "support/PrivateMount.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace torvex {
namespace {

// Under the root: the folder F with F/SUB, F/LINK a link to the folder O beside it (with O/X),
// and L a link to F/SUB. F and what F/LINK leads to are the folders looked for. The paths are
// taken as the file system walks them, never as text.
TEST(FolderIdentity, APathLiesInAFolderAsTheFileSystemWalksIt)
{
    QTemporaryDir radice;
    const auto sotto = [&](const QString& p) { return radice.path() + u'/' + p; };
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("F/SUB"))));
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("O/X"))));
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("A"))));
    ASSERT_TRUE(QFile::link(sotto(QStringLiteral("O")), sotto(QStringLiteral("F/LINK"))));
    ASSERT_TRUE(QFile::link(sotto(QStringLiteral("F/SUB")), sotto(QStringLiteral("L"))));
    const QList<FolderIdentity> cercate = {*IdentityOfFolder(sotto(QStringLiteral("F"))),
                                           *IdentityOfFolder(sotto(QStringLiteral("F/LINK")))};
    const struct {
        const char* percorso;
        bool dentro;
    } casi[] = {
        {"F", true},
        {"F/", true},
        {"F/SUB/NOT/MADE/YET", true},
        {"L", true},
        // ".." after a link is the folder above the one the link leads to.
        {"L/..", true},
        {"A/../F/SUB", true},
        // A folder looked for through its link is the folder it leads to, with what lies inside.
        {"O", true},
        {"O/X/NEW", true},
        {"A", false},
        {"A/NEW", false},
        {"F/SUB/../../A", false},
        {"", false},
    };
    for (const auto& c : casi) {
        const QString percorso = *c.percorso ? sotto(QLatin1String(c.percorso)) : QString();
        EXPECT_EQ(LiesInAny(percorso, cercate), c.dentro) << c.percorso;
    }
    // The root above them all is in none; no folder looked for, nothing lies in one.
    EXPECT_FALSE(LiesInAny(radice.path(), cercate));
    EXPECT_FALSE(LiesInAny(sotto(QStringLiteral("F")), {}));
    EXPECT_FALSE(IdentityOfFolder(sotto(QStringLiteral("MISSING"))).has_value());
}

// A disk that folds letter case as a user-space driver may: every spelling of a name reaches the
// folder, and every spelling but the listed one has an inode of its own. It stands on real
// folders under a root, whose names are the listed spellings.
class FoldingDisk : public DiskView {
public:
    explicit FoldingDisk(const QString& radice) : radice_(DiskView::resolved(radice)) {}

    std::optional<FolderIdentity> folder(const QString& path) const override
    {
        if (!onIt(path))
            return DiskView::folder(path);
        const QString reale = listed(path);
        auto id = DiskView::folder(reale);
        if (id && reale != QDir::cleanPath(path))
            id->inode += 1'000'000'000ull + qHash(path);
        return id;
    }
    QString resolved(const QString& path) const override
    {
        // The driver resolves no letter case: the path keeps the spelling it was given.
        return onIt(path) ? (folder(path) ? QDir::cleanPath(path) : QString()) : DiskView::resolved(path);
    }
    QStringList entries(const QString& cartella) const override
    {
        return DiskView::entries(onIt(cartella) ? listed(cartella) : cartella);
    }

private:
    bool onIt(const QString& path) const
    {
        const QString p = QDir::cleanPath(path);
        return p == radice_ || p.startsWith(radice_ + u'/');
    }
    // The path in the spellings the folders list (each name as given where none matches).
    QString listed(const QString& path) const
    {
        QString reale = radice_;
        for (const QString& nome : QDir::cleanPath(path).mid(radice_.size()).split(u'/', Qt::SkipEmptyParts)) {
            QString voce = nome;
            for (const QString& v : DiskView::entries(reale)) {
                if (v.compare(nome, Qt::CaseInsensitive) == 0)
                    voce = v;
            }
            reale += u'/' + voce;
        }
        return reale;
    }

    QString radice_;
};

// On such a disk the program folder "V/mappe_cilindrate" is also "V/MAPPE_CILINDRATE": a maps
// backup to "V" would write, and delete, there. The listed spelling is what is compared, on
// either side; a name the disk does not hold in any spelling stays as it is.
TEST(FolderIdentity, OnADiskThatFoldsLetterCaseTheListedSpellingIsTheFolder)
{
    QTemporaryDir radice;
    const QString v = radice.filePath(QStringLiteral("V"));
    const struct {
        const char* programma;  // the program folder, as made under V
        const char* comeDetto;  // the program folder as the program was started with it
        const char* percorso;   // the path checked, under V
        bool dentro;
    } casi[] = {
        {"mappe_cilindrate", "mappe_cilindrate", "MAPPE_CILINDRATE", true},
        {"mappe_cilindrate", "mappe_cilindrate", "Mappe_Cilindrate/VECCHIE", true},
        {"archivi", "archivi", "ARCHIVI", true},
        {"software", "software", "SOFTWARE", true},
        {"mappe_cilindrate", "MAPPE_CILINDRATE", "mappe_cilindrate", true},
        {"Software", "SOFTWARE", "software/NEW", true},
        {"archivi", "archivi", "SOFTWARE", false},
        {"archivi", "ARCHIVI", "ARCHIVIO", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " as " + c.comeDetto + ", " + c.percorso);
        ASSERT_TRUE(QDir(v).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(v + u'/' + QLatin1String(c.programma)));
        FoldingDisk disco(radice.path());
        const QString programma = v + u'/' + QLatin1String(c.comeDetto);
        // The disk answers to every spelling, each with its own number.
        ASSERT_TRUE(disco.folder(programma).has_value());
        const QList<FolderIdentity> cercate = {*IdentityOfFolder(programma, disco)};
        EXPECT_EQ(LiesInAny(v + u'/' + QLatin1String(c.percorso), cercate, disco), c.dentro);
    }
}

// Where the disk tells spellings apart, its folders are never listed: the check costs the same
// whatever they hold.
TEST(FolderIdentity, AnOrdinaryDiskIsNeverListed)
{
    struct Counting : DiskView {
        QStringList entries(const QString& cartella) const override
        {
            ++listings;
            return DiskView::entries(cartella);
        }
        mutable int listings = 0;
    } disco;
    QTemporaryDir radice;
    ASSERT_TRUE(QDir().mkpath(radice.filePath(QStringLiteral("P/archivi"))));
    const QList<FolderIdentity> cercate = {*IdentityOfFolder(radice.filePath(QStringLiteral("P")), disco)};
    EXPECT_TRUE(LiesInAny(radice.filePath(QStringLiteral("P/archivi/NEW")), cercate, disco));
    EXPECT_FALSE(LiesInAny(radice.filePath(QStringLiteral("ARCHIVI")), cercate, disco));
    EXPECT_EQ(disco.listings, 0);
}

// Each file system numbers its own files, two fresh ones alike: the same inode number on two of
// them is two files and two folders. Neither folder lies in the other, and a copy from one onto
// the other is made, not skipped as a file copied onto itself.
TEST(FolderIdentity, TheSameInodeOnTwoFileSystemsIsTwoEntries)
{
    QTemporaryDir radice;
    const QString a = radice.filePath(QStringLiteral("a"));
    const QString b = radice.filePath(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    test::PrivateMount primo({}, a, test::PrivateMount::NewFileSystem);
    test::PrivateMount secondo({}, b, test::PrivateMount::NewFileSystem);
    if (!primo.made() || !secondo.made())
        GTEST_SKIP() << "no file system can be mounted here";
    for (const QString& cartella : {a, b}) {
        ASSERT_TRUE(QDir().mkpath(cartella + QStringLiteral("/ARCHIVI")));
        QFile f(cartella + QStringLiteral("/ARCHIVI/A1.QVN"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cartella == a ? "image a" : "image b");
    }
    const QString fileA = a + QStringLiteral("/ARCHIVI/A1.QVN");
    const QString fileB = b + QStringLiteral("/ARCHIVI/A1.QVN");
    struct stat sa{}, sb{};
    ASSERT_EQ(::stat(QFile::encodeName(fileA).constData(), &sa), 0);
    ASSERT_EQ(::stat(QFile::encodeName(fileB).constData(), &sb), 0);
    if (sa.st_ino != sb.st_ino)
        GTEST_SKIP() << "this system numbers files across its file systems";

    EXPECT_FALSE(SameEntry(fileA, fileB));
    EXPECT_FALSE(SameEntry(a + QStringLiteral("/ARCHIVI"), b + QStringLiteral("/ARCHIVI")));
    for (const char* sotto : {"", "/ARCHIVI"}) {
        SCOPED_TRACE(sotto);
        const auto idA = IdentityOfFolder(a + QLatin1String(sotto));
        const auto idB = IdentityOfFolder(b + QLatin1String(sotto));
        ASSERT_TRUE(idA && idB);
        EXPECT_EQ(idA->inode, idB->inode);
        EXPECT_NE(*idA, *idB);
        EXPECT_FALSE(LiesInAny(b + QLatin1String(sotto), {*idA}));
        EXPECT_TRUE(LiesInAny(a + QLatin1String(sotto), {*idA}));
    }
    QString copia;
    int errore = 0;
    ASSERT_TRUE(CopyBeside(fileA, fileB, copia, errore));
    ASSERT_FALSE(copia.isEmpty()) << "taken for one file";
    ASSERT_TRUE(PutInPlace(copia, fileB));
    QFile f(fileB);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "image a");
}

} // namespace
} // namespace torvex
