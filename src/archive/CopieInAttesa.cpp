#include "archive/CopieInAttesa.h"

#include "archive/CopieArchivio.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex {

namespace {

// A copy that did not take its place goes. Its name carries the run's token: whatever file is
// there is the run's own.
void tolgo(const QString& provvisorio)
{
    if (!provvisorio.isEmpty())
        QFile::remove(provvisorio);
}

} // namespace

CopieInAttesa::~CopieInAttesa()
{
    for (const Copia& c : copie_)
        tolgo(c.provvisorio);
    if (indice_)
        tolgo(indice_->provvisorio);
}

bool CopieInAttesa::copio(const QString& da, const QString& a, EsitoCopia& esito, Copia& copia)
{
    int numero = 0;
    copia.finale = a;
    esito = CopyBeside(da, a, copia.provvisorio, numero, giro_) ? EsitoCopia{}
                                                                 : EsitoCopia::fallita(ClasseErrore(numero));
    return esito.ok;
}

bool CopieInAttesa::addMedium(const QString& a, EsitoCopia& esito)
{
    errno = 0;
    if (supporti_.Add(QFileInfo(a).absolutePath()))
        return true;
    esito = EsitoCopia::fallita(ClasseErrore(errno));
    return false;
}

bool CopieInAttesa::Aggiungo(const QString& da, const QString& a, EsitoCopia& esito)
{
    if (!addMedium(a, esito))
        return false;
    Copia copia;
    if (copio(da, a, esito, copia))
        copie_ << copia;
    return esito.ok;
}

bool CopieInAttesa::AggiungoIndice(const QString& da, const QString& a, EsitoCopia& esito)
{
    if (!addMedium(a, esito))
        return false;
    Copia copia;
    if (copio(da, a, esito, copia)) {
        if (indice_)
            tolgo(indice_->provvisorio);
        indice_ = copia;
    }
    return esito.ok;
}

QStringList CopieInAttesa::Finali() const
{
    QStringList finali;
    for (const Copia& c : copie_)
        finali << c.finale;
    return finali;
}

namespace {

// How a copy that could not take its place failed the run: a copy whose name is gone (the rename
// found nothing there) was taken by something else working in its folder.
int classePosto(int numero, const QString& provvisorio)
{
    struct stat st{};
    if (numero == ENOENT && ::lstat(QFile::encodeName(provvisorio).constData(), &st) != 0 && errno == ENOENT)
        return ClasseCopiaSparita;
    return ClasseErrore(numero);
}

// Puts `da` back under the name `a` only while that name holds nothing: a name taken since may
// hold another run's file. Where the medium cannot be asked not to replace, a second name (which
// never replaces) or, on a medium without hard links, a look first stands in.
bool rimettoSeLibero(const QString& da, const QString& a)
{
    const QByteArray daB = QFile::encodeName(da), aB = QFile::encodeName(a);
    if (::renameat2(AT_FDCWD, daB.constData(), AT_FDCWD, aB.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST || errno == ENOENT)
        return false;
    if (::link(daB.constData(), aB.constData()) == 0) {
        ::unlink(daB.constData());
        return true;
    }
    struct stat st{};
    if (errno == EEXIST || ::lstat(aB.constData(), &st) == 0)
        return false;
    return std::rename(daB.constData(), aB.constData()) == 0;
}

// Whether `percorso` is the file `copia` (a stat taken of it before it moved) by its identity.
bool stessoFile(const QString& percorso, const struct stat& copia)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(percorso).constData(), &st) == 0 && st.st_dev == copia.st_dev &&
           st.st_ino == copia.st_ino;
}

} // namespace

