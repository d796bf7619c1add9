/*
 * Builds and runs the tuning page for the cut-off parameters. Costruisco lays out one grid row per
 * entry of Righe, each with a value box or choice list for the working value and a label for the
 * stored one, plus two pop-up reset grids. LetturaIniziale returns request steps whose replies
 * reach SalvatoLetto and LavoroLetto, which fill record 0 to 12 of the cut-off block and the
 * controls; FineLettura then fills the grids. Controllo tests the controls in a fixed order, Coda
 * builds each write queue from Voce, and Confermata and LetturaTPS update the page from
 * acknowledged frames and live throttle replies. Every method shares the Parametro records, whose
 * value text 0 is the stored side and 1 the working side.
 */
#include "tuning/PaginaCutOff.h"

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
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace torvex {

using namespace pagine;

namespace {

// The control a row gets: a value box, a choice list, or the pair of reset-table buttons.
enum class Tipo { Casella, Lista, Tabella };

// The page's rows: caption key number, parameter, control, unit key, shown in every edition.
struct RigaCutOff {
    // Number n of the caption key LABCO.n.
    int chiave;
    // Index into the cut-off block of records; -1 for the table row, which has no record of its
    // own.
    int parametro;
    Tipo tipo;
    // Key of the unit label in section MISURE; null when the row shows no unit.
    const char* misura;
    // False: the row is built but shown only in the VXA or EN edition (RigaOfferta).
    bool tutte;
};

// The label number of a row is PrimaEtichetta plus its index, so rows 3 and 4 (thresholds 3, 4)
// own labels 233 and 234 and rows 8 and 9 own 238 and 239, the numbers used below. Caption keys 7
// and 8 are skipped here because ImpostoSogliaTM gives them to the thresholds on the pressure
// channel.
constexpr RigaCutOff Righe[14] = {
    {0, 0, Tipo::Casella, "MISURA.4", true},   {1, 1, Tipo::Casella, "MISURA.4", true},
    {2, 2, Tipo::Lista, nullptr, true},        {3, 3, Tipo::Casella, "MISURA.9", true},
    {4, 4, Tipo::Casella, "MISURA.9", true},   {5, 5, Tipo::Casella, "MISURA.3", true},
    {6, 6, Tipo::Casella, "MISURA.3", false},  {9, 7, Tipo::Lista, nullptr, false},
    {10, 8, Tipo::Casella, "MISURA.3", false}, {11, 9, Tipo::Casella, "MISURA.4", false},
    {12, 10, Tipo::Lista, nullptr, true},      {13, -1, Tipo::Tabella, nullptr, true},
    {14, 11, Tipo::Casella, nullptr, true},    {15, 12, Tipo::Casella, "MISURA.2", false},
};

constexpr int PrimaEtichetta = 230;
// Number of records in each of GiriResCO and RPMZone.
constexpr int ZoneTabella = 16;

} // namespace

// Only binds the page to its context; the controls exist only after Costruisco.
PaginaCutOff::PaginaCutOff(ContestoPagina& contesto)
    : PaginaMessaP(contesto, pagina::CutOff)
{
}

// The grids, the three lists and every value box go through Scollego before the page is destroyed.
PaginaCutOff::~PaginaCutOff()
{
    Scollego({griglia_, grigliaDef_});
    Scollego({sogliaTM_, stepCut_, tipoCutOff_});
    Scollego(valCut_.values());
}

// ---- helpers -------------------------------------------------------------------------------

Parametro& PaginaCutOff::P(int k) const
{
    return ctx_.memoria.CutOff[k];
}

bool PaginaCutOff::Tarato() const
{
    // Counts the throttle as calibrated when the sixth TPS calibration value is not zero; that
    // decides whether thresholds 3 and 4 are typed or read live.
    return ctx_.tarature.TPS[5].Dato != 0;
}

bool PaginaCutOff::VXAoEN() const
{
    return ctx_.edizione.VersioneVXA || ctx_.edizione.VersioneEN;
}

bool PaginaCutOff::RigaOfferta(int riga) const
{
    return Righe[riga].tutte || VXAoEN();
}

double PaginaCutOff::Disp(double x) const
{
    // Record scale to shown scale: with 10-bit resolution the value stays, otherwise it is
    // rescaled from a 1023 full scale to a 255 one.
    return ctx_.risoluzione.Risoluzione10Bit ? x : CalcoloProporzione(x, 1023, 255, true);
}

double PaginaCutOff::Rec(double v) const
{
    // Inverse of Disp: a shown value back to the 1023 scale when resolution is 8 bits.
    return ctx_.risoluzione.Risoluzione10Bit ? v : CalcoloProporzione(v, 255, 1023, true);
}

double PaginaCutOff::MAP(double grezzo) const
{
    // A raw pressure count as shown, with the long-frame byte when the context provides one and 0
    // otherwise.
    return ConvertoMAP(grezzo, 1, ctx_.TramaLunga ? ctx_.TramaLunga() : quint8(0), ctx_.tarature);
}

QString PaginaCutOff::Misura(const char* chiave) const
{
    return ctx_.settings.LeggoTesto(QStringLiteral("MISURE"), QString::fromLatin1(chiave));
}

int PaginaCutOff::Scelta(double valore, const ListaScelta* lista) const
{
    // The list index a value stands for, or -1 when it falls outside the list's entries; with two
    // entries, 2 or -1 give -1.
    return valore < 0 || valore > lista->count() - 1 ? -1 : int(toInteger(valore));
}

QString PaginaCutOff::VoceLista(const ListaScelta* lista, double valore) const
{
    // An empty text for any value outside the list, so an unknown byte shows nothing in the stored
    // column.
    const qint64 i = toInteger(valore);
    return i >= 0 && i < lista->count() ? lista->itemText(int(i)) : QString();
}

// ---- set-up ---------------------------------------------------------------------------------

void PaginaCutOff::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    // Grid columns: 0 caption, 1 working control, 2 working unit, 3 stored label, 4 stored unit;
    // row 0 holds the two headings. It must run before the opening read, whose handlers write into
    // these controls.
    cornice_ = cornice;
    intestazioni_[0] = intestazioneLavoro;
    intestazioni_[1] = intestazioneSalvato;
    const ProgramSettings& st = ctx_.settings;
    auto testo = [&](const QString& chiave) { return st.LeggoTesto(QStringLiteral("MessaP"), chiave); };
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);

    // The stored idle speed, from which the lower bound of speeds 0 and 1 is derived below.
    const double minimoGiri = ConvertoNumero(ctx_.memoria.Minimo[1].Dato[0]);
    auto nascondiTabelle = [this](int) { NascondoTabelle(); };
    // Advances only for rows the edition shows, so a hidden row's widgets share the next row's
    // place and stay hidden.
    int posizione = 1;
    for (int n = 0; n < 14; ++n) {
        const RigaCutOff& riga = Righe[n];
        const int e = PrimaEtichetta + n;
        QList<QWidget*> controlli;
        QLabel* didascalia = Etichetta(cornice, Nome("LabMP", e), testo(QStringLiteral("LABCO.%1").arg(riga.chiave)));
        didascalie_[e] = didascalia;
        controlli << didascalia;
        griglia->addWidget(didascalia, posizione, 0);
        if (riga.misura) {
            umi_[e] = Etichetta(cornice, Nome("Umi", e), Misura(riga.misura));
            umiDef_[e] = Etichetta(cornice, Nome("UmiDef", e), Misura(riga.misura));
            griglia->addWidget(umi_[e], posizione, 2);
            griglia->addWidget(umiDef_[e], posizione, 4);
            controlli << umi_[e] << umiDef_[e];
        }
        const int k = riga.parametro;
        // The table row has parameter -1, so it gets the two buttons and no stored label or value
        // control.
        if (riga.tipo == Tipo::Tabella) {
            resetCO_ = new QPushButton(testo(QStringLiteral("SOGLIELAM.0")), cornice);
            resetCO_->setObjectName(QStringLiteral("ResetCO"));
            resetCO_->setToolTip(QStringLiteral("F6"));
            resetCODef_ = new QPushButton(testo(QStringLiteral("SOGLIELAM.1")), cornice);
            resetCODef_->setObjectName(QStringLiteral("ResetCODef"));
            resetCODef_->setToolTip(QStringLiteral("F7"));
            // Neither button may act as a dialog default, so Enter in a box never opens a table.
            for (QPushButton* t : {resetCO_, resetCODef_}) {
                t->setAutoDefault(false);
                t->setDefault(false);
            }
            QObject::connect(resetCO_, &QPushButton::clicked, resetCO_, [this] { ResetCO_Click(); });
            QObject::connect(resetCODef_, &QPushButton::clicked, resetCODef_, [this] { ResetCODef_Click(); });
            griglia->addWidget(resetCO_, posizione, 1, 1, 2);
            griglia->addWidget(resetCODef_, posizione, 3, 1, 2);
            controlli << resetCO_ << resetCODef_;
        } else {
            QLabel* def = Etichetta(cornice, Nome("CutDef", k));
            StileSalvato(def);
            cutDef_[k] = def;
            griglia->addWidget(def, posizione, 3);
            controlli << def;
        }
        if (riga.tipo == Tipo::Casella) {
            auto* box = new CasellaValore(P(k), k, LunghezzaDato, true, {}, cornice);
            box->setObjectName(Nome("ValCut", k));
            box->entrata = nascondiTabelle;
            box->uscita = [this](int indice) { CasellaLasciata(indice); };
            // Room for LunghezzaDato + 2 digits plus 8 pixels; the stored label takes the same
            // width so both columns line up.
            const int larghezza = box->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
            box->setFixedWidth(larghezza);
            cutDef_[k]->setFixedWidth(larghezza);
            valCut_[k] = box;
            griglia->addWidget(box, posizione, 1);
            controlli << box;
            // The thresholds also get a read-only label in the box's cell; ImpostoSogliaTM shows
            // it instead of the box when the thresholds are read live.
            if (k == 3 || k == 4) {
                QLabel* vis = Etichetta(cornice, Nome("CutVis", k));
                vis->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                vis->setFixedWidth(larghezza);
                vis->hide();
                cutVis_[k] = vis;
                griglia->addWidget(vis, posizione, 1);
            }
        } else if (riga.tipo == Tipo::Lista) {
            auto* lista = new ListaScelta(P(k), k == 7, cornice);
            lista->entrata = [this] { NascondoTabelle(); };
            griglia->addWidget(lista, posizione, 1);
            controlli << lista;
            if (k == 2) {
                lista->setObjectName(QStringLiteral("SogliaTM"));
                // Changing the channel relabels rows 3 and 4 and blanks their boxes, since a
                // figure on one channel's scale means nothing on the other's.
                lista->scelta = [this](int indice) {
                    ImpostoSogliaTM(indice);
                    for (int s : {3, 4})
                        valCut_[s]->setText(QString(LunghezzaDato, u' '));
                };
                sogliaTM_ = lista;
            } else if (k == 7) {
                lista->setObjectName(QStringLiteral("TipoCutOff"));
                lista->scelta = [this](int indice) { AbilitoCutOff(indice); };
                tipoCutOff_ = lista;
            } else {
                lista->setObjectName(QStringLiteral("StepCut"));
                lista->scelta = [this](int indice) { AbilitoResetCO(indice); };
                stepCut_ = lista;
            }
        }
        // Rows outside the edition are hidden together with all their widgets.
        if (RigaOfferta(n)) {
            ++posizione;
        } else {
            for (QWidget* w : controlli)
                Mostro(w, false, false);
        }
    }

    // The lists: the pressure and throttle channel names (two throttle readings in the EN edition).
    if (ctx_.edizione.VersioneEN)
        sogliaTM_->addItems({st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("TPS")),
                             st.LeggoTesto(QStringLiteral("CANALI_EN"), QStringLiteral("TPS"))});
    else
        sogliaTM_->addItems({st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("MAP")),
                             st.LeggoTesto(QStringLiteral("CANALI"), QStringLiteral("TPS"))});
    // Both lists get their two entries TIPO.0 and TIPO.1 from their own section.
    for (const char* sezione : {"STEPCUT", "TIPOCO"}) {
        ListaScelta* lista = QLatin1String(sezione) == QLatin1String("STEPCUT") ? stepCut_ : tipoCutOff_;
        lista->addItems({st.LeggoTesto(QString::fromLatin1(sezione), QStringLiteral("TIPO.0")),
                         st.LeggoTesto(QString::fromLatin1(sezione), QStringLiteral("TIPO.1"))});
    }
    // No entry chosen until the read sets one, so an unread list is refused by the check.
    for (ListaScelta* lista : {sogliaTM_, stepCut_, tipoCutOff_})
        lista->setCurrentIndex(-1);

    // Values blank (lists at no item) until the read fills them; range tips from the limits.
    for (int k = 0; k < 13; ++k) {
        Parametro& r = P(k);
        // Records 2, 7 and 10 are lists: their blank value is the text of index -1.
        if (k == 2 || k == 7 || k == 10) {
            r.Dato[0] = TestoValore(-1, r.Formato);
        } else {
            // Speeds 0 and 1 share one range: the low end follows the idle speed through
            // limiti::GiriCutOff, bounded by the record's maximum.
            if (k == 0 || k == 1)
                r.LimiteMin = limiti::GiriCutOff(minimoGiri, r.LimiteMax).minimo;
            // Only record 3's range goes through Disp for its tip.
            const double min = k == 3 ? Disp(r.LimiteMin) : r.LimiteMin;
            const double max = k == 3 ? Disp(r.LimiteMax) : r.LimiteMax;
            valCut_[k]->setToolTip(Tra(r, min, max));
            r.Dato[0] = QString(LunghezzaDato, u' ');
        }
        // The working copy starts equal to the stored one, blank or -1.
        r.Dato[1] = r.Dato[0];
    }
    // Stored and working texts of every table record are blanked too.
    for (int i = 0; i < ZoneTabella; ++i)
        for (Parametro* r : {&ctx_.memoria.GiriResCO[i], &ctx_.memoria.RPMZone[i]})
            r->Dato[0] = r->Dato[1] = QString(LunghezzaDato, u' ');

    // The reset tables float over the window (they may reach past the page), hidden until opened.
    QWidget* sopra = cornice->parentWidget() ? cornice->parentWidget() : cornice;
    // The working grid maps each row to its record through RecordRiga; the stored grid is a plain
    // 3 by 3 grid that advances along a row.
    griglia_ = GrigliaZoneLavoro(sopra, [this](int riga) { return RecordRiga(riga); }, VXAoEN());
    grigliaDef_ = new GrigliaTabella(3, 3, GrigliaTabella::Avanzo::LungoRiga, sopra);
    grigliaDef_->setObjectName(QStringLiteral("Giri_ResCODef"));
    for (GrigliaTabella* g : {griglia_, grigliaDef_})
        for (int c = 0; c < 3; ++c)
            g->ImpostoTesto(0, c, testo(QStringLiteral("RESCO.%1").arg(c)));
    SpazioCoppie(griglia, {{griglia_, grigliaDef_}});
    // The buttons stay hidden until the step list (record 10) turns the table on.
    Mostro(resetCO_, false, false);
    Mostro(resetCODef_, false, false);
}

