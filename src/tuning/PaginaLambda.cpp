/*
 * Builds and runs the lambda page of the tuning screens. Row 0 is a mode list and rows 1 to 6 are
 * value boxes; rows 1 and 2 are two fixed thresholds that bound each other, used in mode 1. In
 * mode 0 a zone chart, opened over the page with F6 (F7 for its stored twin), holds 40 cells of
 * upper and lower thresholds, 4 load limits and 7 rpm limits. Costruisco must run first, since
 * every other method indexes the widget lists it fills. LetturaIniziale reads stored and working
 * values into the records and widgets, and Controllo checks the controls. Coda turns them into
 * write queues; Confermata updates the page as the unit acknowledges frames, and Confronto tells
 * whether anything is left unapplied or unstored.
 */
#include "tuning/PaginaLambda.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "tuning/CasellaValore.h"
#include "tuning/ControlliPagina.h"
#include "tuning/GraficoLambda.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace torvex {

namespace {

// One row per Lambda record: row 0 is the mode list, rows 1 to 6 are value boxes.
constexpr int RigheLambda = 7;
// Cells per zone chart, each with an upper and a lower threshold; they are read and written four
// at a time in ten blocks.
constexpr int Celle = 40;

// Captions come from the "MessaP" section of the program settings.
QString testo(const ContestoPagina& c, const char* chiave)
{
    return c.settings.LeggoTesto(QStringLiteral("MessaP"), QString::fromLatin1(chiave));
}

// A label in the stored-value style; chart callers widen its maximum afterwards so the chart
// layout can size it.
QLabel* salvato(QWidget* padre, const QString& nome, int larghezza)
{
    QLabel* l = pagine::Etichetta(padre, nome);
    StileSalvato(l);
    l->setFixedWidth(larghezza);
    return l;
}

// A hidden control is also disabled, so it can take neither focus nor clicks.
void mostro(QWidget* w, bool si)
{
    w->setEnabled(si);
    w->setVisible(si);
}

// A cell threshold's text: the value right-aligned in 4 characters, kept in the 8-character field.
QString testoCella(double v, const QString& formato)
{
    // The value is padded on the left and cut to its last four characters: 7 with "#0" gives "
    // 7".
    return TestoFisso((QStringLiteral("    ") + formatNumber(v, formato)).right(4));
}

} // namespace

PaginaLambda::PaginaLambda(ContestoPagina& contesto)
    : PaginaMessaP(contesto, pagina::Lambda)
{
}

// D converts from the unit's scale to the shown one and U back. The scale depends on the 10-bit
// resolution and on the stored lambda probe calibration, so it is rebuilt at each use.
ScalaSoglie PaginaLambda::Scala() const
{
    return {ctx_.risoluzione.Risoluzione10Bit, ctx_.tarature.Sonda_Lambda[0].DatoSalvato};
}

double PaginaLambda::TramaLunga() const
{
    // Zero when the context gives no callback; the value is passed to ConvertoMAP as a byte.
    return ctx_.TramaLunga ? ctx_.TramaLunga() : 0;
}

int PaginaLambda::Modo() const
{
    // -1 while no mode is chosen, as after construction or after an out-of-range read.
    return scelgoMAP_->currentIndex();
}

