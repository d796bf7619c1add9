// Pages 0 to 6: the checks before a save, the change tests before leaving, and the patches
// that save what was edited.
#include "offline/PagineMessaPOff.h"

#include "core/Helpers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "offline/ImmagineOff.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GraficoLambda.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace torvex::offline {

namespace {

// Grid rows 1 to 6 of the transients and releases tables show these fields of a table row.
constexpr std::array<int, 7> CampoDiRiga{-1, 0, 1, 2, 5, 3, 4};

// A pressure the card's calibration cannot read or the page cannot show: its own text says why.
constexpr const char* Pressione = "CTRLPRESSIONE";

double Caricato(const Parametro& p)
{
    return ConvertoNumero(p.Dato[1]);
}

bool Fuori(double v, const Parametro& p)
{
    return v < p.LimiteMin || v > p.LimiteMax;
}

// A number past what the record's bytes hold would be saved as its low bytes only.
bool OltreByte(double v, const Parametro& p)
{
    return v > MassimoNByte(p.NByte);
}

// An edit to a field the page's choices hide skips the field's range but is still saved: it
// must fit the bytes (v * volte is what they hold), or they would come back as another value.
// A minus cannot be typed but can be pasted, and would be saved in two's complement.
bool NonCiSta(double v, const Parametro& p, double volte = 1)
{
    return v != Caricato(p) && (v < 0 || OltreByte(v * volte, p));
}

// A rate kept as a period fits its bytes at any value once hidden, but a pasted minus (keys
// type none) would be saved as a negative period in two's complement, or held at 0.
bool Negativo(double v, const Parametro& p)
{
    return v != Caricato(p) && v < 0;
}

// A time shown in seconds is saved in half seconds: its range in seconds reaches past what
// its bytes hold once doubled, and 32768 s would be saved as 0000; a fraction that is no half
// would be saved rounded to another time than the box shows.
bool MezziFuori(double v, const Parametro& p)
{
    return Fuori(v, p) || OltreByte(std::nearbyint(v * 2), p) || !MezziSecondiInteri(v);
}

double N(const QWidget* w)
{
    if (auto* b = qobject_cast<const QLineEdit*>(w))
        return ConvertoNumero(b->text());
    if (auto* l = qobject_cast<const QComboBox*>(w))
        return l->currentIndex();
    return 0;
}

bool Modificata(const VoceOff& v)
{
    return v.Attiva && (v.Riscrivo || v.Mostrato != Caricato(*v.Record));
}

} // namespace

bool PagineMessaPOff::Cambiato(int pagina)
{
    if (pagina < 0 || pagina > 6)
        return false;
    const auto voci = VociDi(pagina);
    return std::any_of(voci.begin(), voci.end(), Modificata);
}

bool PagineMessaPOff::Scrivo(ImmagineEEPROM& immagine)
{
    // Only what differs from the loaded image is patched: an untouched value keeps its
    // bytes exactly, whatever its display rounds it to.
    for (int pagina = 0; pagina <= 6; ++pagina)
        for (const VoceOff& v : VociDi(pagina))
            if (Modificata(v) && !v.Scrivo(immagine, v.Mostrato))
                return false;
    return true;
}

void PagineMessaPOff::VociGiriRes(std::vector<VoceOff>& voci, Parametro* tabella)
{
    // The table keeps its edits in Dato(2) of the records its rows show.
    if (!base_) {
        for (int k = 0; k < 16; ++k) {
            Parametro& p = tabella[k];
            voci.push_back({ConvertoNumero(p.Dato[2]), &p, true, [&p](ImmagineEEPROM& img, double v) {
                                return ScrivoValoreOff(img, p.Indirizzo, p.NByte, v);
                            }});
        }
        return;
    }
    // The base edition shows three zones; a zone's value goes to every point in it.
    const IndiciZone z = IndiciZoneGiri;
    for (int riga = 0; riga < 3; ++riga) {
        Parametro& p = tabella[z[size_t(riga)]];
        voci.push_back({ConvertoNumero(p.Dato[2]), &p, true, [tabella, z, riga](ImmagineEEPROM& img, double v) {
                            for (int i = 0; i < 16; ++i) {
                                const int r = i <= z[0] ? 0 : i <= z[1] ? 1 : 2;
                                if (r == riga && !ScrivoValoreOff(img, tabella[i].Indirizzo, tabella[i].NByte, v))
                                    return false;
                            }
                            return true;
                        }});
    }
}

