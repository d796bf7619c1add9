/*
 * Full-load tuning page: it builds a grid of fourteen rows of captions, unit labels, value boxes
 * and three choice lists, plus buttons that open floating zone and lambda-map tables, and fills
 * them from a read sequence of working then stored values. Each reply passes through Mostrato into
 * the record's working (Dato[1]) or stored (Dato[0]) text and into the matching control or stored
 * label. Controllo checks the typed figures in a fixed order. Coda turns controls or stored texts
 * into write frames through Voce and DalControllo, and Confermata updates the stored side once
 * frames are confirmed. The VXA and EN edition flags decide which rows, list items and tables
 * exist.
 */
#include "tuning/PaginaPienoCarico.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace torvex {

using namespace pagine;

namespace {

// Thirteen records, PienoCarico[0..12], spread over fourteen rows because row 10 holds the two
// reset-table buttons instead of a record.
constexpr int Parametri = 13;
constexpr int Righe = 14;
// Label numbers are 50 plus the row, so the keys 55, 58, 62 and 63 used later mean rows 5, 8, 12
// and 13, which carry records 5, 8, 11 and 12.
constexpr int PrimaEtichetta = 50;
// The reset table has sixteen zones of one byte each, read and written as a single 16-byte block;
// the lambda map has eight rpm rows.
constexpr int ZoneTabella = 16;
constexpr int RigheMappa = 8;

// The parameter of row n (row 10 carries the reset-table buttons).
int ParametroRiga(int n)
{
    // Rows below 10 map one to one; rows after it shift down by one. For example, row 11 gives
    // record 10 and row 13 gives record 12.
    return n < 10 ? n : n == 10 ? -1 : n - 1;
}

// The unit key of row n (section "MISURE"), null for none.
const char* MisuraRiga(int n)
{
    // Rows 4, 6, 7, 9, 10 and 11 return null, so they get no unit labels. The three list rows
    // among them use the unit columns for the list itself.
    switch (n) {
    case 0:
    case 1:
    case 8:
        return "MISURA.4";
    case 2:
    case 3:
        return "MISURA.7";
    case 5:
        return "MISURA.3";
    case 12:
    case 13:
        return "MISURA.9";
    default:
        return nullptr;
    }
}

// Takes a record index, not a row. Records 4, 9 and 10 are shown by a ListaScelta and carry an
// item index; every other record uses a CasellaValore.
bool Lista(int k)
{
    return k == 4 || k == 9 || k == 10;
}

// Tells `entrata` of every watched control that takes the focus within the window, however it
// came (a click, Tab, a function key). The focus coming back with the window (a message box
// closed, a menu left) moves nothing: a table a page check opened behind that box stays.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(std::function<void(const QObject*)> entrata)
        : entrata_(std::move(entrata))
    {
    }

    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        // Only FocusIn is looked at. Returning false below lets every event, including this one,
        // still reach the button.
        if (evento->type() == QEvent::FocusIn) {
            const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                entrata_(oggetto);
        }
        return false;
    }

private:
    std::function<void(const QObject*)> entrata_;
};

} // namespace

PaginaPienoCarico::PaginaPienoCarico(ContestoPagina& contesto)
    : PaginaMessaP(contesto, pagina::PienoCarico)
{
}

PaginaPienoCarico::~PaginaPienoCarico()
{
    // The four tables, the three lists and every value box are each passed to Scollego before the
    // page goes.
    Scollego({griglia_, grigliaDef_, lambda_, lambdaDef_});
    Scollego({gestStep_, tipoMappa_, pcFunz_});
    Scollego(valPC_.values());
}

// ---- helpers -------------------------------------------------------------------------------

Parametro& PaginaPienoCarico::P(int k) const
{
    // k must be 0..12. The same record backs the box or list, its stored label and every write
    // frame of that row.
    return ctx_.memoria.PienoCarico[k];
}

bool PaginaPienoCarico::VXA() const
{
    return ctx_.edizione.VersioneVXA;
}

bool PaginaPienoCarico::VXAoEN() const
{
    return ctx_.edizione.VersioneVXA || ctx_.edizione.VersioneEN;
}

QString PaginaPienoCarico::Testo(const QString& chiave) const
{
    return ctx_.settings.LeggoTesto(QStringLiteral("MessaP"), chiave);
}

// ---- set-up ---------------------------------------------------------------------------------