void PaginaLambda::Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato)
{
    cornice_ = cornice;
    MemoriaCentralina& m = ctx_.memoria;
    const bool vxa = ctx_.edizione.VersioneVXA;
    // The base edition is neither VXA nor EN: it has no mode row and no zone tables.
    const bool base = !vxa && !ctx_.edizione.VersioneEN;
    auto* griglia = new QGridLayout(cornice);
    // Columns 1 and 2 hold working values and units; columns 3 and 4 hold stored values and units.
    griglia->addWidget(intestazioneLavoro, 0, 1, 1, 2);
    griglia->addWidget(intestazioneSalvato, 0, 3, 1, 2);

    scelgoMAP_ = new QComboBox(cornice);
    scelgoMAP_->setObjectName(QStringLiteral("ScelgoMAP"));
    scelgoMAP_->setProperty(ProprietaCella, ctx_.memoria.Lambda[0].Indirizzo);
    scelgoMAP_->addItem(ctx_.settings.LeggoTesto(QStringLiteral("SCELGOMAP"), QStringLiteral("TIPO.0")));
    scelgoMAP_->addItem(ctx_.settings.LeggoTesto(QStringLiteral("SCELGOMAP"), QStringLiteral("TIPO.1")));
    // No mode is shown until the working read sets one.
    scelgoMAP_->setCurrentIndex(-1);
    WheelOnlyWhenFocused(scelgoMAP_);
    // activated fires only on the user's choice, not on setCurrentIndex from a read, so reads
    // never mark the list.
    QObject::connect(scelgoMAP_, qOverload<int>(&QComboBox::activated), [this](int) {
        // The installer's choice marks the list as any edited value.
        if (Modo() != int(ConvertoNumero(ctx_.memoria.Lambda[0].Dato[1])))
            ImpostoRosso(scelgoMAP_, true);
        ScelgoMAP_Click();
    });
    ImpostoRosso(scelgoMAP_, false);

    const QString misura9 = ctx_.settings.LeggoTesto(QStringLiteral("MISURE"), QStringLiteral("MISURA.9"));
    const QString misura3 = ctx_.settings.LeggoTesto(QStringLiteral("MISURE"), QStringLiteral("MISURA.3"));
    // A null at index 0 keeps valLam_[i] aligned with record i; row 0's control is the list.
    valLam_.append(nullptr);
    int larghezza = 0;
    for (int i = 0; i < RigheLambda; ++i) {
        Parametro& r = m.Lambda[i];
        const QString chiave = QStringLiteral("LABLAMBDA.") + QString::number(i);
        QLabel* caption =
            pagine::Etichetta(cornice, QStringLiteral("LabMP_%1").arg(i), ctx_.settings.LeggoTesto(QStringLiteral("MessaP"), chiave));
        labMP_.append(caption);
        // Rows 1 and 2 take one unit, rows 5 and 6 another, and the rest none.
        const QString unita = (i == 1 || i == 2) ? misura9 : (i == 5 || i == 6) ? misura3 : QString();
        QLabel* u = pagine::Etichetta(cornice, QStringLiteral("Umi_%1").arg(i), unita);
        QLabel* ud = pagine::Etichetta(cornice, QStringLiteral("UmiDef_%1").arg(i), unita);
        umi_.append(u);
        umiDef_.append(ud);
        // Row 0 places the mode list where the other rows place their box.
        QWidget* lavoro = scelgoMAP_;
        if (i > 0) {
            auto* box = new CasellaValore(r, i, LunghezzaDato, true, {}, cornice);
            box->setObjectName(QStringLiteral("ValLam_%1").arg(i));
            // Entering any row box closes an open chart.
            box->entrata = [this](int) { NascondoTabelle(); };
            box->uscita = [this](int riga) {
                // The two fixed thresholds bound each other (on the unit's scale).
                const ScalaSoglie s = Scala();
                const double v = valLam_[riga]->Valore();
                if (riga == 1) {
                    // The limits stay on the unit's scale, as SogliaLetta sets them from raw
                    // reads.
                    ctx_.memoria.Lambda[2].LimiteMin = s.U(v);
                    Suggerimento(2, v, s.D(ctx_.memoria.Lambda[2].LimiteMax));
                } else if (riga == 2) {
                    ctx_.memoria.Lambda[1].LimiteMax = s.U(v);
                    Suggerimento(1, s.D(ctx_.memoria.Lambda[1].LimiteMin), v);
                }
            };
            // Room for LunghezzaDato plus two digits and a margin. The last box's width is also
            // used for the stored labels and for row 0's minimum.
            larghezza = box->fontMetrics().horizontalAdvance(QString(LunghezzaDato + 2, u'0')) + 8;
            box->setFixedWidth(larghezza);
            box->setToolTip(IntervalloValori(r));
            valLam_.append(box);
            lavoro = box;
            // Blank until the working read fills it; row 0 starts from the text of mode -1.
            r.Dato[0] = QString(LunghezzaDato, u' ');
        } else {
            r.Dato[0] = TestoValore(-1, r.Formato);
        }
        // The stored side starts equal to the working side.
        r.Dato[1] = r.Dato[0];
        // larghezza is still 0 only for row 0, which is built before any box, hence the 80
        // fallback.
        QLabel* def = salvato(cornice, QStringLiteral("LamDef_%1").arg(i), larghezza ? larghezza : 80);
        lamDef_.append(def);
        griglia->addWidget(caption, i + 1, 0);
        // Row 1 shares its cells with the chart buttons. They stay hidden until a mode-0 choice or
        // read shows them.
        if (i == 1) {
            soglieLam_ = new QPushButton(testo(ctx_, "SOGLIELAM.0"), cornice);
            soglieLam_->setObjectName(QStringLiteral("SoglieLam"));
            soglieLam_->setToolTip(QStringLiteral("F6"));
            soglieLam_->setAutoDefault(false);
            mostro(soglieLam_, false);
            soglieLamDef_ = new QPushButton(testo(ctx_, "SOGLIELAM.1"), cornice);
            soglieLamDef_->setObjectName(QStringLiteral("SoglieLamDef"));
            soglieLamDef_->setToolTip(QStringLiteral("F7"));
            soglieLamDef_->setAutoDefault(false);
            mostro(soglieLamDef_, false);
            QObject::connect(soglieLam_, &QPushButton::clicked, [this] { SoglieLam_Click(); });
            QObject::connect(soglieLamDef_, &QPushButton::clicked, [this] { SoglieLamDef_Click(); });
            auto* l = new QHBoxLayout;
            l->addWidget(lavoro);
            l->addWidget(soglieLam_);
            griglia->addLayout(l, i + 1, 1);
            auto* d = new QHBoxLayout;
            d->addWidget(def);
            d->addWidget(soglieLamDef_);
            griglia->addLayout(d, i + 1, 3);
        } else {
            griglia->addWidget(lavoro, i + 1, 1);
            griglia->addWidget(def, i + 1, 3);
        }
        griglia->addWidget(u, i + 1, 2);
        griglia->addWidget(ud, i + 1, 4);
    }
    // The charts make the frame taller than the rows: the rows keep their height at the top.
    griglia->setRowStretch(RigheLambda + 1, 1);
    // Column 5 takes the spare width, so the value columns keep their sizes.
    griglia->setColumnStretch(5, 1);
    // Row 0's stored label had row 0's fallback width fixed; the mode text can now grow, no
    // narrower than the boxes.
    lamDef_[0]->setFixedWidth(QWIDGETSIZE_MAX);
    lamDef_[0]->setMinimumWidth(larghezza);
    // Rows by edition: row 0 (the mode) not in the base edition; rows 3 and 6 only in VXA.
    for (int i : {3, 6}) {
        for (QWidget* w : {static_cast<QWidget*>(labMP_[i]), static_cast<QWidget*>(lamDef_[i]),
                           static_cast<QWidget*>(valLam_[i])})
            mostro(w, vxa);
        // Row 6 has units, so they follow its visibility; row 3's unit text is empty.
        if (i == 6) {
            umi_[6]->setVisible(vxa);
            umiDef_[6]->setVisible(vxa);
        }
    }
    // The base edition runs in one mode only (ModoLetto forces 1), so the mode row is hidden.
    mostro(labMP_[0], !base);
    mostro(lamDef_[0], !base);
    mostro(scelgoMAP_, !base);

    // The zone charts, over the page.
    bLam_ = new GraficoLambda(true, cornice);
    bLamDef_ = new GraficoLambda(false, cornice);
    const ScalaSoglie s = Scala();
    const QString ricco = testo(ctx_, "RICCOMAGRO.0");
    const QString magro = testo(ctx_, "RICCOMAGRO.1");
    for (int i = 0; i < Celle; ++i) {
        Parametro& sup = m.LamSup[i];
        Parametro& inf = m.LamInf[i];
        auto* bs = new CasellaValore(sup, i, 4, true, {}, bLam_);
        bs->setObjectName(QStringLiteral("T_LamSup_%1").arg(i));
        // Tooltips show each cell's record range converted to the shown scale.
        bs->setToolTip(ricco + TestoIntervallo(s.D(sup.LimiteMin), s.D(sup.LimiteMax), QStringLiteral("#0")));
        auto* bi = new CasellaValore(inf, i, 4, true, {}, bLam_);
        bi->setObjectName(QStringLiteral("T_LamInf_%1").arg(i));
        bi->setToolTip(magro + TestoIntervallo(s.D(inf.LimiteMin), s.D(inf.LimiteMax), QStringLiteral("#0")));
        tLamSup_.append(bs);
        tLamInf_.append(bi);
        // Lower box first, upper second, on both charts.
        bLam_->Cella(i, bi, bs);
        QLabel* ds = salvato(bLamDef_, QStringLiteral("T_LamSupDef_%1").arg(i), 10);
        QLabel* di = salvato(bLamDef_, QStringLiteral("T_LamInfDef_%1").arg(i), 10);
        ds->setMinimumWidth(0);
        di->setMinimumWidth(0);
        ds->setMaximumWidth(QWIDGETSIZE_MAX);
        // The labels start at width 10 and are then freed, so the chart decides their size.
        di->setMaximumWidth(QWIDGETSIZE_MAX);
        tLamSupDef_.append(ds);
        tLamInfDef_.append(di);
        bLamDef_->Cella(i, di, ds);
    }
    // The zone limits: a box on the working chart, a label on the stored one; the range tip
    // of load limit j is its own record's, that of rpm limit j the record before it (none for 0).
    auto limiti = [&](Parametro* gruppo, int n, const char* nome, QList<CasellaValore*>& caselle,
                      QList<QLabel*>& etichette, bool carico) {
        for (int j = 0; j < n; ++j) {
            auto* b = new CasellaValore(gruppo[j], j, LunghezzaDato, false, {}, bLam_);
            b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(j));
            if (carico) {
                // The check holds the inner load limits to their record's range, the outer ones
                // only to their order: each takes the pressures the sensor reads and the page shows.
                const bool interno = j > 0 && j < n - 1;
                const double senza = std::numeric_limits<double>::infinity();
                b->setToolTip(pagine::TraMAP(ctx_, gruppo[j], interno ? gruppo[j].LimiteMin : -senza,
                                     interno ? gruppo[j].LimiteMax : senza, 1));
            } else if (j > 0) {
                // This matches Controllo, which checks rpm limit j against record j - 1's range.
                b->setToolTip(IntervalloValori(gruppo[j - 1]));
            }
            QLabel* d = salvato(bLamDef_, QStringLiteral("%1Def_%2").arg(QLatin1String(nome)).arg(j), 10);
            d->setMaximumWidth(QWIDGETSIZE_MAX);
            caselle.append(b);
            etichette.append(d);
            if (carico) {
                bLam_->LimiteCarico(j, b);
                bLamDef_->LimiteCarico(j, d);
            } else {
                bLam_->LimiteGiri(j, b);
                bLamDef_->LimiteGiri(j, d);
            }
        }
    };
    limiti(m.ZoneTPS, 4, "LabTPS", labTPS_, labTPSDef_, true);
    limiti(m.ZoneGiri, 7, "LabRPM", labRPM_, labRPMDef_, false);
    // Working captions are named 0 and 1, stored captions 3 and 2.
    for (GraficoLambda* g : {bLam_, bLamDef_}) {
        const bool l = g == bLam_;
        g->Assi(pagine::Etichetta(g, QStringLiteral("LabLa_%1").arg(l ? 0 : 3), testo(ctx_, "LABLA.0")),
                pagine::Etichetta(g, QStringLiteral("LabLa_%1").arg(l ? 1 : 2), testo(ctx_, "LABLA.1")));
        // The charts stay hidden until F6 or F7.
        g->hide();
    }
    // Zone records are blanked only where they will be read; the base edition never reads them.
    if (!base)
        for (Parametro* gruppo : {m.ZoneTPS, m.ZoneGiri, m.LamSup, m.LamInf}) {
            const int n = gruppo == m.ZoneTPS ? 4 : gruppo == m.ZoneGiri ? 7 : Celle;
            for (int k = 0; k < n; ++k)
                gruppo[k].Dato[0] = gruppo[k].Dato[1] = QString(LunghezzaDato, u' ');
        }
    // The frame holds the charts and its rows both: a minimum size set on the frame itself would
    // override its rows' own, and squeezed the longest caption (row 3 of the VXA edition).
    static_cast<QGridLayout*>(cornice->layout())
        ->addItem(new QSpacerItem(bLam_->width(), bLam_->height(), QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 0,
                  RigheLambda + 2, 6);
}

