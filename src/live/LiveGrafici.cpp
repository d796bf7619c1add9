// The charts of the live data: assignment, layout, unit mode, per-tick update, emptying.
#include "live/Live.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "live/Testi.h"
#include "model/Conversioni.h"
#include "model/Tarature.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace torvex {

namespace {
// Colour of both grid arrays (time and value) of every chart.
const QColor ColoreGriglia = Qt::white;

// True when the scroll primitive moves chart `g` by exactly as many pixels as every point
// of it moves when the time origin goes from `vecchia` to `nuova`: the shifted picture then
// equals the picture drawn anew.
bool ScorrimentoEsatto(const PictureSurface& g, qint32 sinistra, qint32 destra, int divisioni, qint32 nuova,
                       qint32 vecchia)
{
    const int larghezza = g.PixelSize().width();
    const auto pixel = SpostamentoPixel(sinistra, destra, divisioni, nuova, vecchia, larghezza);
    // The shift counts as exact when pixels times window length equals time step times width,
    // compared in 64 bits so large times cannot overflow. Example: window 0..10000, width 500 px,
    // origin moved by 2000 gives 100 px, and 100*10000 == 2000*500.
    return pixel && qint64(*pixel) * (qint64(destra) - sinistra) == (qint64(nuova) - vecchia) * larghezza;
}

QString ChiaveGrafico(int k)
{
    // Chart indices 0..3 are stored under keys ending in 1..4.
    return QLatin1String(torvxini::KeyGraficoPrefix) + QString::number(k + 1);
}

// A saved chart choice: a whole channel number 0..17, or -1 for anything else (a
// hand-edited value out of range or not a number must not pick a channel).
int CanaleSalvato(const QString& testo)
{
    if (!isNumber(testo))
        return -1;
    const double v = ConvertoNumero(testo);
    // A fractional text such as "2.5" fails the round-trip test below and gives -1, while "3.0"
    // gives channel 3. A saved -1 passes through as -1.
    const qint64 c = toInteger(v);
    if (double(c) != v || c < -1 || c >= NumeroDescrizioni)
        return -1;
    return int(c);
}
} // namespace

void Live::SalvoCampioniGrafico()
{
    Campioni.SalvoCampioniGrafico();
}

void Live::LeggoCampioniGrafico(std::array<bool, 4> quali)
{
    // A chart not asked for, or with no channel, keeps -1 and gets no drawing scope.
    std::array<int, 4> canali{};
    // The scopes stay alive until this method returns, so each chart's painter stays open for the
    // whole read and its queued lines are flushed once, when the scopes are destroyed.
    std::array<std::optional<PictureSurface::Disegno>, 4> disegni;
    for (size_t k = 0; k < 4; ++k) {
        canali[k] = quali[k] ? CanaliGrafici[k].Canale : -1;
        if (canali[k] >= 0)
            disegni[k].emplace(Pannelli[k].GraficoC);
    }
    // Absolute time of the left edge of the window: the origin plus the time channel's lower limit
    // in the current unit mode.
    const double inizio = double(Campioni.OrigineTempo) + DescrizioneCanali[canale::Camp].LimiteMin[ModoUnita];
    // The callbacks get a chart index and draw either a segment between two readings or a lone
    // point on that chart's plot.
    Campioni.LeggoCampioniGrafico(
        ModoUnita, canali, inizio,
        [this](int k, QPointF da, QPointF a) { Pannelli[size_t(k)].GraficoC.Line(da.x(), da.y(), a.x(), a.y()); },
        [this](int k, QPointF p) { Pannelli[size_t(k)].GraficoC.PSet(p.x(), p.y()); });
}

void Live::CalcoloScalaY(int canale, int grafico)
{
    // Out-of-range channel or chart numbers are ignored, so a chart showing -1 is never rescaled.
    if (canale < 0 || canale >= NumeroDescrizioni || grafico < 0 || grafico > 3)
        return;
    const DescrizioneCanale& d = DescrizioneCanali[size_t(canale)];
    // The probe kind used for this axis is remembered so that AggiornoGrafici can spot a later
    // change and relabel.
    sondaAssi_[size_t(grafico)] = TipoSonda();
    const AsseValori a = CalcoloAsseY(d, canale, ModoUnita, risoluzione_.Risoluzione10Bit, sondaAssi_[size_t(grafico)]);
    PannelloGrafico& p = Pannelli[size_t(grafico)];
    DisegnoAsseTempoEsteso(p.BoxScalaY, p.BoxScalaY.Asse, a.inferiore, a.superiore, p.BoxScalaY.Asse.BorderColor,
                           a.divisioni, d.Suddivisioni[ModoUnita], d.Formato[ModoUnita]);
}

