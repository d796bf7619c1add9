// The card archives on SQLite: creation and verification, case- and blank-blind card keys,
// bound values only, the card list, the card key and image path, and repair that never
// loses a file.
#include "archive/ArchiveDb.h"
#include "core/ProgramSettings.h"
#include "support/FileRights.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace torvex;

namespace {

struct ArchiveDbTest : ::testing::Test {
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    QString db() const { return folder.file("ARCHIVI/ARCHIVIO.MDB"); }

    void SetUp() override { settings.ImpostoLingua(); }

    static SchedaVeicolo card(const QString& brand, const QString& model, const QString& file)
    {
        SchedaVeicolo s;
        s.MARCA = brand;
        s.MODELLO = model;
        s.FILE = file;
        s.ANNO = QStringLiteral("2004");
        s.NOTE = QStringLiteral("note");
        s.TIPOEE = QStringLiteral("0");
        return s;
    }

    void addCards(const QString& path, int tipo, const QList<SchedaVeicolo>& cards)
    {
        ArchiveConnection c(path);
        ASSERT_TRUE(c.open());
        TabellaSchede t(c, tipo);
        for (const SchedaVeicolo& s : cards)
            ASSERT_TRUE(t.salvo(s)) << t.lastError().toStdString();
    }

    // The card archive created and filled with 400 cards, 20 brands.
    void archiveOf400Cards()
    {
        ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
        QList<SchedaVeicolo> cards;
        for (int i = 0; i < 400; ++i)
            cards << card(QStringLiteral("BRAND%1").arg(i % 20), QStringLiteral("MODEL%1").arg(i), QStringLiteral("F%1").arg(i));
        addCards(db(), TabellaEEPROM, cards);
    }

    int countCards(const QString& path, int tipo)
    {
        ArchiveConnection c(path);
        if (!c.open())
            return -1;
        TabellaSchede t(c, tipo);
        return int(t.tutte().size());
    }

    // The archive and its journal as a power cut leaves them in the middle of a write that
    // changed every card: some pages of the file already written over, the journal holding
    // them (and the first page) as they were.
    void cutMidWrite(QByteArray& file, QByteArray& journal)
    {
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "cut-mid-write");
            raw.setDatabaseName(db());
            ASSERT_TRUE(raw.open());
            {
                QSqlQuery q(raw);
                // A small cache makes the engine write pages into the file before the commit.
                ASSERT_TRUE(q.exec("PRAGMA cache_size = 1"));
                ASSERT_TRUE(raw.transaction());
                ASSERT_TRUE(q.exec("CREATE TABLE LATER (x)")); // the first page goes to the journal
                ASSERT_TRUE(q.exec("UPDATE EEPROM SET NOTE = hex(randomblob(300))"));
                file = folder.read("ARCHIVI/ARCHIVIO.MDB");
                journal = folder.read("ARCHIVI/ARCHIVIO.MDB-journal");
            }
            raw.rollback();
            raw.close();
        }
        QSqlDatabase::removeDatabase("cut-mid-write");
        ASSERT_FALSE(journal.isEmpty());
        ASSERT_NE(file, folder.read("ARCHIVI/ARCHIVIO.MDB"));
    }

    // Every card of archiveOf400Cards, each as it was written.
    static bool holdsTheCardsAsWritten(const QString& path)
    {
        ArchiveConnection c(path);
        if (!c.open())
            return false;
        const QList<SchedaVeicolo> cards = TabellaSchede(c, TabellaEEPROM).tutte();
        return cards.size() == 400 &&
               std::all_of(cards.begin(), cards.end(), [](const SchedaVeicolo& s) { return s.NOTE == "note"; });
    }

    static QStringList indexes(ArchiveConnection& c)
    {
        QSqlQuery q(c.db());
        q.exec("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
};

TEST_F(ArchiveDbTest, CreatesFolderTableAndIndexesAndLeavesThemAloneLater)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    ASSERT_TRUE(AproArchivioDati(folder.path(), "ARCHDATI.MDB"));
    for (const auto& [file, table] : {std::pair{"ARCHIVI/ARCHIVIO.MDB", "EEPROM"}, {"ARCHIVI/ARCHDATI.MDB", "DATI"}}) {
        ArchiveConnection c(folder.file(file));
        ASSERT_TRUE(c.open());
        const QSqlRecord r = c.db().record(table);
        QStringList fields;
        for (int i = 0; i < r.count(); ++i)
            fields << r.fieldName(i);
        EXPECT_EQ(fields, QStringList({"MARCA", "MODELLO", "ANNO", "SIGLA_MOTORE", "TIPO_CENTR", "RIDUTTORE", "NOTE",
                                       "FILE", "TIPOEE"}));
        QSqlQuery info(c.db());
        ASSERT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        QStringList types;
        while (info.next())
            types << info.value(2).toString();
        EXPECT_EQ(types, QStringList({"TEXT(50)", "TEXT(50)", "TEXT(4)", "TEXT(25)", "TEXT(50)", "TEXT(50)", "TEXT",
                                      "TEXT(10)", "TEXT(1)"}));
        EXPECT_EQ(indexes(c), QStringList({"PER_FILE", "PER_MARCAMOD"}));
    }

    addCards(db(), TabellaEEPROM, {card("FIAT", "PUNTO", "A1")});
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    EXPECT_EQ(countCards(db(), TabellaEEPROM), 1);
}

