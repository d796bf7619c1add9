/*
 * A settings dialog for the unit. Each page is a panel built once in the constructor, and only the
 * current page is shown. In normal use, opening a page reads its records from the unit over the
 * link; RispostaLettura decodes each reply into valori_ and shows it. Boxes and lists turn red
 * when they differ from the record's Dato(2). Applica and InMemor write frames that
 * RispostaScrittura records one acknowledgement at a time. In a first installation (guidata_ set),
 * the pages are filled from the working base map instead of the unit. Avanti stores each page and
 * moves on, and the last page writes everything into the map through ScrivoMappaGuidata.
 */
#include "settings/Imposta.h"

#include "core/Colori.h"
#include "core/EditingKeys.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "core/Wheel.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "settings/Guidata.h"
#include "settings/MarcatoreLivello.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace torvex {

using namespace impostazioni;

namespace {

// The language-text section for this window's captions, tooltips and messages.
const QString Sezione = QStringLiteral("Imposta");
// Layout figures are in twips, and Pixel divides them by this: a box 1095 twips wide becomes 73
// pixels.
constexpr double TwipPerPixel = 15;
// The tank page stands this far right of its designed place, so longer captions fit.
constexpr double MargineSerbatoio = 1200;

// Converts a twip measure to whole pixels through toInteger; for example, the tank margin of 1200
// twips gives 80 pixels.
int Pixel(double twip)
{
    return int(toInteger(twip / TwipPerPixel));
}

// Object names are built as prefix, underscore, index: Nome("ValCom", 3) gives "ValCom_3".
QString Nome(const char* array, int indice)
{
    return QString::fromLatin1(array) + QLatin1Char('_') + QString::number(indice);
}

// The tank page's panel: the gauge bar with its end caps and the fixed picture of lamps.
class PannelloSerbatoio : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Everything is drawn shifted right by the tank margin (80 pixels), the same margin the boxes,
    // captions and markers add to their positions, so the picture stays lined up with them.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(MargineSerbatoio / TwipPerPixel, 0);
        // The bar and its end caps in the window's text colour: black vanishes on a dark theme.
        const QColor tratto = palette().color(QPalette::Active, QPalette::WindowText);
        p.setPen(QPen(tratto, 2));
        p.drawLine(QPointF(BarraX / TwipPerPixel, BarraY1 / TwipPerPixel),
                   QPointF(BarraX / TwipPerPixel, BarraY2 / TwipPerPixel));
        // Draws a 135-twip (9-pixel) circle at a twip position, outlined in the text colour and
        // filled with the given colour.
        const auto cerchio = [&](double left, double top, const QColor& colore) {
            p.setPen(QPen(tratto, 1));
            p.setBrush(colore);
            p.drawEllipse(QRectF(left / TwipPerPixel, top / TwipPerPixel, 135 / TwipPerPixel, 135 / TwipPerPixel));
        };
        // The two end caps, filled with the outline colour, both at 5100 twips across.
        cerchio(5100, 4020, tratto);
        cerchio(5100, 1890, tratto);
        // Rows of lamps from the top: 4, 4, 3, 2, 1, 1.
        const int conta[6] = {4, 4, 3, 2, 1, 1};
        // Row riga stands 2040 + 360·riga twips down, and lamp k stands 5640 + 180·k across; the
        // third lamp of the third row lands at (6000, 2760).
        for (int riga = 0; riga < 6; ++riga) {
            for (int k = 0; k < conta[riga]; ++k)
                cerchio(5640 + 180 * k, 2040 + 360 * riga, QColor(0, 200, 0));
        }
    }
};


} // namespace

// In a first installation the requested page is ignored and the dialog starts on the commutation
// page. valori_ is built from pagina_, so pagina_ must already be set when valori_ is initialised.
Imposta::Imposta(Servizi servizi, int pagina, QWidget* parent, std::optional<Guidata> guidata)
    : QDialog(parent)
    , s_(std::move(servizi))
    , pagina_(guidata ? PaginaCommutazione : pagina)
    , guidata_(std::move(guidata))
    , valori_(pagina_)
{
    setObjectName(QStringLiteral("Imposta"));
    // The guided pages show the TPS threshold as the calibration gave it, in the unit's scale.
    s_.opzioni.SogliaTPSInScalaUnita = guidata_.has_value();
    // A 500 ms timer that is stopped each time a page is prepared.
    Lampeggio.setObjectName(QStringLiteral("Lampeggio"));
    Lampeggio.setInterval(500);

    auto* corpo = new QVBoxLayout(this);
    auto* pagine = new QWidget(this);
    auto* pile = new QVBoxLayout(pagine);
    pile->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(pagine);
    // All pages are built at once into one vertical stack. PreparoPagina hides every panel but the
    // current one, and the fixed-size layout shrinks the window to the visible panel.
    for (int p = 0; p < NumeroPagine; ++p) {
        pannelli_[p] = p == PaginaSerbatoio ? CostruiscoSerbatoio() : CostruiscoGriglia(p);
        pannelli_[p]->setObjectName(Nome("MP1", p));
        pannelli_[p]->setParent(pagine);
        pile->addWidget(pannelli_[p]);
    }

    // A hidden box that holds the duty cycle last read or written. The emulation page's box is
    // compared against it when the box is left, and the box returns to it after a restore.
    appoggioEmu_ = new QLineEdit(this);
    appoggioEmu_->setObjectName(QStringLiteral("AppoggioEmu"));
    appoggioEmu_->hide();

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setWordWrap(true);
    segnalazione_->setMinimumHeight(36);
    corpo->addWidget(segnalazione_);

    // Buttons are created without auto-default, so Enter never presses one. Enter is instead
    // turned into a move to the next control by the event filter.
    auto* tasti = new QHBoxLayout;
    const auto tasto = [&](const char* nome) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        tasti->addWidget(b);
        return b;
    };
    applica_[0] = tasto("Applica_0");
    applica_[1] = tasto("Applica_1");
    inMemor_ = tasto("InMemor");
    avanti_ = tasto("Avanti");
    annulla_ = tasto("Annulla");
    tasti->addStretch();
    esci_ = tasto("Esci");
    corpo->addLayout(tasti);
    corpo->setSizeConstraint(QLayout::SetFixedSize);

    connect(applica_[0], &QPushButton::clicked, this, [this] { Applica_Click(0); });
    connect(applica_[1], &QPushButton::clicked, this, [this] { Applica_Click(1); });
    connect(inMemor_, &QPushButton::clicked, this, &Imposta::InMemor_Click);
    connect(esci_, &QPushButton::clicked, this, &Imposta::Esci_Click);
    connect(avanti_, &QPushButton::clicked, this, &Imposta::Avanti_Click);
    connect(annulla_, &QPushButton::clicked, this, &Imposta::Annulla_Click);
    // The two Acquisisci buttons exist only after the tank panel was built in the loop above, so
    // this connection must come after it.
    for (int i = 0; i < 2; ++i)
        connect(acquisisci_[i], &QPushButton::clicked, this, [this, i] { Acquisisci_Click(i); });

    Link& link = s_.link;
    // The link keeps these callbacks. The guard makes a late reply or timeout do nothing once the
    // window is gone.
    const QPointer<Imposta> io(this);
    // Read replies go to RispostaLettura; replies to any of the three write codes go to
    // RispostaScrittura.
    link.onReply({CodiceLettura}, u"o", [io](const QString& t) {
        if (io)
            io->RispostaLettura(t);
    });
    link.onReply({CodiceApplica, CodiceRiscrivo, CodiceRipristino}, u"is", [io](const QString& t) {
        if (io)
            io->RispostaScrittura(t);
    });
    link.onTimeOut({CodiceLettura}, [io] {
        if (io)
            io->TimeOutLettura();
    });
    // A write that gets no answer may have left part of the page in the unit: it says so,
    // as the read does, rather than end with a beep alone.
    link.onTimeOut({CodiceApplica, CodiceRiscrivo, CodiceRipristino}, [io] {
        if (io)
            io->SenzaRisposta();
    });

    // Form_Load: button captions, then the page.
    Testi();
    PreparoPagina();
}