// Builds the values of page `pagina` (0 to 6) from the controls.
std::vector<VoceOff> PagineMessaPOff::VociDi(int pagina)
{
    std::vector<VoceOff> voci;
    auto e = [&voci](double mostrato, const Parametro& p, bool attiva,
                     std::function<bool(ImmagineEEPROM&, double)> f) {
        voci.push_back({mostrato, &p, attiva, std::move(f)});
    };
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    const double sonda = ctx_.TaratureOff.Sonda_Lambda[0].DatoSalvato;
    const bool tps5 = ctx_.TaratureOff.TPS[5].Dato == 0;
    auto patch = [](const Parametro& p) {
        return [&p](ImmagineEEPROM& img, double v) { return ScrivoValoreOff(img, p.Indirizzo, p.NByte, v); };
    };
    auto converto = [](const Parametro& p, std::function<double(double)> f) {
        return [&p, f](ImmagineEEPROM& img, double v) { return ScrivoValoreOff(img, p.Indirizzo, p.NByte, f(v)); };
    };
    auto volte = [](double k) { return [k](double v) { return v * k; }; };
    auto sondaInv = [=](double v) { return ScalaSondaInversa(v, dieci, sonda); };
    auto frequenza = [](double v) { return ConvertoFrequenza(v); };
    auto dieciBit = [=](double v) { return Scala10(v, dieci); };
    auto grezzoMAP = [this](int banco) { return [this, banco](double v) { return GrezzoMAP(v, banco); }; };
    auto box = [&](CasellaValore* b) { return N(b); };

    switch (pagina) {
    case 0: {
        Parametro* l = m_.Lambda;
        const int tipo = scelgoMAP_->currentIndex();
        e(tipo, l[0], true, converto(l[0], volte(255)));
        // Only VXA hides the two thresholds when the zones take over.
        for (int i : {1, 2})
            e(box(valLam_[size_t(i)]), l[i], tipo == 1 || !vxa_, converto(l[i], sondaInv));
        for (int i = 0; i < 4; ++i) {
            e(box(labTPS_[size_t(i)]), m_.ZoneTPS[i], tipo != 1, converto(m_.ZoneTPS[i], grezzoMAP(1)));
            voci.back().Riscrivo = RidigitataAlMinimo(labTPS_[size_t(i)], m_.ZoneTPS[i]);
        }
        for (int i = 0; i < 7; ++i)
            e(box(labRPM_[size_t(i)]), m_.ZoneGiri[i], tipo != 1, patch(m_.ZoneGiri[i]));
        for (int i = 0; i < 40; ++i) {
            e(box(tLamSup_[size_t(i)]), m_.LamSup[i], tipo != 1, converto(m_.LamSup[i], sondaInv));
            e(box(tLamInf_[size_t(i)]), m_.LamInf[i], tipo != 1, converto(m_.LamInf[i], sondaInv));
        }
        e(box(valLam_[3]), l[3], true, patch(l[3]));
        e(box(valLam_[4]), l[4], true, patch(l[4]));
        // Outside VXA the second control speed follows the first.
        e(box(valLam_[5]), l[5], true, [this, l](ImmagineEEPROM& img, double v) {
            const double f = ConvertoFrequenza(v);
            return ScrivoValoreOff(img, l[5].Indirizzo, l[5].NByte, f) &&
                   (vxa_ || ScrivoValoreOff(img, l[6].Indirizzo, l[6].NByte, f));
        });
        e(box(valLam_[6]), l[6], vxa_, converto(l[6], frequenza));
        break;
    }
    case 1: {
        Parametro* c = m_.CutOff;
        const int soglia = sogliaTM_->currentIndex();
        const int passo = stepCut_->currentIndex();
        for (int i : {0, 1, 9, 11})
            e(box(valCut_[size_t(i)]), c[i], true, patch(c[i]));
        e(soglia, c[2], true, converto(c[2], volte(255)));
        for (int i : {3, 4}) {
            e(box(valCut_[size_t(i)]), c[i], tps5 || soglia == 0,
              converto(c[i], soglia == 0 ? std::function<double(double)>(grezzoMAP(0)) : dieciBit));
            // Bytes of the other signal: a number typed back equal to the loaded one still
            // means other bytes once the type is switched.
            voci.back().Riscrivo =
                soglia != int(Caricato(c[2])) || (soglia == 0 && RidigitataAlMinimo(valCut_[size_t(i)], c[i]));
        }
        for (int i : {5, 6, 8})
            e(box(valCut_[size_t(i)]), c[i], true, converto(c[i], frequenza));
        e(tipoCutOff_->currentIndex(), c[7], vxa_ || en_, converto(c[7], volte(255)));
        e(passo, c[10], true, converto(c[10], [](double v) { return v == 0 ? 255.0 : 0.0; }));
        e(box(valCut_[12]), c[12], true, converto(c[12], volte(2)));
        if (passo >= 1)
            VociGiriRes(voci, m_.GiriResCO);
        break;
    }
    case 2: {
        Parametro* mi = m_.Minimo;
        const int soglia = sogliaMin_->currentIndex();
        e(box(valMin_[0]), mi[0], true, [this, mi](ImmagineEEPROM& img, double v) {
            // The base edition has no box for the exit speed: it stays 100 rpm above.
            const double uscita = limiti::UscitaMinimoBase(v, mi[1].LimiteMax);
            return ScrivoValoreOff(img, mi[0].Indirizzo, mi[0].NByte, v) &&
                   (!base_ || ScrivoValoreOff(img, mi[1].Indirizzo, mi[1].NByte, uscita));
        });
        e(box(valMin_[1]), mi[1], !base_, patch(mi[1]));
        e(soglia, mi[2], true, converto(mi[2], volte(255)));
        for (int i : {3, 4}) {
            e(box(valMin_[size_t(i)]), mi[i], soglia == 0 || tps5,
              converto(mi[i], soglia == 0 ? std::function<double(double)>(grezzoMAP(0)) : dieciBit));
            voci.back().Riscrivo =
                soglia != int(Caricato(mi[2])) || (soglia == 0 && RidigitataAlMinimo(valMin_[size_t(i)], mi[i]));
        }
        for (int i : {5, 6})
            e(box(valMin_[size_t(i)]), mi[i], true, converto(mi[i], sondaInv));
        e(box(valMin_[7]), mi[7], !base_, converto(mi[7], frequenza));
        e(box(valMin_[8]), mi[8], true, converto(mi[8], frequenza));
        e(box(valMin_[9]), mi[9], true, patch(mi[9]));
        e(inibiz_->currentIndex(), mi[10], true, converto(mi[10], volte(255)));
        e(box(valMin_[11]), mi[11], true, converto(mi[11], volte(2)));
        break;
    }
    case 3: {
        Parametro* pc = m_.PienoCarico;
        const int gestione = gestStep_->currentIndex();
        const int controllo = pcFunz_->currentIndex();
        const int mappa = tipoMappa_->currentIndex();
        e(box(valPC_[0]), pc[0], true, patch(pc[0]));
        e(box(valPC_[1]), pc[1], true, patch(pc[1]));
        for (int i : {2, 3}) {
            e(box(valPC_[size_t(i)]), pc[i], true, converto(pc[i], grezzoMAP(0)));
            voci.back().Riscrivo = RidigitataAlMinimo(valPC_[size_t(i)], pc[i]);
        }
        const bool vxa = vxa_;
        e(gestione, pc[4], true, converto(pc[4], [vxa](double v) {
              return vxa ? (v == 2 ? 255 : v) : (v == 0 ? 1 : 255);
          }));
        e(box(valPC_[5]), pc[5], !base_, converto(pc[5], frequenza));
        for (int i : {6, 7, 8})
            e(box(valPC_[size_t(i)]), pc[i], !base_, patch(pc[i]));
        e(mappa, pc[9], true, converto(pc[9], [](double v) { return v > 0 ? v - 1 : 255; }));
        e(controllo, pc[10], vxa_ ? gestione != 0 : en_, converto(pc[10], volte(255)));
        for (int i : {11, 12})
            e(box(valPC_[size_t(i)]), pc[i], !vxa_ || (gestione != 0 && controllo != 0), converto(pc[i], sondaInv));
        if (mappa >= 1)
            VociGiriRes(voci, m_.GiriResPC);
        // The EN edition shows the lambda map whatever the two lists say: its edits count there.
        if (en_ || (!base_ && (gestione == 1 || gestione == 2) && controllo == 0))
            for (int r = 0; r < 8; ++r)
                for (int c : {1, 2})
                    e(ConvertoNumero(giriLambda_->Testo(r + 1, c)), m_.TabPC(r, c), true,
                      converto(m_.TabPC(r, c), sondaInv));
        break;
    }
    case 4:
        for (int i : {0, 1})
            e(box(valFG_[size_t(i)]), m_.FuoriGiri[i], true, patch(m_.FuoriGiri[i]));
        break;
    case 5: {
        Parametro* t = m_.Transitori;
        const bool inversa = tipoPomp_->currentIndex() == 0;
        // The pump-shot row is stored as 256 - v with the first pump type only: once the
        // type is switched, its untouched bytes must be rewritten to keep what the table shows.
        const bool altraPompa = tipoPomp_->currentIndex() != int(Caricato(t[5]));
        e(abilTrans_->currentIndex(), t[0], true, converto(t[0], volte(255)));
        e(box(valTrans_[1]), t[1], true, patch(t[1]));
        e(box(valTrans_[2]), t[2], !base_, converto(t[2], frequenza));
        e(box(valTrans_[3]), t[3], !base_, patch(t[3]));
        e(box(valTrans_[4]), t[4], !base_, patch(t[4]));
        e(tipoPomp_->currentIndex(), t[5], true, converto(t[5], volte(255)));
        e(box(valTrans_[6]), t[6], true, converto(t[6], dieciBit));
        for (int r = 0; r < 4; ++r)
            for (int g = 1; g < transitT_->rowCount(); ++g) {
                const int c = CampoDiRiga[size_t(g)];
                Parametro& p = m_.TabTransitori[r][c];
                Parametro& ril = m_.TabRilasci[r][c];
                e(ConvertoNumero(transitT_->Testo(g, r + 1)), p, true,
                  [this, &p, &ril, c, inversa](ImmagineEEPROM& img, double v) {
                      const double x = c == 5 && inversa ? Complemento256(v) : v;
                      // The base edition has no releases page: its table follows the
                      // first three columns of this one.
                      return ScrivoValoreOff(img, p.Indirizzo, p.NByte, x) &&
                             (!base_ || c > 2 || ScrivoValoreOff(img, ril.Indirizzo, ril.NByte, v));
                  });
                voci.back().Riscrivo = c == 5 && altraPompa;
            }
        break;
    }
    case 6: {
        if (base_)
            break;
        e(abilRil_->currentIndex(), m_.Rilasci[0], true, converto(m_.Rilasci[0], volte(255)));
        e(box(valRil_), m_.Rilasci[1], true, patch(m_.Rilasci[1]));
        for (int r = 0; r < 4; ++r)
            for (int g = 1; g <= 6; ++g) {
                const int c = CampoDiRiga[size_t(g)];
                Parametro& p = m_.TabRilasci[r][c];
                e(ConvertoNumero(rilasciR_->Testo(g, r + 1)), p, true,
                  converto(p, c == 5   ? std::function<double(double)>(Complemento256)
                              : c == 3 ? std::function<double(double)>(frequenza)
                                       : [](double v) { return v; }));
            }
        break;
    }
    default: break;
    }
    return voci;
}

