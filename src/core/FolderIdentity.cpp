#include "core/FolderIdentity.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

namespace {

// The names folder lists that keep takes, "." and ".." aside.
template <typename Filtro>
QStringList listing(const QString& folder, Filtro keep)
{
    QStringList nomi;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return nomi;
    while (const dirent* voce = ::readdir(d)) {
        if (std::strcmp(voce->d_name, ".") != 0 && std::strcmp(voce->d_name, "..") != 0 && keep(d, voce))
            nomi << QFile::decodeName(voce->d_name);
    }
    ::closedir(d);
    return nomi;
}

} // namespace

QStringList DiskView::entries(const QString& folder) const
{
    // The bare names: no entry is looked at, so a mount among them that no longer answers
    // holds nothing up.
    return listing(folder, [](DIR*, const dirent*) { return true; });
}

DiskView::Subfolders DiskView::subfolders(const QString& folder) const
{
    Subfolders trovate;
    listing(folder, [&](DIR* d, const dirent* voce) {
        unsigned char tipo = voce->d_type;
        if (tipo == DT_UNKNOWN) {
            struct stat st{};
            if (::fstatat(::dirfd(d), voce->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                tipo = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (tipo == DT_DIR)
            trovate.folders << QFile::decodeName(voce->d_name);
        else if (tipo == DT_LNK)
            trovate.links << QFile::decodeName(voce->d_name);
        return false;
    });
    return trovate;
}

QByteArray DiskView::mountTable() const
{
    QFile tabella(QStringLiteral("/proc/self/mountinfo"));
    // A file of the kernel's: its size reads as 0, so it is read to its end.
    return tabella.open(QIODevice::ReadOnly) ? tabella.readAll() : QByteArray();
}

const DiskView& DiskView::system()
{
    static const DiskView* const disco = new DiskView;
    return *disco;
}

QStringList MountPoints(const QByteArray& tabella)
{
    // Each line: mount id, parent id, device, root in its file system, the mount point, ...;
    // fields apart by one space, with the space, tab, newline and backslash in a name written
    // as a backslash and three octal digits.
    QStringList punti;
    for (const QByteArray& riga : tabella.split('\n')) {
        const QList<QByteArray> campi = riga.split(' ');
        if (campi.size() < 5 || campi[4].isEmpty())
            continue;
        const QByteArray& scritto = campi[4];
        const auto ottale = [&](qsizetype k) { return k < scritto.size() && scritto[k] >= '0' && scritto[k] <= '7'; };
        QByteArray nome;
        for (qsizetype i = 0; i < scritto.size(); ++i) {
            if (scritto[i] == '\\' && ottale(i + 1) && ottale(i + 2) && ottale(i + 3)) {
                nome += char((scritto[i + 1] - '0') * 64 + (scritto[i + 2] - '0') * 8 + (scritto[i + 3] - '0'));
                i += 3;
            } else {
                nome += scritto[i];
            }
        }
        punti << QFile::decodeName(nome);
    }
    return punti;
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
    // The walk ends at the top of the file system it started on: what lies above a mount is no
    // folder the mounted one is in. A level that cannot be looked at is passed, never taken for
    // that top.
    std::optional<quint64> dispositivo;
    for (;;) {
        const auto id = disco.folder(cammino);
        if (id && dispositivo && id->device != *dispositivo)
            return false;
        if (id && cartelle.contains(*id))
            return true;
        if (id)
            dispositivo = id->device;
        if (cammino == QLatin1String("/"))
            return false;
        const qsizetype barra = cammino.lastIndexOf(QLatin1Char('/'));
        cammino.truncate(qMax<qsizetype>(barra, 1));
    }
}

} // namespace torvex
