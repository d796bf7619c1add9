/*
 * Builds the offline set-up pages of the VisOff window (lambda, cut-off, idle, full load,
 * over-rev, transients and releases), each a grid of rows with a caption in column 0, a value box,
 * list or button in column 1 and a unit in column 2. The constructor runs CreoPagine, which first
 * makes the floating tables and the lambda graph, then the seven pages, and finally links the
 * paired boxes, so every box exists before a pair reads its record. Value boxes and lists are
 * bound to Parametro records in the offline memory. Their entrata, uscita and scelta callbacks
 * hide open tables, move a partner's limits and show or hide rows when a list choice changes.
 * Captions and units are kept in labMP_ and umi_ under fixed numbers, which the later handlers use
 * to reach a row. The edition flags vxa_, en_ and base_ decide which rows start hidden.
 */
#include "offline/PagineMessaPOff.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GraficoLambda.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/ZoneLambda.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace torvex::offline {

// Turns a record figure into the value shown, through a ScalaSoglie built from the resolution flag
// and the probe type; ScalaSondaInversa uses U on the same pair to go back the other way.
double ScalaSonda(double x, bool dieciBit, double tipoSonda)
{
    return ScalaSoglie{dieciBit, tipoSonda}.D(x);
}

double ScalaSondaInversa(double v, bool dieciBit, double tipoSonda)
{
    return ScalaSoglie{dieciBit, tipoSonda}.U(v);
}

// With 10-bit resolution the value passes through unchanged; otherwise it goes through
// CalcoloProporzione with 255 and 1023, the 8-bit and 10-bit full scales, so an 8-bit figure is
// stored on the 10-bit scale.
double Scala10(double v, bool dieciBit)
{
    return dieciBit ? v : CalcoloProporzione(v, 255, 1023, true);
}

// Counterpart of Scala10: with 8-bit resolution a 10-bit figure is brought back to the 8-bit scale
// for display and for tooltips.
double Scala8(double x, bool dieciBit)
{
    return dieciBit ? x : CalcoloProporzione(x, 1023, 255, true);
}

// Zero stays zero and any other value becomes 256 minus it, so 6 gives 250 and 255 gives 1.
double Complemento256(double v)
{
    return v == 0 ? 0 : 256 - v;
}

// The object's QObject parent is the window, so it is deleted with the window. base_ holds only
// when the edition is neither VXA nor EN.
PagineMessaPOff::PagineMessaPOff(VisOff& finestra, const ContestoOff& contesto)
    : QObject(&finestra)
    , w_(finestra)
    , ctx_(contesto)
    , m_(contesto.MemoriaOff)
    , vxa_(contesto.edizione.VersioneVXA)
    , en_(contesto.edizione.VersioneEN)
    , base_(!vxa_ && !en_)
{
    // All widgets and callbacks are made here, before the caller can install the pages.
    setObjectName(QStringLiteral("PagineMessaPOff"));
    CreoPagine();
}

PagineMessaPOff::~PagineMessaPOff() = default;

// The section name is converted from Latin-1; both parts go to the settings text lookup.
QString PagineMessaPOff::Testo(const char* sezione, const QString& chiave) const
{
    return ctx_.settings.LeggoTesto(QString::fromLatin1(sezione), chiave);
}

// Puts the caption in column 0 of the page's grid. The page layout must be a QGridLayout, because
// the cast is not checked. The label is stored under numero, so handlers later reach it as
// labMP_[numero].
QLabel* PagineMessaPOff::Didascalia(int pagina, int numero, int riga, const QString& chiave)
{
    auto* l = new QLabel(Testo("VisOff", chiave), w_.Pagina(pagina));
    l->setObjectName(QStringLiteral("LabMP_%1").arg(numero));
    static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(l, riga, 0);
    labMP_[numero] = l;
    return l;
}

// Unit labels go in column 2 and are stored in umi_ under their number. Several pages create them
// with empty text and fill it once the text of a sibling unit is known.
QLabel* PagineMessaPOff::Unita(int pagina, int numero, int riga, const QString& testo)
{
    auto* l = new QLabel(testo, w_.Pagina(pagina));
    l->setObjectName(QStringLiteral("Umi_%1").arg(numero));
    static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(l, riga, 2);
    umi_[numero] = l;
    return l;
}

CasellaValore* PagineMessaPOff::Casella(int pagina, const char* nome, int indice, Parametro& record, int riga,
                                        int lunghezza)
{
    // The point where the record's format has one: the times kept in half seconds.
    auto* b = new CasellaValore(record, indice, lunghezza, true, {}, w_.Pagina(pagina));
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(indice));
    // The box is capped at the width of nine zeros plus 12 pixels, so that every value column on a
    // page keeps the same width.
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
    static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(b, riga, 1);
    // Registered by name and index, so the same index under different names never collides.
    caselle_[QString::fromLatin1(nome)][indice] = b;
    return b;
}

// Lists sit in column 1, as value boxes do. They are not registered anywhere, so the caller must
// keep the returned pointer to wire its scelta callback.
ListaScelta* PagineMessaPOff::Lista(int pagina, const char* nome, Parametro& record, int riga, bool soloFrecce)
{
    auto* l = new ListaScelta(record, soloFrecce, w_.Pagina(pagina));
    l->setObjectName(QString::fromLatin1(nome));
    static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(l, riga, 1);
    return l;
}

QPushButton* PagineMessaPOff::Tasto(int pagina, const char* nome, int riga, const QString& testo)
{
    auto* t = new QPushButton(testo, w_.Pagina(pagina));
    t->setObjectName(QString::fromLatin1(nome));
    static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(t, riga, 1);
    return t;
}

// Hiding and disabling go together, so a hidden control can't keep focus or take input. Null is
// ignored, which lets callers pass array entries that a row filled with a list or a button, such
// as valCut_[2].
void PagineMessaPOff::Mostro(QWidget* w, bool si) const
{
    if (!w)
        return;
    w->setVisible(si);
    w->setEnabled(si);
}

// A negative caption or unit number skips that part. Caption and unit only change visibility,
// while the value control is also enabled or disabled.
void PagineMessaPOff::MostroRiga(int labMP, QWidget* valore, int umi, bool si)
{
    if (labMP >= 0)
        labMP_[labMP]->setVisible(si);
    Mostro(valore, si);
    if (umi >= 0)
        umi_[umi]->setVisible(si);
}

