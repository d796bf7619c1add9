#include "archive/ArchiveDb.h"

#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>

namespace torvex {

namespace {

std::atomic<int> numeroConnessione{0};

// The engine's journals beside a database file: they hold pages the file is whole only with.
// (The "-shm" file beside a "-wal" is only an index of it, rebuilt from the journal.)
constexpr const char* GiornaliMotore[] = {"-journal", "-wal"};

// True when the engine's rollback journal beside the file holds a write that never finished:
// the engine puts those pages back as they were when it next opens the file.
bool giornaleDaApplicare(const QString& percorso)
{
    QFile giornale(percorso + QLatin1String("-journal"));
    if (!giornale.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray firma("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return giornale.read(8) == firma;
}

// A SQLite file starts with this; an empty file is an empty database too. A power cut while
// the first page was being written leaves other bytes there, and the journal beside it holds
// the page as it was: such a file is left to the engine, never taken for a foreign one.
bool eFileSqlite(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() == 0)
        return true;
    static const QByteArray firma("SQLite format 3\0", 16);
    return f.read(16) == firma || giornaleDaApplicare(percorso);
}

// Replaces `a` by `da` in one step (the old file stays until the new one is in place), `a`'s
// owner and rights kept: a database root repaired stays its owner's to write.
bool rinomino(const QString& da, const QString& a)
{
    return PutInPlace(da, a);
}

void rimuovoFileMotore(const QString& percorso)
{
    for (const char* s : GiornaliMotore)
        QFile::remove(percorso + QLatin1String(s));
    QFile::remove(percorso + QLatin1String("-shm"));
}

QString citoNome(const QString& nome)
{
    QString n = nome;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The engine's answer for a file held by another program (busy, locked): not damage.
bool eOccupato(const QSqlError& e)
{
    const int codice = e.nativeErrorCode().toInt() & 0xFF; // primary result code
    return codice == 5 || codice == 6;
}

enum class Esame { Integro, Danneggiato, Occupato };

// "ok" from the engine's own consistency check; anything else is damage, unless the file is
// only held by someone else.
Esame controlloIntegrita(ArchiveConnection& c, bool completo)
{
    QSqlQuery q(c.db());
    if (!q.exec(completo ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check")))
        return eOccupato(q.lastError()) ? Esame::Occupato : Esame::Danneggiato;
    const bool ok = q.next() && q.value(0).toString() == QLatin1String("ok") && !q.next();
    return ok ? Esame::Integro : Esame::Danneggiato;
}

// Copies every table (schema and the rows that can still be read) of `sorgente` into the new
// database `destinazione`. Sets `parziale` when some rows could not be read.
bool recuperoRighe(ArchiveConnection& sorgente, ArchiveConnection& destinazione, bool& parziale)
{
    struct Oggetto {
        QString tipo, nome, tabella, sql;
    };
    QList<Oggetto> oggetti;
    {
        QSqlQuery q(sorgente.db());
        if (!q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                   "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                   "ORDER BY type = 'index'")))
            return false;
        while (q.next())
            oggetti.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        if (q.lastError().isValid())
            return false;
    }
    for (const Oggetto& o : oggetti) {
        if (o.tipo != QLatin1String("table"))
            continue;
        QSqlQuery crea(destinazione.db());
        if (!crea.exec(o.sql))
            return false;

        QStringList colonne;
        {
            QSqlQuery info(sorgente.db());
            if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(citoNome(o.nome))))
                return false;
            while (info.next())
                colonne << citoNome(info.value(1).toString());
        }
        if (colonne.isEmpty())
            continue;
        const QString inserisco = QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (?%3)")
                                      .arg(citoNome(o.nome), colonne.join(QLatin1String(", ")),
                                           QStringLiteral(", ?").repeated(colonne.size()));
        // Forward from the start, then backward from the end, so that a damaged page in the
        // middle loses only the rows it holds.
        for (const char* ordine : {"ASC", "DESC"}) {
            QSqlQuery leggo(sorgente.db());
            leggo.setForwardOnly(true);
            bool letto = leggo.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid %3")
                                        .arg(colonne.join(QLatin1String(", ")), citoNome(o.nome),
                                             QLatin1String(ordine)));
            QSqlQuery scrivo(destinazione.db());
            scrivo.prepare(inserisco);
            while (letto && leggo.next()) {
                for (int i = 0; i <= colonne.size(); ++i)
                    scrivo.bindValue(i, leggo.value(i));
                if (!scrivo.exec())
                    return false;
            }
            if (!letto || leggo.lastError().isValid())
                parziale = true;
        }
    }
    for (const Oggetto& o : oggetti) {
        if (o.tipo == QLatin1String("table"))
            continue;
        QSqlQuery crea(destinazione.db());
        crea.exec(o.sql); // an index that no longer fits is rebuilt by the schema check after
    }
    return true;
}

// The records of every table of the database; -1 when one cannot be counted.
int contoRighe(ArchiveConnection& c)
{
    QStringList tabelle;
    {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
            return -1;
        while (q.next())
            tabelle << q.value(0).toString();
    }
    int totale = 0;
    for (const QString& t : tabelle) {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(citoNome(t))) || !q.next())
            return -1;
        totale += q.value(0).toInt();
    }
    return totale;
}

// Moves `percorso` to a free name beside it; that name, or empty when it could not be moved.
// Its journals go with it under the new name: one the engine could not play back yet (the
// file read-only) holds the pages a cut write left half done, and the file is whole only
// with it; left behind, it would be played into the new file put in the old one's place.
QString spostoDaParte(const QString& percorso)
{
    const QString nuovo = nomeDaParte(percorso);
    if (!QFile::rename(percorso, nuovo))
        return {};
    QStringList spostati;
    for (const char* s : GiornaliMotore) {
        const QString giornale = percorso + QLatin1String(s);
        if (!QFileInfo::exists(giornale))
            continue;
        if (!QFile::rename(giornale, nuovo + QLatin1String(s))) {
            // Nothing moved then: the file and what went with it go back together.
            for (const QString& g : spostati)
                QFile::rename(nuovo + g, percorso + g);
            QFile::rename(nuovo, percorso);
            return {};
        }
        spostati << QLatin1String(s);
    }
    QFile::remove(percorso + QLatin1String("-shm")); // only an index of the journal, rebuilt from it
    return nuovo;
}

// Repairs `mdb` into `rep` and puts the copy in its place; see CompattoDatabase.
// conservoOriginale: keep the original aside whatever the copy gave (a damaged file may
// lose rows without any read error saying so).
bool riparo(const QString& mdb, const QString& rep, const NotificaArchivio& notifica, bool conservoOriginale)
{
    QFile::remove(rep);
    rimuovoFileMotore(rep);
    if (!QFileInfo::exists(mdb) || !eFileSqlite(mdb))
        return false;

    // The copy counts only once it passes the full check; its number of records is kept.
    int righe = -1;
    const auto copiaIntegra = [&] {
        ArchiveConnection verifica(rep);
        if (!verifica.open() || controlloIntegrita(verifica, true) != Esame::Integro)
            return false;
        righe = contoRighe(verifica);
        return righe >= 0;
    };
    bool parziale = false;
    bool copiato = false;
    {
        ArchiveConnection sorgente(mdb);
        if (sorgente.openToRecover()) {
            {
                QSqlQuery vacuum(sorgente.db());
                vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
                vacuum.addBindValue(rep);
                copiato = vacuum.exec();
            }
            // A page-level copy can carry the damage along (rows out of order, an index
            // missing rows): then the rows are recovered one by one instead.
            copiato = copiato && copiaIntegra();
            if (!copiato) {
                QFile::remove(rep);
                rimuovoFileMotore(rep);
                {
                    ArchiveConnection destinazione(rep);
                    copiato = destinazione.open(true) && recuperoRighe(sorgente, destinazione, parziale);
                }
                copiato = copiato && copiaIntegra();
            }
        }
    }
    if (!copiato) {
        QFile::remove(rep);
        rimuovoFileMotore(rep);
        return false;
    }

    AvvisoArchivio avviso;
    avviso.percorso = mdb;
    avviso.riparato = true;
    avviso.righe = righe;
    if (parziale || conservoOriginale) {
        // The damaged original is kept for whoever can recover more.
        avviso.spostatoIn = nomeDaParte(mdb);
        if (!QFile::copy(mdb, avviso.spostatoIn)) {
            QFile::remove(rep);
            return false;
        }
    }
    rimuovoFileMotore(mdb);
    if (!rinomino(rep, mdb)) {
        QFile::remove(rep);
        return false;
    }
    if (notifica)
        notifica(avviso);
    return true;
}

QVariant valoreTesto(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

QString testoCampo(const QSqlQuery& q, const char* campo)
{
    const QVariant v = q.value(QLatin1String(campo));
    return v.isNull() ? QString() : v.toString();
}

// Upper case letter by letter: a letter whose upper case is two ("ß") stays one, so a brand of
// 50 characters keeps all of them in the 50 its card key holds (the lookup folds it in full).
QString upperCaseByLetter(QString text)
{
    for (QChar& c : text)
        c = c.toUpper();
    return text;
}

} // namespace

QString nomeTabella(int tipo)
{
    switch (tipo) {
    case TabellaEEPROM: return QStringLiteral("EEPROM");
    case TabellaDATI: return QStringLiteral("DATI");
    default: return {};
    }
}

// ---- connection -------------------------------------------------------------------------

ArchiveConnection::ArchiveConnection(const QString& percorso)
    : percorso_(percorso)
    , nome_(QStringLiteral("torvex-db-%1").arg(++numeroConnessione))
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
    db_.setDatabaseName(percorso_);
}

ArchiveConnection::~ArchiveConnection()
{
    close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_);
}