void Live::RiscaloGrafici()
{
    // Only charts showing Lambda, Tps or Livello get their value axis recomputed. Every other
    // chart keeps its axis as drawn.
    for (int k = 0; k < 4; ++k) {
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c == canale::Lambda || c == canale::Tps || c == canale::Livello)
            CalcoloScalaY(c, k);
    }
    emit VistaCambiata();
}

// Plot area of chart k wiped, on its channel's axis and the time window.
void Live::PreparoPannello(int k)
{
    // Precondition: chart k has a channel, since -1 would index the table. Every caller skips
    // empty charts. Direction 1 puts the upper limit at the top, so values rise upward.
    const int c = CanaliGrafici[size_t(k)].Canale;
    const DescrizioneCanale& d = DescrizioneCanali[size_t(c)];
    const DescrizioneCanale& t = DescrizioneCanali[canale::Camp];
    PreparoGrafico(Pannelli[size_t(k)].GraficoC, d.LimiteMin[ModoUnita], d.LimiteMax[ModoUnita], t.LimiteMin[ModoUnita],
                   t.LimiteMax[ModoUnita], 1, Cancella);
}

void Live::DisegnoAsseTempoPannello(int k)
{
    const DescrizioneCanale& t = DescrizioneCanali[canale::Camp];
    const int m = ModoUnita;
    PannelloGrafico& p = Pannelli[size_t(k)];
    // The labels show absolute time, the origin plus the window limits, while the plot itself uses
    // times relative to the origin.
    DisegnoAsseTempo(p.BoxScalaX, p.BoxScalaX.Asse, double(Campioni.OrigineTempo) + t.LimiteMin[m],
                     double(Campioni.OrigineTempo) + t.LimiteMax[m], p.BoxScalaX.Asse.BorderColor, t.Divisioni[m],
                     t.Suddivisioni[m], t.Formato[m]);
}

// A grid-line array with element 0 kept and as many elements as `divisioni` - 1 lines.
void Live::RicostruiscoGriglia(std::vector<LineControl>& linee, int divisioni)
{
    // Cutting down to one element first means the elements added next take the default line.
    // Example: 5 divisions give 4 lines, and 2 or fewer divisions still leave one element.
    linee.resize(1);
    linee.resize(size_t(qMax(1, divisioni - 1)), LineControl{0, 0, 0, 0, ColoreGriglia, false, true});
    // Element 0 is kept from before, but it is made dotted too.
    for (auto& l : linee)
        l.Dotted = true;
}

// ---------------------------------------------------------------------------------------
// Assignment and layout
// ---------------------------------------------------------------------------------------

void Live::DisegnoGrafici(int canale, bool daImpostazioni)
{
    std::optional<std::array<int, 4>> salvati;
    // With saved choices, the channel goes to the chart saved for it. Without them, it goes to the
    // first free chart.
    if (daImpostazioni)
        salvati = SceltaSalvate();
    // The layout is redone only when a chart actually changed.
    if (AssegnoGrafico(canale, salvati ? &*salvati : nullptr))
        DisponoGrafici();
}

std::array<int, 4> Live::SceltaSalvate() const
{
    std::array<int, 4> salvati{};
    for (int k = 0; k < 4; ++k) {
        // A missing key reads as "-1", meaning no channel for that chart.
        const int c = CanaleSalvato(readProfileString(FileIni(), QLatin1String(torvxini::SectionGrafici),
                                                      ChiaveGrafico(k), QStringLiteral("-1")));
        // Only a channel of the window's list: no click could take another off its chart.
        salvati[size_t(k)] = c >= 0 && DescrizioneCanali[size_t(c)].PosizioneGrafico == -1 ? -1 : c;
    }
    return salvati;
}