// The list is cleared first, so refilling never duplicates entries. The order of voci gives the
// indices that the choice handlers test, 0 for the first pair.
void PagineMessaPOff::Riempio(ListaScelta* lista, const QList<std::pair<const char*, QString>>& voci)
{
    lista->clear();
    for (const auto& [sezione, chiave] : voci)
        lista->addItem(Testo(sezione, chiave));
}

// Null entries are skipped, so a table that was never created does no harm.
void PagineMessaPOff::NascondoGriglie(std::initializer_list<GrigliaTabella*> griglie)
{
    for (GrigliaTabella* g : griglie)
        if (g)
            g->Nascondo();
}

void PagineMessaPOff::Sostituti(int pagina, const char* nome, std::array<QLabel*, 5>& etichette)
{
    // Read-only labels in the place of the two threshold boxes.
    for (int k : {3, 4}) {
        auto* l = new QLabel(w_.Pagina(pagina));
        l->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(k));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Rows 3 and 4 of column 1 are the cells of the threshold boxes with index 3 and 4 on both
        // the cut-off and the idle page. Entries 0 to 2 of etichette are left untouched, and the
        // labels stay hidden until TipoSoglia chooses them over the boxes.
        static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->addWidget(l, k, 1);
        l->hide();
        etichette[size_t(k)] = l;
    }
}

template <size_t N>
std::vector<QWidget*> PagineMessaPOff::Insieme(const std::array<CasellaValore*, N>& caselle,
                                               std::initializer_list<QWidget*> altri)
{
    // The extra controls come first, then the non-null boxes; null entries belong to rows that
    // hold a list or a button.
    std::vector<QWidget*> v(altri);
    for (CasellaValore* b : caselle)
        if (b)
            v.push_back(b);
    return v;
}

void PagineMessaPOff::Chiudono(const std::vector<QWidget*>& controlli, const std::function<void()>& chiudo)
{
    // Lists receive the closing function directly, and value boxes receive a wrapper that drops
    // the index argument. Other widgets, such as buttons, are left alone. Setting entrata replaces
    // any callback the control had before.
    for (QWidget* c : controlli) {
        if (auto* l = qobject_cast<ListaScelta*>(c))
            l->entrata = chiudo;
        else if (auto* b = qobject_cast<CasellaValore*>(c))
            b->entrata = [chiudo](int) { chiudo(); };
    }
}

void PagineMessaPOff::Coppia(CasellaValore* basso, CasellaValore* alto,
                             std::function<double(double)> mostro, std::function<double(double)> registro,
                             std::function<bool()> quando, std::function<bool()> pressione, bool stretta)
{
    // Two values that keep their order: leaving one moves the other's limit on its side.
    Parametro& rb = basso->Record();
    Parametro& ra = alto->Record();
    // `lasciata` is the box left, `sopra` whether it is the upper one of the pair; `tenuta`: its
    // figure was held within the pair's range, so it stands for no reading.
    const auto punta = [=, this](const Parametro& r, double da, double a, const CasellaValore* lasciata, bool sopra,
                                 bool tenuta) {
        // In a strict pair, passo keeps one count between the two values on the scale shown.
        const double passo = stretta ? 1 : 0;
        // When the pressure test holds, the tip becomes a MAP suggestion that also quotes the
        // saved reading of the box left, unless that box's figure was clamped.
        if (pressione && pressione()) {
            return SuggerimentoCoppiaMAP(
                sopra ? da : da + passo, sopra ? a - passo : a, r,
                tenuta ? std::nullopt : std::optional(LetturaSalvata(lasciata, lasciata->Record())), sopra, stretta);
        }
        // A pair that must differ keeps one count apart on the scale shown.
        return TestoIntervallo(sopra ? da : da + passo, sopra ? a - passo : a, r.Formato);
    };
    // The range the pair shares (the lower one's floor, the upper one's top, which the pair never
    // moves), on the record scale: the figure left is held within it first, as on the live pages.
    const auto tenuto = [=, &ra, &rb](const CasellaValore* lasciata) {
        // Example with the shared range 0..100 on the record scale: a figure of 120 gives limite
        // 100 and shows mostro(100), while a figure of 40 is kept as typed and gives limite
        // registro(40).
        const double v = lasciata->Valore();
        const double limite = limiti::Tenuto(registro(v), {rb.LimiteMin, ra.LimiteMax});
        return std::pair{limite, limite == registro(v) ? v : mostro(limite)};
    };
    // Leaving the lower box raises the upper record's floor to the lower value and rewrites the
    // upper box's tip from that value up to its own top. When quando is set and returns false,
    // nothing changes.
    basso->uscita = [=, &ra](int) {
        if (quando && !quando())
            return;
        const auto [limite, v] = tenuto(basso);
        // The tip is built before LimiteMin changes. Its last argument is true only when the lower
        // figure was clamped.
        alto->setToolTip(punta(ra, v, mostro(ra.LimiteMax), basso, false, v != basso->Valore()));
        ra.LimiteMin = limite;
    };
    // Leaving the upper box mirrors this: the lower record's ceiling drops to the upper value. The
    // records are captured by reference and live in the offline memory, not in the boxes.
    alto->uscita = [=, &rb](int) {
        if (quando && !quando())
            return;
        const auto [limite, v] = tenuto(alto);
        basso->setToolTip(punta(rb, mostro(rb.LimiteMin), v, alto, true, v != alto->Valore()));
        rb.LimiteMax = limite;
    };
}

