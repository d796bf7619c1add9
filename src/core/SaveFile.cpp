#include "core/SaveFile.h"

#include <algorithm>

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

namespace {
// A suffix that reads as a word typed by hand ("backup", "BACKUP", "Backup"): the installer's
// own copy of the file, which must never go. The toolkit's random letters mix the cases in all
// but a few copies, and a copy left for that is a small file, not a lost one.
bool SuffissoDigitato(QStringView suffisso)
{
    const auto maiuscola = [](QChar c) { return c.isUpper(); };
    const auto tutte = [&](QStringView v, bool su) {
        return std::all_of(v.begin(), v.end(), [&](QChar c) { return maiuscola(c) == su; });
    };
    return tutte(suffisso, false) || tutte(suffisso, true) || (maiuscola(suffisso.front()) && tutte(suffisso.sliced(1), false));
}
} // namespace

void RemoveSaveFileTemporaries(const QString& folder, const QStringList& files)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        for (const QString& of : files) {
            if (IsSaveFileTemporary(name, of) && !SuffissoDigitato(QStringView(name).sliced(of.size() + 1))) {
                QFile::remove(dir.filePath(name));
                break;
            }
        }
    }
}

} // namespace torvex