bool Live::AssegnoGrafico(int canale, const std::array<int, 4>* salvati)
{
    // While an acquisition mode is set, no assignment changes. RiapplicoScelteGrafici notes that a
    // calibration run then holds the charts.
    if (collegamento_.ModoAcquisizione != -1)
        return false;
    if (canale < 0 || canale >= NumeroDescrizioni)
        return false;
    DescrizioneCanale& dc = DescrizioneCanali[size_t(canale)];
    int cambiato = -1;
    // A channel already on a chart is taken off it, so a second call toggles it back. If no chart
    // holds it, the flag is still cleared but the call returns false.
    if (dc.InGrafico) {
        for (int k = 0; k < 4; ++k) {
            if (CanaliGrafici[size_t(k)].Canale == canale) {
                CanaliGrafici[size_t(k)].Canale = -1;
                cambiato = k;
                break;
            }
        }
        dc.InGrafico = false;
    } else if (canale != canale::Zone && canale != canale::Pompata && canale != canale::Macro) {
        if (salvati) {
            for (int k = 0; k < 4 && cambiato < 0; ++k)
                if ((*salvati)[size_t(k)] == canale)
                    cambiato = k;
        } else {
            // When all four charts are taken, cambiato stays -1 and nothing is assigned.
            for (int k = 0; k < 4 && cambiato < 0; ++k)
                if (CanaliGrafici[size_t(k)].Canale == -1)
                    cambiato = k;
        }
        if (cambiato >= 0) {
            CanaliGrafici[size_t(cambiato)].Canale = qint16(canale);
            dc.InGrafico = true;
        }
    }
    if (cambiato < 0)
        return false;
    // A choice read from the settings file is already there as it is.
    if (!salvati)
        settings_.ScrivoImpostazione(FileIni(), QLatin1String(torvxini::SectionGrafici), ChiaveGrafico(cambiato),
                                     QString::number(CanaliGrafici[size_t(cambiato)].Canale));
    return true;
}

void Live::DisponoGrafici()
{
    // n, the number of charts with a channel, picks the panel size and whether charts are packed.
    int n = 0;
    for (const auto& g : CanaliGrafici)
        if (g.Canale > -1)
            ++n;
    GraficiAttivi = n > 0;

    const int m = ModoUnita;
    const DescrizioneCanale& t = DescrizioneCanali[canale::Camp];
    int slot = 0;
    for (int k = 0; k < 4; ++k) {
        PannelloGrafico& p = Pannelli[size_t(k)];
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c == -1) {
            p.Visibile = false;
            p.Abilitato = false;
            // A hidden chart's grid arrays shrink to their single first element.
            for (auto& griglia : p.GraficoC.Griglia)
                griglia.resize(1);
            continue;
        }
        // With one or two charts they take positions 0, 1 in order. With three or four each keeps
        // the position of its index. The size always comes from entry n-1. Example: charts 0 and 3
        // shown gives positions 0 and 1, both at entry 1's size.
        const PosizioneGrafico& pos = PosizioniGrafici[size_t(n < 3 ? slot : k)];
        const PosizioneGrafico& dim = PosizioniGrafici[size_t(n - 1)];
        p.Geometria = QRect(pos.Sinistra, pos.Alto, dim.Larghezza, dim.Altezza);

        // Inner layout, from the panel's size down.
        const int altoX = p.Geometria.height() - p.BoxScalaX.Height();
        const int larghezzaX = p.Geometria.width() - p.BoxScalaX.Left();
        p.BoxScalaX.ImpostoGeometria(p.BoxScalaX.Left(), altoX, larghezzaX, p.BoxScalaX.Height());
        p.BoxScalaY.ImpostoGeometria(p.BoxScalaY.Left(), p.BoxScalaY.Top(), p.BoxScalaY.Width(),
                                     altoX - p.BoxScalaY.Top() + 100);
        p.GraficoC.ImpostoGeometria(p.GraficoC.Left(), p.GraficoC.Top(), larghezzaX - 875, altoX - p.GraficoC.Top());
        p.BoxScalaX.Asse.X2 = p.BoxScalaX.Asse.X1 + p.GraficoC.Width() - 55;
        p.BoxScalaY.Asse.Y2 = p.BoxScalaY.Asse.Y1 + p.GraficoC.Height() - 70;
        p.GeometriaNomeC.setWidth(p.GraficoC.Width());
        p.NomeC = NomeCanaleConUnita(DescrizioneCanali[size_t(c)], m);

        PreparoPannello(k);
        // The grid arrays are rebuilt only for a chart that had no channel at the last layout. A
        // chart that stays shown keeps its arrays, and only their positions are set again below.
        if (CanaliGrafici[size_t(k)].CanalePrecedente == -1) {
            RicostruiscoGriglia(p.GraficoC.Griglia[1], t.Divisioni[m]);
            RicostruiscoGriglia(p.GraficoC.Griglia[0], DescrizioneCanali[size_t(c)].Divisioni[m]);
            for (auto& griglia : p.GraficoC.Griglia)
                for (auto& l : griglia)
                    l.Visible = true;
        }
        DisegnoGrigliaOrizzontale(p.GraficoC, t.Divisioni[m], t.LimiteMin[m], t.LimiteMax[m], p.GraficoC.Griglia[1],
                                  ColoreGriglia);
        DisegnoGrigliaVerticale(p.GraficoC, DescrizioneCanali[size_t(c)].Divisioni[m], p.GraficoC.Griglia[0],
                                ColoreGriglia);
        DisegnoAsseTempoPannello(k);
        CalcoloScalaY(c, k);
        p.Visibile = true;
        p.Abilitato = true;
        ++slot;
    }
    // The buffer is saved first, so the read that follows redraws every shown chart from the same
    // data.
    SalvoCampioniGrafico();
    LeggoCampioniGrafico();
    // The next layout uses these to tell newly shown charts apart.
    for (auto& g : CanaliGrafici)
        g.CanalePrecedente = g.Canale;
    emit VistaCambiata();
}

