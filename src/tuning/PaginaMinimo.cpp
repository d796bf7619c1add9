#include "tuning/PaginaMinimo.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/ListaScelta.h"

#include <QGridLayout>
#include <QLabel>

namespace torvex {

using namespace pagine;

namespace {

constexpr int Parametri = 12;
constexpr int PrimaEtichetta = 13;

// Row i: its unit key (section "MISURE"), and whether the base edition shows it.
struct RigaMinimo {
    const char* misura;
    bool base;
};

constexpr RigaMinimo Righe[Parametri] = {
    {"MISURA.4", true}, {"MISURA.4", false}, {nullptr, true},    {"MISURA.9", true},
    {"MISURA.9", true}, {"MISURA.9", true},  {"MISURA.9", true}, {"MISURA.3", false},
    {"MISURA.3", true}, {nullptr, true},     {nullptr, true},    {"MISURA.2", true},
};

bool Lista(int i)
{
    return i == 2 || i == 10;
}

// The unit's flag byte: 255 is the second choice, anything else the first.
double Scelta255(double grezzo)
{
    return grezzo == 255 ? 1 : 0;
}

} // namespace

PaginaMinimo::PaginaMinimo(ContestoPagina& contesto)
    : PaginaMessaP(contesto, pagina::Minimo)
{
}

PaginaMinimo::~PaginaMinimo()
{
    Scollego({sogliaMin_, inibiz_});
    Scollego(valMin_.values());
}

// ---- helpers -------------------------------------------------------------------------------

Parametro& PaginaMinimo::P(int i) const
{
    return ctx_.memoria.Minimo[i];
}

bool PaginaMinimo::Tarato() const
{
    return ctx_.tarature.TPS[5].Dato != 0;
}

bool PaginaMinimo::VXAoEN() const
{
    return ctx_.edizione.VersioneVXA || ctx_.edizione.VersioneEN;
}

QString PaginaMinimo::Testo(const char* chiave) const
{
    return ctx_.settings.LeggoTesto(QStringLiteral("MessaP"), QString::fromLatin1(chiave));
}

bool PaginaMinimo::SoglieModificabili(int tipo) const
{
    return tipo == 0 || !Tarato();
}

// ---- set-up ---------------------------------------------------------------------------------

void PaginaMinimo::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    intestazioni_[0] = intestazioneLavoro;
    intestazioni_[1] = intestazioneSalvato;
    const ProgramSettings& st = ctx_.settings;
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);

    int posizione = 1;
    for (int i = 0; i < Parametri; ++i) {
        const int e = PrimaEtichetta + i;
        QList<QWidget*> controlli;
        const QString chiave = QStringLiteral("LABMIN.%1").arg(i);
        QLabel* didascalia = Etichetta(cornice, Nome("LabMP", e), st.LeggoTesto(QStringLiteral("MessaP"), chiave));
        didascalie_[e] = didascalia;
        griglia->addWidget(didascalia, posizione, 0);
        controlli << didascalia;
        if (Righe[i].misura) {
            umi_[e] = Etichetta(cornice, Nome("Umi", e), Misura(ctx_, Righe[i].misura));
            umiDef_[e] = Etichetta(cornice, Nome("UmiDef", e), Misura(ctx_, Righe[i].misura));
            griglia->addWidget(umi_[e], posizione, 2);
            griglia->addWidget(umiDef_[e], posizione, 4);
            controlli << umi_[e] << umiDef_[e];
        }
        QLabel* def = Etichetta(cornice, Nome("MinDef", i));
        StileSalvato(def);
        minDef_[i] = def;
        griglia->addWidget(def, posizione, 3);
        controlli << def;
        if (Lista(i)) {
            auto* lista = new ListaScelta(P(i), false, cornice);
            // A list row has no unit: the list takes its place too.
            griglia->addWidget(lista, posizione, 1, 1, 2);
            controlli << lista;
            if (i == 2) {
                lista->setObjectName(QStringLiteral("SogliaMin"));
                lista->scelta = [this](int indice) {
                    ImpostoSogliaMin(indice);
                    for (int s : {3, 4})
                        valMin_[s]->setText(QString(LunghezzaDato, u' '));
                };
                sogliaMin_ = lista;
            } else {
                lista->setObjectName(QStringLiteral("Inibiz"));
                lista->scelta = [this](int indice) { AbilitoMinimo(indice); };
                inibiz_ = lista;
            }
        } else {
            // Digits, and the point where the record's format has one: the rich-control time
            // is kept in half seconds.
            auto* box = new CasellaValore(P(i), i, LunghezzaDato, true, {}, cornice);
            box->setObjectName(Nome("ValMin", i));
            box->uscita = [this](int indice) { CasellaLasciata(indice); };
            const int larghezza = box->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
            box->setFixedWidth(larghezza);
            def->setFixedWidth(larghezza);
            valMin_[i] = box;
            griglia->addWidget(box, posizione, 1);
            controlli << box;
            if (i == 3 || i == 4) {
                QLabel* vis = Etichetta(cornice, Nome("MinVis", i));
                StileSalvato(vis);
                vis->setFixedWidth(larghezza);
                Mostro(vis, false);
                minVis_[i] = vis;
                griglia->addWidget(vis, posizione, 1);
            }
        }
        if (Righe[i].base || VXAoEN()) {
            ++posizione;
        } else {
            for (QWidget* w : controlli)
                Mostro(w, false);
        }
    }
    griglia->setRowStretch(posizione, 1);

    // The lists: the pressure and throttle channel names (two throttle readings in the EN edition).
    if (ctx_.edizione.VersioneEN)
        sogliaMin_->addItems({st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("TPS")),
                              st.LeggoTesto(QStringLiteral("CANALI_EN"), QStringLiteral("TPS"))});
    else
        sogliaMin_->addItems({st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("MAP")),
                              st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("TPS"))});
    inibiz_->addItems({st.LeggoTesto(QStringLiteral("INIBIZ"), QStringLiteral("TIPO.0")),
                       st.LeggoTesto(QStringLiteral("INIBIZ"), QStringLiteral("TIPO.1"))});
    sogliaMin_->setCurrentIndex(-1);
    inibiz_->setCurrentIndex(-1);

    // Values blank (lists at no item) until the read fills them; range tips from the limits.
    for (int i = 0; i < Parametri; ++i) {
        Parametro& r = P(i);
        if (Lista(i)) {
            r.Dato[0] = TestoValore(-1, r.Formato);
        } else {
            r.Dato[0] = QString(LunghezzaDato, u' ');
            // In the VXA edition idle may be left up to the stored cut-off exit speed.
            if (i == 1 && ctx_.edizione.VersioneVXA)
                r.LimiteMax = ConvertoNumero(ctx_.memoria.CutOff[1].Dato[0]);
            const double min = i == 3 ? Disp(ctx_, r.LimiteMin) : r.LimiteMin;
            const double max = i == 3 ? Disp(ctx_, r.LimiteMax) : r.LimiteMax;
            valMin_[i]->setToolTip(Tra(r, min, max));
        }
        r.Dato[1] = r.Dato[0];
    }
    for (Parametro& r : ctx_.memoria.MinimoExtra)
        r.Dato[0] = r.Dato[1] = QString(LunghezzaDato, u' ');
}

