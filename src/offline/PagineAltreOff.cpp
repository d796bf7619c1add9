/*
 * Builds and drives the offline editor's pages for control frequency, stoichiometry, the three
 * self-adaptation pages with their speed bars, the settings pages with the tank gauge, the base
 * map and unit identification. For each value box, the constructor stores a Casella rule in
 * caselle_: length, loaded figure, kind, index, pattern and record. It also appends decode, check,
 * change-test and write steps to the shared PagineOff lists. One event filter routes each watched
 * box's focus and key events to Entro, Tasto and Lascio. These format, restrict and colour edits,
 * while CollegoGemelli keeps paired boxes on different pages equal.
 */
#include "offline/PagineAltreOff.h"

#include "offline/PagineAltreOffComune.h"

#include "core/Colori.h"
#include "core/EditingKeys.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "live/Canali.h"
#include "model/Conversioni.h"
#include "model/DecodificaVelocitaAuto.h"
#include "model/Memoria.h"
#include "model/PresetVelocita.h"
#include "model/Tarature.h"
#include "offline/ImmagineOff.h"
#include "offline/VisOff.h"
#include "settings/Indicatore.h"
#include "settings/MarcatoreLivello.h"
#include "settings/Pagine.h"
#include "tuning/CasellaValore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <cmath>

namespace torvex::offline {

namespace {

// Enter moves on as Tab does.
void ProssimoControllo(QWidget* w)
{
    // Sent synchronously, so focus moves to the next control in tab order. The synthetic event
    // carries no text, so when it passes this object's own filter, Tasto lets it through as a
    // non-printing key.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &tab);
}

// The axis boxes of the base map write in dark blue.
void TestoBlu(QWidget* w)
{
    ScelgoTestoSuFondoFisso(w, QColor(0, 0, 192));
}

// Twips of the window layout to pixels, and the gauge's top edge in twips.
constexpr double TwipPerPixel = 15;
constexpr double CimaIndicatore = 2850;
// Example: 2850 twips / 15 = 190 pixels. lround rounds halves away from zero.
int Pixel(double twip)
{
    return int(std::lround(twip / TwipPerPixel));
}

// The boxes that show the same image bytes as another page's box: an edit of one is kept
// in the other, so the writer that runs later saves what was typed.
constexpr std::array<std::pair<const char*, const char*>, 11> Gemelli{{{"ValFreq_1", "ValLam_5"},
                                                                      {"ValFreq_2", "ValLam_6"},
                                                                      {"ValFreq_0", "ValMin_8"},
                                                                      {"ValFreq_10", "ValMin_7"},
                                                                      {"ValFreq_4", "ValCut_6"},
                                                                      {"ValFreq_5", "ValCut_5"},
                                                                      {"ValFreq_6", "ValCut_8"},
                                                                      {"ValFreq_8", "ValPC_5"},
                                                                      {"ValFreq_11", "ValTrans_2"},
                                                                      {"ValFreq_9", "ValCom_10"},
                                                                      {"Giri_15", "ValFG_0"}}};

// The bar of the tank gauge with its two end circles.
class Barra : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws in widget pixels with the gauge's top edge as y = 0. The bar's ends come from BarraSY1
    // and BarraSY2 less CimaIndicatore, the same offset PiazzoMarcatore uses for the markers, so
    // the bar and the markers line up.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double x = width() / 2.0;
        const double y1 = (BarraSY1 - CimaIndicatore) / TwipPerPixel, y2 = (BarraSY2 - CimaIndicatore) / TwipPerPixel;
        // In the window's text colour: black vanishes on a dark theme.
        const QColor tratto = palette().color(QPalette::Active, QPalette::WindowText);
        p.setPen(QPen(tratto, 2));
        p.drawLine(QPointF(x, y1), QPointF(x, y2));
        p.setBrush(tratto);
        p.drawEllipse(QPointF(x, y1), 4.5, 4.5);
        p.drawEllipse(QPointF(x, y2), 4.5, 4.5);
    }
};

} // namespace

QString Allineato(double valore, int lunghezza, const QString& formato)
{
    // Works like TestoValore but for any width: blanks are prefixed, then the last `lunghezza`
    // characters are kept. Example: 1234 in width 3 shows "234".
    return (QString(lunghezza, QLatin1Char(' ')) + formatNumber(valore, formato)).right(lunghezza);
}

int CellaLambda(double valore)
{
    // Rounds half to even, then clamps to 5..210. Examples: 3.2 gives 5, 120.5 gives 120, 300
    // gives 210.
    const double v = std::nearbyint(valore);
    return int(v < 5 ? 5 : v > 210 ? 210 : v);
}

std::array<double, 5> Distribuisco(double riga1, double riga7)
{
    // Splits the span between rows 1 and 7 into six equal steps and returns the five inner rows, 2
    // to 6. Each running value is clamped before the next step is added, so a clamp carries
    // forward. Example: 20 and 80 give a step of 10 and rows 30, 40, 50, 60, 70.
    const double passo = (riga7 - riga1) / 6;
    double x = riga1;
    std::array<double, 5> righe{};
    for (double& r : righe) {
        x += passo;
        x = x > 210 ? 210 : x < 5 ? 5 : x;
        r = x;
    }
    return righe;
}

Identificazione DecodificoIdentificazione(const ImmagineEEPROM& immagine)
{
    // Each image byte at consecutive addresses becomes one character through HexInCarattere.
    // Upper-casing, when asked for, applies to the whole text.
    const auto testo = [&](int indirizzo, int nByte, bool maiuscolo) {
        QString t;
        for (int i = 0; i < nByte; ++i)
            t += HexInCarattere(immagine.cifre(indirizzo + i, 1));
        return maiuscolo ? t.toUpper() : t;
    };
    Identificazione id;
    id.InfCentra[0] = testo(4016, 8, true);
    id.InfCentra[1] = testo(4024, 4, true);
    const QString codice = testo(4028, 12, true);
    // The 12-character code is shown as its first 8 characters, a "-", then the last 4.
    id.InfCentra[2] = codice.left(8) + QLatin1Char('-') + codice.mid(8);
    id.InfCentra[3] = testo(4040, 7, true);
    QString suffisso = testo(4048, 8, true);
    // A suffix is shown only when it is all "S" or a valid code.
    if (ControlloCodiceIdent(suffisso) != 0)
        id.InfCentra[3] = id.InfCentra[3].trimmed() + QLatin1Char('.') + suffisso;
    id.InfCentra[4] = testo(4062, 1, true);
    id.InfCentra[5] = testo(4064, 10, true);
    // Read without upper-casing. Characters 1, 5, 2..4, 6..7 and 0 become the five DatiCentr
    // fields, whose widths 1, 1, 3, 2, 1 match the boxes CreoIdentificazione builds.
    const QString ident = testo(4080, 8, false);
    id.DatiCentr = {ident.mid(1, 1), ident.mid(5, 1), ident.mid(2, 3), ident.mid(6, 2), ident.left(1)};
    return id;
}

float TopLivelloOff(double livello, bool risoluzione10Bit)
{
    // Maps a tank level to a vertical position in twips between BarraSY2 and BarraSY1, using the
    // ADC scale of the chosen resolution. LivelloTopOff goes the other way and converts the
    // position to an integer first.
    return float(ConvertoScalaADC(float(livello), BarraSY2, BarraSY1, risoluzione10Bit));
}

double LivelloTopOff(float top, bool risoluzione10Bit)
{
    return ConvertoScalaADCInv(qint16(toInteger(top)), QString(), BarraSY2, BarraSY1, risoluzione10Bit);
}

// ---- construction ---------------------------------------------------------------------------

