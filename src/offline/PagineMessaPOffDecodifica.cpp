// Decoding an image onto pages 0 to 6 and the buttons that open their tables and chart.
#include "offline/PagineMessaPOff.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "offline/ImmagineOff.h"
#include "tuning/CasellaValore.h"
#include "tuning/GraficoLambda.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/ZoneLambda.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvex::offline {

namespace {

const QString Intero = QStringLiteral("#0");

// Formats a value in the record's own format, or as a whole number ("#0") when the record has
// none.
QString Numero(double v, const Parametro& p)
{
    return formatNumber(v, p.Formato.isEmpty() ? Intero : p.Formato);
}

// Builds a range tip from two bounds, each written in the record's format.
QString Suggerimento(double a, double b, const Parametro& p)
{
    return TestoIntervallo(Numero(a, p), Numero(b, p));
}

// The text of a value right-aligned in a box of `lunghezza` characters.
QString Allineato(double v, const Parametro& p, int lunghezza)
{
    // Pads on the left with `lunghezza` spaces and keeps the rightmost `lunghezza` characters.
    // With 8 and "123" that gives five spaces then "123". A text longer than the box loses its
    // leading characters.
    return (QString(lunghezza, u' ') + Numero(v, p)).right(lunghezza);
}

// Grid rows 1 to 6 of the transients and releases tables show these fields of a table row.
constexpr std::array<int, 7> CampoDiRiga{-1, 0, 1, 2, 5, 3, 4};

// The row captions name the fields in words: their column is widened to the longest.
void AdattoColonnaTitoli(GrigliaTabella* g)
{
    // Starts from the current width, so the column only ever widens. Row 0 is the header and is
    // not measured; each caption gets 16 pixels of margin.
    int larghezza = g->columnWidth(0);
    for (int r = 1; r < g->rowCount(); ++r)
        larghezza = std::max(larghezza, g->fontMetrics().horizontalAdvance(g->Testo(r, 0)) + 16);
    g->setColumnWidth(0, larghezza);
}

} // namespace

// Reads the record's value from the image at its own address, over its own byte count.
double PagineMessaPOff::ValoreImm(const ImmagineEEPROM& img, const Parametro& p) const
{
    return ValoreImmagine(img, p.Indirizzo, p.NByte);
}

double PagineMessaPOff::Sonda(double x) const
{
    // The probe type is the saved value of lambda calibration element 0, so every probe figure on
    // these pages follows the image's calibration.
    return ScalaSonda(x, ctx_.risoluzione.Risoluzione10Bit, ctx_.TaratureOff.Sonda_Lambda[0].DatoSalvato);
}

double PagineMessaPOff::MAP(double x, int banco) const
{
    // Raw reading to pressure, through the window's MAP conversion type and the image's
    // calibrations.
    return ConvertoMAP(x, quint8(banco), w_.TipoConversioneMAPOff, ctx_.TaratureOff);
}

double PagineMessaPOff::GrezzoMAP(double mbar, int banco) const
{
    // A pressure the calibration cannot read comes back as infinity, so a range test on it fails
    // instead of landing on an end of the reading.
    return MapEntryReading(mbar, quint8(banco), w_.TipoConversioneMAPOff, ctx_.TaratureOff)
        .value_or(std::numeric_limits<double>::infinity());
}

QString PagineMessaPOff::SuggerimentoMAP(double minimo, double massimo, const Parametro& p, int banco) const
{
    const auto campo = MapEntryRange(minimo, massimo, quint8(banco), w_.TipoConversioneMAPOff, ctx_.TaratureOff);
    // No readable range gives an empty tip rather than a misleading one.
    return campo ? Suggerimento(campo->first, campo->second, p) : QString();
}

QString PagineMessaPOff::SuggerimentoCoppiaMAP(double minimo, double massimo, const Parametro& p,
                                               std::optional<double> compagno, bool compagnoSopra, bool stretta) const
{
    // Pressure pairs are always looked up on bank 0, whatever bank their boxes are shown with.
    const auto campo = MapPairRange(minimo, massimo, 0, w_.TipoConversioneMAPOff, ctx_.TaratureOff, compagno,
                                    compagnoSopra, stretta);
    return campo ? Suggerimento(campo->first, campo->second, p) : QString();
}

void PagineMessaPOff::Mostra(CasellaValore* box, Parametro& p, double v, bool suggerimento,
                             std::optional<double> grezzo)
{
    // With `grezzo` the image's raw value is held beside the text, so an untouched figure can go
    // back as the same bytes.
    if (grezzo)
        p.ImpostoValore(1, v, *grezzo);
    else
        p.ImpostoValore(1, v);
    // Dato[0] takes the same text as Dato[1], so right after decoding the loaded and shown values
    // agree.
    p.Dato[0] = p.Dato[1];
    box->setText(p.Dato[1]);
    // Callers pass false when they set a tip of their own from a partner's bound; such a tip must
    // not be overwritten here.
    if (suggerimento)
        box->setToolTip(IntervalloValori(p));
    // Clears any red mark left by a failed check on a previous image.
    ImpostoRosso(box, false);
}