void PaginaPienoCarico::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    const ProgramSettings& st = ctx_.settings;
    // Row 0 holds the working and stored headings, which span the value and unit columns of each
    // side.
    auto* griglia = new QGridLayout(cornice);
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);
    // The tooltip shows the function key that TastoFunzione maps to the button. No auto-default,
    // so Enter pressed in a box does not click it.
    auto tasto = [&](const char* nome, const QString& testo, const char* funzione) {
        auto* t = new QPushButton(testo, cornice);
        t->setObjectName(QString::fromLatin1(nome));
        t->setToolTip(QString::fromLatin1(funzione));
        t->setAutoDefault(false);
        t->setDefault(false);
        return t;
    };

    // Grid row counter, kept apart from n: a row hidden for the edition does not advance it, so
    // the next row takes the same grid row.
    int posizione = 1;
    for (int n = 0; n < Righe; ++n) {
        const int e = PrimaEtichetta + n;
        const int k = ParametroRiga(n);
        QList<QWidget*> controlli;
        QLabel* didascalia = Etichetta(cornice, Nome("LabMP", e), Testo(QStringLiteral("LABPC.%1").arg(n)));
        didascalie_[e] = didascalia;
        griglia->addWidget(didascalia, posizione, 0);
        controlli << didascalia;
        if (const char* misura = MisuraRiga(n)) {
            umi_[e] = Etichetta(cornice, Nome("Umi", e), Misura(ctx_, misura));
            umiDef_[e] = Etichetta(cornice, Nome("UmiDef", e), Misura(ctx_, misura));
            griglia->addWidget(umi_[e], posizione, 2);
            griglia->addWidget(umiDef_[e], posizione, 4);
            controlli << umi_[e] << umiDef_[e];
        }
        // Only row 10 gets here. Both buttons start hidden; AbilitoResetPC and SalvatiResetPC show
        // them when the map type is not item 0.
        if (k < 0) {
            resetPC_ = tasto("ResetPC", Testo(QStringLiteral("SOGLIELAM.0")), "F6");
            resetPCDef_ = tasto("ResetPCDef", Testo(QStringLiteral("SOGLIELAM.1")), "F7");
            QObject::connect(resetPC_, &QPushButton::clicked, resetPC_, [this] { ResetPC_Click(); });
            QObject::connect(resetPCDef_, &QPushButton::clicked, resetPCDef_, [this] { ResetPCDef_Click(); });
            griglia->addWidget(resetPC_, posizione, 1, 1, 2);
            griglia->addWidget(resetPCDef_, posizione, 3, 1, 2);
            Mostro(resetPC_, false);
            Mostro(resetPCDef_, false);
            ++posizione;
            continue;
        }
        // Every record row has a stored-value label in column 3, keyed by record index in pcDef_.
        QLabel* def = Etichetta(cornice, Nome("PCDef", k));
        StileSalvato(def);
        pcDef_[k] = def;
        griglia->addWidget(def, posizione, 3);
        controlli << def;
        if (Lista(k)) {
            auto* lista = new ListaScelta(P(k), false, cornice);
            lista->entrata = [this] { NascondoTabelle(); };
            // A list row has no unit: the list takes its place too.
            griglia->addWidget(lista, posizione, 1, 1, 2);
            controlli << lista;
            if (k == 4) {
                lista->setObjectName(QStringLiteral("GestStep"));
                // Choosing the step mode first shows or hides rows 5-8 and the function list, then
                // re-applies the pair-or-map choice with the function list's current item.
                lista->scelta = [this](int indice) {
                    AbilitoPannelloPC(indice);
                    ImpostoPannelloPC(indice, pcFunz_->currentIndex());
                };
                gestStep_ = lista;
            } else if (k == 9) {
                lista->setObjectName(QStringLiteral("TipoMappa"));
                lista->scelta = [this](int indice) { AbilitoResetPC(indice); };
                tipoMappa_ = lista;
            } else {
                lista->setObjectName(QStringLiteral("PCFunz"));
                lista->scelta = [this](int indice) { ImpostoPannelloPC(gestStep_->currentIndex(), indice); };
                pcFunz_ = lista;
            }
        } else {
            // Only digits: every value of the page is whole.
            auto* box = new CasellaValore(P(k), k, LunghezzaDato, false, {}, cornice);
            box->setObjectName(Nome("ValPC", k));
            box->entrata = [this](int) { NascondoTabelle(); };
            box->uscita = [this](int indice) { CasellaLasciata(indice); };
            // Room for LunghezzaDato plus two zero glyphs and 8 px. The stored label gets the same
            // width so both columns line up.
            const int larghezza = box->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
            box->setFixedWidth(larghezza);
            def->setFixedWidth(larghezza);
            valPC_[k] = box;
            griglia->addWidget(box, posizione, 1);
            controlli << box;
        }
        // Row 12 carries record 11. The buttons share the grid row with the lean box and its
        // stored label, and ImpostoPannelloPC shows one or the other.
        if (n == 12) {
            // The map buttons stand in the place of the lean threshold and its stored value.
            tastoMappa_ = tasto("TastoMappa", Testo(QStringLiteral("TASTOMAPPA.0")), "F8");
            tastoMappaDef_ = tasto("TastoMappaDef", Testo(QStringLiteral("TASTOMAPPA.1")), "F9");
            QObject::connect(tastoMappa_, &QPushButton::clicked, tastoMappa_, [this] { TastoMappa_Click(); });
            QObject::connect(tastoMappaDef_, &QPushButton::clicked, tastoMappaDef_, [this] { TastoMappaDef_Click(); });
            griglia->addWidget(tastoMappa_, posizione, 1, 1, 2);
            griglia->addWidget(tastoMappaDef_, posizione, 3, 1, 2);
            Mostro(tastoMappa_, false);
            Mostro(tastoMappaDef_, false);
        }
        // The base edition has no self-adaptation rows and no lambda control choice.
        if (VXAoEN() || !((n >= 5 && n <= 8) || n == 11)) {
            ++posizione;
        } else {
            for (QWidget* w : controlli)
                Mostro(w, false);
        }
    }
    // The stretch below the last used row keeps the rows packed at the top.
    griglia->setRowStretch(posizione, 1);

    // The lists.
    auto voci = [&](ListaScelta* lista, const char* sezione, std::initializer_list<int> tipi) {
        lista->clear();
        for (int t : tipi)
            lista->addItem(st.LeggoTesto(QString::fromLatin1(sezione), QStringLiteral("TIPO.%1").arg(t)));
        lista->setCurrentIndex(-1);
    };
    if (VXA())
        voci(gestStep_, "GESTSTEP", {0, 1, 2});
    else
        voci(gestStep_, "GESTSTEP", {3, 2});
    if (VXAoEN())
        voci(tipoMappa_, "TIPOMAPPA", {0, 1, 2, 3});
    else
        voci(tipoMappa_, "TIPOMAPPA", {0, 1});
    voci(pcFunz_, "PCFUNZ", {0, 1});

    // Values blank (lists at no item) until the read fills them; range tips from the limits.
    for (int k = 0; k < Parametri; ++k) {
        Parametro& r = P(k);
        if (Lista(k)) {
            r.Dato[0] = TestoValore(-1, r.Formato);
        } else {
            r.Dato[0] = QString(LunghezzaDato, u' ');
            valPC_[k]->setToolTip(k == 2 || k == 3 ? TraMAP(ctx_, r, r.LimiteMin, r.LimiteMax)
                                                   : IntervalloValori(r));
        }
        r.Dato[1] = r.Dato[0];
    }
    // Zone records on both sides are blanked too, so tables built before the read shows nothing
    // stale.
    for (int i = 0; i < ZoneTabella; ++i)
        for (Parametro* r : {&ctx_.memoria.GiriResPC[i], &ctx_.memoria.RPMZone[i]})
            r->Dato[0] = r->Dato[1] = QString(LunghezzaDato, u' ');

    // The tables float over the window (they may reach past the page), hidden until opened.
    QWidget* sopra = cornice->parentWidget() ? cornice->parentWidget() : cornice;
    // In the working table column 2 is headed RESCO.3, while the stored table keeps RESCO.2. Its
    // cells resolve to records through RecordRiga and indici_.
    griglia_ = GrigliaZoneLavoro(sopra, [this](int riga) { return RecordRiga(riga); }, VXAoEN());
    grigliaDef_ = new GrigliaTabella(3, 3, GrigliaTabella::Avanzo::LungoRiga, sopra);
    grigliaDef_->setObjectName(QStringLiteral("Giri_ResCODef"));
    for (int c = 0; c < 3; ++c) {
        griglia_->ImpostoTesto(0, c, Testo(QStringLiteral("RESCO.%1").arg(c == 2 ? 3 : c)));
        grigliaDef_->ImpostoTesto(0, c, Testo(QStringLiteral("RESCO.%1").arg(c)));
    }

    lambda_ = new GrigliaTabella(3, 1, GrigliaTabella::Avanzo::LungoRiga, sopra);
    lambda_->setObjectName(QStringLiteral("Giri_Lambda"));
    // Only rows 1..8 and columns 1 and 2 resolve, to TabPC(riga-1, colonna). The heading row and
    // the rpm column return null.
    lambda_->record = [this](int riga, int colonna) -> const Parametro* {
        return riga >= 1 && riga <= RigheMappa && colonna >= 1 ? &ctx_.memoria.TabPC(riga - 1, colonna) : nullptr;
    };
    lambdaDef_ = new GrigliaTabella(3, 3, GrigliaTabella::Avanzo::LungoRiga, sopra);
    lambdaDef_->setObjectName(QStringLiteral("Giri_LambdaDef"));
    // Eight empty rows of three cells give both map tables their size before any read fills them.
    const QList<QStringList> vuote(RigheMappa, QStringList(3, QString()));
    for (GrigliaTabella* g : {lambda_, lambdaDef_}) {
        for (int c = 0; c < 3; ++c)
            g->ImpostoTesto(0, c, Testo(QStringLiteral("GIRILAMBDA.%1").arg(c)));
        g->ImpostoRighe(vuote);
    }
    // Each column wide enough for its heading.
    for (GrigliaTabella* g : {griglia_, grigliaDef_, lambda_, lambdaDef_}) {
        for (int c = 0; c < 3; ++c)
            g->setColumnWidth(c, std::max(g->columnWidth(c), g->fontMetrics().horizontalAdvance(g->Testo(0, c)) + 16));
        g->Nascondo();
    }
    // Only the VXA edition offers the lambda map.
    if (VXA())
        SpazioCoppie(griglia, {{griglia_, grigliaDef_}, {lambda_, lambdaDef_}});
    else
        SpazioCoppie(griglia, {{griglia_, grigliaDef_}});

    // At most one family of tables is open: a table button reached by Tab closed nothing and
    // left both families over the page. A click still opens its own table as before.
    focusWatch_ = std::make_unique<FocusWatch>([this](const QObject* tasto) { TastoEntrato(tasto); });
    for (QPushButton* t : {resetPC_, resetPCDef_, tastoMappa_, tastoMappaDef_})
        t->installEventFilter(focusWatch_.get());
}