std::vector<SequenzaTrame::Passo> PaginaCutOff::LetturaIniziale()
{
    // Two steps per record, stored first: 13 cut-off records, then 16 of GiriResCO and 16 of
    // RPMZone, 90 steps in all. Record 2 is read before 3 and 4, so both its sides are known when
    // the thresholds are decoded.
    std::vector<SequenzaTrame::Passo> passi;
    // Each reply is decoded as the record's NByte bytes from position 0 and handed to the matching
    // side's handler.
    auto coppia = [&](Parametro& record, std::function<void(double)> salvato, std::function<void(double)> lavoro) {
        Parametro* r = &record;
        passi.push_back({RichiestaSalvato(*r), [r, salvato](const QString& risposta) {
                             salvato(double(ValoreRisposta(risposta, 0, r->NByte)));
                         }});
        passi.push_back({RichiestaLavoro(*r), [r, lavoro](const QString& risposta) {
                             lavoro(double(ValoreRisposta(risposta, 0, r->NByte)));
                         }});
    };
    for (int k = 0; k < 13; ++k)
        coppia(P(k), [this, k](double v) { SalvatoLetto(k, v); }, [this, k](double v) { LavoroLetto(k, v); });
    for (int i = 0; i < ZoneTabella; ++i) {
        Parametro* r = &ctx_.memoria.GiriResCO[i];
        coppia(
            *r,
            [r](double v) {
                r->ImpostoValore(0, v);
                r->Dato[2] = r->Dato[0];
            },
            // The table being edited starts from the values the unit works with.
            [r](double v) {
                r->ImpostoValore(1, v);
                r->Dato[2] = r->Dato[1];
            });
    }
    for (int i = 0; i < ZoneTabella; ++i) {
        Parametro* r = &ctx_.memoria.RPMZone[i];
        // RPMZone records are only kept, never shown; Ripristino sends their stored values back.
        coppia(*r, [r](double v) { r->ImpostoValore(0, v); }, [r](double v) { r->ImpostoValore(1, v); });
    }
    return passi;
}

