#include "core/FolderIdentity.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace torvex {

namespace {

QString joined(const QString& cartella, const QString& nome)
{
    return cartella.endsWith(QLatin1Char('/')) ? cartella + nome : cartella + QLatin1Char('/') + nome;
}

// The spelling of nome in cartella's listing. Only a disk that answers to the name in another
// letter case can hold it in another spelling, so the folder is listed only there: a folder
// of many thousands of names on an ordinary disk is never read.
QString listedName(const QString& cartella, const QString& nome, const DiskView& disco)
{
    const QString maiuscolo = nome.toUpper();
    const QString altro = maiuscolo != nome ? maiuscolo : nome.toLower();
    if (altro == nome || !disco.folder(joined(cartella, altro)))
        return nome;
    const QStringList voci = disco.entries(cartella);
    if (voci.contains(nome))
        return nome;
    for (const QString& voce : voci) {
        if (voce.compare(nome, Qt::CaseInsensitive) == 0)
            return voce;
    }
    return nome;
}

} // namespace

std::optional<FolderIdentity> DiskView::folder(const QString& path) const
{
    struct stat st{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

QString DiskView::resolved(const QString& path) const
{
    char risolto[PATH_MAX];
    if (path.isEmpty() || !::realpath(QFile::encodeName(path).constData(), risolto))
        return {};
    return QFile::decodeName(risolto);
}

QStringList DiskView::entries(const QString& folder) const
{
    // The bare names: no entry is looked at, so a mount among them that no longer answers
    // holds nothing up.
    QStringList nomi;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return nomi;
    while (const dirent* voce = ::readdir(d)) {
        const QString nome = QFile::decodeName(voce->d_name);
        if (nome != QLatin1String(".") && nome != QLatin1String(".."))
            nomi << nome;
    }
    ::closedir(d);
    return nomi;
}

const DiskView& DiskView::system()
{
    static const DiskView disco;
    return disco;
}

QString ListedPath(const QString& percorso, const DiskView& disco)
{
    if (!disco.folder(percorso))
        return {};
    const QString fisico = disco.resolved(percorso);
    if (!fisico.startsWith(QLatin1Char('/')))
        return {};
    QString elencato = QStringLiteral("/");
    for (const QString& nome : fisico.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        elencato = joined(elencato, listedName(elencato, nome, disco));
    return elencato;
}

std::optional<FolderIdentity> IdentityOfFolder(const QString& percorso, const DiskView& disco)
{
    return disco.folder(ListedPath(percorso, disco));
}

bool SameEntry(const QString& a, const QString& b)
{
    struct stat sa{}, sb{};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool LiesInAny(const QString& percorso, const QList<FolderIdentity>& cartelle, const DiskView& disco)
{
    if (percorso.isEmpty() || cartelle.isEmpty())
        return false;
    // The text as given, never cleaned: "link/.." is the folder above the one the link leads to,
    // not the folder the link is in.
    QString esistente = QDir::isRelativePath(percorso) ? QDir::currentPath() + QLatin1Char('/') + percorso : percorso;
    while (!disco.folder(esistente)) {
        while (esistente.size() > 1 && esistente.endsWith(QLatin1Char('/')))
            esistente.chop(1);
        const qsizetype barra = esistente.lastIndexOf(QLatin1Char('/'));
        if (barra < 0 || esistente == QLatin1String("/"))
            return false;
        esistente.truncate(qMax<qsizetype>(barra, 1));
    }
    // Resolved, each folder of the path is the one above the next.
    QString cammino = ListedPath(esistente, disco);
    if (cammino.isEmpty())
        return false;
    for (;;) {
        if (const auto id = disco.folder(cammino); id && cartelle.contains(*id))
            return true;
        if (cammino == QLatin1String("/"))
            return false;
        const qsizetype barra = cammino.lastIndexOf(QLatin1Char('/'));
        cammino.truncate(qMax<qsizetype>(barra, 1));
    }
}

} // namespace torvex