EsitoCopia CopieInAttesa::Sostituisco()
{
    // The run's own record, in the order the copies take their places, the index last. The
    // roll-back reads it to the end: nothing it needs is let go before it has run.
    struct Passo {
        Copia copia;
        QString vecchio;      // the file it replaced, kept aside until the run is over
        bool alPosto = false; // the copy has taken its place
    };
    QList<Passo> passi;
    for (const Copia& c : std::exchange(copie_, {}))
        passi << Passo{c, {}, false};
    const std::optional<Copia> indice = std::exchange(indice_, std::nullopt);
    if (indice)
        passi << Passo{*indice, {}, false};
    const auto copiato = [](const Passo& p) { return !p.copia.provvisorio.isEmpty(); };
    // Copies that never took their places go, whatever ends the run.
    const auto tolgoCopie = [&] {
        for (const Passo& p : passi) {
            if (!p.alPosto)
                tolgo(p.copia.provvisorio);
        }
    };
    const auto rinomino = [](const QString& da, const QString& a) {
        return std::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) == 0;
    };
    // A file of the older backup goes back by a rename tried four times over about two seconds:
    // a share that drops out for a moment refuses every call meanwhile. Once a file's tries are
    // spent the medium is taken for gone, and the files after it get one try each: a roll-back of
    // a hundred cards must not wait minutes on it.
    bool senzaAttese = false;
    const auto rimetto = [&](const QString& da, const QString& a) {
        using namespace std::chrono_literals;
        static constexpr std::chrono::milliseconds Attese[] = {0ms, 250ms, 500ms, 1000ms};
        for (const std::chrono::milliseconds attesa : Attese) {
            if (attesa > 0ms) {
                if (senzaAttese)
                    break;
                std::this_thread::sleep_for(attesa);
            }
            if (rinomino(da, a))
                return true;
        }
        senzaAttese = true;
        return false;
    };

    // No copy takes a place, nor does the older index leave its own, before every copy is on the
    // medium: renamed while its bytes sat in the system's cache, a copy pulled out or cut off
    // there would stand empty or part-written under the file's name. A medium that fails the
    // flush fails the run with the older backup as it was.
    if (int numero = 0; !supporti_.Flush(numero)) {
        tolgoCopie();
        return EsitoCopia::fallita(ClasseErrore(numero));
    }
    // The claim, asked last before anything of the medium's backup changes: another installation
    // that took the folder while this run copied (this computer slept past the claim's time, or
    // the claim was cleared by hand) may be backing up there, or be done. Nothing of this run's
    // goes in. It is asked again before each file takes its place (see below).
    if (!presa_.tenuta()) {
        tolgoCopie();
        return presa_.persa();
    }

    // The older index is out of its place while the files change: a run ended among the renames
    // leaves no index listing files of two backups.
    QString ritirato;
    const bool ritiro = indice && !indice->provvisorio.isEmpty() &&
                        std::any_of(passi.cbegin(), passi.cend() - 1, copiato);
    errno = 0;
    if (ritiro && !SetAside(indice->finale, ritirato, giro_)) {
        const int numero = errno;
        tolgoCopie();
        return EsitoCopia::fallita(ClasseErrore(numero));
    }
    // Asked again right after each move: this computer may have slept between the question and
    // the move, and what it moved is then what the run that took the folder left there (its
    // index, its file). It goes back at once under its name while that name is free, and is
    // never named as this run's older backup.
    if (!ritirato.isEmpty() && !presa_.tenuta()) {
        rimettoSeLibero(ritirato, indice->finale);
        tolgoCopie();
        return presa_.persa();
    }
    // Each file replaced stays where it is under a second name until the run is over, so a
    // failure can put the older backup back as it was. Without an index to take out, each file
    // must be old or new at every instant, on a medium without hard links too.
    const WithoutLinks senzaLink = indice ? WithoutLinks::Move : WithoutLinks::Copy;
    // The roll-back is flushed as far as the medium lets it: first the copies of older files it
    // puts back (made during the run where the medium makes no hard links), then its renames.
    // A medium failing by then has already failed the run.
    const auto flushAsFarAsItCan = [&] {
        int numero = 0;
        supporti_.Flush(numero);
    };
    // A claim lost once the files have begun to take their places (this computer slept among
    // them, and another installation took the folder, and may have backed up whole since): no more
    // of this run's goes in, and no roll-back touches a name, which may hold the other run's file
    // by now. Its older files set aside stay where they are, named by the run's own record: a
    // medium pulled out answers no look at them; its copies go.
    const auto persaFraIPosti = [&] {
        EsitoCopia esito = presa_.persa();
        for (const Passo& p : passi) {
            if (!p.vecchio.isEmpty())
                esito.tenuti << FileTenuto{p.vecchio, QFileInfo(p.copia.finale).fileName()};
        }
        if (!ritirato.isEmpty())
            esito.tenuti << FileTenuto{ritirato, QFileInfo(indice->finale).fileName()};
        tolgoCopie();
        return esito;
    };
    // An older file, or the older index, that cannot go back is never deleted: it stays aside
    // under its name of the run's, which no clean-up at a backup's start takes, and the result
    // names it so the installer can rename it back.
    const auto annullo = [&](int classe) {
        if (!presa_.tenuta())
            return persaFraIPosti();
        flushAsFarAsItCan();
        EsitoCopia esito = EsitoCopia::fallita(classe);
        const auto tengo = [&](const QString& aParte, const QString& finale) {
            esito.tenuti.prepend(FileTenuto{aParte, QFileInfo(finale).fileName()});
        };
        bool intatto = true;
        for (auto p = passi.rbegin(); p != passi.rend(); ++p) {
            // A file the run made where there was none goes; a replaced one comes back.
            if (!p->vecchio.isEmpty()) {
                if (!rimetto(p->vecchio, p->copia.finale)) {
                    intatto = false;
                    tengo(p->vecchio, p->copia.finale);
                }
            } else if (p->alPosto) {
                intatto = QFile::remove(p->copia.finale) && intatto;
            }
        }
        // The older index back only over its own files; otherwise the medium holds no index,
        // and the older one waits aside with the files that did not go back.
        if (!ritirato.isEmpty() && (!intatto || !rimetto(ritirato, indice->finale)))
            esito.tenuti << FileTenuto{ritirato, QFileInfo(indice->finale).fileName()};
        tolgoCopie();
        flushAsFarAsItCan();
        return esito;
    };
    for (Passo& p : passi) {
        if (!copiato(p))
            continue;
        if (!presa_.tenuta())
            return persaFraIPosti();
        struct stat copia{};
        const bool conosciuta = ::lstat(QFile::encodeName(p.copia.provvisorio).constData(), &copia) == 0;
        errno = 0;
        // On a failure the file replaced is back in its place, or still aside in p.vecchio.
        if (!PutInPlaceKeepingOld(p.copia.provvisorio, p.copia.finale, p.vecchio, senzaLink, giro_))
            return annullo(classePosto(errno, p.copia.provvisorio));
        p.alPosto = true;
        if (!presa_.tenuta()) {
            // The file this copy replaced comes back in its place, out of which the copy goes,
            // while the name still holds the copy; it is named as this run's in no case.
            if (conosciuta && stessoFile(p.copia.finale, copia) &&
                std::rename(QFile::encodeName(p.copia.finale).constData(),
                            QFile::encodeName(p.copia.provvisorio).constData()) == 0) {
                p.alPosto = false;
                if (!p.vecchio.isEmpty())
                    rimettoSeLibero(p.vecchio, p.copia.finale);
            }
            p.vecchio.clear();
            return persaFraIPosti();
        }
    }
    // The renames on the medium before the run says it is done, and before the older files they
    // replaced go: a medium that cannot take them gets the older backup back.
    if (int numero = 0; !supporti_.Flush(numero))
        return annullo(ClasseErrore(numero));
    for (const Passo& p : passi) {
        if (!p.vecchio.isEmpty())
            QFile::remove(p.vecchio);
    }
    if (!ritirato.isEmpty())
        QFile::remove(ritirato);
    return {};
}

} // namespace torvex