// Records 5, 6 and 8 are speeds through the frequency conversion; record 12 comes in half-second
// counts, so raw 7 shows as 3.5.
double PaginaCutOff::Mostrato(int k, double grezzo)
{
    if (k == 5 || k == 6 || k == 8)
        return ConvertoFrequenza(grezzo);
    return k == 12 ? grezzo / 2 : grezzo;
}

void PaginaCutOff::SalvatoLetto(int k, double v)
{
    Parametro& r = P(k);
    switch (k) {
    case 2:
        // The list bytes go as index × 255: raw 255 gives index 1, raw 0 index 0; a byte that maps
        // to no entry records -1.
        r.ImpostoValore(0, Scelta(v / 255, sogliaTM_) < 0 ? -1 : v / 255);
        cutDef_[k]->setText(VoceLista(sogliaTM_, ConvertoNumero(r.Dato[0])));
        return;
    case 3:
    case 4:
        // The stored channel decides the scale: 1 is the throttle (Disp), anything else a pressure
        // (MAP); the stored unit labels of rows 3 and 4 follow.
        if (ConvertoNumero(P(2).Dato[0]) == 1) {
            r.ImpostoValore(0, Disp(v), v);
            umiDef_[233]->setText(Misura("MISURA.9"));
        } else {
            r.ImpostoValore(0, MAP(v), v);
            umiDef_[233]->setText(Misura("MISURA.7"));
        }
        umiDef_[234]->setText(umiDef_[233]->text());
        break;
    case 7: {
        // Outside VXA and EN the type is recorded as 1 whatever the unit replied.
        if (!VXAoEN()) {
            r.ImpostoValore(0, 1);
        } else {
            const int scelta = Scelta(v / 255, tipoCutOff_);
            r.ImpostoValore(0, scelta < 0 ? -1 : v / 255);
            MostroSalvati89(scelta);
        }
        cutDef_[k]->setText(VoceLista(tipoCutOff_, ConvertoNumero(r.Dato[0])));
        return;
    }
    case 10: {
        // Raw byte 0 means entry 1 (table on), any other byte entry 0; the stored table button is
        // shown only for entry 1.
        const int scelta = v == 0 ? 1 : 0;
        r.ImpostoValore(0, scelta, v);
        cutDef_[k]->setText(VoceLista(stepCut_, scelta));
        Mostro(resetCODef_, scelta != 0, scelta != 0);
        return;
    }
    default:
        r.ImpostoValore(0, Mostrato(k, v), v);
        break;
    }
    cutDef_[k]->setText(r.Dato[0]);
}