bool ArchiveConnection::open(bool creaSeManca)
{
    return apro(creaSeManca, false);
}

bool ArchiveConnection::openToRecover()
{
    return apro(false, true);
}

bool ArchiveConnection::apro(bool creaSeManca, bool recupero)
{
    errore_.clear();
    const bool esiste = QFileInfo::exists(percorso_);
    if (!esiste && !creaSeManca) {
        errore_ = QStringLiteral("missing database file");
        return false;
    }
    if (esiste && !eFileSqlite(percorso_)) {
        errore_ = QStringLiteral("not a database");
        return false;
    }
    occupato_ = false;
    if (!db_.open()) {
        errore_ = db_.lastError().text();
        occupato_ = eOccupato(db_.lastError());
        return false;
    }
    QSqlQuery q(db_);
    // The engine keeps its locks until the close: other readers are shut out once this
    // connection has written, other writers as soon as it has read. Reading the schema
    // "writable" is the engine's one way to read a file shorter than its header says; it
    // must be set before the first read.
    if (!q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) ||
        (recupero && !q.exec(QStringLiteral("PRAGMA writable_schema = ON"))) ||
        !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        errore_ = q.lastError().text();
        occupato_ = eOccupato(q.lastError());
        q = QSqlQuery();
        db_.close();
        return false;
    }
    return true;
}

