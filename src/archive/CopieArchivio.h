#pragma once
// Copies of the card archives and of the base maps to and from a folder the installer
// chooses (a stick, another disk), and the deletion of a card with its file. No windows:
// the backup and restore windows call these and show what they return.
//
// Every path built from a card field or a backup goes through the archive's name check
// (PercorsoInArchivio) and must resolve inside its folder; a copy is written beside its
// target under a temporary name and put in place only once complete; a file is never copied
// onto itself.
#include "archive/ArchiveDb.h"
#include "archive/CopieInAttesa.h"
#include "archive/PresaCartella.h"
#include "core/FolderIdentity.h"
#include "core/MediumClaim.h"
#include "core/SaveFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace torvex {

class ProgramSettings;

// ---- paths and files ----------------------------------------------------------------------

// The absolute path with every symbolic link, ".", ".." and doubled "/" resolved, as far as it
// exists; the part that does not exist yet is appended cleaned. Empty for an empty text.
QString PercorsoRisolto(const QString& percorso);
// True when percorso resolves to cartella itself or to something inside it.
bool DentroCartella(const QString& percorso, const QString& cartella);
// The same by the texts alone, as they are written: nothing on the disk is looked at.
bool DentroCartellaTesto(const QString& percorso, const QString& cartella);

// The folders a backup writes in under the folder chosen for it, and a restore or an update
// reads from: the card archives', the software archive's and the base maps'.
inline constexpr char ArchivesFolderName[] = "ARCHIVI";
inline constexpr char SoftwareFolderName[] = "SOFTWARE";
inline constexpr char CartellaMappe[] = "MAPPE_CILINDRATE";

// The folder `nome` (one of the names above) under the chosen folder `scelta`, as it is spelt on
// disk (see PercorsoSulDisco): where a backup into `scelta` writes and a restore from it reads.
QString BackupSubfolder(const QString& scelta, const char* nome);

// The identities of the program's own folders under `programma`, each followed through its link
// or mount: the program folder, its "ARCHIVI", "SOFTWARE" and "MAPPE_CILINDRATE", and the
// folders the program keeps its card and firmware files in under them. Those missing are left out.
QList<FolderIdentity> ProgramsOwnFolders(const QString& programma, const DiskView& disco = DiskView::system());

// Start-up: removes the copies whole-file writes ended before their end left in the program's own
// folders (see ProgramsOwnFolders, RemoveSaveFileTemporaries). Only the folders the program files
// its cards and firmware in are walked down; a link or a mount anywhere under them is not
// entered, so a share that has stopped answering holds nothing up.
void RemoveProgramFolderTemporaries(const QString& programma);

// True when a backup into `scelta`, or a restore or an update from it, would reach into the
// program's own folders: `scelta` itself, its BackupSubfolder `nome`, or a folder the run files
// in there under a name of the program's own (its "EEPROM", "DIR_DATI", "FILES19"), is one of
// ProgramsOwnFolders or lies inside one (LiesInAny). Folders are compared by identity, whatever
// path reaches them. A program folder named "software", with its parent chosen for a firmware
// backup, is one: the backup would write the program's own "DBS19.MDB"; so is a medium whose
// "MAPPE_CILINDRATE" the program's own maps folder links to: a maps backup there would delete
// working maps. A medium mounted inside the program folder is a place like any other, unless it
// is mounted on one of the program's own folders.
bool ReachesProgramFolder(const QString& scelta, const char* nome, const QString& programma,
                          const DiskView& disco = DiskView::system());