void PagineMessaPOff::CollegoCoppie()
{
    // Plain pairs store the value exactly as it is shown. In each call the first box is the lower
    // one, so on the cut-off page index 1 lies below index 0.
    const auto uguale = [](double v) { return v; };
    Coppia(valCut_[1], valCut_[0], uguale, uguale, {});
    Coppia(valPC_[1], valPC_[0], uguale, uguale, {});
    // The base edition has no box for the idle exit speed: the entry keeps its own range.
    if (!base_)
        Coppia(valMin_[0], valMin_[1], uguale, uguale, {});
    // The pressure test here is constant, so this pair's tips are always MAP suggestions.
    Coppia(valPC_[3], valPC_[2], uguale, uguale, {}, [] { return true; });
    // Lambda pairs show through the probe scale of the first lambda probe's saved calibration and
    // store through its inverse.
    const auto sondaMostro = [this](double x) { return Sonda(x); };
    const auto sondaRegistro = [this](double v) {
        return ScalaSondaInversa(v, ctx_.risoluzione.Risoluzione10Bit, ctx_.TaratureOff.Sonda_Lambda[0].DatoSalvato);
    };
    Coppia(valLam_[1], valLam_[2], sondaMostro, sondaRegistro, {});
    Coppia(valMin_[5], valMin_[6], sondaMostro, sondaRegistro, {});
    Coppia(valPC_[11], valPC_[12], sondaMostro, sondaRegistro, {});
    // TPS thresholds are typed on the input's scale and kept on the 10-bit one; pressures
    // are kept as typed.
    const auto tpsMostro = [this](const ListaScelta* lista) {
        return [this, lista](double x) { return lista->currentIndex() == 1 ? Scala8(x, ctx_.risoluzione.Risoluzione10Bit) : x; };
    };
    const auto tpsRegistro = [this](const ListaScelta* lista) {
        return [this, lista](double v) { return lista->currentIndex() == 1 ? Scala10(v, ctx_.risoluzione.Risoluzione10Bit) : v; };
    };
    // The cut-off TPS pair acts only while its boxes are shown: on MAP (index 0), or on TPS while
    // TPS[5] reads 0, which is the same test TipoSoglia uses. It gives MAP suggestions on index 0
    // and is strict.
    Coppia(valCut_[3], valCut_[4], tpsMostro(sogliaTM_), tpsRegistro(sogliaTM_),
           [this] {
               return sogliaTM_->currentIndex() == 0 ||
                      (ctx_.TaratureOff.TPS[5].Dato == 0 && sogliaTM_->currentIndex() == 1);
           },
           [this] { return sogliaTM_->currentIndex() == 0; }, true);
    // The idle thresholds follow the same visibility rule but are not strict, so the two values
    // may be equal.
    Coppia(valMin_[3], valMin_[4], tpsMostro(sogliaMin_), tpsRegistro(sogliaMin_),
           [this] { return ctx_.TaratureOff.TPS[5].Dato == 0 || sogliaMin_->currentIndex() == 0; },
           [this] { return sogliaMin_->currentIndex() == 0; });
    // Leaving the over-rev threshold caps the release record at the maximum that
    // limiti::RilascioFuoriGiri derives from the threshold, and refreshes the release tip.
    valFG_[0]->uscita = [this](int) {
        Parametro& r = m_.FuoriGiri[1];
        r.LimiteMax = limiti::RilascioFuoriGiri(valFG_[0]->Valore()).massimo;
        valFG_[1]->setToolTip(IntervalloValori(r));
    };
    // Only the threshold's tip follows the release: a pair too close is refused at the release.
    valFG_[1]->uscita = [this](int) {
        // The threshold's allowed range depends on the release value and on the current rpm map
        // points.
        const limiti::Campo c = CampoSoglia(valFG_[1]->Valore());
        valFG_[0]->setToolTip(pagine::Tra(m_.FuoriGiri[0], c.minimo, c.massimo));
    };
}

limiti::Campo PagineMessaPOff::CampoSoglia(double rilascio) const
{
    // The threshold is also the base map's last rpm point: the map's other points as they stand.
    std::array<double, 15> giri{};
    for (int k = 0; k < 15; ++k) {
        // The window is searched for an rpm box named Giri_k. Its unsaved text wins over the
        // stored record, whose Dato[1] is read only when no such box exists.
        const auto* box = w_.findChild<QLineEdit*>(QStringLiteral("Giri_%1").arg(k));
        giri[size_t(k)] = box ? ConvertoNumero(box->text()) : ConvertoNumero(m_.RPMZone[k].Dato[1]);
    }
    return limiti::SogliaFuoriGiriCampo(rilascio, giri);
}

// The tables and the graph are made first, because the pages' callbacks close or hide them.
// CollegoCoppie has to come last, since Coppia reads each box's record right away and the TPS
// pairs refer to sogliaTM_ and sogliaMin_.
void PagineMessaPOff::CreoPagine()
{
    CreoTabelle();
    CreoGrafico();
    CreoLambda();
    CreoCutOff();
    CreoMinimo();
    CreoPienoCarico();
    CreoFuoriGiri();
    CreoTransitori();
    CreoRilasci();
    CollegoCoppie();
    // On pages 0 to 6, stretching column 3 keeps columns 0 to 2 packed to the left, and stretching
    // a row past the last one keeps the rows at the top.
    for (int p = 0; p <= 6; ++p) {
        auto* g = static_cast<QGridLayout*>(w_.Pagina(p)->layout());
        g->setColumnStretch(3, 1);
        g->setRowStretch(g->rowCount(), 1);
    }
}

void PagineMessaPOff::CreoLambda()
{
    // Row 0 holds the MAP choice list and rows 1 to 6 hold boxes, so valLam_[0] is never filled.
    const bool vxaEn = vxa_ || en_;
    for (int n = 0; n <= 6; ++n) {
        Didascalia(0, n, n, QStringLiteral("LABLAMBDA.%1").arg(n));
        if (n == 0) {
            scelgoMAP_ = Lista(0, "ScelgoMAP", m_.Lambda[0], 0);
            // The MAP list is shown only in the VXA and EN editions, which leaves row 0 hidden in
            // the base edition.
            MostroRiga(0, scelgoMAP_, -1, vxaEn);
            continue;
        }
        valLam_[size_t(n)] = Casella(0, "ValLam", n, m_.Lambda[n], n);
        // Rows 3 and 6 appear only in VXA; the other box rows start visible in every edition.
        const bool si = (n == 3 || n == 6) ? vxa_ : true;
        // Row 6's unit is created empty and takes row 5's unit text further down.
        if (n == 6)
            Unita(0, 6, 6, QString());
        MostroRiga(n, valLam_[size_t(n)], n == 6 ? 6 : -1, si);
    }
    Unita(0, 1, 1, Testo("MISURE", QStringLiteral("MISURA.9")));
    // Row 2 copies row 1's unit, so both thresholds show the same measure.
    Unita(0, 2, 2, umi_[1]->text());
    Unita(0, 5, 5, Testo("MISURE", QStringLiteral("MISURA.3")));
    umi_[6]->setText(umi_[5]->text());
    Riempio(scelgoMAP_, {{"SCELGOMAP", QStringLiteral("TIPO.0")}, {"SCELGOMAP", QStringLiteral("TIPO.1")}});
    // The thresholds button in row 7 starts hidden; choosing index 0 in the MAP list shows it in
    // VXA.
    soglieLam_ = Tasto(0, "SoglieLam", 7, Testo("VisOff", QStringLiteral("SOGLIELAM.0")));
    Mostro(soglieLam_, false);
    scelgoMAP_->scelta = [this](int i) { ScelgoMAP_Click(i); };
    connect(soglieLam_, &QPushButton::clicked, this, &PagineMessaPOff::SoglieLam_Click);
    // Editing any lambda box hides the lambda graph.
    for (int i = 1; i <= 6; ++i)
        valLam_[size_t(i)]->entrata = [this](int) { bLam_->hide(); };
}