std::vector<SequenzaTrame::Passo> PaginaMinimo::LetturaIniziale()
{
    std::vector<SequenzaTrame::Passo> passi;
    // Working value first, then the stored one, for each record.
    auto coppia = [&](Parametro& record, std::function<void(double)> lavoro, std::function<void(double)> salvato) {
        Parametro* r = &record;
        if (lavoro)
            passi.push_back({RichiestaLavoro(*r), [r, lavoro](const QString& risposta) {
                                 lavoro(double(ValoreRisposta(risposta, 0, r->NByte)));
                             }});
        passi.push_back({RichiestaSalvato(*r), [r, salvato](const QString& risposta) {
                             salvato(double(ValoreRisposta(risposta, 0, r->NByte)));
                         }});
    };
    for (int i = 0; i < Parametri; ++i)
        coppia(P(i), [this, i](double v) { LavoroLetto(i, v); }, [this, i](double v) { SalvatoLetto(i, v); });
    Parametro* extra0 = &ctx_.memoria.MinimoExtra[0];
    Parametro* extra1 = &ctx_.memoria.MinimoExtra[1];
    coppia(*extra0, [extra0](double v) { extra0->ImpostoValore(1, v); }, [extra0](double v) { extra0->ImpostoValore(0, v); });
    // The second extra has no working copy.
    coppia(*extra1, nullptr, [extra1](double v) { extra1->ImpostoValore(0, v == 255 ? 255 : 0); });
    return passi;
}

