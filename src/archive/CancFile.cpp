/*
 * The window that deletes an archive card: the constructor makes F2 the action key, turns the card
 * browser into a search-only view and opens the archive of the given kind. Cancella_Click checks
 * that a row is selected, asks for a Yes, checks that the card is still in the table and deletes
 * it through CancelloScheda. It then empties the boxes and searches again. The event filter sends
 * an unmodified Delete in the list to the same path.
 */
#include "archive/CancFile.h"

#include "archive/CardBrowser.h"
#include "archive/CopieArchivio.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/StatoUnita.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace torvex {

CancFile::CancFile(const ProgramSettings& settings, const StatoUnita& unita, MessageBox& messaggi, int tipo,
                   QWidget* parent)
    : CardWindow(settings, messaggi, tipo == TabellaDATI ? QStringLiteral("CancFileD") : QStringLiteral("CancFile"),
                 QStringLiteral("Cancella"), settings.LeggoTesto("TASTI", "CANCELLA.0"), parent)
    , unita_(unita)
    , tipo_(tipo)
{
    TastoAzione(Qt::Key_F2);
    connect(Cancella(), &QPushButton::clicked, this, &CancFile::Cancella_Click);
    CardBrowser* b = Browser();
    b->SoloRicerca();
    // With a unit read, the cards of other kinds of unit are not offered.
    b->FiltroTipoEE = [this](const QString& tipoEE) {
        // Any nonzero TipoEEPROM lets every card through; with 0, only cards whose TIPOEE is NULL
        // or converts to 0 are listed.
        return unita_.TipoEEPROM != 0 || tipoEE.isNull() || ConvertoNumero(tipoEE) == 0;
    };
    b->ElencoEsi()->installEventFilter(this);
    const QString didascalia = tipo == TabellaDATI ? settings_.LeggoTesto("MEMORF", "SCHEDA.CAPTION")
                                                   : settings_.LeggoTesto("Infile", "SCHEDA.CAPTION");
    b->Apro(settings_.file(QStringLiteral("ARCHIVI/") + nomiArchivio(tipo).archivio), tipo, didascalia);
}

CancFile::~CancFile() = default;

QString CancFile::Testo(const char* chiave) const
{
    return settings_.LeggoTesto(objectName(), QString::fromLatin1(chiave));
}

void CancFile::Cancella_Click()
{
    CardBrowser* b = Browser();
    QListWidget* elenco = b->ElencoEsi();
    if (elenco->count() == 0) {
        Avviso(Testo("SEGNALAZIONE_1"));
        return;
    }
    const int posizione = elenco->currentRow();
    // A current row is not always selected, so both are required before anything is deleted.
    if (posizione < 0 || !elenco->item(posizione)->isSelected()) {
        Avviso(Testo("SEGNALAZIONE_2"));
        return;
    }
    if (Messaggio(Testo("SEGNALAZIONE_3"), PulsantiSiNo + IconaDomanda) != RispostaSi)
        return;
    const QString marca = b->Trim(CardBrowser::Marca);
    const QString modello = b->Trim(CardBrowser::Modello);
    const QString file = b->Trim(CardBrowser::File);
    TabellaSchede* tabella = b->Tabella();
    if (!tabella || !b->Connessione())
        return;
    // cerco returns nullopt both for a missing card and for a failed read; the table's error tells
    // the two apart.
    const bool esiste = tabella->cerco(marca, modello, file).has_value();
    if (!tabella->lastError().isEmpty()) {
        Avviso(settings_.LeggoTesto("ERRORI", "ERRORE_1"));
        return;
    }
    // A card already gone from the table is skipped without a message.
    if (!esiste)
        return;
    if (!CancelloScheda(*b->Connessione(), tipo_, settings_.PercorsoProgramma, marca, modello, file)) {
        Avviso(settings_.LeggoTesto("ERRORI", "CANCELLAZIONE_FALLITA"));
        return;
    }
    Avviso(Testo("SEGNALAZIONE_4"));
    // Clears every box from Anno up to the last one; the brand and model boxes are emptied
    // afterwards, so the search that follows lists every card.
    for (int i = CardBrowser::Anno; i < CardBrowser::NumeroBox; ++i) {
        if (QLineEdit* box = b->Inf_Scheda(i))
            box->clear();
    }
    b->T_E()->clear();
    b->Inf_Scheda(CardBrowser::Marca)->clear();
    b->Inf_Scheda(CardBrowser::Modello)->clear();
    b->Ricerca();
    const int n = elenco->count();
    // Keeps the list near the deleted row: removing row 5 of 6 leaves n = 5, so row 4 is selected;
    // an emptied list gives n = 0 and row -1.
    elenco->setCurrentRow(posizione >= n - 1 ? n - 1 : posizione);
    elenco->setFocus();
}

bool CancFile::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (oggetto == Browser()->ElencoEsi() && evento->type() == QEvent::KeyPress) {
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() == Qt::Key_Delete &&
            !(tasto->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            if (Browser()->ElencoEsi()->currentRow() >= 0 && Cancella()->isEnabled())
                Cancella_Click();
            // Delete is consumed even when nothing is deleted, so the list never handles it
            // itself.
            return true;
        }
    }
    return CardWindow::eventFilter(oggetto, evento);
}

} // namespace torvex
