// What flushing the medium adds to a backup: 100 cards backed up over an older backup of them,
// with the medium flushed as every backup flushes it, and, as the baseline of the same run,
// without (syncfs answered here without flushing, in this executable only). On a folder of this
// machine's disk, and, where the machine lets one be made (root, a loop device, mkfs.vfat, the
// kernel's FAT), on a FAT image mounted through a loop device, as a stick is; and, where the
// machine lets one be served and mounted, on a Windows-style share (Samba on a loopback of the
// run's own, through a FUSE SMB client). A note says why where one cannot be made. Beside each,
// in the same run, what the same files cost copied plainly, as `cp -r` then `sync -f` copy them
// (each file created and written, then one flush of the medium), and the backup's ratio to it.
#include "BenchCards.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using namespace torvex;
using namespace torvex::bench;

namespace {

bool flushing = true;
int flushes = 0;

// One backup of the cards onto `supporto` per iteration, each over the one before.
void Backup(benchmark::State& state, QString supporto, bool flush)
{
    flushing = flush;
    if (!SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok) {
        state.SkipWithError("the backup failed");
        return;
    }
    flushes = 0;
    for (auto _ : state) {
        if (!SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok) {
            state.SkipWithError("the backup failed");
            break;
        }
    }
    flushing = true;
    state.counters["cards"] = Schede;
    state.counters["flushes_per_backup"] = state.iterations() ? double(flushes) / double(state.iterations()) : 0;
}

// The files under `da` copied into `a` as `cp -r` copies them: each folder made, each file
// created, written and closed, nothing flushed.
bool CopiaCartella(const QString& da, const QString& a)
{
    if (!QDir().mkdir(a) && !QFileInfo(a).isDir())
        return false;
    for (const QFileInfo& voce : QDir(da).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dest = a + u'/' + voce.fileName();
        if (voce.isDir()) {
            if (!CopiaCartella(voce.filePath(), dest))
                return false;
            continue;
        }
        QFile in(voce.filePath()), out(dest);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray dati = in.readAll();
        if (out.write(dati) != dati.size())
            return false;
    }
    return true;
}

// The program's card archive folder copied plainly onto the medium, then one flush of it, as
// `sync -f` asks.
bool CopiaSemplice(const QString& supporto)
{
    const QString a = supporto + QStringLiteral("/PLAIN_COPY");
    if (!CopiaCartella(programma().path() + QStringLiteral("/ARCHIVI"), a))
        return false;
    const int fd = ::open(QFile::encodeName(a).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return flushed;
}

// The backup, flushed as every backup is, and the plain copy of the same files in turn, each
// over the one before; the time of each per iteration and the backup's ratio to the copy.
void BesidePlainCopy(benchmark::State& state, QString supporto)
{
    if (!SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok || !CopiaSemplice(supporto)) {
        state.SkipWithError("the backup or the plain copy failed");
        return;
    }
    qint64 backup = 0, copia = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool fatto = SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok;
        backup += t.nsecsElapsed();
        t.restart();
        const bool copiato = CopiaSemplice(supporto);
        copia += t.nsecsElapsed();
        if (!fatto || !copiato) {
            state.SkipWithError("the backup or the plain copy failed");
            break;
        }
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    state.counters["backup_ms"] = double(backup) / n / 1e6;
    state.counters["plain_copy_ms"] = double(copia) / n / 1e6;
    state.counters["backup_to_copy"] = copia > 0 ? double(backup) / double(copia) : 0;
}

} // namespace

extern "C" int syncfs(int fd) noexcept
{
    static const auto call = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "syncfs"));
    ++flushes;
    return flushing ? call(fd) : 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Supporti supporti;
    for (const bool flush : {false, true}) {
        for (const auto& [nome, percorso] : supporti.elenco) {
            benchmark::RegisterBenchmark(
                (std::string("BackupOf100Cards/") + nome + (flush ? "/flushed" : "/not_flushed")).c_str(), Backup,
                percorso, flush)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const auto& [nome, percorso] : supporti.elenco) {
        benchmark::RegisterBenchmark(
            (std::string("BackupOf100Cards_BesidePlainCopyAndOneFlush/") + nome).c_str(), BesidePlainCopy, percorso)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