bool ArchiveConnection::isOpen() const
{
    return db_.isOpen();
}

void ArchiveConnection::close()
{
    if (db_.isOpen())
        db_.close();
}

// ---- creation, verification, repair -----------------------------------------------------

QString nomeDaParte(const QString& percorso)
{
    // Free together with the names of its journals, which may follow it there.
    const auto occupato = [](const QString& nome) {
        const auto esiste = [&nome](const char* s) { return QFileInfo::exists(nome + QLatin1String(s)); };
        return QFileInfo::exists(nome) || std::any_of(std::begin(GiornaliMotore), std::end(GiornaliMotore), esiste);
    };
    QString candidato = percorso + QStringLiteral(".OLD");
    for (int n = 1; occupato(candidato); ++n)
        candidato = percorso + QStringLiteral(".OLD%1").arg(n);
    return candidato;
}

bool CompattoDatabase(const QString& base, const NotificaArchivio& notifica)
{
    return riparo(base + QStringLiteral(".MDB"), base + QStringLiteral(".REP"), notifica, false);
}

bool assicuroDatabase(const QString& percorso, const QStringList& schema, const NotificaArchivio& notifica)
{
    auto avviso = [&](const QString& spostato) {
        if (notifica)
            notifica(AvvisoArchivio{percorso, spostato, false});
    };
    // A file of another kind (an archive of an older program) is kept, never overwritten.
    if (QFileInfo::exists(percorso) && !eFileSqlite(percorso)) {
        const QString spostato = spostoDaParte(percorso);
        if (spostato.isEmpty())
            return false;
        avviso(spostato);
    }
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        {
            ArchiveConnection c(percorso);
            const bool aperto = c.open(true);
            const Esame esame = aperto ? controlloIntegrita(c, false) : Esame::Danneggiato;
            // A file another program holds is left alone: it is not damaged.
            if ((!aperto && c.occupato()) || esame == Esame::Occupato)
                return false;
            if (esame == Esame::Integro) {
                bool esito = true;
                for (const QString& istruzione : schema) {
                    QSqlQuery q(c.db());
                    if (!q.exec(istruzione))
                        esito = false;
                }
                return esito;
            }
        }
        if (tentativo == 0) {
            QString base = percorso;
            if (base.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive))
                base.chop(4);
            const QString rep = base + QStringLiteral(".REP");
            if (riparo(percorso, rep, notifica, true))
                continue;
            // Beyond repair: keep it aside and start with an empty archive.
            const QString spostato = spostoDaParte(percorso);
            if (spostato.isEmpty())
                return false;
            avviso(spostato);
        }
    }
    return false;
}