// Replaces every handler this window registered with an empty one, so the link never calls into
// the destroyed dialog.
Imposta::~Imposta()
{
    Link& link = s_.link;
    link.onReply({CodiceLettura}, u"o", {});
    link.onReply({CodiceApplica, CodiceRiscrivo, CodiceRipristino}, u"is", {});
    link.onTimeOut({CodiceLettura, CodiceApplica, CodiceRiscrivo, CodiceRipristino}, {});
    // Closed while one of its operations waits (the close box during the read): the
    // operation ends here instead of running on for a window that is gone.
    const int codice = link.OperazioneInCorso;
    // Only an operation started by this window is ended here; any other operation on the link is
    // left running.
    if (codice == CodiceLettura || codice == CodiceApplica || codice == CodiceRiscrivo || codice == CodiceRipristino) {
        link.TimeOutComandi.stop();
        link.OperazioneInCorso = -1;
        // The queued frames are dropped, and the data timeout restarts only if the data stream was
        // active.
        link.CodaComandi.clear();
        setHourglass(false);
        if (link.Stato.FlussoDatiAttivo)
            link.TimeOutDati.start();
    }
}

// ---- building --------------------------------------------------------------------------

QLabel* Imposta::NuovaEtichetta(std::map<int, QLabel*>& array, const char* nome, int indice, QWidget* padre)
{
    // Labels are kept in one map for all pages, because their indices never overlap. Captions 0–11
    // belong to the commutation page, 12–18 to the tank page, 19–20 to inhibition, 40–41 to
    // emulation, 50 to the LED page, 60–61 to the base map and 70–74 to anomalies.
    auto* l = new QLabel(padre);
    l->setObjectName(Nome(nome, indice));
    array[indice] = l;
    return l;
}

QLineEdit* Imposta::NuovaCasella(int pagina, int record, const QString& nome, QWidget* padre)
{
    // A digits-only, right-aligned box 73 pixels wide. The "record" property lets the event filter
    // find its record, and the cell property carries the record's address. The record must lie
    // within the page's group.
    auto* e = new QLineEdit(padre);
    e->setObjectName(nome);
    e->setMaxLength(LunghezzaDato);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(Pixel(1095));
    e->setProperty("record", record);
    e->setProperty(ProprietaCella, Gruppo(s_.memoria, pagina)[size_t(record)].Indirizzo);
    e->installEventFilter(this);
    EditingKeys(e, OnlyDigits);
    Colore(e, false);
    controlli_[pagina][record] = e;
    return e;
}

QComboBox* Imposta::NuovaLista(int pagina, int record, const QString& nome, QWidget* padre)
{
    // A list that answers the wheel only when focused. An installer's choice (activated) runs
    // Lista_Click; a selection set by the program runs it through ImpostoIndice.
    auto* c = new QComboBox(padre);
    c->setObjectName(nome);
    c->setProperty("record", record);
    c->setProperty(ProprietaCella, Gruppo(s_.memoria, pagina)[size_t(record)].Indirizzo);
    c->installEventFilter(this);
    c->setMinimumWidth(Pixel(2400));
    Colore(c, false);
    WheelOnlyWhenFocused(c);
    connect(c, &QComboBox::activated, this, [this, record] { Lista_Click(record); });
    controlli_[pagina][record] = c;
    return c;
}

QWidget* Imposta::CostruiscoGriglia(int pagina)
{
    // Each row holds a caption, a control and, optionally, a unit. Column 3 takes the spare width,
    // and a stretch after the last row keeps the rows at the top.
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->setColumnStretch(3, 1);
    int riga = 0;
    // A row: caption, control, unit.
    const auto rigaDi = [&](int lab, QWidget* controllo, int umi) {
        g->addWidget(NuovaEtichetta(labMP_, "LabMP", lab, w), riga, 0);
        g->addWidget(controllo, riga, 1, Qt::AlignLeft);
        // A negative unit index (used for the lists) leaves the unit cell empty.
        if (umi >= 0)
            g->addWidget(NuovaEtichetta(umi_, "Umi", umi, w), riga, 2);
        ++riga;
    };
    switch (pagina) {
    case PaginaCommutazione:
        rigaDi(0, NuovaLista(pagina, 0, QStringLiteral("TipoCommu"), w), -1);
        // On the commutation page, records 0 and 11 are lists and records 1–10 are boxes whose
        // caption and unit indices equal their record number.
        for (int i = 1; i <= 10; ++i)
            rigaDi(i, NuovaCasella(pagina, i, Nome("ValCom", i), w), i);
        rigaDi(11, NuovaLista(pagina, 11, QStringLiteral("Oscilla"), w), -1);
        break;
    case PaginaEmuLambda: {
        auto* confR = NuovaLista(pagina, 0, QStringLiteral("ConfR"), w);
        // The two relay configurations are fixed names, not language texts.
        confR->addItems({QStringLiteral("NP"), QStringLiteral("NC1/NC2")});
        confR->setCurrentIndex(-1);
        rigaDi(40, confR, -1);
        rigaDi(41, NuovaCasella(pagina, 1, Nome("ValEMU", 1), w), 41);
        break;
    }
    case PaginaInibiz:
        // The two inhibition boxes are records 0 and 1, with captions and units 19 and 20.
        for (int i = 0; i < 2; ++i)
            rigaDi(19 + i, NuovaCasella(pagina, i, Nome("ValInibiz", i), w), 19 + i);
        break;
    case PaginaLed:
        rigaDi(50, NuovaLista(pagina, 0, QStringLiteral("FunzLed"), w), -1);
        break;
    case PaginaMappaBase:
        rigaDi(60, NuovaLista(pagina, 0, QStringLiteral("Piatta"), w), -1);
        rigaDi(61, NuovaCasella(pagina, 1, Nome("ValPiatta", 1), w), 61);
        break;
    case PaginaAnomalie:
        rigaDi(70, NuovaLista(pagina, 0, QStringLiteral("AbilEV"), w), -1);
        for (int i = 1; i <= 4; ++i)
            rigaDi(70 + i, NuovaCasella(pagina, i, Nome("Anom", i), w), 70 + i);
        break;
    default:
        break;
    }
    g->setRowStretch(riga, 1);
    return w;
}