PagineAltreOff::PagineAltreOff(VisOff& finestra, ContestoOff& contesto, PagineOff& pagine)
    : QObject(&finestra), w_(finestra), ctx_(contesto)
{
    // Order matters. The cell records must exist before CreoMappaBase captures pointers to them.
    // Every box must be built before CollegoGemelli and the ValFG_1 lookup search the window by
    // name.
    setObjectName(QStringLiteral("PagineAltreOff"));
    for (int r = 0; r < int(CelleMAPV.size()); ++r)
        CelleMAPV[size_t(r)] = Parametro{qint16(32 + 2 * r), 0, QStringLiteral("#0"), 2, 0, 0, {}};
    for (int k = 0; k < int(CelleLambdaRicco.size()); ++k)
        CelleLambdaRicco[size_t(k)] = Parametro{qint16(48 + k), 0, QStringLiteral("#0"), 1, 0, 255, {}};
    CreoPagineMessaP();
    CreoPagineImposta();
    CreoMappaBase();
    CreoIdentificazione();
    CollegoGemelli();
    // The top rpm breakpoint is the over-rev threshold: its range follows the release's box.
    rilascio_ = w_.findChild<QLineEdit*>(QStringLiteral("ValFG_1"));
    // When no ValFG_1 box exists, CampoGiri computes the rpm ranges with a release figure of 0.
    if (rilascio_)
        connect(rilascio_, &QLineEdit::textChanged, this, &PagineAltreOff::PunteGiri);

    // Each step is appended to a list PagineOff shares with the other page sets. The lambdas
    // capture this, which the window owns as its QObject parent.
    pagine.PassiMessaP.push_back([this](const ImmagineEEPROM& i) { return DecodificoMessaP(i); });
    pagine.PassiImposta.push_back([this](const ImmagineEEPROM& i) { return DecodificoImposta(i); });
    pagine.Controllo.push_back([this](int p) { return Controllo(p); });
    pagine.Cambiato.push_back([this](int p) { return Cambiato(p); });
    pagine.ScrivoMessaP.push_back([this](ImmagineEEPROM& i) { return ScrivoMessaP(i); });
    pagine.ScrivoImposta.push_back([this](ImmagineEEPROM& i) { return ScrivoImposta(i); });
}

PagineAltreOff* InstalloPagineAltre(VisOff& finestra, ContestoOff& contesto, PagineOff& pagine)
{
    // The window becomes the object's QObject parent and deletes it along with itself.
    return new PagineAltreOff(finestra, contesto, pagine);
}

QString PagineAltreOff::Testo(const char* sezione, const QString& chiave) const
{
    return ctx_.settings.LeggoTesto(QString::fromLatin1(sezione), chiave);
}

QString PagineAltreOff::TestoVelocita(int p) const
{
    return torvex::TestoVelocita(ctx_.settings, p);
}

QLineEdit* PagineAltreOff::Box(const QString& nome, int i) const
{
    // findChild searches the whole window recursively, so a name must be unique across all pages.
    // A name that is not found gives null.
    return w_.findChild<QLineEdit*>(Nome(nome, i));
}

QLabel* PagineAltreOff::Etichetta(const QString& nome, int i) const
{
    return w_.findChild<QLabel*>(Nome(nome, i));
}

QComboBox* PagineAltreOff::Lista(const char* nome) const
{
    return w_.findChild<QComboBox*>(QString::fromLatin1(nome));
}

void PagineAltreOff::Mostro(QWidget* w, bool si) const
{
    // Hidden controls are disabled as well, so they cannot take focus and drop out of the tab
    // order.
    w->setVisible(si);
    w->setEnabled(si);
}

namespace {

// Room for `lunghezza` digits and the frame.
int LarghezzaCasella(const QWidget* w, int lunghezza)
{
    // Example: with a 7-pixel zero, 8 digits give 7 × 11 + 8 = 85 pixels.
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (lunghezza + 3) + 8;
}

// The narrowest a box may be and still show `lunghezza` digits whole: a layout that squeezes a
// box below it scrolls the text, and a right-aligned value loses its first digits (the base
// map's 10801 rpm showed as 0801).
int LarghezzaMinimaCasella(const QLineEdit* box, int lunghezza)
{
    QStyleOptionFrame opzione;
    opzione.initFrom(box);
    // The frame width comes from the style only when the box draws a frame; otherwise it is 0.
    opzione.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzione, box) : 0;
    // The text, the cursor after it and the box's own margin of two pixels on each side.
    const QMargins margini = box->textMargins();
    const int testo = box->fontMetrics().horizontalAdvance(QString(lunghezza, QLatin1Char('0'))) + 1 + 2 * 2 +
                      margini.left() + margini.right();
    // The style adds its own padding to the text size, so the minimum follows the current theme.
    return box->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opzione, QSize(testo, box->fontMetrics().height()), box)
        .width();
}

} // namespace

QLabel* PagineAltreOff::NuovaEtichetta(int pagina, const QString& nome, int i, const QString& testo)
{
    auto* l = new QLabel(testo, w_.Pagina(pagina));
    l->setObjectName(Nome(nome, i));
    return l;
}

void PagineAltreOff::Sorveglio(QLineEdit* box)
{
    // Every box routes its focus and key events through eventFilter. caselle_.at throws if the box
    // has no rule yet, so the rule must be stored before this call. The last EditingKeys argument
    // is true only for lambda cells, which stay read-only until a key unlocks them.
    box->installEventFilter(this);
    if (const Parametro* p = caselle_.at(box).Record)
        box->setProperty(ProprietaCella, p->Indirizzo);
    // A locked lambda cell opens to a paste as to a typed digit.
    EditingKeys(box, [this, box](QChar c) { return Ammesso(caselle_.at(box), c); },
                caselle_.at(box).Genere == Casella::Lambda);
}

QLineEdit* PagineAltreOff::NuovaCasella(int pagina, const QString& nome, int i, int lunghezza, Casella regola)
{
    auto* box = new QLineEdit(w_.Pagina(pagina));
    box->setObjectName(Nome(nome, i));
    box->setMaxLength(lunghezza);
    box->setAlignment(Qt::AlignRight);
    // The maximum width leaves three spare digit widths plus 8 pixels. The minimum keeps every
    // digit visible, however the layout squeezes the box.
    box->setMaximumWidth(LarghezzaCasella(box, lunghezza));
    box->setMinimumWidth(LarghezzaMinimaCasella(box, lunghezza));
    // The rule's length is forced to the box's own, so Lascio formats to the width that
    // setMaxLength allows.
    regola.Lunghezza = lunghezza;
    caselle_[box] = std::move(regola);
    Sorveglio(box);
    return box;
}

void PagineAltreOff::Riga(int pagina, int riga, const QString& didascalia, QWidget* valore, QLabel* unita)
{
    // The page's layout must be a QGridLayout, because static_cast does not check it. The caption
    // label is found by name, so it must already exist. Columns are 0 for the caption, 1 for the
    // value and 2 for the unit.
    auto* griglia = static_cast<QGridLayout*>(w_.Pagina(pagina)->layout());
    if (!didascalia.isEmpty())
        griglia->addWidget(w_.findChild<QLabel*>(didascalia), riga, 0);
    if (valore)
        griglia->addWidget(valore, riga, 1);
    if (unita)
        griglia->addWidget(unita, riga, 2);
}

