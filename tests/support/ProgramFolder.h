#pragma once
// A fresh program folder in a temporary directory, for tests that start parts of the
// program against files of their own. The shipped language files can be copied in.
#include <QString>
#include <QTemporaryDir>

namespace torvex::test {

class TempProgramFolder {
public:
    // withLanguages: copy "INGLESE.LNG" and "ITALIANO.LNG" from the source tree.
    explicit TempProgramFolder(bool withLanguages = true);

    QString path() const { return dir_.path(); }
    // The folder joined with a name such as "TORVX.INI" or "ARCHIVI/ARCHIVIO.MDB".
    QString file(const QString& name) const;

    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// The source tree's folder of shipped data files (language files and the like).
QString sourceDataDir();

} // namespace torvex::test
