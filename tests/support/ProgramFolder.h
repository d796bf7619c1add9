#pragma once
// A fresh program folder in a temporary directory, for tests that start parts of the
// program against files of their own. The shipped language files can be copied in.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace torvex::test {

class TempProgramFolder {
public:
    // withLanguages: copy "INGLESE.LNG" and "ITALIANO.LNG" from the source tree. name: the
    // program folder's own name, as a folder alone in a temporary one; empty: the temporary
    // folder is the program folder.
    explicit TempProgramFolder(bool withLanguages = true, const QString& name = {});

    QString path() const { return path_; }
    // The folder the program folder lies in; nothing else is there when it has a name.
    QString parent() const;
    // The folder joined with a name such as "TORVX.INI" or "ARCHIVI/ARCHIVIO.MDB".
    QString file(const QString& name) const;

    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// Every entry under folder (hidden ones too, links not followed), one line each in path order:
// its path relative to folder, then "/" for a folder, "-> target" for a link, a file's size and
// checksum. Two listings differ where anything under the folder changed.
QStringList entriesUnder(const QString& folder);

// The source tree's folder of shipped data files (language files and the like).
QString sourceDataDir();

} // namespace torvex::test