void PaginaCutOff::LavoroLetto(int k, double v)
{
    Parametro& r = P(k);
    switch (k) {
    case 2: {
        const int scelta = Scelta(v / 255, sogliaTM_);
        r.ImpostoValore(1, scelta < 0 ? -1 : v / 255);
        sogliaTM_->Scelgo(scelta);
        return;
    }
    case 3:
    case 4:
        // On the throttle the pair bound each other on the record scale: entry 3's value becomes
        // 4's minimum, exit 4's value becomes 3's maximum. With 10-bit resolution an entry of 400
        // gives exit 4 a tip from 401 upward.
        if (ConvertoNumero(P(2).Dato[1]) == 1) {
            // The partner's bound follows the value read, on the record scale.
            const int altro = k == 3 ? 4 : 3;
            if (k == 3)
                P(4).LimiteMin = v;
            else
                P(3).LimiteMax = v;
            const double m = Disp(k == 3 ? P(4).LimiteMax : P(3).LimiteMin);
            const double d = Disp(v);
            r.ImpostoValore(1, d, v);
            // The exit stays at least one count above the entry, as the check has it.
            valCut_[altro]->setToolTip(k == 3 ? Tra(P(4), d + 1, m) : Tra(P(3), m, d - 1));
        } else {
            r.ImpostoValore(1, MAP(v), v);
        }
        break;
    case 7:
        if (!VXAoEN()) {
            r.ImpostoValore(1, 1);
        } else {
            const int scelta = Scelta(v / 255, tipoCutOff_);
            r.ImpostoValore(1, scelta < 0 ? -1 : v / 255);
            tipoCutOff_->Scelgo(scelta);
        }
        return;
    case 10: {
        const int scelta = v == 0 ? 1 : 0;
        r.ImpostoValore(1, scelta, v);
        stepCut_->Scelgo(scelta);
        return;
    }
    default:
        r.ImpostoValore(1, Mostrato(k, v), v);
        break;
    }
    // Reached for every record but the lists, whose cases return early.
    valCut_[k]->setText(r.Dato[1]);
    // Pressures read bound each other as typed ones do, so that each tip says what the pair takes.
    if ((k == 3 || k == 4) && ConvertoNumero(P(2).Dato[1]) == 0)
        CasellaLasciata(k);
    // The speeds read bound each other as typed ones do.
    if (k == 1) {
        CasellaLasciata(0);
        CasellaLasciata(1);
    }
    // While the thresholds are read live their labels mirror the box text.
    if ((k == 3 || k == 4) && Tarato() && sogliaTM_->currentIndex() == 1)
        cutVis_[k]->setText(valCut_[k]->text());
}

bool PaginaCutOff::FineLettura()
{
    // The working grid's rows follow box 1 (the working over-rev speed) as text; the stored grid
    // follows stored record 1.
    griglia_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, valCut_[1]->text(), 2, TabellaZone::CutOff,
                                            ctx_.edizione, indici_));
    grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::CutOff,
                                               ctx_.edizione, indiciDef_));
    return true;
}