std::vector<SequenzaTrame::Passo> PaginaPienoCarico::LetturaIniziale()
{
    // Each pair of steps asks for the working value and then the stored one, so a record's stored
    // callback always runs after its working one.
    std::vector<SequenzaTrame::Passo> passi;
    // Working value first, then the stored one; a block reads `conteggio` bytes.
    auto coppia = [&](Parametro& record, int conteggio, std::function<void(const QString&)> lavoro,
                      std::function<void(const QString&)> salvato) {
        passi.push_back({RichiestaLavoro(record, conteggio), std::move(lavoro)});
        passi.push_back({RichiestaSalvato(record, conteggio), std::move(salvato)});
    };
    // Records are read in ascending order. LavoroLetto and SalvatoLetto depend on this: record 1's
    // read refreshes the 0-1 pair, and record 10's stored reply uses record 4's stored value.
    for (int k = 0; k < Parametri; ++k) {
        const int n = P(k).NByte;
        coppia(
            P(k), n, [this, k, n](const QString& r) { LavoroLetto(k, double(ValoreRisposta(r, 0, n))); },
            [this, k, n](const QString& r) { SalvatoLetto(k, double(ValoreRisposta(r, 0, n))); });
    }
    // The reset table in one block of 16 bytes: the edits start from the working values.
    Parametro* giri = ctx_.memoria.GiriResPC;
    coppia(
        giri[0], ZoneTabella,
        [giri](const QString& r) {
            for (int j = 0; j < ZoneTabella; ++j) {
                giri[j].ImpostoValore(1, double(ValoreRisposta(r, j, 1)));
                giri[j].Dato[2] = giri[j].Dato[1];
            }
        },
        [giri](const QString& r) {
            for (int j = 0; j < ZoneTabella; ++j)
                giri[j].ImpostoValore(0, double(ValoreRisposta(r, j, 1)));
        });
    // Each rpm zone is a separate request of its own NByte width.
    for (Parametro& zona : ctx_.memoria.RPMZone) {
        Parametro* z = &zona;
        coppia(
            zona, zona.NByte, [z](const QString& r) { z->ImpostoValore(1, double(ValoreRisposta(r, 0, z->NByte))); },
            [z](const QString& r) { z->ImpostoValore(0, double(ValoreRisposta(r, 0, z->NByte))); });
    }
    // The base edition has no lambda map, so its read ends after the zones.
    if (!VXAoEN())
        return passi;

    // The lambda map: column 0 (the rpm rows) unconverted, columns 1 and 2 on the display scale.
    auto cella = [this](int lato, int riga, int colonna, double grezzo) {
        Parametro& r = ctx_.memoria.TabPC(riga, colonna);
        r.ImpostoValore(lato, colonna == 0 ? grezzo : LamDisp(ctx_, grezzo), grezzo);
        (lato == 1 ? lambda_ : lambdaDef_)->ImpostoTesto(riga + 1, colonna, r.Dato[lato]);
    };
    // Rpm rows 0..6 come from one 14-byte reply as 2-byte words at offset 2*j; for example, row 6
    // reads bytes 12 and 13.
    auto colonna0 = [cella](int lato) {
        return [cella, lato](const QString& r) {
            for (int j = 0; j < RigheMappa - 1; ++j)
                cella(lato, j, 0, double(ValoreRisposta(r, 2 * j, 2)));
        };
    };
    coppia(ctx_.memoria.TabPC(0, 0), 2 * (RigheMappa - 1), colonna0(1), colonna0(0));
    // The last rpm row shares its cell with the over-rev threshold; its request is two words long.
    auto riga7 = [cella](int lato) {
        return [cella, lato](const QString& r) { cella(lato, RigheMappa - 1, 0, double(ValoreRisposta(r, 0, 2))); };
    };
    coppia(ctx_.memoria.TabPC(RigheMappa - 1, 0), 2 * ctx_.memoria.TabPC(RigheMappa - 1, 0).NByte, riga7(1), riga7(0));
    // Two 16-byte blocks, rows 0-3 and rows 4-7, with each row's columns 1 and 2 next to each
    // other. For example, with b=4, j=1 and c=2 the offset is 2*(2+1)=6, which is cell (5,2).
    for (int b : {0, 4}) {
        auto blocco = [cella, b](int lato) {
            return [cella, lato, b](const QString& r) {
                for (int j = 0; j < 4; ++j)
                    for (int c = 1; c <= 2; ++c)
                        cella(lato, b + j, c, double(ValoreRisposta(r, 2 * (2 * j + c - 1), 2)));
            };
        };
        coppia(ctx_.memoria.TabPC(b, 1), 16, blocco(1), blocco(0));
    }
    return passi;
}