// The tip is shown in the row record's own number format.
void PaginaLambda::Suggerimento(int riga, double minimo, double massimo)
{
    const QString& f = ctx_.memoria.Lambda[riga].Formato;
    valLam_[riga]->setToolTip(TestoIntervallo(minimo, massimo, f));
}

// ---- reading ------------------------------------------------------------------------------

void PaginaLambda::ModoLetto(int dato, double valore)
{
    const bool base = !ctx_.edizione.VersioneVXA && !ctx_.edizione.VersioneEN;
    // The mode sits in the high byte of the word: raw 0 gives mode 0, 255 gives 1, and 510 gives
    // 2, which is past the two items and becomes -1.
    int modo = base ? 1 : int(std::floor(valore / 255));
    if (modo < 0 || modo > scelgoMAP_->count() - 1)
        modo = -1;
    ctx_.memoria.Lambda[0].ImpostoValore(dato, modo);
    // A working read sets the list and its layout; a stored read sets the stored label and stored
    // layout.
    if (dato == 1) {
        scelgoMAP_->setCurrentIndex(modo);
        ScelgoMAP_Click();
    } else {
        lamDef_[0]->setText(modo >= 0 ? scelgoMAP_->itemText(modo) : QString());
        VisualizzoLambdaDef(modo);
    }
}

