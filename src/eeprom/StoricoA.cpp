/*
 * Builds the self-adaptation history window and fills it from the unit's replies. The constructor
 * lays out a fixed grid of RigheStorico by ColonneStorico cells, with MAP labels beside it and rpm
 * labels beneath, then starts the read of five requests. RispostaLettura takes the replies one by
 * one: the link's parameter counter says which request each one answers, and the reply letter must
 * match that position. Once the link has no frame left, the read ends and the watchdog resumes. A
 * confirmed clear zeroes every cell locally instead of reading again.
 */
#include "eeprom/StoricoA.h"

#include "core/Numbers.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace torvex {

namespace {

// The design's column and row, at least: a larger system font widens them to its digits, or the
// five-digit rpm limits under the columns run into one another.
constexpr int LarghezzaColonnaMinima = 46;
constexpr int AltezzaRigaMinima = 24;
constexpr quint8 BancoMAP = 1;

// The i-th reply value as decimal text, taken from position 2*i with width 2; for example, i = 3
// reads from position 6.
QString Parola(const QString& trama, int i)
{
    return QString::number(ValoreRisposta(trama, 2 * i, 2));
}

} // namespace

StoricoA::StoricoA(const ProgramSettings& settings, Link& link, const TabellaTarature& tarature,
                   const quint8& tramaLunga, QWidget* parent)
    : FinestraCancello(settings, link, QStringLiteral("StoricoA"), CodiceLetturaStorico, CodiceCancelloStorico,
                       CodaCancelloStorico(), parent),
      tarature_(tarature), tramaLunga_(tramaLunga)
{
    // The window's own caption, the same in every language.
    setWindowTitle(QStringLiteral("Storico autoadattativita'"));

    // With 9-pixel digits, "00000" is 45 px wide, plus 6 makes 51, which beats 46. The row height
    // grows the same way.
    const int larghezzaColonna =
        std::max(LarghezzaColonnaMinima, fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 6);
    const int altezzaRiga = std::max(AltezzaRigaMinima, fontMetrics().height() + 6);
    griglia_ = new QTableWidget(RigheStorico, ColonneStorico, this);
    griglia_->setObjectName(QStringLiteral("ElencoStoricoA"));
    griglia_->horizontalHeader()->setVisible(false);
    griglia_->verticalHeader()->setVisible(false);
    griglia_->horizontalHeader()->setDefaultSectionSize(larghezzaColonna);
    griglia_->verticalHeader()->setDefaultSectionSize(altezzaRiga);
    griglia_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia_->setSelectionMode(QAbstractItemView::NoSelection);
    griglia_->setFocusPolicy(Qt::NoFocus);
    griglia_->setFrameShape(QFrame::NoFrame);
    griglia_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    griglia_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll bars are off and the size is fixed, so every cell shows and lines up with the
    // fixed-size labels around it.
    griglia_->setFixedSize(ColonneStorico * larghezzaColonna, RigheStorico * altezzaRiga);

    // Each limit sits beside its row or under its column.
    auto* assi = new QGridLayout;
    assi->setSpacing(0);
    for (int j = 0; j < RigheStorico; ++j) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LabMap_%1").arg(j));
        l->setFixedHeight(altezzaRiga);
        l->setMinimumWidth(larghezzaColonna);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setContentsMargins(0, 0, 6, 0);
        // Rows are filled bottom-up, so limit 0 sits lowest; with 8 rows, j = 0 goes to layout row
        // 7.
        assi->addWidget(l, RigheStorico - 1 - j, 0);
        labMap_[size_t(j)] = l;
    }
    // The grid spans every label row, so each label's fixed height matches one grid row.
    assi->addWidget(griglia_, 0, 1, RigheStorico, 1);
    auto* giri = new QHBoxLayout;
    giri->setSpacing(0);
    for (int i = 0; i < ColonneStorico; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LabGiri_%1").arg(i));
        l->setFixedSize(larghezzaColonna, altezzaRiga);
        l->setAlignment(Qt::AlignCenter);
        giri->addWidget(l);
        labGiri_[size_t(i)] = l;
    }
    assi->addLayout(giri, RigheStorico, 1);

    Componi(assi);
    // The clear writes the live memory first, the EEPROM only on its acknowledgement.
    AvvioLettura(u"lor", CodaLetturaStorico(), Invio::Testa, u"ws");
}

StoricoA::~StoricoA() = default;

void StoricoA::Cella(int riga, int colonna, const QString& testo)
{
    // setItem gives the table ownership of the new item and deletes any item already in that cell.
    auto* cella = new QTableWidgetItem(testo);
    cella->setTextAlignment(Qt::AlignCenter);
    griglia_->setItem(riga, colonna, cella);
}

void StoricoA::RispostaLettura(const QString& trama)
{
    // Each reply moves the link's counter on, and its new value chooses which request this reply
    // answers.
    const int i = ++link_.IndiceParametro;
    // Each request's reply letter: a reply in another place only counts.
    static constexpr char16_t Lettere[] = u"lollr";
    // A reply with the wrong letter for its position, or one past the fifth, changes nothing, but
    // it still moves the sequence on.
    if (i >= 0 && i < 5 && trama[1] == QChar(Lettere[i])) {
        switch (i) {
        case 0:
            for (int k = 0; k < RigheStorico; ++k)
                labMap_[size_t(k)]->setText(formatNumber(
                    ConvertoMAP(double(ValoreRisposta(trama, 2 * k, 2)), BancoMAP, tramaLunga_, tarature_),
                    QStringLiteral("#0")));
            break;
        // Reply 1 fills the last rpm label, reply 2 fills labels 0 to 7 and reply 3 fills 8 to 14,
        // so all 16 columns are covered.
        case 1:
            labGiri_[ColonneStorico - 1]->setText(Parola(trama, 0));
            break;
        case 2:
            for (int k = 0; k < 8; ++k)
                labGiri_[size_t(k)]->setText(Parola(trama, k));
            break;
        case 3:
            for (int k = 0; k < 7; ++k)
                labGiri_[size_t(8 + k)]->setText(Parola(trama, k));
            break;
        case 4:
            for (int r = 0; r < RigheStorico; ++r)
                for (int c = 0; c < ColonneStorico; ++c)
                    Cella(r, c, CellaStorico(trama, r, c));
            break;
        default:
            break;
        }
    }
    // No frame is left to send, so the read is over and the link goes back to idle.
    if (!link_.InvioProssimaTrama()) {
        link_.OperazioneInCorso = -1;
        // The read stopped the watchdog; it runs again as long as live data flows.
        link_.TimeOutDatiSecondoFlusso();
        Fine();
    }
}

void StoricoA::Cancellato()
{
    // Once the clear is acknowledged, the grid shows 0 in every cell rather than reading from the
    // unit again.
    for (int r = 0; r < RigheStorico; ++r)
        for (int c = 0; c < ColonneStorico; ++c)
            Cella(r, c, QStringLiteral("0"));
}

} // namespace torvex