// Turns a raw unit value into what the page shows. For lists this is an item index: record 9 in
// VXA/EN maps raw 0..2 to items 1..3 and anything else to item 0, while the base edition maps raw
// 0 to item 1.
double PaginaPienoCarico::Mostrato(int k, double v) const
{
    switch (k) {
    case 2:
    case 3:
        return MAPMostrato(ctx_, v);
    case 4:
        // The EN edition offers the base edition's two items, so it reads the base way.
        if (VXA())
            return Scelta(v == 255 ? 2 : v, gestStep_);
        return v == 255 ? 1 : 0;
    case 5:
        return ConvertoFrequenza(v);
    case 9:
        if (VXAoEN())
            return v >= 0 && v <= 2 ? v + 1 : 0;
        return v == 0 ? 1 : 0;
    case 10:
        // The base edition always works with the threshold pair.
        return Scelta(VXAoEN() ? double(toInteger(v / 255)) : 1.0, pcFunz_);
    case 11:
    case 12:
        return LamDisp(ctx_, v);
    default:
        return v;
    }
}

// Stores the working side with both the shown and the raw value, so Voce can later send the raw
// value back unchanged.
void PaginaPienoCarico::LavoroLetto(int k, double grezzo)
{
    Parametro& r = P(k);
    const double v = Mostrato(k, grezzo);
    r.ImpostoValore(1, v, grezzo);
    if (Lista(k)) {
        (k == 4 ? gestStep_ : k == 9 ? tipoMappa_ : pcFunz_)->Scelgo(int(v));
        return;
    }
    valPC_[k]->setText(r.Dato[1]);
    // After a lambda threshold is read, the tip of the other threshold is rebuilt from this one's
    // raw and shown values.
    if (k == 11 || k == 12) {
        // The pair bounds each other with the unit's own values.
        valPC_[23 - k]->setToolTip(
            LegoCoppia(P(23 - k), P(k), k == 11, grezzo, v, [this](double x) { return LamDisp(ctx_, x); }));
    } else if (k == 1 || k == 3) {
        // Leaving full load needs less than entering it: the pair read bounds each other as
        // typed ones do.
        CasellaLasciata(k - 1);
        // Runs on record 1 and record 3. Because reading goes in ascending order, both boxes of
        // the pair already hold their values at that point.
        CasellaLasciata(k);
    }
}

// Writes the stored side (Dato[0]) and the stored label. List records show the item text and
// update the stored-side panel.
void PaginaPienoCarico::SalvatoLetto(int k, double grezzo)
{
    Parametro& r = P(k);
    const double v = Mostrato(k, grezzo);
    r.ImpostoValore(0, v, grezzo);
    switch (k) {
    case 4:
        pcDef_[k]->setText(VoceLista(gestStep_, v));
        SalvatiGestStep(int(v));
        return;
    case 9:
        pcDef_[k]->setText(VoceLista(tipoMappa_, v));
        SalvatiResetPC(int(v));
        return;
    case 10:
        pcDef_[k]->setText(VoceLista(pcFunz_, v));
        // Record 4's stored value is already set by now, because ascending reads put its stored
        // step before record 10's.
        SalvatiPCFunz(int(toInteger(ConvertoNumero(P(4).Dato[0]))), int(v));
        return;
    default:
        pcDef_[k]->setText(r.Dato[0]);
        return;
    }
}

bool PaginaPienoCarico::FineLettura()
{
    // The working zone table takes its rows from the text in box 1, and the stored table from
    // record 1's stored text.
    griglia_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, valPC_[1]->text(), 2, TabellaZone::PienoCarico,
                                            ctx_.edizione, indici_));
    grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::PienoCarico,
                                               ctx_.edizione, indiciDef_));
    return false;
}

// ---- the page's reactions ---------------------------------------------------------------------

void PaginaPienoCarico::AbilitoPannelloPC(int gestStep)
{
    // Only the VXA panel follows the step mode. Item 2 shows rows 5-8 and their units; item 0 also
    // hides the lambda pair and the map button. Showing the pair for items 1 and 2 is left to
    // ImpostoPannelloPC, which the list callback calls next.
    if (!VXA())
        return;
    Mostro(pcFunz_, gestStep != 0);
    for (int k = 5; k <= 8; ++k)
        Mostro(valPC_[k], gestStep == 2);
    for (int e : {55, 58})
        umi_[e]->setVisible(gestStep == 2);
    if (gestStep == 0) {
        for (int k : {11, 12})
            Mostro(valPC_[k], false);
        for (int e : {62, 63})
            umi_[e]->setVisible(false);
        Mostro(tastoMappa_, false);
    }
}