// ---- the page's reactions ---------------------------------------------------------------------

void PaginaCutOff::ImpostoSogliaTM(int tipo)
{
    // Index -1 (no entry) leaves captions, units and ranges as they are.
    if (tipo != 0 && tipo != 1)
        return;
    const auto testo = [&](const char* chiave) {
        return ctx_.settings.LeggoTesto(QStringLiteral("MessaP"), QString::fromLatin1(chiave));
    };
    didascalie_[233]->setText(testo(tipo == 0 ? "LABCO.7" : "LABCO.3"));
    didascalie_[234]->setText(testo(tipo == 0 ? "LABCO.8" : "LABCO.4"));
    umi_[233]->setText(Misura(tipo == 0 ? "MISURA.7" : "MISURA.9"));
    umi_[234]->setText(umi_[233]->text());
    // With a calibrated throttle the thresholds are read live, not typed.
    const bool dalVivo = tipo == 1 && Tarato();
    for (int k : {3, 4}) {
        Mostro(valCut_[k], !dalVivo, !dalVivo);
        Mostro(cutVis_[k], dalVivo, dalVivo);
        Parametro& r = P(k);
        // Each channel brings its own range; the tip shows the throttle's on the display scale and
        // the pressure's through TraMAP.
        const limiti::Campo campo = tipo == 0 ? limiti::SoglieCutOffMAP : limiti::SoglieTPS;
        r.LimiteMin = campo.minimo;
        r.LimiteMax = campo.massimo;
        valCut_[k]->setToolTip(tipo == 0 ? TraMAP(ctx_, r, r.LimiteMin, r.LimiteMax)
                                         : Tra(r, Disp(r.LimiteMin), Disp(r.LimiteMax)));
    }
}

void PaginaCutOff::AbilitoCutOff(int indice)
{
    if (indice != 0 && indice != 1)
        return;
    // Cut-off type 1 shows rows 8 and 9 with their units; type 0 hides them.
    for (int e : {238, 239})
        umi_[e]->setVisible(indice == 1);
    for (int k : {8, 9})
        Mostro(valCut_[k], indice == 1, indice == 1);
}

void PaginaCutOff::AbilitoResetCO(int indice)
{
    // Only entries 0 and 1 change the button; -1 leaves it as it was.
    if (indice == 0 || indice == 1)
        Mostro(resetCO_, indice == 1, indice == 1);
}

void PaginaCutOff::MostroSalvati89(int indice)
{
    if (indice != 0 && indice != 1)
        return;
    // The stored side of rows 8 and 9 follows the stored type the same way.
    for (QWidget* w : {static_cast<QWidget*>(cutDef_[8]), static_cast<QWidget*>(umiDef_[238]),
                       static_cast<QWidget*>(cutDef_[9]), static_cast<QWidget*>(umiDef_[239])})
        w->setVisible(indice == 1);
}

void PaginaCutOff::CasellaLasciata(int k)
{
    // The box's value as typed, on the shown scale.
    const double y = valCut_[k]->Valore();
    if (k == 0 || k == 1) {
        // The speeds share one range, from the idle exit speed to the over-rev threshold.
        valCut_[1 - k]->setToolTip(LegoCoppia(P(1 - k), P(k), k == 1, y, y));
        return;
    }
    // Only thresholds go further, and not while they are read live on a calibrated throttle.
    if ((k != 3 && k != 4) || (sogliaTM_->currentIndex() != 0 && Tarato()))
        return;
    // A pressure bounds its partner as typed, a throttle position on the record scale.
    if (sogliaTM_->currentIndex() != 1) {
        valCut_[7 - k]->setToolTip(
            LegoCoppiaMAP(ctx_, P(7 - k), P(k), k == 3, y, Voce(k, Fonte::Controlli).grezzo, true));
    } else if (k == 3) {
        // The exit stays at least one count above the entry, as the check has it.
        Parametro& r = P(4);
        // Typed 100 on 8-bit resolution: 4's minimum becomes Rec(100) on the record scale, while
        // the tip shows 101 on the shown one.
        r.LimiteMin = Rec(y);
        valCut_[4]->setToolTip(Tra(r, y + 1, Disp(r.LimiteMax)));
    } else {
        Parametro& r = P(3);
        r.LimiteMax = Rec(y);
        valCut_[3]->setToolTip(Tra(r, Disp(r.LimiteMin), y - 1));
    }
}

// ---- tables -----------------------------------------------------------------------------------

Parametro* PaginaCutOff::RecordRiga(int riga) const
{
    // Which GiriResCO record a working grid row edits; rows without one give null and are skipped
    // by the check.
    return RecordRigaZone(ctx_.memoria.GiriResCO, *griglia_, VXAoEN(), indici_, riga);
}

void PaginaCutOff::ResetCO_Click()
{
    // The rows are rebuilt from box 1 before showing, so the table follows an over-rev speed typed
    // since the read.
    griglia_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, valCut_[1]->text(), 2, TabellaZone::CutOff,
                                            ctx_.edizione, indici_));
    griglia_->MostroPresso(resetCO_, true);
    Affianco(griglia_, grigliaDef_);
}

void PaginaCutOff::ResetCODef_Click()
{
    grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::CutOff,
                                               ctx_.edizione, indiciDef_));
    grigliaDef_->MostroPresso(resetCODef_, false);
    Affianco(griglia_, grigliaDef_);
}

void PaginaCutOff::NascondoTabelle()
{
    griglia_->Nascondo();
    grigliaDef_->Nascondo();
}

