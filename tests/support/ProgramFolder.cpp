/*
 * Implements the temporary program folder and the listing helper. The constructor makes the
 * folder, named or not, under its own temporary directory and can copy the two language files in
 * from the source tree's "lang" folder. Paths given to write, read and exists are all joined onto
 * that folder. entriesUnder walks a tree recursively and gives one sorted line per entry, so two
 * listings can be compared as plain lists.
 */
#include "support/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace torvex::test {

QString sourceDataDir()
{
    return QStringLiteral(TORVEX_SOURCE_DIR) + QStringLiteral("/lang");
}

// This works because dir_ is declared before path_, so the temporary directory already exists when
// its path is read.
TempProgramFolder::TempProgramFolder(bool withLanguages, const QString& name)
    : path_(name.isEmpty() ? dir_.path() : dir_.path() + '/' + name)
{
    QDir().mkpath(path_);
    if (withLanguages) {
        for (const char* n : {"INGLESE.LNG", "ITALIANO.LNG"})
            QFile::copy(sourceDataDir() + '/' + n, file(n));
    }
}

QString TempProgramFolder::parent() const
{
    return QFileInfo(path_).absolutePath();
}

QString TempProgramFolder::file(const QString& name) const
{
    return path_ + '/' + name;
}

void TempProgramFolder::write(const QString& name, const QByteArray& content) const
{
    QFileInfo info(file(name));
    // Parent folders are made first, so a name such as "ARCHIVI/ARCHIVIO.MDB" can be written into
    // a fresh folder.
    QDir().mkpath(info.absolutePath());
    QFile f(info.filePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TempProgramFolder::read(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempProgramFolder::exists(const QString& name) const
{
    return QFileInfo::exists(file(name));
}

QStringList entriesUnder(const QString& folder)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            entries << name + " -> " + info.symLinkTarget();
        } else if (info.isDir()) {
            entries << name + '/';
        } else {
            QFile f(info.filePath());
            const QByteArray content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            // For example, a 5-byte file "a.txt" gives "a.txt 5 bytes " followed by the first 12
            // hex digits of its SHA-1.
            entries << QStringLiteral("%1 %2 bytes %3")
                           .arg(name)
                           .arg(content.size())
                           .arg(QString::fromLatin1(
                               QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(12)));
        }
    }
    // Sorting makes the listing independent of the order the directory iterator returns entries
    // in.
    entries.sort();
    return entries;
}

} // namespace torvex::test