double PaginaMinimo::Mostrato(int i, double grezzo, int lato) const
{
    switch (i) {
    case 2:
    case 10:
        return Scelta255(grezzo);
    case 3:
    case 4:
        // By the threshold type on the same side (stored or working).
        return ConvertoNumero(P(2).Dato[lato]) == 0 ? MAPMostrato(ctx_, grezzo) : Disp(ctx_, grezzo);
    case 5:
    case 6:
        return LamDisp(ctx_, grezzo);
    case 7:
    case 8:
        return ConvertoFrequenza(grezzo);
    case 11:
        return grezzo / 2;
    default:
        return grezzo;
    }
}

void PaginaMinimo::LavoroLetto(int i, double grezzo)
{
    Parametro& r = P(i);
    const double v = Mostrato(i, grezzo, 1);
    r.ImpostoValore(1, v, grezzo);
    if (Lista(i)) {
        (i == 2 ? sogliaMin_ : inibiz_)->Scelgo(int(v));
        return;
    }
    valMin_[i]->setText(r.Dato[1]);
    const auto disp = [this](double x) { return Disp(ctx_, x); };
    const auto lamDisp = [this](double x) { return LamDisp(ctx_, x); };
    switch (i) {
    case 0:
    case 1:
        // Where the exit speed has a box the two bound each other as the unit has them.
        if (VXAoEN())
            valMin_[1 - i]->setToolTip(LegoCoppia(P(1 - i), P(i), i == 0, v, v));
        break;
    case 3:
    case 4:
        // The throttle pair bounds each other on the record scale, as the unit has them.
        if (ConvertoNumero(P(2).Dato[1]) != 0)
            valMin_[7 - i]->setToolTip(LegoCoppia(P(7 - i), P(i), i == 3, grezzo, v, disp));
        else
            CasellaLasciata(i);
        if (Tarato() && sogliaMin_->currentIndex() == 1)
            minVis_[i]->setText(r.Dato[1]);
        break;
    case 5:
    case 6:
        valMin_[11 - i]->setToolTip(LegoCoppia(P(11 - i), P(i), i == 5, grezzo, v, lamDisp));
        break;
    case 7:
    case 8:
        valMin_[i]->setToolTip(IntervalloValori(r));
        break;
    default:
        break;
    }
}

void PaginaMinimo::SalvatoLetto(int i, double grezzo)
{
    Parametro& r = P(i);
    const double v = Mostrato(i, grezzo, 0);
    r.ImpostoValore(0, v, grezzo);
    if (Lista(i)) {
        minDef_[i]->setText((i == 2 ? sogliaMin_ : inibiz_)->itemText(int(v)));
        if (i == 10)
            MostroSalvato11(v != 1);
        return;
    }
    minDef_[i]->setText(r.Dato[0]);
    if (i == 3 || i == 4) {
        umiDef_[16]->setText(Misura(ctx_, ConvertoNumero(P(2).Dato[0]) == 0 ? "MISURA.7" : "MISURA.9"));
        umiDef_[17]->setText(umiDef_[16]->text());
    }
}

void PaginaMinimo::MostroSalvato11(bool visibile)
{
    minDef_[11]->setVisible(visibile);
    umiDef_[24]->setVisible(visibile);
}

// ---- the page's reactions ---------------------------------------------------------------------

void PaginaMinimo::ImpostoSogliaMin(int tipo)
{
    if (tipo != 0 && tipo != 1)
        return;
    didascalie_[16]->setText(Testo(tipo == 0 ? "LABMIN.3" : "LABMIN.13"));
    didascalie_[17]->setText(Testo(tipo == 0 ? "LABMIN.4" : "LABMIN.14"));
    for (int e : {16, 17})
        umi_[e]->setText(Misura(ctx_, tipo == 0 ? "MISURA.7" : "MISURA.9"));
    // With a calibrated throttle the thresholds are read live, not typed.
    const bool dalVivo = !SoglieModificabili(tipo);
    for (int i : {3, 4}) {
        Mostro(valMin_[i], !dalVivo);
        Mostro(minVis_[i], dalVivo);
        Parametro& r = P(i);
        const limiti::Campo campo = tipo == 0 ? limiti::SoglieMinimoMAP : limiti::SoglieTPS;
        r.LimiteMin = campo.minimo;
        r.LimiteMax = campo.massimo;
        valMin_[i]->setToolTip(tipo == 0 ? TraMAP(ctx_, r, r.LimiteMin, r.LimiteMax)
                                         : Tra(r, Disp(ctx_, r.LimiteMin), Disp(ctx_, r.LimiteMax)));
    }
}

