#pragma once
// The archive databases: "ARCHIVI/ARCHIVIO.MDB" (table EEPROM, cards of saved EEPROM images)
// and "ARCHIVI/ARCHDATI.MDB" (table DATI, cards of data recordings), kept as SQLite files
// under their historical names. Texts compare as the old engine compared them: without regard
// to case and to trailing blanks. Every statement binds its values.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QList>
#include <array>
#include <functional>
#include <map>
#include <optional>

namespace torvex {

class ProgramSettings;

// The vehicle card, the record of tables EEPROM and DATI. A null QString stands for a NULL
// field; an empty one for an empty text.
struct SchedaVeicolo {
    QString MARCA;        // 50
    QString MODELLO;      // 50
    QString ANNO;         // 4
    QString SIGLA_MOTORE; // 25
    QString TIPO_CENTR;   // 50
    QString RIDUTTORE;    // 50
    QString NOTE;         // memo, no limit
    QString FILE;         // 10, stored trimmed and upper case
    QString TIPOEE;       // 1
};

// Kind of card table: 1 EEPROM archive, 2 data archive (the values of TipoArchivio).
enum TipoTabella : int { TabellaEEPROM = 1, TabellaDATI = 2 };
// "EEPROM" or "DATI"; empty for any other kind.
QString nomeTabella(int tipo);

// What happened to a database file that could not be used as it stood; the caller tells the
// user (the database layer shows no window).
struct AvvisoArchivio {
    QString percorso;     // the database file
    QString spostatoIn;   // where a file that was not a database (or a damaged original whose
                          // repair was partial) was moved; empty when nothing was moved
    bool riparato = false; // a damaged database was rebuilt
    int righe = -1;        // records the rebuilt database holds (-1 when not rebuilt)
};
using NotificaArchivio = std::function<void(const AvvisoArchivio&)>;

// The installer's notice of a file kept aside ("Torvex" "ARCHIVIO_SPOSTATO", or
// "ARCHIVIO_RIPARATO" for a repair), its places filled in one pass, so a folder whose name
// holds "%2" shows as it is; empty when nothing was kept aside (a complete repair).
QString TestoAvvisoArchivio(const ProgramSettings& settings, const AvvisoArchivio& avviso);

// One named connection to a database file, opened for reading and writing in the engine's
// exclusive locking mode (see open()) and removed when this object goes. Queries made on db()
// must be gone before it is destroyed.
class ArchiveConnection {
public:
    explicit ArchiveConnection(const QString& percorso);
    ~ArchiveConnection();
    ArchiveConnection(const ArchiveConnection&) = delete;
    ArchiveConnection& operator=(const ArchiveConnection&) = delete;

    // Opens the file; an absent file is created empty only with creaSeManca. False when the
    // file is missing (without creaSeManca), is not a SQLite database, or cannot be read.
    bool open(bool creaSeManca = false);
    // Opens the file only to read what can still be read of it: a file shorter than its first
    // page says (cut off by a copy or a power loss) is read as far as it goes instead of being
    // refused whole. For a repair's source; nothing is written through such a connection.
    bool openToRecover();
    bool isOpen() const;
    void close();
    QSqlDatabase& db() { return db_; }
    const QString& percorso() const { return percorso_; }
    QString lastError() const { return errore_; }
    // True when the last open failed because another connection or program holds the file.
    bool occupato() const { return occupato_; }

private:
    bool apro(bool creaSeManca, bool recupero);