void PagineMessaPOff::Scelta(ListaScelta* lista, Parametro& p, double v, bool provaLista)
{
    // With `provaLista`, an index outside the list becomes -1. For a two-item list, v = 3 gives
    // -1.
    if (provaLista && (v < 0 || v > lista->count() - 1))
        v = -1;
    p.ImpostoValore(1, v);
    p.Dato[0] = p.Dato[1];
    // The layout that depends on the choice follows every assignment, changed or not.
    lista->Scelgo(int(std::nearbyint(v)));
    ImpostoRosso(lista, false);
}

void PagineMessaPOff::Velocita(CasellaValore* box, Parametro& p, double grezzo)
{
    // The shown figure is the frequency converted from the count; the count itself is kept as the
    // raw value.
    Mostra(box, p, ConvertoFrequenza(grezzo), true, grezzo);
}

bool PagineMessaPOff::DecodificoLambda(const ImmagineEEPROM& img)
{
    // Reads a two-byte cell at a fixed image address.
    auto cella = [&](int indirizzo) { return ValoreImmagine(img, indirizzo, 2); };
    Parametro* l = m_.Lambda;
    // Cells 3120 and 3122 hold the lambda band's low and high raw ends. They bound both lambda
    // thresholds and every cell of the two lambda tables.
    double l1 = cella(3120);
    const double l2 = cella(3122);
    l[0].LimiteMin = 0;
    l[0].LimiteMax = 1;
    // Both thresholds start from the whole band; each is then narrowed by the other's loaded value
    // in the loop below.
    l[1].LimiteMin = l[2].LimiteMin = l1;
    l[1].LimiteMax = l[2].LimiteMax = l2;
    l[3].LimiteMin = 3;
    l[3].LimiteMax = 100;
    l[4].LimiteMin = 1;
    l[4].LimiteMax = 100;
    limiti::LimitiVelocita(l[5]);
    limiti::LimitiVelocita(l[6]);

    // The loop order matters: case 1 reads l[2].LimiteMax while it is still l2, and case 2 reads
    // l[1].LimiteMin while it is still l1.
    for (int k = 0; k <= 6; ++k) {
        double v = ValoreImm(img, l[k]);
        switch (k) {
        case 0:
            // On the vxa and en editions the stored 0 or 255 gives index 0 or 1 (255 / 255 = 1).
            // Other editions always show choice 1.
            Scelta(scelgoMAP_, l[0], vxa_ || en_ ? std::floor(v / 255) : 1, true);
            break;
        case 1: {
            // The lower threshold's raw value becomes the upper one's minimum. The upper box's tip
            // runs from the lower figure to the band top on the probe scale. For example, raw 100
            // with probe type 2 on 8-bit inputs gives 100 * 255 / 1023 ≈ 24.93, shown as 25.
            l[2].LimiteMin = v;
            const double limite = Sonda(l[2].LimiteMax);
            v = Sonda(v);
            Mostra(valLam_[1], l[1], v, false);
            valLam_[2]->setToolTip(Suggerimento(v, limite, l[2]));
            break;
        }
        case 2: {
            // Mirror of case 1: the upper raw value caps the lower threshold, and the lower box's
            // tip is rewritten from the band bottom up to this figure.
            l[1].LimiteMax = v;
            const double limite = Sonda(l[1].LimiteMin);
            v = Sonda(v);
            Mostra(valLam_[2], l[2], v, false);
            valLam_[1]->setToolTip(Suggerimento(limite, v, l[1]));
            break;
        }
        case 3:
        case 4: Mostra(valLam_[size_t(k)], l[k], v); break;
        // Cases 5 and 6 are control speeds, shown from their counts.
        default: Velocita(valLam_[size_t(k)], l[k], v); break;
        }
    }

    l1 = cella(3120);
    for (int i = 0; i < 40; ++i) {
        // Each of the 40 positions loads one cell of the lower table and one of the upper table.
        // The probe-scale text goes into Dato[0] and is copied to Dato[1]; the limits stay raw, on
        // the band.
        for (auto [p, box] : {std::pair{&m_.LamInf[i], tLamInf_[size_t(i)]}, std::pair{&m_.LamSup[i], tLamSup_[size_t(i)]}}) {
            p->ImpostoValore(0, Sonda(ValoreImm(img, *p)));
            p->Dato[1] = p->Dato[0];
            p->LimiteMin = l1;
            p->LimiteMax = l2;
            // The text is parsed back to a number so the record's format and the box's width set
            // how it reads.
            box->setText(Allineato(ConvertoNumero(p->Dato[1]), *p, box->maxLength()));
            ImpostoRosso(box, false);
        }
    }
    for (int i = 0; i < 40; ++i) {
        // The limits are raw, but the tips show the band on the probe scale, as the cells are
        // typed.
        tLamInf_[size_t(i)]->setToolTip(Suggerimento(Sonda(l1), Sonda(l2), m_.LamInf[i]));
        tLamSup_[size_t(i)]->setToolTip(Suggerimento(Sonda(l1), Sonda(l2), m_.LamSup[i]));
    }

    // Cell 3150 bounds the rpm zones here. It is also the top rpm of the cut-off range, of the
    // full-load speeds and of the 16th rpm zone.
    const double cima = cella(3150);
    for (int i = 0; i < 7; ++i) {
        Parametro& p = m_.ZoneGiri[i];
        p.LimiteMin = 0;
        p.LimiteMax = cima;
        Mostra(labRPM_[size_t(i)], p, ValoreImm(img, p));
    }
    // The load zones are bounded by the pressures of cells 3104 and 3106, read on bank 1.
    const double basso = MAP(cella(3104), 1);
    const double alto = MAP(cella(3106), 1);
    for (int i = 0; i < 4; ++i) {
        Parametro& p = m_.ZoneTPS[i];
        p.LimiteMin = basso;
        p.LimiteMax = alto;
        // Shown as a pressure with its raw reading kept, so an unedited zone saves its own bytes.
        Mostra(labTPS_[size_t(i)], p, MAP(ValoreImm(img, p), 1), false, ValoreImm(img, p));
        // The check holds the inner load limits to their range, the outer ones only to their order.
        const bool interno = i > 0 && i < 3;
        const double senza = std::numeric_limits<double>::infinity();
        labTPS_[size_t(i)]->setToolTip(
            SuggerimentoMAP(interno ? p.LimiteMin : -senza, interno ? p.LimiteMax : senza, p, 1));
    }

    // The zone chart's thresholds: element 2z a load and an rpm, element 2z + 1 two lambdas.
    auto soglia = [&](int e, double a, double b) {
        // Both halves of a chart element are stored as whole-number texts: `a` in Dato[0], `b` in
        // Dato[1].
        m_.SoglieLam[e].Dato[0] = TestoValore(a, Intero);
        m_.SoglieLam[e].Dato[1] = TestoValore(b, Intero);
    };
    // Element 0 holds the idle load (3112, bank 0) and rpm (3136); element 2 and element 4 hold
    // the full-load pairs.
    soglia(0, MAP(cella(3112), 0), cella(3136));
    soglia(1, Sonda(cella(3128)), Sonda(cella(3130)));
    soglia(2, MAP(cella(3108), 0), cella(3142));
    soglia(3, Sonda(cella(3132)), Sonda(cella(3134)));
    // Element 5 takes the same two probe cells as element 3; the chart's caption reads element 5
    // for the full-load lambdas.
    soglia(5, Sonda(cella(3132)), Sonda(cella(3134)));
    soglia(4, MAP(cella(3110), 0), cella(3144));
    // Every step here reports success; nothing in it refuses an image.
    return true;
}