void PagineAltreOff::CreoPagineMessaP()
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    const Edizione& e = ctx_.edizione;
    // Rule for an ordinary value box: the full 8 characters, the record's pattern, and the record
    // itself. The loaded figure is Num(*p, 1), evaluated at each comparison rather than when the
    // rule is built.
    const auto numero = [](const Parametro* p) {
        return Casella{LunghezzaDato, [p] { return Num(*p, 1); }, Casella::Numero, 0, p->Formato, p};
    };
    // A stretch row after the last used row and a stretch column 3 push the controls to the top
    // left.
    const auto fine = [this](int pagina) {
        auto* g = static_cast<QGridLayout*>(w_.Pagina(pagina)->layout());
        g->setRowStretch(g->rowCount(), 1);
        g->setColumnStretch(3, 1);
    };

    // Control frequency: twelve speeds; the EN edition shows only the interpolation speed.
    for (int r = 0; r < 12; ++r) {
        // Captions and unit labels are numbered 130 to 141, which keeps their names apart from the
        // LabMP labels of pages 8 to 11.
        NuovaEtichetta(7, QStringLiteral("LabMP"), 130 + r, Testo("VisOff", QStringLiteral("LABFREQ.%1").arg(r)));
        auto* u = NuovaEtichetta(7, QStringLiteral("Umi"), 130 + r, Testo("MISURE", QStringLiteral("MISURA.3")));
        auto* box = NuovaCasella(7, QStringLiteral("ValFreq"), r, LunghezzaDato, numero(&m.FreqCtrl[r]));
        Riga(7, r, Nome(QStringLiteral("LabMP"), 130 + r), box, u);
        // In EN only row 3 stays visible and enabled. The hidden rows still exist and keep their
        // records.
        if (e.VersioneEN && r != 3)
            for (QWidget* x : {static_cast<QWidget*>(Etichetta(QStringLiteral("LabMP"), 130 + r)),
                               static_cast<QWidget*>(u), static_cast<QWidget*>(box)})
                Mostro(x, false);
    }
    fine(7);

    for (int r = 0; r < 3; ++r) {
        NuovaEtichetta(8, QStringLiteral("LabMP"), 65 + r, Testo("VisOff", QStringLiteral("LABSTECHIO.%1").arg(r)));
        auto* u = NuovaEtichetta(8, QStringLiteral("Umi"), 65 + r, Testo("MISURE", QStringLiteral("MISURA.9")));
        auto* box = NuovaCasella(8, QStringLiteral("ValStechio"), r, LunghezzaDato, numero(&m.Stechiometria[r]));
        Riga(8, r, Nome(QStringLiteral("LabMP"), 65 + r), box, u);
    }
    fine(8);

    // Positions 0 to 6: presets 0 to 4, then 5 (off) and 6 (manual).
    const auto barra = [this](int pagina, const char* nome) {
        auto* b = new QScrollBar(Qt::Horizontal, w_.Pagina(pagina));
        b->setObjectName(QString::fromLatin1(nome));
        b->setRange(0, 6);
        b->setPageStep(1);
        b->setMinimumWidth(160);
        WheelOnlyWhenFocused(b);
        return b;
    };
    const auto nomeVelocita = [this](int pagina, const QString& nome) {
        auto* l = NuovaEtichetta(pagina, nome, 1);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(140);
        return l;
    };
    // A read-only twin label for a preset value. It stays hidden until LayoutAuto or LayoutAutoM
    // shows it in place of the box.
    const auto copia = [this](int pagina, const QString& nome, int i) {
        auto* l = NuovaEtichetta(pagina, nome, i);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMaximumWidth(LarghezzaCasella(l, LunghezzaDato));
        l->setVisible(false);
        return l;
    };

    // Self-adaptation page 1: the speed bar on row 1, the values on rows 2 to 10.
    auto* umi72 = NuovaEtichetta(9, QStringLiteral("Umi"), 72, Testo("MISURE", QStringLiteral("MISURA.2")));
    veloAuto_ = barra(9, "VeloAuto");
    for (int r = 1; r <= 10; ++r)
        NuovaEtichetta(9, QStringLiteral("LabMP"), 70 + r, Testo("VisOff", QStringLiteral("LABAUTOA.%1").arg(r)));
    // Row 1 of page 9 holds the bar and its position caption, ValAutoV_1.
    Riga(9, 1, Nome(QStringLiteral("LabMP"), 71), veloAuto_, nomeVelocita(9, QStringLiteral("ValAutoV")));
    for (int r = 2; r <= 10; ++r) {
        auto* box = NuovaCasella(9, QStringLiteral("ValAuto"), r, LunghezzaDato, numero(&m.AutoA[r]));
        Riga(9, r, Nome(QStringLiteral("LabMP"), 70 + r), box, r == 2 ? umi72 : nullptr);
        // Rows 3, 4 and 7 hold the preset values: the two time constants and the step. Each twin
        // label shares its box's grid cell, and the layouts show one or the other.
        if (r == 3 || r == 4 || r == 7)
            Riga(9, r, QString(), copia(9, QStringLiteral("ValAutoV"), r), nullptr);
        if (!e.VersioneVXA) {
            Etichetta(QStringLiteral("LabMP"), 70 + r)->setVisible(false);
            Mostro(box, false);
        }
    }
    if (!e.VersioneVXA)
        umi72->setVisible(false);
    fine(9);

    // Self-adaptation page 2 (VXA only): the speed bar on row 0, values on rows 1 to 9.
    veloAutoE_ = barra(10, "VeloAutoE");
    // Caption k sits on row k, but box k + 1 stands beside it. So rows 1 to 9 show AutoAE(2) to
    // AutoAE(10), the same range LayoutAutoE toggles.
    for (int k = 0; k <= 9; ++k) {
        NuovaEtichetta(10, QStringLiteral("LabMP"), 290 + k, Testo("VisOff", QStringLiteral("LABAUTOAE.%1").arg(k)));
        if (k == 0)
            Riga(10, 0, Nome(QStringLiteral("LabMP"), 290), veloAutoE_, nomeVelocita(10, QStringLiteral("ValAutoEV")));
        else
            Riga(10, k, Nome(QStringLiteral("LabMP"), 290 + k),
                 NuovaCasella(10, QStringLiteral("ValAutoE"), k + 1, LunghezzaDato, numero(&m.AutoAE[k + 1])), nullptr);
    }
    fine(10);

    // Self-adaptation at idle: the speed bar on row 1, values on rows 2 to 4.
    veloAutoM_ = barra(11, "VeloAutoM");
    for (int r = 1; r <= 4; ++r)
        NuovaEtichetta(11, QStringLiteral("LabMP"), 120 + r, Testo("VisOff", QStringLiteral("LABAUTOAM.%1").arg(r)));
    Riga(11, 1, Nome(QStringLiteral("LabMP"), 121), veloAutoM_, nomeVelocita(11, QStringLiteral("ValAutoMV")));
    for (int r = 2; r <= 4; ++r) {
        auto* box = NuovaCasella(11, QStringLiteral("ValAutoM"), r, LunghezzaDato, numero(&m.AutoAM[r]));
        Riga(11, r, Nome(QStringLiteral("LabMP"), 120 + r), box, nullptr);
        // Only AutoAM(2), the sample count, has a preset twin.
        if (r == 2)
            Riga(11, 2, QString(), copia(11, QStringLiteral("ValAutoMV"), 2), nullptr);
        if (!e.VersioneVXA) {
            Etichetta(QStringLiteral("LabMP"), 120 + r)->setVisible(false);
            Mostro(box, false);
        }
    }
    fine(11);

    // The bars are connected only once every box and label exists, since the handlers look them up
    // by name.
    connect(veloAuto_, &QScrollBar::valueChanged, this, &PagineAltreOff::VeloAuto_Change);
    connect(veloAutoE_, &QScrollBar::valueChanged, this, &PagineAltreOff::VeloAutoE_Change);
    connect(veloAutoM_, &QScrollBar::valueChanged, this, &PagineAltreOff::VeloAutoM_Change);
}

