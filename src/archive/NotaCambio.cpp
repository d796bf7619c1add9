/*
 * Two-step changes are recorded here as notes, and the next start uses them. ScrivoNotaCambio
 * flushes the copy to disk, then writes the note whole through ScrivoFileIntero. LeggoNotaCambio
 * accepts a note only if it has the right signature, no trailing bytes and a plain copy name.
 * CompletoCambio puts the file in place, runs the caller's record write, and removes the note
 * last. Any failure leaves the note for the next attempt.
 */
#include "archive/NotaCambio.h"

#include "core/MediumFlush.h"
#include "core/SaveFile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace torvex {

namespace {

constexpr quint32 FirmaNota = 0x54564331; // "TVC1": a note of this program's

// The file's bytes on the disk before a note names it: a power failure must not leave the note
// naming a copy the disk never got.
bool SulDisco(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An fsync error that NoFlushPromise accepts for this errno still counts as the bytes being on
    // the disk.
    const bool ok = ::fsync(fd) == 0 || NoFlushPromise(errno);
    ::close(fd);
    return ok;
}

} // namespace

bool ScrivoNotaCambio(const QString& nota, const QByteArray& record, const QString& provvisorio)
{
    if (!provvisorio.isEmpty() && !SulDisco(provvisorio))
        return false;
    QByteArray dati;
    {
        QDataStream s(&dati, QIODevice::WriteOnly);
        // The stream version is fixed so that the writer and LeggoNotaCambio read the same layout.
        s.setVersion(QDataStream::Qt_6_0);
        // Only the copy's file name is stored. FileAlPosto looks for it in the target file's own
        // folder.
        s << FirmaNota << record << (provvisorio.isEmpty() ? QString() : QFileInfo(provvisorio).fileName());
    }
    return ScrivoFileIntero(nota, dati) == SaveResult::Saved;
}

std::optional<NotaCambio> LeggoNotaCambio(const QString& nota)
{
    QFile f(nota);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 firma = 0;
    NotaCambio cambio;
    s >> firma >> cambio.record >> cambio.provvisorio;
    // The copy is a plain name of the file's own folder.
    const bool letta = s.status() == QDataStream::Ok && f.atEnd() && firma == FirmaNota &&
                       !cambio.provvisorio.contains(u'/') && cambio.provvisorio != u".." &&
                       cambio.provvisorio != u".";
    f.close();
    if (!letta) {
        qWarning("a note of a change that does not read as one is dropped: %s", qUtf8Printable(nota));
        // An unreadable note is removed so it does not halt every later start.
        QFile::remove(nota);
        return std::nullopt;
    }
    return cambio;
}

bool FileAlPosto(const NotaCambio& cambio, const QString& aFile)
{
    // errno is cleared so that a false result carries only the errno of this step.
    errno = 0;
    if (cambio.provvisorio.isEmpty())
        return !QFileInfo(aFile).isFile() || QFile::remove(aFile);
    const QString copia = QFileInfo(aFile).absolutePath() + u'/' + cambio.provvisorio;
    // A missing copy means it was already renamed into place, so repeating the step after a crash
    // succeeds.
    if (!QFileInfo(copia).isFile())
        return true;
    return PutInPlace(copia, aFile);
}

bool CompletoCambio(const QString& nota, const std::function<QString(const NotaCambio&)>& fileDi,
                    const std::function<bool()>& scrivo)
{
    const std::optional<NotaCambio> cambio = LeggoNotaCambio(nota);
    if (!cambio)
        return true;
    const QString aFile = fileDi(*cambio);
    if (aFile.isEmpty()) {
        qWarning("a note of a change naming nothing to finish is dropped: %s", qUtf8Printable(nota));
        return QFile::remove(nota);
    }
    // The file goes first, then the record. If either fails, the note stays, and the next start
    // retries both.
    if (!FileAlPosto(*cambio, aFile) || !scrivo())
        return false;
    return QFile::remove(nota);
}

void AnnulloCambio(const QString& nota, const QString& provvisorio)
{
    QFile::remove(nota);
    if (!provvisorio.isEmpty())
        QFile::remove(provvisorio);
}

} // namespace torvex
