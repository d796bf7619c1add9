// Folders found by what they are: a path, however written, against a folder and the folders
// under it.
#include "core/FolderIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace torvex {
namespace {

// Under the root: the folder F with F/SUB, F/LINK a link to the folder O beside it (with O/X),
// and L a link to F/SUB. The paths are taken as the file system walks them, never as text.
TEST(FolderIdentity, APathLiesInAFolderTreeAsTheFileSystemWalksIt)
{
    QTemporaryDir radice;
    const auto sotto = [&](const QString& p) { return radice.path() + u'/' + p; };
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("F/SUB"))));
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("O/X"))));
    ASSERT_TRUE(QDir().mkpath(sotto(QStringLiteral("A"))));
    ASSERT_TRUE(QFile::link(sotto(QStringLiteral("O")), sotto(QStringLiteral("F/LINK"))));
    ASSERT_TRUE(QFile::link(sotto(QStringLiteral("F/SUB")), sotto(QStringLiteral("L"))));
    const QList<FolderIdentity> albero = FolderTree(sotto(QStringLiteral("F")));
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
        // A link among the folders counts as the folder it leads to, with what lies inside it.
        {"O", true},
        {"O/X/NEW", true},
        {"A", false},
        {"A/NEW", false},
        {"F/SUB/../../A", false},
        {"", false},
    };
    for (const auto& c : casi) {
        const QString percorso = *c.percorso ? sotto(QLatin1String(c.percorso)) : QString();
        EXPECT_EQ(LiesInAny(percorso, albero), c.dentro) << c.percorso;
    }
    // The root above them all is in none; a tree of no folder holds nothing.
    EXPECT_FALSE(LiesInAny(radice.path(), albero));
    EXPECT_FALSE(LiesInAny(sotto(QStringLiteral("F")), FolderTree(sotto(QStringLiteral("MISSING")))));
}

} // namespace
} // namespace torvex