void PagineMessaPOff::CreoCutOff()
{
    const bool vxaEn = vxa_ || en_;
    // Row -> value box index (-1: a list or a button).
    constexpr std::array<int, 14> indice{0, 1, -1, 3, 4, 5, 6, -1, 8, 9, -1, -1, 11, 12};
    // Unit numbers are 230 plus the row; -1 means the row has no unit, which includes row 12.
    constexpr std::array<int, 14> unita{230, 231, -1, 233, 234, 235, 236, -1, 238, 239, -1, -1, -1, 243};
    for (int riga = 0; riga <= 13; ++riga) {
        // Keys skip LABCO.7 and LABCO.8, so row 7 reads LABCO.9. Those two keys serve as the MAP
        // captions of rows 3 and 4 in SogliaTM_Click.
        const int chiave = riga <= 6 ? riga : riga + 2;
        Didascalia(1, 230 + riga, riga, QStringLiteral("LABCO.%1").arg(chiave));
        QWidget* valore = nullptr;
        // Rows 2, 7 and 10 hold lists and row 11 holds the reset button, so valCut_ stays null at
        // indices 2, 7, 10 and 11.
        const int k = indice[size_t(riga)];
        if (k >= 0) {
            valCut_[size_t(k)] = Casella(1, "ValCut", k, m_.CutOff[k], riga);
            valore = valCut_[size_t(k)];
        } else if (riga == 2) {
            valore = sogliaTM_ = Lista(1, "SogliaTM", m_.CutOff[2], riga);
        } else if (riga == 7) {
            valore = tipoCutOff_ = Lista(1, "TipoCutOff", m_.CutOff[7], riga, true);
        } else if (riga == 10) {
            valore = stepCut_ = Lista(1, "StepCut", m_.CutOff[10], riga);
        } else {
            valore = resetCO_ = Tasto(1, "ResetCO", riga, QString());
        }
        if (unita[size_t(riga)] >= 0)
            Unita(1, unita[size_t(riga)], riga, QString());
        // Rows 6 to 9 and row 13 are shown only in VXA and EN; all other rows start visible.
        const bool si = (riga >= 6 && riga <= 9) || riga == 13 ? vxaEn : true;
        MostroRiga(230 + riga, valore, unita[size_t(riga)], si);
    }
    Sostituti(1, "CutVis", cutVis_);
    // Rows 3 and 4 start with the MISURA.9 unit, the one TipoSoglia gives for TPS; choosing MAP
    // switches them to MISURA.7.
    umi_[233]->setText(Testo("MISURE", QStringLiteral("MISURA.9")));
    umi_[234]->setText(umi_[233]->text());
    umi_[230]->setText(Testo("MISURE", QStringLiteral("MISURA.4")));
    umi_[231]->setText(umi_[230]->text());
    umi_[239]->setText(umi_[230]->text());
    umi_[243]->setText(Testo("MISURE", QStringLiteral("MISURA.2")));
    umi_[235]->setText(Testo("MISURE", QStringLiteral("MISURA.3")));
    umi_[236]->setText(umi_[235]->text());
    umi_[238]->setText(umi_[235]->text());
    resetCO_->setText(Testo("VisOff", QStringLiteral("SOGLIELAM.0")));
    // The button opens the table only where the step correction asks for it.
    Mostro(resetCO_, false);
    // In the EN edition both entries read as TPS, but TipoSoglia and the pair callbacks still
    // treat index 0 as MAP.
    if (en_)
        Riempio(sogliaTM_, {{"CANALI", QStringLiteral("TPS")}, {"CANALI_EN", QStringLiteral("TPS")}});
    else
        Riempio(sogliaTM_, {{"CANALI", QStringLiteral("MAP")}, {"CANALI", QStringLiteral("TPS")}});
    Riempio(stepCut_, {{"STEPCUT", QStringLiteral("TIPO.0")}, {"STEPCUT", QStringLiteral("TIPO.1")}});
    Riempio(tipoCutOff_, {{"TIPOCO", QStringLiteral("TIPO.0")}, {"TIPOCO", QStringLiteral("TIPO.1")}});

    sogliaTM_->scelta = [this](int i) { SogliaTM_Click(i); };
    tipoCutOff_->scelta = [this](int i) { TipoCutOff_Click(i); };
    stepCut_->scelta = [this](int i) { StepCut_Click(i); };
    // Entering any cut-off box or list closes the cut-off reset table.
    Chiudono(Insieme(valCut_, {sogliaTM_, tipoCutOff_, stepCut_}), [this] { NascondoGriglie({giriResCO_}); });
    connect(resetCO_, &QPushButton::clicked, this, &PagineMessaPOff::ResetCO_Click);
}

void PagineMessaPOff::CreoMinimo()
{
    // Rows 2 and 10 hold lists, so valMin_ is null at those indices. Unit numbers are 13 plus the
    // row, and rows 9 and 10 have none.
    constexpr std::array<int, 12> unita{13, 14, -1, 16, 17, 18, 19, 20, 21, -1, -1, 24};
    for (int riga = 0; riga <= 11; ++riga) {
        Didascalia(2, 13 + riga, riga, QStringLiteral("LABMIN.%1").arg(riga));
        QWidget* valore = nullptr;
        if (riga == 2)
            valore = sogliaMin_ = Lista(2, "SogliaMin", m_.Minimo[2], riga);
        else if (riga == 10)
            valore = inibiz_ = Lista(2, "Inibiz", m_.Minimo[10], riga);
        else
            valore = valMin_[size_t(riga)] = Casella(2, "ValMin", riga, m_.Minimo[riga], riga);
        if (unita[size_t(riga)] >= 0)
            Unita(2, unita[size_t(riga)], riga, QString());
        // Only the base edition hides rows here: rows 1 and 7. Row 1 is the idle exit speed, whose
        // pair CollegoCoppie skips in the base edition.
        if (base_)
            MostroRiga(13 + riga, valore, unita[size_t(riga)], riga != 1 && riga != 7);
    }
    Sostituti(2, "MinVis", minVis_);
    if (en_)
        Riempio(sogliaMin_, {{"CANALI", QStringLiteral("TPS")}, {"CANALI_EN", QStringLiteral("TPS")}});
    else
        Riempio(sogliaMin_, {{"CANALI", QStringLiteral("MAP")}, {"CANALI", QStringLiteral("TPS")}});
    Riempio(inibiz_, {{"INIBIZ", QStringLiteral("TIPO.0")}, {"INIBIZ", QStringLiteral("TIPO.1")}});
    // Units 16 to 19 share one measure and units 13 and 14 share another, since each pair holds
    // the same kind of value.
    umi_[16]->setText(Testo("MISURE", QStringLiteral("MISURA.9")));
    for (int u : {17, 18, 19})
        umi_[u]->setText(umi_[16]->text());
    umi_[13]->setText(Testo("MISURE", QStringLiteral("MISURA.4")));
    umi_[14]->setText(umi_[13]->text());
    umi_[20]->setText(Testo("MISURE", QStringLiteral("MISURA.3")));
    umi_[21]->setText(umi_[20]->text());
    umi_[24]->setText(Testo("MISURE", QStringLiteral("MISURA.2")));
    sogliaMin_->scelta = [this](int i) { SogliaMin_Click(i); };
    inibiz_->scelta = [this](int i) { Inibiz_Click(i); };
}

