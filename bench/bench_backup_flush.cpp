// What flushing the medium adds to a backup: 100 cards backed up over an older backup of them,
// with the medium flushed as every backup flushes it, and, as the baseline of the same run,
// without (syncfs answered here without flushing, in this executable only). On a folder of this
// machine's disk, and, where the machine lets one be made (root, a loop device, mkfs.vfat, the
// kernel's FAT), on a FAT image mounted through a loop device, as a stick is; and, where the
// machine lets one be served and mounted, on a Windows-style share (Samba on a loopback of the
// run's own, through a FUSE SMB client). A note says why where one cannot be made.
#include "archive/ArchiveDb.h"
#include "archive/CopieArchivio.h"
#include "support/LoopbackShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

using namespace torvex;

namespace {

bool flushing = true;
int flushes = 0;

constexpr int Schede = 100;

// A program folder whose EEPROM archive holds `Schede` cards, each with a file the size of a
// unit's memory image.
struct Programma {
    QTemporaryDir root;
    QString path() const { return root.path(); }

    Programma()
    {
        if (!AproArchivioEEPROM(path(), QStringLiteral("ARCHIVIO.MDB")))
            return;
        ArchiveConnection c(path() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"));
        if (!c.open())
            return;
        TabellaSchede tabella(c, TabellaEEPROM);
        for (int i = 0; i < Schede; ++i) {
            SchedaVeicolo s;
            s.MARCA = QStringLiteral("MARCA%1").arg(i / 10);
            s.MODELLO = QStringLiteral("MODELLO%1").arg(i % 10);
            s.FILE = QStringLiteral("F%1").arg(i);
            s.ANNO = QStringLiteral("2004");
            tabella.salvo(s);
            const QString file = PercorsoFileScheda(path(), TabellaEEPROM, s.MARCA, s.MODELLO, s.FILE);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4352, char('A' + i % 26)));
        }
    }
};

const Programma& programma()
{
    static const Programma p;
    return p;
}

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

// A program run to its end; its output kept out of the figures.
bool eseguo(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programma, argomenti);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A FAT image mounted through a loop device, for as long as it lives; `motivo` says why not
// where it cannot be.
struct ChiavettaFat {
    QTemporaryDir dove;
    QString punto;
    QString motivo;

    ChiavettaFat()
    {
        if (::geteuid() != 0) {
            motivo = QStringLiteral("not root");
            return;
        }
        const QString immagine = dove.filePath(QStringLiteral("fat.img"));
        if (QFile f(immagine); !f.open(QIODevice::WriteOnly) || !f.resize(64 * 1024 * 1024)) {
            motivo = QStringLiteral("no room for the image");
            return;
        }
        if (!eseguo(QStringLiteral("mkfs.vfat"), {immagine})) {
            motivo = QStringLiteral("mkfs.vfat failed or is missing (dosfstools)");
            return;
        }
        const QString cartella = dove.filePath(QStringLiteral("stick"));
        QDir().mkpath(cartella);
        if (!eseguo(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                              QStringLiteral("loop"), immagine, cartella})) {
            motivo = QStringLiteral("the image cannot be mounted (no loop device, or no FAT in this kernel)");
            return;
        }
        punto = cartella;
    }
    ~ChiavettaFat()
    {
        if (!punto.isEmpty())
            eseguo(QStringLiteral("umount"), {punto});
    }
};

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
    QTemporaryDir cartella;
    // The share first: the FAT image is then mounted in the run's own mount table with it.
    const test::LoopbackShare share;
    ChiavettaFat fat;
    for (const bool flush : {false, true}) {
        const char* nome = flush ? "flushed" : "not_flushed";
        benchmark::RegisterBenchmark((std::string("BackupOf100Cards/folder/") + nome).c_str(), Backup,
                                     cartella.path(), flush)
            ->Unit(benchmark::kMillisecond);
        if (!fat.punto.isEmpty()) {
            benchmark::RegisterBenchmark((std::string("BackupOf100Cards/fat/") + nome).c_str(), Backup, fat.punto,
                                         flush)
                ->Unit(benchmark::kMillisecond);
        }
        if (share.made()) {
            benchmark::RegisterBenchmark((std::string("BackupOf100Cards/share/") + nome).c_str(), Backup,
                                         share.path(), flush)
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (fat.punto.isEmpty())
        std::fprintf(stderr, "BackupOf100Cards on a FAT image skipped: %s\n", qPrintable(fat.motivo));
    if (!share.made())
        std::fprintf(stderr, "BackupOf100Cards on a Windows-style share skipped: %s\n", qPrintable(share.why()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
