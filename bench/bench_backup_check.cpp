// Time of the check every backup, restore and firmware update makes before it starts (is the
// chosen folder one of the program's own?), against the size of the card archive: the same
// check with an empty archive runs first, as the baseline the 30 000-card figure compares with.
#include "archive/CopieArchivio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace torvex;

namespace {

// A program folder whose card archive holds `schede` card folders (brand/model), with a stick
// beside it linked from the program folder, as a workshop may keep it.
struct Workshop {
    QTemporaryDir root;
    QString programma() const { return root.filePath(QStringLiteral("P")); }
    QString chiavetta() const { return root.filePath(QStringLiteral("USB")); }

    explicit Workshop(int schede)
    {
        QDir().mkpath(programma() + QStringLiteral("/SOFTWARE/FILES19"));
        QDir().mkpath(programma() + QStringLiteral("/MAPPE_CILINDRATE"));
        QDir().mkpath(chiavetta() + QStringLiteral("/ARCHIVI"));
        QFile::link(chiavetta(), programma() + QStringLiteral("/USB"));
        const QString eeprom = programma() + QStringLiteral("/ARCHIVI/EEPROM/");
        for (int i = 0; i < schede; ++i)
            QDir().mkpath(eeprom + QStringLiteral("MARCA%1/MODELLO%2").arg(i / 100).arg(i % 100));
    }
};

Workshop& workshop(int schede)
{
    static std::map<int, std::unique_ptr<Workshop>> made;
    auto& w = made[schede];
    if (!w)
        w = std::make_unique<Workshop>(schede);
    return *w;
}

// The three checks one backup of every kind to the stick makes.
void BackupCheck(benchmark::State& state)
{
    const Workshop& w = workshop(int(state.range(0)));
    for (auto _ : state) {
        bool rifiutata = false;
        for (const char* copie : {ArchivesFolderName, SoftwareFolderName, CartellaMappe})
            rifiutata |= ReachesProgramFolder(w.chiavetta(), copie, w.programma());
        benchmark::DoNotOptimize(rifiutata);
    }
    state.counters["cards"] = double(state.range(0));
}

} // namespace

BENCHMARK(BackupCheck)->Arg(0)->Arg(30000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