void PagineMessaPOff::CreoPienoCarico()
{
    const bool vxaEn = vxa_ || en_;
    // Row 4 holds the interpolation list, row 9 the map type list, row 10 the reset button and row
    // 11 the lambda control list, so valPC_ is null at indices 4, 9 and 10.
    constexpr std::array<int, 14> indice{0, 1, 2, 3, -1, 5, 6, 7, 8, -1, -1, -1, 11, 12};
    constexpr std::array<int, 14> unita{50, 51, 52, 53, -1, 55, -1, -1, 58, -1, -1, -1, 62, 63};
    for (int riga = 0; riga <= 13; ++riga) {
        Didascalia(3, 50 + riga, riga, QStringLiteral("LABPC.%1").arg(riga));
        const int k = indice[size_t(riga)];
        if (k >= 0)
            valPC_[size_t(k)] = Casella(3, "ValPC", k, m_.PienoCarico[k], riga);
        else if (riga == 4)
            gestStep_ = Lista(3, "GestStep", m_.PienoCarico[4], riga);
        else if (riga == 9)
            tipoMappa_ = Lista(3, "TipoMappa", m_.PienoCarico[9], riga);
        else if (riga == 10)
            resetPC_ = Tasto(3, "ResetPC", riga, QString());
        else
            pcFunz_ = Lista(3, "PCFunz", m_.PienoCarico[10], riga);
        if (unita[size_t(riga)] >= 0)
            Unita(3, unita[size_t(riga)], riga, QString());
    }
    // The lambda-map button shares the place of the lower lambda threshold.
    tastoMappa_ = Tasto(3, "TastoMappa", 12, Testo("VisOff", QStringLiteral("TASTOMAPPA.0")));
    // Rows 5 to 8 and the map button are shown only in VXA and EN. Only rows 5 and 8 have units.
    for (int riga = 5; riga <= 8; ++riga) {
        MostroRiga(50 + riga, valPC_[size_t(riga)], -1, vxaEn);
        Mostro(tastoMappa_, vxaEn);
        if (riga == 5 || riga == 8)
            umi_[50 + riga]->setVisible(vxaEn);
    }
    MostroRiga(61, pcFunz_, -1, vxaEn);
    umi_[52]->setText(Testo("MISURE", QStringLiteral("MISURA.7")));
    umi_[53]->setText(umi_[52]->text());
    umi_[62]->setText(Testo("MISURE", QStringLiteral("MISURA.9")));
    umi_[63]->setText(umi_[62]->text());
    umi_[50]->setText(Testo("MISURE", QStringLiteral("MISURA.4")));
    umi_[51]->setText(umi_[50]->text());
    umi_[58]->setText(umi_[50]->text());
    umi_[55]->setText(Testo("MISURE", QStringLiteral("MISURA.3")));
    // VXA lists TIPO.0, 1 and 2, while other editions list TIPO.3 and 2. Only VXA acts on the
    // index, because ScelgoInterpolazioneOff and ScelgoControlloLambdaOff return early elsewhere.
    if (vxa_)
        Riempio(gestStep_, {{"GESTSTEP", QStringLiteral("TIPO.0")},
                            {"GESTSTEP", QStringLiteral("TIPO.1")},
                            {"GESTSTEP", QStringLiteral("TIPO.2")}});
    else
        Riempio(gestStep_, {{"GESTSTEP", QStringLiteral("TIPO.3")}, {"GESTSTEP", QStringLiteral("TIPO.2")}});
    // The base edition offers two map types and the others offer four. Any type other than 0 shows
    // the reset button.
    if (base_)
        Riempio(tipoMappa_, {{"TIPOMAPPA", QStringLiteral("TIPO.0")}, {"TIPOMAPPA", QStringLiteral("TIPO.1")}});
    else
        Riempio(tipoMappa_, {{"TIPOMAPPA", QStringLiteral("TIPO.0")},
                             {"TIPOMAPPA", QStringLiteral("TIPO.1")},
                             {"TIPOMAPPA", QStringLiteral("TIPO.2")},
                             {"TIPOMAPPA", QStringLiteral("TIPO.3")}});
    Riempio(pcFunz_, {{"PCFUNZ", QStringLiteral("TIPO.0")}, {"PCFUNZ", QStringLiteral("TIPO.1")}});
    resetPC_->setText(Testo("VisOff", QStringLiteral("SOGLIELAM.0")));
    // The reset button starts hidden and appears once a non-zero map type is chosen.
    Mostro(resetPC_, false);

    // Interpolation runs first, and the lambda control then decides rows 12 and 13 and the map
    // button from the current lambda control choice, so its visibility wins.
    gestStep_->scelta = [this](int i) {
        ScelgoInterpolazioneOff(i);
        ScelgoControlloLambdaOff(i, pcFunz_->currentIndex());
    };
    tipoMappa_->scelta = [this](int i) { ScelgoMappaOff(i); };
    pcFunz_->scelta = [this](int i) { ScelgoControlloLambdaOff(gestStep_->currentIndex(), i); };
    // Entering any full-load control closes both the reset table and the lambda rpm table.
    Chiudono(Insieme(valPC_, {gestStep_, pcFunz_, tipoMappa_}), [this] { NascondoGriglie({giriResPC_, giriLambda_}); });
    connect(resetPC_, &QPushButton::clicked, this, &PagineMessaPOff::ResetPC_Click);
    // Moving between the page's two table buttons leaves at most one table open.
    resetPC_->installEventFilter(this);
    tastoMappa_->installEventFilter(this);
    connect(tastoMappa_, &QPushButton::clicked, this, &PagineMessaPOff::TastoMappa_Click);
}