void Live::RiapplicoScelteGrafici()
{
    // While a calibration run holds the charts nothing is re-applied, so the channels'
    // chart flags keep matching the charts.
    if (collegamento_.ModoAcquisizione == -1) {
        // The four choices are read once and the charts laid out once, after all of them.
        const std::array<int, 4> salvati = SceltaSalvate();
        bool cambiati = false;
        for (int c : salvati) {
            if (c > -1) {
                // Clearing the flag first makes AssegnoGrafico take its assigning branch instead
                // of taking the channel off its chart.
                DescrizioneCanali[size_t(c)].InGrafico = false;
                // The call comes before `||` so it runs for every saved channel even once one has
                // already changed.
                cambiati = AssegnoGrafico(c, &salvati) || cambiati;
            }
        }
        if (cambiati)
            DisponoGrafici();
    }
    // The charts are marked active in every case, including while acquisition holds them.
    GraficiAttivi = true;
}

// ---------------------------------------------------------------------------------------
// Unit mode
// ---------------------------------------------------------------------------------------

void Live::TraccioGrafico(int modo)
{
    // Only unit modes 0 and 1 exist, and each is one entry of the per-mode arrays.
    if (modo != 0 && modo != 1)
        return;
    ModoUnita = modo;
    for (int i = 0; i < NumeroCanali; ++i) {
        if (DescrizioneCanali[size_t(i)].PosizioneGrafico != -1) {
            TestoLabMot[size_t(i)] = NomeCanaleConUnita(DescrizioneCanali[size_t(i)], modo);
            // Value texts stay blank until the next tick fills them in the new mode.
            TestoDatiMot[size_t(i)].clear();
        }
    }
    // The samples are saved before any chart is wiped, so the read at the end redraws them in the
    // new mode.
    SalvoCampioniGrafico();
    const int m = ModoUnita;
    for (int k = 0; k < 4; ++k) {
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c == -1)
            continue;
        PannelloGrafico& p = Pannelli[size_t(k)];
        p.NomeC = NomeCanaleConUnita(DescrizioneCanali[size_t(c)], m);
        PreparoPannello(k);
        const int divisioni = DescrizioneCanali[size_t(c)].Divisioni[m];
        // Only the value grid is rebuilt, because its line count follows the channel's divisions
        // in the new mode.
        RicostruiscoGriglia(p.GraficoC.Griglia[0], divisioni);
        DisegnoGrigliaVerticale(p.GraficoC, divisioni, p.GraficoC.Griglia[0], ColoreGriglia);
        DisegnoAsseTempoPannello(k);
        CalcoloScalaY(c, k);
    }
    LeggoCampioniGrafico();
    emit VistaCambiata();
}

// ---------------------------------------------------------------------------------------
// Per-tick update
// ---------------------------------------------------------------------------------------