// What a failed file operation was, as the backup windows report it: 0 disk full
// ("ERRORE_5"), 1 too many open files ("ERRORE_6"), 2 device unavailable ("ERRORE_7"),
// 3 permission denied ("ERRORE_8"), 4 disk not ready ("ERRORE_9"), 5 path or file access
// error ("ERRORE_10"); NessunaClasse for anything else (the window's own failure text).
inline constexpr int NessunaClasse = -1;
int ClasseErrore(int numeroErrore);
// The run was refused because another run (another installation's, on a shared medium) holds
// the folder: a backup there, or a restore or an update reading it while this one would back up.
// Nothing was changed; the same run succeeds once the other has ended ("SUPPORTO_OCCUPATO").
inline constexpr int ClasseOccupato = 6;
// The folder stopped answering, or changed under the run, with no cause the installer can
// remove: a share that dropped out or was mounted anew (ESTALE, ENOTCONN, ETIMEDOUT and their
// kin). Trying again once it answers is all there is to do ("SUPPORTO_NON_RISPONDE").
inline constexpr int ClasseSenzaRisposta = 7;
// A part copy the backup had made was gone from its folder when it was to take its place:
// something else (another program, another computer) works in that folder, or the medium was
// pulled out ("COPIA_SPARITA").
inline constexpr int ClasseCopiaSparita = 8;
// The run's claim on its folder was taken by another installation while it worked: this
// computer slept past the time a claim is judged stale by, or another computer's installer
// cleared the claim. A backup stopped where it was and removed its copies ("PRESA_PERSA", or
// "PRESA_PERSA_DA" naming the run whose claim is there now); a restore or an update stopped
// before anything it read since took a place in the program ("PRESA_PERSA_LETTURA",
// "PRESA_PERSA_DA_LETTURA").
inline constexpr int ClassePresaPersa = 9;
// Something other than a file (a folder, a FIFO, a link) stands in the folder under a name the
// program keeps its claims under: the installer removes it, named in the text ("VOCE_ESTRANEA").
inline constexpr int ClasseVoceEstranea = 10;
// The status text of a failure of class `classe` (one of the above, or a ClasseErrore), in
// every window that runs a backup, a restore or an update; `copia`: the run was a backup, whose
// older backup is kept; `voce`: for ClasseVoceEstranea, the entry's path. Empty for
// NessunaClasse, where the window says its own failure text, and for ClasseOccupato, whose text
// names the run that holds the folder and is worded by the window (FinestraCopie::TestoFallimento).
QString TestoClasse(const ProgramSettings& settings, int classe, bool copia, const QString& voce = QString());

// An older file a backup's roll-back could not put back under its name (the medium refused
// each try): kept beside it, never deleted, at `sulSupporto`, under a name of the program's own
// (see SetAside), until the installer renames it to `nome` (in the same folder) or the next
// backup of its kind succeeds.
struct FileTenuto {
    QString sulSupporto, nome;
    friend bool operator==(const FileTenuto&, const FileTenuto&) = default;
};

// Makes the folder `cartella` of a backup on its medium with the levels it lacks, as CreoCartella
// does, each with the rights of the folder it is made in, never the umask's: on a medium every
// account may write, another account's backup writes into the folders this one made.
bool CreoCartellaSulSupporto(const QString& cartella);

struct EsitoCopia {
    bool ok = true;
    int classe = NessunaClasse; // meaningful when !ok
    // The entries a run of several left out, by name, while it copied the others: the run is
    // then not done as a whole, and its window names them (see TestoConEscluse).
    QStringList escluse;
    // A base-map backup's files the medium held that the program no longer has, left there
    // because they could not be removed (named as the medium spells them); and whether the
    // backup's folder could not even be listed for them. A later restore would bring them back.
    QStringList nonRimosse;
    bool elencoMancato = false;
    // A failed backup's older files kept aside, in its window with how to put them back.
    QList<FileTenuto> tenuti;
    // Refused as busy: the run that holds the folder.
    std::optional<Occupante> occupante;
    static EsitoCopia fallita(int classe) { return {false, classe, {}, {}, false, {}, std::nullopt}; }
};

// The status text of a run with the line naming the entries it left out, under the reason
// ERRORI/chiave; the text alone when it left none out. Every backup, restore and update window
// words it so, whatever else it reports.
QString TestoConEscluse(const ProgramSettings& settings, const QString& testo, const char* chiave,
                        const QStringList& escluse);
// The same with the line naming the older files a failed backup kept aside, each with the name
// to give it back ("TENUTI_DA_PARTE"); the text alone when it kept none.
QString TestoConTenuti(const ProgramSettings& settings, const QString& testo, const QList<FileTenuto>& tenuti);

// Copies da into a new file beside a (same folder, temporary name) and returns its path (see
// CopyBeside), or an empty text: with esito.ok, da and a are one file under two paths and
// there is nothing to copy; otherwise esito says why. The copy is writable by its owner
// whatever da was.
QString CopioAccanto(const QString& da, const QString& a, EsitoCopia& esito);
// Puts the finished copy `provvisorio` in the place of a, replacing it in one step and keeping
// the replaced file's owner and rights (see PutInPlace); a copy that cannot take the place
// goes. An empty `provvisorio` (nothing was to be copied) leaves a as it is.
EsitoCopia SostituiscoCon(const QString& provvisorio, const QString& a);
// Both steps. Copying a file onto itself (however its path reaches it) changes nothing.
EsitoCopia CopioFile(const QString& da, const QString& a);

// Removes a database file with the engine's journal and, for an ".MDB", the old lock file ".LDB".
void RimuovoFileDatabase(const QString& db);

