#include "core/SaveFile.h"

#include "core/FolderIdentity.h"
#include "core/MediumFlush.h"
#include "core/RandomToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex {

namespace {

// The copy's name: a dot, the file's name, a dot, random letters and digits, and a tail no
// person gives a file. Earlier versions drew upper-case letters too: SaveFileTarget still knows
// their copies.
constexpr qsizetype Casuali = 6;
const QLatin1StringView Coda(".torvex-write");

QString nomeCopia(const QString& nome)
{
    return u'.' + nome + u'.' + QLatin1StringView(RandomToken(Casuali)) + Coda;
}

// The file a link leads to, through a chain of links: the write replaces it, and the link stays.
QString fileFinale(const QString& path)
{
    QFileInfo info(path);
    int passi = 128;
    while (--passi > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return passi > 0 ? info.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

// With `forzo`, the bytes are forced to the disk too.
bool scrivoTutto(int fd, const QByteArray& dati, bool forzo = true)
{
    for (qsizetype fatti = 0; fatti < dati.size();) {
        const ssize_t n = ::write(fd, dati.constData() + fatti, size_t(dati.size() - fatti));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        fatti += n;
    }
    // A stick pulled out reports here what the writes did not; a file system that keeps no
    // such promise says so and is taken at its word.
    return !forzo || ::fsync(fd) == 0 || NoFlushPromise(errno);
}

// No write right for the owner, the group or anyone else.
bool solaLettura(const QByteArray& file)
{
    struct stat st{};
    return ::stat(file.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The new file open at fd takes the owner, group and rights of the file st describes. The
// rights go first, while the copy is still the writer's to change, but without the set-id
// bits: each comes back only once the copy has the owner or the group it stands for, so a copy
// its writer keeps (root's, where the owner could not be given back) never runs as the writer.
void prendoDirittiDi(int fd, const struct stat& st)
{
    constexpr mode_t SetId = S_ISUID | S_ISGID;
    const mode_t diritti = st.st_mode & 07777 & ~SetId;
    ::fchmod(fd, diritti);
    struct stat copia{};
    if (::fstat(fd, &copia) != 0)
        return;
    if ((copia.st_uid != st.st_uid || copia.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        ::fchown(fd, uid_t(-1), st.st_gid);
    if ((st.st_mode & SetId) == 0 || ::fstat(fd, &copia) != 0)
        return;
    const mode_t setId = (copia.st_uid == st.st_uid ? st.st_mode & S_ISUID : 0) |
                         (copia.st_gid == st.st_gid ? st.st_mode & S_ISGID : 0);
    if (setId != 0)
        ::fchmod(fd, diritti | setId);
}

// A new file at copia, never opened over anything there, to take the place of the one at finale:
// the rights go before the data, so a private file stays private while its new content is
// written. It has finale's owner and rights already where that is a file (taken where it is, as
// PutInPlace takes them again: a write by its owner clears set-id bits, which come back there),
// and `senzaFile` otherwise. -1, errno telling why, when it cannot be made.
int creoCopia(const QByteArray& copia, const QByteArray& finale, mode_t senzaFile)
{
    struct stat st{};
    const bool file = ::lstat(finale.constData(), &st) == 0 && S_ISREG(st.st_mode);
    const int fd = ::open(copia.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file ? 0600 : senzaFile);
    if (fd >= 0 && file)
        prendoDirittiDi(fd, st);
    return fd;
}

// The rights a new file of this process gets: 0666 less its mask, read where the system shows
// it (setting the mask to read it would change it for every thread meanwhile).
mode_t dirittiSoliti()
{
    QFile stato(QStringLiteral("/proc/self/status"));
    if (stato.open(QIODevice::ReadOnly)) {
        for (const QByteArray& riga : stato.readAll().split('\n')) {
            if (!riga.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint maschera = riga.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return 0666 & ~mode_t(maschera);
        }
    }
    return 0644;
}

// The next block of the file open at fd into dati, as long as it was; empty at the end.
bool leggoBlocco(int fd, QByteArray& dati)
{
    for (;;) {
        const ssize_t n = ::read(fd, dati.data(), size_t(dati.size()));
        if (n >= 0) {
            dati.truncate(n);
            return true;
        }
        if (errno != EINTR)
            return false;
    }
}

// The token every run's names carry: "tvx" and letters and digits, lower case alone, so a
// medium that ignores case never takes two tokens for one.
const QLatin1StringView PrefissoGiro("tvx");
constexpr qsizetype CasualiGiro = 12;

bool tokenDiGiro(QStringView testo)
{
    if (testo.size() != PrefissoGiro.size() + CasualiGiro || !testo.startsWith(PrefissoGiro))
        return false;
    for (const QChar c : testo.sliced(PrefissoGiro.size())) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// The n-th name beside target of a part copy of run `giro` (".A1.QVN.0.tvxk3xq9z2a8wqe.part") or,
// with `daParte`, of a file it set aside (".A1.QVN.0.tvxk3xq9z2a8wqe.old.part"). The two kinds
// never share a name: a copy that went missing under its run leaves a name no file set aside can
// take, so the run's last rename can only fail, never put the older file back as the new one.
QString nomeAccanto(const QFileInfo& target, int n, bool daParte, const QString& giro)
{
    return target.absolutePath() + QStringLiteral("/.%1.%2.%3%4.part")
                                       .arg(target.fileName(), QString::number(n), giro,
                                            daParte ? QStringLiteral(".old") : QString());
}

bool scrivoInPosto(const QString& finale, const QByteArray& dati)
{
    QFile f(finale);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const bool ok = f.write(dati) == dati.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

} // namespace

SaveResult ScrivoFileIntero(const QString& path, const QByteArray& dati, bool inPlaceWithoutCopy)
{
    const QString finale = fileFinale(path);
    const QFileInfo info(finale);
    const QByteArray daFinale = QFile::encodeName(finale);
    // A file the program may not write is not replaced behind its rights, though its folder
    // would let a new file take its place. Asked with the rights the write would have; and a
    // file with no write right for anyone was marked read-only by its user, which holds even
    // for root, whom the system's own answer lets write anything.
    if (info.exists() && (!info.isFile() || ::faccessat(AT_FDCWD, daFinale.constData(), W_OK, AT_EACCESS) != 0 ||
                          solaLettura(daFinale)))
        return SaveResult::Failed;
    for (int tentativo = 0; tentativo < 16; ++tentativo) {
        const QByteArray daCopia = QFile::encodeName(info.absolutePath() + u'/' + nomeCopia(info.fileName()));
        const int fd = creoCopia(daCopia, daFinale, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // The copy's name is the file's and more: a file whose own name is too long fails here too.
            if (errno == ENAMETOOLONG)
                return SaveResult::NameTooLong;
            const bool cartellaChiusa = errno == EACCES || errno == EPERM || errno == EROFS;
            return inPlaceWithoutCopy && cartellaChiusa && info.exists() && scrivoInPosto(finale, dati)
                ? SaveResult::Saved
                : SaveResult::Failed;
        }
        const bool scritto = scrivoTutto(fd, dati);
        const bool chiuso = ::close(fd) == 0;
        // The file replaced keeps its owner and its rights; a new one gets the user's usual ones.
        if (!scritto || !chiuso || !PutInPlace(QFile::decodeName(daCopia), finale)) {
            ::unlink(daCopia.constData());
            return SaveResult::Failed;
        }
        return SaveResult::Saved;
    }
    return SaveResult::Failed;
}

namespace {

bool copioAccanto(const QString& from, const QString& target, bool daParte, const QString& giro, QString& copy,
                  int& error);

// Gives the file or link at target the first free name of SetAside's kind through
// `metto(finale, nome)`, which answers 0 when done, or -1 with errno (EEXIST: that name is taken,
// the next is tried). True with `aside` the name given, or empty where there is nothing to set
// aside (no entry, or a folder); false with errno.
template <typename Metto>
bool nomeDaParte(const QString& target, QString& aside, const QString& giro, Metto metto)
{
    aside.clear();
    const QByteArray daFinale = QFile::encodeName(target);
    struct stat st{};
    if (::lstat(daFinale.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return true;
    const QFileInfo info(target);
    for (int n = 0; n < 1000; ++n) {
        const QString nome = nomeAccanto(info, n, true, giro);
        if (metto(daFinale, QFile::encodeName(nome)) == 0) {
            aside = nome;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// A link kept as a second link to the same place, under a name of SetAside's kind: the link
// itself stays where it is. False with errno when the medium makes no such link.
bool linkAccanto(const QString& target, QString& aside, const QString& giro)
{
    QByteArray destinazione(PATH_MAX, Qt::Uninitialized);
    const QByteArray daFinale = QFile::encodeName(target);
    const ssize_t n = ::readlink(daFinale.constData(), destinazione.data(), size_t(destinazione.size()));
    if (n < 0)
        return false;
    if (n >= destinazione.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    destinazione.truncate(n);
    return nomeDaParte(target, aside, giro, [&](const QByteArray&, const QByteArray& nome) {
        return ::symlink(destinazione.constData(), nome.constData());
    });
}

// Keeps the file (or link) at target under a name of SetAside's kind, for PutInPlaceKeepingOld;
// `spostato` tells whether target was moved out of its place.
bool tengoDaParte(const QString& target, QString& aside, WithoutLinks senzaLink, const QString& giro, bool& spostato)
{
    spostato = false;
    // A second name of the same file, made without replacing anything; a link gets a second name
    // of its own, never of what it leads to. Any refusal but a name taken (which nomeDaParte
    // answers with the next name) takes the way of a medium without hard links: besides FAT's
    // own answers, a share of a FAT disk may say EACCES or EIO, and a system that protects hard
    // links refuses one to another account's file. Where that way fails too, its answer is the
    // run's.
    if (nomeDaParte(target, aside, giro, [](const QByteArray& finale, const QByteArray& nome) {
            return ::linkat(AT_FDCWD, finale.constData(), AT_FDCWD, nome.constData(), 0);
        }))
        return true;
    if (senzaLink == WithoutLinks::Copy) {
        struct stat st{};
        const QByteArray daFinale = QFile::encodeName(target);
        const bool link = ::lstat(daFinale.constData(), &st) == 0 && S_ISLNK(st.st_mode);
        // A link is kept as a new link to where it leads, never by a copy of what it leads to.
        if (link && linkAccanto(target, aside, giro))
            return true;
        if (!link && S_ISREG(st.st_mode)) {
            int numero = 0;
            if (copioAccanto(target, target, true, giro, aside, numero))
                return true;
            // A file the program may not read (another account's private map, in a folder
            // anyone may write to) can still be moved, as it always was: only then is its place
            // empty for the instant before the copy takes it.
            if (numero != EACCES && numero != EPERM) {
                errno = numero;
                return false;
            }
        }
    }
    spostato = true;
    return SetAside(target, aside, giro);
}

// PutInPlace, with the replaced file kept aside into *vecchio when vecchio is given.
bool mettoAlPosto(const QString& copy, const QString& target, QString* vecchio, WithoutLinks senzaLink,
                  const QString& giro)
{
    const QByteArray daCopia = QFile::encodeName(copy);
    const QByteArray daFinale = QFile::encodeName(target);
    // Only a file's own rights pass on. A link is replaced itself, and what it leads to is not
    // the file replaced: taken from there, a link on a medium to a program of the system's
    // would make the copy the system's, with its set-id bits.
    if (struct stat st{}; ::lstat(daFinale.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (const int fd = ::open(daCopia.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
            prendoDirittiDi(fd, st);
            ::close(fd);
        }
    }
    bool spostato = false;
    if (vecchio && !tengoDaParte(target, *vecchio, senzaLink, giro, spostato))
        return false;
    if (std::rename(daCopia.constData(), daFinale.constData()) == 0)
        return true;
    const int numero = errno;
    if (vecchio && !vecchio->isEmpty()) {
        // Still in its place, the file replaced needs no second name; moved out, it goes back.
        const QByteArray daVecchio = QFile::encodeName(*vecchio);
        if (spostato ? std::rename(daVecchio.constData(), daFinale.constData()) == 0
                     : ::unlink(daVecchio.constData()) == 0 || errno == ENOENT)
            vecchio->clear();
    }
    errno = numero;
    return false;
}

} // namespace

QString NewRunToken()
{
    return QString(PrefissoGiro) + QLatin1StringView(RandomToken(CasualiGiro));
}

namespace {

// The run's token, or one made for a call that belongs to no run.
QString giroDi(const QString& run)
{
    return run.isEmpty() ? NewRunToken() : run;
}

} // namespace

bool PutInPlace(const QString& copy, const QString& target)
{
    return mettoAlPosto(copy, target, nullptr, WithoutLinks::Move, {});
}

bool PutInPlaceKeepingOld(const QString& copy, const QString& target, QString& old, WithoutLinks withoutLinks,
                          const QString& run)
{
    old.clear();
    return mettoAlPosto(copy, target, &old, withoutLinks, giroDi(run));
}

bool CopyBeside(const QString& from, const QString& target, QString& copy, int& error, const QString& run)
{
    copy.clear();
    error = 0;
    if (SameEntry(from, target))
        return true;
    return copioAccanto(from, target, false, giroDi(run), copy, error);
}

namespace {

// CopyBeside's copy, under the name of a part copy of run `giro` or, with daParte, of a file it
// set aside.
bool copioAccanto(const QString& from, const QString& target, bool daParte, const QString& giro, QString& copy,
                  int& error)
{
    copy.clear();
    error = 0;
    // Only a file's content is copied. Opened without waiting and checked for what it is: a
    // FIFO would hold the run until something wrote to it.
    const int sorgente = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (sorgente < 0) {
        error = errno;
        return false;
    }
    const auto chiudo = [&](int numero) {
        error = numero;
        ::close(sorgente);
        return false;
    };
    // A share that dropped answers with its own errno, which tells the installer what happened.
    if (struct stat st{}; ::fstat(sorgente, &st) != 0)
        return chiudo(errno);
    else if (!S_ISREG(st.st_mode))
        return chiudo(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const QFileInfo info(target);
    const QByteArray daFinale = QFile::encodeName(target);
    QByteArray daCopia;
    int fd = -1;
    for (int n = 0; fd < 0; ++n) {
        daCopia = QFile::encodeName(nomeAccanto(info, n, daParte, giro));
        // Until it is whole the copy is the writer's alone, where it replaces no file.
        fd = creoCopia(daCopia, daFinale, 0600);
        if (fd < 0 && (errno != EEXIST || n >= 1000))
            return chiudo(errno);
    }
    // A failed copy goes, and says what failed.
    const auto lascio = [&](int numero) {
        ::close(fd);
        ::unlink(daCopia.constData());
        return chiudo(numero);
    };
    constexpr qsizetype Blocco = 64 * 1024;
    for (QByteArray dati(Blocco, Qt::Uninitialized);; dati.resize(Blocco)) {
        errno = 0;
        if (!leggoBlocco(sorgente, dati))
            return lascio(errno != 0 ? errno : EIO);
        if (dati.isEmpty())
            break;
        errno = 0;
        if (!scrivoTutto(fd, dati, false))
            return lascio(errno);
    }
    // A new file, whole, gets the user's usual rights, readable and writable by its owner
    // whatever `from` was.
    if (struct stat st{}; ::lstat(daFinale.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        ::fchmod(fd, dirittiSoliti() | S_IRUSR | S_IWUSR);
    errno = 0;
    if (::close(fd) != 0) {
        const int numero = errno;
        ::unlink(daCopia.constData());
        return chiudo(numero);
    }
    ::close(sorgente);
    copy = QFile::decodeName(daCopia);
    return true;
}

} // namespace

bool SetAside(const QString& target, QString& aside, const QString& run)
{
    return nomeDaParte(target, aside, giroDi(run), [](const QByteArray& finale, const QByteArray& nome) {
        // Never over a file already there: it may be another one set aside.
        const int fatto = ::renameat2(AT_FDCWD, finale.constData(), AT_FDCWD, nome.constData(), RENAME_NOREPLACE);
        if (fatto == 0 || errno == EEXIST)
            return fatto;
        // A file system (or a system) that cannot be asked not to replace, whatever it answers
        // (EINVAL, ENOSYS, or a user-space file system's or a sandbox's EOPNOTSUPP, EPERM or
        // EACCES): looked at first. A rename it refuses for a reason of its own fails here too,
        // with its own answer.
        if (struct stat gia{}; ::lstat(nome.constData(), &gia) == 0) {
            errno = EEXIST;
            return -1;
        }
        return std::rename(finale.constData(), nome.constData());
    });
}

QString PartCopyTarget(const QString& name, bool* setAside)
{
    // CopyBeside's names: ".", the file's name, ".", a number, ".", the run's token, ".part";
    // SetAside's have ".old" before ".part". Earlier versions named no run.
    static const QLatin1String Coda(".part");
    static const QLatin1String DaParte(".old");
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(Coda))
        return {};
    QStringView resto = QStringView(name).sliced(1, name.size() - 1 - Coda.size());
    const bool vecchio = resto.endsWith(DaParte);
    if (vecchio)
        resto.chop(DaParte.size());
    if (const qsizetype punto = resto.lastIndexOf(QLatin1Char('.')); punto > 0 && tokenDiGiro(resto.sliced(punto + 1)))
        resto.truncate(punto);
    const qsizetype punto = resto.lastIndexOf(QLatin1Char('.'));
    if (punto <= 0 || punto == resto.size() - 1)
        return {};
    for (const QChar c : resto.sliced(punto + 1)) {
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    }
    if (setAside)
        *setAside = vecchio;
    return resto.first(punto).toString();
}

QString SaveFileTarget(const QString& name)
{
    const qsizetype lunghezza = name.size() - 1 - 1 - Casuali - Coda.size();
    if (lunghezza < 1 || !name.startsWith(u'.') || !name.endsWith(Coda) || name[1 + lunghezza] != u'.')
        return {};
    for (const QChar c : QStringView(name).sliced(2 + lunghezza, Casuali)) {
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    }
    return name.sliced(1, lunghezza);
}

void RemoveSaveFileTemporaries(const QString& folder, bool subfolders)
{
    RemoveFilesNamed(folder, subfolders, [](const QString& name) { return !SaveFileTarget(name).isEmpty(); });
}

namespace {

// The folder open at fd (which this takes over), then its subfolders one by one: one folder
// open per level, each opened from its parent without following a link.
void removeFilesIn(int fd, bool subfolders, const std::function<bool(const QString&)>& goes)
{
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    QList<QByteArray> sotto;
    while (const dirent* voce = ::readdir(d)) {
        if (std::strcmp(voce->d_name, ".") == 0 || std::strcmp(voce->d_name, "..") == 0)
            continue;
        unsigned char tipo = voce->d_type;
        if (struct stat st{}; tipo == DT_UNKNOWN && ::fstatat(::dirfd(d), voce->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            tipo = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        // unlinkat takes a link itself away, never what it leads to.
        if ((tipo == DT_REG || tipo == DT_LNK) && goes(QFile::decodeName(voce->d_name)))
            ::unlinkat(::dirfd(d), voce->d_name, 0);
        else if (tipo == DT_DIR && subfolders)
            sotto << QByteArray(voce->d_name);
    }
    for (const QByteArray& nome : sotto) {
        // A link put in the folder's place since it was listed is not followed either.
        if (const int figlio = ::openat(::dirfd(d), nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            figlio >= 0)
            removeFilesIn(figlio, true, goes);
    }
    ::closedir(d);
}

} // namespace

void RemoveFilesNamed(const QString& folder, bool subfolders, const std::function<bool(const QString&)>& goes)
{
    if (folder.isEmpty())
        return;
    if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
        removeFilesIn(fd, subfolders, goes);
}

} // namespace torvex