void PaginaMinimo::AbilitoMinimo(int indice)
{
    umi_[24]->setVisible(indice == 0);
    Mostro(valMin_[11], indice == 0);
}

void PaginaMinimo::CasellaLasciata(int i)
{
    const double y = valMin_[i]->Valore();
    switch (i) {
    case 0:
    case 1:
        valMin_[1 - i]->setToolTip(LegoCoppia(P(1 - i), P(i), i == 0, y, y));
        return;
    case 3:
    case 4: {
        const int tipo = sogliaMin_->currentIndex();
        if (!SoglieModificabili(tipo))
            return;
        // The throttle bound goes to the record scale; a pressure is kept as typed.
        if (tipo == 1)
            valMin_[7 - i]->setToolTip(
                LegoCoppia(P(7 - i), P(i), i == 3, Rec(ctx_, y), y, [this](double x) { return Disp(ctx_, x); }));
        else
            valMin_[7 - i]->setToolTip(
                LegoCoppiaMAP(ctx_, P(7 - i), P(i), i == 3, y, Voce(i, Fonte::Controlli).grezzo, false));
        return;
    }
    case 5:
    case 6:
        valMin_[11 - i]->setToolTip(
            LegoCoppia(P(11 - i), P(i), i == 5, LamRec(ctx_, y), y, [this](double x) { return LamDisp(ctx_, x); }));
        return;
    default:
        return;
    }
}

// ---- the check --------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaMinimo::Controllo()
{
    const QString chiave = ChiaveControllo();
    auto x = [this](int i) { return valMin_[i]->Valore(); };
    // Records 7 and 8 are speeds.
    auto fuori = [this](int i, double v) {
        return i == 7 || i == 8 ? limiti::VelocitaRifiutata(P(i), v) : v < P(i).LimiteMin || v > P(i).LimiteMax;
    };
    const bool tutte = VXAoEN();

    // A box outside the range its pair shares is refused before the pair's order.
    if (QWidget* w = tutte ? FuoriComune(valMin_[0], valMin_[1], {P(0).LimiteMin, P(1).LimiteMax}) : nullptr)
        return {false, w, chiave};
    if (tutte ? (x(0) < P(0).LimiteMin || x(1) < x(0)) : fuori(0, x(0)))
        return {false, valMin_[0], chiave};
    if (tutte && (x(0) > x(1) || x(1) > P(1).LimiteMax))
        return {false, valMin_[1], chiave};
    const int tipo = sogliaMin_->currentIndex();
    if (fuori(2, tipo))
        return {false, sogliaMin_, chiave};
    if (SoglieModificabili(tipo)) {
        const auto scala = [&](double v) { return tipo == 1 ? Disp(ctx_, v) : v; };
        const limiti::Campo comune{scala(P(3).LimiteMin), scala(P(4).LimiteMax)};
        if (QWidget* w = FuoriComune(valMin_[3], valMin_[4], comune))
            return {false, w, chiave};
        // A pressure the sensor's calibration does not read says so.
        if (QWidget* w = tipo == 0 ? FuoriComune(valMin_[3], valMin_[4], ComunePressioni(ctx_, comune)) : nullptr)
            return {false, w, QStringLiteral("CTRLPRESSIONE")};
        for (int i : {3, 4}) {
            const double lo = tipo == 1 ? Disp(ctx_, P(i).LimiteMin) : P(i).LimiteMin;
            const double hi = tipo == 1 ? Disp(ctx_, P(i).LimiteMax) : P(i).LimiteMax;
            if (x(i) < lo || x(i) > hi)
                return {false, valMin_[i], chiave};
        }
        // Figures in order may still go out as readings out of order, and reopen so.
        if (tipo == 0 && !MAPInOrdine(ctx_, Voce(3, Fonte::Controlli).grezzo, Voce(4, Fonte::Controlli).grezzo, false))
            return {false, valMin_[4], chiave};
    }
    if (QWidget* w = FuoriComune(valMin_[5], valMin_[6], {P(5).LimiteMin, LamDisp(ctx_, P(6).LimiteMax)}))
        return {false, w, chiave};
    if (x(5) < P(5).LimiteMin || x(6) < x(5))
        return {false, valMin_[5], chiave};
    if (x(5) > x(6) || x(6) > LamDisp(ctx_, P(6).LimiteMax))
        return {false, valMin_[6], chiave};
    for (int i : {7, 8, 9}) {
        if ((i != 7 || tutte) && fuori(i, x(i)))
            return {false, valMin_[i], chiave};
    }
    if (fuori(10, inibiz_->currentIndex()))
        return {false, inibiz_, chiave};
    // A time in half seconds, as on the cut-off page: a typed fraction that is no half would
    // reach the unit rounded while the page shows the figure typed.
    if (inibiz_->currentIndex() == 0 && (fuori(11, x(11)) || !MezziSecondiInteri(x(11))))
        return {false, valMin_[11], chiave};
    // Hidden by rich control off yet still sent from its box: a pasted minus would go out in
    // two's complement (the unit never gives a negative here).
    if (x(11) < 0)
        return {false, valMin_[11], chiave};
    return {};
}