void PagineAltreOff::CreoPagineImposta()
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    // Every settings box compares with the value it was loaded with.
    for (const RecordImpostazione& r : RecordImpostazioni()) {
        // A record without a box of its own has no name; an empty name would find any box
        // of the window (the card search's brand box first).
        const QString nome = NomeControllo(r);
        auto* box = nome.isEmpty() ? nullptr : w_.findChild<QLineEdit*>(nome);
        if (!box)
            continue;
        const Parametro* p = &RecordDi(m, r);
        // Page 13 boxes take the tank rule, which adds LascioSerbatoio's level handling. Settings
        // boxes compare with Num of Dato(2), their shown value as loaded, except the duty cycle,
        // which is handled below.
        const bool serbatoio = r.Pagina == 13;
        caselle_[box] = Casella{LunghezzaDato, [p] { return Num(*p, 2); },
                                serbatoio ? Casella::Serbatoio : Casella::Numero, r.Indice, QStringLiteral("#0"), p};
        Sorveglio(box);
        // Only a maximum width is set here, because these boxes already exist in the window's
        // layout.
        box->setMaximumWidth(LarghezzaCasella(box, LunghezzaDato));
    }
    for (int pagina = 12; pagina <= 18; ++pagina)
        static_cast<QGridLayout*>(w_.Pagina(pagina)->layout())->setColumnStretch(3, 1);
    // The duty cycle compares with the duty cycle as loaded.
    if (auto* emu = Box(QStringLiteral("ValEMU"), 1)) {
        auto* appoggio = w_.findChild<QLineEdit*>(QStringLiteral("AppoggioEmu"));
        // The duty cycle's loaded figure becomes the text of the AppoggioEmu box, read at each
        // comparison.
        caselle_[emu].Caricato = [appoggio] { return ConvertoNumero(appoggio->text()); };
    }

    // Only the first two items of each list are renamed.
    const auto lista = [this](const char* nome, const char* sezione, const QString& chiave0, const QString& chiave1) {
        QComboBox* c = Lista(nome);
        c->setItemText(0, Testo(sezione, chiave0));
        c->setItemText(1, Testo(sezione, chiave1));
    };
    const QString t0 = QStringLiteral("TIPO.0"), t1 = QStringLiteral("TIPO.1");
    lista("TipoCommu", "TIPOCOMMU", t0, t1);
    lista("Oscilla", "OSCILLA", t0, t1);
    lista("Piatta", "PIATTA", t0, t1);
    lista("AbilEV", "ABIEV", QStringLiteral("ABIEV.0"), QStringLiteral("ABIEV.1"));
    lista("FunzLed", "FUNZLED", t0, t1);
    // ConfR's item texts are fixed, not read from the settings.
    Lista("ConfR")->setItemText(0, QStringLiteral("NP"));
    Lista("ConfR")->setItemText(1, QStringLiteral("NC1/NC2"));

    // Captions and units: (page, row of the grid, caption number, caption key, unit number,
    // unit key); a unit key that starts with "=" copies the unit label of that number.
    struct RigaImposta {
        int Pagina, Riga, Didascalia;
        QString Chiave;
        int Unita;
        QString Misura;
    };
    std::vector<RigaImposta> righe;
    // One unit per changeover row; "" means no unit label. "=4" reuses the text already given to
    // unit label 4, so a referenced row must come earlier in the list. Row 5 thus shows row 4's
    // unit, and row 9 shows row 2's.
    const std::array<const char*, 12> misureCom{"", "MISURA.9", "MISURA.4", "MISURA.1", "MISURA.2", "=4",
                                                "=4", "MISURA.0", "=7", "=2", "MISURA.3", ""};
    for (int r = 0; r < 12; ++r)
        righe.push_back({12, r, r, QStringLiteral("LABCOMM.%1").arg(r), r,
                         QString::fromLatin1(misureCom[size_t(r)])});
    for (int r = 0; r < 7; ++r)
        righe.push_back({13, r, 12 + r, QStringLiteral("LABSERB.%1").arg(r), 12 + r, QStringLiteral("MISURA.9")});
    righe.push_back({14, 0, 40, QStringLiteral("LABEMU.0"), -1, {}});
    righe.push_back({14, 1, 41, QStringLiteral("LABEMU.1"), 41, QStringLiteral("MISURA.10")});
    righe.push_back({15, 0, 60, QStringLiteral("LABMAPPA.0"), -1, {}});
    righe.push_back({15, 1, 61, QStringLiteral("LABMAPPA.1"), 61, QStringLiteral("MISURA.4")});
    righe.push_back({16, 0, 19, QStringLiteral("LABINIB.0"), 19, QStringLiteral("MISURA.2")});
    righe.push_back({16, 1, 20, QStringLiteral("LABINIB.1"), 20, QStringLiteral("=19")});
    righe.push_back({17, 0, 70, QStringLiteral("LABANO.0"), -1, {}});
    righe.push_back({17, 1, 71, QStringLiteral("LABANO.1"), 71, QStringLiteral("MISURA.7")});
    righe.push_back({17, 2, 72, QStringLiteral("LABANO.2"), 72, QStringLiteral("MISURA.7")});
    righe.push_back({17, 3, 73, QStringLiteral("LABANO.3"), 73, QStringLiteral("MISURA.2")});
    righe.push_back({18, 0, 50, QStringLiteral("LABLED.0"), -1, {}});
    for (const RigaImposta& r : righe) {
        auto* griglia = static_cast<QGridLayout*>(w_.Pagina(r.Pagina)->layout());
        griglia->addWidget(NuovaEtichetta(r.Pagina, QStringLiteral("LabMPI"), r.Didascalia, Testo("VisOff", r.Chiave)),
                           r.Riga, 0);
        // Rows with unit -1 or an empty key get a caption only.
        if (r.Unita < 0 || r.Misura.isEmpty())
            continue;
        // For "=19", the text of unit label 19 is copied; the entry just before this one created
        // that label.
        const QString misura = r.Misura.startsWith(QLatin1Char('='))
                                   ? Etichetta(QStringLiteral("UmiI"), r.Misura.mid(1).toInt())->text()
                                   : Testo("MISURE", r.Misura);
        griglia->addWidget(NuovaEtichetta(r.Pagina, QStringLiteral("UmiI"), r.Unita, misura), r.Riga, 2);
    }
    // The fault page's last row keeps the layout's own texts in every language.
    auto* anomalie = static_cast<QGridLayout*>(w_.Pagina(17)->layout());
    const QString diagnosi = QStringLiteral("Tempo diagnosi sonda lambda : ");
    anomalie->addWidget(NuovaEtichetta(17, QStringLiteral("LabMPI"), 74, diagnosi), 4, 0);
    anomalie->addWidget(NuovaEtichetta(17, QStringLiteral("UmiI"), 74, QStringLiteral("s")), 4, 2);
    // Outside VXA, caption, box and unit 9 of the changeover page are hidden and disabled.
    if (!ctx_.edizione.VersioneVXA)
        for (QWidget* x : {static_cast<QWidget*>(Etichetta(QStringLiteral("LabMPI"), 9)),
                           static_cast<QWidget*>(Box(QStringLiteral("ValCom"), 9)),
                           static_cast<QWidget*>(Etichetta(QStringLiteral("UmiI"), 9))})
            Mostro(x, false);

    // Tank page: the derived levels stand from extra-full down to reserve, beside the gauge.
    auto* serbatoio = static_cast<QGridLayout*>(w_.Pagina(13)->layout());
    // Box i goes to grid row rigaBox[i]. Boxes 0 and 1 stay on rows 0 and 1, while boxes 2 to 6 go
    // in reverse: box 6 on row 2 down to box 2 on row 6.
    const std::array<int, 7> rigaBox{0, 1, 6, 5, 4, 3, 2};
    for (int i = 0; i < 7; ++i) {
        QLineEdit* box = Box(QStringLiteral("ValSerb"), i);
        // The box is removed first, so the layout does not list it twice when it is added again.
        serbatoio->removeWidget(box);
        serbatoio->addWidget(box, rigaBox[size_t(i)], 1);
    }
    indicatore_ = new Barra(w_.Pagina(13));
    indicatore_->setObjectName(QStringLiteral("BarraS"));
    // 900 twips is 60 pixels wide. The height runs 300 twips (20 pixels) past the bar's lower end.
    indicatore_->setFixedSize(Pixel(900), Pixel(BarraSY2 - CimaIndicatore + 300));
    serbatoio->addWidget(indicatore_, 0, 3, 8, 1, Qt::AlignTop | Qt::AlignLeft);
    serbatoio->setColumnStretch(4, 1);
    // Five markers, one for each of boxes 2 to 6, all start at level 0. The drag callback passes
    // the marker index, buttons and position on to Livello_MouseMove.
    for (int k = 0; k < 5; ++k) {
        const auto movimento = [this](int i, int pulsanti, float x, float y) { Livello_MouseMove(i, pulsanti, x, y); };
        marcatori_[size_t(k)] = new impostazioni::MarcatoreLivello(k, indicatore_, movimento);
        PiazzoMarcatore(k, 0);
    }

    // A change of changeover kind relayouts the page. It also marks the list when the new index
    // differs from the loaded Dato(2).
    connect(Lista("TipoCommu"), &QComboBox::currentIndexChanged, this, [this](int i) {
        LayoutCommu(i);
        if (i != int(Num(ctx_.MemoriaOff.Commutazione[0], 2)))
            Colore(Lista("TipoCommu"), true);
    });
    connect(Lista("ConfR"), &QComboBox::currentIndexChanged, this, &PagineAltreOff::LayoutConfR);
    // Marking compares the selected index with the record's Dato(2) as an int. Example: a loaded 1
    // and index 1 leave the list uncoloured. Colour, once set, is not cleared here.
    const std::array<std::pair<const char*, const Parametro*>, 3> segnate{
        {{"Oscilla", &m.Commutazione[11]}, {"AbilEV", &m.Anomalie[0]}, {"FunzLed", &m.Led[0]}}};
    for (const auto& [nome, p] : segnate) {
        QComboBox* c = Lista(nome);
        connect(c, &QComboBox::currentIndexChanged, this, [c, p](int i) {
            if (i != int(Num(*p, 2)))
                Colore(c, true);
        });
    }
    // Enter moves on from every list; ConfR and Piatta are marked when the installer leaves them.
    for (const char* nome : {"TipoCommu", "Oscilla", "ConfR", "Piatta", "AbilEV", "FunzLed"})
        Lista(nome)->installEventFilter(this);
}

