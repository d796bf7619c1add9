#include "core/SaveFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex {

namespace {

// The copy's name: a dot, the file's name, a dot, random letters and digits, and a tail no
// person gives a file.
constexpr qsizetype Casuali = 6;
const QLatin1StringView Coda(".torvex-write");

QString nomeCopia(const QString& nome)
{
    static constexpr char Alfabeto[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString casuali;
    for (qsizetype i = 0; i < Casuali; ++i)
        casuali += QLatin1Char(Alfabeto[QRandomGenerator::global()->bounded(int(sizeof Alfabeto - 1))]);
    return u'.' + nome + u'.' + casuali + Coda;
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

bool scrivoTutto(int fd, const QByteArray& dati)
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
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// No write right for the owner, the group or anyone else.
bool solaLettura(const QByteArray& file)
{
    struct stat st{};
    return ::stat(file.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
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
        // Made new, never opened over anything already there.
        const int fd = ::open(daCopia.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        // The file keeps its owner and its rights; a new one gets the user's usual ones. Root
        // replacing another user's file gives it back to that user, or its owner could no longer
        // save it; a user who may not give a file away keeps at least its group where he is one
        // of it. The rights go first, while the copy is still the writer's to change; a change
        // of owner clears the set-id bits, which go back where the system lets them.
        if (struct stat st{}; ::stat(daFinale.constData(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
            struct stat copia{};
            const bool altro = ::fstat(fd, &copia) == 0 && (copia.st_uid != st.st_uid || copia.st_gid != st.st_gid);
            if (altro && (::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, uid_t(-1), st.st_gid) == 0)
                && (st.st_mode & (S_ISUID | S_ISGID)) != 0)
                ::fchmod(fd, st.st_mode & 07777);
        }
        const bool scritto = scrivoTutto(fd, dati);
        const bool chiuso = ::close(fd) == 0;
        if (!scritto || !chiuso || std::rename(daCopia.constData(), daFinale.constData()) != 0) {
            ::unlink(daCopia.constData());
            return SaveResult::Failed;
        }
        return SaveResult::Saved;
    }
    return SaveResult::Failed;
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
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (!SaveFileTarget(info.fileName()).isEmpty())
            QFile::remove(info.filePath());
    }
}

} // namespace torvex
