// The whole program installed in a folder named like the backups' folder ("software" or
// "archivi", in either letter case), backing up from its menu to the folder its own folder lies
// in: the backup would write the program's own working copies, which the next start deletes, and
// leave the rest behind without them.
#include "AppFixture.h"

#include "archive/ArchiveDb.h"
#include "archive/FinestraCopie.h"
#include "firmware/ArchivioS19.h"
#include "firmware/SoftwareDb.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace torvex {
namespace {

// One instance: the program folder's name, and which of the two backup menu items is used.
struct Installazione {
    const char* cartella; // the program folder's name
    bool firmware;        // the software archive's backup; otherwise the backup of all archives
};

// Google Test calls this to print the parameter in failure messages, in place of its raw bytes.
void PrintTo(const Installazione& i, std::ostream* os)
{
    *os << i.cartella << (i.firmware ? ", software archive" : ", all archives");
}

// The parameter's base first: the program folder is named after it.
class BackupBesideTheProgram : public ::testing::WithParamInterface<Installazione>, public test::AppFixture {
protected:
    // The program folder is named after the parameter's folder name.
    BackupBesideTheProgram()
        : AppFixture(QLatin1String(GetParam().cartella))
    {
    }
};

TEST_P(BackupBesideTheProgram, TheMenusBackupToTheFolderAboveIsRefusedAndTheNextStartFindsTheArchivesWhole)
{
    // A software archive with one record, FW1, and its .S19 file, for checking after the restart.
    ASSERT_TRUE(CreoArchivioS19(folder.path(), QStringLiteral("SOFTWARE.MDB")));
    {
        ArchiveConnection c(folder.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaS19(c).salvo({QStringLiteral("FW1"), QStringLiteral("01.04"), QStringLiteral("note")}));
    }
    folder.write(QStringLiteral("SOFTWARE/FILES19/FW1.S19"), "S0 FW1");
    // An EEPROM archive with one vehicle record and its image file.
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
    {
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        ASSERT_TRUE(c.open());
        SchedaVeicolo s;
        s.MARCA = QStringLiteral("Fiat");
        s.MODELLO = QStringLiteral("Punto");
        s.FILE = QStringLiteral("A1");
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
    }
    folder.write(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), "image A1");

    AppContext* ctx = nullptr;
    std::unique_ptr<Torvex> w = started(ctx);
    ASSERT_TRUE(w);
    QString stato;
    // The handler runs on the backups window: it aims at the folder holding the program folder,
    // selects every listed entry if the list exists, presses the action and keeps the status line.
    test::clickInNextModal(QStringLiteral("Esci"), [&](QWidget* m) {
        auto* f = qobject_cast<FinestraCopie*>(m);
        ASSERT_TRUE(f);
        f->NomeFileS()->setText(folder.parent());
        if (auto* elenco = f->findChild<QListWidget*>(QStringLiteral("ElencoEsi")))
            elenco->selectAll();
        f->Azione()->click();
        stato = f->Segnalazione()->text();
    });
    (GetParam().firmware ? w->MenuFlash[3] : w->MenuUtil[4])->trigger();
    // The status line stays empty; the refusal comes as one message box, its text after the '|'
    // being CARTELLA_PROGRAMMA.
    EXPECT_EQ(stato, QString());
    const QString rifiuto = ctx->settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA");
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.value(0).endsWith(u'|' + rifiuto)) << boxes.join('\n').toStdString();
    // The folder above holds only the program folder: nothing was written beside it.
    EXPECT_EQ(QDir(folder.parent()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QLatin1String(GetParam().cartella)});
    // The working copies the backup would have written; none may be left in the program folder.
    const char* copie[] = {"DBS19.MDB", "FILES19", "DBEEPROM.MDB", "DBDATI.MDB", "EEPROM", "DIR_DATI"};
    for (const char* copia : copie)
        EXPECT_FALSE(folder.exists(QLatin1String(copia))) << copia;

    // The first window is destroyed and its contexts dropped before a second start over the same
    // folder.
    w.reset();
    contexts.clear();
    w = Main(context());
    ASSERT_TRUE(w);
    // Both archives, their records and their files come through the restart as they were.
    EXPECT_EQ(CaricoListaS19(folder.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))), QStringList{"FW1"});
    EXPECT_EQ(folder.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 FW1");
    {
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        ASSERT_TRUE(c.open());
        EXPECT_EQ(TabellaSchede(c, TabellaEEPROM).tutte().size(), 1);
    }
    EXPECT_EQ(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN")), "image A1");
    for (const char* copia : copie)
        EXPECT_FALSE(folder.exists(QLatin1String(copia))) << copia;
}

// Each folder name in both letter cases; the name also labels the instance.
INSTANTIATE_TEST_SUITE_P(FolderNames, BackupBesideTheProgram,
                         ::testing::Values(Installazione{"software", true}, Installazione{"SOFTWARE", true},
                                           Installazione{"archivi", false}, Installazione{"ARCHIVI", false}),
                         [](const auto& info) { return std::string(info.param.cartella); });

} // namespace
} // namespace torvex