QWidget* Imposta::CostruiscoSerbatoio()
{
    // The tank panel has no layout: every child is placed by absolute twip geometry shifted by the
    // margin.
    auto* w = new PannelloSerbatoio;
    w->setFixedSize(Pixel(6615 + MargineSerbatoio), Pixel(4815));
    // Boxes in level order: the two calibration points above the five thresholds.
    const int tops[7] = {600, 1440, 3600, 3240, 2880, 2520, 2160};
    // Caption k = 12 + i stands beside box accanto[i].
    const int accanto[7] = {0, 1, 6, 5, 4, 3, 2};
    // Box b stands tops[b] twips down. The thresholds rise with their record, so box 2 sits at
    // 3600 twips (240 px) and box 6 at 2160 twips (144 px).
    for (int b = 0; b < 7; ++b) {
        QLineEdit* e = NuovaCasella(PaginaSerbatoio, b, Nome("ValSerb", b), w);
        e->setGeometry(Pixel(2640 + MargineSerbatoio), Pixel(tops[b]), Pixel(1095), Pixel(285));
    }
    for (int i = 0; i < 7; ++i) {
        // Caption and unit 12 + i go on the line of box accanto[i]; for example, caption 14 is
        // placed beside box 6, at 2160 twips.
        const int b = accanto[i];
        QLabel* l = NuovaEtichetta(labMP_, "LabMP", 12 + i, w);
        // Captions fill the width left of the boxes, right-aligned and ending 6 pixels short of
        // them.
        l->setGeometry(0, Pixel(tops[b]), Pixel(2640 + MargineSerbatoio) - 6, Pixel(285));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* u = NuovaEtichetta(umi_, "Umi", 12 + i, w);
        u->setGeometry(Pixel(3840 + MargineSerbatoio), Pixel(tops[b]), Pixel(900), Pixel(285));
        u->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int i = 0; i < 2; ++i) {
        acquisisci_[i] = new QPushButton(w);
        acquisisci_[i]->setObjectName(Nome("Acquisisci", i));
        acquisisci_[i]->setAutoDefault(false);
        // Each button stands just above its calibration box: at 240 twips over box 0 (600), and at
        // 1080 over box 1 (1440).
        acquisisci_[i]->setGeometry(Pixel(2640 + MargineSerbatoio), Pixel(i == 0 ? 240 : 1080), Pixel(1095),
                                    Pixel(255) + 2);
    }
    // Tab order: box 0, Acquisisci 0, box 1, Acquisisci 1, then the thresholds upwards.
    QWidget* ordine[] = {controlli_[1][0], acquisisci_[0], controlli_[1][1], acquisisci_[1], controlli_[1][2],
                         controlli_[1][3], controlli_[1][4], controlli_[1][5], controlli_[1][6]};
    for (std::size_t k = 1; k < std::size(ordine); ++k)
        QWidget::setTabOrder(ordine[k - 1], ordine[k]);
    // Each marker reports its mouse moves, with its own index, to Livello_MouseMove. It is first
    // placed from tops_ as it stands.
    for (int k = 0; k < NumeroMarcatori; ++k) {
        marcatori_[k] = new MarcatoreLivello(k, w, [this](int i, int pulsanti, float x, float y) {
            Livello_MouseMove(i, pulsanti, x, y);
        });
        MostroMarcatore(k);
    }
    return w;
}

void Imposta::Testi()
{
    const ProgramSettings& t = s_.settings;
    // The first Applica button stores the page and the second rewrites what was read; InMemor
    // restores from the connection.
    applica_[0]->setText(t.LeggoTesto("TASTI", "MEMORIZZA.0"));
    applica_[1]->setText(t.LeggoTesto("TASTI", "RIPRISTINA.0"));
    inMemor_->setText(t.LeggoTesto("TASTI", "RIPRISTINA.1"));
    esci_->setText(t.LeggoTesto("TASTI", "ESCI.0"));
    avanti_->setText(t.LeggoTesto("TASTI", "AVANTI.0"));
    annulla_->setText(t.LeggoTesto("TASTI", "ANNULLA.0"));
}

// ---- page builder ------------------------------------------------------------------------