void PagineMessaPOff::RiempioZoneGiri(const ImmagineEEPROM& img)
{
    // The base-map step decodes the zones again later; the rpm tables need them now, so
    // they never pair this image's values with another image's zones.
    for (int i = 0; i < 16; ++i) {
        Parametro& p = m_.RPMZone[i];
        // Zones 0 to 14 come from two-byte cells at 0, 2, …, 28 (zone 3 at address 6); zone 15
        // comes from cell 3150.
        p.ImpostoValore(0, i < 15 ? ValoreImmagine(img, 2 * i, 2) : ValoreImmagine(img, 3150, 2));
        p.Dato[1] = p.Dato[0];
    }
}

void PagineMessaPOff::RiempioGiriRes(GrigliaTabella* griglia, const QString& giri, TabellaZone tabella)
{
    // Decoding builds the rows with mode 0; the table buttons rebuild them with mode 2 from the
    // box's current text.
    griglia->ImpostoRighe(RigheGrigliaZone(m_, giri, 0, tabella, ctx_.edizione, IndiciZoneGiri));
}

bool PagineMessaPOff::DecodificoCutOff(const ImmagineEEPROM& img)
{
    auto cella = [&](int indirizzo) { return ValoreImmagine(img, indirizzo, 2); };
    Parametro* c = m_.CutOff;
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    // As the live page: from the idle exit speed the card holds.
    const limiti::Campo giri = limiti::GiriCutOff(ValoreImm(img, m_.Minimo[1]), cella(3150));
    c[0].LimiteMin = c[1].LimiteMin = giri.minimo;
    c[0].LimiteMax = c[1].LimiteMax = giri.massimo;
    // Each entry is {record, minimum, maximum}; records 5, 6 and 8 take the speed limits instead.
    constexpr std::array<std::array<int, 3>, 6> fisse{
        {{2, 0, 1}, {7, 0, 1}, {9, 1, 1000}, {10, 0, 3}, {11, 1, 100}, {12, 0, 65535}}};
    for (const auto& [k, a, b] : fisse) {
        c[k].LimiteMin = a;
        c[k].LimiteMax = b;
    }
    for (int k : {5, 6, 8})
        limiti::LimitiVelocita(c[k]);
    // Replaces the 65535 the table set, because record 12 is stored in half units.
    c[12].LimiteMax = limiti::MassimoMezzi; // half units in two bytes
    for (int k = 0; k <= 12; ++k) {
        double v = ValoreImm(img, c[k]);
        switch (k) {
        case 0:
        case 9:
        case 11: Mostra(valCut_[size_t(k)], c[k], v); break;
        case 1:
            Mostra(valCut_[1], c[1], v);
            // The speeds loaded bound each other as typed ones do.
            valCut_[0]->uscita(0);
            valCut_[1]->uscita(1);
            break;
        // The threshold type is stored as 0 or 255, so stored / 255 gives index 0 (MAP) or 1
        // (TPS).
        case 2: Scelta(sogliaTM_, c[2], v / 255, true); break;
        case 3:
        case 4: {
            const size_t i = size_t(k);
            // Reads the type that case 2 just assigned, so case 2 must run before cases 3 and 4.
            if (ConvertoNumero(c[2].Dato[1]) == 1) {
                // The raw count bounds the partner on the stored scale, while the box shows the
                // 8-bit figure.
                const double grezzo = v;
                v = Scala8(v, dieci);
                // When TPS calibration element 5 is zero, the thresholds are typed in boxes.
                // Otherwise they appear only as labels, and their boxes are hidden.
                if (ctx_.TaratureOff.TPS[5].Dato == 0) {
                    Mostro(valCut_[i], true);
                    cutVis_[i]->hide();
                    if (k == 3) {
                        c[4].LimiteMin = grezzo;
                        // The exit stays at least one count above the entry, as the check has it.
                        valCut_[4]->setToolTip(Suggerimento(v + 1, Scala8(c[4].LimiteMax, dieci), c[4]));
                    } else {
                        c[3].LimiteMax = grezzo;
                        valCut_[3]->setToolTip(Suggerimento(Scala8(c[3].LimiteMin, dieci), v - 1, c[3]));
                    }
                } else {
                    Mostro(cutVis_[i], true);
                    Mostro(valCut_[i], false);
                }
            } else {
                // On the MAP type the pair takes the fixed cut-off pressure range. Both records
                // are set each time, so the exit's range is set before it is shown.
                v = MAP(v, 1);
                for (int j : {3, 4}) {
                    c[j].LimiteMin = limiti::SoglieCutOffMAP.minimo;
                    c[j].LimiteMax = limiti::SoglieCutOffMAP.massimo;
                }
                valCut_[i]->setToolTip(SuggerimentoMAP(c[k].LimiteMin, c[k].LimiteMax, c[k], 0));
                Mostro(valCut_[i], true);
                cutVis_[i]->hide();
            }
            // The raw reading is kept with the text; the label copies the shown text for the label
            // layout.
            Mostra(valCut_[i], c[k], v, false, ValoreImm(img, c[k]));
            cutVis_[i]->setText(c[k].Dato[1]);
            // Pressures loaded bound each other as typed ones do, so each tip says what the pair takes.
            if (k == 4 && ConvertoNumero(c[2].Dato[1]) == 0) {
                valCut_[3]->uscita(3);
                valCut_[4]->uscita(4);
            }
            break;
        }
        case 5:
        case 6:
        case 8: Velocita(valCut_[size_t(k)], c[k], v); break;
        case 7:
            // Other editions fix the choice at 1 in the record. The list's own selection and
            // layout are not changed here.
            if (vxa_ || en_) {
                Scelta(tipoCutOff_, c[7], v / 255, true);
            } else {
                c[7].ImpostoValore(1, 1);
                c[7].Dato[0] = c[7].Dato[1];
                ImpostoRosso(tipoCutOff_, false);
            }
            break;
        // Stored 0 gives choice 1; any other value gives choice 0.
        case 10: Scelta(stepCut_, c[10], v == 0 ? 1 : 0, false); break;
        // Record 12 is stored in half units: stored 30 shows as 15.
        default: Mostra(valCut_[12], c[12], v / 2); break;
        }
    }

    // The cut-off rpm table.
    RiempioZoneGiri(img);
    // The table's Dato 0, 1 and 2 all start from the stored value, within 0..200.
    for (Parametro& p : m_.GiriResCO) {
        p.ImpostoValore(0, ValoreImm(img, p));
        p.Dato[1] = p.Dato[2] = p.Dato[0];
        p.LimiteMin = 0;
        p.LimiteMax = 200;
    }
    // The rows follow the loaded text of the cut-off speed in box 1, not whatever is typed later.
    RiempioGiriRes(giriResCO_, c[1].Dato[0], TabellaZone::CutOff);
    return true;
}