void PagineMessaPOff::CreoFuoriGiri()
{
    // Two rows, threshold and release, both in the MISURA.4 unit; CollegoCoppie links them after
    // creation.
    for (int riga = 0; riga <= 1; ++riga) {
        Didascalia(4, 35 + riga, riga, QStringLiteral("LABFG.%1").arg(riga));
        Unita(4, 35 + riga, riga, Testo("MISURE", QStringLiteral("MISURA.4")));
        valFG_[size_t(riga)] = Casella(4, "ValFG", riga, m_.FuoriGiri[riga], riga);
    }
}

void PagineMessaPOff::CreoTransitori()
{
    // Rows 0 and 5 hold lists and row 7 holds the table button; the others are boxes, with unit
    // numbers 90 plus the row.
    constexpr std::array<int, 8> unita{-1, 91, 92, 93, 94, -1, 96, -1};
    for (int riga = 0; riga <= 7; ++riga) {
        Didascalia(5, 90 + riga, riga, QStringLiteral("LABTRANS.%1").arg(riga));
        QWidget* valore = nullptr;
        if (riga == 0)
            valore = abilTrans_ = Lista(5, "AbilTrans", m_.Transitori[0], riga);
        else if (riga == 5)
            valore = tipoPomp_ = Lista(5, "TipoPomp", m_.Transitori[5], riga);
        else if (riga == 7)
            valore = tastoTrans_ = Tasto(5, "TastoTrans", riga, QString());
        else
            valore = valTrans_[size_t(riga)] = Casella(5, "ValTrans", riga, m_.Transitori[riga], riga);
        if (unita[size_t(riga)] >= 0)
            Unita(5, unita[size_t(riga)], riga, QString());
        // The base edition hides rows 2 to 4; AbilTrans_Click keeps them hidden there.
        if (base_ && riga >= 2 && riga <= 4)
            MostroRiga(90 + riga, valore, unita[size_t(riga)], false);
    }
    umi_[96]->setText(Testo("MISURE", QStringLiteral("MISURA.9")));
    umi_[91]->setText(Testo("MISURE", QStringLiteral("MISURA.5")));
    umi_[94]->setText(umi_[91]->text());
    umi_[92]->setText(Testo("MISURE", QStringLiteral("MISURA.3")));
    umi_[93]->setText(Testo("MISURE", QStringLiteral("MISURA.6")));
    tastoTrans_->setText(Testo("VisOff", QStringLiteral("TASTOTRANS.0")));
    Riempio(abilTrans_, {{"ABILTRANS", QStringLiteral("TIPO.0")}, {"ABILTRANS", QStringLiteral("TIPO.1")}});
    Riempio(tipoPomp_, {{"POMPATA", QStringLiteral("TIPO.0")}, {"POMPATA", QStringLiteral("TIPO.1")}});
    // The message label sits in row 8 and spans all four columns with word wrap; its text is not
    // set here.
    segnalazione1_ = new QLabel(w_.Pagina(5));
    segnalazione1_->setObjectName(QStringLiteral("Segnalazione1"));
    segnalazione1_->setWordWrap(true);
    static_cast<QGridLayout*>(w_.Pagina(5)->layout())->addWidget(segnalazione1_, 8, 0, 1, 4);
    abilTrans_->scelta = [this](int i) { AbilTrans_Click(i); };
    // Entering any transient control closes the transient table.
    Chiudono(Insieme(valTrans_, {abilTrans_, tipoPomp_}), [this] { NascondoGriglie({transitT_}); });
    connect(tastoTrans_, &QPushButton::clicked, this, &PagineMessaPOff::TastoTrans_Click);
}

void PagineMessaPOff::CreoRilasci()
{
    // Three fixed rows: enable list, disabling time with its unit, and table button.
    Didascalia(6, 110, 0, QStringLiteral("LABRIL.0"));
    abilRil_ = Lista(6, "AbilRil", m_.Rilasci[0], 0);
    Didascalia(6, 111, 1, QStringLiteral("LABRIL.1"));
    valRil_ = Casella(6, "ValRil", 1, m_.Rilasci[1], 1);
    Didascalia(6, 112, 2, QStringLiteral("LABRIL.2"));
    tastoRil_ = Tasto(6, "TastoRil", 2, QString());
    Unita(6, 111, 1, Testo("MISURE", QStringLiteral("MISURA.5")));
    tastoRil_->setText(Testo("VisOff", QStringLiteral("TASTORIL.0")));
    // The releases list reuses the transient enable texts, so index 0 means enabled on both pages.
    Riempio(abilRil_, {{"ABILTRANS", QStringLiteral("TIPO.0")}, {"ABILTRANS", QStringLiteral("TIPO.1")}});
    abilRil_->scelta = [this](int i) { AbilRil_Click(i); };
    // The filter turns Enter in this list into a move to the time box, as eventFilter below shows.
    abilRil_->installEventFilter(this);
    valRil_->entrata = [this](int) { NascondoGriglie({rilasciR_}); };
    connect(tastoRil_, &QPushButton::clicked, this, &PagineMessaPOff::TastoRil_Click);
}

void PagineMessaPOff::CreoTabelle()
{
    // Tables are children of the window, not of a page, with a column count, a first column and
    // the direction the cursor advances.
    auto griglia = [this](const char* nome, int colonne, int prima, GrigliaTabella::Avanzo avanzo) {
        auto* g = new GrigliaTabella(colonne, prima, avanzo, &w_);
        g->setObjectName(QString::fromLatin1(nome));
        return g;
    };
    giriResCO_ = griglia("Giri_ResCO", 3, 2, GrigliaTabella::Avanzo::LungoRiga);
    giriResPC_ = griglia("Giri_ResPC", 3, 2, GrigliaTabella::Avanzo::LungoRiga);
    giriLambda_ = griglia("Giri_Lambda", 3, 1, GrigliaTabella::Avanzo::LungoRiga);
    transitT_ = griglia("TransitT", 5, 1, GrigliaTabella::Avanzo::GiuColonna);
    rilasciR_ = griglia("RilasciR", 5, 1, GrigliaTabella::Avanzo::GiuColonna);
    // The transient table has one row fewer in the base edition, matching the three rows that
    // edition hides on that page.
    transitT_->setRowCount(base_ ? 6 : 7);
    rilasciR_->setRowCount(7);
    giriLambda_->setRowCount(9);
    // The first column of both column-wise tables is fourteen zeros wide.
    for (GrigliaTabella* g : {transitT_, rilasciR_})
        g->setColumnWidth(0, g->fontMetrics().horizontalAdvance(QString(14, u'0')));
}

