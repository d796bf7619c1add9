#pragma once
// The one way the program replaces a file whole through a QSaveFile.
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace torvex {

// Writes dati as the whole new content of file (a QSaveFile open for writing) and puts it in
// place. A disk that takes the bytes only in part (full, or a stick pulled out) is caught
// before the new file takes the old one's place: the toolkit's own commit would put the
// shortened file there and report success. On any failure the new content is dropped, the
// target stays as it was (unless the file was written in place, having no folder to make a
// temporary in), and the answer is false.
bool ScrivoFileIntero(QSaveFile& file, const QByteArray& dati);

// True when `name` is the temporary copy a QSaveFile write of the file named `of` makes beside
// it ("CONFIG.INI.aBcDeF": a dot and six letters), in any letter case of `of`.
bool IsSaveFileTemporary(const QString& name, const QString& of);

// Removes from `folder` the temporary copies of the files `files` that writes ended before
// their copy took the file's place (the program killed, the power cut) left there. Nothing else
// goes: a suffix of one letter case, or a capital and then small letters ("CONFIG.INI.backup",
// "CONFIG.INI.Backup"), is the installer's own copy and stays.
void RemoveSaveFileTemporaries(const QString& folder, const QStringList& files);

} // namespace torvex
