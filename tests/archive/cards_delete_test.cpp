// Deleting archive cards: the card goes with its file and the folders it leaves empty; the
// list and the selection follow; with a unit read only its kind of card is offered.
#include "ArchiveFixture.h"

#include "archive/CancFile.h"
#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "model/StatoUnita.h"
#include "support/FileRights.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDriver>
#include <QTest>

#include <memory>

#include <sqlite3.h>

namespace torvex {
namespace {

class CardsDelete : public test::ArchiveFixture {
protected:
    std::unique_ptr<CancFile> apro(int tipo)
    {
        auto f = std::make_unique<CancFile>(settings, unita, messaggi, tipo);
        f->show();
        return f;
    }
    QStringList elenco(const CancFile& f) const
    {
        QStringList righe;
        for (int i = 0; i < f.Browser()->ElencoEsi()->count(); ++i)
            righe << f.Browser()->ElencoEsi()->item(i)->text();
        return righe;
    }
    QString eeprom(const QString& relativo) const { return programma() + QStringLiteral("/ARCHIVI/EEPROM/") + relativo; }

    StatoUnita unita;
};

// Enter while the installer moves through the card list deletes nothing and asks nothing;
// the delete button, focused, still answers Enter.
TEST_F(CardsDelete, EnterInTheCardListDeletesNothing)
{
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"),
                     "img");
    auto f = apro(TabellaEEPROM);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QListWidget* lista = f->Browser()->ElencoEsi();
    lista->setFocus();
    lista->setCurrentRow(0);
    QTest::keyClick(lista, Qt::Key_Return);
    QTest::keyClick(lista, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(mostrati.isEmpty()) << mostrati.join('|').toStdString();
    EXPECT_EQ(elenco(*f), QStringList{"FIAT Punto"});
    EXPECT_TRUE(QFile::exists(eeprom("Fiat/Punto/A1.QVN")));

    f->Cancella()->setFocus();
    QTest::keyClick(f->Cancella(), Qt::Key_Return);
    EXPECT_TRUE(elenco(*f).isEmpty());
}

TEST_F(CardsDelete, TheOnlyCardOfAModelTakesItsEmptyFoldersAndTheSelectionMoves)
{
    struct Caso {
        int riga;                 // the card deleted, in list order
        QStringList dopo;         // the list afterwards
        int selezione;            // the row selected afterwards
        QStringList sparite; // folders gone (under ARCHIVI/EEPROM)
        QStringList cartelleRestano;
    };
    const Caso casi[] = {
        // FIAT PANDA is the only card of its model; FIAT keeps PUNTO.
        {0, {"FIAT Punto", "OPEL Astra"}, 0, {"Fiat/Panda"}, {"Fiat", "Opel/Astra"}},
        // OPEL Astra is the only card of the brand, and the last line.
        {2, {"FIAT Panda", "FIAT Punto"}, 1, {"Opel"}, {"Fiat/Panda", "Fiat/Punto"}},
    };
    for (const Caso& c : casi) {
        QDir(programma() + QStringLiteral("/ARCHIVI")).removeRecursively();
        QDir(programma()).mkpath(QStringLiteral("ARCHIVI/EEPROM"));
        for (const char* m : {"Panda", "Punto"})
            test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QString::fromLatin1(m),
                             QStringLiteral("A1"), "img");
        test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Opel"), QStringLiteral("Astra"), QStringLiteral("B2"),
                         "img");
        auto f = apro(TabellaEEPROM);
        ASSERT_EQ(elenco(*f).size(), 3);
        f->Browser()->ElencoEsi()->setCurrentRow(c.riga);
        ScopedBeepCounter beep;
        f->Cancella_Click();