void PaginaPienoCarico::ImpostoPannelloPC(int gestStep, int pcFunz)
{
    if (!VXA())
        return;
    // Example: step mode 1 with function 0 hides the pair and shows the map button. Row 12 is
    // captioned LABPC.14 and row 13's caption is hidden. With function 1 the pair and both
    // captions come back.
    const bool coppia = gestStep != 0 && pcFunz != 0;
    for (int k : {11, 12})
        Mostro(valPC_[k], coppia);
    for (int e : {62, 63})
        umi_[e]->setVisible(coppia);
    Mostro(tastoMappa_, gestStep != 0 && pcFunz == 0);
    if (gestStep == 0)
        return;
    // With the map the lean row carries the map button's caption; the rich row goes.
    didascalie_[62]->setText(Testo(pcFunz == 0 ? QStringLiteral("LABPC.14") : QStringLiteral("LABPC.12")));
    didascalie_[63]->setVisible(pcFunz != 0);
    if (pcFunz != 0)
        didascalie_[63]->setText(Testo(QStringLiteral("LABPC.13")));
}

void PaginaPienoCarico::AbilitoResetPC(int tipoMappa)
{
    // The working reset button appears for any map type except item 0.
    Mostro(resetPC_, tipoMappa != 0);
}

void PaginaPienoCarico::SalvatiGestStep(int gestStep)
{
    // Only the VXA edition's panel follows the full-load type; the others keep every row.
    if (!VXA())
        return;
    // Mirrors AbilitoPannelloPC on the stored labels, except that the stored function label is
    // hidden here when the step mode is 0.
    for (int k = 5; k <= 8; ++k)
        pcDef_[k]->setVisible(gestStep == 2);
    for (int e : {55, 58})
        umiDef_[e]->setVisible(gestStep == 2);
    pcDef_[10]->setVisible(gestStep != 0);
    if (gestStep == 0) {
        for (int k : {11, 12})
            pcDef_[k]->setVisible(false);
        for (int e : {62, 63})
            umiDef_[e]->setVisible(false);
        Mostro(tastoMappaDef_, false);
    }
}

void PaginaPienoCarico::SalvatiResetPC(int tipoMappa)
{
    Mostro(resetPCDef_, tipoMappa != 0);
}

void PaginaPienoCarico::SalvatiPCFunz(int gestStep, int pcFunz)
{
    if (!VXA())
        return;
    // Mirrors ImpostoPannelloPC on the stored side, without changing captions, which the working
    // side already set.
    const bool coppia = gestStep != 0 && pcFunz != 0;
    for (int k : {11, 12})
        pcDef_[k]->setVisible(coppia);
    for (int e : {62, 63})
        umiDef_[e]->setVisible(coppia);
    Mostro(tastoMappaDef_, gestStep != 0 && pcFunz == 0);
}

void PaginaPienoCarico::CasellaLasciata(int k)
{
    // Rebuilds the tip of the other box in the pair from this box's value: 0 with 1, 2 with 3, 11
    // with 12. For pressures the raw value comes from Voce. For lambda, LamRec converts the shown
    // figure back to raw.
    const double y = valPC_[k]->Valore();
    if (k == 0 || k == 1)
        valPC_[1 - k]->setToolTip(LegoCoppia(P(1 - k), P(k), k == 1, y, y));
    else if (k == 2 || k == 3)
        valPC_[5 - k]->setToolTip(
            LegoCoppiaMAP(ctx_, P(5 - k), P(k), k == 3, y, Voce(k, Fonte::Controlli, false).grezzo, false));
    else if (k == 11 || k == 12)
        valPC_[23 - k]->setToolTip(
            LegoCoppia(P(23 - k), P(k), k == 11, LamRec(ctx_, y), y, [this](double x) { return LamDisp(ctx_, x); }));
}

// ---- tables -----------------------------------------------------------------------------------

Parametro* PaginaPienoCarico::RecordRiga(int riga) const
{
    // Maps a working table row to its GiriResPC record through indici_; it may return null for
    // rows without a record.
    return RecordRigaZone(ctx_.memoria.GiriResPC, *griglia_, VXAoEN(), indici_, riga);
}

void PaginaPienoCarico::TastoEntrato(const QObject* tasto)
{
    // Focus on a reset button hides the map family, and focus on a map button hides the zone
    // family.
    if (tasto == resetPC_ || tasto == resetPCDef_) {
        lambda_->Nascondo();
        lambdaDef_->Nascondo();
    } else {
        griglia_->Nascondo();
        grigliaDef_->Nascondo();
    }
}

void PaginaPienoCarico::ResetPC_Click()
{
    lambda_->Nascondo();
    lambdaDef_->Nascondo();
    // The rows are rebuilt from the current text in box 1 on every click, so the table follows a
    // speed typed but not yet sent.
    griglia_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, valPC_[1]->text(), 2, TabellaZone::PienoCarico,
                                            ctx_.edizione, indici_));
    griglia_->MostroPresso(resetPC_, true);
    Affianco(griglia_, grigliaDef_);
}

void PaginaPienoCarico::ResetPCDef_Click()
{
    lambda_->Nascondo();
    lambdaDef_->Nascondo();
    // The stored table is rebuilt from record 1's stored text, not from any box.
    grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::PienoCarico,
                                               ctx_.edizione, indiciDef_));
    grigliaDef_->MostroPresso(resetPCDef_, false);
    Affianco(griglia_, grigliaDef_);
}

void PaginaPienoCarico::TastoMappa_Click()
{
    griglia_->Nascondo();
    grigliaDef_->Nascondo();
    lambda_->MostroPresso(tastoMappa_, true);
    Affianco(lambda_, lambdaDef_);
}

void PaginaPienoCarico::TastoMappaDef_Click()
{
    griglia_->Nascondo();
    grigliaDef_->Nascondo();
    lambdaDef_->MostroPresso(tastoMappaDef_, false);
    Affianco(lambda_, lambdaDef_);
}