void PagineMessaPOff::CreoGrafico()
{
    bLam_ = new GraficoLambda(true, &w_);
    bLam_->setObjectName(QStringLiteral("B_Lam"));
    // Forty cells, each with a lower and an upper lambda box bound to LamInf and LamSup at the
    // same index.
    for (int i = 0; i < 40; ++i) {
        // Five characters: a threshold that is not rescaled (an erased cell reads 65535)
        // must show whole, or its cut text would be taken for an edit and saved.
        tLamInf_[size_t(i)] = new CasellaValore(m_.LamInf[i], i, 5, false, {}, bLam_);
        tLamInf_[size_t(i)]->setObjectName(QStringLiteral("T_LamInf_%1").arg(i));
        tLamSup_[size_t(i)] = new CasellaValore(m_.LamSup[i], i, 5, false, {}, bLam_);
        tLamSup_[size_t(i)]->setObjectName(QStringLiteral("T_LamSup_%1").arg(i));
        bLam_->Cella(i, tLamInf_[size_t(i)], tLamSup_[size_t(i)]);
    }
    for (int j = 0; j < 4; ++j) {
        // Four load limits and seven rpm limits border the graph, each at the standard data
        // length.
        labTPS_[size_t(j)] = new CasellaValore(m_.ZoneTPS[j], j, LunghezzaDato, false, {}, bLam_);
        labTPS_[size_t(j)]->setObjectName(QStringLiteral("LabTPS_%1").arg(j));
        bLam_->LimiteCarico(j, labTPS_[size_t(j)]);
    }
    for (int j = 0; j < 7; ++j) {
        labRPM_[size_t(j)] = new CasellaValore(m_.ZoneGiri[j], j, LunghezzaDato, false, {}, bLam_);
        labRPM_[size_t(j)]->setObjectName(QStringLiteral("LabRPM_%1").arg(j));
        bLam_->LimiteGiri(j, labRPM_[size_t(j)]);
    }
    auto* carico = new QLabel(Testo("VisOff", QStringLiteral("LABLA.0")), bLam_);
    carico->setObjectName(QStringLiteral("LabLa_0"));
    auto* giri = new QLabel(Testo("VisOff", QStringLiteral("LABLA.1")), bLam_);
    giri->setObjectName(QStringLiteral("LabLa_1"));
    bLam_->Assi(carico, giri);
    // The graph starts hidden and disabled; editing a lambda box or choosing index 1 in the MAP
    // list hides it again.
    bLam_->hide();
    bLam_->setEnabled(false);
}

// ---- layouts switched by the lists ------------------------------------------------------

void PagineMessaPOff::ScelgoMAP_Click(int indice)
{
    // Only VXA switches this page; the other editions keep the layout built at start.
    if (!vxa_)
        return;
    // Index 0 swaps the two threshold rows for the thresholds button and renames row 1 with
    // LABLAMBDA.7. Index 1 restores the boxes, their units and the usual caption, and hides the
    // graph.
    if (indice == 0) {
        Mostro(valLam_[1], false);
        Mostro(valLam_[2], false);
        umi_[1]->setVisible(false);
        umi_[2]->setVisible(false);
        labMP_[1]->setText(Testo("VisOff", QStringLiteral("LABLAMBDA.7")));
        Mostro(labMP_[2], false);
        Mostro(soglieLam_, true);
    } else if (indice == 1) {
        Mostro(valLam_[1], true);
        Mostro(valLam_[2], true);
        umi_[1]->setVisible(true);
        umi_[2]->setVisible(true);
        labMP_[1]->setText(Testo("VisOff", QStringLiteral("LABLAMBDA.1")));
        Mostro(labMP_[2], true);
        Mostro(soglieLam_, false);
        bLam_->hide();
    }
}

void PagineMessaPOff::TipoSoglia(int indice, const SogliePagina& p)
{
    // Any other index, such as -1 from an empty list, leaves the page as it is.
    if (indice != 0 && indice != 1)
        return;
    const bool map = indice == 0;
    labMP_[p.didascalia]->setText(Testo("VisOff", map ? p.chiaviMAP[0] : p.chiaviTPS[0]));
    labMP_[p.didascalia + 1]->setText(Testo("VisOff", map ? p.chiaviMAP[1] : p.chiaviTPS[1]));
    umi_[p.didascalia]->setText(Testo("MISURE", map ? QStringLiteral("MISURA.7") : QStringLiteral("MISURA.9")));
    umi_[p.didascalia + 1]->setText(umi_[p.didascalia]->text());
    // The boxes are editable on MAP, or on TPS while TPS[5] reads 0; otherwise read-only labels
    // take their place.
    const bool caselle = map || ctx_.TaratureOff.TPS[5].Dato == 0;
    const bool dieci = ctx_.risoluzione.Risoluzione10Bit;
    for (int k : {3, 4}) {
        CasellaValore* box = p.caselle[size_t(k)];
        Mostro(box, caselle);
        Mostro(p.etichette[size_t(k)], !caselle);
        Parametro& r = p.record[k];
        // The limits are reset to the whole range of the signal, which overwrites any limit a pair
        // had moved.
        const limiti::Campo campo = map ? p.pressioni : limiti::SoglieTPS;
        r.LimiteMin = campo.minimo;
        r.LimiteMax = campo.massimo;
        // MAP tips are pressure suggestions without a reading. TPS tips show the stored 10-bit
        // limits on the 8-bit scale when the resolution is 8-bit.
        box->setToolTip(map ? SuggerimentoMAP(r.LimiteMin, r.LimiteMax, r, 0)
                            : TestoIntervallo(Scala8(r.LimiteMin, dieci), Scala8(r.LimiteMax, dieci), r.Formato));
        // The values are not converted between signals: they are typed again.
        box->setText(QString(box->maxLength(), u' '));
    }
}

