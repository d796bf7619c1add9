/*
 * Builds a fixed 16-row, two-column table of faults, blanks it and starts the read. Each answer
 * frame handed to RispostaLettura fills the next rows from the fault numbers it carries, looking
 * up each number's code and name in the program's texts, until the link has no frame left to send.
 */
#include "eeprom/Anomalie.h"

#include "core/ProgramSettings.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace torvex {

namespace {

constexpr int RigheElenco = 16;
constexpr int AltezzaRiga = 26;

} // namespace

Anomalie::Anomalie(const ProgramSettings& settings, Link& link, QWidget* parent)
    : FinestraCancello(settings, link, QStringLiteral("Anomalie"), CodiceLetturaAnomalie, CodiceCancelloAnomalie,
                       CodaCancelloAnomalie(), parent)
{
    elenco_ = new QTableWidget(RigheElenco, 2, this);
    elenco_->setObjectName(QStringLiteral("ElencoAnomalie"));
    elenco_->setHorizontalHeaderLabels(
        {settings_.LeggoTesto("Anomalie", "TITOLO_1"), settings_.LeggoTesto("Anomalie", "TITOLO_2")});
    elenco_->verticalHeader()->setVisible(false);
    elenco_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elenco_->setSelectionMode(QAbstractItemView::NoSelection);
    elenco_->setFocusPolicy(Qt::NoFocus);
    elenco_->setColumnWidth(0, 130);
    elenco_->horizontalHeader()->setStretchLastSection(true);
    elenco_->verticalHeader()->setDefaultSectionSize(AltezzaRiga);
    elenco_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    elenco_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll bars are off, so the height is sized to show exactly the 16 rows: a 30-pixel header
    // and a 1-pixel frame, for example, give 30 + 16 × 26 + 2 = 448.
    elenco_->setFixedSize(520, elenco_->horizontalHeader()->sizeHint().height() + RigheElenco * AltezzaRiga +
                                   2 * elenco_->frameWidth());
    Cancellato();

    auto* contenuto = new QVBoxLayout;
    contenuto->addWidget(elenco_);
    Componi(contenuto);
    AvvioLettura(u"o", CodaLetturaAnomalie(), Invio::TestaTolta, u"s");
}

Anomalie::~Anomalie() = default;

void Anomalie::Cella(int riga, int colonna, const QString& testo)
{
    auto* cella = new QTableWidgetItem(testo);
    cella->setTextAlignment(Qt::AlignCenter);
    if (colonna == 0)
        cella->setBackground(palette().button());
    elenco_->setItem(riga, colonna, cella);
}

void Anomalie::RispostaLettura(const QString& trama)
{
    // IndiceParametro counts the answers; the answer that brings it to 0 restarts the rows at the
    // top.
    const int i = ++link_.IndiceParametro;
    // NumeroFrame: the next row to fill.
    if (i == 0)
        link_.NumeroFrame = 0;
    for (int n : AnomalieInRisposta(i, trama)) {
        // Faults past the 16th row are dropped.
        if (link_.NumeroFrame < 0 || link_.NumeroFrame >= RigheElenco)
            break;
        const QString numero = QString::number(n);
        // Fault 9, for instance, is looked up as COD_9 and NOME_9 in section ELENCO_ANOMALIE.
        const QString codice = QStringLiteral("COD_") + numero, nome = QStringLiteral("NOME_") + numero;
        Cella(link_.NumeroFrame, 0, settings_.LeggoTesto(QStringLiteral("ELENCO_ANOMALIE"), codice));
        Cella(link_.NumeroFrame, 1, settings_.LeggoTesto(QStringLiteral("ELENCO_ANOMALIE"), nome));
        ++link_.NumeroFrame;
    }
    // With no frame left to send, the read is over: the link is marked as having no operation in
    // progress, and Fine is called.
    if (!link_.InvioTramaNonInviata()) {
        link_.OperazioneInCorso = -1;
        Fine();
    }
}

void Anomalie::Cancellato()
{
    // Every cell gets a fresh empty item, so column 0 keeps its button-coloured background.
    for (int r = 0; r < RigheElenco; ++r)
        for (int c = 0; c < 2; ++c)
            Cella(r, c, QString());
}

QString Anomalie::TestoScadenzaLettura() const
{
    return settings_.LeggoTesto("ERRORI", "ERRORE_18");
}

} // namespace torvex