// Removes the folder when it holds nothing at all (hidden entries count); silent otherwise.
void RimuovoCartellaVuota(const QString& percorso);

// The path, in the system's temporary folder, that the names of the folders a backup from the
// program folder `programma` builds its new database in begin with (six letters follow).
QString BackupBuildFolderPrefix(const QString& programma);

// Removes the part copies CopioAccanto left in cartella (with sottocartelle, in the folders under
// it too, links not followed) when a copy was ended before its end, for the files whose names
// `vale` accepts, of any run's token or of none (earlier versions). Nothing else goes: files set
// aside stay (see RemoveKeptAside).
void RemovePartCopies(const QString& cartella, bool sottocartelle, const std::function<bool(const QString&)>& vale);
// The same for the older files backups set aside and did not take back: those a roll-back could
// not put back (see CopieInAttesa), and those of a run ended before its end. Only a backup of
// their kind that succeeded, its new backup whole, removes them.
void RemoveKeptAside(const QString& cartella, bool sottocartelle, const std::function<bool(const QString&)>& vale);

// ---- cards --------------------------------------------------------------------------------

// The names of a card archive kind (TabellaEEPROM or TabellaDATI).
struct NomiArchivio {
    QString archivio;   // "ARCHIVIO.MDB" / "ARCHDATI.MDB"
    QString copia;      // "DBEEPROM.MDB" / "DBDATI.MDB"
    QString cartella;   // "EEPROM" / "DIR_DATI"
    QString estensione; // ".QVN" / ".DAT"
};
NomiArchivio nomiArchivio(int tipo);

// Deletes the card with that key from the open table and its file from the archive under
// `programma`, then its model and brand folders when left empty. The file goes after the
// record's deletion is committed; a file its folder does not let go keeps its card. False when
// nothing was deleted (no such card, or the deletion failed).
bool CancelloScheda(ArchiveConnection& conn, int tipo, const QString& programma, const QString& marca,
                    const QString& modello, const QString& file);

// A card the copy left out because its brand, model or file key cannot name a path there, or,
// in a backup, because it has no file (none, or a folder or a FIFO in its place).
struct SchedaRifiutata {
    QString marca, modello, file;
};

struct EsitoArchivi {
    bool ok = true;                 // no failure (folder, file or database)
    int classe = NessunaClasse;     // when !ok: the class of a file failure
    bool ripristinato = false;      // a restore put at least one card back
    int nonRipristinate = 0;        // a restore's cards that could not be put back (file
                                    // missing, copy failed, or not reached after a failure)
    bool senzaCopia = false;        // a restore found no backup of its kind in the folder
    QList<SchedaRifiutata> rifiutate;
    QList<FileTenuto> tenuti;       // a failed backup's older files kept aside (see EsitoCopia)
    std::optional<Occupante> occupante; // refused as busy: the run that holds the folder
};

// The claim a run of the card archives takes on their folder under `scelta`
// (BackupSubfolder(scelta, ArchivesFolderName)): a backup's (Exclusive) or a restore's (Shared).
// None where `scelta` reaches the program's own folders (ReachesProgramFolder): a run refused
// there leaves nothing in them, not even a claim for an instant. "Back up all archives" and
// "Restore all archives" take it once for both kinds; the runs below given no claim take it so.
std::optional<PresaCartella> PresaArchivi(const QString& programma, const QString& scelta, MediumClaim::Kind kind);

// Backs up the archive of kind `tipo` under `programma` into dest + "/ARCHIVI/" + the backup
// database, with the cards' files in the same folder layout. chiavi: the ChiaveScheda keys of
// the cards to copy, or null for every card. The backup database is built under a temporary
// name and replaces an older one only once complete. The part copies an earlier backup ended
// before its end left there go first, of both kinds whatever `tipo` is. A card without its file
// is left out and named in `rifiutate`.
EsitoArchivi SalvoArchivio(const QString& programma, const QString& dest, int tipo, const QStringList* chiavi);
// The same under a claim the caller holds on the card archives' folder of dest for a backup
// (PresaCartella of BackupSubfolder(dest, ArchivesFolderName), Exclusive): "Back up all archives"
// claims it once for both kinds, so its second pass is never refused once its first has replaced
// the medium's cards. Any other claim fails the run.
EsitoArchivi SalvoArchivio(const QString& programma, const QString& dest, int tipo, const QStringList* chiavi,
                           const PresaCartella& presa);

