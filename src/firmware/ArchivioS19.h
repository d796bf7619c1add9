#pragma once
// The software archive's entries and their firmware files "SOFTWARE/FILES19/<NOMES19>.S19":
// listing, deleting, backing up into "<folder>/SOFTWARE" and updating from such a backup.
// NOMES19 becomes a file name only after the archive's name check, and the file must resolve
// inside "SOFTWARE/FILES19"; names are matched without regard to case.
#include "archive/CopieArchivio.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace torvex {

// A record of table S19; a null QString stands for NULL.
struct VoceS19 {
    QString NOMES19;  // 20
    QString VERSIONE; // 16
    QString NOTE;     // memo
};

class TabellaS19 {
public:
    explicit TabellaS19(ArchiveConnection& conn) : conn_(conn) {}
    // The entry of that name (case and trailing blanks ignored).
    std::optional<VoceS19> cerco(const QString& nome);
    // Adds the entry, or replaces the one of the same name.
    bool salvo(const VoceS19& voce);
    bool cancello(const QString& nome);
    QString lastError() const { return errore_; }

private:
    // The rowids of the entries named nome; nullopt when the query failed.
    std::optional<QList<qint64>> righe(const QString& nome);

    ArchiveConnection& conn_;
    QString errore_;
};

// CaricoListaS19: the names of the entries of the database at percorsoDb, trimmed and upper
// case, in name order; NULL names left out. Empty when the database cannot be opened.
QStringList CaricoListaS19(const QString& percorsoDb);

// The firmware file of entry `nome` under radice ("<radice>/SOFTWARE/FILES19/<nome>.S19", an
// existing file of that name in another case found as it is spelt); empty when refused.
QString FileS19(const QString& radice, const QString& nome);

// Deletes the entry with its file under `programma`: the record goes only once its file is
// gone. False when there was no such entry or the deletion failed (the entry then stays).
bool CancelloVoceS19(ArchiveConnection& archivio, const QString& programma, const QString& nome);

// Backs up the entries `nomi` of the archive under `programma` into dest + "/SOFTWARE/DBS19.MDB"
// with their files; the backup database is built on this computer. Every file is copied beside
// the one it replaces and all take their places only once every copy is whole, the database last
// (see CopieInAttesa): a backup that fails leaves the older one on the medium as it was. The part
// copies an earlier backup ended before its end left there go first. An entry whose file cannot
// be read or written there, or that has no file (nothing, or a folder or a FIFO in its place), is
// left out and named in the result's `escluse`.
EsitoCopia SalvoS19(const QString& programma, const QString& dest, const QStringList& nomi);

struct AgganciAggiornamento {
    std::function<void(const VoceS19&)> MostroVoce;
    // Asked for an entry already in the archive; true replaces it.
    std::function<bool(const VoceS19&)> Sovrascrivo;
};

struct EsitoAggiornamento {
    EsitoCopia copia;
    QStringList rifiutate; // names that cannot name a file, entries with a field too long, and
                           // entries the backup holds no file for (their old file stays)
    int portate = 0;       // entries brought in (an existing one the installer kept is not)
};

// Updates the archive under `programma` with the entries `nomi` of the backup under src,
// through a working copy "DBS19.MDB" in the program folder that is removed at the end. An
// entry's file is replaced only once the new copy is complete, and its record written only then;
// a program ended between the two is finished by CompletoAggiornamentoS19 at its next start.
EsitoAggiornamento AggiornoS19(const QString& programma, const QString& src, const QStringList& nomi,
                               const AgganciAggiornamento& agganci);

// The note of an entry's update under way, written before its record or file changes (see
// NotaCambio.h): the record it is to get, and the path of its new file's complete copy beside the
// old one (empty: the old file is to go). False when it cannot be written.
bool ScrivoNotaAggiornamentoS19(const QString& programma, const VoceS19& voce, const QString& provvisorio);
// Finishes an entry's update the program was ended in the middle of: its new file in place, its
// new record written, the note gone; then the part copies of firmware files an update ended
// before its note left go. Run at start-up; true when there was nothing to finish or it is
// finished, false when it must wait for the next start.
bool CompletoAggiornamentoS19(const QString& programma);
// Removes the working copy an update ended before its end (killed, the power cut) left in the
// program folder, and the part copy of it a copy cut short left there. Run at start-up.
void RimuovoCopiaLavoroS19(const QString& programma);

} // namespace torvex