void PagineAltreOff::CreoMappaBase()
{
    QWidget* pagina = w_.Pagina(19);
    auto* griglia = static_cast<QGridLayout*>(pagina->layout());
    griglia->setHorizontalSpacing(2);
    griglia->setVerticalSpacing(2);
    // Row 7 of the map at the top; the rpm boxes along the bottom under their columns.
    for (int r = 0; r < 8; ++r) {
        const Parametro* cella = &CelleMAPV[size_t(r)];
        // Each load-zone box's Casella index equals its map row. So MAPV_0 is on grid row 7 at the
        // bottom, and MAPV_7 is on grid row 0.
        QLineEdit* map = NuovaCasella(19, QStringLiteral("MAPV"), r, LunghezzaDato,
                                      {LunghezzaDato, [cella] { return Num(*cella, 1); }, Casella::Numero, r,
                                       QStringLiteral("#0"), cella});
        TestoBlu(map);
        griglia->addWidget(map, 7 - r, 0);
    }
    for (int c = 0; c < 16; ++c) {
        for (int r = 0; r < 8; ++r) {
            // Cell k = 8 × column + row. So cell 9 is column 1, row 1, and cell 0 is column 0, row
            // 0; Lascio relies on this to derive cell 0 from cell 9.
            const int k = 8 * c + r;
            const Parametro* cella = &CelleLambdaRicco[size_t(k)];
            QLineEdit* box = NuovaCasella(19, QStringLiteral("LambdaRicco"), k, 3,
                                          {3, [cella] { return Num(*cella, 1); }, Casella::Lambda, k,
                                           QStringLiteral("#0"), cella});
            // Lambda cells start read-only. A digit, a space or Backspace unlocks one in Tasto,
            // and leaving the cell locks it again.
            box->setReadOnly(true);
            griglia->addWidget(box, 7 - r, c + 1);
            lambdaRicco_[size_t(k)] = box;
        }
        // Five digits: a zone of 10000 rpm or more must show whole.
        const Parametro* zona = &ctx_.MemoriaOff.RPMZone[c];
        QLineEdit* giri = NuovaCasella(19, QStringLiteral("Giri"), c, 5,
                                       {5, [zona] { return Num(*zona, 1); }, Casella::Numero, c,
                                        QStringLiteral("#0"), zona});
        // Pasted text only as the keys let it in, digits (blanks are the alignment): a pasted
        // minus went into the image in two's complement, -500 as 65036 rpm.
        giri->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ 0-9]*")), giri));
        TestoBlu(giri);
        griglia->addWidget(giri, 8, c + 1);
        giri_[size_t(c)] = giri;
        // The other breakpoints' ranges follow every figure typed here.
        connect(giri, &QLineEdit::textChanged, this, &PagineAltreOff::PunteGiri);
    }
    // The button spans columns 0 to 3 on row 9, under the rpm row.
    auto* distribuisci = new QPushButton(ctx_.settings.LeggoTesto("TASTI", "DISTRIBUISCI.0"), pagina);
    distribuisci->setObjectName(QStringLiteral("Distribuisci"));
    griglia->addWidget(distribuisci, 9, 0, 1, 4);
    griglia->setRowStretch(10, 1);
    griglia->setColumnStretch(17, 1);
    connect(distribuisci, &QPushButton::clicked, this, &PagineAltreOff::Distribuisci_Click);
}

void PagineAltreOff::CreoIdentificazione()
{
    QWidget* pagina = w_.Pagina(21);
    auto* griglia = static_cast<QGridLayout*>(pagina->layout());
    // Unit information, identifier, test section, serial number, lot, product code.
    const std::array<std::pair<int, int>, 6> righe{{{0, 3}, {6, 5}, {7, 4}, {8, 0}, {9, 1}, {10, 2}}};
    int riga = 0;
    for (const auto& [didascalia, valore] : righe) {
        griglia->addWidget(NuovaEtichetta(21, QStringLiteral("LabCentr"), didascalia,
                                          Testo("VisOff", QStringLiteral("LABCENTR.%1").arg(didascalia))),
                           riga, 0);
        auto* v = NuovaEtichetta(21, QStringLiteral("InfCentra"), valore);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setMinimumWidth(LarghezzaCasella(v, 20));
        griglia->addWidget(v, riga++, 1);
    }

    boxC_ = new QGroupBox(Testo("VisOff", QStringLiteral("BOXC.CAPTION")), pagina);
    boxC_->setObjectName(QStringLiteral("BoxC"));
    auto* g = new QGridLayout(boxC_);
    const std::array<int, 5> lunghezze{1, 1, 3, 2, 1};
    // Brand, model, vehicle type, EEPROM version, sensor type.
    const std::array<int, 5> ordine{0, 1, 2, 3, 4};
    for (int i : ordine) {
        auto* l = new QLabel(Testo("VisOff", QStringLiteral("LABCENTR.%1").arg(i + 1)), boxC_);
        l->setObjectName(Nome(QStringLiteral("LabCentr"), i + 1));
        auto* box = new QLineEdit(boxC_);
        box->setObjectName(Nome(QStringLiteral("DatiCentr"), i));
        box->setMaxLength(lunghezze[size_t(i)]);
        // The width is sized from the letter W, since these boxes take letters.
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (lunghezze[size_t(i)] + 2) + 8);
        // Ident rules have no loaded figure. Their Indice picks the character rule in Ammesso:
        // index 3 takes digits only.
        caselle_[box] = Casella{lunghezze[size_t(i)], {}, Casella::Ident, i};
        Sorveglio(box);
        g->addWidget(l, i, 0);
        g->addWidget(box, i, 1);
    }
    griglia->addWidget(boxC_, riga, 0, 1, 3);
    // The group is shown and enabled only in the VXA edition.
    Mostro(boxC_, ctx_.edizione.VersioneVXA);
    griglia->setRowStretch(riga + 1, 1);
    griglia->setColumnStretch(3, 1);
}