    QString percorso_;
    QString nome_;
    QSqlDatabase db_;
    QString errore_;
    bool occupato_ = false;
};

// Makes sure `percorso` is a usable SQLite database holding `schema` (statements of the form
// CREATE ... IF NOT EXISTS, run in order): creates it when missing, repairs it when damaged
// (CompattoDatabase), and moves aside a file that is not a SQLite database (never deletes
// it) before creating a fresh one. Closes the file again. False when it ends unusable.
bool assicuroDatabase(const QString& percorso, const QStringList& schema, const NotificaArchivio& notifica = {});
// The same for the database nomeDb in the folder cartella (no trailing "/"), which is made
// first when missing.
bool assicuroDatabaseIn(const QString& cartella, const QString& nomeDb, const QStringList& schema,
                        const NotificaArchivio& notifica = {});

// Creates or verifies cartella + "/ARCHIVI/" + nomeDb with table EEPROM (resp. DATI) and its
// indexes PER_MARCAMOD (MARCA, MODELLO) and PER_FILE (MARCA, MODELLO, FILE; unique), creating
// the folder "ARCHIVI" when missing. An existing table and its records are left as they are; a
// missing index is added. The database is closed again on return.
bool AproArchivioEEPROM(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica = {});
bool AproArchivioDati(const QString& cartella, const QString& nomeDb, const NotificaArchivio& notifica = {});
// The schema statements of a card table (for backup databases built elsewhere).
QStringList schemaSchede(int tipo);

// Repairs the damaged database base + ".MDB" into base + ".REP" (a stale ".REP" goes first),
// checks the copy and only then puts it in the original's place. When only part of the data
// could be read, the damaged original is kept under a new name (reported through `notifica`).
// On failure the original is left untouched and false is returned.
bool CompattoDatabase(const QString& base, const NotificaArchivio& notifica = {});

// A free name beside `percorso` for keeping a file aside: percorso + ".OLD", then ".OLD1" ...
QString nomeDaParte(const QString& percorso);

// The order of every card list: brand, model, file key, each without regard to case or to
// the trailing blanks a card box pads its text with (a card saved with F1 from the box has
// none, and must still list among the other cards of its brand). The database folds plain
// ASCII letters only, so the lists are put in their final order by SchedaPrima, which folds
// every letter ("Citroën" and "CITROËN" are one brand, as the card key has it).
inline constexpr char OrdineSchede[] =
    "ORDER BY RTRIM(MARCA) COLLATE NOCASE, RTRIM(MODELLO) COLLATE NOCASE, RTRIM(FILE) COLLATE NOCASE";
bool SchedaPrima(const SchedaVeicolo& a, const SchedaVeicolo& b);

// Fills the visible card list (UCase(Trim(MARCA)) + " " + Trim(MODELLO)) and the hidden key
// list (ChiaveScheda with the brand in upper case letter by letter, so that "ß" keeps the
// brand's length and a brand of 50 characters is not cut in its key) from the whole table of
// kind `tipo` of the database at `percorsoDb`, in OrdineSchede order; cards with a NULL brand
// or model are skipped. Returns "" on success, otherwise the text ("ERRORI", "ERRORE_1");
// entries added before a failure stay. The database is not created when missing.
QString CaricoListaArchivio(QStringList& elenco, QStringList& chiavi, int tipo, const QString& percorsoDb,
                            const ProgramSettings& settings);
// The same without a text: false on failure. It touches nothing but the database, so it may run
// off the GUI thread.
bool LeggoListaArchivio(QStringList& elenco, QStringList& chiavi, int tipo, const QString& percorsoDb);

// Card key: brand and model each left-aligned in 50 characters (cut to 50), then the file key.
QString ChiaveScheda(const QString& marca, const QString& modello, const QString& file);
QString marcaDaChiave(const QString& chiave);   // Mid(key, 1, 50), padding kept
QString modelloDaChiave(const QString& chiave); // Mid(key, 51, 50), padding kept
QString fileDaChiave(const QString& chiave);    // Trim(Mid(key, 101))

// The file of a card under the program folder: "ARCHIVI/EEPROM/<MARCA>/<MODELLO>/<FILE>.QVN" for
// kind 1, "ARCHIVI/DIR_DATI/<MARCA>/<MODELLO>/<FILE>.DAT" for kind 2; brand and model trimmed,
// as typed. Empty when a component fails NomeFileValido (core/FileNames.h): a card must never
// name a path outside the archive.
QString PercorsoFileScheda(const QString& percorsoProgramma, int tipo, const QString& marca,
                           const QString& modello, const QString& file);
// The EEPROM image of a card of table EEPROM (kind 1 above).
QString PercorsoImmagine(const QString& percorsoProgramma, const QString& marca, const QString& modello,
                         const QString& file);

// Deletes the rows of `tabella` with the given rowids: how many went, nullopt (with the
// engine's text in `errore`) when a delete failed.
std::optional<int> CancelloRighe(QSqlDatabase db, const QString& tabella, const QList<qint64>& righe, QString& errore);

// True when every field of the card, as salvo stores it, fits its size. A card read from a
// database written by something else may not, and is then refused alone rather than stopping
// a whole copy at it.
bool SchedaNeiLimiti(const SchedaVeicolo& scheda);

// Card access on an open connection: the seek on PER_FILE and the writes of the card windows.
class TabellaSchede {
public:
    TabellaSchede(ArchiveConnection& conn, int tipo) : conn_(conn), tabella_(nomeTabella(tipo)) {}

    // The card whose brand, model and file key equal the given ones (case, accented letters
    // included, and trailing blanks ignored).
    std::optional<SchedaVeicolo> cerco(const QString& marca, const QString& modello, const QString& file);
    // Adds the card, or replaces the card with the same key. False when a field exceeds its size
    // or the database refuses.
    bool salvo(const SchedaVeicolo& scheda);
    // Deletes the card with that key; true when one was deleted.
    bool cancello(const QString& marca, const QString& modello, const QString& file);
    // Every card, ordered by MARCA, MODELLO, FILE.
    QList<SchedaVeicolo> tutte();
    QString lastError() const { return errore_; }

    // From now on the cards are found in a map of every key, read at the next lookup and kept
    // up to date by this object's own writes, instead of a pass over the whole table at each
    // lookup: a backup or a restore looks up every card in turn, and those passes made it grow
    // with the square of the cards (the window frozen for long over an archive of thousands).
    // Only for a run in which nothing else writes the table and no transaction is rolled back
    // before this object goes.
    void keepKeysInMemory();

    // A card's key as lookups compare it: each field trimmed and in upper case.
    using CardKey = std::array<QString, 3>;

private:
    std::optional<QList<qint64>> righe(const QString& marca, const QString& modello, const QString& file);

    ArchiveConnection& conn_;
    QString tabella_;
    QString errore_;
    bool inMemory_ = false;
    std::optional<std::map<CardKey, QList<qint64>>> keys_;
};

} // namespace torvex
