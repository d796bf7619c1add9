// The software archive database: created with its folder, table and index at the first
// start, left as it is afterwards; one record per name whatever its case or trailing blanks.
#include "firmware/SoftwareDb.h"
#include "support/ProgramFolder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace torvex;

TEST(SoftwareDb, CreatesTheArchiveOnceAndKeepsItsEntries)
{
    test::TempProgramFolder folder;
    ASSERT_TRUE(CreoArchivioS19(folder.path(), "SOFTWARE.MDB"));
    const QString path = folder.file("SOFTWARE/SOFTWARE.MDB");
    {
        ArchiveConnection c(path);
        ASSERT_TRUE(c.open());
        const QSqlRecord r = c.db().record("S19");
        ASSERT_EQ(r.count(), 3);
        EXPECT_EQ(r.fieldName(0), "NOMES19");
        EXPECT_EQ(r.fieldName(1), "VERSIONE");
        EXPECT_EQ(r.fieldName(2), "NOTE");
        QSqlQuery info(c.db());
        ASSERT_TRUE(info.exec("PRAGMA table_info(S19)"));
        QStringList types;
        while (info.next())
            types << info.value(2).toString();
        EXPECT_EQ(types, QStringList({"TEXT(20)", "TEXT(16)", "TEXT"}));
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("SELECT name FROM sqlite_master WHERE type = 'index'") && q.next());
        EXPECT_EQ(q.value(0).toString(), "PER_NOME");

        QSqlQuery w(c.db());
        w.prepare("INSERT INTO S19 (NOMES19, VERSIONE) VALUES (?, ?)");
        w.addBindValue("GAS104");
        w.addBindValue("01.04");
        ASSERT_TRUE(w.exec());
        w.addBindValue("gas104   ");
        w.addBindValue("01.05");
        EXPECT_FALSE(w.exec()); // the same name in another case, with blanks
    }
    ASSERT_TRUE(CreoArchivioS19(folder.path(), "SOFTWARE.MDB"));
    ArchiveConnection c(path);
    ASSERT_TRUE(c.open());
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("SELECT VERSIONE FROM S19") && q.next());
    EXPECT_EQ(q.value(0).toString(), "01.04");
    EXPECT_FALSE(q.next());
}