void PagineAltreOff::CollegoGemelli()
{
    for (const auto& [primo, secondo] : Gemelli) {
        auto* a = w_.findChild<QLineEdit*>(QString::fromLatin1(primo));
        auto* b = w_.findChild<QLineEdit*>(QString::fromLatin1(secondo));
        // A pair is skipped unless both boxes are in the window.
        if (!a || !b)
            continue;
        // Copies the trimmed text, right-aligned to the target's maximum length. The equality test
        // stops the echo: setting the target fires its own textChanged back at the source, which
        // then finds the same text and returns.
        const auto copio = [](QLineEdit* da, QLineEdit* a) {
            return [da, a] {
                const QString t = da->text().trimmed();
                if (a->text().trimmed() == t)
                    return;
                a->setText(t.isEmpty() ? t : (QString(a->maxLength(), QLatin1Char(' ')) + t).right(a->maxLength()));
                // The twin now holds this figure: whatever its leaving moves (a partner's range)
                // follows it, or a check would still judge the partner by the figure it replaced.
                if (auto* v = qobject_cast<CasellaValore*>(a); v && v->uscita)
                    v->uscita(v->Indice());
            };
        };
        connect(a, &QLineEdit::textChanged, this, copio(a, b));
        connect(b, &QLineEdit::textChanged, this, copio(b, a));
    }
}

// ---- speed bars -----------------------------------------------------------------------------

void PagineAltreOff::LayoutAuto(int p)
{
    const bool vxa = ctx_.edizione.VersioneVXA;
    for (int i = 2; i <= 10; ++i) {
        const bool preset = i == 3 || i == 4 || i == 7;
        // A box shows only in VXA and away from position 5. A preset box also hides at positions 0
        // to 4, where its twin label shows the preset. Example: p = 2 shows ValAuto_2 but hides
        // boxes 3, 4 and 7 behind their labels; p = 6 shows every box.
        Mostro(Box(QStringLiteral("ValAuto"), i), p != 5 && vxa && !(preset && p < 5));
        if (preset)
            Mostro(Etichetta(QStringLiteral("ValAutoV"), i), p < 5 && vxa);
    }
    Etichetta(QStringLiteral("Umi"), 72)->setVisible(p != 5 && vxa);
}

void PagineAltreOff::LayoutAutoE(int p)
{
    // Page 2 has no preset twins, so a box hides only at position 5 or outside VXA.
    for (int i = 2; i <= 10; ++i)
        Mostro(Box(QStringLiteral("ValAutoE"), i), p != 5 && ctx_.edizione.VersioneVXA);
}

void PagineAltreOff::LayoutAutoM(int p)
{
    // As the tuning window: a speed with preset samples governs the count, shown in place of its box.
    const bool vxa = ctx_.edizione.VersioneVXA;
    for (int i = 2; i <= 4; ++i)
        Mostro(Box(QStringLiteral("ValAutoM"), i), p != 5 && vxa && !(i == 2 && p < 5));
    Mostro(Etichetta(QStringLiteral("ValAutoMV"), 2), p < 5 && vxa);
}

void PagineAltreOff::VeloAuto_Change(int p)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    QLabel* nome = Etichetta(QStringLiteral("ValAutoV"), 1);
    nome->setText(TestoVelocita(p));
    // The position caption is coloured when the position differs from the loaded Num of AutoA(1).
    // The colour is never cleared here.
    if (p != int(Num(m.AutoA[1], 1)))
        Colore(nome, true);
    // AutoA(0)'s working text is 0 at position 5 and 1 at any other position.
    m.AutoA[0].ImpostoValore(1, p == 5 ? 0 : 1);
    LayoutAuto(p);
    if (p >= 0 && p < 5) {
        const PresetVelocita& preset = PresetVelocitaAuto[size_t(p)];
        // The preset's time goes to boxes 3 and 4 and its step to box 7, and each twin label
        // copies its box's text. Example: level 2 writes 200, 200 and 6.
        const std::array<std::pair<int, double>, 3> valori{{{3, preset.Tempo}, {4, preset.Tempo}, {7, preset.Passo}}};
        for (const auto& [i, v] : valori) {
            QLineEdit* box = Box(QStringLiteral("ValAuto"), i);
            box->setText(Allineato(v, box->maxLength()));
            Etichetta(QStringLiteral("ValAutoV"), i)->setText(box->text());
        }
    }
    // Both full-load pages share one speed, so moving either bar moves the other. setValue emits
    // nothing for an unchanged value, so the pair settles after one round trip.
    veloAutoE_->setValue(p);
}

void PagineAltreOff::VeloAutoE_Change(int p)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    QLabel* nome = Etichetta(QStringLiteral("ValAutoEV"), 1);
    nome->setText(TestoVelocita(p));
    if (p != int(Num(m.AutoAE[1], 1)))
        Colore(nome, true);
    m.AutoAE[0].ImpostoValore(1, p == 5 ? 0 : 1);
    LayoutAutoE(p);
    veloAuto_->setValue(p);
}

void PagineAltreOff::VeloAutoM_Change(int p)
{
    MemoriaCentralina& m = ctx_.MemoriaOff;
    QLabel* nome = Etichetta(QStringLiteral("ValAutoMV"), 1);
    nome->setText(TestoVelocita(p));
    if (p != int(Num(m.AutoAM[1], 1)))
        Colore(nome, true);
    // A speed switches the idle self-adaptation on and position 5 off, as the tuning window
    // sends it (leaving the record at 5 saved an adaptation switched on that the page showed
    // off); the loaded position puts back the loaded record, so a look at a speed and back
    // saves nothing.
    if (p == int(Num(m.AutoAM[1], 1)))
        m.AutoAM[0].Dato[1] = m.AutoAM[0].Dato[0];
    else
        m.AutoAM[0].ImpostoValore(1, p == 5 ? 0 : 1);
    LayoutAutoM(p);
    // Example: p = 3 writes 5 samples into ValAutoM_2 and its twin label.
    if (p >= 0 && p < 5) {
        QLineEdit* box = Box(QStringLiteral("ValAutoM"), 2);
        box->setText(Allineato(CampioniPresetM[size_t(p)], box->maxLength()));
        Etichetta(QStringLiteral("ValAutoMV"), 2)->setText(box->text());
    }
}

// ---- settings layouts ---------------------------------------------------------------------------