// ---- checks -------------------------------------------------------------------------------

bool PagineMessaPOff::Fallisco(int pagina, QWidget* campo, const char* chiave)
{
    // The page first: a field on a hidden page cannot take the focus.
    w_.Cartelle()->setCurrentIndex(pagina);
    if (campo)
        campo->setFocus();
    w_.Segnalazione()->setText(Testo("VisOff", QString::fromLatin1(chiave)));
    return false;
}

bool PagineMessaPOff::FalliscoCella(int pagina, GrigliaTabella* griglia, int riga, int colonna, const char* chiave)
{
    w_.Cartelle()->setCurrentIndex(pagina);
    if (griglia == giriResCO_)
        ResetCO_Click();
    else if (griglia == giriResPC_)
        ResetPC_Click();
    else if (griglia == giriLambda_)
        TastoMappa_Click();
    else if (griglia == transitT_)
        TastoTrans_Click();
    else
        TastoRil_Click();
    griglia->setFocus();
    griglia->Cella(riga, colonna);
    w_.Segnalazione()->setText(Testo("VisOff", QString::fromLatin1(chiave)));
    return false;
}

bool PagineMessaPOff::RidigitataAlMinimo(const CasellaValore* box, const Parametro& p) const
{
    const std::optional<double> grezzo = p.GrezzoDi(1, Caricato(p));
    return box->Digitata() && grezzo && MapShownAtFloor(*grezzo, 1, w_.TipoConversioneMAPOff, ctx_.TaratureOff);
}