void PaginaLambda::SogliaLetta(int riga, double grezzo)
{
    // Only the working side of rows 1 and 2 passes here; their stored reads are converted inline.
    MemoriaCentralina& m = ctx_.memoria;
    const ScalaSoglie s = Scala();
    // Each threshold bounds the other, on the unit's scale.
    if (riga == 1) {
        // The raw value becomes the other row's bound directly, since the limits are kept on the
        // unit's scale.
        m.Lambda[2].LimiteMin = grezzo;
        Suggerimento(2, s.D(grezzo), s.D(m.Lambda[2].LimiteMax));
    } else {
        m.Lambda[1].LimiteMax = grezzo;
        Suggerimento(1, s.D(m.Lambda[1].LimiteMin), s.D(grezzo));
    }
    // Keeps the raw word next to the shown value, so an untouched threshold can be written back as
    // read.
    m.Lambda[riga].ImpostoValore(1, s.D(grezzo), grezzo);
    valLam_[riga]->setText(m.Lambda[riga].Dato[1]);
}

std::vector<SequenzaTrame::Passo> PaginaLambda::LetturaIniziale()
{
    MemoriaCentralina& m = ctx_.memoria;
    std::vector<SequenzaTrame::Passo> passi;
    // For each row the stored read is queued before the working read.
    for (int i = 0; i < RigheLambda; ++i) {
        passi.push_back({RichiestaSalvato(m.Lambda[i]), [this, i](const QString& risposta) {
                             Parametro& r = ctx_.memoria.Lambda[i];
                             const double grezzo = double(ValoreRisposta(risposta, 0, r.NByte));
                             if (i == 0) {
                                 ModoLetto(0, grezzo);
                                 return;
                             }
                             double v = grezzo;
                             if (i == 1 || i == 2)
                                 v = Scala().D(v);
                             else if (i >= 5)
                                 v = ConvertoFrequenza(v);
                             r.ImpostoValore(0, v, grezzo);
                             lamDef_[i]->setText(r.Dato[0]);
                         }});
        passi.push_back({RichiestaLavoro(m.Lambda[i]), [this, i](const QString& risposta) {
                             Parametro& r = ctx_.memoria.Lambda[i];
                             const double grezzo = double(ValoreRisposta(risposta, 0, r.NByte));
                             if (i == 0) {
                                 ModoLetto(1, grezzo);
                                 return;
                             }
                             if (i == 1 || i == 2) {
                                 SogliaLetta(i, grezzo);
                                 return;
                             }
                             double v = grezzo;
                             if (i >= 5)
                                 v = ConvertoFrequenza(v);
                             else
                                 valLam_[i]->setToolTip(IntervalloValori(r));
                             r.ImpostoValore(1, v, grezzo);
                             valLam_[i]->setText(r.Dato[1]);
                         }});
    }
    // The base edition has no zone tables to read.
    if (!ctx_.edizione.VersioneVXA && !ctx_.edizione.VersioneEN)
        return passi;

    // Blocks: the load limits, the rpm limits, then four cells (upper, lower) at a time.
    auto blocco = [this](int dato, Parametro* gruppo, int n, QList<CasellaValore*>* caselle, QList<QLabel*>* etichette,
                         bool mappa) {
        // Values follow each other two positions apart, so the lengths 8 and 14 cover 4 and 7
        // values.
        return [this, dato, gruppo, n, caselle, etichette, mappa](const QString& risposta) {
            for (int k = 0; k < n; ++k) {
                Parametro& r = gruppo[k];
                const double grezzo = double(ValoreRisposta(risposta, 2 * k, r.NByte));
                // Load limits are pressures converted with mode 1; rpm limits are shown as read.
                const double v = mappa ? ConvertoMAP(grezzo, 1, quint8(TramaLunga()), ctx_.tarature) : grezzo;
                r.ImpostoValore(dato, v, grezzo);
                if (dato == 1)
                    (*caselle)[k]->setText(r.Dato[1]);
                else
                    (*etichette)[k]->setText(r.Dato[0]);
            }
        };
    };
    passi.push_back({RichiestaSalvato(m.ZoneTPS[0], 8), blocco(0, m.ZoneTPS, 4, &labTPS_, &labTPSDef_, true)});
    passi.push_back({RichiestaLavoro(m.ZoneTPS[0], 8), blocco(1, m.ZoneTPS, 4, &labTPS_, &labTPSDef_, true)});
    passi.push_back({RichiestaSalvato(m.ZoneGiri[0], 14), blocco(0, m.ZoneGiri, 7, &labRPM_, &labRPMDef_, false)});
    passi.push_back({RichiestaLavoro(m.ZoneGiri[0], 14), blocco(1, m.ZoneGiri, 7, &labRPM_, &labRPMDef_, false)});
    // Each block covers cells 4b to 4b+3. Within a cell the upper value is at 4k and the lower at
    // 4k+2: block 2, k = 1 is cell 9, read at 4 and 6.
    for (int b = 0; b < 10; ++b) {
        auto celle = [this, b](int dato) {
            return [this, b, dato](const QString& risposta) {
                const ScalaSoglie s = Scala();
                for (int k = 0; k < 4; ++k) {
                    const int c = 4 * b + k;
                    Parametro* coppia[2] = {&ctx_.memoria.LamSup[c], &ctx_.memoria.LamInf[c]};
                    for (int j = 0; j < 2; ++j) {
                        Parametro& r = *coppia[j];
                        const double grezzo = double(ValoreRisposta(risposta, 4 * k + 2 * j, 2));
                        // The record keeps the padded text, while the cell shows only its first
                        // four characters.
                        r.ImpostoTesto(dato, testoCella(s.D(grezzo), r.Formato), grezzo);
                        if (dato == 1)
                            (j == 0 ? tLamSup_ : tLamInf_)[c]->setText(r.Dato[1].left(4));
                        else
                            (j == 0 ? tLamSupDef_ : tLamInfDef_)[c]->setText(r.Dato[0].left(4));
                    }
                }
            };
        };
        passi.push_back({RichiestaSalvato(m.LamSup[4 * b], 16), celle(0)});
        passi.push_back({RichiestaLavoro(m.LamSup[4 * b], 16), celle(1)});
    }
    // The stored idle and full-load thresholds the zone chart draws.
    struct Fisso {
        int indirizzo;
        int record;
        int dato;
        char tipo;  // 'M' pressure, 'S' lambda threshold, 'G' rpm
    } fissi[] = {{3112, 0, 0, 'M'}, {3136, 0, 1, 'G'}, {3128, 1, 0, 'S'}, {3130, 1, 1, 'S'}, {3108, 2, 0, 'M'},
                 {3142, 2, 1, 'G'}, {3132, 3, 0, 'S'}, {3134, 3, 1, 'S'}, {3110, 4, 0, 'M'}, {3144, 4, 1, 'G'}};
    for (const Fisso& f : fissi) {
        passi.push_back({TramaSeriale(u'O', f.indirizzo, 2), [this, f](const QString& risposta) {
                             double v = double(ValoreRisposta(risposta, 0, 2));
                             // These pressures use conversion mode 0, unlike the load limits.
                             if (f.tipo == 'M')
                                 v = ConvertoMAP(v, 0, quint8(TramaLunga()), ctx_.tarature);
                             else if (f.tipo == 'S')
                                 v = Scala().D(v);
                             // Shown with no decimals.
                             const QString t = TestoValore(v, QStringLiteral("#0"));
                             ctx_.memoria.SoglieLam[f.record].Dato[f.dato] = t;
                             if (f.record == 3)   // the full-load lambda thresholds, twice
                                 ctx_.memoria.SoglieLam[5].Dato[f.dato] = t;
                         }});
    }
    return passi;
}