// Runs whenever a box or list is entered. Columns are widened again before hiding.
void PaginaPienoCarico::NascondoTabelle()
{
    // Each column wide enough for its heading.
    for (GrigliaTabella* g : {griglia_, grigliaDef_, lambda_, lambdaDef_}) {
        for (int c = 0; c < 3; ++c)
            g->setColumnWidth(c, std::max(g->columnWidth(c), g->fontMetrics().horizontalAdvance(g->Testo(0, c)) + 16));
        g->Nascondo();
    }
}

bool PaginaPienoCarico::Esc()
{
    // Returns true only if a table was open, which tells the caller the Escape key was used up by
    // closing them.
    bool aperta = false;
    for (GrigliaTabella* g : {griglia_, grigliaDef_, lambda_, lambdaDef_})
        aperta = aperta || g->isVisible();
    if (!aperta)
        return false;
    NascondoTabelle();
    return true;
}

QAbstractButton* PaginaPienoCarico::TastoFunzione(int tasto)
{
    switch (tasto) {
    case Qt::Key_F6:
        return resetPC_;
    case Qt::Key_F7:
        return resetPCDef_;
    case Qt::Key_F8:
        return tastoMappa_;
    case Qt::Key_F9:
        return tastoMappaDef_;
    default:
        return nullptr;
    }
}

// ---- the check --------------------------------------------------------------------------------

PaginaMessaP::Esito PaginaPienoCarico::Controllo()
{
    // Checks run in this order, and the first failure returns the widget to focus with the message
    // key: the pair ranges, the pressure calibration, the individual limits of records 0-3, the
    // pressure order, the lists, the reset table, and then the lambda pair or the map.
    const QString chiave = ChiaveControllo();
    auto x = [this](int k) { return valPC_[k]->Valore(); };
    // Record 5 is a speed.
    auto fuori = [this](const Parametro& r, double v) {
        return &r == &P(5) ? limiti::VelocitaRifiutata(r, v) : v < r.LimiteMin || v > r.LimiteMax;
    };
    // Bounds on the display scale: lean's minimum and rich's maximum.
    const double lo = LamDisp(ctx_, P(11).LimiteMin), hi = LamDisp(ctx_, P(12).LimiteMax);

    // A box outside the range its pair shares is refused before the pair's order.
    if (QWidget* w = FuoriComune(valPC_[1], valPC_[0], {P(1).LimiteMin, P(0).LimiteMax}))
        return {false, w, chiave};
    if (QWidget* w = FuoriComune(valPC_[3], valPC_[2], {P(3).LimiteMin, P(2).LimiteMax}))
        return {false, w, chiave};
    // A pressure the sensor's calibration does not read says so.
    if (QWidget* w = FuoriComune(valPC_[3], valPC_[2], ComunePressioni(ctx_, {P(3).LimiteMin, P(2).LimiteMax})))
        return {false, w, QStringLiteral("CTRLPRESSIONE")};
    // Lists are checked by their item index against the record limits. Record 5 goes through
    // VelocitaRifiutata instead of plain limits.
    for (int k = 0; k <= 3; ++k)
        if (fuori(P(k), x(k)))
            return {false, valPC_[k], chiave};
    // The exit figure not above the entry may still go out as a reading above it.
    if (!MAPInOrdine(ctx_, Voce(3, Fonte::Controlli, false).grezzo, Voce(2, Fonte::Controlli, false).grezzo, false))
        return {false, valPC_[3], chiave};
    const int gest = gestStep_->currentIndex();
    if (fuori(P(4), gest))
        return {false, gestStep_, chiave};
    // The EN edition shows the adaptive rows whatever the type: they are checked there too, as in
    // the offline editor.
    if ((VXA() && gest == 2) || ctx_.edizione.VersioneEN)
        for (int k = 5; k <= 8; ++k)
            if (fuori(P(k), x(k)))
                return {false, valPC_[k], chiave};
    // Hidden by the step mode yet still sent from their boxes: a pasted minus would go out in
    // two's complement (the unit never gives a negative here).
    if (VXA() && gest != 2)
        for (int k = 5; k <= 8; ++k)
            if (x(k) < 0)
                return {false, valPC_[k], chiave};
    const int tipo = tipoMappa_->currentIndex();
    if (fuori(P(9), tipo))
        return {false, tipoMappa_, chiave};
    // A bad zone opens the working table, rebuilt as on a click, and puts the cursor on the cell
    // in column 2.
    if (tipo != 0) {
        for (int riga = 1; riga < griglia_->Righe(); ++riga) {
            const Parametro* r = RecordRiga(riga);
            if (r && fuori(*r, ConvertoNumero(griglia_->Testo(riga, 2)))) {
                ResetPC_Click();
                griglia_->Cella(riga, 2);
                return {false, griglia_, chiave};
            }
        }
    }
    // The lean value must be at least lo and not above rich, and rich must not exceed hi. For
    // example, lean 0.95 with rich 0.90 fails the first test, and the lean box is returned.
    auto coppia = [&]() -> Esito {
        if (QWidget* w = FuoriComune(valPC_[11], valPC_[12], {lo, hi}))
            return {false, w, chiave};
        const double magro = x(11), ricco = x(12);
        if (magro < lo || ricco < magro)
            return {false, valPC_[11], chiave};
        if (magro > ricco || ricco > hi)
            return {false, valPC_[12], chiave};
        return {};
    };
    // Outside VXA the pair is always checked. In VXA, step mode 0 skips it, function 0 checks the
    // map, and any other function checks the pair.
    if (!VXA())
        return coppia();
    if (gest == 0)
        return {};
    const int funz = pcFunz_->currentIndex();
    if (fuori(P(10), funz))
        return {false, pcFunz_, chiave};
    if (funz != 0)
        return coppia();
    // For each map row, column 1 must lie between column 2 and hiR, and column 2 must lie between
    // loR and column 1. For example, row 3 with 1.00 and 1.05 flags column 1, and the map opens at
    // table cell (4,1).
    for (int r = 0; r < RigheMappa; ++r) {
        const double loR = LamDisp(ctx_, ctx_.memoria.TabPC(r, 2).LimiteMin);
        const double hiR = LamDisp(ctx_, ctx_.memoria.TabPC(r, 1).LimiteMax);
        const double su = ConvertoNumero(lambda_->Testo(r + 1, 1));
        const double giu = ConvertoNumero(lambda_->Testo(r + 1, 2));
        int colonna = 0;
        if (giu > su || su > hiR)
            colonna = 1;
        else if (giu < loR || su < giu)
            colonna = 2;
        if (colonna != 0) {
            TastoMappa_Click();
            lambda_->Cella(r + 1, colonna);
            return {false, lambda_, chiave};
        }
    }
    return {};
}