void PagineMessaPOff::SogliaTM_Click(int indice)
{
    // Captions 233 and 234 are cut-off rows 3 and 4; MAP uses the LABCO.7 and LABCO.8 keys that
    // CreoCutOff skipped.
    TipoSoglia(indice, {233, {QStringLiteral("LABCO.7"), QStringLiteral("LABCO.8")},
                        {QStringLiteral("LABCO.3"), QStringLiteral("LABCO.4")}, valCut_.data(), cutVis_, m_.CutOff,
                        limiti::SoglieCutOffMAP});
}

void PagineMessaPOff::TipoCutOff_Click(int indice)
{
    // Index 1 shows the boxes of rows 8 and 9 with their units, and index 0 hides them while their
    // captions stay visible.
    if (indice != 0 && indice != 1)
        return;
    for (int k : {8, 9}) {
        Mostro(valCut_[size_t(k)], indice == 1);
        umi_[230 + k]->setVisible(indice == 1);
    }
}

void PagineMessaPOff::StepCut_Click(int indice)
{
    // Index 1 shows the reset button and index 0 hides it; other indices change nothing.
    if (indice == 0 || indice == 1)
        Mostro(resetCO_, indice == 1);
}

void PagineMessaPOff::SogliaMin_Click(int indice)
{
    // Captions 16 and 17 are idle rows 3 and 4; pressures are bounded by the idle MAP range.
    TipoSoglia(indice, {16, {QStringLiteral("LABMIN.3"), QStringLiteral("LABMIN.4")},
                        {QStringLiteral("LABMIN.13"), QStringLiteral("LABMIN.14")}, valMin_.data(), minVis_, m_.Minimo,
                        limiti::SoglieMinimoMAP});
}

void PagineMessaPOff::Inibiz_Click(int indice)
{
    // Only index 0 shows row 11 and its unit; any other index, including -1, hides them.
    Mostro(valMin_[11], indice == 0);
    umi_[24]->setVisible(indice == 0);
}

void PagineMessaPOff::ScelgoMappaOff(int tipo)
{
    // Any map type other than 0 shows the reset button.
    Mostro(resetPC_, tipo != 0);
}

void PagineMessaPOff::ScelgoInterpolazioneOff(int gestione)
{
    // Outside VXA this list only selects a value and never changes the layout.
    if (!vxa_)
        return;
    // Any choice other than 0 shows the lambda control list, and only choice 2 shows the adaptive
    // rows 5 to 8 together with their units 55 and 58.
    const bool lista = gestione != 0;
    const bool adattivi = gestione == 2;
    Mostro(pcFunz_, lista);
    for (int k = 5; k <= 8; ++k)
        Mostro(valPC_[size_t(k)], adattivi);
    umi_[55]->setVisible(adattivi);
    umi_[58]->setVisible(adattivi);
    // With choice 0, the lambda rows 12 and 13 and the map button are hidden as well.
    if (gestione == 0) {
        Mostro(valPC_[11], false);
        Mostro(valPC_[12], false);
        umi_[62]->setVisible(false);
        umi_[63]->setVisible(false);
        Mostro(tastoMappa_, false);
    }
}

void PagineMessaPOff::ScelgoControlloLambdaOff(int gestione, int controllo)
{
    if (!vxa_)
        return;
    // Three layouts: no interpolation hides everything; lambda control 0 puts the map button in
    // row 12 under the LABPC.14 caption and hides row 13; any other control shows both lambda
    // boxes with captions LABPC.12 and LABPC.13.
    if (gestione == 0) {
        Mostro(valPC_[11], false);
        Mostro(valPC_[12], false);
        umi_[62]->setVisible(false);
        umi_[63]->setVisible(false);
        Mostro(tastoMappa_, false);
    } else if (controllo == 0) {
        Mostro(valPC_[11], false);
        Mostro(valPC_[12], false);
        umi_[62]->setVisible(false);
        labMP_[63]->setVisible(false);
        umi_[63]->setVisible(false);
        Mostro(tastoMappa_, true);
        labMP_[62]->setText(Testo("VisOff", QStringLiteral("LABPC.14")));
    } else {
        Mostro(valPC_[11], true);
        umi_[62]->setVisible(true);
        labMP_[62]->setText(Testo("VisOff", QStringLiteral("LABPC.12")));
        Mostro(valPC_[12], true);
        umi_[63]->setVisible(true);
        labMP_[63]->setVisible(true);
        labMP_[63]->setText(Testo("VisOff", QStringLiteral("LABPC.13")));
        Mostro(tastoMappa_, false);
    }
}

void PagineMessaPOff::AbilTrans_Click(int indice)
{
    // Index 0 enables the transients. Row 5 holds the pump list, and in the base edition rows 2 to
    // 4 stay hidden even when enabled.
    const bool abilitati = indice == 0;
    for (int i = 1; i <= 6; ++i) {
        if (i == 5) {
            Mostro(tipoPomp_, abilitati);
            continue;
        }
        const bool si = abilitati && !(base_ && i >= 2 && i <= 4);
        Mostro(valTrans_[size_t(i)], si);
        umi_[90 + i]->setVisible(si);
    }
    // The table button follows the enable choice.
    Mostro(tastoTrans_, abilitati);
}

void PagineMessaPOff::AbilRil_Click(int indice)
{
    // Index 0 shows the disabling time, its unit and the table button; any other index hides them.
    Mostro(valRil_, indice == 0);
    Mostro(tastoRil_, indice == 0);
    umi_[111]->setVisible(indice == 0);
}

bool PagineMessaPOff::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Enter in the releases list goes to the disabling time, or nowhere while it is off.
    if (evento->type() == QEvent::FocusIn) {
        // Focus on one full-load table button closes the table of the other one.
        if (oggetto == resetPC_)
            giriLambda_->Nascondo();
        else if (oggetto == tastoMappa_)
            giriResPC_->Nascondo();
    }
    // Return and Enter are consumed even when the time box is disabled, so the list never acts on
    // them.
    if (oggetto == abilRil_ && evento->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            if (valRil_->isEnabled())
                valRil_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // All other events go on to the base class unfiltered.
    return QObject::eventFilter(oggetto, evento);
}

void InstalloPagineMessaP(VisOff& finestra, const ContestoOff& contesto, PagineOff& pagine)
{
    // The object is parented to the window, so it needs no delete here.
    auto* set = new PagineMessaPOff(finestra, contesto);
    set->Installo(pagine);
}

} // namespace torvex::offline