// ---- the mode, the charts ---------------------------------------------------------------------

void PaginaLambda::ScelgoMAP_Click()
{
    // Only the VXA edition switches layout by mode.
    if (!ctx_.edizione.VersioneVXA)
        return;
    const int modo = Modo();
    if (modo != 0 && modo != 1)
        return;
    // Mode 1 shows the two fixed thresholds. Mode 0 gives row 1 another caption and the F6 button
    // in place of its box.
    const bool fisse = modo == 1;
    mostro(valLam_[1], fisse);
    mostro(valLam_[2], fisse);
    labMP_[1]->setText(testo(ctx_, fisse ? "LABLAMBDA.1" : "LABLAMBDA.7"));
    mostro(labMP_[2], fisse);
    umi_[1]->setVisible(fisse);
    umi_[2]->setVisible(fisse);
    mostro(soglieLam_, !fisse);
    // Leaving zone mode closes the working chart.
    if (fisse)
        bLam_->hide();
}

void PaginaLambda::VisualizzoLambdaDef(int modo)
{
    // Any other mode leaves the stored layout as it was, but the stored chart is closed in every
    // case.
    if (modo == 0 || modo == 1) {
        const bool fisse = modo == 1;
        lamDef_[1]->setVisible(fisse);
        lamDef_[2]->setVisible(fisse);
        umiDef_[1]->setVisible(fisse);
        umiDef_[2]->setVisible(fisse);
        mostro(soglieLamDef_, !fisse);
    }
    bLamDef_->hide();
}

void PaginaLambda::SoglieLam_Click()
{
    const MemoriaCentralina& m = ctx_.memoria;
    bLamDef_->hide();
    auto t = [](const QString& s) { return s.trimmed(); };
    // A stored zero in Minimo[2] labels the idle load as pressure; any other value labels it as
    // throttle.
    const bool map = ConvertoNumero(m.Minimo[2].Dato[0]) == 0;
    const QString minimo = QStringLiteral("RPMM = ") + t(m.SoglieLam[0].Dato[1])
                         + (map ? QStringLiteral("   MAPM = ") : QStringLiteral("   T.P.S. = ")) + t(m.SoglieLam[0].Dato[0])
                         + QStringLiteral("   LamRM = ") + t(m.SoglieLam[1].Dato[0]) + QStringLiteral("   LamMM = ")
                         + t(m.SoglieLam[1].Dato[1]);
    // Full-load lambda thresholds come from record 5, which holds a copy of record 3's reads.
    const QString pc = QStringLiteral("RPMdPC = ") + t(m.SoglieLam[4].Dato[1]) + QStringLiteral("   MAPdPC = ")
                     + t(m.SoglieLam[4].Dato[0]) + QStringLiteral("   RPMPC = ") + t(m.SoglieLam[2].Dato[1])
                     + QStringLiteral("   MAPPC = ") + t(m.SoglieLam[2].Dato[0]) + QStringLiteral("   LamRPC = ")
                     + t(m.SoglieLam[5].Dato[0]) + QStringLiteral("   LamMPC = ") + t(m.SoglieLam[5].Dato[1]);
    bLam_->Zone(CalcoloZone(m), minimo, pc);
    // The chart covers the page from its top-left corner, above the rows, and replaces the stored
    // chart.
    bLam_->move(0, 0);
    bLam_->raise();
    bLam_->setEnabled(true);
    bLam_->show();
}

void PaginaLambda::SoglieLamDef_Click()
{
    bLam_->hide();
    bLamDef_->move(0, 0);
    bLamDef_->raise();
    bLamDef_->show();
}