void Imposta::PreparoPagina()
{
    // Prepares the current page. It shows its panel and the buttons of the mode, disables every
    // button, and refills captions, units, list items and tooltips from the language texts. It
    // then fills the page either from the base map (first installation) or by starting a read.
    const ProgramSettings& t = s_.settings;
    const Opzioni& o = s_.opzioni;
    Lampeggio.stop();
    for (int k = 0; k < NumeroPagine; ++k)
        pannelli_[k]->setVisible(k == pagina_);
    // A first installation offers only Avanti and Annulla; normal use offers the other four.
    for (QPushButton* b : {applica_[0], applica_[1], inMemor_, esci_})
        b->setVisible(!guidata_);
    avanti_->setVisible(guidata_.has_value());
    annulla_->setVisible(guidata_.has_value());
    // Every button starts disabled: a finished read, a filled map or a timeout enables them again.
    for (QPushButton* b : {applica_[0], applica_[1], inMemor_, esci_, avanti_, annulla_})
        b->setEnabled(false);

    const std::span<const Parametro> g = Gruppo(s_.memoria, pagina_);
    const auto testo = [&](const QString& sezione, const QString& chiave) { return t.LeggoTesto(sezione, chiave); };
    const auto numerata = [&](const QString& prefisso, int i) { return testo(Sezione, prefisso + QString::number(i)); };
    const auto misura = [&](int n) { return testo(QStringLiteral("MISURE"), QStringLiteral("MISURA.") + QString::number(n)); };
    // Formats a limit with the record's own number format.
    const auto limite = [&](int r, double x) { return formatNumber(x, g[r].Formato); };
    const auto intervallo = [&](int r) { return TestoCampo(g, pagina_, r, o); };
    // Refills a list with the two texts prefix0 and prefix1 of a section, with nothing selected.
    const auto riempio = [&](int record, const char* sezione, const char* prefisso) {
        auto* c = Lista(record);
        c->clear();
        for (int i = 0; i < 2; ++i)
            c->addItem(testo(QString::fromLatin1(sezione), QString::fromLatin1(prefisso) + QString::number(i)));
        c->setCurrentIndex(-1);
    };

    switch (pagina_) {
    case PaginaCommutazione: {
        riempio(0, "TIPOCOMMU", "TIPO.");
        riempio(11, "OSCILLA", "TIPO.");
        for (int i = 0; i <= 11; ++i)
            LabMP(i)->setText(numerata(QStringLiteral("LABCOMM."), i));
        // Where misure[i] is -1, the unit is copied from row copia[i], which must already be set.
        // Rows 5 and 6 copy row 4, row 8 copies row 7 and row 9 copies row 2, so the ascending
        // loop always finds the source set.
        const int misure[11] = {-1, 9, 4, 1, 2, -1, -1, 0, -1, -1, 3};
        const int copia[11] = {-1, -1, -1, -1, -1, 4, 4, -1, 7, 2, -1};
        for (int i = 1; i <= 10; ++i)
            Umi(i)->setText(misure[i] >= 0 ? misura(misure[i]) : Umi(copia[i])->text());
        for (int i = 1; i <= 10; ++i)
            Casella(i)->setToolTip(intervallo(i));
        // Without the VXA version, row 9 is hidden and its box disabled, so it never takes focus.
        if (!o.VersioneVXA) {
            LabMP(9)->hide();
            Umi(9)->hide();
            Casella(9)->setEnabled(false);
            Casella(9)->hide();
        }
        break;
    }
    case PaginaSerbatoio:
        for (int i = 0; i < 7; ++i) {
            LabMP(12 + i)->setText(numerata(QStringLiteral("LABSERB."), i));
            Umi(12 + i)->setText(misura(9));
        }
        for (int i = 0; i < 2; ++i)
            acquisisci_[i]->setText(numerata(QStringLiteral("ACQUISISCI."), i));
        // Box 0's tooltip runs from its minimum to the LIVELLI.0 text, and box 6's runs from
        // LIVELLI.6 to its maximum. Boxes 1–5 show only their level name.
        Casella(0)->setToolTip(
            TestoIntervallo(limite(0, CampoCasella(g, pagina_, 0, o).first), numerata(QStringLiteral("LIVELLI."), 0)));
        for (int i = 1; i <= 5; ++i)
            Casella(i)->setToolTip(numerata(QStringLiteral("LIVELLI."), i));
        Casella(6)->setToolTip(
            TestoIntervallo(numerata(QStringLiteral("LIVELLI."), 6), limite(6, CampoCasella(g, pagina_, 6, o).second)));
        break;
    case PaginaEmuLambda:
        for (int i = 0; i < 2; ++i)
            LabMP(40 + i)->setText(numerata(QStringLiteral("LABEMU."), i));
        Umi(41)->setText(misura(10));
        // The box shows the duty cycle, not the time whose record it uses.
        Casella(1)->setToolTip(intervallo(1));
        break;
    case PaginaInibiz:
        for (int i = 0; i < 2; ++i) {
            LabMP(19 + i)->setText(numerata(QStringLiteral("LABINIB."), i));
            Casella(i)->setToolTip(intervallo(i));
        }
        Umi(19)->setText(misura(2));
        Umi(20)->setText(Umi(19)->text());
        break;
    case PaginaLed:
        LabMP(50)->setText(numerata(QStringLiteral("LABLED."), 0));
        riempio(0, "FUNZLED", "TIPO.");
        break;
    case PaginaMappaBase:
        riempio(0, "PIATTA", "TIPO.");
        for (int i = 0; i < 2; ++i)
            LabMP(60 + i)->setText(numerata(QStringLiteral("LABMAPPA."), i));
        Umi(61)->setText(misura(4));
        Casella(1)->setToolTip(intervallo(1));
        break;
    case PaginaAnomalie:
        riempio(0, "ABIEV", "ABIEV.");
        for (int i = 0; i <= 4; ++i)
            LabMP(70 + i)->setText(numerata(QStringLiteral("LABANO."), i));
        for (int i = 1; i <= 4; ++i) {
            Umi(70 + i)->setText(misura(i <= 2 ? 7 : 2));
            Casella(i)->setToolTip(intervallo(i));
        }
        break;
    default:
        break;
    }

    // Annulla is enabled before the map is read, so a first installation can always be cancelled
    // even when the map fails.
    if (guidata_) {
        segnalazione_->clear();
        annulla_->setEnabled(true);
        if (!RiempioDaMappa()) {
            ErroreMappa();
            return;
        }
        pannelli_[pagina_]->setEnabled(true);
        avanti_->setEnabled(true);
        return;
    }
    // PreparoLettura fills valori_ with the page's starting texts and returns the queued read
    // frames.
    const QString coda = PreparoLettura(s_.memoria, valori_);
    // The lists were refilled without a selection; the boxes start empty.
    for (int r = 0; r < int(g.size()); ++r) {
        if (QLineEdit* e = Casella(r))
            e->setText(valori_.Testo[r]);
    }
    appoggioEmu_->setText(valori_.AppoggioEmu);
    // A queue without ETX holds no frame, so nothing is sent and the page keeps the state set
    // above.
    if (!coda.contains(ETX))
        return;
    Link& link = s_.link;
    // The first reply advances the index to 0, which matches the page's first record.
    link.IndiceParametro = -1;
    pannelli_[pagina_]->setEnabled(false);
    // The whole dialog stays disabled until RispostaLettura handles the last reply, or a timeout
    // re-enables it.
    setEnabled(false);
    link.InvioTrama(CodiceLettura, coda);
}

bool Imposta::RiempioDaMappa()
{
    ImmagineEEPROM mappa;
    // An unreadable map image or missing calibrations stop the page; the caller then shows the map
    // error.
    if (readImage(guidata_->Mappa, mappa) != ImageStatus::Ok || !guidata_->Tarature)
        return false;
    // The page's values come from the map, with the TPS calibration's third entry and the unit's
    // resolution used for the conversion.
    RiempioGuidata(s_.memoria, valori_, mappa, guidata_->Tarature->Altri_TPS[2].Dato, s_.opzioni.Risoluzione10Bit);
    const std::span<const Parametro> g = Gruppo(s_.memoria, pagina_);
    for (int r = 0; r < int(g.size()); ++r) {
        MostroRecord(r);
        if (pagina_ == PaginaSerbatoio && r >= 2)
            PiazzoMarcatore(r - 2, ConvertoNumero(g[r].Dato[1]));
    }
    return true;
}

void Imposta::ErroreMappa()
{
    // Without a whole working base map the installation cannot go on: only Annulla is left.
    Beep();
    // Avanti is disabled, so Annulla is all that is left to the installer.
    avanti_->setEnabled(false);
    segnalazione_->setText(s_.settings.LeggoTesto("Imposta", "MAPPA_NON_VALIDA"));
}