        EXPECT_EQ(mostrati.last(), settings.LeggoTesto("CancFile", "SEGNALAZIONE_4"));
        EXPECT_EQ(elenco(*f), c.dopo);
        EXPECT_EQ(f->Browser()->ElencoEsi()->currentRow(), c.selezione);
        for (const QString& d : c.sparite)
            EXPECT_FALSE(QFileInfo::exists(eeprom(d))) << d.toStdString();
        for (const QString& d : c.cartelleRestano)
            EXPECT_TRUE(QFileInfo(eeprom(d)).isDir()) << d.toStdString();
        EXPECT_TRUE(QFileInfo(eeprom({})).isDir());
        f.reset();
        EXPECT_EQ(test::schedeIn(programma() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"), TabellaEEPROM).size(), 2);
        mostrati.clear();
    }
}

TEST_F(CardsDelete, RefusalsAndNoKeepTheCard)
{
    test::filoScheda(programma(), TabellaDATI, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("D1"),
                     "rec");
    auto f = apro(TabellaDATI);
    EXPECT_EQ(f->objectName(), "CancFileD");
    f->Cancella_Click(); // nothing selected
    risposta = RispostaNo;
    f->Browser()->ElencoEsi()->setCurrentRow(0);
    f->Cancella_Click();
    EXPECT_EQ(mostrati, (QStringList{settings.LeggoTesto("CancFileD", "SEGNALAZIONE_2"),
                                     settings.LeggoTesto("CancFileD", "SEGNALAZIONE_3")}));
    EXPECT_TRUE(QFileInfo::exists(programma() + QStringLiteral("/ARCHIVI/DIR_DATI/Fiat/Punto/D1.DAT")));
    f.reset();
    EXPECT_EQ(test::schedeIn(programma() + QStringLiteral("/ARCHIVI/ARCHDATI.MDB"), TabellaDATI).size(), 1);
}

TEST_F(CardsDelete, WithAUnitReadOnlyItsKindOfCardIsListed)
{
    const std::pair<const char*, const char*> schede[] = {{"A", "0"}, {"B", "1"}, {"C", "2"}, {"D", nullptr}, {"E", "x"}};
    for (const auto& [modello, tipoEE] : schede)
        test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QString::fromLatin1(modello),
                         QStringLiteral("F"), {}, tipoEE ? QString::fromLatin1(tipoEE) : QString());
    unita.TipoEEPROM = -1;
    EXPECT_EQ(elenco(*apro(TabellaEEPROM)).size(), 5);
    unita.TipoEEPROM = 0;
    EXPECT_EQ(elenco(*apro(TabellaEEPROM)), (QStringList{"FIAT A", "FIAT D", "FIAT E"}));
}

// The card's file goes only once the deletion of its record is committed: at the commit the
// file is still there (a program ended then keeps a whole card), and a commit that fails keeps
// both.
TEST_F(CardsDelete, TheFileGoesOnlyAfterTheDeletionIsCommitted)
{
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"),
                     "image A1");
    struct AlCommit {
        QString file;
        bool presente = false;
        int rifiuto = 0;
    } alCommit{eeprom(QStringLiteral("Fiat/Punto/A1.QVN"))};
    ArchiveConnection c(settings.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
    ASSERT_TRUE(c.open());
    const QVariant motore = c.db().driver()->handle();
    ASSERT_STREQ(motore.typeName(), "sqlite3*");
    sqlite3_commit_hook(
        *static_cast<sqlite3* const*>(motore.constData()),
        [](void* dati) {
            auto* a = static_cast<AlCommit*>(dati);
            a->presente = QFileInfo::exists(a->file);
            return a->rifiuto; // not 0: the commit turns into a rollback
        },
        &alCommit);
    for (const int rifiuto : {1, 0}) {
        SCOPED_TRACE(rifiuto);
        alCommit.rifiuto = rifiuto;
        alCommit.presente = false;
        EXPECT_EQ(CancelloScheda(c, TabellaEEPROM, programma(), QStringLiteral("Fiat"), QStringLiteral("Punto"),
                                 QStringLiteral("A1")),
                  rifiuto == 0);
        EXPECT_TRUE(alCommit.presente);
        EXPECT_EQ(QFileInfo::exists(alCommit.file), rifiuto != 0);
        EXPECT_EQ(TabellaSchede(c, TabellaEEPROM).cerco(QStringLiteral("Fiat"), QStringLiteral("Punto"),
                                                        QStringLiteral("A1")).has_value(),
                  rifiuto != 0);
    }
}

// A file its folder will not let go (read-only) keeps its card: deleted first, the card would
// leave the file behind without one.
TEST_F(CardsDelete, AFileItsFolderWillNotLetGoKeepsItsCard)
{
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"),
                     "image A1");
    const QString modello = eeprom(QStringLiteral("Fiat/Punto"));
    const auto permessi = QFile::permissions(modello);
    ASSERT_TRUE(QFile::setPermissions(modello, QFile::ReadOwner | QFile::ExeOwner));
    ArchiveConnection c(settings.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
    ASSERT_TRUE(c.open());
    {
        test::ObeyFileRights obbedisco;
        EXPECT_FALSE(CancelloScheda(c, TabellaEEPROM, programma(), QStringLiteral("Fiat"), QStringLiteral("Punto"),
                                    QStringLiteral("A1")));
    }
    QFile::setPermissions(modello, permessi);
    EXPECT_TRUE(QFileInfo::exists(modello + QStringLiteral("/A1.QVN")));
    EXPECT_TRUE(TabellaSchede(c, TabellaEEPROM)
                    .cerco(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"))
                    .has_value());
}

} // namespace
} // namespace torvex