bool PagineMessaPOff::MAPRiscritta(const CasellaValore* box, const Parametro& p, bool riscrivo) const
{
    return riscrivo || N(box) != Caricato(p) || RidigitataAlMinimo(box, p);
}

bool PagineMessaPOff::MAPNonLeggibile(const CasellaValore* box, const Parametro& p, int banco, bool riscrivo) const
{
    return MAPRiscritta(box, p, riscrivo) && !std::isfinite(GrezzoMAP(N(box), banco));
}

double PagineMessaPOff::LetturaSalvata(const CasellaValore* box, const Parametro& p, bool riscrivo) const
{
    const double figura = GrezzoMAP(N(box), 0);
    return MAPRiscritta(box, p, riscrivo) ? figura : p.GrezzoDi(1, Caricato(p)).value_or(figura);
}

bool PagineMessaPOff::MAPInOrdine(const CasellaValore* basso, const Parametro& pb, const CasellaValore* alto,
                                  const Parametro& pa, bool stretta, bool riscrivo) const
{
    return MapPairInOrder(LetturaSalvata(basso, pb, riscrivo), LetturaSalvata(alto, pa, riscrivo), 0,
                          w_.TipoConversioneMAPOff, ctx_.TaratureOff, stretta);
}

limiti::Campo PagineMessaPOff::Pressioni(limiti::Campo comune) const
{
    return limiti::ComunePressioni(comune, w_.TipoConversioneMAPOff, ctx_.TaratureOff);
}

bool PagineMessaPOff::Controllo(int pagina)
{
    switch (pagina) {
    case 0: return CtrlLambda(scelgoMAP_->currentIndex());
    case 1: return CtrlCutOff();
    case 2: return CtrlMinimo();
    case 3: return CtrlPienoCarico();
    case 4: return CtrlFuoriGiri();
    case 5: return CtrlTransitori();
    case 6: return CtrlRilasci();
    default: return true;
    }
}

bool PagineMessaPOff::CtrlLambda(int tipo)
{
    const char* k = "CTRLLAMBDA";
    const Parametro* l = m_.Lambda;
    const double lmin = Sonda(l[1].LimiteMin);
    const double lmax = Sonda(l[2].LimiteMax);
    if (Fuori(tipo, l[0]))
        return Fallisco(0, scelgoMAP_, k);
    auto grafico = [&](QWidget* campo, const char* chiave = nullptr) {
        SoglieLam_Click();
        return Fallisco(0, campo, chiave ? chiave : k);
    };
    if (tipo == 0) {
        for (size_t i = 0; i < 40; ++i) {
            const double inf = N(tLamInf_[i]);
            const double sup = N(tLamSup_[i]);
            if (inf < lmin || inf > lmax)
                return grafico(tLamInf_[i]);
            if (sup < lmin || sup > lmax)
                return grafico(tLamSup_[i]);
            if (inf > sup)
                return grafico(tLamInf_[i]);
        }
        for (size_t i = 1; i <= 2; ++i) {
            if (Fuori(N(labTPS_[i]), m_.ZoneTPS[i]))
                return grafico(labTPS_[i]);
            if (N(labTPS_[i - 1]) > N(labTPS_[i]) || N(labTPS_[i + 1]) < N(labTPS_[i]))
                return grafico(labTPS_[i]);
        }
        for (size_t i = 0; i < 4; ++i)
            if (MAPNonLeggibile(labTPS_[i], m_.ZoneTPS[i], 1))
                return grafico(labTPS_[i], Pressione);
        for (size_t i = 1; i <= 5; ++i) {
            if (Fuori(N(labRPM_[i]), m_.ZoneGiri[i - 1]))
                return grafico(labRPM_[i]);
            if (N(labRPM_[i - 1]) > N(labRPM_[i]) || N(labRPM_[i + 1]) < N(labRPM_[i]))
                return grafico(labRPM_[i]);
        }
        // The edges have no range of their own, only the fields' two bytes: the top one may
        // pass them, the bottom one take a pasted minus (saved in two's complement).
        if (OltreByte(N(labRPM_[6]), m_.ZoneGiri[6]))
            return grafico(labRPM_[6]);
        if (N(labRPM_[0]) < 0)
            return grafico(labRPM_[0]);
    }
    if (tipo == 1 || !vxa_) {
        // A box outside the range its pair shares is refused before the pair's order.
        if (QWidget* w = pagine::FuoriComune(valLam_[1], valLam_[2], {lmin, lmax}))
            return Fallisco(0, w, k);
        const double v1 = N(valLam_[1]);
        const double v2 = N(valLam_[2]);
        if (v1 < lmin || v2 < v1)
            return Fallisco(0, valLam_[1], k);
        if (v1 > v2 || v2 > lmax)
            return Fallisco(0, valLam_[2], k);
    }
    for (int i = 3; i <= 6; ++i) {
        const double v = N(valLam_[size_t(i)]);
        // 5 and 6 are speeds.
        if ((vxa_ || i == 4 || i == 5) && (i >= 5 ? limiti::VelocitaRifiutata(l[i], v) : Fuori(v, l[i])))
            return Fallisco(0, valLam_[size_t(i)], k);
    }
    return true;
}

