#pragma once
// The one way the program replaces a file whole: the new content goes to a copy beside the
// file, which then takes the file's place in one step.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace torvex {

// How a whole-file write ended.
enum class SaveResult {
    Saved,
    // The file's name, or the copy's, about 20 characters longer, is more than the file system
    // takes (or the whole path more than the system does): a shorter name would do.
    NameTooLong,
    // Anything else: no folder, no right to write there, a file that may not be written, a full disk.
    Failed,
};

// Writes dati as the whole new content of the file at path and puts it in place. The new
// content is written to a copy of the program's own beside the file (see SaveFileTarget),
// forced to the disk and renamed over the file, so the file is always either the old one or the
// new one whole; a file reached through a link is replaced where the link leads. A disk that
// takes the bytes only in part (full, or a stick pulled out) fails the write before the copy
// takes the old file's place. On any failure the copy goes and the file stays as it was (a
// file that did not exist is not made). With inPlaceWithoutCopy, a file whose folder takes no
// new file (a program folder installed read-only, holding writable settings files) is written
// in place instead.
SaveResult ScrivoFileIntero(const QString& path, const QByteArray& dati, bool inPlaceWithoutCopy = false);

// The name of the file that the copy named `name` was made for by ScrivoFileIntero ("CONFIG.INI"
// for ".CONFIG.INI.k3Xq9Z.torvex-write"); empty for any other name. No name typed by hand looks
// like that, so such a copy is known to be the program's own by how it was named.
QString SaveFileTarget(const QString& name);

// Removes from `folder`, and with subfolders from the folders below it (links not followed), the
// copies that writes ended before the copy took the file's place (the program killed, the power
// cut) left there. Only the program's own copies go; every other name stays, whatever it looks
// like.
void RemoveSaveFileTemporaries(const QString& folder, bool subfolders);

} // namespace torvex