bool PaginaCutOff::Esc()
{
    // Esc is taken only when a table is open; otherwise the caller handles it.
    if (!griglia_->isVisible() && !grigliaDef_->isVisible())
        return false;
    NascondoTabelle();
    return true;
}

QAbstractButton* PaginaCutOff::TastoFunzione(int tasto)
{
    if (tasto == Qt::Key_F6)
        return resetCO_;
    if (tasto == Qt::Key_F7)
        return resetCODef_;
    return nullptr;
}

// ---- the check --------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaCutOff::Controllo()
{
    // Tests run in a fixed order and the first failure names the control that gets the focus, so
    // reordering changes which error the user sees.
    const QString chiave = ChiaveControllo();
    auto x = [this](int k) { return valCut_[k]->Valore(); };
    // Records 5, 6 and 8 are speeds.
    auto fuori = [this](int k, double v) {
        // Speeds are judged by limiti::VelocitaRifiutata, the others by the record's plain range.
        return k == 5 || k == 6 || k == 8 ? limiti::VelocitaRifiutata(P(k), v) : v < P(k).LimiteMin || v > P(k).LimiteMax;
    };
    // A list with no item is refused: its value has no frame form.
    auto listaFuori = [&](const ListaScelta* l, int k) { return l->currentIndex() < 0 || fuori(k, l->currentIndex()); };

    // A box outside the range its pair shares is refused before the pair's order.
    if (QWidget* w = FuoriComune(valCut_[1], valCut_[0], {P(1).LimiteMin, P(0).LimiteMax}))
        return {false, w, chiave};
    // Box 0 is the upper speed: 0 = 9000 with 1 = 9500 flags box 0.
    if (x(0) > P(0).LimiteMax || x(1) > x(0))
        return {false, valCut_[0], chiave};
    if (x(1) < P(1).LimiteMin || x(0) < x(1))
        return {false, valCut_[1], chiave};
    if (listaFuori(sogliaTM_, 2))
        return {false, sogliaTM_, chiave};
    const int tipo = sogliaTM_->currentIndex();
    // Thresholds are tested only when typed: on a calibrated throttle they are read live and never
    // sent.
    if (tipo == 0 || !Tarato()) {
        const auto scala = [&](double v) { return tipo == 1 ? Disp(v) : v; };
        // The common range runs from 3's minimum to 4's maximum, on the throttle through Disp.
        const double lo = scala(P(3).LimiteMin), hi = scala(P(3).LimiteMax), hi4 = scala(P(4).LimiteMax);
        const limiti::Campo comune{lo, hi4};
        if (QWidget* w = FuoriComune(valCut_[3], valCut_[4], comune))
            return {false, w, chiave};
        // A pressure the sensor's calibration does not read says so.
        if (QWidget* w = tipo == 0 ? FuoriComune(valCut_[3], valCut_[4], ComunePressioni(ctx_, comune)) : nullptr)
            return {false, w, QStringLiteral("CTRLPRESSIONE")};
        if (x(3) < lo || x(3) > hi)
            return {false, valCut_[3], chiave};
        // Exit must be at least one count above entry: entry 50 refuses an exit of 50.
        if (x(3) + 1 > x(4) || x(4) > hi4)
            return {false, valCut_[4], chiave};
        // Two figures apart may still go out as one count, which the page shows back as one figure.
        if (tipo == 0 && !MAPInOrdine(ctx_, Voce(3, Fonte::Controlli).grezzo, Voce(4, Fonte::Controlli).grezzo, true))
            return {false, valCut_[4], chiave};
    }
    if (fuori(5, x(5)))
        return {false, valCut_[5], chiave};
    // Every row the edition shows is checked, as in the offline editor.
    if (VXAoEN() && fuori(6, x(6)))
        return {false, valCut_[6], chiave};
    if (VXAoEN()) {
        if (listaFuori(tipoCutOff_, 7))
            return {false, tipoCutOff_, chiave};
        if (tipoCutOff_->currentIndex() == 1) {
            for (int k : {8, 9})
                if (fuori(k, x(k)))
                    return {false, valCut_[k], chiave};
        } else {
            // Hidden by the type yet still sent from their boxes: a pasted minus would go
            // out in two's complement (the unit never gives a negative here).
            for (int k : {8, 9})
                if (x(k) < 0)
                    return {false, valCut_[k], chiave};
        }
    }
    if (listaFuori(stepCut_, 10))
        return {false, stepCut_, chiave};
    if (fuori(11, x(11)))
        return {false, valCut_[11], chiave};
    // Any step entry other than 0 tests every grid row; a bad cell reopens the table on that cell.
    if (stepCut_->currentIndex() != 0) {
        for (int riga = 1; riga < griglia_->Righe(); ++riga) {
            const Parametro* r = RecordRiga(riga);
            const double v = ConvertoNumero(griglia_->Testo(riga, 2));
            if (r && (v < r->LimiteMin || v > r->LimiteMax)) {
                ResetCO_Click();
                griglia_->Cella(riga, 2);
                return {false, griglia_, chiave};
            }
        }
    }
    // A time in half seconds: a typed fraction that is no half would be sent rounded, in the
    // EN edition too, which shows the box without testing its range.
    if ((ctx_.edizione.VersioneVXA && fuori(12, x(12))) || !MezziSecondiInteri(x(12)))
        return {false, valCut_[12], chiave};
    return {};
}

QString PaginaCutOff::ChiaveControllo() const
{
    return QStringLiteral("CTRLCUTOFF");
}

QWidget* PaginaCutOff::ControlloDi(int controllo)
{
    // The control number carried in a write voice back to its widget; value() gives null for a
    // number with no box.
    switch (controllo) {
    case 2:
        return sogliaTM_;
    case 7:
        return tipoCutOff_;
    case 10:
        return stepCut_;
    default:
        return valCut_.value(controllo);
    }
}