bool PagineMessaPOff::DecodificoMinimo(const ImmagineEEPROM& img)
{
    auto cella = [&](int indirizzo) { return ValoreImmagine(img, indirizzo, 2); };
    Parametro* mi = m_.Minimo;
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    // Cell 3140 is the top that the idle entry and exit ranges are drawn from; the entry's range
    // also depends on the edition.
    const double cima = cella(3140);
    constexpr std::array<std::array<int, 3>, 4> fisse{{{2, 0, 1}, {9, 1, 50}, {10, 0, 1}, {11, 1, 65535}}};
    const limiti::Campo entrata = limiti::EntrataMinimo(cima, ctx_.edizione);
    const limiti::Campo uscita = limiti::UscitaMinimo(cima);
    mi[0].LimiteMin = entrata.minimo;
    mi[0].LimiteMax = entrata.massimo;
    mi[1].LimiteMin = uscita.minimo;
    mi[1].LimiteMax = uscita.massimo;
    for (const auto& [k, a, b] : fisse) {
        mi[k].LimiteMin = a;
        mi[k].LimiteMax = b;
    }
    for (int k : {7, 8})
        limiti::LimitiVelocita(mi[k]);
    // As on the cut-off page, record 11 is stored in half units.
    mi[11].LimiteMax = limiti::MassimoMezzi; // half units in two bytes
    for (int i = 0; i <= 11; ++i) {
        double v = ValoreImm(img, mi[i]);
        const size_t b = size_t(i);
        switch (i) {
        // Where the exit speed has a box the two bound each other; the base edition's entry
        // keeps its own range (the exit follows it).
        case 0: Mostra(valMin_[0], mi[0], v); break;
        case 1:
            Mostra(valMin_[1], mi[1], v);
            if (!base_) {
                valMin_[0]->uscita(0);
                valMin_[1]->uscita(1);
            }
            break;
        // Stored 255 selects TPS (1); any other value selects MAP (0). Cases 3 and 4 read this
        // choice back.
        case 2: Scelta(sogliaMin_, mi[2], v == 255 ? 1 : 0, false); break;
        case 3:
        case 4: {
            const bool tps = ConvertoNumero(mi[2].Dato[1]) != 0;
            if (!tps) {
                Mostro(valMin_[b], true);
                minVis_[b]->hide();
                // MAP type: the thresholds are shown as pressures on bank 1 and held to the fixed
                // idle pressure range.
                v = MAP(v, 1);
                mi[i].LimiteMin = limiti::SoglieMinimoMAP.minimo;
                mi[i].LimiteMax = limiti::SoglieMinimoMAP.massimo;
                valMin_[b]->setToolTip(SuggerimentoMAP(mi[i].LimiteMin, mi[i].LimiteMax, mi[i], 0));
            } else if (ctx_.TaratureOff.TPS[5].Dato == 0) {
                Mostro(valMin_[b], true);
                minVis_[b]->hide();
                // Each bounds the other as loaded; the outer ends are the whole reading, as on
                // the cut-off page.
                if (i == 3) {
                    // The entry's raw value becomes the exit's minimum, and the exit may reach the
                    // top of the whole TPS reading. Unlike the cut-off page, the tip starts at the
                    // entry figure itself.
                    mi[4].LimiteMin = v;
                    const double w = limiti::SoglieTPS.massimo;
                    mi[4].LimiteMax = w;
                    v = Scala8(v, dieci);
                    valMin_[4]->setToolTip(Suggerimento(v, Scala8(w, dieci), mi[4]));
                } else {
                    // Mirror of the entry case: the exit's raw value caps the entry, which may
                    // start at the bottom of the TPS reading.
                    mi[3].LimiteMax = v;
                    const double w = limiti::SoglieTPS.minimo;
                    mi[3].LimiteMin = w;
                    v = Scala8(v, dieci);
                    valMin_[3]->setToolTip(Suggerimento(Scala8(w, dieci), v, mi[3]));
                }
            } else {
                // Label layout: the figure is only shown in the label, and its box is hidden.
                v = Scala8(v, dieci);
                Mostro(valMin_[b], false);
                Mostro(minVis_[b], true);
            }
            Mostra(valMin_[b], mi[i], v, false, ValoreImm(img, mi[i]));
            minVis_[b]->setText(valMin_[b]->text());
            // Pressures only: each bounds the other once both are loaded, as on the cut-off page.
            if (i == 4 && ConvertoNumero(mi[2].Dato[1]) == 0) {
                valMin_[3]->uscita(3);
                valMin_[4]->uscita(4);
            }
            break;
        }
        case 5: {
            // The lower idle lambda's raw value is the upper one's minimum; the upper one's
            // maximum is the band top at cell 3122.
            mi[6].LimiteMin = v;
            const double w = cella(3122);
            mi[6].LimiteMax = w;
            v = Sonda(v);
            Mostra(valMin_[5], mi[5], v, false);
            valMin_[6]->setToolTip(Suggerimento(v, Sonda(w), mi[6]));
            break;
        }
        case 6:
            // The lower idle lambda may go from 0 up to the upper one's raw value. Its tip starts
            // at the probe-scale figure of 0.
            mi[5].LimiteMin = 0;
            mi[5].LimiteMax = v;
            v = Sonda(v);
            Mostra(valMin_[6], mi[6], v, false);
            valMin_[5]->setToolTip(Suggerimento(Sonda(0), v, mi[5]));
            break;
        case 7:
        case 8: Velocita(valMin_[b], mi[i], v); break;
        case 9: Mostra(valMin_[9], mi[9], v); break;
        case 10: Scelta(inibiz_, mi[10], v == 255 ? 1 : 0, false); break;
        default: Mostra(valMin_[11], mi[11], v / 2); break;
        }
    }
    // The extra idle record takes the cut-off second speed's range, which DecodificoCutOff set
    // earlier in the decoder order.
    m_.MinimoExtra[0].LimiteMin = m_.CutOff[1].LimiteMin;
    m_.MinimoExtra[0].LimiteMax = m_.CutOff[1].LimiteMax;
    m_.MinimoExtra[1].LimiteMin = 0;
    m_.MinimoExtra[1].LimiteMax = 255;
    return true;
}

