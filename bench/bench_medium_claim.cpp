// What the claim on a backup's folder costs a backup, beside a backup of 100 cards onto the same
// folder in the same run, as the baseline it adds to: the claim made, renewed once and cleared,
// and asked whether it is still held twice for every file the backup puts in place (before each
// rename and right after it: 2 x 101 questions for 100 cards and their index), each question a
// read of the claim's file, so a round trip on a share. One question alone beside it, and a
// reader's claim (made by registering under the backup's, then cleared). On a folder of this
// machine's disk, on a FAT image mounted through a loop device and on a Windows-style share
// served on the loopback, where the machine lets them be made; a note says why where it cannot.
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

// The questions a backup asks its claim: before each file takes its place and right after.
constexpr int DomandePerFile = 2;
constexpr int Domande = DomandePerFile * (Schede + 1);

// One claim per iteration on the folder the backup above writes its archive into; a backup's is
// renewed once and asked what a backup of the cards asks it.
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
        if (kind == MediumClaim::Kind::Exclusive) {
            claim.renew();
            for (int i = 0; i < Domande; ++i) {
                if (!claim.stillHeld()) {
                    state.SkipWithError("the claim was lost");
                    return;
                }
            }
        }
    }
    if (kind == MediumClaim::Kind::Exclusive)
        state.counters["questions"] = Domande;
}

// One question to a held claim per iteration.
void Question(benchmark::State& state, QString supporto)
{
    const QString cartella = BackupSubfolder(supporto, ArchivesFolderName);
    QDir().mkpath(cartella);
    MediumClaim claim(cartella, MediumClaim::Kind::Exclusive);
    for (auto _ : state) {
        if (!claim.stillHeld()) {
            state.SkipWithError("the claim was not held");
            break;
        }
    }
}

void Register(const char* medium, const QString& supporto)
{
    benchmark::RegisterBenchmark((std::string("BackupOf100Cards/") + medium).c_str(), Backup, supporto)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BackupClaim_MadeRenewedAskedCleared/") + medium).c_str(), Claim,
                                 supporto, MediumClaim::Kind::Exclusive)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BackupClaim_OneQuestion/") + medium).c_str(), Question, supporto)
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
