// The whole program against a minimal Qt program, each in a process of its own started from
// this executable, with a simulated unit in this process at the far end of the serial line:
//   - CPU while the unit streams 10 live frames a second to the graph window's four charts,
//     against a main window with a 100 ms timer that does nothing, and beside two floors: the
//     same window only receiving the frames and ticking its timer, as the program must, and
//     that window showing one reading of each frame in one box;
//   - start-up to the main window shown, against a bare main window built the same way.
// Each benchmark prints both figures and their ratio, medians of several runs; the CPU
// figures also give the kernel's part. TORVEX_BENCH_SECONDS sets how long the CPU is
// measured in each run (default 10 s).
#include "app/AppContext.h"
#include "app/Torvex.h"
#include "support/SimulatedUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(x)
#endif

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using torvex::test::SimulatedUnit;

constexpr int IntervalloTrame = 100; // ms: 10 live frames a second
// While the program reads the unit's memory the unit streams slowly: the measure is of the
// live view, not of the first exchange.
constexpr int IntervalloLento = 500;

// CPU seconds of this process so far, in user space and in the kernel, and the times it
// went to sleep waiting for something (each one a wake-up later).
struct Cpu {
    double utente = 0;
    double sistema = 0;
    long attese = 0;
};
Cpu CpuProcesso()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6,
            double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6, r.ru_nvcsw};
}

int SecondiMisura()
{
    const int s = qEnvironmentVariableIntValue("TORVEX_BENCH_SECONDS");
    return s > 0 ? s : 10;
}

// The longest a measured process may run before it is taken for hung and killed: the
// program's read of the unit (its own cap is 60 s), the history before the measure and the
// measure itself, with room for a loaded machine; ten times that under a profiler.
qint64 LimiteFiglioMs(bool avvolto)
{
    const qint64 ms = (60 + 3 + qint64(SecondiMisura()) + 120) * 1000;
    return avvolto ? 10 * ms : ms;
}

// ---------------------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------------------

