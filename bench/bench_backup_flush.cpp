// What flushing the medium adds to a backup: 100 cards backed up over an older backup of them,
// with the medium flushed as every backup flushes it, and, as the baseline of the same run,
// without (syncfs answered here without flushing, in this executable only). On a folder of this
// machine's disk, and, where the machine lets one be made (root, a loop device, mkfs.vfat, the
// kernel's FAT), on a FAT image mounted through a loop device, as a stick is; and, where the
// machine lets one be served and mounted, on a Windows-style share (Samba on a loopback of the
// run's own, through a FUSE SMB client). A note says why where one cannot be made.
#include "BenchCards.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <dlfcn.h>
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
