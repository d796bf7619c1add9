#include "core/SaveFile.h"

#include <QDir>
#include <QFile>

namespace torvex {

bool ScrivoFileIntero(QSaveFile& file, const QByteArray& dati)
{
    // The flush reports a short write that the commit would not see.
    if (file.write(dati) != dati.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();  // closes the file and drops the temporary
        return false;
    }
    return file.commit();
}

bool IsSaveFileTemporary(const QString& name, const QString& of)
{
    // The toolkit names the copy after the file, a dot and six letters.
    constexpr qsizetype Letters = 6;
    if (name.size() != of.size() + 1 + Letters || !name.startsWith(of, Qt::CaseInsensitive) ||
        name[of.size()] != QLatin1Char('.'))
        return false;
    for (const QChar c : QStringView(name).right(Letters)) {
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
    }
    return true;
}

void RemoveSaveFileTemporaries(const QString& folder, const QStringList& files)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        for (const QString& of : files) {
            if (IsSaveFileTemporary(name, of)) {
                QFile::remove(dir.filePath(name));
                break;
            }
        }
    }
}

} // namespace torvex