bool PaginaLambda::Esc()
{
    // Returns true only when it closed a chart, so the key is consumed; otherwise the caller
    // handles Esc.
    if (bLam_->isHidden() && bLamDef_->isHidden())
        return false;
    NascondoTabelle();
    return true;
}

void PaginaLambda::NascondoTabelle()
{
    bLam_->hide();
    bLamDef_->hide();
}

QAbstractButton* PaginaLambda::TastoFunzione(int tasto)
{
    // F6 and F7 reach the chart buttons, even while hidden; other keys give null.
    if (tasto == Qt::Key_F6)
        return soglieLam_;
    if (tasto == Qt::Key_F7)
        return soglieLamDef_;
    return nullptr;
}

// ---- the check ----------------------------------------------------------------------------------

QString PaginaLambda::ChiaveControllo() const
{
    return QStringLiteral("CTRLLAMBDA");
}

PaginaMessaP::Esito PaginaLambda::Controllo()
{
    const MemoriaCentralina& m = ctx_.memoria;
    const ScalaSoglie s = Scala();
    // Shared bounds for cells and fixed thresholds: row 1's lower limit and row 2's upper limit,
    // both in the shown scale.
    const double lo = s.D(m.Lambda[1].LimiteMin);
    const double hi = s.D(m.Lambda[2].LimiteMax);
    auto fallisce = [&](QWidget* w) { return Esito{false, w, ChiaveControllo()}; };
    const int modo = Modo();
    // A mode outside record 0's limits, such as -1 after a bad read, is refused on the list.
    if (modo < m.Lambda[0].LimiteMin || modo > m.Lambda[0].LimiteMax)
        return fallisce(scelgoMAP_);
    if (modo == 0) {
        // A failing zone value opens the chart first, so the box is there to take the focus.
        auto zona = [&](QWidget* w) {
            SoglieLam_Click();
            return fallisce(w);
        };
        // Each cell checks lower, then upper, then order. A lower 5 and upper 4, both in range,
        // fail on the lower box.
        for (int i = 0; i < Celle; ++i) {
            const double inf = tLamInf_[i]->Valore();
            const double sup = tLamSup_[i]->Valore();
            if (inf < lo || inf > hi)
                return zona(tLamInf_[i]);
            if (sup < lo || sup > hi)
                return zona(tLamSup_[i]);
            if (inf > sup)
                return zona(tLamInf_[i]);
        }
        // Only inner load limits 1 and 2 are checked against their range. Each must lie between
        // its neighbours, equal values allowed.
        for (int j = 1; j <= 2; ++j) {
            const double v = labTPS_[j]->Valore();
            if (v < m.ZoneTPS[j].LimiteMin || v > m.ZoneTPS[j].LimiteMax || labTPS_[j - 1]->Valore() > v
                || labTPS_[j + 1]->Valore() < v)
                return zona(labTPS_[j]);
        }
        // Rpm limits 1 to 5 use the record before them for their range. Limit 6 is bounded only as
        // limit 5's upper neighbour.
        for (int j = 1; j <= 5; ++j) {
            const double v = labRPM_[j]->Valore();
            if (v < m.ZoneGiri[j - 1].LimiteMin || v > m.ZoneGiri[j - 1].LimiteMax || labRPM_[j - 1]->Valore() > v
                || labRPM_[j + 1]->Valore() < v)
                return zona(labRPM_[j]);
        }
        // The bottom rpm limit has no range of its own: a pasted minus would go out in two's complement.
        if (labRPM_[0]->Valore() < 0)
            return zona(labRPM_[0]);
    } else if (modo == 1) {
        const double f1 = valLam_[1]->Valore();
        const double f2 = valLam_[2]->Valore();
        // A box outside the range its pair shares is refused before the pair's order.
        if (QWidget* w = pagine::FuoriComune(valLam_[1], valLam_[2], {lo, hi}))
            return fallisce(w);
        // A reversed pair is reported on the lower box.
        if (f1 < lo || f2 < f1)
            return fallisce(valLam_[1]);
        if (f2 > hi)
            return fallisce(valLam_[2]);
    }
    // Rows 3 and 6 exist only in VXA. Speeds use their own rejection rule, the rest their record
    // limits.
    for (int i = 3; i <= 6; ++i) {
        if (!ctx_.edizione.VersioneVXA && (i == 3 || i == 6))
            continue;
        const double v = valLam_[i]->Valore();
        const bool velocita = i >= 5;
        if (velocita ? limiti::VelocitaRifiutata(m.Lambda[i], v) : v < m.Lambda[i].LimiteMin || v > m.Lambda[i].LimiteMax)
            return fallisce(valLam_[i]);
    }
    return {};
}

// ---- writing --------------------------------------------------------------------------------------

double PaginaLambda::Grezzo(int record, double mostrato, const Parametro& da, int lato) const
{
    // Inverse of ModoLetto: mode 1 goes out as 255, in the high byte.
    if (record == 0)
        return mostrato * 255;
    if (record == 1 || record == 2)
        return da.GrezzoDi(lato, mostrato).value_or(Scala().U(mostrato));
    if (record >= 5)
        return pagine::FrequenzaGrezza(da, lato, mostrato);
    // Rows 3 and 4 are sent as shown.
    return mostrato;
}

namespace {

// The family a control number names and the index inside it.
enum class Famiglia { Riga, TPS, RPM, Sup, Inf };

std::pair<Famiglia, int> famiglia(int controllo)
{
    // Checked from the highest base down, so each family runs up to the next base: CtrlSup + 5 is
    // cell 5 of Sup.
    if (controllo >= PaginaLambda::CtrlInf)
        return {Famiglia::Inf, controllo - PaginaLambda::CtrlInf};
    if (controllo >= PaginaLambda::CtrlSup)
        return {Famiglia::Sup, controllo - PaginaLambda::CtrlSup};
    if (controllo >= PaginaLambda::CtrlRPM)
        return {Famiglia::RPM, controllo - PaginaLambda::CtrlRPM};
    if (controllo >= PaginaLambda::CtrlTPS)
        return {Famiglia::TPS, controllo - PaginaLambda::CtrlTPS};
    return {Famiglia::Riga, controllo};
}

} // namespace