// ---- controls ------------------------------------------------------------------------------

QLineEdit* Imposta::Casella(int record) const
{
    // Returns null unless the record is in range and the page's layout makes it a box.
    // LeggoControlli and MostroRecord use this to tell boxes from lists.
    if (record < 0 || record >= MassimoRecord || ControlloRecord(pagina_, record) != Controllo::Casella)
        return nullptr;
    return qobject_cast<QLineEdit*>(controlli_[pagina_][record]);
}

QComboBox* Imposta::Lista(int record) const
{
    if (record < 0 || record >= MassimoRecord || ControlloRecord(pagina_, record) != Controllo::Lista)
        return nullptr;
    return qobject_cast<QComboBox*>(controlli_[pagina_][record]);
}

QLabel* Imposta::LabMP(int indice) const
{
    const auto it = labMP_.find(indice);
    // Returns null for a caption index no page built.
    return it == labMP_.end() ? nullptr : it->second;
}

QLabel* Imposta::Umi(int indice) const
{
    const auto it = umi_.find(indice);
    return it == umi_.end() ? nullptr : it->second;
}

bool Imposta::Rosso(const QWidget* controllo)
{
    // The red state is read back from the property Colore sets, not from the palette.
    return controllo && controllo->property("rosso").toBool();
}

void Imposta::Colore(QWidget* controllo, bool rosso)
{
    // Red marks a value differing from the record, and white matches it. Both Base and Button are
    // set so boxes and lists look alike, and the text colour is then adapted to the fixed
    // background.
    controllo->setProperty("rosso", rosso);
    QPalette p = controllo->palette();
    const QColor c = rosso ? QColor(255, 0, 0) : QColor(255, 255, 255);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    TestoSuFondoFisso(p, controllo);
    controllo->setPalette(p);
}

void Imposta::LeggoControlli()
{
    // Copies every box's text and every list's index of the current page into valori_, together
    // with the hidden duty cycle.
    for (int r = 0; r < MassimoRecord; ++r) {
        if (QLineEdit* e = Casella(r))
            valori_.Testo[r] = e->text();
        else if (QComboBox* c = Lista(r))
            valori_.Indice[r] = c->currentIndex();
    }
    valori_.AppoggioEmu = appoggioEmu_->text();
}

void Imposta::MostroRecord(int record)
{
    if (QLineEdit* e = Casella(record))
        e->setText(valori_.Testo[record]);
    else if (Lista(record))
        ImpostoIndice(record, valori_.Indice[record]);
}

void Imposta::ImpostoIndice(int record, int indice)
{
    QComboBox* c = Lista(record);
    if (!c)
        return;
    // An index outside the list's items leaves it with no selection.
    c->setCurrentIndex(indice >= 0 && indice < c->count() ? indice : -1);
    // A selection set by the program runs the list's handling as the installer's choice does.
    Lista_Click(record);
}

void Imposta::Lista_Click(int record)
{
    // On the commutation page, the type list decides whether row 1 is shown.
    if (pagina_ == PaginaCommutazione && record == 0)
        CambioRigaCommutazione();
    if (pagina_ == PaginaEmuLambda && record == 0) {
        CambioRigaEmu();
        return; // marked when the list is left
    }
    // The base-map list is marked red on focus out, not on selection.
    if (pagina_ == PaginaMappaBase)
        return; // marked when the list is left
    TestRosso(record);
}

void Imposta::TestRosso(int record)
{
    QComboBox* c = Lista(record);
    // This only ever turns a list red, when its index differs from Dato(2). It goes white again
    // only when a write acknowledges the record.
    if (c && c->currentIndex() != ConvertoNumero(Gruppo(s_.memoria, pagina_)[record].Dato[2]))
        Colore(c, true);
}

void Imposta::CambioRigaCommutazione()
{
    // Row 1 (box, caption and unit) is shown only for type 0.
    const bool mostra = Lista(0)->currentIndex() == 0;
    Casella(1)->setEnabled(mostra);
    Casella(1)->setVisible(mostra);
    LabMP(1)->setEnabled(mostra);
    LabMP(1)->setVisible(mostra);
    Umi(1)->setVisible(mostra);
}

void Imposta::CambioRigaEmu()
{
    const int indice = Lista(0)->currentIndex();
    // With no selection the row keeps its current state.
    if (indice != 0 && indice != 1)
        return;
    const bool mostra = indice == 0;
    Casella(1)->setVisible(mostra);
    Casella(1)->setEnabled(mostra);
    LabMP(41)->setVisible(mostra);
    Umi(41)->setVisible(mostra);
}

