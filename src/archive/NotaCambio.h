#pragma once
// A record of an archive and its file changed in two steps: the new file copied complete beside
// the old one, the record written, then the copy put in the old file's place (or the old file
// removed, when the record is to have none). A program ended between the steps (killed, the power
// cut) would leave a record that is not its file's: a firmware entry whose version is not that of
// the firmware it downloads, a card whose details are not its image's. So what both are to become
// is written down first, beside the archive, and taken away last; the next start finishes the
// change from a note it finds.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace torvex {

struct NotaCambio {
    QByteArray record;   // the record the change writes, as its archive writes it down
    QString provvisorio; // the file name of the complete copy beside the file; empty: the file goes
};

// Writes the note at `nota` for the copy at path `provvisorio` (empty: none), the copy's bytes
// on the disk first. False when either cannot be done.
bool ScrivoNotaCambio(const QString& nota, const QByteArray& record, const QString& provvisorio);

// The note at `nota`; nullopt when there is none, or it does not read as one (it is then dropped
// with a warning: no note of this program's reads so, being written whole or not at all).
std::optional<NotaCambio> LeggoNotaCambio(const QString& nota);

// The file step of a change: the copy named by the note takes aFile's place (a copy no longer
// there was put in place already), or with none named aFile goes. False when it cannot be done,
// errno telling why.
bool FileAlPosto(const NotaCambio& cambio, const QString& aFile);

// Finishes the change the note at `nota` records, if there is one: fileDi names the file the
// note's change is for (empty: the note records nothing this program can finish, and it is
// dropped with a warning), the file step is done, then scrivo writes the note's record, and the
// note goes. True when there was nothing to finish or it is finished, false when it must wait
// for the next start.
bool CompletoCambio(const QString& nota, const std::function<QString(const NotaCambio&)>& fileDi,
                    const std::function<bool()>& scrivo);

// Takes back a change that goes no further: the note first, then the copy (a note without its
// copy reads as a change whose file is in place).
void AnnulloCambio(const QString& nota, const QString& provvisorio);

} // namespace torvex