TEST_F(ArchiveDbTest, AddsAMissingIndexAndKeepsTheRecords)
{
    {
        folder.write("ARCHIVI/.keep", {});
        ArchiveConnection c(db());
        ASSERT_TRUE(c.open(true));
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("CREATE TABLE EEPROM (MARCA TEXT, MODELLO TEXT, ANNO TEXT, SIGLA_MOTORE TEXT, "
                           "TIPO_CENTR TEXT, RIDUTTORE TEXT, NOTE TEXT, FILE TEXT, TIPOEE TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO EEPROM (MARCA, MODELLO, FILE) VALUES ('OPEL', 'ASTRA', 'X')"));
    }
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    ArchiveConnection c(db());
    ASSERT_TRUE(c.open());
    EXPECT_EQ(indexes(c), QStringList({"PER_FILE", "PER_MARCAMOD"}));
    TabellaSchede t(c, TabellaEEPROM);
    EXPECT_TRUE(t.cerco("opel", "astra", "x").has_value());
}

TEST_F(ArchiveDbTest, CardKeyIgnoresCaseAndTrailingBlanksAndValuesAreNeverSql)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    const QString padded = QStringLiteral("Fiat").leftJustified(50);
    const QString quote = QStringLiteral("x' OR '1'='1");
    addCards(db(), TabellaEEPROM, {card(padded, "Punto", "abc"), card("Opel", "Astra", "Q1"), card(quote, "M", "F")});

    ArchiveConnection c(db());
    ASSERT_TRUE(c.open());
    TabellaSchede t(c, TabellaEEPROM);
    auto found = t.cerco("FIAT", "PUNTO  ", "ABC");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->MARCA, padded); // stored as it was written
    EXPECT_EQ(found->FILE, "ABC");   // the file key is stored trimmed and upper case
    EXPECT_EQ(found->SIGLA_MOTORE, QString()); // a NULL field comes back null

    EXPECT_FALSE(t.cerco("FIAT", "PUNTO", quote).has_value());
    ASSERT_TRUE(t.cerco(quote, "m", "f").has_value());

    // The same card written again in another case replaces it.
    SchedaVeicolo again = card("FIAT", "punto", "Abc ");
    again.NOTE = "new";
    ASSERT_TRUE(t.salvo(again));
    EXPECT_EQ(t.tutte().size(), 3);
    EXPECT_EQ(t.cerco("fiat", "punto", "abc")->NOTE, "new");

    EXPECT_FALSE(t.salvo(card(QString(51, 'X'), "M", "F"))); // longer than its field
    EXPECT_TRUE(t.cancello("opel", "ASTRA", "q1"));
    EXPECT_EQ(t.tutte().size(), 2);

    // Accented letters fold too: the card list seeks brand and model in upper case.
    ASSERT_TRUE(t.salvo(card(QString::fromUtf8("Citroën  "), QString::fromUtf8("Mégane"), "C1")));
    const QString brand = QString::fromUtf8("CITROËN"), model = QString::fromUtf8("MÉGANE");
    ASSERT_TRUE(t.cerco(brand, model, "c1").has_value());
    EXPECT_EQ(t.cerco(brand, model, "c1")->MODELLO, QString::fromUtf8("Mégane"));
    EXPECT_FALSE(t.cerco(brand, QString::fromUtf8("MEGANE"), "C1").has_value());
    SchedaVeicolo accented = card(brand, model, "C1");
    accented.NOTE = "again";
    ASSERT_TRUE(t.salvo(accented)); // the same card, replaced
    EXPECT_EQ(t.tutte().size(), 3);
    EXPECT_EQ(t.cerco(QString::fromUtf8("citroën"), QString::fromUtf8("mégane"), "C1")->NOTE, "again");
    EXPECT_TRUE(t.cancello(brand, model, "C1"));
    EXPECT_EQ(t.tutte().size(), 2);
}