void Live::AggiornoEtichette()
{
    // Entry 0 is always the newest sample.
    const Campione& u = ValoriCanali[0];
    const int m = ModoUnita;
    auto conRisoluzione = [&](int j, double fondo) {
        const QString& g = u.Grezzo[size_t(j)];
        // A non-numeric raw text is shown as it came.
        if (!isNumber(g))
            return g;
        double v = ConvertoNumero(g);
        // The text may be a frame's field as it came (one that arrived while an operation
        // waited), not yet rewritten as a reading.
        if (!risoluzione_.Risoluzione10Bit && fondo > 0)
            v = LetturaOttoBit(v, fondo);
        // The reading uses the mode-1 format and is right-aligned to the raw text's own width, so
        // the box keeps its column.
        return AllineoDestra(formatNumber(v, DescrizioneCanali[size_t(j)].Formato[1]), int(g.size()));
    };
    for (int j = 0; j < NumeroCanali; ++j) {
        // These four are filled elsewhere: RiccoMagro is appended to Lambda, Macro and Zone come
        // from their values below, and Pompata is left as it is.
        if (j == canale::Zone || j == canale::Pompata || j == canale::RiccoMagro || j == canale::Macro)
            continue;
        QString& testo = TestoDatiMot[size_t(j)];
        if (m == 0) {
            testo = u.Valore[size_t(j)];
            if (j == canale::Lambda)
                testo += QLatin1Char(' ') + u.Valore[canale::RiccoMagro].trimmed();
        } else if (j == canale::Lambda) {
            const double tipo = TipoSonda();
            // Probe kind 2 or 1 gives a full-scale value for the conversion. Any other kind gives
            // 0, and the raw reading is then shown unconverted.
            const double fondo = tipo == 2 ? 1023 : tipo == 1 ? 470 : 0;
            testo = conRisoluzione(j, fondo) + QLatin1Char(' ') + u.Grezzo[canale::RiccoMagro].trimmed();
        } else if (j == canale::Tps || j == canale::Livello) {
            testo = conRisoluzione(j, 1023);
        } else {
            testo = u.Grezzo[size_t(j)];
        }
    }
    // Macro and Zone always show their value text, in both unit modes.
    TestoDatiMot[canale::Macro] = u.Valore[canale::Macro];
    TestoDatiMot[canale::Zone] = u.Valore[canale::Zone];
}

void Live::DisegnoUltimoSegmento()
{
    // Entry 1 is the sample drawn on the previous tick, and a time of -1 marks that there is none.
    const Campione& ultimo = ValoriCanali[0];
    const Campione& prima = ValoriCanali[1];
    const int m = ModoUnita;
    const double origine = Campioni.OrigineTempo;
    for (int k = 0; k < 4; ++k) {
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c < 0 || c >= NumeroCanali)
            continue;
        const QString& ora = m == 1 ? ultimo.Grezzo[size_t(c)] : ultimo.Valore[size_t(c)];
        const QString& prec = m == 1 ? prima.Grezzo[size_t(c)] : prima.Valore[size_t(c)];
        if (!isNumber(ora))
            continue;
        PictureSurface& g = Pannelli[size_t(k)].GraficoC;
        // x is the time relative to the origin, matching the plot's horizontal scale.
        const float x = float(ultimo.Tempo - origine);
        const float y = float(ConvertoNumero(ora));
        // With no usable previous reading, only a point is set, so a trace restarts cleanly after
        // emptying.
        if (prima.Tempo != -1 && isNumber(prec))
            g.Line(float(prima.Tempo - origine), float(ConvertoNumero(prec)), x, y);
        else
            g.PSet(x, y);
    }
}

