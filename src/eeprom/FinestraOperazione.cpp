#include "eeprom/FinestraOperazione.h"

#include "core/ProgramSettings.h"
#include "link/StatoCollegamento.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace torvex {

FinestraOperazione::FinestraOperazione(QWidget* parent) : QDialog(parent) {}

FinestraOperazione::~FinestraOperazione() = default;

QPushButton* FinestraOperazione::NuovoPulsante(const QString& nome, const QString& testo)
{
    auto* p = new QPushButton(testo, this);
    p->setObjectName(nome);
    p->setAutoDefault(true);
    p->setFocusPolicy(Qt::TabFocus);
    return p;
}

void FinestraOperazione::Mostro(QPushButton* pulsante, bool mostrato)
{
    pulsante->setVisible(mostrato);
    pulsante->setEnabled(mostrato);
}

void FinestraOperazione::CreoUsciteDoppie(const ProgramSettings& settings, StatoCollegamento& stato)
{
    esci0_ = NuovoPulsante(QStringLiteral("Esci_0"), settings.LeggoTesto("TASTI", "ESCI.0"));
    esci1_ = NuovoPulsante(QStringLiteral("Esci_1"), settings.LeggoTesto("TASTI", "ESCI.1"));
    Mostro(esci1_, false);
    connect(esci0_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(esci1_, &QPushButton::clicked, this, [this, &stato] {
        stato.AttesaRiconnessione = true;
        done(QDialog::Accepted);
    });
    PulsantiUscita({esci0_, esci1_});
}

void FinestraOperazione::OffroRiconnessione()
{
    Mostro(esci0_, false);
    Mostro(esci1_, true);
}

void FinestraOperazione::TastoFunzione(int tasto, QList<QPushButton*> pulsanti)
{
    tasti_[tasto] = std::move(pulsanti);
}

void FinestraOperazione::PulsantiUscita(QList<QPushButton*> pulsanti)
{
    uscite_ = pulsanti;
    TastoFunzione(Qt::Key_Escape, std::move(pulsanti));
}

QPushButton* FinestraOperazione::PrimoAbilitato(const QList<QPushButton*>& pulsanti)
{
    for (QPushButton* p : pulsanti)
        if (p && p->isEnabled())
            return p;
    return nullptr;
}

void FinestraOperazione::keyPressEvent(QKeyEvent* evento)
{
    // Enter left over by a list or a read-only box presses nothing: only a button answers
    // Enter, when it has the focus itself.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        return;
    const auto it = tasti_.find(evento->key());
    if (it != tasti_.end()) {
        // Handled here even when nothing is pressed: Esc must never reject the dialog behind
        // the buttons' back.
        if (!(evento->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            if (QPushButton* p = PrimoAbilitato(it->second))
                p->click();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void FinestraOperazione::closeEvent(QCloseEvent* evento)
{
    if (!evento->spontaneous()) {
        QDialog::closeEvent(evento);
        return;
    }
    // The close box: as the exit button, which decides itself how the window closes.
    evento->ignore();
    if (QPushButton* p = PrimoAbilitato(uscite_))
        p->click();
}

} // namespace torvex
