#pragma once
// The one way the program replaces a file whole through a QSaveFile.
#include <QByteArray>
#include <QSaveFile>

namespace torvex {

// Writes dati as the whole new content of file (a QSaveFile open for writing) and puts it in
// place. A disk that takes the bytes only in part (full, or a stick pulled out) is caught
// before the new file takes the old one's place: the toolkit's own commit would put the
// shortened file there and report success. On any failure the new content is dropped, the
// target stays as it was (unless the file was written in place, having no folder to make a
// temporary in), and the answer is false.
bool ScrivoFileIntero(QSaveFile& file, const QByteArray& dati);

} // namespace torvex