void Live::AggiornoGrafici()
{
    if (!GraficiAttivi)
        return;
    // The lamps refresh on every active tick. Everything else waits for a new sample.
    Lampade.AggiornoLed();
    if (!NuovoCampione)
        return;
    AggiornoEtichette();
    // A lambda axis labelled through another probe kind than the one known now: the kind read
    // before a write to the unit, or none while the unit waits for its next read.
    for (int k = 0; k < 4; ++k)
        if (CanaliGrafici[size_t(k)].Canale == canale::Lambda && sondaAssi_[size_t(k)] != TipoSonda())
            CalcoloScalaY(canale::Lambda, k);

    const int m = ModoUnita;
    DescrizioneCanale& t = DescrizioneCanali[canale::Camp];
    // Records the limits now in force as drawn, for every channel and both modes. The comparisons
    // below then see only limit changes made after this point.
    auto segnoDisegnati = [this] {
        for (auto& d : DescrizioneCanali) {
            for (int i = 0; i < 2; ++i) {
                d.LimiteMinDisegnato[i] = d.LimiteMin[i];
                d.LimiteMaxDisegnato[i] = d.LimiteMax[i];
            }
        }
    };

    // When the newest sample reaches the right edge of the window, the origin moves on.
    if (ValoriCanali[0].Tempo >= qint64(Campioni.OrigineTempo) + t.LimiteMax[m]) {
        // The data timeout is paused during the redraw and restarted only if it was running
        // before.
        const bool guardiano = link_.TimeOutDati.isActive();
        link_.TimeOutDati.stop();
        SalvoCampioniGrafico();
        const qint32 vecchiaOrigine = Campioni.OrigineTempo;
        // If no rounded origin comes back, the origin is left unchanged.
        if (const auto origine = ArrotondoPasso(ValoriCanali[0].Tempo, t.LimiteMin[m], t.LimiteMax[m], t.Divisioni[m]))
            Campioni.OrigineTempo = *origine;
        // The scan may widen the channels' limits, and that decides below between scrolling and
        // redrawing each chart.
        ScansionoFinestraGrafico();
        // A chart whose value axis stays is moved by whole pixels when the time step is a whole
        // number of them: it then equals the chart drawn anew, without reading the buffer file.
        // Any other chart is drawn anew from the file.
        std::array<bool, 4> daRileggere{};
        for (int k = 0; k < 4; ++k) {
            const int c = CanaliGrafici[size_t(k)].Canale;
            if (c < 0)
                continue;
            DisegnoAsseTempoPannello(k);
            const DescrizioneCanale& d = DescrizioneCanali[size_t(c)];
            PictureSurface& g = Pannelli[size_t(k)].GraficoC;
            const bool stessoAsse = d.LimiteMin[m] == d.LimiteMinDisegnato[m] && d.LimiteMax[m] == d.LimiteMaxDisegnato[m];
            if (stessoAsse
                && ScorrimentoEsatto(g, t.LimiteMin[m], t.LimiteMax[m], t.Divisioni[m], Campioni.OrigineTempo,
                                     vecchiaOrigine)) {
                ScorroGrafico(g, t.LimiteMin[m], t.LimiteMax[m], t.Divisioni[m], Campioni.OrigineTempo, vecchiaOrigine);
            } else {
                PreparoPannello(k);
                CalcoloScalaY(c, k);
                daRileggere[size_t(k)] = true;
            }
        }
        // Only the charts marked here are read back from the buffer.
        LeggoCampioniGrafico(daRileggere);
        // Marking the limits as drawn here keeps the loop below from wiping the same charts a
        // second time.
        segnoDisegnati();
        if (guardiano)
            link_.TimeOutDati.start();
    }

    // Only the charts whose value axis changed are wiped and drawn anew from the file: the
    // others hold their traces already, and drawing them again over themselves changed
    // nothing but cost most of the tick.
    std::array<bool, 4> preparati{};
    for (int k = 0; k < 4; ++k) {
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c < 0)
            continue;
        const DescrizioneCanale& d = DescrizioneCanali[size_t(c)];
        if (d.LimiteMin[m] != d.LimiteMinDisegnato[m] || d.LimiteMax[m] != d.LimiteMaxDisegnato[m]) {
            PreparoPannello(k);
            CalcoloScalaY(c, k);
            preparati[size_t(k)] = true;
        }
    }
    if (std::find(preparati.begin(), preparati.end(), true) != preparati.end()) {
        // The buffer is saved before reading back, so the redrawn charts include the newest data.
        SalvoCampioniGrafico();
        LeggoCampioniGrafico(preparati);
    }
    segnoDisegnati();

    // The newest segment goes on last, over whatever was scrolled or redrawn.
    DisegnoUltimoSegmento();
    // The newest sample becomes the starting point for the next tick's segment.
    ValoriCanali[1] = ValoriCanali[0];
    NuovoCampione = false;
    emit VistaCambiata();
}