QStringList schemaSchede(int tipo)
{
    const QString t = nomeTabella(tipo);
    if (t.isEmpty())
        return {};
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                       "MARCA TEXT(50) COLLATE NOCASE, MODELLO TEXT(50) COLLATE NOCASE, ANNO TEXT(4), "
                       "SIGLA_MOTORE TEXT(25), TIPO_CENTR TEXT(50), RIDUTTORE TEXT(50), NOTE TEXT, "
                       "FILE TEXT(10) COLLATE NOCASE, TIPOEE TEXT(1))")
            .arg(t),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PER_MARCAMOD ON %1 (MARCA COLLATE NOCASE, MODELLO COLLATE NOCASE)")
            .arg(t),
        // The card's identity, compared as the old engine compared it: case and trailing blanks ignored.
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PER_FILE ON %1 (RTRIM(MARCA) COLLATE NOCASE, "
                       "RTRIM(MODELLO) COLLATE NOCASE, RTRIM(FILE) COLLATE NOCASE)")
            .arg(t),
    };
}

bool assicuroDatabaseIn(const QString& cartella, const QString& nomeDb, const QStringList& schema,
                        const NotificaArchivio& notifica)
{
    // Found as the windows open it (ProgramSettings::file): an archive brought over in other
    // letter cases is the one checked, not passed over for a new empty one beside it.
    const QString percorso = PercorsoSulDisco(cartella + QLatin1Char('/') + nomeDb);
    const QString dove = QFileInfo(percorso).path();
    if (!EsisteFile(dove, AttributoCartella) && !CreoCartella(dove + QLatin1Char('/')))
        return false;
    return assicuroDatabase(percorso, schema, notifica);
}

namespace {
bool aproArchivioSchede(const QString& cartella, const QString& nomeDb, int tipo, const NotificaArchivio& notifica)
{
    return assicuroDatabaseIn(cartella + QStringLiteral("/ARCHIVI"), nomeDb, schemaSchede(tipo), notifica);
}
} // namespace

bool AproArchivioEEPROM(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica)
{
    return aproArchivioSchede(cartella, nomeDb, TabellaEEPROM, notifica);
}

bool AproArchivioDati(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica)
{
    return aproArchivioSchede(cartella, nomeDb, TabellaDATI, notifica);
}

// ---- card lists, keys and paths ---------------------------------------------------------

