/*
 * Builds the guided installation's windows on one base. FinestraGuidata lays out a column with the
 * Segnalazione label above a row of buttons, the layout named "tasti". A subclass adds its own
 * widgets and then its buttons through NuovoPulsante, and calls FineCostruzione last. That call
 * filters key presses from every child, so Tasto sees a key before the focused control does. A
 * close from the window frame first asks Chiusura, and emits Chiusa only when the close is
 * accepted.
 */
#include "calibration/FinestreInstallazione.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

FinestraGuidata::FinestraGuidata(const QString& nome)
{
    setObjectName(nome);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* colonna = new QVBoxLayout(this);
    Segnalazione = new QLabel(this);
    Segnalazione->setObjectName(QStringLiteral("Segnalazione"));
    Segnalazione->setWordWrap(true);
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setMinimumSize(360, 48);
    colonna->addWidget(Segnalazione);
    auto* tasti = new QHBoxLayout;
    tasti->setObjectName(QStringLiteral("tasti"));
    colonna->addLayout(tasti);
}

void FinestraGuidata::Segnalo(const QString& testo)
{
    Segnalazione->setText(testo);
    if (!isVisible())
        return;
    // A window on screen keeps the height it opened with: the lines a wrapped text adds below
    // would be cut off.
    layout()->activate();
    // With height-for-width, a wrapped label's extra lines are counted at the current width. The
    // window grows only, never shrinks.
    const int altezza = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (altezza > height())
        resize(width(), altezza);
}

QPushButton* FinestraGuidata::NuovoPulsante(const QString& nome)
{
    auto* b = new QPushButton(this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    // The row is found by the object name given in the constructor. A button made before that row
    // exists would find nothing.
    findChild<QHBoxLayout*>(QStringLiteral("tasti"))->addWidget(b);
    return b;
}

void FinestraGuidata::FineCostruzione()
{
    // Only children that exist now are filtered, so every widget must be made before this call.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

bool FinestraGuidata::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        // Keypad keys count as plain keys. Shift, Ctrl or Alt held lets the key through to the
        // control.
        const Qt::KeyboardModifiers modificatori = k->modifiers() & ~Qt::KeypadModifier;
        if (modificatori == Qt::NoModifier && Tasto && Tasto(k->key()))
            return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

void FinestraGuidata::closeEvent(QCloseEvent* evento)
{
    // A refused close is ignored, and no Chiusa is sent.
    if (Chiusura && !Chiusura()) {
        evento->ignore();
        return;
    }
    evento->accept();
    emit Chiusa();
}

Cilindrata::Cilindrata() : FinestraGuidata(QStringLiteral("Cilindrata"))
{
    auto* colonna = static_cast<QVBoxLayout*>(layout());
    LabMapp = new QLabel(this);
    LabMapp->setObjectName(QStringLiteral("LabMapp"));
    ListaMappe = new QListWidget(this);
    ListaMappe->setObjectName(QStringLiteral("ListaMappe"));
    ListaMappe->setMinimumHeight(200);
    // Index 0 and 1 place the label and list above Segnalazione and the buttons.
    colonna->insertWidget(0, LabMapp);
    colonna->insertWidget(1, ListaMappe);
    Annulla = NuovoPulsante(QStringLiteral("Annulla"));
    Avanti = NuovoPulsante(QStringLiteral("Avanti"));
    FineCostruzione();
}

PrimaAcq::PrimaAcq() : FinestraGuidata(QStringLiteral("PrimaAcq"))
{
    Salva = NuovoPulsante(QStringLiteral("Salva"));
    Annulla = NuovoPulsante(QStringLiteral("Annulla"));
    Esci = NuovoPulsante(QStringLiteral("Esci"));
    // Esci stays hidden until FinePrimaAcq shows it once the unit is programmed.
    Esci->hide();
    Esci->setEnabled(false);
    FineCostruzione();
}

ProseguoAcq::ProseguoAcq() : FinestraGuidata(QStringLiteral("ProseguoAcq"))
{
    Salva = NuovoPulsante(QStringLiteral("Salva"));
    Annulla = NuovoPulsante(QStringLiteral("Annulla"));
    Esci = NuovoPulsante(QStringLiteral("Esci"));
    FineCostruzione();
}

} // namespace torvex