QWidget* PaginaLambda::ControlloDi(int controllo)
{
    const auto [f, k] = famiglia(controllo);
    switch (f) {
    case Famiglia::Riga:
        // QList::value gives null past the end, and also for row index 0, whose slot is the
        // placeholder.
        return k == CtrlModo ? static_cast<QWidget*>(scelgoMAP_) : valLam_.value(k);
    case Famiglia::TPS:
        return labTPS_.value(k);
    case Famiglia::RPM:
        return labRPM_.value(k);
    case Famiglia::Sup:
        return tLamSup_.value(k);
    case Famiglia::Inf:
        return tLamInf_.value(k);
    }
    return nullptr;
}

QLabel* PaginaLambda::Salvato(int controllo) const
{
    const auto [f, k] = famiglia(controllo);
    // The array follows the order of Famiglia, so the enum value indexes it.
    const QList<QLabel*>* etichette[] = {&lamDef_, &labTPSDef_, &labRPMDef_, &tLamSupDef_, &tLamInfDef_};
    return etichette[int(f)]->value(k);
}

void PaginaLambda::AccodoTabelle(CodaScrittura& coda, bool daiSalvati, bool eeprom)
{
    MemoriaCentralina& m = ctx_.memoria;
    const ScalaSoglie s = Scala();
    // A restore takes the stored text; otherwise the box's current value.
    auto valore = [daiSalvati](const Parametro& r, CasellaValore* box) {
        return daiSalvati ? ConvertoNumero(r.Dato[0]) : box->Valore();
    };
    // An untouched threshold goes back as it came, not rebuilt from its rounded figure.
    auto soglia = [daiSalvati, s](const Parametro& r, double v) {
        return r.GrezzoDi(daiSalvati ? 0 : 1, v).value_or(s.U(v));
    };
    // Each block goes to the working memory and, when storing, also to the EEPROM with the stored
    // labels updated.
    auto blocco = [&](std::vector<CodaScrittura::Voce> voci) {
        coda.BloccoW(voci);
        if (eeprom)
            coda.BloccoEEPROM(voci, Aggiorna::Salvato);
    };
    std::vector<CodaScrittura::Voce> tps;
    for (int j = 0; j < 4; ++j) {
        const double v = valore(m.ZoneTPS[j], labTPS_[j]);
        // An untouched load limit goes back as it came: its pressure is rounded, and floored or
        // fixed at 1000 mbar by a two-point sensor.
        const double grezzo = pagine::MAPTenuto(ctx_, m.ZoneTPS[j], daiSalvati ? 0 : 1, v,
                                                !daiSalvati && labTPS_[j]->Digitata())
                                  .value_or(pagine::MAPGrezzo(ctx_, v, 1));
        tps.push_back({&m.ZoneTPS[j], grezzo, v, CtrlTPS + j});
    }
    blocco(tps);
    std::vector<CodaScrittura::Voce> giri;
    for (int j = 0; j < 7; ++j) {
        const double v = valore(m.ZoneGiri[j], labRPM_[j]);
        // Rpm limits have no scale: raw equals shown.
        giri.push_back({&m.ZoneGiri[j], v, v, CtrlRPM + j});
    }
    blocco(giri);
    for (int b = 0; b < 10; ++b) {
        std::vector<CodaScrittura::Voce> celle;
        // Eight entries per block: upper then lower for four cells.
        for (int k = 4 * b; k < 4 * b + 4; ++k) {
            const double sup = valore(m.LamSup[k], tLamSup_[k]);
            const double inf = valore(m.LamInf[k], tLamInf_[k]);
            celle.push_back({&m.LamSup[k], soglia(m.LamSup[k], sup), sup, CtrlSup + k});
            celle.push_back({&m.LamInf[k], soglia(m.LamInf[k], inf), inf, CtrlInf + k});
        }
        blocco(celle);
    }
}

CodaScrittura PaginaLambda::Coda(Fonte fonte)
{
    MemoriaCentralina& m = ctx_.memoria;
    const bool vxa = ctx_.edizione.VersioneVXA;
    // Iniziali and Ripristino both write the stored values to the working memory; Memorizzo also
    // writes the EEPROM.
    const bool salvati = fonte == Fonte::Salvati;
    const bool memorizza = fonte == Fonte::Memorizzo;
    // Restoring uses the stored mode, so the tables are sent only if the stored mode is 0.
    const int modo = salvati ? int(ConvertoNumero(m.Lambda[0].Dato[0])) : Modo();
    auto box = [this](int i) { return valLam_[i]->Valore(); };
    auto dato = [&m](int i, int d) { return ConvertoNumero(m.Lambda[i].Dato[d]); };

    CodaScrittura coda;
    for (int i = 0; i < RigheLambda; ++i) {
        double v = 0;
        // The record and side (0 stored, 1 working) the value comes from.
        int da = i;
        int lato = 1;
        if (salvati) {
            // Outside VXA, row 6 takes record 5's stored value, as it does from box 5 below.
            da = i == 6 && !vxa ? 5 : i;
            lato = 0;
            v = dato(da, 0);
        } else if (i == 0) {
            v = modo;
        } else if (i == 1 || i == 2) {
            // With no mode chosen, the thresholds are left out. In mode 0 they resend the working
            // value, since their boxes are hidden.
            if (fonte == Fonte::Modificati) {
                if (modo != 0 && modo != 1)
                    continue;
                v = modo == 1 ? box(i) : dato(i, 1);
            } else if (modo == 0) {
                lato = 0;
                v = dato(i, 0);
            } else {
                v = box(i);
            }
        } else if (i == 3) {
            // Row 3 is hidden outside VXA, so apply sends its stored value, while storing takes
            // the box.
            lato = (vxa || memorizza) ? 1 : 0;
            v = lato == 1 ? box(3) : dato(3, 0);
        } else if (i == 6) {
            da = vxa ? 6 : 5;
            v = box(da);
        } else {
            v = box(i);
        }
        // The entry names record i, but its raw word comes from record da on side lato.
        const CodaScrittura::Voce voce{&m.Lambda[i], Grezzo(i, v, m.Lambda[da], lato), v, i};
        coda.W(voce);
        if (!memorizza)
            continue;
        if (i == 3 || i == 4) {
            // Records 4 and 3 share one word of the EEPROM: one frame carries both.
            const double v4 = box(4);
            const double v3 = box(3);
            coda.BloccoEEPROM({{&m.Lambda[4], v4, v4, 4}, {&m.Lambda[3], v3, v3, 3}}, Aggiorna::Salvato, true);
        } else {
            coda.EEPROM(voce, Aggiorna::Salvato);
        }
    }
    // The zone tables matter only in mode 0.
    if (modo == 0)
        AccodoTabelle(coda, salvati, memorizza);
    return coda;
}