// Prints the CPU seconds the process uses during `secondi` seconds from now, in user space
// and in the kernel, and its wake-ups, then quits. Under callgrind the counts start here and
// the measured span is dumped on its own.
void MisuroCpu(int secondi)
{
    CALLGRIND_ZERO_STATS;
    const Cpu inizio = CpuProcesso();
    QTimer::singleShot(secondi * 1000, [inizio] {
        CALLGRIND_DUMP_STATS_AT("measured");
        const Cpu fine = CpuProcesso();
        std::printf("%.6f %.6f %ld\n", fine.utente - inizio.utente, fine.sistema - inizio.sistema,
                    fine.attese - inizio.attese);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

// The program on `cartella` (its COM1 leads to the simulated unit). Measures once the unit
// was read and the live data have run on the charts for a while.
int FiglioProgramma(int argc, char** argv, const QString& cartella, bool soloAvvio)
{
    QApplication app(argc, argv);
    torvex::AppContext ctx(cartella, QString());
    const std::unique_ptr<torvex::Torvex> finestra = torvex::Main(ctx);
    if (!finestra)
        return 2;
    if (soloAvvio) {
        // Shown: the window painted once, whole.
        QTimer::singleShot(0, &app, [&] {
            finestra->repaint();
            QCoreApplication::quit();
        });
        return app.exec();
    }
    QTimer attesa;
    QElapsedTimer scadenza;
    scadenza.start();
    QObject::connect(&attesa, &QTimer::timeout, [&] {
        const bool pronto = !ctx.linkState.AttesaRiconnessione && ctx.link.OperazioneInCorso == -1
                            && ctx.unit.TipoEEPROM >= 0;
        if (pronto) {
            attesa.stop();
            // The unit streams at full rate from now on.
            std::printf("ready\n");
            std::fflush(stdout);
            // A few more seconds so the charts hold a history before measuring.
            QTimer::singleShot(3000, [] { MisuroCpu(SecondiMisura()); });
        } else if (scadenza.elapsed() > 60000) {
            std::fprintf(stderr, "the unit was not read: waiting %d, operation %d, image type %d\n",
                         int(ctx.linkState.AttesaRiconnessione), int(ctx.link.OperazioneInCorso), ctx.unit.TipoEEPROM);
            QCoreApplication::exit(3);
        }
    });
    attesa.start(200);
    return app.exec();
}

// A main window like the program's: a menu and an MDI area inside.
void MostroFinestraMinima(QMainWindow& finestra)
{
    finestra.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    finestra.setCentralWidget(new QMdiArea(&finestra));
    finestra.resize(800, 600);
    finestra.show();
}

// The minimal main window with a 100 ms timer doing nothing.
int FiglioMinimo(int argc, char** argv, bool soloAvvio)
{
    QApplication app(argc, argv);
    QMainWindow finestra;
    MostroFinestraMinima(finestra);
    if (soloAvvio) {
        QTimer::singleShot(0, &app, [&] {
            finestra.repaint();
            QCoreApplication::quit();
        });
        return app.exec();
    }
    QTimer vuoto;
    QObject::connect(&vuoto, &QTimer::timeout, [] {});
    vuoto.start(IntervalloTrame);
    QTimer::singleShot(3000, [] { MisuroCpu(SecondiMisura()); });
    return app.exec();
}

// The least any program built like this one does while the unit streams: the minimal main
// window, a port whose receive event only appends what arrives to a buffer, and a 100 ms
// timer that empties it. It wakes for every frame and for every tick, as the program must;
// its CPU over the minimal program's is the ratio no drawing or decoding work can go below.
// With `unValore` the tick also shows the first reading of the newest frame in one box of
// fixed size, as a value box of the program does: the least a live view costs.
int FiglioSoglia(int argc, char** argv, const QString& cartella, bool unValore)
{
    QApplication app(argc, argv);
    QMainWindow finestra;
    MostroFinestraMinima(finestra);
    QLabel valore(finestra.centralWidget());
    valore.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    valore.setAutoFillBackground(true);
    valore.setGeometry(20, 20, 80, 20);
    valore.setVisible(unValore);
    QSerialPort porta(QFileInfo(cartella + QStringLiteral("/COM1")).canonicalFilePath());
    if (!porta.open(QIODevice::ReadWrite))
        return 2;
    QByteArray ricevuti;
    QObject::connect(&porta, &QSerialPort::readyRead, [&] { ricevuti += porta.readAll(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A frame is STX, its letter, the readings, ETX: the first reading is 4 characters.
        const qsizetype fine = ricevuti.lastIndexOf('\x03');
        const qsizetype inizio = fine > 0 ? ricevuti.lastIndexOf('\x02', fine) : -1;
        if (unValore && inizio >= 0 && fine - inizio > 6)
            valore.setText(QString::fromLatin1(ricevuti.mid(inizio + 2, 4)));
        ricevuti.clear();
    });
    tick.start(IntervalloTrame);
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(3000, [] { MisuroCpu(SecondiMisura()); });
    return app.exec();
}

// ---------------------------------------------------------------------------------------
// The measuring side
// ---------------------------------------------------------------------------------------

struct Banco {
    QTemporaryDir cartella;
    SimulatedUnit unita;
    QTimer onda;
    int passo = 0;

    Banco()
    {
        // A program folder as installed: the language files beside the program.
        for (const char* lingua : {"INGLESE.LNG", "ITALIANO.LNG"})
            QFile::copy(QStringLiteral(TORVEX_LANG_DIR "/") + QLatin1String(lingua), cartella.filePath(QLatin1String(lingua)));
        unita.fillTestImage();
        unita.linkAs(cartella.filePath(QStringLiteral("COM1")));
        // Readings that move, as with a running engine: the charts draw and the value
        // labels change at every frame.
        QObject::connect(&onda, &QTimer::timeout, [this] {
            const double a = ++passo / 10.0;
            unita.live.giri = 1500 + int(700 * std::sin(a));
            unita.live.lambda = 450 + int(400 * std::sin(a * 2.3));
            unita.live.tps = 300 + int(250 * std::sin(a * 0.7));
            unita.live.p1 = 400 + int(100 * std::sin(a * 1.3));
        });
        onda.start(IntervalloTrame);
        unita.startLiveStream(IntervalloLento);
    }

    // Runs this executable as `ruolo`, serving the simulated unit until it ends. Returns its
    // standard output, nothing when it failed.
    std::optional<QByteArray> Figlio(const QString& ruolo, double* secondi = nullptr)
    {
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({ruolo, cartella.path()});
        // TORVEX_BENCH_WRAP runs the measured processes under a profiler, e.g.
        // "valgrind --tool=callgrind": instruction counts do not vary with the machine's load.
        const QString avvolto = qEnvironmentVariable("TORVEX_BENCH_WRAP");
        if (!avvolto.isEmpty()) {
            QStringList parti = avvolto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            p.setProgram(parti.takeFirst());
            p.setArguments(parti + QStringList{QCoreApplication::applicationFilePath(), ruolo, cartella.path()});
        }
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        QByteArray uscita;
        p.start();
        unita.startLiveStream(IntervalloLento);
        const qint64 limite = LimiteFiglioMs(!avvolto.isEmpty());
        // The process's state says when it ended: once its end has been handled inside
        // processEvents, waitForFinished returns false at once, and would for ever.
        while (p.state() != QProcess::NotRunning) {
            if (t.elapsed() > limite) {
                std::fprintf(stderr, "%s still running after %lld s: killed\n", qPrintable(ruolo),
                             static_cast<long long>(limite / 1000));
                p.kill();
                p.waitForFinished(5000);
                return std::nullopt;
            }
            p.waitForFinished(10);
            QCoreApplication::processEvents();
            uscita += p.readAllStandardOutput();
            if (uscita.startsWith("ready\n")) {
                uscita.remove(0, 6);
                unita.startLiveStream(IntervalloTrame);
                // Every run sees the same readings from here, so runs and versions compare.
                passo = 0;
            }
        }
        uscita += p.readAllStandardOutput();
        if (secondi)
            *secondi = double(t.nsecsElapsed()) / 1e9;
        if (p.error() == QProcess::FailedToStart) {
            std::fprintf(stderr, "%s could not be started: %s\n", qPrintable(ruolo), qPrintable(p.errorString()));
            return std::nullopt;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s ended with %s %d\n", qPrintable(ruolo),
                         p.exitStatus() == QProcess::NormalExit ? "code" : "a crash, signal", p.exitCode());
            return std::nullopt;
        }
        return uscita;
    }
};

Banco& Condiviso()
{
    static Banco banco;
    return banco;
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void StreamingCpuRatio(benchmark::State& state)
{
    Banco& b = Condiviso();
    // "user kernel wake-ups" of a process.
    auto leggo = [](const std::optional<QByteArray>& uscita) {
        const QList<QByteArray> parti = uscita ? uscita->trimmed().split(' ') : QList<QByteArray>{};
        return parti.size() == 3 ? Cpu{parti[0].toDouble(), parti[1].toDouble(), parti[2].toLong()} : Cpu{};
    };
    // The medians of one kind of process over the rounds.
    struct Serie {
        std::vector<double> cpu, kernel, risvegli;
        void aggiungo(const Cpu& c)
        {
            cpu.push_back(c.utente + c.sistema);
            kernel.push_back(c.sistema);
            risvegli.push_back(double(c.attese));
        }
    };
    for (auto _ : state) {
        // A few rounds, each process in turn, and the medians: the minimal program uses only
        // a few milliseconds, so one busy moment of the machine moves a single ratio a lot.
        Serie programma, minimo, soglia, unValore;
        for (int giro = 0; giro < 3; ++giro) {
            for (auto [ruolo, serie] : {std::pair{"--stream-program", &programma}, std::pair{"--stream-minimal", &minimo},
                                        std::pair{"--stream-floor", &soglia}, std::pair{"--stream-one-value", &unValore}}) {
                const auto uscita = b.Figlio(QLatin1String(ruolo));
                const Cpu c = leggo(uscita);
                if (c.utente + c.sistema <= 0) {
                    std::fprintf(stderr, "%s printed [%s]\n", ruolo, uscita ? uscita->constData() : "-");
                    state.SkipWithError("a measured process failed");
                    return;
                }
                serie->aggiungo(c);
            }
        }
        const double cpuProgramma = Mediana(programma.cpu);
        const double cpuMinimo = Mediana(minimo.cpu);
        state.SetIterationTime(cpuProgramma);
        state.counters["program_cpu_ms"] = cpuProgramma * 1000;
        state.counters["minimal_cpu_ms"] = cpuMinimo * 1000;
        state.counters["ratio"] = cpuProgramma / cpuMinimo;
        // The kernel's share (reads of the serial line, the buffer files, wake-ups) apart.
        state.counters["program_kernel_ms"] = Mediana(programma.kernel) * 1000;
        state.counters["minimal_kernel_ms"] = Mediana(minimo.kernel) * 1000;
        // Wake-ups over the measure: the minimal program wakes once per tick, the program and
        // the floor twice per frame (the frame on the line, then the processing timer).
        state.counters["program_wakeups"] = Mediana(programma.risvegli);
        state.counters["minimal_wakeups"] = Mediana(minimo.risvegli);
        // What only receiving the frames and ticking the timer costs, against the minimal
        // program: no work on the frames can bring the ratio below it.
        state.counters["floor_cpu_ms"] = Mediana(soglia.cpu) * 1000;
        state.counters["floor_ratio"] = Mediana(soglia.cpu) / cpuMinimo;
        state.counters["floor_wakeups"] = Mediana(soglia.risvegli);
        // The floor showing one changing reading per frame: the least any live view costs.
        state.counters["one_value_cpu_ms"] = Mediana(unValore.cpu) * 1000;
        state.counters["one_value_ratio"] = Mediana(unValore.cpu) / cpuMinimo;
    }
}
BENCHMARK(StreamingCpuRatio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartupRatio(benchmark::State& state)
{
    Banco& b = Condiviso();
    // The first start creates the program's files; the measured ones find them, as every
    // start after installation does.
    b.Figlio(QStringLiteral("--start-program"));
    for (auto _ : state) {
        std::vector<double> programma, minimo;
        for (int i = 0; i < 15; ++i) {
            double s = 0;
            if (!b.Figlio(QStringLiteral("--start-program"), &s)) {
                state.SkipWithError("the program did not start");
                return;
            }
            programma.push_back(s);
            if (!b.Figlio(QStringLiteral("--start-minimal"), &s)) {
                state.SkipWithError("the minimal program did not start");
                return;
            }
            minimo.push_back(s);
        }
        const double p = Mediana(programma);
        const double m = Mediana(minimo);
        state.SetIterationTime(p);
        state.counters["program_ms"] = p * 1000;
        state.counters["minimal_ms"] = m * 1000;
        state.counters["ratio"] = p / m;
    }
}
BENCHMARK(StartupRatio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3) {
        const QByteArray ruolo = argv[1];
        const QString cartella = QString::fromLocal8Bit(argv[2]);
        if (ruolo == "--stream-program")
            return FiglioProgramma(argc, argv, cartella, false);
        if (ruolo == "--start-program")
            return FiglioProgramma(argc, argv, cartella, true);
        if (ruolo == "--stream-minimal")
            return FiglioMinimo(argc, argv, false);
        if (ruolo == "--stream-floor")
            return FiglioSoglia(argc, argv, cartella, false);
        if (ruolo == "--stream-one-value")
            return FiglioSoglia(argc, argv, cartella, true);
        if (ruolo == "--start-minimal")
            return FiglioMinimo(argc, argv, true);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