// The map of keys that a backup or a restore looks cards up in finds exactly what a lookup on
// the table finds, and follows its own writes.
TEST_F(ArchiveDbTest, KeysKeptInMemoryFindWhatTheTableFinds)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    QList<SchedaVeicolo> cards;
    for (int i = 0; i < 300; ++i)
        cards << card(QStringLiteral("Brand%1").arg(i % 7), QStringLiteral("Model%1").arg(i % 40), QStringLiteral("F%1").arg(i));
    cards << card(QStringLiteral(" Opel"), QStringLiteral("Astra\t"), "T1") << card(QString::fromUtf8("Citroën  "), "C3", "C1")
          << card("Fiat", QString::fromUtf8("Straße"), "S1") << card("Fiat", QString(), "N1");
    addCards(db(), TabellaEEPROM, cards);

    ArchiveConnection c(db());
    ASSERT_TRUE(c.open());
    TabellaSchede table(c, TabellaEEPROM);
    TabellaSchede kept(c, TabellaEEPROM);
    kept.keepKeysInMemory();
    const struct {
        const char* brand;
        const char* model;
        const char* file;
        bool found;
    } cases[] = {
        {"BRAND3", "model10", "f10", true},   {"Brand3", "Model10", "F299", false}, {"Brand5", "Model19", " F299 ", true},
        {"OPEL", "ASTRA", "t1", true},        {"CITROËN", "c3", "C1", true},        {"FIAT", "STRASSE", "S1", true},
        {"FIAT", "", "N1", false},            {"Brand0", "Model0", "", false},
    };
    for (const auto& k : cases) {
        const QString brand = QString::fromUtf8(k.brand), model = QString::fromUtf8(k.model), file = QString::fromUtf8(k.file);
        const auto onTable = table.cerco(brand, model, file);
        const auto inMemory = kept.cerco(brand, model, file);
        EXPECT_EQ(onTable.has_value(), k.found) << k.brand << " " << k.model << " " << k.file;
        ASSERT_EQ(inMemory.has_value(), k.found) << k.brand << " " << k.model << " " << k.file;
        if (k.found) {
            EXPECT_EQ(inMemory->FILE, onTable->FILE);
        }
    }

    // Its own writes: a new card, the same card in another case replaced, one deleted.
    SchedaVeicolo added = card("Lancia", "Ypsilon", "y1");
    ASSERT_TRUE(kept.salvo(added));
    SchedaVeicolo again = card("LANCIA ", "ypsilon", " Y1");
    again.NOTE = "replaced";
    ASSERT_TRUE(kept.salvo(again));
    EXPECT_EQ(table.cerco("lancia", "YPSILON", "y1")->NOTE, "replaced");
    EXPECT_EQ(kept.cerco("lancia", "YPSILON", "y1")->NOTE, "replaced");
    EXPECT_EQ(table.tutte().size(), cards.size() + 1);
    ASSERT_TRUE(kept.cancello("brand3", "model10", "F10"));
    EXPECT_FALSE(kept.cerco("Brand3", "Model10", "F10").has_value());
    EXPECT_FALSE(kept.cancello("Brand3", "Model10", "F10"));
    ASSERT_TRUE(kept.salvo(card("Brand3", "Model10", "F10")));
    EXPECT_TRUE(kept.cerco("Brand3", "Model10", "F10").has_value());
    EXPECT_TRUE(table.cerco("Brand3", "Model10", "F10").has_value());
}