bool PagineMessaPOff::CtrlCutOff()
{
    const char* k = "CTRLCUTOFF";
    const Parametro* c = m_.CutOff;
    auto v = [&](int i) { return N(valCut_[size_t(i)]); };
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    const int soglia = sogliaTM_->currentIndex();
    auto soglie = [&](double x) { return soglia == 1 ? Scala8(x, dieci) : x; };
    // A box outside the range its pair shares is refused before the pair's order.
    if (QWidget* w = pagine::FuoriComune(valCut_[1], valCut_[0], {c[1].LimiteMin, c[0].LimiteMax}))
        return Fallisco(1, w, k);
    if (v(1) > v(0) || v(0) > c[0].LimiteMax)
        return Fallisco(1, valCut_[0], k);
    if (v(1) < c[1].LimiteMin || v(0) < v(1))
        return Fallisco(1, valCut_[1], k);
    if (Fuori(soglia, c[2]))
        return Fallisco(1, sogliaTM_, k);
    if (ctx_.TaratureOff.TPS[5].Dato == 0 || soglia == 0) {
        const bool altroTipo = soglia != int(Caricato(c[2]));
        const limiti::Campo comune{soglie(c[3].LimiteMin), soglie(c[4].LimiteMax)};
        if (QWidget* w = pagine::FuoriComune(valCut_[3], valCut_[4], comune))
            return Fallisco(1, w, k);
        // A pressure the card's calibration does not read says so.
        if (QWidget* w = soglia == 0 ? pagine::FuoriComune(valCut_[3], valCut_[4], Pressioni(comune)) : nullptr)
            return Fallisco(1, w, Pressione);
        if (v(3) < soglie(c[3].LimiteMin) || v(3) > soglie(c[3].LimiteMax))
            return Fallisco(1, valCut_[3], k);
        if (soglia == 0 && MAPNonLeggibile(valCut_[3], c[3], 0, altroTipo))
            return Fallisco(1, valCut_[3], Pressione);
        if (v(4) < v(3) + 1 || v(4) > soglie(c[4].LimiteMax))
            return Fallisco(1, valCut_[4], k);
        // Two figures apart may still be saved as one reading, which reopens as one figure.
        if (soglia == 0 && !MAPInOrdine(valCut_[3], c[3], valCut_[4], c[4], true, altroTipo))
            return Fallisco(1, valCut_[4], k);
        if (soglia == 0 && MAPNonLeggibile(valCut_[4], c[4], 0, altroTipo))
            return Fallisco(1, valCut_[4], Pressione);
    }
    if (limiti::VelocitaRifiutata(c[5], v(5)))
        return Fallisco(1, valCut_[5], k);
    // Every row the edition shows is checked.
    if (!base_ && limiti::VelocitaRifiutata(c[6], v(6)))
        return Fallisco(1, valCut_[6], k);
    if (!base_ && Fuori(tipoCutOff_->currentIndex(), c[7]))
        return Fallisco(1, tipoCutOff_, k);
    if (!base_ && tipoCutOff_->currentIndex() == 1) {
        if (limiti::VelocitaRifiutata(c[8], v(8)))
            return Fallisco(1, valCut_[8], k);
        if (Fuori(v(9), c[9]))
            return Fallisco(1, valCut_[9], k);
    } else { // 8 is stored as a period: two bytes hold any rate
        if (Negativo(v(8), c[8]))
            return Fallisco(1, valCut_[8], k);
        if (NonCiSta(v(9), c[9]))
            return Fallisco(1, valCut_[9], k);
    }
    if (Fuori(stepCut_->currentIndex(), c[10]))
        return Fallisco(1, stepCut_, k);
    if (Fuori(v(11), c[11]))
        return Fallisco(1, valCut_[11], k);
    if (stepCut_->currentIndex() != 0) {
        ResetCO_Click();
        giriResCO_->Nascondo();
        const int n = giriResCO_->rowCount();
        for (int j = 1; j < n; ++j) {
            const int rec = base_ ? IndiciZoneGiri[size_t(j - 1)] : j + 16 - n;
            if (rec >= 0 && rec < 16 && Fuori(ConvertoNumero(giriResCO_->Testo(j, 2)), m_.GiriResCO[rec]))
                return FalliscoCella(1, giriResCO_, j, 2, k);
        }
        // A row the rpm above leaves out keeps its edit, and it is saved.
        for (const Parametro& p : m_.GiriResCO)
            if (!base_ && NonCiSta(ConvertoNumero(p.Dato[2]), p))
                return Fallisco(1, valCut_[1], k);
    }
    if (!base_ && MezziFuori(v(12), c[12]))
        return Fallisco(1, valCut_[12], k);
    return true;
}

