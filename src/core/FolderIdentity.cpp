#include "core/FolderIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace torvex {

std::optional<FolderIdentity> IdentityOfFolder(const QString& percorso)
{
    struct stat st{};
    if (percorso.isEmpty() || ::stat(QFile::encodeName(percorso).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

QList<FolderIdentity> FolderTree(const QString& cartella)
{
    QList<FolderIdentity> cartelle;
    const auto radice = IdentityOfFolder(cartella);
    if (!radice)
        return cartelle;
    cartelle << *radice;
    QDirIterator it(cartella, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const auto sotto = IdentityOfFolder(it.next());
        if (sotto && !cartelle.contains(*sotto))
            cartelle << *sotto;
    }
    return cartelle;
}

bool LiesInAny(const QString& percorso, const QList<FolderIdentity>& cartelle)
{
    if (percorso.isEmpty() || cartelle.isEmpty())
        return false;
    // The text as given, never cleaned: "link/.." is the folder above the one the link leads to,
    // not the folder the link is in.
    QString esistente = QDir::isRelativePath(percorso) ? QDir::currentPath() + QLatin1Char('/') + percorso : percorso;
    while (!IdentityOfFolder(esistente)) {
        while (esistente.size() > 1 && esistente.endsWith(QLatin1Char('/')))
            esistente.chop(1);
        const qsizetype barra = esistente.lastIndexOf(QLatin1Char('/'));
        if (barra < 0 || esistente == QLatin1String("/"))
            return false;
        esistente.truncate(qMax<qsizetype>(barra, 1));
    }
    // Without links, "..", or doubled "/", each folder of the path is the one above the next.
    char risolto[PATH_MAX];
    if (!::realpath(QFile::encodeName(esistente).constData(), risolto))
        return false;
    QString cammino = QFile::decodeName(risolto);
    for (;;) {
        if (const auto id = IdentityOfFolder(cammino); id && cartelle.contains(*id))
            return true;
        if (cammino == QLatin1String("/"))
            return false;
        const qsizetype barra = cammino.lastIndexOf(QLatin1Char('/'));
        cammino.truncate(qMax<qsizetype>(barra, 1));
    }
}

} // namespace torvex
