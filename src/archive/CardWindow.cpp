#include "archive/CardWindow.h"

#include "archive/CardBrowser.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

CardWindow::CardWindow(const ProgramSettings& settings, MessageBox& messaggi, const QString& nome,
                       const QString& azione, const QString& testoAzione, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , messaggi_(messaggi)
{
    setObjectName(nome);
    browser_ = new CardBrowser(settings_, this);
    azione_ = new QPushButton(testoAzione, this);
    azione_->setObjectName(azione);
    esci_ = new QPushButton(settings_.LeggoTesto("TASTI", "ESCI.0"), this);
    esci_->setObjectName(QStringLiteral("Esci"));
    for (QPushButton* tasto : {azione_, esci_}) {
        // A button reached with Tab answers Enter; in the boxes Enter still moves the focus,
        // since the browser takes it before the dialog sees it.
        tasto->setAutoDefault(true);
        tasto->setFocusPolicy(Qt::TabFocus);
    }
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(azione_);
    tasti->addStretch();
    tasti->addWidget(esci_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    corpo_ = new QVBoxLayout;
    layout->addLayout(corpo_);
    layout->addLayout(tasti);
    connect(esci_, &QPushButton::clicked, this, &CardWindow::Esci_Click);
    // Said when the window opens on an archive it cannot read, not first at a save.
    connect(browser_, &CardBrowser::ArchivioIlleggibile, this,
            [this] { Avviso(settings_.LeggoTesto("ERRORI", "ERRORE_1")); });
}

CardWindow::~CardWindow() = default;

void CardWindow::Esci_Click()
{
    browser_->Chiudo();
    done(QDialog::Rejected);
}

int CardWindow::Messaggio(const QString& testo, int pulsanti)
{
    return messaggi_.showNotice(testo, pulsanti);
}

void CardWindow::Avviso(const QString& testo)
{
    Beep();
    Messaggio(testo, PulsantiOK + IconaEsclamazione);
}

bool CardWindow::CercoScheda(const QString& domanda, std::optional<SchedaVeicolo>& esistente)
{
    esistente.reset();
    TabellaSchede* tabella = browser_->Tabella();
    if (tabella)
        esistente = tabella->cerco(browser_->Trim(CardBrowser::Marca), browser_->Trim(CardBrowser::Modello),
                                   browser_->Trim(CardBrowser::File));
    if (!tabella || !tabella->lastError().isEmpty()) {
        Avviso(settings_.LeggoTesto("ERRORI", "ERRORE_1"));
        return false;
    }
    if (esistente) {
        Beep();
        if (Messaggio(domanda, PulsantiSiNo + IconaDomanda) != RispostaSi) {
            browser_->Inf_Scheda(CardBrowser::File)->setFocus();
            return false;
        }
    }
    return true;
}

void CardWindow::keyPressEvent(QKeyEvent* evento)
{
    // Enter left over by the card list presses nothing: only a button answers Enter, when it
    // has the focus itself.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        return;
    if (!(evento->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        QPushButton* tasto =
            evento->key() == tastoAzione_ ? azione_ : evento->key() == Qt::Key_Escape ? esci_ : nullptr;
        if (tasto) {
            if (tasto->isEnabled())
                tasto->click();
            return;
        }
    }
    QDialog::keyPressEvent(evento);
}

void CardWindow::closeEvent(QCloseEvent* evento)
{
    // The installer cannot close a window that waits for the unit; the program's own closing of
    // its working windows still can. Esci's own state, not the one it inherits from the window.
    if ((evento->spontaneous() && !isEnabled()) || !esci_->isEnabledTo(this)) {
        evento->ignore();
        return;
    }
    browser_->Chiudo();
    QDialog::closeEvent(evento);
}

} // namespace torvex