TEST_F(ArchiveDbTest, CardListSkipsNullBrandsAndBuildsTheKeys)
{
    ASSERT_TRUE(AproArchivioDati(folder.path(), "ARCHDATI.MDB"));
    const QString path = folder.file("ARCHIVI/ARCHDATI.MDB");
    QStringList list, keys;
    EXPECT_EQ(CaricoListaArchivio(list, keys, TabellaDATI, path, settings), "");
    EXPECT_TRUE(list.isEmpty());

    SchedaVeicolo noBrand = card(QString(), "M", "N");
    addCards(path, TabellaDATI, {card("opel ", "Zafira", "Z"), card("abc", "Def", "f1"), noBrand});
    EXPECT_EQ(CaricoListaArchivio(list, keys, TabellaDATI, path, settings), "");
    EXPECT_EQ(list, QStringList({"ABC Def", "OPEL Zafira"}));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], QStringLiteral("ABC").leftJustified(50) + QStringLiteral("Def").leftJustified(50) + "F1");
    EXPECT_EQ(marcaDaChiave(keys[0]).trimmed(), "ABC");
    EXPECT_EQ(modelloDaChiave(keys[0]).trimmed(), "Def");
    EXPECT_EQ(fileDaChiave(keys[0]), "F1");

    const QString error = settings.LeggoTesto("ERRORI", "ERRORE_1");
    ASSERT_FALSE(error.isEmpty());
    EXPECT_EQ(CaricoListaArchivio(list, keys, TabellaDATI, folder.file("ARCHIVI/NONE.MDB"), settings), error);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file("ARCHIVI/NONE.MDB")));
    EXPECT_EQ(CaricoListaArchivio(list, keys, 7, path, settings), error);
}

// A card saved with F1 while the brand box still has the focus keeps its brand unpadded;
// one saved after leaving the box has it padded to 50. "Citroën" and "CITROËN" are one brand
// too, as the card key has it. The lists order such cards by model, not by how many blanks
// or which letter case the brand happens to carry.
TEST_F(ArchiveDbTest, CardListsOrderBrandsAndModelsWhateverTheirCaseOrTrailingBlanks)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    addCards(db(), TabellaEEPROM,
             {card("FIAT", "Uno", "U1"), card(QStringLiteral("FIAT").leftJustified(50), "Panda", "P1"),
              card("Fiat", QStringLiteral("Croma").leftJustified(50), "C1"), card("FIAT", "Croma", "B1"),
              card(QStringLiteral("FI").leftJustified(50), "Zeta", "Z1"), card(QStringLiteral("CITROËN"), "Xsara", "X1"),
              card(QStringLiteral("Citroën"), "berlingo", "B2")});
    const QStringList ordered{QStringLiteral("CITROËN berlingo"), QStringLiteral("CITROËN Xsara"),
                              "FI Zeta", "FIAT Croma", "FIAT Croma", "FIAT Panda", "FIAT Uno"};
    QStringList list, keys;
    EXPECT_EQ(CaricoListaArchivio(list, keys, TabellaEEPROM, db(), settings), "");
    EXPECT_EQ(list, ordered);
    ASSERT_EQ(keys.size(), ordered.size());
    EXPECT_EQ(fileDaChiave(keys[0]), "B2");
    EXPECT_EQ(fileDaChiave(keys[3]), "B1");
    EXPECT_EQ(fileDaChiave(keys[4]), "C1");

    ArchiveConnection c(db());
    ASSERT_TRUE(c.open());
    QStringList all;
    for (const SchedaVeicolo& s : TabellaSchede(c, TabellaEEPROM).tutte())
        all << s.MARCA.trimmed().toUpper() + ' ' + s.MODELLO.trimmed();
    EXPECT_EQ(all, ordered);
}