void PagineMessaPOff::RiempioGiriLambda()
{
    // One header row plus the 8 table rows; the cells show each record's Dato[2] text.
    giriLambda_->setRowCount(9);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c)
            giriLambda_->ImpostoTesto(r + 1, c, m_.TabPC(r, c).Dato[2]);
}

bool PagineMessaPOff::DecodificoPienoCarico(const ImmagineEEPROM& img)
{
    auto cella = [&](int indirizzo) { return ValoreImmagine(img, indirizzo, 2); };
    Parametro* pc = m_.PienoCarico;
    const double fg = cella(3150);
    // One {minimum, maximum} per record. Record 4's top is 2 on vxa and 1 otherwise, and record
    // 9's top is 3 on vxa or en. Records 11 and 12 take the lambda band.
    const std::array<std::array<double, 2>, 13> limiti{{{0, fg},
                                                        {0, fg},
                                                        {0, 1500},
                                                        {0, 1500},
                                                        {0, vxa_ ? 2.0 : 1.0},
                                                        {limiti::VelocitaControllo.minimo, limiti::VelocitaControllo.massimo},
                                                        {0, 50},
                                                        {1, 65535},
                                                        {1, 1000},
                                                        {0, vxa_ || en_ ? 3.0 : 1.0},
                                                        {0, 1},
                                                        {cella(3120), cella(3122)},
                                                        {cella(3120), cella(3122)}}};
    for (int i = 0; i <= 12; ++i) {
        pc[i].LimiteMin = limiti[size_t(i)][0];
        pc[i].LimiteMax = limiti[size_t(i)][1];
    }
    for (int i = 0; i <= 12; ++i) {
        double v = ValoreImm(img, pc[i]);
        const size_t b = size_t(i);
        switch (i) {
        case 1:
            Mostra(valPC_[1], pc[1], v);
            // The speeds loaded bound each other as typed ones do.
            valPC_[0]->uscita(0);
            valPC_[1]->uscita(1);
            break;
        // Both pressures are shown on bank 1 with their raw readings kept.
        case 2: Mostra(valPC_[2], pc[2], MAP(v, 1), false, v); break;
        case 3:
            Mostra(valPC_[3], pc[3], MAP(v, 1), false, v);
            // The pair bounds each other as loaded, as leaving either box does.
            valPC_[2]->uscita(2);
            valPC_[3]->uscita(3);
            break;
        case 4:
            // The EN list has the base edition's two items, so it takes their mapping.
            if (vxa_)
                v = v == 255 ? 2 : v;
            else
                v = v == 255 ? 1 : 0;
            Scelta(gestStep_, pc[4], v, true);
            break;
        case 5: Velocita(valPC_[5], pc[5], v); break;
        case 9:
            // vxa and en: stored 0 to 2 give choices 1 to 3, so stored 2 gives 3; anything above 2
            // gives 0. Other editions: 0 gives 1, and anything else gives 0.
            if (vxa_ || en_)
                v = v <= 2 ? v + 1 : 0;
            else
                v = v == 0 ? 1 : 0;
            Scelta(tipoMappa_, pc[9], v, false);
            break;
        // Stored 0 or 255 becomes choice 0 or 1 after Scelta rounds stored / 255; other editions
        // always show 1.
        case 10: Scelta(pcFunz_, pc[10], vxa_ || en_ ? v / 255 : 1, true); break;
        case 11: {
            // As on the lambda page, the lower raw value is the upper one's minimum, and the upper
            // tip runs to the band top on the probe scale.
            pc[12].LimiteMin = v;
            v = Sonda(v);
            Mostra(valPC_[11], pc[11], v, false);
            valPC_[12]->setToolTip(Suggerimento(v, Sonda(pc[12].LimiteMax), pc[12]));
            break;
        }
        case 12: {
            pc[11].LimiteMax = v;
            v = Sonda(v);
            Mostra(valPC_[12], pc[12], v, false);
            valPC_[11]->setToolTip(Suggerimento(Sonda(pc[11].LimiteMin), v, pc[11]));
            break;
        }
        default: Mostra(valPC_[b], pc[i], v); break;
        }
    }

    // This table's limits are 0..255, unlike the cut-off table's 0..200.
    for (Parametro& p : m_.GiriResPC) {
        p.ImpostoValore(0, ValoreImm(img, p));
        p.Dato[1] = p.Dato[2] = p.Dato[0];
        p.LimiteMin = 0;
        p.LimiteMax = 255;
    }
    RiempioGiriRes(giriResPC_, pc[1].Dato[0], TabellaZone::PienoCarico);

    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 3; ++c) {
            Parametro& p = m_.TabPC(r, c);
            const double v = ValoreImm(img, p);
            // Column 0 stays raw, while columns 1 and 2 are held on the probe scale within
            // 0..1023. Column 0's limits are not set here.
            p.ImpostoValore(0, c == 0 ? v : Sonda(v));
            p.Dato[1] = p.Dato[2] = p.Dato[0];
        }
        for (int c : {2, 1}) {
            m_.TabPC(r, c).LimiteMin = 0;
            m_.TabPC(r, c).LimiteMax = 1023;
        }
    }
    // The lambda map shows this image's cells from the start, so its check, change test and
    // patch never read another image's values.
    RiempioGiriLambda();
    return true;
}