bool PagineMessaPOff::CtrlMinimo()
{
    const char* k = "CTRLMINIMO";
    const Parametro* mi = m_.Minimo;
    auto v = [&](int i) { return N(valMin_[size_t(i)]); };
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    const int soglia = sogliaMin_->currentIndex();
    auto soglie = [&](double x) { return soglia == 1 ? Scala8(x, dieci) : x; };
    const double l5 = mi[5].LimiteMin;
    const double h6 = Sonda(mi[6].LimiteMax);
    if (base_) {
        if (Fuori(v(0), mi[0]))
            return Fallisco(2, valMin_[0], k);
    } else {
        // A box outside the range its pair shares is refused before the pair's order.
        if (QWidget* w = pagine::FuoriComune(valMin_[0], valMin_[1], {mi[0].LimiteMin, mi[1].LimiteMax}))
            return Fallisco(2, w, k);
        if (v(0) < mi[0].LimiteMin || v(1) < v(0))
            return Fallisco(2, valMin_[0], k);
        if (v(0) > v(1) || v(1) > mi[1].LimiteMax)
            return Fallisco(2, valMin_[1], k);
    }
    if (Fuori(soglia, mi[2]))
        return Fallisco(2, sogliaMin_, k);
    if (ctx_.TaratureOff.TPS[5].Dato == 0 || soglia == 0) {
        const limiti::Campo comune{soglie(mi[3].LimiteMin), soglie(mi[4].LimiteMax)};
        if (QWidget* w = pagine::FuoriComune(valMin_[3], valMin_[4], comune))
            return Fallisco(2, w, k);
        // A pressure the card's calibration does not read says so.
        if (QWidget* w = soglia == 0 ? pagine::FuoriComune(valMin_[3], valMin_[4], Pressioni(comune)) : nullptr)
            return Fallisco(2, w, Pressione);
        for (int i : {3, 4}) {
            if (v(i) < soglie(mi[i].LimiteMin) || v(i) > soglie(mi[i].LimiteMax))
                return Fallisco(2, valMin_[size_t(i)], k);
            if (soglia == 0 && MAPNonLeggibile(valMin_[size_t(i)], mi[i], 0, soglia != int(Caricato(mi[2]))))
                return Fallisco(2, valMin_[size_t(i)], Pressione);
        }
    }
    // Figures in order may still be saved as readings out of order, and reopen so.
    if (soglia == 0 && !MAPInOrdine(valMin_[3], mi[3], valMin_[4], mi[4], false, soglia != int(Caricato(mi[2]))))
        return Fallisco(2, valMin_[4], k);
    if (QWidget* w = pagine::FuoriComune(valMin_[5], valMin_[6], {l5, h6}))
        return Fallisco(2, w, k);
    if (v(5) < l5 || v(6) < v(5))
        return Fallisco(2, valMin_[5], k);
    if (v(5) > v(6) || v(6) > h6)
        return Fallisco(2, valMin_[6], k);
    if (!base_ && limiti::VelocitaRifiutata(mi[7], v(7)))
        return Fallisco(2, valMin_[7], k);
    if (limiti::VelocitaRifiutata(mi[8], v(8)))
        return Fallisco(2, valMin_[8], k);
    if (Fuori(v(9), mi[9]))
        return Fallisco(2, valMin_[9], k);
    if (Fuori(inibiz_->currentIndex(), mi[10]))
        return Fallisco(2, inibiz_, k);
    if (inibiz_->currentIndex() == 0 ? MezziFuori(v(11), mi[11]) : NonCiSta(v(11), mi[11], 2))
        return Fallisco(2, valMin_[11], k);
    return true;
}