// A list key holds brand and model at fixed widths: each comes back whole, a longer brand
// is cut rather than pushing the model and file out of their places.
TEST(ArchivePaths, KeyFieldsComeBackWholeAtTheirWidths)
{
    const QString marca(50, QLatin1Char('B')), modello(50, QLatin1Char('M'));
    const QString chiave = ChiaveScheda(marca, modello, QStringLiteral("F1  "));
    EXPECT_EQ(marcaDaChiave(chiave), marca);
    EXPECT_EQ(modelloDaChiave(chiave), modello);
    EXPECT_EQ(fileDaChiave(chiave), "F1");
    const QString lunga = ChiaveScheda(QString(60, QLatin1Char('B')), QStringLiteral("Uno"), QStringLiteral("U1"));
    EXPECT_EQ(modelloDaChiave(lunga).trimmed(), "Uno");
    EXPECT_EQ(fileDaChiave(lunga), "U1");
}

TEST(ArchivePaths, ImagePathOnlyFromSafeComponents)
{
    EXPECT_EQ(PercorsoImmagine("/p", " Fiat ", "Punto 1.2", "ABC"), "/p/ARCHIVI/EEPROM/Fiat/Punto 1.2/ABC.QVN");
    EXPECT_EQ(PercorsoFileScheda("/p", TabellaDATI, "Fiat", "Punto", "ABC"), "/p/ARCHIVI/DIR_DATI/Fiat/Punto/ABC.DAT");
    const struct {
        const char* brand;
        const char* model;
        const char* file;
    } unsafe[] = {
        {"..", "Punto", "A"}, {"Fiat", "../..", "A"}, {"Fiat", "Punto", "../x"}, {"Fi/at", "P", "A"},
        {"Fiat", "P", "a\\b"}, {"", "P", "A"},     {"Fiat", "P", "*"},       {"C:", "P", "A"},
    };
    for (const auto& u : unsafe)
        EXPECT_EQ(PercorsoImmagine("/p", u.brand, u.model, u.file), "") << u.brand << "|" << u.model << "|" << u.file;
    EXPECT_EQ(PercorsoImmagine("/p", "Fiat", "P", QStringLiteral("A\nB")), "");
}

// The notice fills its places in one pass: a folder named with a place mark of its own shows
// as it is, not filled again with the next value.
TEST_F(ArchiveDbTest, TheNoticeShowsAFolderWhoseNameHoldsAPlaceMarkAsItIs)
{
    const QString cartella = "/media/stick/%2 copia %1";
    const auto atteso = [&](const char* chiave, const QStringList& valori) {
        QString t = settings.LeggoTesto("Torvex", chiave);
        for (int i = 0; i < valori.size(); ++i)
            t.replace(QLatin1Char('%') + QString::number(i + 1), QChar(1 + i));
        for (int i = 0; i < valori.size(); ++i)
            t.replace(QChar(1 + i), valori[i]);
        return t;
    };
    const QString db = cartella + "/ARCHIVIO.MDB", vecchio = db + ".OLD";
    EXPECT_EQ(TestoAvvisoArchivio(settings, {db, vecchio, false, -1}), atteso("ARCHIVIO_SPOSTATO", {db, vecchio}));
    EXPECT_EQ(TestoAvvisoArchivio(settings, {db, vecchio, true, 12}),
              atteso("ARCHIVIO_RIPARATO", {db, vecchio, "12"}));
    EXPECT_TRUE(TestoAvvisoArchivio(settings, {db, {}, true, 12}).isEmpty()) << "a complete repair needs no word";
}