// The existing-entry question: the backup card (its descriptive fields may be corrected) and
// the FILE under which it will be stored; giaUsato tells whether a new FILE is taken (a card of
// that key or a file of that name in the card's folder). Returns 6 overwrite, 1 store under the
// new FILE, anything else skip.
using DomandaEsistente =
    std::function<int(SchedaVeicolo& scheda, QString& fileRipristino, const std::function<bool(const QString&)>& giaUsato)>;

struct AgganciRipristino {
    std::function<void(const SchedaVeicolo&)> MostroScheda; // the card about to be restored
    DomandaEsistente ChiedoAltroFile;                        // absent: existing cards are skipped
};

// Restores the cards of the backup of kind `tipo` under `src` into the archive under
// `programma`, through a working copy of the backup database in the program folder (removed at
// the end). chiavi: the keys of the cards to restore, or null for all. A medium gone (the chosen
// folder, or the backup database met at the start, no longer there) fails the run with the
// class of an unavailable device. A card is restored only
// with its file, copied complete beside the old one before the record is written and put in its
// place after; a program ended between the two is finished by CompletoRipristino at its next start.
// The claim is asked after the backup database's copy and after each card's file is read: one
// another installation took by then fails the run (ClassePresaPersa) before that card goes in.
EsitoArchivi RipristinoArchivio(const QString& programma, const QString& src, int tipo, const QStringList* chiavi,
                                const AgganciRipristino& agganci);
// The same under a claim the caller holds on the card archives' folder of src (a PresaCartella
// of BackupSubfolder(src, ArchivesFolderName) that lets the run go on), as "Restore all
// archives" takes it once for both kinds. Any other claim fails the run.
EsitoArchivi RipristinoArchivio(const QString& programma, const QString& src, int tipo, const QStringList* chiavi,
                                const AgganciRipristino& agganci, const PresaCartella& presa);

// The cards of the backup of kind `tipo` under `src` a restore of all of them would try; 0 when
// there is none there or it cannot be read.
int CountBackupCards(const QString& src, int tipo);

// Start-up: removes what a restore or a backup ended before its clean-up (killed, the power cut)
// left behind: the working copies of backup databases ("DBEEPROM.MDB", "DBDATI.MDB" and their
// journals) in the program folder and their part copies, the part copies of a base-map restore,
// and the folders a backup of this program folder builds its database in.
void RimuovoCopieLavoro(const QString& programma);
// Start-up, once CompletoRipristino has nothing left to finish for the kind: the part copies a
// restore ended before its note left beside the files of the archive of kind `tipo`.
void RemoveRestorePartCopies(const QString& programma, int tipo);

// The note of a card's restore under way, written before its record or file changes (see
// NotaCambio.h): the record it is to get and the path of its file's complete copy beside the old
// one. False when it cannot be written.
bool ScrivoNotaRipristino(const QString& programma, int tipo, const SchedaVeicolo& scheda, const QString& provvisorio);
// Finishes a card's restore the program was ended in the middle of: its file in place, its
// record written, the note gone. Run at start-up, once the archive of kind `tipo` is open; true
// when there was nothing to finish or it is finished, false when it must wait for the next start.
bool CompletoRipristino(const QString& programma, int tipo);

// ---- base maps ----------------------------------------------------------------------------

// The names, without ".QVB", of the base maps in cartella (case of the extension ignored),
// sorted by name.
QStringList CaricoElencoFileB(const QString& cartella);
// The comment lines at the head of a base map: each line that, trimmed, begins with "'", shown
// without that character and followed by CR LF; the first other line ends them. What follows
// them in a base map is a whole image of the unit's memory (see readImage), and at most
// MassimoCommentiMappa bytes of comments come before it. nullopt for any other file, or one
// that cannot be read: it is not a base map, and nothing of it is shown. Only as much of the
// file as a base map can hold is read, however long it is.
inline constexpr qint64 MassimoCommentiMappa = 16 * 1024;
std::optional<QString> CommentiMappa(const QString& file);
// The base map `nome` (without ".QVB") in cartella, as it is spelt on disk; empty when the
// name cannot be a file name there.
QString FileMappa(const QString& cartella, const QString& nome);

// Backs up the base maps `nomi` (without ".QVB") of the program's working folder into
// dest + "/MAPPE_CILINDRATE". The destination ends holding exactly those maps: what it held
// before is removed only after every copy is complete. A map whose name cannot name a file, or
// whose file is gone, is left out and named in the result's `escluse`; a file that could not be
// removed, or whose removal the medium did not take when flushed, is named in `nonRimosse`, and a
// folder that could not be listed for them says so in `elencoMancato` (the backup itself is done
// all the same).
EsitoCopia SalvoMappe(const QString& programma, const QString& dest, const QStringList& nomi);

} // namespace torvex
