// The folders of a first backup on an empty medium, made by two runs at once: the run that finds
// a folder made by the other between its look and its own mkdir goes on in it, and no folder is
// ever seen with rights other than those it is made for, so the other run (another account's
// too) may write in it from the moment it is there.
#include "MediumCalls.h"

#include "archive/CopieArchivio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

class FolderOnTheMedium : public ::testing::Test {
protected:
    void TearDown() override { test::resetMediumCalls(); }
};

mode_t dirittiDi(const QString& cartella)
{
    struct stat st{};
    return ::stat(QFile::encodeName(cartella).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Run A stops at each of its calls on the medium in turn, before it makes the call, and just
// after each folder it makes; meanwhile run B makes the whole tree under a umask that takes every
// right from others. Both succeed, and every folder has the medium's rights whenever it is seen.
TEST_F(FolderOnTheMedium, TwoRunsMakingItAtOnceBothSucceedAndNeitherShowsItClosed)
{
    QTemporaryDir lavoro;
    const QString supporto = lavoro.filePath(QStringLiteral("medium"));
    const QStringList livelli{supporto + QStringLiteral("/ARCHIVI"), supporto + QStringLiteral("/ARCHIVI/EEPROM"),
                              supporto + QStringLiteral("/ARCHIVI/EEPROM/Fiat")};
    const QString cartella = livelli.last();
    constexpr mode_t Diritti = 0775;
    const auto preparo = [&] {
        ASSERT_TRUE(QDir(supporto).removeRecursively());
        ASSERT_EQ(::mkdir(QFile::encodeName(supporto).constData(), Diritti), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(supporto).constData(), Diritti), 0);
    };
    // A's calls, counted on a medium of its own.
    ASSERT_NO_FATAL_FAILURE(preparo());
    test::mediumCalls().medium = QFile::encodeName(supporto);
    ASSERT_TRUE(CreoCartellaSulSupporto(cartella));
    const int chiamate = test::mediumCalls().callsMade;
    test::resetMediumCalls();
    ASSERT_GE(chiamate, int(livelli.size()));

    struct Fermata {
        int allaChiamata, dopoLaCartella;
    };
    QList<Fermata> fermate;
    for (int k = 1; k <= chiamate; ++k)
        fermate << Fermata{k, 0};
    for (int j = 1; j <= livelli.size(); ++j)
        fermate << Fermata{0, j};
    for (const Fermata& f : fermate) {
        SCOPED_TRACE("A held at its call " + std::to_string(f.allaChiamata) + ", after its folder " +
                     std::to_string(f.dopoLaCartella));
        ASSERT_NO_FATAL_FAILURE(preparo());
        int fermo[2], riprendo[2];
        ASSERT_EQ(::pipe(fermo), 0);
        ASSERT_EQ(::pipe(riprendo), 0);
        const pid_t figlioA = ::fork();
        ASSERT_GE(figlioA, 0);
        if (figlioA == 0) {
            ::close(fermo[0]);
            ::close(riprendo[1]);
            // A umask that takes nothing the medium gives: a folder made with its rights shows them.
            ::umask(002);
            test::MediumCalls& c = test::mediumCalls();
            c.medium = QFile::encodeName(supporto);
            c.pauseAtCall = f.allaChiamata;
            c.pauseAfterFolder = f.dopoLaCartella;
            c.pausedFd = fermo[1];
            c.resumeFd = riprendo[0];
            ::_exit(CreoCartellaSulSupporto(cartella) ? 0 : 1);
        }
        ::close(fermo[1]);
        ::close(riprendo[0]);
        char byte = 0;
        const bool fermato = ::read(fermo[0], &byte, 1) == 1;
        ::close(fermo[0]);
        for (const QString& l : livelli) {
            if (QFileInfo(l).isDir()) {
                EXPECT_EQ(dirittiDi(l), Diritti) << l.toStdString() << " as A left it";
            }
        }
        const pid_t figlioB = ::fork();
        if (figlioB == 0) {
            ::close(riprendo[1]);
            ::umask(077);
            ::_exit(CreoCartellaSulSupporto(cartella) ? 0 : 1);
        }
        int statoB = -1;
        EXPECT_TRUE(figlioB > 0 && ::waitpid(figlioB, &statoB, 0) == figlioB && WIFEXITED(statoB) &&
                    WEXITSTATUS(statoB) == 0)
            << "B failed";
        if (fermato) {
            EXPECT_EQ(::write(riprendo[1], "r", 1), 1);
        }
        ::close(riprendo[1]);
        int statoA = -1;
        ASSERT_EQ(::waitpid(figlioA, &statoA, 0), figlioA);
        EXPECT_TRUE(fermato) << "A never stopped there";
        EXPECT_TRUE(WIFEXITED(statoA) && WEXITSTATUS(statoA) == 0) << "A failed";
        for (const QString& l : livelli)
            EXPECT_EQ(dirittiDi(l), Diritti) << l.toStdString();
    }
}

} // namespace
} // namespace torvex