TEST_F(ArchiveDbTest, AFileThatIsNoDatabaseIsKeptAsideAndTheUserIsTold)
{
    static const char jet[] = "\x00\x01\x00\x00Standard Jet DB\x00 old archive";
    const QByteArray old(jet, sizeof jet - 1);
    folder.write("ARCHIVI/ARCHIVIO.MDB", old);
    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].percorso, db());
    EXPECT_FALSE(notices[0].riparato);
    EXPECT_EQ(notices[0].spostatoIn, db() + ".OLD");
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD"), old);
    EXPECT_EQ(countCards(db(), TabellaEEPROM), 0); // a fresh archive in its place

    // A second such file does not overwrite the first one kept.
    folder.write("ARCHIVI/ARCHIVIO.MDB", "not a database either");
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD"), old);
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD1"), "not a database either");
}

TEST_F(ArchiveDbTest, ADamagedDatabaseIsRepairedThroughACopyWithoutLosingTheOriginal)
{
    ASSERT_NO_FATAL_FAILURE(archiveOf400Cards());

    // Scribble over a page in the middle of the file, header intact.
    QByteArray bytes = folder.read("ARCHIVI/ARCHIVIO.MDB");
    ASSERT_GT(bytes.size(), 8 * 4096);
    for (int i = 0; i < 4096; ++i)
        bytes[5 * 4096 + i] = char(0xA5 ^ i);
    folder.write("ARCHIVI/ARCHIVIO.MDB", bytes);

    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    EXPECT_FALSE(QFile::exists(folder.file("ARCHIVI/ARCHIVIO.REP")));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices[0].riparato);

    ArchiveConnection c(db());
    ASSERT_TRUE(c.open());
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), "ok");
    const int recovered = int(TabellaSchede(c, TabellaEEPROM).tutte().size());
    EXPECT_GT(recovered, 0);
    EXPECT_LE(recovered, 400);
    // The damaged file is always kept beside it: a damaged page can lose rows without any
    // read error saying so, and whatever was lost can still be recovered from it.
    EXPECT_EQ(notices[0].spostatoIn, db() + ".OLD");
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD"), bytes);
}

// Pages written over with other pages of the same kind (misdirected writes): the engine
// still copies the file page by page, but the copy carries the damage and fails the check.
// The cards are then recovered one by one, and the notice says how many are left.
TEST_F(ArchiveDbTest, ACopyThatCarriesTheDamageFallsBackToRecoveringRowByRow)
{
    ASSERT_NO_FATAL_FAILURE(archiveOf400Cards());

    QByteArray bytes = folder.read("ARCHIVI/ARCHIVIO.MDB");
    const int page = uchar(bytes[16]) << 8 | uchar(bytes[17]); // the engine's default, below 65536
    QList<int> tableLeaves, indexLeaves; // page numbers from 2 on, by b-tree page kind
    for (int p = 2; p * page <= bytes.size(); ++p) {
        const char kind = bytes[(p - 1) * page];
        if (kind == 13)
            tableLeaves << p;
        else if (kind == 10)
            indexLeaves << p;
    }
    ASSERT_GE(tableLeaves.size(), 2);
    ASSERT_GE(indexLeaves.size(), 2);
    for (const QList<int>* leaves : {&tableLeaves, &indexLeaves})
        bytes.replace((leaves->at(1) - 1) * page, page, bytes.mid((leaves->at(0) - 1) * page, page));
    folder.write("ARCHIVI/ARCHIVIO.MDB", bytes);
    {
        // The premise: the page copy itself succeeds, and what it gives is damaged.
        ArchiveConnection damaged(db());
        ASSERT_TRUE(damaged.open());
        QSqlQuery vacuum(damaged.db());
        ASSERT_TRUE(vacuum.exec(QStringLiteral("VACUUM INTO '%1'").arg(folder.file("ARCHIVI/COPY.MDB"))));
        ArchiveConnection copy(folder.file("ARCHIVI/COPY.MDB"));
        ASSERT_TRUE(copy.open());
        QSqlQuery check(copy.db());
        ASSERT_TRUE(check.exec("PRAGMA integrity_check") && check.next());
        ASSERT_NE(check.value(0).toString(), "ok");
    }

    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].riparato);
    EXPECT_EQ(notices[0].spostatoIn, db() + ".OLD");
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD"), bytes);
    const int kept = countCards(db(), TabellaEEPROM);
    EXPECT_GT(kept, 200); // only the rows of the page written over are gone
    EXPECT_LT(kept, 400);
    EXPECT_EQ(notices[0].righe, kept);
}