// ---- writing ----------------------------------------------------------------------------------

bool PaginaCutOff::SoglieEscluse(double tipo) const
{
    // The thresholds leave the queues when they are on the throttle (any channel but 0) and it is
    // calibrated.
    return tipo != 0 && Tarato();
}

CodaScrittura::Voce PaginaCutOff::Voce(int k, Fonte fonte)
{
    Parametro* r = &P(k);
    const bool controlli = fonte == Fonte::Controlli;
    auto indice = [&](const ListaScelta* l) { return controlli ? double(l->currentIndex()) : ConvertoNumero(r->Dato[0]); };
    const double v = controlli && valCut_.contains(k) ? valCut_[k]->Valore() : ConvertoNumero(r->Dato[0]);
    switch (k) {
    case 2: {
        const double i = indice(sogliaTM_);
        // Index 1 goes out as 255, index 0 as 0; -1 from an empty list would go as -255, which the
        // check refuses first.
        return {r, i * 255, i, k};
    }
    case 3:
    case 4: {
        const int lato = controlli ? 1 : 0;
        const double tipo = controlli ? sogliaTM_->currentIndex() : ConvertoNumero(P(2).Dato[0]);
        // A pressure goes out through MAPGrezzo, a throttle position through Rec.
        const double convertito = tipo == 0 ? pagine::MAPGrezzo(ctx_, v) : Rec(v);
        // An untouched value goes back as it came, but only on the type it was shown by: after
        // a switch of type the same figure means another thing.
        if (tipo != ConvertoNumero(P(2).Dato[lato]))
            return {r, convertito, v, k};
        const bool digitata = controlli && valCut_.value(k) && valCut_.value(k)->Digitata();
        const auto tenuto = tipo == 0 ? pagine::MAPTenuto(ctx_, *r, lato, v, digitata) : r->GrezzoDi(lato, v);
        return {r, tenuto.value_or(convertito), v, k};
    }
    case 5:
    case 8:
        return {r, FrequenzaGrezza(*r, controlli ? 1 : 0, v), v, k};
    case 6: {
        // Only the VXA edition sends the box; the others keep the stored value.
        const bool casella = controlli && ctx_.edizione.VersioneVXA;
        const double f = casella ? v : ConvertoNumero(r->Dato[0]);
        return {r, FrequenzaGrezza(*r, casella ? 1 : 0, f), f, k};
    }
    case 7: {
        if (controlli && !VXAoEN())
            return {r, 255, 1, k};
        const double i = indice(tipoCutOff_);
        return {r, i * 255, i, k};
    }
    case 10: {
        // Any byte but 00 means the table is off: while the list shows the entry the unit's
        // byte gave, that byte goes back as it came (it shares its word with the cut-off type).
        const double i = indice(stepCut_);
        // If GrezzoDi holds the unit's byte for this entry that byte goes; otherwise entry 0 sends
        // 255 and entry 1 sends 0.
        return {r, r->GrezzoDi(controlli ? 1 : 0, i).value_or(i == 0 ? 255.0 : 0.0), i, k};
    }
    case 12:
        // Half seconds: 3.5 goes out as 7.
        return {r, v * 2, v, k};
    default:
        return {r, v, v, k};
    }
}

std::vector<double> PaginaCutOff::ValoriTabella(bool inUso) const
{
    // ValoriZone gets inUso to pick between the grid's values and the records'.
    return ValoriZone(ctx_.memoria.GiriResCO, *griglia_, VXAoEN(), indici_, inUso);
}

// Sixteen voices with control -1, so Confermata skips them; with memorizza the same voices also go
// to the EEPROM.
void PaginaCutOff::Tabella(CodaScrittura& coda, const std::vector<double>& valori, bool memorizza)
{
    std::vector<CodaScrittura::Voce> voci;
    for (int i = 0; i < ZoneTabella; ++i)
        voci.push_back({&ctx_.memoria.GiriResCO[i], valori[i], valori[i], -1});
    coda.BloccoW(voci);
    if (memorizza)
        coda.BloccoEEPROM(voci, Aggiorna::Salvato);
}

// Each record goes to working memory; with memorizza it also goes to the EEPROM, marked to update
// the stored side.
CodaScrittura PaginaCutOff::Coda(Fonte fonte, bool memorizza, bool zone)
{
    CodaScrittura coda;
    const bool controlli = fonte == Fonte::Controlli;
    const double tipo = controlli ? sogliaTM_->currentIndex() : ConvertoNumero(P(2).Dato[0]);
    for (int k = 0; k < 13; ++k) {
        if ((k == 3 || k == 4) && SoglieEscluse(tipo))
            continue;
        coda.W(Voce(k, fonte));
        if (!memorizza)
            continue;
        // Records 10 and 7 share one word of the internal EEPROM: one frame carries both.
        if (k == 7 || k == 10)
            coda.BloccoEEPROM({Voce(10, fonte), Voce(7, fonte)}, Aggiorna::Salvato, true);
        else
            coda.EEPROM(Voce(k, fonte), Aggiorna::Salvato);
    }
    // Only Ripristino sets zone: every RPMZone record's stored value goes back to working memory.
    if (zone) {
        for (Parametro& r : ctx_.memoria.RPMZone) {
            const double v = ConvertoNumero(r.Dato[0]);
            coda.W({&r, v, v, -1});
        }
    }
    // The grid's values are used only from the controls with the step list on an entry that turns
    // the table on; otherwise ValoriTabella gets false.
    const int passo = stepCut_->currentIndex();
    Tabella(coda, ValoriTabella(controlli && (memorizza ? passo != 0 : passo > 0)), memorizza);
    return coda;
}

