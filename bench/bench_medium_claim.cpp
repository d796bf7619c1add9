// What the claim on a backup's folder costs a backup: the claim made, renewed once and cleared,
// beside a backup of 100 cards onto the same folder in the same run, as the baseline it adds
// to. A reader's claim (made by registering under the backup's, then cleared) beside it. On a
// folder of this machine's disk, and on a FAT image mounted through a loop device where the
// machine lets one be made; a note says why where it cannot.
#include "BenchCards.h"
#include "core/MediumClaim.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace torvex;
using namespace torvex::bench;

namespace {

// One backup of the cards onto `supporto` per iteration, each over the one before.
void Backup(benchmark::State& state, QString supporto)
{
    if (!SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok) {
        state.SkipWithError("the backup failed");
        return;
    }
    for (auto _ : state) {
        if (!SalvoArchivio(programma().path(), supporto, TabellaEEPROM, nullptr).ok) {
            state.SkipWithError("the backup failed");
            break;
        }
    }
    state.counters["cards"] = Schede;
}

// One claim per iteration on the folder the backup above writes its archive into.
void Claim(benchmark::State& state, QString supporto, MediumClaim::Kind kind)
{
    const QString cartella = BackupSubfolder(supporto, ArchivesFolderName);
    QDir().mkpath(cartella);
    for (auto _ : state) {
        MediumClaim claim(cartella, kind);
        if (!claim.held()) {
            state.SkipWithError("the claim was not held");
            break;
        }
        if (kind == MediumClaim::Kind::Exclusive)
            claim.renew();
    }
}

void Register(const char* medium, const QString& supporto)
{
    benchmark::RegisterBenchmark((std::string("BackupOf100Cards/") + medium).c_str(), Backup, supporto)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BackupClaim_MadeRenewedCleared/") + medium).c_str(), Claim, supporto,
                                 MediumClaim::Kind::Exclusive)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("ReaderClaim_MadeCleared/") + medium).c_str(), Claim, supporto,
                                 MediumClaim::Kind::Shared)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Supporti supporti;
    for (const auto& [nome, percorso] : supporti.elenco)
        Register(nome, percorso);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
