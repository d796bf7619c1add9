/*
 * Memorizza_Click runs the whole store in one pass. It checks that the unit's memory was read,
 * then the card fields, then the overwrite question. It writes the card, then starts the recording
 * through the hook. A recording that does not start puts the table back: the previous card is
 * rewritten, or the new one is deleted. On success the main window is told and the window closes.
 */
#include "archive/Memorf.h"

#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/StatoUnita.h"

#include <QLineEdit>
#include <QPushButton>

namespace torvex {

Memorf::Memorf(const ProgramSettings& settings, const StatoUnita& unita, MessageBox& messaggi, AgganciMemorf agganci,
               QWidget* parent)
    : CardWindow(settings, messaggi, QStringLiteral("Memorf"), QStringLiteral("Memorizza"),
                 settings.LeggoTesto("TASTI", "MEMORIZZA.0"), parent)
    , unita_(unita)
    , agganci_(std::move(agganci))
{
    connect(Memorizza(), &QPushButton::clicked, this, &Memorf::Memorizza_Click);
    Browser()->Apro(settings_.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI,
                    settings_.LeggoTesto("MEMORF", "SCHEDA.CAPTION"));
}

Memorf::~Memorf() = default;

void Memorf::Memorizza_Click()
{
    // A negative TipoEEPROM stops the save before any field is checked or any card is written.
    if (unita_.TipoEEPROM < 0) {
        Beep();
        Messaggio(settings_.LeggoTesto("ERRORI", "ERRORE_16"), PulsantiOK + IconaInformazione);
        return;
    }
    if (!Browser()->ControlloCampi(messaggi_))
        return;
    std::optional<SchedaVeicolo> esistente;
    // False ends the save with nothing written. esistente keeps the card being overwritten, so it
    // can be restored below.
    if (!CercoScheda(settings_.LeggoTesto("MEMORF", "SEGNALAZIONE_1"), esistente))
        return;
    TabellaSchede* tabella = Browser()->Tabella();
    const QString marca = Browser()->Trim(CardBrowser::Marca);
    const QString modello = Browser()->Trim(CardBrowser::Modello);
    const QString file = Browser()->Trim(CardBrowser::File);
    // The card is filed before the recording starts, carrying the unit's TipoEEPROM as text.
    if (!tabella->salvo(Browser()->SchedaDaiBox(QString::number(unita_.TipoEEPROM)))) {
        Avviso(settings_.LeggoTesto("ERRORI", "SCHEDA_NON_SCRITTA"));
        return;
    }
    // A hook that is not set counts as a recording that did not start.
    const bool avviata = agganci_.AvvioRegistrazione && agganci_.AvvioRegistrazione(marca, modello, file.toUpper());
    if (!avviata) {
        // A card whose recording never started is taken back to what it was.
        if (esistente)
            tabella->salvo(*esistente);
        else
            tabella->cancello(marca, modello, file);
        Avviso(settings_.LeggoTesto("MEMORF", "ERRORE_REGISTRAZIONE"));
        return;
    }
    if (agganci_.RegistrazioneAvviata)
        agganci_.RegistrazioneAvviata();
    // The window closes only after the card is filed and the recording is running.
    Esci_Click();
}

} // namespace torvex