bool PagineMessaPOff::DecodificoFuoriGiri(const ImmagineEEPROM& img)
{
    Parametro* fg = m_.FuoriGiri;
    fg[0].LimiteMin = limiti::SogliaFuoriGiri.minimo;
    fg[0].LimiteMax = limiti::SogliaFuoriGiri.massimo;
    // Only the release's minimum is set here; the threshold takes the fixed over-rev range.
    fg[1].LimiteMin = limiti::MinimoRilascioFuoriGiri;
    for (int i = 0; i <= 1; ++i)
        Mostra(valFG_[size_t(i)], fg[i], ValoreImm(img, fg[i]));
    // The two loaded bound each other as typed ones do.
    valFG_[0]->uscita(0);
    valFG_[1]->uscita(1);
    return true;
}

bool PagineMessaPOff::DecodificoTransitori(const ImmagineEEPROM& img)
{
    Parametro* t = m_.Transitori;
    // Record 2's top of 0 is replaced by the speed limits right after.
    constexpr std::array<double, 7> massimi{1, 65535, 0, 65535, 65535, 1, 1023};
    for (int i = 0; i <= 6; ++i) {
        t[i].LimiteMin = 0;
        t[i].LimiteMax = massimi[size_t(i)];
    }
    limiti::LimitiVelocita(t[2]);
    for (int i = 0; i <= 6; ++i) {
        const double v = ValoreImm(img, t[i]);
        switch (i) {
        // Any stored value other than 0 enables the transients (1).
        case 0: Scelta(abilTrans_, t[0], v != 0 ? 1 : 0, false); break;
        case 5: Scelta(tipoPomp_, t[5], v != 0 ? 1 : 0, false); break;
        case 2: Velocita(valTrans_[2], t[2], v); break;
        case 6: {
            // Kept on the 10-bit scale, shown and typed on the input's.
            const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
            // Shown on the input's scale with no raw value kept; the limits stay on the 10-bit
            // scale, and the tip is rescaled to match.
            Mostra(valTrans_[6], t[6], Scala8(v, dieci), false);
            valTrans_[6]->setToolTip(Suggerimento(Scala8(t[6].LimiteMin, dieci), Scala8(t[6].LimiteMax, dieci), t[6]));
            break;
        }
        default: Mostra(valTrans_[size_t(i)], t[i], v); break;
        }
    }
    // The warning text appears only when TPS calibration element 5 is nonzero; otherwise it is
    // cleared.
    segnalazione1_->setText(ctx_.TaratureOff.TPS[5].Dato != 0 ? Testo("VisOff", QStringLiteral("SEGNALAZIONE_3"))
                                                                : QString());
    // Reads the pump choice set in the loop above: choice 0 means the column-5 field is stored
    // complemented.
    const bool pompaInversa = ConvertoNumero(t[5].Dato[0]) == 0;
    constexpr std::array<std::array<double, 2>, 6> limiti{
        {{0, 10000}, {0, 10000}, {5, 9999}, {0, 65535}, {0, 65535}, {0, 255}}};
    for (int r = 0; r < 4; ++r) {
        // Grid rows 1 to 6 each show one field of the four table rows, which appear as grid
        // columns 1 to 4.
        for (int g = 1; g <= 6; ++g) {
            const int c = CampoDiRiga[size_t(g)];
            Parametro& p = m_.TabTransitori[r][c];
            double v = ValoreImm(img, p);
            // With the inverse pump, stored 56 shows as 200, and 0 stays 0.
            if (c == 5 && pompaInversa)
                v = Complemento256(v);
            p.ImpostoValore(0, v);
            p.Dato[1] = p.Dato[0];
            // Fields past the grid's last row are still loaded and bounded, only not shown.
            if (g < transitT_->rowCount())
                transitT_->ImpostoTesto(g, r + 1, p.Dato[1]);
            p.LimiteMin = limiti[size_t(c)][0];
            p.LimiteMax = limiti[size_t(c)][1];
        }
    }
    return true;
}

