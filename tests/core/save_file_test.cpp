// The whole-file writer: what it answers for each kind of target, and what it leaves on the
// disk then (the file new or as it was, never a copy beside it).
#include "core/SaveFile.h"

#include "support/FileRights.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace torvex {
namespace {

TEST(SaveFile, EachTargetIsWrittenWholeOrLeftAsItWasWithTheReason)
{
    // 250 characters: a name the file system takes, but not the copy's, some 20 longer.
    const QString lungo = QString(246, u'N') + QStringLiteral(".QVN");
    const struct {
        const char* caso;
        QString nome;
        const char* prima; // the file's content before; none where it did not exist
        bool soloLettura;
        SaveResult esito;
        bool altrui = false; // another user's file that anyone may write
        mode_t modo = 0666;  // its rights
    } casi[] = {
        {"a new file", QStringLiteral("NEW.QVN"), nullptr, false, SaveResult::Saved},
        {"an existing file", QStringLiteral("OLD.QVN"), "old", false, SaveResult::Saved},
        {"a new file of 250 characters", lungo, nullptr, false, SaveResult::NameTooLong},
        {"an existing file of 250 characters", lungo, "old", false, SaveResult::NameTooLong},
        {"a name longer than any file's", QString(300, u'N'), nullptr, false, SaveResult::NameTooLong},
        // Its folder would let a new file take its place: the file's own rights say no, to
        // root as well (0444: no write right for anyone).
        {"a read-only file in a writable folder", QStringLiteral("LOCKED.QVN"), "old", true, SaveResult::Failed},
        // Replaced, it stays its owner's: given to the writer, its owner could no longer save it.
        {"another user's file", QStringLiteral("THEIRS.QVN"), "old", false, SaveResult::Saved, true},
        // Its set-user-id and set-group-id bits, which a change of owner clears, come back.
        {"another user's set-id file", QStringLiteral("SETID.QVN"), "old", false, SaveResult::Saved, true, 06666},
    };
    // The other user: ids no account of the build machine is likely to have.
    constexpr uid_t AltroUtente = 4242;
    constexpr gid_t AltroGruppo = 4243;
    // Each case as an ordinary user and with the rights the tests run with (root's, on a
    // build machine), which override a file's own.
    for (const bool comeUtente : {true, false}) {
        SCOPED_TRACE(comeUtente ? "as a user" : "with the test's own rights");
        for (const auto& c : casi) {
            SCOPED_TRACE(c.caso);
            // Set-id bits go back on another's file only with the right to change it (root's).
            if (comeUtente && (c.modo & (S_ISUID | S_ISGID)) != 0)
                continue;
            test::TempProgramFolder cartella(false);
            const QString file = cartella.file(c.nome);
            if (c.prima) {
                cartella.write(c.nome, c.prima);
                ASSERT_TRUE(QFileInfo::exists(file));
            }
            if (c.soloLettura) {
                ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
            }
            if (c.altrui) {
                // Only root may give a file away: elsewhere there is no such file to make.
                if (::chown(QFile::encodeName(file).constData(), AltroUtente, AltroGruppo) != 0)
                    continue;
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.modo), 0);
            }
            SaveResult esito = SaveResult::Failed;
            if (comeUtente) {
                test::ObeyFileRights obbedisco;
                esito = ScrivoFileIntero(file, "new");
            } else {
                esito = ScrivoFileIntero(file, "new");
            }
            EXPECT_EQ(esito, c.esito);
            const bool resta = c.prima || esito == SaveResult::Saved;
            EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      resta ? QStringList{c.nome} : QStringList{});
            if (resta) {
                EXPECT_EQ(cartella.read(c.nome), esito == SaveResult::Saved ? QByteArray("new") : QByteArray(c.prima));
            }
            if (c.altrui) {
                struct stat st{};
                ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
                EXPECT_EQ(st.st_uid, AltroUtente);
                EXPECT_EQ(st.st_gid, AltroGruppo);
                EXPECT_EQ(st.st_mode & 07777, c.modo);
            }
        }
    }
}

} // namespace
} // namespace torvex