bool Imposta::eventFilter(QObject* oggetto, QEvent* evento)
{
    auto* w = qobject_cast<QWidget*>(oggetto);
    const int record = w ? w->property("record").toInt() : -1;
    // A missing "record" property reads as 0, so the identity check with the current page's
    // control lets through only the controls of the shown page. Everything else gets the default
    // handling.
    if (!w || record < 0 || controlli_[pagina_][record] != w)
        return QDialog::eventFilter(oggetto, evento);
    auto* e = qobject_cast<QLineEdit*>(w);
    switch (evento->type()) {
    case QEvent::FocusIn:
        if (e)
            Casella_GotFocus(record);
        break;
    case QEvent::FocusOut:
        if (e)
            Casella_LostFocus(record);
        else if (pagina_ == PaginaEmuLambda || pagina_ == PaginaMappaBase)
            TestRosso(record); // these two lists are marked when left
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        // Function keys and Esc are handled before any typing rule.
        if (Form_KeyDown(k->key()))
            return true;
        const QString testo = k->text();
        // Delete edits the box as the arrows move in it: it types no character, although
        // the platform hands it over with the text DEL.
        if (testo.isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Delete)
            break;
        const QChar c = testo.front();
        if (c == QLatin1Char('\r')) {
            // Enter moves on to the next control, as Tab does.
            focusNextChild();
            return true;
        }
        if (!e)
            break;
        // A space empties the box instead of being typed.
        if (c == QLatin1Char(' ')) {
            e->clear();
            return true;
        }
        // Whole non-negative numbers only: digits and backspace.
        if (!OnlyDigits(c).isNull())
            break;
        if (c == QLatin1Char('\b'))
            break;
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(oggetto, evento);
}

void Imposta::Casella_GotFocus(int record)
{
    QLineEdit* e = Casella(record);
    if (!e)
        return;
    // On the tank page the text before the edit is kept, so leaving the box can tell whether the
    // value changed or must be restored.
    if (pagina_ == PaginaSerbatoio)
        testoPrecedente_ = e->text();
    e->setText(e->text().trimmed());
}

void Imposta::Casella_LostFocus(int record)
{
    QLineEdit* e = Casella(record);
    if (!e)
        return;
    const Parametro& p = Gruppo(s_.memoria, pagina_)[record];
    // The text is rewritten in the record's format. The box turns red when the value differs, but
    // is never made white here.
    const double x = ConvertoNumero(e->text());
    e->setText(TestoValore(x, p.Formato));
    // The duty cycle is held by no record: it is compared with the value last read or
    // written, as the exit check does.
    const double riferimento = pagina_ == PaginaEmuLambda ? ConvertoNumero(appoggioEmu_->text())
                                                          : ConvertoNumero(p.Dato[2]);
    if (x != riferimento)
        Colore(e, true);
    // On the tank page, leaving a box also checks thresholds or re-derives them.
    if (pagina_ == PaginaSerbatoio)
        LasciaSerbatoio(record);
}

// ---- tank page ---------------------------------------------------------------------------

void Imposta::LasciaSerbatoio(int record)
{
    QLineEdit* e = Casella(record);
    const double x = ConvertoNumero(e->text());
    // A change to either calibration point (box 0 or 1) re-derives all five thresholds.
    if (record <= 1) {
        if (ConvertoNumero(testoPrecedente_) != x)
            DerivoSoglie();
        return;
    }
    LeggoControlli();
    // A threshold must stay between limits set by its neighbours in valori_, with record 6's
    // maximum as the top. Out of range, the text from before the edit comes back; otherwise marker
    // record − 2 follows, so box 4 moves marker 2.
    const auto [basso, alto] = LimitiSoglia(valori_, record, Gruppo(s_.memoria, PaginaSerbatoio)[6].LimiteMax);
    if (x < basso || x > alto)
        e->setText(testoPrecedente_);
    else
        PiazzoMarcatore(record - 2, x);
}

void Imposta::DerivoSoglie()
{
    // The extra-full level stays within what the check takes, on the input's scale.
    const std::span<const Parametro> g = Gruppo(s_.memoria, PaginaSerbatoio);
    // The five thresholds come from the two calibration points, with box 6's maximum as the upper
    // bound.
    const std::array<float, 5> soglie = impostazioni::DerivoSoglie(
        ConvertoNumero(Casella(0)->text()), ConvertoNumero(Casella(1)->text()),
        CampoCasella(g, PaginaSerbatoio, 6, s_.opzioni).second);
    // Derived in the order reserve, extra-full, level 1, level 2, level 3.
    for (int k : {0, 4, 1, 2, 3}) {
        // Threshold k goes to box k + 2 and to marker k, and each box is marked red as changed.
        QLineEdit* e = Casella(k + 2);
        e->setText(TestoValore(soglie[k], g[k + 2].Formato));
        Colore(e, true);
        PiazzoMarcatore(k, soglie[k]);
    }
}

void Imposta::PiazzoMarcatore(int k, double valore)
{
    // Marker positions are kept in twips in tops_, converted from the level value at the unit's
    // resolution.
    tops_[k] = PosizioneLivello(valore, s_.opzioni.Risoluzione10Bit);
    MostroMarcatore(k);
}

void Imposta::MostroMarcatore(int k)
{
    // Markers stand at their fixed x plus the tank margin, with their stored top.
    marcatori_[k]->move(Pixel(SinistraMarcatore[k] + MargineSerbatoio), Pixel(tops_[k]));
}

void Imposta::Acquisisci_Click(int indice)
{
    if (pagina_ != PaginaSerbatoio || indice < 0 || indice > 1)
        return;
    // The live level comes from the service's callback when one is given.
    const QString lettura = s_.LetturaLivello ? s_.LetturaLivello() : QString();
    double x = ConvertoNumero(lettura);
    // The live text may be a frame's field as it came, while an operation waits.
    if (isNumber(lettura) && !s_.opzioni.Risoluzione10Bit)
        x = LetturaOttoBit(x, 1023);
    QLineEdit* e = Casella(indice);
    // The thresholds follow when the reading changes this box's own value.
    testoPrecedente_ = e->text();
    e->setText(TestoValore(x, Gruppo(s_.memoria, PaginaSerbatoio)[indice].Formato));
    Casella_LostFocus(indice);
}

void Imposta::Livello_MouseMove(int indice, int pulsanti, float x, float y)
{
    if (pagina_ != PaginaSerbatoio || indice < 0 || indice >= NumeroMarcatori)
        return;
    const bool ris10 = s_.opzioni.Risoluzione10Bit;
    // The screen positions of the two calibration points are passed to Trascino with every
    // marker's top.
    const float pe = PosizioneLivello(ConvertoNumero(Casella(0)->text()), ris10);
    const float pf = PosizioneLivello(ConvertoNumero(Casella(1)->text()), ris10);
    const PassoTrascinamento passo = Trascino(indice, tops_, x, y, pulsanti, pe, pf);
    QLineEdit* e = Casella(indice + 2);
    // When Trascino gives a new top, the marker moves and its box shows the level that position
    // stands for.
    if (passo.Top) {
        tops_[indice] = *passo.Top;
        MostroMarcatore(indice);
        e->setText(TestoValore(LivelloPosizione(tops_[indice], ris10),
                               Gruppo(s_.memoria, PaginaSerbatoio)[indice + 2].Formato));
    }
    if (passo.Segna)
        Colore(e, true);
}

// ---- reading -------------------------------------------------------------------------------

void Imposta::RispostaLettura(const QString& trama)
{
    Link& link = s_.link;
    // Each reply answers the next record in page order; a reply past the last record is treated as
    // an execution error.
    const int i = ++link.IndiceParametro;
    const std::span<const Parametro> g = Gruppo(s_.memoria, pagina_);
    if (i < 0 || i >= int(g.size()))
        throw ErroreEsecuzione("settings page: a reply beyond the page's records");
    // Only the record's NByte bytes of the reply are decoded, at the unit's resolution.
    DecodificoRisposta(s_.memoria, valori_, i, ValoreRisposta(trama, 0, g[i].NByte), s_.opzioni.Risoluzione10Bit);
    MostroRecord(i);
    if (pagina_ == PaginaSerbatoio && i >= 2)
        PiazzoMarcatore(i - 2, ConvertoNumero(g[i].Dato[1]));
    // Once record 2 is decoded on the emulation page, the visible box and its hidden copy both
    // take the duty cycle from valori_.
    if (pagina_ == PaginaEmuLambda && i == 2) {
        Casella(1)->setText(valori_.Testo[1]);
        appoggioEmu_->setText(valori_.AppoggioEmu);
    }
    // While frames remain, the next one is sent. Otherwise the read is over: the link is freed,
    // the data timeout restarts and the page and its buttons are enabled.
    if (link.InvioProssimaTrama())
        return;
    setHourglass(false);
    link.OperazioneInCorso = -1;
    link.TimeOutDati.start();
    pannelli_[pagina_]->setEnabled(true);
    setEnabled(true);
    for (QPushButton* b : {esci_, applica_[0], applica_[1], inMemor_})
        b->setEnabled(true);
}

void Imposta::TimeOutLettura()
{
    // Esci is enabled first, so a window whose read failed can still be left.
    esci_->setEnabled(true);
    SenzaRisposta();
}

void Imposta::SenzaRisposta()
{
    Beep();
    segnalazione_->setText(s_.settings.LeggoTesto("ERRORI", "ERRORE_18"));
    // The dialog becomes usable again. The data timeout runs only if the data stream is active.
    setEnabled(true);
    if (s_.link.Stato.FlussoDatiAttivo)
        s_.link.TimeOutDati.start();
    else
        s_.link.TimeOutDati.stop();
}

// ---- writing -------------------------------------------------------------------------------

bool Imposta::PaginaValida()
{
    LeggoControlli();
    // ControlloPagina gives validity, the faulty record and the text key of the message.
    EsitoControllo esito = ControlloPagina(s_.memoria, valori_, s_.opzioni);
    // The duty cycle splits again every emulation period the unit holds: a period beyond
    // two bytes would send its second time cut to its low bytes.
    if (esito.Valido && !guidata_ && pagina_ == PaginaEmuLambda) {
        // On the emulation page, each frame's raw value for a record above 0 must fit 0 to 0xFFFF.
        // Any that does not is reported on record 1 (the duty-cycle box).
        for (const TramaScrittura& t : TrameScrittura(s_.memoria, valori_, Sorgente::Controlli, s_.opzioni)) {
            for (const auto& [r, grezzo] : t.Valori) {
                if (r > 0 && (grezzo < 0 || grezzo > 0xFFFF))
                    esito = {false, 1, QStringLiteral("CTRLEMU_PERIODO")};
            }
        }
    }
    segnalazione_->clear();
    if (esito.Valido)
        return true;
    // Focus goes to the faulty control, and the message comes from this window's text section.
    if (QWidget* c = controlli_[pagina_][esito.Record])
        c->setFocus();
    segnalazione_->setText(s_.settings.LeggoTesto(Sezione, esito.Chiave));
    return false;
}

void Imposta::Applica_Click(int indice)
{
    // Storing is validated first. Rewriting (index 1) sends the values read before, without
    // validation.
    if (indice == 0) {
        if (!PaginaValida())
            return;
        AvvioScrittura(CodiceApplica, Sorgente::Controlli);
    } else if (indice == 1) {
        AvvioScrittura(CodiceRiscrivo, Sorgente::Letti);
    }
}

void Imposta::InMemor_Click()
{
    // Restores the page with values from the connection under the restore code.
    AvvioScrittura(CodiceRipristino, Sorgente::Connessione);
}

void Imposta::AvvioScrittura(int codice, Sorgente sorgente)
{
    Link& link = s_.link;
    // One operation at a time on the link.
    if (link.OperazioneInCorso != -1) {
        Beep();
        return;
    }
    LeggoControlli();
    // The frames are kept, so that each acknowledgement can record its own frame in
    // RispostaScrittura.
    trame_ = TrameScrittura(s_.memoria, valori_, sorgente, s_.opzioni);
    QString coda;
    for (const TramaScrittura& t : trame_)
        coda += t.Trama;
    // Without ETX there is no frame to send, and nothing starts.
    if (!coda.contains(ETX))
        return;
    segnalazione_->clear();
    // The first acknowledgement advances the index to 0, the first frame.
    link.IndiceParametro = -1;
    setEnabled(false);
    link.InvioTrama(codice, coda);
}

void Imposta::RispostaScrittura(const QString& trama)
{
    Link& link = s_.link;
    if (!RispostaOk(trama)) {
        // A refusal ends the operation at once; what was acknowledged stays recorded.
        setHourglass(false);
        link.OperazioneInCorso = -1;
        setEnabled(true);
        link.TimeOutDati.start();
        return;
    }
    // Acknowledgement k confirms trame_[k], whose values RegistroScrittura then records into the
    // memory.
    const int k = ++link.IndiceParametro;
    const bool ripristino = link.OperazioneInCorso == CodiceRiscrivo || link.OperazioneInCorso == CodiceRipristino;
    if (k >= 0 && k < int(trame_.size())) {
        const TramaScrittura& t = trame_[std::size_t(k)];
        RegistroScrittura(s_.memoria, valori_, t, s_.opzioni.Risoluzione10Bit);
        bool ultimaCoppia = false;
        for (const auto& [r, grezzo] : t.Valori) {
            Q_UNUSED(grezzo);
            // Emulation pairs (records above 0) are not shown one by one. The last pair, record
            // MassimoRecord − 1, refreshes the duty-cycle box after the loop.
            if (pagina_ == PaginaEmuLambda && r > 0) {
                ultimaCoppia = ultimaCoppia || r == MassimoRecord - 1;
                continue;
            }
            MostroRecord(r);
            // An acknowledged record shows the value recorded and goes white.
            Colore(controlli_[pagina_][r], false);
            // A restore that hides the duty-cycle row sends no pair to refresh its box: the box
            // goes back to the duty cycle last read or written, so a duty cycle typed before
            // the restore does not come back with the row.
            if (ripristino && pagina_ == PaginaEmuLambda && r == 0 && valori_.Indice[0] != 0) {
                Casella(1)->setText(appoggioEmu_->text());
                Colore(Casella(1), false);
            }
            // Tank thresholds move their markers to the recorded value.
            if (pagina_ == PaginaSerbatoio && r >= 2)
                PiazzoMarcatore(r - 2, ConvertoNumero(valori_.Testo[r]));
        }
        if (ultimaCoppia) {
            Casella(1)->setText(valori_.Testo[1]);
            appoggioEmu_->setText(valori_.AppoggioEmu);
            Colore(Casella(1), false);
        }
    }
    if (link.InvioProssimaTrama())
        return;
    // After the last frame, the link is freed, a beep and the stored message confirm the write,
    // and the dialog is enabled again.
    link.OperazioneInCorso = -1;
    Beep();
    segnalazione_->setText(s_.settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
    link.TimeOutDati.start();
    setEnabled(true);
    setHourglass(false);
}



// ---- first installation --------------------------------------------------------------------

void Imposta::Avanti_Click()
{
    // Avanti works only in a first installation, from the commutation page to the emulation page.
    // The pages advance by ++pagina_, so these page numbers must be consecutive.
    if (!guidata_ || pagina_ < PaginaCommutazione || pagina_ > PaginaEmuLambda)
        return;
    if (!PaginaValida())
        return;
    MemoriaCentralina& m = s_.memoria;
    // Parses a box's text and stores it as the record's Dato(2).
    const auto testo = [](Parametro& p, const QString& t) { p.ImpostoValore(2, ConvertoNumero(t)); };
    if (pagina_ == PaginaCommutazione) {
        // The raw values of boxes still showing the map's value are kept here. ScrivoMappaGuidata
        // writes those instead of the value rebuilt from the rounded text.
        grezziGuidati_.Commutazione = GrezziPagina(m, valori_);
        m.Commutazione[0].ImpostoValore(2, valori_.Indice[0]);
        for (int i = 1; i <= 10; ++i)
            testo(m.Commutazione[i], valori_.Testo[i]);
        m.Commutazione[11].ImpostoValore(2, valori_.Indice[11]);
    } else if (pagina_ == PaginaSerbatoio) {
        grezziGuidati_.Serbatoio = GrezziPagina(m, valori_);
        for (int i = 0; i < 7; ++i)
            testo(m.Serbatoio[i], valori_.Testo[i]);
    }
    if (pagina_ < PaginaEmuLambda) {
        ++pagina_;
        // The next page starts from fresh values, takes its title from the caption callback when
        // given, and is filled from the map again.
        valori_ = ValoriPagina(pagina_);
        if (guidata_->Didascalia)
            setWindowTitle(guidata_->Didascalia(pagina_));
        PreparoPagina();
        return;
    }
    // The last page: everything gathered goes into the working base map.
    ImmagineEEPROM mappa;
    // The map is read again, and the calibrations and acquired cells must be present before
    // anything is written.
    if (readImage(guidata_->Mappa, mappa) != ImageStatus::Ok || !guidata_->Tarature || !guidata_->Celle) {
        ErroreMappa();
        return;
    }
    // The relay configuration and duty cycle become emulation records before the whole map is
    // written.
    PreparoEmuLambda(m, valori_.Indice[0], ConvertoNumero(valori_.Testo[1]));
    // The date is written only when the valid-date flag exists and is set and a date source is
    // given. The flag is cleared once the map is saved.
    const bool data = guidata_->DataValida && *guidata_->DataValida;
    ScrivoMappaGuidata(mappa, m, *guidata_->Tarature, *guidata_->Celle, s_.opzioni.Risoluzione10Bit,
                       data && guidata_->Oggi ? std::optional<QDate>(guidata_->Oggi()) : std::nullopt,
                       grezziGuidati_);
    if (writeImage(guidata_->Mappa, mappa) != ImageStatus::Ok) {
        ErroreMappa();
        return;
    }
    if (guidata_->DataValida)
        *guidata_->DataValida = false;
    // The next step of the installation opens before this window closes.
    if (guidata_->AproPrimaAcq)
        guidata_->AproPrimaAcq();
    // chiudendo_ tells closeEvent that the program is closing, so it neither asks nor cancels.
    chiudendo_ = true;
    close();
    chiudendo_ = false;
}

void Imposta::Annulla_Click()
{
    if (!guidata_)
        return;
    chiudendo_ = true;
    // The cancellation callback runs before the window closes.
    if (guidata_->Annullo)
        guidata_->Annullo();
    close();
    chiudendo_ = false;
}

// ---- leaving -------------------------------------------------------------------------------

bool Imposta::Rimango()
{
    LeggoControlli();
    // Returns true to keep the window open: only when the page differs from its records and the
    // installer does not answer Yes.
    if (!PaginaModificata(s_.memoria, valori_))
        return false;
    Beep();
    MessageBox& m = s_.messaggi;
    m.TitoloMessaggio = s_.settings.LeggoTesto("ERRORI", "TITOLO_2");
    m.TestoMessaggio = s_.settings.LeggoTesto("Imposta", "SEGNALAZIONE_2");
    return m.MostroMessaggio(m.TestoMessaggio, PulsantiSiNo + IconaDomanda, m.TitoloMessaggio, 4) != RispostaSi;
}

bool Imposta::VerificoUscita()
{
    // Closes with chiudendo_ set, so closeEvent does not ask a second time. Returns true when the
    // installer chose to stay.
    if (Rimango())
        return true;
    chiudendo_ = true;
    close();
    chiudendo_ = false;
    return false;
}

void Imposta::Esci_Click()
{
    VerificoUscita();
}

bool Imposta::Form_KeyDown(int tasto)
{
    struct Tasto {
        int tasto;
        QPushButton* pulsante;
        std::function<void()> azione;
    };
    // Esc leaves by Esci, or in a first installation by Annulla.
    const bool annullo = !esci_->isVisible() && annulla_->isVisible();
    // F2 rewrites, F3 restores, F4 goes on, F5 stores and Esc leaves.
    const Tasto tasti[] = {
        {Qt::Key_F2, applica_[1], [this] { Applica_Click(1); }},
        {Qt::Key_F3, inMemor_, [this] { InMemor_Click(); }},
        {Qt::Key_F4, avanti_, [this] { Avanti_Click(); }},
        {Qt::Key_F5, applica_[0], [this] { Applica_Click(0); }},
        {Qt::Key_Escape, annullo ? annulla_ : esci_, [this, annullo] { annullo ? Annulla_Click() : Esci_Click(); }},
    };
    const auto t = std::find_if(std::begin(tasti), std::end(tasti), [&](const Tasto& x) { return x.tasto == tasto; });
    // Keys not in the table return false, so they get their normal handling.
    if (t == std::end(tasti))
        return false;
    QPushButton* b = t->pulsante;
    const std::function<void()>& azione = t->azione;
    // A mapped key is always consumed, even when its button is hidden, disabled or has no action.
    if (b->isEnabled() && b->isVisible() && azione) {
        // The button takes the focus first, so a box being edited completes its edit.
        b->setFocus();
        azione();
    }
    return true;
}

void Imposta::keyPressEvent(QKeyEvent* evento)
{
    if (Form_KeyDown(evento->key()))
        return;
    QDialog::keyPressEvent(evento);
}

void Imposta::closeEvent(QCloseEvent* evento)
{
    // In a first installation the close box cancels as Annulla does: the program must not be
    // left with its commands off and no window to go on with.
    if (guidata_ && !chiudendo_ && s_.link.Stato.ModoAcquisizione != -1 && annulla_->isEnabled()) {
        // The cancel path closes through Annulla_Click, so the close is accepted here.
        Annulla_Click();
        QDialog::closeEvent(evento);
        return;
    }
    // The close box asks as Esci does once the read has ended; a close by the program, or
    // while Esci is not offered, goes through. One made while the question was open (a lost
    // link) does not reach here, as Qt drops a close nested in a close, but hides the window:
    // it ends all the same, rather than stay hidden and modal.
    if (evento->spontaneous() && !chiudendo_ && esci_->isEnabled() && Rimango()) {
        // Staying keeps the window open. If a nested close already hid it, the dialog is rejected
        // so it does not stay hidden and modal.
        if (isVisible()) {
            evento->ignore();
            return;
        }
        done(QDialog::Rejected);
    }
    QDialog::closeEvent(evento);
}

} // namespace torvex