bool PagineMessaPOff::CtrlPienoCarico()
{
    const char* k = "CTRLPC";
    const Parametro* pc = m_.PienoCarico;
    auto v = [&](int i) { return N(valPC_[size_t(i)]); };
    const double l11 = Sonda(pc[11].LimiteMin);
    const double h12 = Sonda(pc[12].LimiteMax);
    const int gestione = gestStep_->currentIndex();
    const int controllo = pcFunz_->currentIndex();
    auto coppia = [&]() -> int {
        if (QWidget* w = pagine::FuoriComune(valPC_[11], valPC_[12], {l11, h12}))
            return w == valPC_[11] ? 11 : 12;
        if (v(11) < l11 || v(12) < v(11))
            return 11;
        if (v(11) > v(12) || v(12) > h12)
            return 12;
        return 0;
    };
    // A box outside the range its pair shares is refused before the pair's order.
    if (QWidget* w = pagine::FuoriComune(valPC_[1], valPC_[0], {pc[1].LimiteMin, pc[0].LimiteMax}))
        return Fallisco(3, w, k);
    if (QWidget* w = pagine::FuoriComune(valPC_[3], valPC_[2], {pc[3].LimiteMin, pc[2].LimiteMax}))
        return Fallisco(3, w, k);
    // A pressure the card's calibration does not read says so.
    if (QWidget* w = pagine::FuoriComune(valPC_[3], valPC_[2], Pressioni({pc[3].LimiteMin, pc[2].LimiteMax})))
        return Fallisco(3, w, Pressione);
    for (int i = 0; i <= 3; ++i) {
        if (Fuori(v(i), pc[i]))
            return Fallisco(3, valPC_[size_t(i)], k);
        if (i >= 2 && MAPNonLeggibile(valPC_[size_t(i)], pc[i], 0))
            return Fallisco(3, valPC_[size_t(i)], Pressione);
    }
    // The exit figure not above the entry may still be saved as a reading above it.
    if (!MAPInOrdine(valPC_[3], pc[3], valPC_[2], pc[2], false))
        return Fallisco(3, valPC_[3], k);
    if (Fuori(gestione, pc[4]))
        return Fallisco(3, gestStep_, k);
    // The EN edition shows the adaptive rows whatever the type: they are checked there too.
    if ((vxa_ && gestione == 2) || en_)
        for (int i = 5; i <= 8; ++i)
            // 5 is a speed.
            if (i == 5 ? limiti::VelocitaRifiutata(pc[5], v(5)) : Fuori(v(i), pc[i]))
                return Fallisco(3, valPC_[size_t(i)], k);
    if (vxa_ && gestione != 2 && Negativo(v(5), pc[5])) // 5 is stored as a period
        return Fallisco(3, valPC_[5], k);
    if (vxa_ && gestione != 2)
        for (int i = 6; i <= 8; ++i)
            if (NonCiSta(v(i), pc[i]))
                return Fallisco(3, valPC_[size_t(i)], k);
    if (Fuori(tipoMappa_->currentIndex(), pc[9]))
        return Fallisco(3, tipoMappa_, k);
    if (tipoMappa_->currentIndex() != 0) {
        ResetPC_Click();
        giriResPC_->Nascondo();
        const int n = giriResPC_->rowCount();
        for (int j = 1; j < n; ++j) {
            const int rec = base_ ? IndiciZoneGiri[size_t(j - 1)] : j + 16 - n;
            if (rec >= 0 && rec < 16 && Fuori(ConvertoNumero(giriResPC_->Testo(j, 2)), m_.GiriResPC[rec]))
                return FalliscoCella(3, giriResPC_, j, 2, k);
        }
        for (const Parametro& p : m_.GiriResPC)
            if (!base_ && NonCiSta(ConvertoNumero(p.Dato[2]), p))
                return Fallisco(3, valPC_[1], k);
    }
    const bool lista = (vxa_ && gestione > 0) || en_;
    if (lista && Fuori(controllo, pc[10]))
        return Fallisco(3, pcFunz_, k);
    const bool inUso = !base_ && (en_ || gestione > 0) && controllo == 0 && (gestione == 1 || gestione == 2);
    if (inUso || en_) {
        for (int r = 0; r < 8; ++r) {
            const double lo = Sonda(m_.TabPC(r, 2).LimiteMin);
            const double hi = Sonda(m_.TabPC(r, 1).LimiteMax);
            const double sup = ConvertoNumero(giriLambda_->Testo(r + 1, 1));
            const double inf = ConvertoNumero(giriLambda_->Testo(r + 1, 2));
            // A map the unit does not use is checked only where it was edited.
            if (!inUso && sup == Caricato(m_.TabPC(r, 1)) && inf == Caricato(m_.TabPC(r, 2)))
                continue;
            if (inf > sup || sup > hi)
                return FalliscoCella(3, giriLambda_, r + 1, 1, k);
            if (inf < lo || sup < inf)
                return FalliscoCella(3, giriLambda_, r + 1, 2, k);
        }
    }
    const bool mostrati = !vxa_ || (gestione > 0 && controllo != 0);
    if (mostrati) {
        if (const int i = coppia())
            return Fallisco(3, valPC_[size_t(i)], k);
    }
    return true;
}

bool PagineMessaPOff::CtrlFuoriGiri()
{
    for (int i : {0, 1})
        if (Fuori(N(valFG_[size_t(i)]), m_.FuoriGiri[i]))
            return Fallisco(4, valFG_[size_t(i)], "CTRLFG");
    // The threshold is also the base map's last rpm point: an edited one is never below another
    // point of the map, as the base map takes it (a pair too close is refused at the release). One
    // as loaded is the card's own, as there.
    const limiti::Campo soglia = CampoSoglia(limiti::MinimoRilascioFuoriGiri);
    const double v = N(valFG_[0]);
    if (v != Caricato(m_.FuoriGiri[0]) && (v < soglia.minimo || v > soglia.massimo))
        return Fallisco(4, valFG_[0], "CTRLFG");
    return true;
}

bool PagineMessaPOff::CtrlTransitori()
{
    const char* k = "CTRLTRANS";
    const Parametro* t = m_.Transitori;
    if (Fuori(abilTrans_->currentIndex(), t[0]))
        return Fallisco(5, abilTrans_, k);
    if (abilTrans_->currentIndex() != 0) {
        for (int i : {1, 3, 4}) // 2 is stored as a period: two bytes hold any rate
            if (NonCiSta(N(valTrans_[size_t(i)]), t[i]))
                return Fallisco(5, valTrans_[size_t(i)], k);
        if (Negativo(N(valTrans_[2]), t[2]))
            return Fallisco(5, valTrans_[2], k);
        // On 8-bit inputs the stored form is held within 0 to 1023.
        if (ctx_.risoluzione.Risoluzione10Bit ? NonCiSta(N(valTrans_[6]), t[6]) : Negativo(N(valTrans_[6]), t[6]))
            return Fallisco(5, valTrans_[6], k);
        for (int r = 0; r < 4; ++r)
            for (int g = 1; g <= 6 && g < transitT_->rowCount(); ++g) {
                const Parametro& p = m_.TabTransitori[r][CampoDiRiga[size_t(g)]];
                if (NonCiSta(ConvertoNumero(transitT_->Testo(g, r + 1)), p))
                    return FalliscoCella(5, transitT_, g, r + 1, k);
            }
        return true;
    }
    for (int i = 1; i <= 4; ++i) {
        const double v = N(valTrans_[size_t(i)]);
        // 2 is the pump speed.
        if ((!base_ || i == 1) && (i == 2 ? limiti::VelocitaRifiutata(t[2], v) : Fuori(v, t[i])))
            return Fallisco(5, valTrans_[size_t(i)], k);
    }
    const int pompa = tipoPomp_->currentIndex();
    if (pompa < t[5].LimiteMin || pompa > t[1].LimiteMax)
        return Fallisco(5, tipoPomp_, k);
    double v6 = N(valTrans_[6]);
    if (!ctx_.risoluzione.Risoluzione10Bit)
        v6 = CalcoloProporzione(v6, 255, 1023, false);
    if (Fuori(v6, t[6]))
        return Fallisco(5, valTrans_[6], k);
    // The base edition leaves its last row free within the field's bytes.
    const int righe = base_ ? 4 : 6;
    for (int r = 0; r < 4; ++r)
        for (int g = 1; g <= 6 && g < transitT_->rowCount(); ++g) {
            const double v = ConvertoNumero(transitT_->Testo(g, r + 1));
            const Parametro& p = m_.TabTransitori[r][CampoDiRiga[size_t(g)]];
            if (g <= righe ? Fuori(v, p) : OltreByte(v, p))
                return FalliscoCella(5, transitT_, g, r + 1, k);
        }
    return true;
}