// A power cut while a card was being written: the journal beside the archive holds the
// pages as they were, the first one among them, and the first page of the archive itself
// was being written when the power went. The engine puts every page back; the archive must
// not be taken for a foreign file and put aside without its journal.
TEST_F(ArchiveDbTest, AnArchiveCutOffMidWriteIsPutBackByItsJournal)
{
    ASSERT_NO_FATAL_FAILURE(archiveOf400Cards());
    QByteArray file, journal;
    ASSERT_NO_FATAL_FAILURE(cutMidWrite(file, journal));
    file.replace(0, 512, QByteArray(512, '\0')); // the first sector never reached the disk
    folder.write("ARCHIVI/ARCHIVIO.MDB", file);
    folder.write("ARCHIVI/ARCHIVIO.MDB-journal", journal);

    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(QFile::exists(db() + ".OLD"));
    EXPECT_TRUE(holdsTheCardsAsWritten(db()));
}

// The same cut write, on an archive made read-only since (copied back from a disc): the
// engine cannot put the pages back there, so the archive is put aside. Its journal must go
// with it, or what it holds could never be put back.
TEST_F(ArchiveDbTest, AnArchivePutAsideKeepsItsJournalBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(archiveOf400Cards());
    QByteArray file, journal;
    ASSERT_NO_FATAL_FAILURE(cutMidWrite(file, journal));
    folder.write("ARCHIVI/ARCHIVIO.MDB", file);
    folder.write("ARCHIVI/ARCHIVIO.MDB-journal", journal);
    ASSERT_TRUE(QFile::setPermissions(db(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QList<AvvisoArchivio> notices;
    {
        test::ObeyFileRights obey;
        AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; });
    }
    ASSERT_EQ(notices.size(), 1);
    const QString aside = notices[0].spostatoIn;
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(folder.read("ARCHIVI/" + QFileInfo(aside).fileName() + "-journal"), journal);
    EXPECT_FALSE(QFile::exists(db() + "-journal")); // not to be played into the new archive
    ASSERT_TRUE(QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(holdsTheCardsAsWritten(aside));
}

// An archive cut off by a copy that stopped halfway (a stick pulled out): the engine refuses
// the whole file, which is shorter than its first page says. The cards in the part that is
// there are recovered rather than left behind for an empty archive.
TEST_F(ArchiveDbTest, AnArchiveCutInTheMiddleKeepsTheCardsOfThePartThatIsThere)
{
    ASSERT_NO_FATAL_FAILURE(archiveOf400Cards());
    const QByteArray whole = folder.read("ARCHIVI/ARCHIVIO.MDB");
    const QByteArray cut = whole.left(whole.size() / 2 / 4096 * 4096);
    folder.write("ARCHIVI/ARCHIVIO.MDB", cut);

    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].riparato);
    EXPECT_EQ(notices[0].spostatoIn, db() + ".OLD");
    EXPECT_EQ(folder.read("ARCHIVI/ARCHIVIO.MDB.OLD"), cut);
    const int kept = countCards(db(), TabellaEEPROM);
    EXPECT_GT(kept, 100);
    EXPECT_LT(kept, 400);
    EXPECT_EQ(notices[0].righe, kept);
}