QString PaginaPienoCarico::ChiaveControllo() const
{
    return QStringLiteral("CTRLPC");
}

QWidget* PaginaPienoCarico::ControlloDi(int controllo)
{
    switch (controllo) {
    case 4:
        return gestStep_;
    case 9:
        return tipoMappa_;
    case 10:
        return pcFunz_;
    default:
        // Any other index returns its box, or null where valPC_ has none.
        return valPC_.value(controllo);
    }
}

// ---- writing ----------------------------------------------------------------------------------

bool PaginaPienoCarico::DalControllo(int k, bool memorizza) const
{
    // Tells whether Voce takes record k from its control (working side) or resends its stored
    // text. For example, in VXA with step mode 0 and function 1, the lambda pair comes from the
    // stored text on apply and from the boxes on store.
    const int gest = gestStep_->currentIndex();
    switch (k) {
    case 5:
    case 6:
    case 7:
    case 8:
        // Outside the VXA edition these rows are not the installer's: their stored values go.
        return VXA();
    case 10:
        return VXA() && gest != 0;
    case 11:
    case 12: {
        // The VXA edition keeps the stored pair while the map is in use (or, when applying,
        // while full load is not managed).
        const int funz = pcFunz_->currentIndex();
        return !VXA() || !(funz == 0 || (!memorizza && gest == 0));
    }
    default:
        return true;
    }
}

CodaScrittura::Voce PaginaPienoCarico::Voce(int k, Fonte fonte, bool memorizza)
{
    // The stored text is the default. Lato becomes 1 only when the value comes from a control, and
    // GrezzoDi then looks up the raw value on that side.
    Parametro* r = &P(k);
    double v = ConvertoNumero(r->Dato[0]);
    int lato = 0;
    if (fonte == Fonte::Controlli && DalControllo(k, memorizza)) {
        lato = 1;
        if (k == 4 || k == 9 || k == 10)
            v = (k == 4 ? gestStep_ : k == 9 ? tipoMappa_ : pcFunz_)->currentIndex();
        else
            v = valPC_[k]->Valore();
    }
    switch (k) {
    case 2:
    case 3: {
        // An untouched pressure goes back as it came, not rebuilt from its rounded figure.
        const bool digitata = lato == 1 && valPC_.value(k) && valPC_.value(k)->Digitata();
        return {r, MAPTenuto(ctx_, *r, lato, v, digitata).value_or(MAPGrezzo(ctx_, v)), v, k};
    }
    // Records 4 and 9 share one EEPROM word, and an edition reads several bytes as one item:
    // while a list shows the item the unit's byte gave, that byte goes back as it came.
    case 4:
        // When no raw value is kept, item 2 becomes 255 and the other items go out as their index.
        // In the base edition item 0 becomes 1 and item 1 becomes 255, which is the inverse of
        // Mostrato's base branch.
        if (VXA())
            return {r, r->GrezzoDi(lato, v).value_or(v == 2 ? 255.0 : v), v, k};
        return {r, r->GrezzoDi(lato, v).value_or(v == 0 ? 1.0 : 255.0), v, k};
    case 5:
        return {r, FrequenzaGrezza(*r, lato, v), v, k};
    case 9:
        // Items 1..3 become raw 0..2, and item 0 becomes 255.
        return {r, r->GrezzoDi(lato, v).value_or(v >= 1 && v <= 3 ? v - 1 : 255.0), v, k};
    case 10:
        // The base edition always sends the threshold pair's code.
        if (!VXAoEN())
            return {r, v * 255, v, k};
        return {r, r->GrezzoDi(lato, v).value_or(v * 255), v, k};
    case 11:
    case 12:
        return {r, r->GrezzoDi(lato, v).value_or(LamRec(ctx_, v)), v, k};
    default:
        return {r, v, v, k};
    }
}

std::vector<double> PaginaPienoCarico::ValoriTabella(bool dallaGriglia) const
{
    // Reads the zones from the working table's column 2 when dallaGriglia is true, and from the
    // records otherwise.
    return ValoriZone(ctx_.memoria.GiriResPC, *griglia_, VXAoEN(), indici_, dallaGriglia);
}

bool PaginaPienoCarico::MappaInUso() const
{
    const int gest = gestStep_->currentIndex();
    // The map is in use only for step mode 1 or 2 with function item 0.
    return (gest == 1 || gest == 2) && pcFunz_->currentIndex() == 0;
}

CodaScrittura PaginaPienoCarico::Coda(Fonte fonte, bool memorizza)
{
    CodaScrittura coda;
    const bool controlli = fonte == Fonte::Controlli;
    // Each record is sent as a working frame. When storing, it is also written to EEPROM, except
    // records 4 and 9, which go as the 9-then-4 word block on reaching either of them.
    for (int k = 0; k < Parametri; ++k) {
        coda.W(Voce(k, fonte, memorizza));
        if (!memorizza)
            continue;
        // Records 9 and 4 share one word of the internal EEPROM: one frame carries both.
        if (k == 4 || k == 9)
            coda.BloccoEEPROM({Voce(9, fonte, true), Voce(4, fonte, true)}, Aggiorna::Salvato, true);
        else
            coda.EEPROM(Voce(k, fonte, true), Aggiorna::Salvato);
    }
    std::vector<CodaScrittura::Voce> tabella;
    // The zones come from the table only when sending controls with a map type chosen; otherwise
    // the recorded texts go back. Index -1 marks these entries as not belonging to a single
    // control.
    const std::vector<double> valori = ValoriTabella(controlli && tipoMappa_->currentIndex() != 0);
    for (int j = 0; j < ZoneTabella; ++j)
        tabella.push_back({&ctx_.memoria.GiriResPC[j], valori[j], valori[j], -1});
    coda.BloccoW(tabella);
    if (memorizza)
        coda.BloccoEEPROM(tabella, Aggiorna::Salvato);
    if (!VXAoEN())
        return coda;
    // The map's thresholds go back to the unit's scale, as the pair's do.
    const bool griglia = controlli && MappaInUso();
    // The two blocks have the same row and column layout as the read. Only columns 1 and 2 are
    // written; the rpm column is not.
    for (int b : {0, 4}) {
        std::vector<CodaScrittura::Voce> blocco;
        for (int j = b; j < b + 4; ++j) {
            for (int c = 1; c <= 2; ++c) {
                Parametro* r = &ctx_.memoria.TabPC(j, c);
                const double v = ConvertoNumero(griglia ? lambda_->Testo(j + 1, c) : r->Dato[0]);
                blocco.push_back({r, r->GrezzoDi(griglia ? 1 : 0, v).value_or(LamRec(ctx_, v)), v, -1});
            }
        }
        coda.BloccoW(blocco);
        if (memorizza)
            coda.BloccoEEPROM(blocco, Aggiorna::Salvato);
    }
    return coda;
}