bool SchedaPrima(const SchedaVeicolo& a, const SchedaVeicolo& b)
{
    for (const auto campo : {&SchedaVeicolo::MARCA, &SchedaVeicolo::MODELLO, &SchedaVeicolo::FILE}) {
        const int c = QStringView(a.*campo).trimmed().compare(QStringView(b.*campo).trimmed(), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
    }
    return false;
}

QString TestoAvvisoArchivio(const ProgramSettings& settings, const AvvisoArchivio& avviso)
{
    if (avviso.spostatoIn.isEmpty())
        return {};
    const QString percorso = QDir::toNativeSeparators(avviso.percorso);
    const QString spostatoIn = QDir::toNativeSeparators(avviso.spostatoIn);
    if (!avviso.riparato)
        return settings.LeggoTesto("Torvex", "ARCHIVIO_SPOSTATO").arg(percorso, spostatoIn);
    return settings.LeggoTesto("Torvex", "ARCHIVIO_RIPARATO").arg(percorso, spostatoIn, QString::number(avviso.righe));
}

QString CaricoListaArchivio(QStringList& elenco, QStringList& chiavi, int tipo, const QString& percorsoDb,
                            const ProgramSettings& settings)
{
    return LeggoListaArchivio(elenco, chiavi, tipo, percorsoDb) ? QString()
                                                                 : settings.LeggoTesto("ERRORI", "ERRORE_1");
}

bool LeggoListaArchivio(QStringList& elenco, QStringList& chiavi, int tipo, const QString& percorsoDb)
{
    elenco.clear();
    chiavi.clear();
    const QString tabella = nomeTabella(tipo);
    if (tabella.isEmpty())
        return false;
    ArchiveConnection c(percorsoDb);
    if (!c.open())
        return false;
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MARCA, MODELLO, FILE FROM %1 %2").arg(tabella, QLatin1String(OrdineSchede))))
        return false;
    QList<SchedaVeicolo> schede;
    while (q.next()) {
        if (q.value(0).isNull() || q.value(1).isNull())
            continue;
        SchedaVeicolo s;
        s.MARCA = q.value(0).toString().trimmed();
        s.MODELLO = q.value(1).toString().trimmed();
        s.FILE = q.value(2).toString().trimmed();
        schede << s;
    }
    std::stable_sort(schede.begin(), schede.end(), SchedaPrima);
    for (const SchedaVeicolo& s : schede) {
        elenco << s.MARCA.toUpper() + QLatin1Char(' ') + s.MODELLO;
        chiavi << ChiaveScheda(upperCaseByLetter(s.MARCA), s.MODELLO, s.FILE);
    }
    return !q.lastError().isValid();
}

QString ChiaveScheda(const QString& marca, const QString& modello, const QString& file)
{
    return marca.leftJustified(50, QLatin1Char(' '), true) + modello.leftJustified(50, QLatin1Char(' '), true) + file;
}

QString marcaDaChiave(const QString& chiave)
{
    return chiave.mid(0, 50);
}

QString modelloDaChiave(const QString& chiave)
{
    return chiave.mid(50, 50);
}

QString fileDaChiave(const QString& chiave)
{
    return chiave.mid(100).trimmed();
}

QString PercorsoFileScheda(const QString& percorsoProgramma, int tipo, const QString& marca, const QString& modello,
                           const QString& file)
{
    QString cartella, estensione;
    switch (tipo) {
    case TabellaEEPROM: cartella = QStringLiteral("/ARCHIVI/EEPROM/"); estensione = QStringLiteral(".QVN"); break;
    case TabellaDATI: cartella = QStringLiteral("/ARCHIVI/DIR_DATI/"); estensione = QStringLiteral(".DAT"); break;
    default: return {};
    }
    return PercorsoInArchivio(percorsoProgramma + cartella, {marca, modello, file}, estensione);
}

QString PercorsoImmagine(const QString& percorsoProgramma, const QString& marca, const QString& modello,
                         const QString& file)
{
    return PercorsoFileScheda(percorsoProgramma, TabellaEEPROM, marca, modello, file);
}

// ---- card table -------------------------------------------------------------------------

namespace {
// A key field as a card's file path uses it (trimmed of every blank at both ends) and with the
// case the lists drop ("Straße" and its list key "STRASSE" are one card).
QString formaChiave(const QString& s)
{
    return s.trimmed().toUpper();
}

TabellaSchede::CardKey cardKey(const QString& marca, const QString& modello, const QString& file)
{
    return {formaChiave(marca), formaChiave(modello), formaChiave(file)};
}

// The key of the row scorroChiavi hands over; none when a key field is NULL, which no lookup
// finds.
std::optional<TabellaSchede::CardKey> chiaveRiga(const QSqlQuery& q)
{
    for (int i = 1; i <= 3; ++i)
        if (q.value(i).isNull())
            return std::nullopt;
    return cardKey(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
}

// Every card of the table in rowid order, its rowid and MARCA, MODELLO, FILE at values 1..3 of
// the query handed over; false (with the engine's text in `errore`) when the query failed.
bool scorroChiavi(QSqlDatabase& db, const QString& tabella, QString& errore,
                  const std::function<void(qint64 riga, const QSqlQuery& q)>& ogni)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, MARCA, MODELLO, FILE FROM %1 ORDER BY rowid").arg(tabella))) {
        errore = q.lastError().text();
        return false;
    }
    while (q.next())
        ogni(q.value(0).toLongLong(), q);
    if (q.lastError().isValid()) {
        errore = q.lastError().text();
        return false;
    }
    return true;
}

// The rowids of the cards with that key, first one first; nullopt when the query failed. Two
// keys are one card exactly when they name the same file (PercorsoFileScheda trims every blank)
// whatever the letters' case; the engine's RTRIM and NOCASE cannot say that, so the comparison
// is made here.
std::optional<QList<qint64>> righeScheda(QSqlDatabase& db, const QString& tabella, const QString& marca,
                                         const QString& modello, const QString& file, QString& errore)
{
    QList<qint64> righe;
    const TabellaSchede::CardKey chiave = cardKey(marca, modello, file);
    const bool letto = scorroChiavi(db, tabella, errore, [&](qint64 riga, const QSqlQuery& q) {
        if (chiaveRiga(q) == chiave)
            righe << riga;
    });
    if (!letto)
        return std::nullopt;
    return righe;
}

void leggoScheda(const QSqlQuery& q, SchedaVeicolo& s)
{
    s.MARCA = testoCampo(q, "MARCA");
    s.MODELLO = testoCampo(q, "MODELLO");
    s.ANNO = testoCampo(q, "ANNO");
    s.SIGLA_MOTORE = testoCampo(q, "SIGLA_MOTORE");
    s.TIPO_CENTR = testoCampo(q, "TIPO_CENTR");
    s.RIDUTTORE = testoCampo(q, "RIDUTTORE");
    s.NOTE = testoCampo(q, "NOTE");
    s.FILE = testoCampo(q, "FILE");
    s.TIPOEE = testoCampo(q, "TIPOEE");
}
} // namespace