bool PagineMessaPOff::DecodificoRilasci(const ImmagineEEPROM& img)
{
    Parametro* r0 = m_.Rilasci;
    r0[0].LimiteMin = 0;
    r0[0].LimiteMax = 1;
    r0[1].LimiteMin = 0;
    r0[1].LimiteMax = 65535;
    Scelta(abilRil_, r0[0], ValoreImm(img, r0[0]) != 0 ? 1 : 0, false);
    Mostra(valRil_, r0[1], ValoreImm(img, r0[1]));
    // Field 3's range of 0..0 is replaced by the speed limits in the loop.
    constexpr std::array<std::array<double, 2>, 6> limiti{
        {{0, 10000}, {0, 10000}, {5, 9999}, {0, 0}, {0, 65535}, {0, 125}}};
    for (int r = 0; r < 4; ++r) {
        for (int g = 1; g <= 6; ++g) {
            const int c = CampoDiRiga[size_t(g)];
            Parametro& p = m_.TabRilasci[r][c];
            const double grezzo = ValoreImm(img, p);
            p.LimiteMin = limiti[size_t(c)][0];
            p.LimiteMax = limiti[size_t(c)][1];
            if (c == 3) {
                // The pump speed: its count kept beside the figure, which goes back as it came.
                limiti::LimitiVelocita(p);
                p.ImpostoValore(1, ConvertoFrequenza(grezzo), grezzo);
            } else {
                // Field 5 is always complemented here, whatever the pump type; other fields are
                // shown as stored.
                p.ImpostoValore(1, c == 5 ? Complemento256(grezzo) : grezzo);
            }
            p.Dato[0] = p.Dato[1];
            // All six rows are written, with no check on the grid's row count.
            rilasciR_->ImpostoTesto(g, r + 1, p.Dato[1]);
        }
    }
    return true;
}