CodaScrittura PaginaPienoCarico::Modificati()
{
    return Coda(Fonte::Controlli, false);
}

CodaScrittura PaginaPienoCarico::Iniziali()
{
    // Sends the stored values as working frames only, with no EEPROM write. Ripristino builds the
    // same queue.
    return Coda(Fonte::Salvati, false);
}

CodaScrittura PaginaPienoCarico::Memorizzo()
{
    return Coda(Fonte::Controlli, true);
}

CodaScrittura PaginaPienoCarico::Ripristino()
{
    return Coda(Fonte::Salvati, false);
}

namespace {

bool Diverso(const Parametro& r)
{
    // Compares numbers rather than text, so "05" and "5" count as equal.
    return ConvertoNumero(r.Dato[1]) != ConvertoNumero(r.Dato[0]);
}

} // namespace

bool PaginaPienoCarico::LavoroDiversoDaSalvato()
{
    // The lambda pair is the installer's in every edition, so it counts in every edition.
    for (int k = 0; k < Parametri; ++k)
        if ((VXA() || k <= 4 || k >= 11) && Diverso(P(k)))
            return true;
    if (tipoMappa_->currentIndex() > 0)
        for (const Parametro& r : ctx_.memoria.GiriResPC)
            if (Diverso(r))
                return true;
    const double gest = ConvertoNumero(P(4).Dato[1]);
    if (VXAoEN() && (gest == 1 || gest == 2) && ConvertoNumero(P(10).Dato[1]) == 0)
        for (int j = 0; j < RigheMappa; ++j)
            if (Diverso(ctx_.memoria.TabPC(j, 1)) || Diverso(ctx_.memoria.TabPC(j, 2)))
                return true;
    return false;
}

bool PaginaPienoCarico::ModificatiNonApplicati()
{
    // A control counts where an apply sends its value; the others are not the installer's.
    for (int k = 0; k < Parametri; ++k) {
        // Compares each control with the working text (Dato[1]) and skips the records DalControllo
        // would resend from stored text.
        if (!DalControllo(k, false))
            continue;
        double v;
        if (k == 4 || k == 9 || k == 10)
            v = (k == 4 ? gestStep_ : k == 9 ? tipoMappa_ : pcFunz_)->currentIndex();
        else
            v = valPC_[k]->Valore();
        if (v != ConvertoNumero(P(k).Dato[1]))
            return true;
    }
    if (tipoMappa_->currentIndex() > 0) {
        for (int riga = 1; riga < griglia_->Righe(); ++riga) {
            const Parametro* r = RecordRiga(riga);
            if (r && ConvertoNumero(griglia_->Testo(riga, 2)) != ConvertoNumero(r->Dato[1]))
                return true;
        }
    }
    if (VXAoEN() && MappaInUso())
        for (int j = 0; j < RigheMappa; ++j)
            for (int c = 1; c <= 2; ++c)
                if (ConvertoNumero(lambda_->Testo(j + 1, c)) != ConvertoNumero(ctx_.memoria.TabPC(j, c).Dato[1]))
                    return true;
    return false;
}

void PaginaPienoCarico::Confermata(const TramaScrittura& trama, int /*codice*/)
{
    // Working frames clear the red mark of their control. Stored frames update the stored labels
    // and stored-side panel, and map cells update their twin in the stored map. Zone entries
    // (index -1) match no map cell and change nothing here.
    for (const ValoreTrasmesso& v : trama.valori) {
        const int k = v.controllo;
        if (trama.aggiorna == Aggiorna::Lavoro) {
            if (k >= 0)
                ImpostoRosso(ControlloDi(k), false);
            continue;
        }
        if (trama.aggiorna != Aggiorna::Salvato)
            continue;
        if (k < 0) {
            // A map cell now stored: its stored twin shows it.
            for (int j = 0; j < RigheMappa; ++j)
                for (int c = 1; c <= 2; ++c)
                    if (v.record == &ctx_.memoria.TabPC(j, c))
                        lambdaDef_->ImpostoTesto(j + 1, c, v.testo);
            continue;
        }
        const double valore = ConvertoNumero(v.testo);
        const int scelta = int(toInteger(valore));
        switch (k) {
        case 4:
            pcDef_[k]->setText(VoceLista(gestStep_, valore));
            SalvatiGestStep(scelta);
            break;
        case 9:
            pcDef_[k]->setText(VoceLista(tipoMappa_, valore));
            SalvatiResetPC(scelta);
            break;
        case 10:
            pcDef_[k]->setText(VoceLista(pcFunz_, valore));
            // The stored panel takes the step mode from record 4's stored text.
            SalvatiPCFunz(int(toInteger(ConvertoNumero(P(4).Dato[0]))), scelta);
            break;
        default:
            pcDef_[k]->setText(v.testo);
            break;
        }
    }
}

bool PaginaPienoCarico::FineScrittura(int codice)
{
    // After a store, the stored zone table is rebuilt from record 1's stored text so it shows the
    // new stored layout.
    if (codice == codice::MemorizzoMessaP)
        grigliaDef_->ImpostoRighe(RigheGrigliaZone(ctx_.memoria, P(1).Dato[0], 0, TabellaZone::PienoCarico,
                                                   ctx_.edizione, indiciDef_));
    return false;
}

} // namespace torvex