TEST_F(ArchiveDbTest, RepairOfAReadableDatabaseKeepsEveryCardAndNeedsNoCopyAside)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    addCards(db(), TabellaEEPROM, {card("A", "B", "C"), card("D", "E", "F")});
    folder.write("ARCHIVI/ARCHIVIO.REP", "stale copy of an earlier run");
    QList<AvvisoArchivio> notices;
    ASSERT_TRUE(CompattoDatabase(folder.file("ARCHIVI/ARCHIVIO"), [&](const AvvisoArchivio& a) { notices << a; }));
    EXPECT_EQ(countCards(db(), TabellaEEPROM), 2);
    EXPECT_FALSE(QFile::exists(folder.file("ARCHIVI/ARCHIVIO.REP")));
    EXPECT_FALSE(QFile::exists(db() + ".OLD"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].spostatoIn.isEmpty());
}

// Root repairing the archive of a program folder that is another user's: the repaired copy
// takes the archive's place with its owner, group and rights, or the user could no longer
// write a card.
TEST_F(ArchiveDbTest, RepairByRootOfAUsersArchiveLeavesItTheUsers)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    addCards(db(), TabellaEEPROM, {card("A", "B", "C")});
    const QByteArray file = QFile::encodeName(db());
    if (::chown(file.constData(), 1000, 1000) != 0)
        GTEST_SKIP() << "files cannot be given to another user here";
    ASSERT_EQ(::chmod(file.constData(), 0660), 0);
    ASSERT_TRUE(CompattoDatabase(folder.file("ARCHIVI/ARCHIVIO")));
    struct stat st{};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(countCards(db(), TabellaEEPROM), 1);
}

TEST_F(ArchiveDbTest, RepairLeavesTheOriginalAloneWhenItCannotBeRead)
{
    folder.write("ARCHIVI/X.MDB", QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'z'));
    const QByteArray before = folder.read("ARCHIVI/X.MDB");
    EXPECT_FALSE(CompattoDatabase(folder.file("ARCHIVI/X")));
    EXPECT_EQ(folder.read("ARCHIVI/X.MDB"), before);
    EXPECT_FALSE(QFile::exists(folder.file("ARCHIVI/X.REP")));

    // At start-up such a file is kept aside and an empty archive takes its place.
    QList<AvvisoArchivio> notices;
    EXPECT_TRUE(assicuroDatabase(folder.file("ARCHIVI/X.MDB"), schemaSchede(TabellaEEPROM),
                                 [&](const AvvisoArchivio& a) { notices << a; }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(folder.read("ARCHIVI/X.MDB.OLD"), before);
}

TEST_F(ArchiveDbTest, AnArchiveHeldElsewhereIsNotMistakenForADamagedOne)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    ArchiveConnection holder(db());
    ASSERT_TRUE(holder.open());
    TabellaSchede(holder, TabellaEEPROM).salvo(card("A", "B", "C")); // the write takes the file

    ArchiveConnection second(db());
    EXPECT_FALSE(second.open());
    EXPECT_TRUE(second.occupato());
    QList<AvvisoArchivio> notices;
    EXPECT_FALSE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB", [&](const AvvisoArchivio& a) { notices << a; }));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(QFile::exists(db() + ".OLD"));
    holder.close();
    EXPECT_EQ(countCards(db(), TabellaEEPROM), 1);
}

TEST_F(ArchiveDbTest, EveryConnectionIsRemovedAfterUse)
{
    ASSERT_TRUE(AproArchivioEEPROM(folder.path(), "ARCHIVIO.MDB"));
    QStringList list, keys;
    CaricoListaArchivio(list, keys, TabellaEEPROM, db(), settings);
    countCards(db(), TabellaEEPROM);
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("torvex-db-")) << name.toStdString();
}

} // namespace