void PagineAltreOff::LayoutCommu(int indice)
{
    // A list with no selection reports -1 and changes nothing.
    if (indice < 0)
        return;
    // Row 1 of the changeover page (box, caption and unit) shows only for kind 0.
    Mostro(Box(QStringLiteral("ValCom"), 1), indice == 0);
    Mostro(Etichetta(QStringLiteral("LabMPI"), 1), indice == 0);
    Etichetta(QStringLiteral("UmiI"), 1)->setVisible(indice == 0);
}

void PagineAltreOff::LayoutConfR(int indice)
{
    if (indice != 0 && indice != 1)
        return;
    // The duty-cycle row (box ValEMU_1, caption and unit 41) shows only for index 0.
    Mostro(Box(QStringLiteral("ValEMU"), 1), indice == 0);
    Etichetta(QStringLiteral("LabMPI"), 41)->setVisible(indice == 0);
    Etichetta(QStringLiteral("UmiI"), 41)->setVisible(indice == 0);
}

// ---- value boxes -----------------------------------------------------------------------------

void PagineAltreOff::Entro(QLineEdit* casella)
{
    const auto it = caselle_.find(casella);
    if (it == caselle_.end())
        return;
    // The tank box's text on entry is kept. LascioSerbatoio uses it to tell whether the figure
    // changed and to put it back when it is out of range.
    if (it->second.Genere == Casella::Serbatoio)
        valSerbPrecedente_ = casella->text();
    // Read-only boxes are left alone, except lambda cells, which are read-only until unlocked.
    // Editing starts from the text without its alignment blanks.
    if (!casella->isReadOnly() || it->second.Genere == Casella::Lambda)
        ReformatKeepingEdits(casella, casella->text().trimmed());
}

// Returns the character to insert, possibly changed, or a null QChar to refuse it. For value
// boxes, a point is allowed only when the pattern holds the decimal character, so a "#0" box takes
// digits only.
QChar PagineAltreOff::Ammesso(const Casella& c, QChar ch)
{
    // Identification box 3 takes only digits. The others take only ASCII letters.
    if (c.Genere == Casella::Ident) {
        if (ch.isDigit())
            return c.Indice == 3 ? ch : QChar();
        return c.Indice != 3 && ch.isLetter() && ch.unicode() < 128 ? ch : QChar();
    }
    // A comma typed for the point: the box shows the point, as the tuning pages' boxes do.
    return DigitsOrPoint(ch, c.Formato.contains(QChar(CarattereDecimale)));
}

bool PagineAltreOff::Tasto(QLineEdit* casella, int tasto, const QString& testo)
{
    const auto it = caselle_.find(casella);
    // True lets the key through to the box and false swallows it. A box with no rule keeps its
    // default handling.
    if (it == caselle_.end())
        return true;
    const Casella& c = it->second;
    if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
        ProssimoControllo(casella);
        return false;
    }
    // Keys that type nothing (arrows, Tab, Delete) move or edit as usual.
    if (testo.isEmpty() || !testo.at(0).isPrint()) {
        // Backspace unlocks a lambda cell so that it can be corrected.
        if (tasto == Qt::Key_Backspace && c.Genere == Casella::Lambda)
            casella->setReadOnly(false);
        return true;
    }
    const QChar ch = testo.at(0);
    // Identification boxes take or refuse the character as typed; their case is fixed when the box
    // is left.
    if (c.Genere == Casella::Ident)
        return !Ammesso(c, ch).isNull();
    // A space clears an editable box instead of typing a blank. For a lambda cell, it unlocks the
    // cell first.
    if (ch == QLatin1Char(' ')) {
        if (c.Genere == Casella::Lambda)
            casella->setReadOnly(false);
        if (!casella->isReadOnly())
            casella->clear();
        return false;
    }
    const QChar messo = Ammesso(c, ch);
    if (messo.isNull())
        return false;
    if (c.Genere == Casella::Lambda)
        casella->setReadOnly(false);
    if (casella->isReadOnly())
        return false;
    // When Ammesso turns the character into another, such as a comma into the point, the
    // replacement is inserted here and the original key is swallowed.
    if (messo == ch)
        return true;
    casella->insert(QString(messo));
    return false;
}

void PagineAltreOff::Lascio(QLineEdit* casella)
{
    const auto it = caselle_.find(casella);
    if (it == caselle_.end())
        return;
    const Casella& c = it->second;
    switch (c.Genere) {
    case Casella::Ident:
        // The text is upper-cased, then padded or cut to the box's length. Example: "ab" in a
        // 3-wide box becomes "AB ".
        casella->setText(casella->text().toUpper().leftJustified(c.Lunghezza, QLatin1Char(' '), true));
        return;
    case Casella::Lambda: {
        // Rounded, never limited: a figure the cell cannot hold stays as typed, and the page's
        // check refuses it with its range.
        const int v = int(std::nearbyint(ConvertoNumero(casella->text())));
        // Example: typing 120.5 gives 120 (half to even), shown right-aligned in three characters.
        casella->setText(Allineato(v, 3));
        casella->setReadOnly(true);
        // The first cell of the map follows the second cell of the second column.
        if (c.Indice == 9)
            Box(QStringLiteral("LambdaRicco"), 0)->setText(Allineato(CellaLambda(v - 10), 3));
        // The rounded figure is compared with the loaded one; once set, the colour stays.
        if (v != c.Caricato())
            Colore(casella, true);
        return;
    }
    case Casella::Numero:
    case Casella::Serbatoio:
        break;
    }
    // A locked numeric box keeps its text unchanged.
    if (casella->isReadOnly())
        return;
    const double v = ConvertoNumero(casella->text());
    // The typed text is parsed and written back, aligned to the rule's length and pattern. The
    // figure is then parsed again from the result, so the comparison uses what the box shows after
    // rounding.
    ReformatKeepingEdits(casella, Allineato(v, c.Lunghezza, c.Formato));
    // The idle speed preset field has a read-only twin that shows the same text.
    if (casella->objectName() == QLatin1String("ValAutoM_2"))
        Etichetta(QStringLiteral("ValAutoMV"), 2)->setText(casella->text());
    const double mostrato = ConvertoNumero(casella->text());
    if (mostrato != c.Caricato())
        Colore(casella, true);
    if (c.Genere != Casella::Serbatoio)
        return;
    LascioSerbatoio(casella, c.Indice, mostrato);
    // Every level's tip follows the levels beside it.
    PunteSerbatoio();
}

void PagineAltreOff::LascioSerbatoio(QLineEdit* casella, int i, double mostrato)
{
    const std::span<const Parametro> g = impostazioni::Gruppo(ctx_.MemoriaOff, impostazioni::PaginaSerbatoio);
    const impostazioni::ValoriPagina v = ValoriSerbatoio();
    // Boxes 0 and 1 (empty and full) drive the others. Boxes 2 to 6 are only checked against their
    // neighbours.
    if (i <= 1) {
        // A figure equal to the text kept on entry proposes nothing.
        if (mostrato == ConvertoNumero(valSerbPrecedente_))
            return;
        // A new empty or full level proposes the five others; the extra-full level stays
        // within what the check takes.
        const double cima = impostazioni::CampoCasella(g, impostazioni::PaginaSerbatoio, 6, OpzioniImposta(ctx_)).second;
        const std::array<float, 5> soglie =
            impostazioni::DerivoSoglie(ConvertoNumero(v.Testo[0]), ConvertoNumero(v.Testo[1]), cima);
        // Threshold k goes to box k + 2 and to marker k. The order sets box 2, then 6, then 3, 4
        // and 5, each marked as changed.
        for (int k : {0, 4, 1, 2, 3}) {
            QLineEdit* box = Box(QStringLiteral("ValSerb"), k + 2);
            box->setText(Allineato(soglie[size_t(k)], LunghezzaDato));
            Colore(box, true);
            PiazzoMarcatore(k, soglie[size_t(k)]);
        }
        return;
    }
    // Out of range, the text kept on entry comes back and the marker stays where it was. In range,
    // marker i - 2 moves to the new figure.
    const auto [basso, alto] = impostazioni::LimitiSoglia(v, i, g[6].LimiteMax);
    if (mostrato < basso || mostrato > alto)
        casella->setText(valSerbPrecedente_);
    else
        PiazzoMarcatore(i - 2, mostrato);
}