bool PagineMessaPOff::CtrlRilasci()
{
    const char* k = "CTRLRIL";
    if (Fuori(abilRil_->currentIndex(), m_.Rilasci[0]))
        return Fallisco(6, abilRil_, k);
    if (Fuori(N(valRil_), m_.Rilasci[1]))
        return Fallisco(6, valRil_, k);
    for (int r = 0; r < 4; ++r)
        for (int g = 1; g <= 6; ++g) {
            const int c = CampoDiRiga[size_t(g)];
            const Parametro& p = m_.TabRilasci[r][c];
            const double v = ConvertoNumero(rilasciR_->Testo(g, r + 1));
            // Column 3 is the pump speed.
            if (c == 3 ? limiti::VelocitaRifiutata(p, v) : Fuori(v, p))
                return FalliscoCella(6, rilasciR_, g, r + 1, k);
        }
    return true;
}

// ---- the tables' cells and the page set's place in the window ------------------------------

void PagineMessaPOff::CollegoGriglie()
{
    // The rpm tables: a value cell stands for the record its row shows and keeps its edit
    // in that record's Dato(2), so closing and reopening the table keeps it.
    for (auto [griglia, tabella] : {std::pair{giriResCO_, m_.GiriResCO}, std::pair{giriResPC_, m_.GiriResPC}}) {
        auto record = [this, griglia, tabella](int riga, int colonna) -> Parametro* {
            if (colonna != 2 || riga < 1 || riga >= griglia->rowCount())
                return nullptr;
            const int k = base_ ? (riga <= 3 ? IndiciZoneGiri[size_t(riga - 1)] : -1) : riga + 16 - griglia->rowCount();
            return k >= 0 && k < 16 ? &tabella[k] : nullptr;
        };
        griglia->record = record;
        griglia->cellaLasciata = [griglia, record](int riga, int colonna) {
            if (Parametro* p = record(riga, colonna))
                p->Dato[2] = griglia->Testo(riga, colonna);
        };
    }
    giriLambda_->record = [this](int riga, int colonna) -> const Parametro* {
        return riga >= 1 && riga <= 8 && colonna >= 0 && colonna <= 2 ? &m_.TabPC(riga - 1, colonna) : nullptr;
    };
    for (auto [griglia, tabella] : {std::pair{transitT_, m_.TabTransitori}, std::pair{rilasciR_, m_.TabRilasci}}) {
        griglia->record = [griglia, tabella](int riga, int colonna) -> const Parametro* {
            if (riga < 1 || riga > 6 || riga >= griglia->rowCount() || colonna < 1 || colonna > 4)
                return nullptr;
            return &tabella[colonna - 1][CampoDiRiga[size_t(riga)]];
        };
        // Each cell tips what the save's check takes there.
        griglia->punta = [griglia](int riga, int colonna) {
            const Parametro* p = griglia->record(riga, colonna);
            return p ? IntervalloValori(*p) : QString();
        };
        // Row 1 of a column and row 2 of the column before are the same bytes.
        griglia->cellaLasciata = [griglia](int riga, int colonna) {
            if (riga == 1 && colonna > 1)
                griglia->ImpostoTesto(2, colonna - 1, griglia->Testo(1, colonna));
            else if (riga == 2 && colonna < 4)
                griglia->ImpostoTesto(1, colonna + 1, griglia->Testo(2, colonna));
        };
    }
}

void PagineMessaPOff::Installo(PagineOff& pagine)
{
    CollegoGriglie();
    for (auto passo : {&PagineMessaPOff::DecodificoLambda, &PagineMessaPOff::DecodificoCutOff,
                       &PagineMessaPOff::DecodificoMinimo, &PagineMessaPOff::DecodificoPienoCarico,
                       &PagineMessaPOff::DecodificoFuoriGiri, &PagineMessaPOff::DecodificoTransitori,
                       &PagineMessaPOff::DecodificoRilasci})
        pagine.PassiMessaP.push_back([this, passo](const ImmagineEEPROM& img) { return (this->*passo)(img); });
    pagine.Controllo.push_back([this](int p) { return Controllo(p); });
    pagine.Cambiato.push_back([this](int p) { return Cambiato(p); });
    pagine.ScrivoMessaP.push_back([this](ImmagineEEPROM& img) { return Scrivo(img); });
}
} // namespace torvex::offline
