#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace torvex::test {

QString sourceDataDir()
{
    return QStringLiteral(TORVEX_SOURCE_DIR) + QStringLiteral("/lang");
}

TempProgramFolder::TempProgramFolder(bool withLanguages)
{
    if (withLanguages) {
        for (const char* n : {"INGLESE.LNG", "ITALIANO.LNG"})
            QFile::copy(sourceDataDir() + '/' + n, file(n));
    }
}

QString TempProgramFolder::file(const QString& name) const
{
    return dir_.path() + '/' + name;
}

void TempProgramFolder::write(const QString& name, const QByteArray& content) const
{
    QFileInfo info(file(name));
    QDir().mkpath(info.absolutePath());
    QFile f(info.filePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TempProgramFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempProgramFolder::exists(const QString& name) const
{
    return QFileInfo::exists(file(name));
}

} // namespace torvex::test