// ---- the buttons that open the tables and the chart ------------------------------------

void PagineMessaPOff::ResetCO_Click()
{
    // Rebuilt with mode 2 from what the speed box shows now, so an rpm typed since loading takes
    // effect.
    giriResCO_->ImpostoRighe(
        RigheGrigliaZone(m_, valCut_[1]->text(), 2, TabellaZone::CutOff, ctx_.edizione, IndiciZoneGiri));
    for (int c = 0; c < 3; ++c)
        giriResCO_->ImpostoTesto(0, c, Testo("VisOff", QStringLiteral("RESCO.%1").arg(c)));
    giriResCO_->MostroPresso(resetCO_, true);
}

void PagineMessaPOff::ResetPC_Click()
{
    // Hides the lambda map first, so the page shows one pop-up at a time.
    giriLambda_->Nascondo();
    giriResPC_->ImpostoRighe(
        RigheGrigliaZone(m_, valPC_[1]->text(), 2, TabellaZone::PienoCarico, ctx_.edizione, IndiciZoneGiri));
    for (int c = 0; c < 3; ++c)
        giriResPC_->ImpostoTesto(0, c, Testo("VisOff", QStringLiteral("RESCO.%1").arg(c == 2 ? 3 : c)));
    giriResPC_->MostroPresso(resetPC_, true);
}

void PagineMessaPOff::TastoMappa_Click()
{
    // Hides the rpm table so it never overlaps the lambda map.
    giriResPC_->Nascondo();
    // The cells were filled when the image was loaded and keep the edits made since.
    for (int c = 0; c < 3; ++c)
        giriLambda_->ImpostoTesto(0, c, Testo("VisOff", QStringLiteral("GIRILAMBDA.%1").arg(c)));
    giriLambda_->MostroPresso(tastoMappa_, true, false);
}

void PagineMessaPOff::TastoTrans_Click()
{
    const QString titolo = Testo("VisOff", QStringLiteral("TABTRANS.0")).trimmed();
    for (int c = 1; c <= 4; ++c)
        transitT_->ImpostoTesto(0, c, titolo + QString::number(c).rightJustified(2));
    for (int g = 1; g < transitT_->rowCount(); ++g)
        transitT_->ImpostoTesto(g, 0, Testo("VisOff", QStringLiteral("TABTRANS.%1").arg(g)));
    AdattoColonnaTitoli(transitT_);
    transitT_->MostroPresso(tastoTrans_, false);
    // Starts on the first data cell and gives the grid focus, so typing goes straight into it.
    transitT_->Cella(1, 1);
    transitT_->setFocus();
}

void PagineMessaPOff::TastoRil_Click()
{
    const QString titolo = Testo("VisOff", QStringLiteral("TABRIL.0")).trimmed();
    for (int c = 1; c <= 4; ++c)
        rilasciR_->ImpostoTesto(0, c, titolo + u' ' + QString::number(c));
    for (int g = 1; g < rilasciR_->rowCount(); ++g)
        rilasciR_->ImpostoTesto(g, 0, Testo("VisOff", QStringLiteral("TABRIL.%1").arg(g)));
    AdattoColonnaTitoli(rilasciR_);
    rilasciR_->MostroPresso(tastoRil_, false, false);
    rilasciR_->Cella(1, 1);
    rilasciR_->setFocus();
}

void PagineMessaPOff::SoglieLam_Click()
{
    auto t = [](const QString& s) { return s.trimmed(); };
    const auto& s = m_.SoglieLam;
    // The caption says MAP or T.P.S. from the idle threshold type as loaded (0 means MAP), not
    // from the list's current choice.
    const bool map = ConvertoNumero(m_.Minimo[2].Dato[0]) == 0;
    const QString minimo = QStringLiteral("RPMM = ") + t(s[0].Dato[1]) +
                           (map ? QStringLiteral("   MAPM = ") : QStringLiteral("   T.P.S. = ")) + t(s[0].Dato[0]) +
                           QStringLiteral("   LamRM = ") + t(s[1].Dato[0]) + QStringLiteral("   LamMM = ") +
                           t(s[1].Dato[1]);
    const QString pc = QStringLiteral("RPMdPC = ") + t(s[4].Dato[1]) + QStringLiteral("   MAPdPC = ") + t(s[4].Dato[0]) +
                       QStringLiteral("   RPMPC = ") + t(s[2].Dato[1]) + QStringLiteral("   MAPPC = ") + t(s[2].Dato[0]) +
                       QStringLiteral("   LamRPC = ") + t(s[5].Dato[0]) + QStringLiteral("   LamMPC = ") + t(s[5].Dato[1]);
    bLam_->Zone(CalcoloZone(m_), minimo, pc);
    // Over the lambda page, centred on the tab strip.
    const QRect cartelle = w_.Cartelle()->geometry();
    // Centred horizontally on the tab strip, clamped so it never starts left of the window. The
    // top sits level with the MAP choice list, in window coordinates.
    bLam_->move(std::max(0, cartelle.center().x() - bLam_->width() / 2), scelgoMAP_->mapTo(&w_, QPoint()).y());
    bLam_->setEnabled(true);
    bLam_->show();
    // Raised above sibling widgets so the chart is not hidden behind the page.
    bLam_->raise();
}

} // namespace torvex::offline