void TabellaSchede::keepKeysInMemory()
{
    inMemory_ = true;
}

std::optional<QList<qint64>> TabellaSchede::righe(const QString& marca, const QString& modello, const QString& file)
{
    if (!inMemory_)
        return righeScheda(conn_.db(), tabella_, marca, modello, file, errore_);
    if (!keys_) {
        std::map<CardKey, QList<qint64>> chiavi;
        const bool letto = scorroChiavi(conn_.db(), tabella_, errore_, [&chiavi](qint64 riga, const QSqlQuery& q) {
            if (const auto chiave = chiaveRiga(q))
                chiavi[*chiave] << riga;
        });
        if (!letto)
            return std::nullopt;
        keys_ = std::move(chiavi);
    }
    const auto trovata = keys_->find(cardKey(marca, modello, file));
    return trovata == keys_->end() ? QList<qint64>() : trovata->second;
}

std::optional<SchedaVeicolo> TabellaSchede::cerco(const QString& marca, const QString& modello, const QString& file)
{
    errore_.clear();
    if (tabella_.isEmpty())
        return std::nullopt;
    const auto righe = this->righe(marca, modello, file);
    if (!righe || righe->isEmpty())
        return std::nullopt;
    QSqlQuery q(conn_.db());
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = :riga").arg(tabella_));
    q.bindValue(QStringLiteral(":riga"), righe->first());
    if (!q.exec()) {
        errore_ = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    SchedaVeicolo s;
    leggoScheda(q, s);
    return s;
}

namespace {

SchedaVeicolo comeSalvata(const SchedaVeicolo& scheda)
{
    SchedaVeicolo s = scheda;
    if (!s.FILE.isNull())
        s.FILE = s.FILE.trimmed().toUpper();
    return s;
}

bool entroLimiti(const SchedaVeicolo& s)
{
    const std::pair<const QString*, int> limiti[] = {
        {&s.MARCA, 50}, {&s.MODELLO, 50}, {&s.ANNO, 4},  {&s.SIGLA_MOTORE, 25},
        {&s.TIPO_CENTR, 50}, {&s.RIDUTTORE, 50}, {&s.FILE, 10}, {&s.TIPOEE, 1},
    };
    return std::all_of(std::begin(limiti), std::end(limiti),
                       [](const auto& l) { return l.first->size() <= l.second; });
}

} // namespace

bool SchedaNeiLimiti(const SchedaVeicolo& scheda)
{
    return entroLimiti(comeSalvata(scheda));
}

bool TabellaSchede::salvo(const SchedaVeicolo& scheda)
{
    errore_.clear();
    if (tabella_.isEmpty())
        return false;
    const SchedaVeicolo s = comeSalvata(scheda);
    if (!entroLimiti(s)) {
        errore_ = QStringLiteral("field too long");
        return false;
    }
    const auto righe = this->righe(s.MARCA, s.MODELLO, s.FILE);
    if (!righe)
        return false;
    const bool esiste = !righe->isEmpty();
    const QVariant riga = esiste ? QVariant(righe->first()) : QVariant();

    QSqlQuery w(conn_.db());
    if (esiste) {
        w.prepare(QStringLiteral("UPDATE %1 SET MARCA = :MARCA, MODELLO = :MODELLO, ANNO = :ANNO, "
                                 "SIGLA_MOTORE = :SIGLA_MOTORE, TIPO_CENTR = :TIPO_CENTR, RIDUTTORE = :RIDUTTORE, "
                                 "NOTE = :NOTE, FILE = :FILE, TIPOEE = :TIPOEE WHERE rowid = :riga")
                      .arg(tabella_));
        w.bindValue(QStringLiteral(":riga"), riga);
    } else {
        w.prepare(QStringLiteral("INSERT INTO %1 (MARCA, MODELLO, ANNO, SIGLA_MOTORE, TIPO_CENTR, RIDUTTORE, NOTE, "
                                 "FILE, TIPOEE) VALUES (:MARCA, :MODELLO, :ANNO, :SIGLA_MOTORE, :TIPO_CENTR, "
                                 ":RIDUTTORE, :NOTE, :FILE, :TIPOEE)")
                      .arg(tabella_));
    }
    w.bindValue(QStringLiteral(":MARCA"), valoreTesto(s.MARCA));
    w.bindValue(QStringLiteral(":MODELLO"), valoreTesto(s.MODELLO));
    w.bindValue(QStringLiteral(":ANNO"), valoreTesto(s.ANNO));
    w.bindValue(QStringLiteral(":SIGLA_MOTORE"), valoreTesto(s.SIGLA_MOTORE));
    w.bindValue(QStringLiteral(":TIPO_CENTR"), valoreTesto(s.TIPO_CENTR));
    w.bindValue(QStringLiteral(":RIDUTTORE"), valoreTesto(s.RIDUTTORE));
    w.bindValue(QStringLiteral(":NOTE"), valoreTesto(s.NOTE));
    w.bindValue(QStringLiteral(":FILE"), valoreTesto(s.FILE));
    w.bindValue(QStringLiteral(":TIPOEE"), valoreTesto(s.TIPOEE));
    if (!w.exec()) {
        errore_ = w.lastError().text();
        keys_.reset();
        return false;
    }
    if (keys_ && !esiste) {
        // A card with a NULL key field is found by no key, as the table's own lookup has it.
        const QVariant riga = w.lastInsertId();
        if (!riga.isValid())
            keys_.reset();
        else if (!s.MARCA.isNull() && !s.MODELLO.isNull() && !s.FILE.isNull())
            (*keys_)[cardKey(s.MARCA, s.MODELLO, s.FILE)] << riga.toLongLong();
    }
    return true;
}

bool TabellaSchede::cancello(const QString& marca, const QString& modello, const QString& file)
{
    errore_.clear();
    if (tabella_.isEmpty())
        return false;
    const auto righe = this->righe(marca, modello, file);
    if (!righe)
        return false;
    const std::optional<int> cancellate = CancelloRighe(conn_.db(), tabella_, *righe, errore_);
    if (keys_) {
        if (cancellate)
            keys_->erase(cardKey(marca, modello, file));
        else
            keys_.reset(); // some rows may have gone: the map is read again
    }
    return cancellate && *cancellate > 0;
}

std::optional<int> CancelloRighe(QSqlDatabase db, const QString& tabella, const QList<qint64>& righe, QString& errore)
{
    int cancellate = 0;
    for (const qint64 riga : righe) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = :riga").arg(tabella));
        q.bindValue(QStringLiteral(":riga"), riga);
        if (!q.exec()) {
            errore = q.lastError().text();
            return std::nullopt;
        }
        cancellate += q.numRowsAffected();
    }
    return cancellate;
}

QList<SchedaVeicolo> TabellaSchede::tutte()
{
    errore_.clear();
    QList<SchedaVeicolo> schede;
    if (tabella_.isEmpty())
        return schede;
    QSqlQuery q(conn_.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 %2").arg(tabella_, QLatin1String(OrdineSchede)))) {
        errore_ = q.lastError().text();
        return schede;
    }
    while (q.next()) {
        SchedaVeicolo s;
        leggoScheda(q, s);
        schede.append(s);
    }
    if (q.lastError().isValid())
        errore_ = q.lastError().text();
    std::stable_sort(schede.begin(), schede.end(), SchedaPrima);
    return schede;
}

} // namespace torvex