impostazioni::ValoriPagina PagineAltreOff::ValoriSerbatoio() const
{
    // Takes the seven tank box texts as they stand; the shared page logic reads these texts, not
    // the records.
    impostazioni::ValoriPagina v(impostazioni::PaginaSerbatoio);
    for (int i = 0; i < 7; ++i)
        v.Testo[size_t(i)] = Box(QStringLiteral("ValSerb"), i)->text();
    return v;
}

impostazioni::Opzioni OpzioniImposta(const ContestoOff& ctx)
{
    return {ctx.risoluzione.Risoluzione10Bit, ctx.edizione.VersioneVXA, ctx.edizione.VersioneEN};
}

limiti::Campo PagineAltreOff::CampoGiri(int k) const
{
    // All 16 rpm boxes are read on every call, so breakpoint k's range follows its neighbours as
    // typed. The release figure comes from ValFG_1, or is 0 when that box is absent.
    std::array<double, 16> giri{};
    for (int j = 0; j < 16; ++j)
        giri[size_t(j)] = ConvertoNumero(giri_[size_t(j)]->text());
    return limiti::PuntoGiri(giri, size_t(k), rilascio_ ? ConvertoNumero(rilascio_->text()) : 0);
}

void PagineAltreOff::PunteGiri()
{
    // textChanged can fire while the rpm boxes are still being created. Until the last one exists,
    // there is nothing to tip.
    if (!giri_.back())
        return;
    for (int k = 0; k < 16; ++k) {
        QLineEdit* box = giri_[size_t(k)];
        const limiti::Campo c = CampoGiri(k);
        box->setToolTip(TestoIntervallo(c.minimo, c.massimo, QStringLiteral("#0")));
    }
    // The last point is the over-rev threshold: its box on the over-revs page tips the same range.
    if (auto* soglia = w_.findChild<QLineEdit*>(QStringLiteral("ValFG_0")))
        soglia->setToolTip(giri_.back()->toolTip());
}

void PagineAltreOff::PunteSerbatoio()
{
    const std::span<const Parametro> g = impostazioni::Gruppo(ctx_.MemoriaOff, impostazioni::PaginaSerbatoio);
    const impostazioni::ValoriPagina v = ValoriSerbatoio();
    // Each tank box's tooltip shows its range, computed from all seven current texts and formatted
    // with that record's own pattern.
    for (int i = 0; i < 7; ++i) {
        const auto [basso, alto] = impostazioni::CampoSerbatoio(g, v, i, OpzioniImposta(ctx_));
        const QString& formato = g[size_t(i)].Formato;
        Box(QStringLiteral("ValSerb"), i)
            ->setToolTip(TestoIntervallo(basso, alto, formato));
    }
}

bool PagineAltreOff::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (auto* combo = qobject_cast<QComboBox*>(oggetto)) {
        const bool confR = combo->objectName() == QLatin1String("ConfR");
        // ConfR and Piatta are compared only on focus out, against Dato(2) of EmuLambda(0) or
        // MappaBase(0).
        if (evento->type() == QEvent::FocusOut && (confR || combo->objectName() == QLatin1String("Piatta"))) {
            const Parametro& p = confR ? ctx_.MemoriaOff.EmuLambda[0] : ctx_.MemoriaOff.MappaBase[0];
            if (combo->currentIndex() != int(Num(p, 2)))
                Colore(combo, true);
        } else if (evento->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(evento);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                ProssimoControllo(combo);
                // Enter is consumed after focus moves on.
                return true;
            }
        }
        return QObject::eventFilter(oggetto, evento);
    }
    auto* casella = qobject_cast<QLineEdit*>(oggetto);
    // Objects that are neither lists nor line edits pass straight through.
    if (!casella)
        return QObject::eventFilter(oggetto, evento);
    switch (evento->type()) {
    case QEvent::FocusIn: Entro(casella); break;
    case QEvent::FocusOut: Lascio(casella); break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        // A key that Tasto refuses is consumed. Focus events always continue to the box after
        // Entro or Lascio.
        if (!Tasto(casella, k->key(), k->text()))
            return true;
        break;
    }
    default: break;
    }
    return QObject::eventFilter(oggetto, evento);
}

void PagineAltreOff::Distribuisci_Click()
{
    // For each of the 16 columns, rows 2 to 6 (cells 8c+2 to 8c+6) are refilled evenly between row
    // 1 and row 7 and marked as changed. Rows 0, 1 and 7 stay as they are.
    for (int c = 0; c < 16; ++c) {
        const double a = ConvertoNumero(Box(QStringLiteral("LambdaRicco"), 8 * c + 1)->text());
        const double b = ConvertoNumero(Box(QStringLiteral("LambdaRicco"), 8 * c + 7)->text());
        const std::array<double, 5> righe = Distribuisco(a, b);
        for (int r = 0; r < 5; ++r) {
            QLineEdit* box = Box(QStringLiteral("LambdaRicco"), 8 * c + 2 + r);
            box->setText(Allineato(righe[size_t(r)], 3));
            Colore(box, true);
        }
    }
}

void PagineAltreOff::PiazzoMarcatore(int k, double livello)
{
    // The level is stored in tops_ as a top in twips; Livello_MouseMove reads it while dragging.
    tops_[size_t(k)] = TopLivelloOff(livello, ctx_.risoluzione.Risoluzione10Bit);
    const bool destra = k % 2 == 0;
    // Even markers sit just right of the bar's centre. Odd ones sit 225 twips (15 pixels) plus one
    // pixel to its left, so neighbouring levels alternate sides.
    const int x = indicatore_->width() / 2 + (destra ? 1 : -1 - Pixel(225));
    marcatori_[size_t(k)]->move(x, Pixel(tops_[size_t(k)] - CimaIndicatore));
}

void PagineAltreOff::Livello_MouseMove(int k, int pulsanti, float x, float y)
{
    // Only markers 0 to 4 exist; any other index is ignored.
    if (k < 0 || k >= 5)
        return;
    const bool ris10 = ctx_.risoluzione.Risoluzione10Bit;
    const auto top = [this, ris10](int i) {
        return TopLivelloOff(ConvertoNumero(Box(QStringLiteral("ValSerb"), i)->text()), ris10);
    };
    const impostazioni::PassoTrascinamento passo =
        impostazioni::Trascino(k, tops_, x, y, pulsanti, top(0), top(1), float(BarraSY1));
    QLineEdit* box = Box(QStringLiteral("ValSerb"), k + 2);
    if (passo.Top) {
        tops_[size_t(k)] = *passo.Top;
        marcatori_[size_t(k)]->move(marcatori_[size_t(k)]->x(), Pixel(*passo.Top - CimaIndicatore));
        // The box takes the level converted back from the new top, at full value width.
        box->setText(Allineato(LivelloTopOff(*passo.Top, ris10), LunghezzaDato));
    }
    if (passo.Segna)
        Colore(box, true);
    // Tooltips are refreshed only when the marker actually moved.
    if (passo.Top)
        PunteSerbatoio();
}

} // namespace torvex::offline
