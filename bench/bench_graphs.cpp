// Cost of the graph window's per-tick work with four charts at full history: an ordinary
// tick (one live frame, labels, lamps, one new segment per chart) and a scrolling tick
// (buffer flush, autoscale over the ring, the charts moved or redrawn from the buffer files),
// beside the bare shift of the same four pictures.
#include "core/Edition.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "live/Live.h"
#include "model/Conversioni.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Under "valgrind --tool=callgrind --collect-atstart=no" only the measured scrolling ticks
// are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <memory>

namespace {

using namespace torvex;

// One live frame whose readings move with n, so every chart draws a real trace.
QString Trama(int n)
{
    auto campo = [](int v, int w) { return QStringLiteral("%1").arg(v, w, 10, QLatin1Char('0')); };
    const int onda = n % 40;
    return QString(QChar(2)) + QLatin1Char('D') + campo(1500 + 20 * onda, 4) + campo(200 + onda, 4)
           + campo(300 + 5 * onda, 4) + campo(500, 4) + campo(90, 4) + campo(300, 4) + campo(120, 3) + campo(10, 3)
           + QStringLiteral("0A1Rx000") + campo(5, 3) + campo(7, 3) + campo(100 + onda, 4) + QChar(3);
}

struct Banco {
    QTemporaryDir cartella;
    ProgramSettings settings{cartella.path()};
    Edizione edizione;
    StatoCollegamento collegamento;
    StatoUnita unita;
    TabellaTarature tarature;
    InputResolution risoluzione;
    std::unique_ptr<Link> link;
    std::unique_ptr<Live> live;
    int n = 0;

    Banco()
    {
        tarature.P1.Dato = 1;
        link = std::make_unique<Link>(settings, collegamento);
        live = std::make_unique<Live>(settings, edizione, *link, collegamento, unita, tarature, risoluzione);
        live->CaricoNomiCanali();
        collegamento.AttesaRiconnessione = false;
        for (int c : {canale::Giri, canale::Lambda, canale::Tps, canale::P1})
            live->DisegnoGrafici(c, false);
        // Full history: the ring and the window are full and the buffer files long.
        while (n < 3000)
            Tick();
    }
    void Tick()
    {
        live->ElaboroDatiMotore(Trama(++n));
        live->AggiornoGrafici();
    }
};

Banco& Condiviso()
{
    static Banco banco;
    return banco;
}

void OrdinaryTick(benchmark::State& state)
{
    Banco& b = Condiviso();
    for (auto _ : state) {
        // Keep clear of the scrolling tick, which the other benchmark measures.
        if ((b.n + 1) % 50 == 0) {
            state.PauseTiming();
            b.Tick();
            state.ResumeTiming();
        }
        b.Tick();
    }
}
BENCHMARK(OrdinaryTick)->Unit(benchmark::kMicrosecond);

void ScrollingTick(benchmark::State& state)
{
    Banco& b = Condiviso();
    for (auto _ : state) {
        state.PauseTiming();
        while ((b.n + 1) % 50 != 0)
            b.Tick();
        state.ResumeTiming();
        const qint32 origine = b.live->Campioni.OrigineTempo;
        CALLGRIND_TOGGLE_COLLECT;
        b.Tick();
        CALLGRIND_TOGGLE_COLLECT;
        if (b.live->Campioni.OrigineTempo == origine)
            state.SkipWithError("the measured tick did not scroll");
    }
}
BENCHMARK(ScrollingTick)->Unit(benchmark::kMicrosecond);

// The floor of a scrolling tick: the same four pictures moved left by one division.
void ShiftOfTheSamePictures(benchmark::State& state)
{
    Banco& b = Condiviso();
    const DescrizioneCanale& t = b.live->DescrizioneCanali[canale::Camp];
    const int m = b.live->ModoUnita;
    const qint32 passo = (t.LimiteMax[m] - t.LimiteMin[m]) / t.Divisioni[m];
    for (auto _ : state)
        for (auto& p : b.live->Pannelli)
            ScorroGrafico(p.GraficoC, t.LimiteMin[m], t.LimiteMax[m], t.Divisioni[m], passo, 0);
}
BENCHMARK(ShiftOfTheSamePictures)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