CodaScrittura PaginaLambda::Modificati()
{
    return Coda(Fonte::Modificati);
}

CodaScrittura PaginaLambda::Iniziali()
{
    return Coda(Fonte::Salvati);
}

CodaScrittura PaginaLambda::Memorizzo()
{
    return Coda(Fonte::Memorizzo);
}

CodaScrittura PaginaLambda::Ripristino()
{
    return Coda(Fonte::Salvati);
}

void PaginaLambda::TestoSalvato(int controllo, const QString& t)
{
    if (QLabel* l = Salvato(controllo))
        l->setText(controllo >= CtrlSup ? t.trimmed().rightJustified(4) : t);
}

void PaginaLambda::Confermata(const TramaScrittura& trama, int codice)
{
    MemoriaCentralina& m = ctx_.memoria;
    const ScalaSoglie s = Scala();
    for (const ValoreTrasmesso& v : trama.valori) {
        // A working-memory frame clears the mark on each control it carried.
        if (trama.aggiorna == Aggiorna::Lavoro) {
            ImpostoRosso(ControlloDi(v.controllo), false);
            // The thresholds keep bounding each other with what the unit now runs.
            if (v.record == &m.Lambda[1]) {
                m.Lambda[2].LimiteMin = s.U(ConvertoNumero(v.testo));
                Suggerimento(2, ConvertoNumero(v.testo), s.D(m.Lambda[2].LimiteMax));
            } else if (v.record == &m.Lambda[2]) {
                m.Lambda[1].LimiteMax = s.U(ConvertoNumero(v.testo));
                Suggerimento(1, s.D(m.Lambda[1].LimiteMin), ConvertoNumero(v.testo));
            } else if (v.record == &m.Lambda[0]
                       && (codice == codice::ApplicaMessaP + 1 || codice == codice::RipristinoMessaP)) {
                VisualizzoLambdaDef(int(ConvertoNumero(v.testo)));
            }
        } else if (trama.aggiorna == Aggiorna::Salvato) {
            if (v.record == &m.Lambda[0]) {
                const int modo = int(ConvertoNumero(v.testo));
                // Out-of-range modes leave the stored label empty, as in ModoLetto.
                lamDef_[0]->setText(modo >= 0 && modo < scelgoMAP_->count() ? scelgoMAP_->itemText(modo) : QString());
                VisualizzoLambdaDef(modo);
            } else {
                TestoSalvato(v.controllo, v.testo);
            }
        }
    }
}

// ---- leaving ----------------------------------------------------------------------------------------

bool PaginaLambda::Confronto(bool caselle) const
{
    // caselle: each control against its working value; otherwise each working value against
    // its stored one. The mode decides which thresholds count: the list for the controls,
    // the stored mode for the working values.
    const MemoriaCentralina& m = ctx_.memoria;
    // With caselle the controls are compared with the working side; otherwise the working side is
    // compared with the stored side.
    const int dato = caselle ? 1 : 0;
    auto diverso = [&](const Parametro& r, const CasellaValore* box) {
        return (caselle ? box->Valore() : ConvertoNumero(r.Dato[1])) != ConvertoNumero(r.Dato[dato]);
    };
    // Any mode difference is enough.
    const double modo = caselle ? Modo() : ConvertoNumero(m.Lambda[0].Dato[1]);
    if (modo != ConvertoNumero(m.Lambda[0].Dato[dato]))
        return true;
    // Controls follow the list's mode, and working values follow the stored mode.
    const bool fisse = caselle ? Modo() == 1 : ConvertoNumero(m.Lambda[0].Dato[0]) == 1;
    if (fisse) {
        if (diverso(m.Lambda[1], valLam_[1]) || diverso(m.Lambda[2], valLam_[2]))
            return true;
    } else {
        for (int i = 0; i < Celle; ++i)
            if (diverso(m.LamInf[i], tLamInf_[i]) || diverso(m.LamSup[i], tLamSup_[i]))
                return true;
        for (int j = 0; j < 4; ++j)
            if (diverso(m.ZoneTPS[j], labTPS_[j]))
                return true;
        for (int j = 0; j < 7; ++j)
            if (diverso(m.ZoneGiri[j], labRPM_[j]))
                return true;
    }
    // Row 3 is compared in every edition; row 6 only in VXA.
    for (int i = 3; i <= 6; ++i)
        if ((i != 6 || ctx_.edizione.VersioneVXA) && diverso(m.Lambda[i], valLam_[i]))
            return true;
    return false;
}

bool PaginaLambda::LavoroDiversoDaSalvato()
{
    // True when working values differ from stored ones.
    return Confronto(false);
}

bool PaginaLambda::ModificatiNonApplicati()
{
    // True when a control differs from the value the unit runs.
    return Confronto(true);
}

} // namespace torvex