QString PaginaMinimo::ChiaveControllo() const
{
    return QStringLiteral("CTRLMINIMO");
}

QWidget* PaginaMinimo::ControlloDi(int controllo)
{
    if (controllo == 2)
        return sogliaMin_;
    if (controllo == 10)
        return inibiz_;
    return valMin_.value(controllo);
}

// ---- writing ----------------------------------------------------------------------------------

CodaScrittura::Voce PaginaMinimo::Voce(int i, Fonte fonte)
{
    Parametro* r = &P(i);
    const bool controlli = fonte == Fonte::Controlli;
    double v = ConvertoNumero(r->Dato[0]);
    if (controlli) {
        if (i == 2)
            v = sogliaMin_->currentIndex();
        else if (i == 10)
            v = inibiz_->currentIndex();
        else if (i == 1 && !VXAoEN())
            // The base edition has no exit speed of its own: 100 rpm above the entry speed.
            v = limiti::UscitaMinimoBase(valMin_[0]->Valore(), r->LimiteMax);
        else
            v = valMin_[i]->Valore();
    }
    switch (i) {
    case 2:
    case 10:
        // Read as "FF or not": while the list shows the item the unit's byte gave, that byte
        // goes back as it came.
        return {r, r->GrezzoDi(controlli ? 1 : 0, v).value_or(v * 255), v, i};
    case 3:
    case 4: {
        const int lato = controlli ? 1 : 0;
        const double tipo = controlli ? sogliaMin_->currentIndex() : ConvertoNumero(P(2).Dato[0]);
        const double convertito = tipo == 0 ? MAPGrezzo(ctx_, v)
                                            : Rec(ctx_, v);
        // An untouched value goes back as it came, but only on the type it was shown by: after
        // a switch of type the same figure means another thing.
        if (tipo != ConvertoNumero(P(2).Dato[lato]))
            return {r, convertito, v, i};
        const bool digitata = controlli && valMin_.value(i) && valMin_.value(i)->Digitata();
        const auto tenuto = tipo == 0 ? MAPTenuto(ctx_, *r, lato, v, digitata) : r->GrezzoDi(lato, v);
        return {r, tenuto.value_or(convertito), v, i};
    }
    case 5:
    case 6:
        return {r, r->GrezzoDi(controlli ? 1 : 0, v).value_or(LamRec(ctx_, v)), v, i};
    case 7:
    case 8:
        return {r, FrequenzaGrezza(*r, controlli ? 1 : 0, v), v, i};
    case 11:
        return {r, v * 2, v, i};
    default:
        return {r, v, v, i};
    }
}

CodaScrittura PaginaMinimo::Coda(Fonte fonte, bool memorizza, bool ripristino)
{
    CodaScrittura coda;
    const bool controlli = fonte == Fonte::Controlli;
    const double tipo = controlli ? sogliaMin_->currentIndex() : ConvertoNumero(P(2).Dato[0]);
    // The live thresholds are the unit's own: the edited values and the restore leave them out;
    // the stored values (F2) put them back all the same.
    const bool soglieEscluse = (controlli || ripristino) && tipo != 0 && Tarato();
    for (int i = 0; i < Parametri; ++i) {
        if ((i == 3 || i == 4) && soglieEscluse)
            continue;
        const CodaScrittura::Voce v = Voce(i, fonte);
        coda.W(v);
        if (memorizza)
            coda.EEPROM(v, Aggiorna::Salvato);
    }
    return coda;
}

