// The lock of a backup's folder: a backup excludes every other run there, restores and updates
// share it, a run cut off never blocks the next, and a folder that cannot be locked is used as
// it is.
#include "core/MediumLock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

using Kind = MediumLock::Kind;

TEST(MediumLock, ABackupExcludesEveryOtherRunAndRestoresShare)
{
    struct Caso {
        Kind primo, secondo;
        bool occupato;
    };
    const Caso casi[] = {{Kind::Exclusive, Kind::Exclusive, true},
                         {Kind::Exclusive, Kind::Shared, true},
                         {Kind::Shared, Kind::Exclusive, true},
                         {Kind::Shared, Kind::Shared, false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::to_string(int(c.primo)) + " then " + std::to_string(int(c.secondo)));
        QTemporaryDir cartella;
        {
            const MediumLock primo(cartella.path(), c.primo);
            ASSERT_TRUE(primo.held());
            // Another run of this very process counts as another run.
            const MediumLock secondo(cartella.path(), c.secondo);
            EXPECT_EQ(secondo.busy(), c.occupato);
            EXPECT_EQ(secondo.held(), !c.occupato);
        }
        // Both gone: the folder is free again.
        const MediumLock dopo(cartella.path(), Kind::Exclusive);
        EXPECT_TRUE(dopo.held());
    }
}

// A run killed while it holds the folder (the program killed, the power cut on the other PC)
// leaves nothing that blocks the next, though its lock's file stays.
TEST(MediumLock, ARunKilledWhileHoldingTheFolderBlocksNothing)
{
    QTemporaryDir cartella;
    int pronto[2];
    ASSERT_EQ(::pipe(pronto), 0);
    const pid_t figlio = ::fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        const MediumLock blocco(cartella.path(), Kind::Exclusive);
        const char byte = blocco.held() ? 'y' : 'n';
        if (::write(pronto[1], &byte, 1) == 1)
            ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(pronto[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_TRUE(MediumLock(cartella.path(), Kind::Shared).busy());
    ::kill(figlio, SIGKILL);
    ASSERT_EQ(::waitpid(figlio, nullptr, 0), figlio);
    ::close(pronto[0]);
    ::close(pronto[1]);
    EXPECT_TRUE(QFileInfo::exists(cartella.filePath(QLatin1String(MediumLockName))));
    EXPECT_TRUE(MediumLock(cartella.path(), Kind::Exclusive).held());
}

// Where the lock's file cannot be made (no such folder, a folder that takes no new file) or a
// link stands in its place, the run goes on unlocked rather than being refused.
TEST(MediumLock, AFolderThatCannotBeLockedIsUsedAsItIs)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), cartella.filePath(QLatin1String(MediumLockName))));
    for (const QString& dove : {cartella.filePath(QStringLiteral("missing")), QStringLiteral("/proc/self"),
                                cartella.path()}) {
        SCOPED_TRACE(dove.toStdString());
        for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
            const MediumLock blocco(dove, kind);
            EXPECT_FALSE(blocco.busy());
            EXPECT_FALSE(blocco.held());
        }
    }
}

} // namespace
} // namespace torvex