void Live::ScansionoFinestraGrafico()
{
    // A value of -1 means the window buffer holds no sample yet.
    if (Campioni.UltimoCampioneFinestra == -1)
        return;
    const int m = ModoUnita;
    const double inizio = double(Campioni.OrigineTempo) + DescrizioneCanali[canale::Camp].LimiteMin[m];
    std::array<bool, NumeroCanali> conValore{};
    int slot = Campioni.UltimoCampioneFinestra;
    // Walks the ring backward from the newest slot, wrapping from 0 to UltimoIndiceFinestra. It
    // stops at a slot never filled (time 0), at a sample older than the window's left edge, or
    // after one full turn.
    do {
        const qint32 tempo = Campioni.FinestraGrafico[size_t(slot)].Tempo;
        const BufferCampioni::NumeriCampione& s = Campioni.NumeriFinestra[size_t(slot)];
        if (tempo == 0)
            break;
        // Slots with a negative time are passed over but still walked.
        if (tempo > 0) {
            if (tempo < inizio)
                break;
            for (int c = 0; c < NumeroCanali; ++c) {
                DescrizioneCanale& d = DescrizioneCanali[size_t(c)];
                const double g = s.Grezzo[size_t(c)];
                const double v = s.Valore[size_t(c)];
                // NaN marks a reading that is not a number, and it never touches the seen range.
                const bool grezzoNumerico = !std::isnan(g);
                const bool valoreNumerico = !std::isnan(v);
                // Index 1 tracks raw readings and index 0 tracks values. The first numeric value
                // seeds both ranges.
                if (!conValore[size_t(c)]) {
                    if (grezzoNumerico)
                        d.MinimoVisto[1] = d.MassimoVisto[1] = g;
                    if (valoreNumerico) {
                        d.MinimoVisto[0] = d.MassimoVisto[0] = v;
                        conValore[size_t(c)] = true;
                    }
                } else {
                    if (grezzoNumerico) {
                        if (g < d.MinimoVisto[1])
                            d.MinimoVisto[1] = g;
                        else if (g > d.MassimoVisto[1])
                            d.MassimoVisto[1] = g;
                    }
                    if (valoreNumerico) {
                        if (v < d.MinimoVisto[0])
                            d.MinimoVisto[0] = v;
                        else if (v > d.MassimoVisto[0])
                            d.MassimoVisto[0] = v;
                    }
                }
            }
        }
        slot = slot == 0 ? UltimoIndiceFinestra : slot - 1;
    } while (slot != Campioni.UltimoCampioneFinestra);

    // Only these five channels are rescaled, and only when the seen range falls outside the
    // limits. The limits therefore grow here and are reset only by ChiudoGrafico.
    for (int c : {canale::Giri, canale::Lambda, canale::Tps, canale::Livello, canale::Step}) {
        DescrizioneCanale& d = DescrizioneCanali[size_t(c)];
        for (int k : {1, 0}) {
            if (d.MinimoVisto[k] < d.LimiteMin[k] || d.MassimoVisto[k] > d.LimiteMax[k])
                CalcoloScala(d.MinimoVisto[k], d.MassimoVisto[k], d.MargineScala[k], d.Divisioni[k], d.LimiteMin[k],
                             d.LimiteMax[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Emptying
// ---------------------------------------------------------------------------------------

void Live::ChiudoGrafico()
{
    Campioni.SvuotoGrafico();
    ValoriCanali[0].Tempo = 0;
    // A previous time of -1 makes the first segment after emptying a lone point.
    ValoriCanali[1].Tempo = -1;
    ValoriCanali[0].Svuoto();
    ValoriCanali[1].Svuoto();
    // The value boxes show the emptied sample too: after a lost link an installer must not
    // read the last values as live ones.
    for (QString& testo : TestoDatiMot)
        testo.clear();
    for (auto& d : DescrizioneCanali) {
        for (int i = 0; i < 2; ++i) {
            d.LimiteMin[i] = d.ScalaMin[i];
            d.LimiteMax[i] = d.ScalaMax[i];
            // Drawn limits and seen ranges go back to 0. On the next tick, any chart whose reset
            // limits differ from 0 is treated as changed and is wiped and redrawn once.
            d.LimiteMinDisegnato[i] = d.LimiteMaxDisegnato[i] = 0;
            d.MinimoVisto[i] = d.MassimoVisto[i] = 0;
        }
    }
    ChiudoRegistrazione();
    // The hook is optional and is called only when set.
    if (Agganci.PremoChiudiFile)
        Agganci.PremoChiudiFile();
    // Each shown chart is left wiped, with a fresh time axis and value axis.
    for (int k = 0; k < 4; ++k) {
        const int c = CanaliGrafici[size_t(k)].Canale;
        if (c < 0)
            continue;
        PreparoPannello(k);
        DisegnoAsseTempoPannello(k);
        CalcoloScalaY(c, k);
    }
    emit VistaCambiata();
}

} // namespace torvex