CodaScrittura PaginaMinimo::Modificati()
{
    return Coda(Fonte::Controlli, false, false);
}

CodaScrittura PaginaMinimo::Iniziali()
{
    return Coda(Fonte::Salvati, false, false);
}

CodaScrittura PaginaMinimo::Memorizzo()
{
    return Coda(Fonte::Controlli, true, false);
}

CodaScrittura PaginaMinimo::Ripristino()
{
    return Coda(Fonte::Salvati, false, true);
}

bool PaginaMinimo::LavoroDiversoDaSalvato()
{
    const bool soglie = SoglieModificabili(sogliaMin_->currentIndex());
    for (int i = 0; i < Parametri; ++i) {
        if (((i == 1 || i == 7) && !VXAoEN()) || ((i == 3 || i == 4) && !soglie))
            continue;
        if (ConvertoNumero(P(i).Dato[1]) != ConvertoNumero(P(i).Dato[0]))
            return true;
    }
    return false;
}

bool PaginaMinimo::ModificatiNonApplicati()
{
    const bool soglie = SoglieModificabili(sogliaMin_->currentIndex());
    for (int i = 0; i < Parametri; ++i) {
        if (((i == 1 || i == 7) && !VXAoEN()) || ((i == 3 || i == 4) && !soglie))
            continue;
        double v;
        if (i == 2)
            v = sogliaMin_->currentIndex();
        else if (i == 10)
            v = inibiz_->currentIndex();
        else
            v = valMin_[i]->Valore();
        if (v != ConvertoNumero(P(i).Dato[1]))
            return true;
    }
    return false;
}

void PaginaMinimo::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    for (const ValoreTrasmesso& v : trama.valori) {
        const int i = v.controllo;
        if (i < 0 || i >= Parametri)
            continue;
        if (trama.aggiorna == Aggiorna::Lavoro) {
            ImpostoRosso(ControlloDi(i), false);
            continue;
        }
        if (trama.aggiorna != Aggiorna::Salvato)
            continue;
        // The stored column shows what the unit now keeps.
        const double valore = ConvertoNumero(v.testo);
        if (Lista(i)) {
            const ListaScelta* lista = i == 2 ? sogliaMin_ : inibiz_;
            const qint64 scelta = toInteger(valore);
            minDef_[i]->setText(scelta >= 0 && scelta < lista->count() ? lista->itemText(int(scelta)) : QString());
            if (i == 10)
                MostroSalvato11(scelta != 1);
            continue;
        }
        minDef_[i]->setText(v.testo);
        if (i == 3 || i == 4)
            for (int e : {16, 17})
                umiDef_[e]->setText(umi_[e]->text());
    }
}

bool PaginaMinimo::FineScrittura(int /*codice*/)
{
    // The live thresholds are polled again after every completed write, an apply included:
    // otherwise they would freeze until the page is stored. The tick tests its own conditions.
    return true;
}

// ---- the live poll ------------------------------------------------------------------------------

std::vector<SequenzaTrame::Passo> PaginaMinimo::LetturaTPS()
{
    std::vector<SequenzaTrame::Passo> passi;
    if (!Tarato() || sogliaMin_->currentIndex() != 1)
        return passi;
    for (int i : {3, 4}) {
        passi.push_back({RichiestaLavoro(P(i)), [this, i](const QString& risposta) {
                             Parametro& r = P(i);
                             const double grezzo = double(ValoreRisposta(risposta, 0, r.NByte));
                             r.ImpostoValore(1, Disp(ctx_, grezzo), grezzo);
                             minVis_[i]->setText(r.Dato[1]);
                             // The stored column follows only on the stored threshold's own
                             // scale: stored pressures stay what the unit keeps, for F2 and
                             // the restore on leaving.
                             if (ConvertoNumero(P(2).Dato[0]) != 0) {
                                 r.ImpostoValore(0, Disp(ctx_, grezzo), grezzo);
                                 minDef_[i]->setText(r.Dato[0]);
                             }
                             // The working column now shows what the unit works with.
                             ImpostoRosso(intestazioni_[0], true);
                             ImpostoRosso(intestazioni_[1], false);
                         }});
    }
    return passi;
}

} // namespace torvex