CodaScrittura PaginaCutOff::Modificati()
{
    return Coda(Fonte::Controlli, false, false);
}

CodaScrittura PaginaCutOff::Iniziali()
{
    return Coda(Fonte::Salvati, false, false);
}

CodaScrittura PaginaCutOff::Memorizzo()
{
    return Coda(Fonte::Controlli, true, false);
}

CodaScrittura PaginaCutOff::Ripristino()
{
    return Coda(Fonte::Salvati, false, true);
}

bool PaginaCutOff::LavoroDiversoDaSalvato()
{
    // Live thresholds and, outside VXA, record 12 are left out of the comparison.
    const bool soglieDalVivo = Tarato() && ConvertoNumero(P(2).Dato[1]) != 0;
    for (int k = 0; k < 13; ++k) {
        if (((k == 3 || k == 4) && soglieDalVivo) || (k == 12 && !ctx_.edizione.VersioneVXA))
            continue;
        if (ConvertoNumero(P(k).Dato[1]) != ConvertoNumero(P(k).Dato[0]))
            return true;
    }
    // Table records are compared only when stored record 9 is above zero.
    if (ConvertoNumero(P(9).Dato[0]) > 0)
        for (const Parametro& r : ctx_.memoria.GiriResCO)
            if (ConvertoNumero(r.Dato[1]) != ConvertoNumero(r.Dato[0]))
                return true;
    return false;
}

bool PaginaCutOff::ModificatiNonApplicati()
{
    // Compares controls with the working side; lists compare by index, so a list at -1 counts as
    // changed against a read entry.
    const bool soglieDalVivo = Tarato() && sogliaTM_->currentIndex() != 0;
    for (int k = 0; k < 13; ++k) {
        if (((k == 3 || k == 4) && soglieDalVivo) || (k == 11 && !ctx_.edizione.VersioneVXA) ||
            (k == 7 && !VXAoEN()))
            continue;
        double v;
        if (k == 2)
            v = sogliaTM_->currentIndex();
        else if (k == 7)
            v = tipoCutOff_->currentIndex();
        else if (k == 10)
            v = stepCut_->currentIndex();
        else
            v = valCut_[k]->Valore();
        if (v != ConvertoNumero(P(k).Dato[1]))
            return true;
    }
    // Table cells count only with the step list on entry 1.
    if (stepCut_->currentIndex() <= 0)
        return false;
    for (int riga = 1; riga < griglia_->Righe(); ++riga) {
        const Parametro* r = RecordRiga(riga);
        if (r && ConvertoNumero(griglia_->Testo(riga, 2)) != ConvertoNumero(r->Dato[1]))
            return true;
    }
    return false;
}

void PaginaCutOff::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    for (const ValoreTrasmesso& v : trama.valori) {
        const int k = v.controllo;
        if (k < 0)
            continue;
        // A working-memory ack clears the control's red mark; only stored acks change what the
        // stored column shows.
        if (trama.aggiorna == Aggiorna::Lavoro) {
            ImpostoRosso(ControlloDi(k), false);
            continue;
        }
        if (trama.aggiorna != Aggiorna::Salvato)
            continue;
        const double valore = ConvertoNumero(v.testo);
        switch (k) {
        case 2:
            cutDef_[k]->setText(VoceLista(sogliaTM_, valore));
            break;
        case 7:
            cutDef_[k]->setText(VoceLista(tipoCutOff_, valore));
            if (VXAoEN())
                MostroSalvati89(int(toInteger(valore)));
            break;
        case 10:
            cutDef_[k]->setText(VoceLista(stepCut_, valore));
            // Stored step entry 1 shows the stored table button.
            Mostro(resetCODef_, valore != 0, valore != 0);
            break;
        default:
            cutDef_[k]->setText(v.testo);
            if (k == 3 || k == 4)
                for (int e : {233, 234})
                    umiDef_[e]->setText(umi_[e]->text());
            break;
        }
    }
}

bool PaginaCutOff::FineScrittura(int codice)
{
    // After a store the stored grid is rebuilt from the stored speed; otherwise true only while
    // the thresholds are read live.
    if (codice == codice::MemorizzoMessaP) {
        grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::CutOff,
                                                   ctx_.edizione, indiciDef_));
        return true;
    }
    return sogliaTM_->currentIndex() == 1 && Tarato();
}

// ---- the live poll ------------------------------------------------------------------------------

std::vector<SequenzaTrame::Passo> PaginaCutOff::LetturaTPS()
{
    std::vector<SequenzaTrame::Passo> passi;
    // Nothing to poll unless the throttle is calibrated and chosen as the threshold channel.
    if (!Tarato() || sogliaTM_->currentIndex() != 1)
        return passi;
    for (int k : {3, 4}) {
        passi.push_back({RichiestaLavoro(P(k)), [this, k](const QString& risposta) {
                             Parametro& r = P(k);
                             const double grezzo = double(ValoreRisposta(risposta, 0, r.NByte));
                             // The live reply is taken as the working value on the display scale
                             // and shown in the live label.
                             r.ImpostoValore(1, Disp(grezzo), grezzo);
                             cutVis_[k]->setText(r.Dato[1]);
                             // The stored column follows only on the stored threshold's own
                             // scale: stored pressures stay what the unit keeps, for F2 and
                             // the restore on leaving.
                             if (ConvertoNumero(P(2).Dato[0]) != 0) {
                                 r.ImpostoValore(0, Disp(grezzo), grezzo);
                                 cutDef_[k]->setText(r.Dato[0]);
                             }
                             // The working column now shows what the unit works with.
                             ImpostoRosso(intestazioni_[0], true);
                             ImpostoRosso(intestazioni_[1], false);
                         }});
    }
    return passi;
}

} // namespace torvex
