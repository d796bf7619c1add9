/*
 * Implements the shared page helpers. Most of them pull the resolution, the first lambda probe's
 * stored value, the frame length and the calibrations out of a ContestoPagina and hand them to the
 * model's conversion and limit functions. The pair linkers hold a typed limit inside the range
 * both records share, write it into the partner's facing bound, and then build the partner's range
 * tip from its updated limits. The zone-table helpers map between grid rows and the 16 rpm-zone
 * records in two layouts chosen by tutteLeZone. The grid factory wires the grid's hooks through
 * the caller's row-to-record function, and Scollego clears those hooks again.
 */
#include "tuning/ControlliPagina.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/LimitiSoglie.h"
#include "model/Parametro.h"
#include "model/Tarature.h"
#include "tuning/CasellaValore.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/ZoneLambda.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSpacerItem>

#include <algorithm>
#include <limits>

namespace torvex::pagine {

QString Nome(const char* array, int indice)
{
    // For example, Nome("Testo", 3) gives "Testo_3".
    return QString::fromLatin1(array) + u'_' + QString::number(indice);
}

QLabel* Etichetta(QWidget* padre, const QString& nome, const QString& testo)
{
    // The label belongs to padre through Qt's parent ownership. Plain text keeps any markup-like
    // characters in testo shown as typed.
    auto* l = new QLabel(testo, padre);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void Mostro(QWidget* w, bool visibile, bool abilitato)
{
    if (!w)
        return;
    w->setVisible(visibile);
    w->setEnabled(abilitato);
}

void Scollego(std::initializer_list<GrigliaTabella*> griglie)
{
    for (GrigliaTabella* g : griglie) {
        if (!g)
            continue;
        // With every hook cleared the grid goes inert: Modificabile reports no editable cell,
        // Punta gives no tip, and Lascio returns at once because record is null.
        g->record = nullptr;
        g->carattereAmmesso = nullptr;
        g->cellaLasciata = nullptr;
        g->entrata = nullptr;
        g->punta = nullptr;
    }
}

void Scollego(std::initializer_list<ListaScelta*> liste)
{
    for (ListaScelta* l : liste) {
        if (!l)
            continue;
        l->scelta = nullptr;
        l->entrata = nullptr;
    }
}

void Scollego(const QList<CasellaValore*>& caselle)
{
    for (CasellaValore* c : caselle) {
        c->entrata = nullptr;
        c->uscita = nullptr;
    }
}

double Disp(const ContestoPagina& c, double x)
{
    // With 10-bit inputs the record figure and the shown figure are the same. Otherwise the
    // 0..1023 record scale is brought to 0..255, so 1023 shows as 255. Rec applies the reverse
    // proportion.
    return c.risoluzione.Risoluzione10Bit ? x : CalcoloProporzione(x, 1023, 255, true);
}

double Rec(const ContestoPagina& c, double v)
{
    return c.risoluzione.Risoluzione10Bit ? v : CalcoloProporzione(v, 255, 1023, true);
}

namespace {

ScalaSoglie Scala(const ContestoPagina& c)
{
    // The lambda scale depends on the resolution and on the stored value of the first probe
    // record, so a change to that record changes how every lambda threshold is shown.
    return {c.risoluzione.Risoluzione10Bit, c.tarature.Sonda_Lambda[0].DatoSalvato};
}

quint8 Trama(const ContestoPagina& c)
{
    // A page without a TramaLunga hook passes frame length 0 to every pressure conversion below.
    return c.TramaLunga ? c.TramaLunga() : quint8(0);
}

} // namespace

double LamDisp(const ContestoPagina& c, double x)
{
    return Scala(c).D(x);
}

double LamRec(const ContestoPagina& c, double v)
{
    return Scala(c).U(v);
}

double FrequenzaGrezza(const Parametro& r, int lato, double mostrato)
{
    // When GrezzoDi has nothing for this side and this figure, the speed is converted afresh.
    return r.GrezzoDi(lato, mostrato).value_or(ConvertoFrequenza(mostrato));
}

double MAPMostrato(const ContestoPagina& c, double grezzo)
{
    return ConvertoMAP(grezzo, 1, Trama(c), c.tarature);
}

double MAPGrezzo(const ContestoPagina& c, double mbar, quint8 banco)
{
    return MapEntryReading(mbar, banco, Trama(c), c.tarature).value_or(std::numeric_limits<double>::infinity());
}

std::optional<double> MAPTenuto(const ContestoPagina& c, const Parametro& r, int lato, double mostrato, bool digitata)
{
    const std::optional<double> grezzo = r.GrezzoDi(lato, mostrato);
    // The raw value is dropped only when all three conditions hold. A box never typed into keeps
    // its raw value even at the floor.
    if (grezzo && digitata && MapShownAtFloor(*grezzo, 1, Trama(c), c.tarature))
        return std::nullopt;
    return grezzo;
}

QString TraMAP(const ContestoPagina& c, const Parametro& r, double min, double max, quint8 banco)
{
    const auto campo = MapEntryRange(min, max, banco, Trama(c), c.tarature);
    return campo ? Tra(r, campo->first, campo->second) : QString();
}

QString Misura(const ContestoPagina& c, const char* chiave)
{
    return c.settings.LeggoTesto(QStringLiteral("MISURE"), QString::fromLatin1(chiave));
}

int Scelta(double valore, const QComboBox* lista)
{
    // Both ends are checked before toInteger, so negative values and values past the last item
    // give -1. For example, with 3 items the value 2 gives 2 and the value 3 gives -1. With an
    // empty list count() - 1 is -1, so every value is out.
    return valore < 0 || valore > lista->count() - 1 ? -1 : int(toInteger(valore));
}

QString VoceLista(const QComboBox* lista, double valore)
{
    const qint64 i = toInteger(valore);
    // Unlike Scelta, the check here is made on the converted integer.
    return i >= 0 && i < lista->count() ? lista->itemText(int(i)) : QString();
}

QString Tra(const Parametro& r, double min, double max)
{
    return TestoIntervallo(min, max, r.Formato);
}

namespace {
// The range a pair shares: the lower record's LimiteMin to the upper one's LimiteMax, the two
// bounds the pair never moves.
limiti::Campo Comune(const Parametro& compagno, const Parametro& lasciato, bool compagnoSopra)
{
    // For example, with the partner above, the shared range runs from the LimiteMin of the box
    // left to the partner's LimiteMax.
    return compagnoSopra ? limiti::Campo{lasciato.LimiteMin, compagno.LimiteMax}
                         : limiti::Campo{compagno.LimiteMin, lasciato.LimiteMax};
}
} // namespace

QString LegoCoppia(Parametro& compagno, const Parametro& lasciato, bool compagnoSopra, double limite, double mostrato,
                   const std::function<double(double)>& scala)
{
    // The shown figure is replaced only when Tenuto had to move the limit, so a figure already in
    // range keeps exactly what the installer typed.
    const double tenuto = limiti::Tenuto(limite, Comune(compagno, lasciato, compagnoSopra));
    if (tenuto != limite) {
        limite = tenuto;
        mostrato = scala ? scala(tenuto) : tenuto;
    }
    (compagnoSopra ? compagno.LimiteMin : compagno.LimiteMax) = limite;
    // The partner's other bound is not changed here; it is only brought to the display scale for
    // the tip.
    double altro = compagnoSopra ? compagno.LimiteMax : compagno.LimiteMin;
    if (scala)
        altro = scala(altro);
    // The order of the tip's ends follows the side: an upper partner's range starts at the new
    // bound, a lower partner's range ends at it.
    return compagnoSopra ? Tra(compagno, mostrato, altro) : Tra(compagno, altro, mostrato);
}

QString LegoCoppiaMAP(const ContestoPagina& c, Parametro& compagno, const Parametro& lasciato, bool compagnoSopra,
                      double limite, std::optional<double> lettura, bool stretta)
{
    // A figure held within the pair's range stands for no reading of the box left.
    const double tenuto = limiti::Tenuto(limite, Comune(compagno, lasciato, compagnoSopra));
    if (tenuto != limite) {
        limite = tenuto;
        lettura.reset();
    }
    (compagnoSopra ? compagno.LimiteMin : compagno.LimiteMax) = limite;
    // With stretta the facing bound is shifted by one so the partner cannot equal the box left.
    // For example, an upper partner with limite 500 asks MapPairRange for 501 up to its LimiteMax.
    const double passo = stretta ? 1 : 0;
    const double min = compagnoSopra ? compagno.LimiteMin + passo : compagno.LimiteMin;
    const double max = compagnoSopra ? compagno.LimiteMax : compagno.LimiteMax - passo;
    // The partner is the box whose tip this is: the box left lies on its other side.
    const auto campo = MapPairRange(min, max, 0, Trama(c), c.tarature, lettura, !compagnoSopra, stretta);
    return campo ? Tra(compagno, campo->first, campo->second) : QString();
}

QWidget* FuoriComune(QLineEdit* basso, QLineEdit* alto, limiti::Campo comune)
{
    // The check uses the figures currently typed in the two boxes, not the records' values.
    switch (limiti::FuoriComune(ConvertoNumero(basso->text()), ConvertoNumero(alto->text()), comune)) {
    case limiti::Lato::Basso: return basso;
    case limiti::Lato::Alto: return alto;
    case limiti::Lato::Nessuno: break;
    }
    return nullptr;
}

limiti::Campo ComunePressioni(const ContestoPagina& c, limiti::Campo comune)
{
    return limiti::ComunePressioni(comune, Trama(c), c.tarature);
}

bool MAPInOrdine(const ContestoPagina& c, double letturaBassa, double letturaAlta, bool stretta)
{
    return MapPairInOrder(letturaBassa, letturaAlta, 0, Trama(c), c.tarature, stretta);
}

Parametro* RecordRigaZone(Parametro* tabella, const GrigliaTabella& griglia, bool tutteLeZone, const IndiciZone& indici,
                          int riga)
{
    constexpr int zone = 16;
    // Row 0 is the grid's heading row, so data rows start at 1. Any row at or past Righe() has no
    // record.
    if (riga < 1 || riga >= griglia.Righe())
        return nullptr;
    int zona = -1;
    // With every zone shown, the last grid row maps to zone 15. For example, 5 rows give row 1 ->
    // zone 12 and row 4 -> zone 15. In the base edition only rows 1 to 3 map, each through indici.
    if (tutteLeZone)
        zona = riga + zone - griglia.Righe();
    else if (riga <= 3)
        zona = indici[riga - 1];
    // Any computed zone outside 0..15, including a negative entry of indici, yields null.
    return zona >= 0 && zona < zone ? &tabella[zona] : nullptr;
}

std::vector<double> ValoriZone(const Parametro* tabella, const GrigliaTabella& griglia, bool tutteLeZone,
                               const IndiciZone& indici, bool dallaGriglia)
{
    constexpr int zone = 16;
    std::vector<double> valori(zone);
    // Every zone starts from its stored text Dato[0], so zones without a grid row still send their
    // stored value.
    for (int j = 0; j < zone; ++j)
        valori[j] = ConvertoNumero(tabella[j].Dato[0]);
    if (!dallaGriglia)
        return valori;
    const int righe = griglia.Righe();
    for (int j = 0; j < zone; ++j) {
        int riga;
        // This is the inverse of RecordRigaZone: zone j sits on row j + Righe() - 16. For example,
        // with 5 rows zone 12 is row 1, and zones below 12 fall under row 1 and stay stored. In
        // the base edition, zones up to indici[0] read row 1, zones up to indici[1] read row 2,
        // and all later zones read row 3.
        if (tutteLeZone)
            riga = j + 1 - (zone + 1 - righe);
        else
            riga = j <= indici[0] ? 1 : j <= indici[1] ? 2 : 3;
        // A row the grid does not have leaves the entry at its stored value.
        if (riga >= 1 && riga < righe)
            valori[j] = ConvertoNumero(griglia.Testo(riga, 2));
    }
    return valori;
}

GrigliaTabella* GrigliaZoneLavoro(QWidget* padre, std::function<Parametro*(int riga)> recordRiga, bool tutteLeZone)
{
    // Three columns, with column 2 the first editable one, and Enter advancing along the row.
    auto* g = new GrigliaTabella(3, 2, GrigliaTabella::Avanzo::LungoRiga, padre);
    g->setObjectName(QStringLiteral("Giri_ResCO"));
    g->record = [recordRiga](int riga, int colonna) -> const Parametro* {
        return colonna == 2 ? recordRiga(riga) : nullptr;
    };
    g->carattereAmmesso = [recordRiga, tutteLeZone](QChar c, int riga, int) {
        const Parametro* r = recordRiga(riga);
        // The grid handles digits, space and backspace before it asks this hook. A '-' or a
        // decimal point passes only in the tutteLeZone edition, and only if the row record's
        // format itself contains that character.
        return tutteLeZone && r && (c == u'-' || c == QChar(CarattereDecimale)) && r->Formato.contains(c);
    };
    g->cellaLasciata = [g, recordRiga](int riga, int colonna) {
        // Lascio has already reformatted the cell when this hook runs, so Dato[2] receives the
        // formatted text.
        if (Parametro* r = recordRiga(riga))
            r->Dato[2] = g->Testo(riga, colonna);
    };
    return g;
}

void Affianco(GrigliaTabella* lavoro, GrigliaTabella* salvato)
{
    // Only two visible tables can clash, and tables that do not overlap are left where they are.
    if (!lavoro->isVisible() || !salvato->isVisible())
        return;
    QRect l = lavoro->geometry();
    QRect s = salvato->geometry();
    if (!l.intersects(s))
        return;
    // The working table is moved to end just left of its twin, clamped at 0. If they still
    // overlap, the twin is pushed right, but no further than its parent's width allows. For
    // example, with the twin at x 100 and a working width of 150, the working table goes to 0, and
    // the twin moves to 150.
    l.moveLeft(std::max(0, s.left() - l.width()));
    if (l.intersects(s) && salvato->parentWidget())
        s.moveLeft(std::min(l.right() + 1, salvato->parentWidget()->width() - s.width()));
    lavoro->setGeometry(l);
    salvato->setGeometry(s);
}

void SpazioCoppie(QGridLayout* layout, std::initializer_list<std::pair<const GrigliaTabella*, const GrigliaTabella*>> coppie)
{
    int larghezza = 0;
    for (const auto& [lavoro, salvato] : coppie)
        larghezza = std::max(larghezza, lavoro->Larghezza() + salvato->Larghezza());
    // An empty row across every column: the page is never narrower, whatever else it holds.
    layout->addItem(new QSpacerItem(larghezza, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                    -1);
}

} // namespace torvex::pagine
