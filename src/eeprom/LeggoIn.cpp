/*
 * Builds a top-level, self-deleting window with a status label and three buttons, and disables the
 * main window for as long as it is open. The buttons come in two sets: Continua with EsciP, or
 * Esci alone. Continua hides its pair before it emits Continua, while EsciP only emits its signal.
 * The main window is enabled again exactly once, by an accepted close or by the destructor,
 * whichever comes first. The close box and Esc act only while Esci is enabled.
 */
#include "eeprom/LeggoIn.h"

#include "core/ProgramSettings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

LeggoIn::LeggoIn(const ProgramSettings& settings, QWidget* finestraPrincipale)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      finestraPrincipale_(finestraPrincipale)
{
    setObjectName(QStringLiteral("LeggoIn"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(settings.LeggoTesto(QStringLiteral("LeggoIn"), QStringLiteral("CAPTION")));

    segnalazione_ = new QLabel(this);
    segnalazione_->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione_->setAlignment(Qt::AlignCenter);
    segnalazione_->setWordWrap(true);
    segnalazione_->setMinimumSize(360, 60);

    // Fixed captions of this window, not language texts.
    continua_ = new QPushButton(QStringLiteral("&Continua"), this);
    continua_->setObjectName(QStringLiteral("Continua"));
    esciP_ = new QPushButton(QStringLiteral("&Esci"), this);
    esciP_->setObjectName(QStringLiteral("EsciP"));
    esci_ = new QPushButton(QStringLiteral("OK"), this);
    esci_->setObjectName(QStringLiteral("Esci"));

    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(continua_);
    tasti->addWidget(esciP_);
    tasti->addWidget(esci_);
    tasti->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(segnalazione_);
    layout->addLayout(tasti);
    NascondoTasti();

    connect(esci_, &QPushButton::clicked, this, &QWidget::close);
    // Hiding the pair before emitting means a second click cannot emit Continua again while the
    // owner starts the read.
    connect(continua_, &QPushButton::clicked, this, [this] {
        Mostro(continua_, false);
        Mostro(esciP_, false);
        emit Continua();
    });
    connect(esciP_, &QPushButton::clicked, this, &LeggoIn::EsciP);

    // The QPointer member makes a main window destroyed first read as null later, so it is never
    // touched again.
    if (finestraPrincipale_)
        finestraPrincipale_->setEnabled(false);
}

LeggoIn::~LeggoIn()
{
    // Destroyed without having been closed (the application tearing down): give the main
    // window back all the same.
    RidoFinestraPrincipale();
}

void LeggoIn::MostroTesto(const QString& testo) { segnalazione_->setText(testo); }

QString LeggoIn::Testo() const { return segnalazione_->text(); }

void LeggoIn::OffroContinua()
{
    Mostro(esci_, false);
    Mostro(continua_, true);
    Mostro(esciP_, true);
}

void LeggoIn::OffroEsci()
{
    Mostro(continua_, false);
    Mostro(esciP_, false);
    Mostro(esci_, true);
}

void LeggoIn::NascondoTasti()
{
    Mostro(continua_, false);
    Mostro(esciP_, false);
    Mostro(esci_, false);
}

void LeggoIn::Mostro(QPushButton* tasto, bool mostrato)
{
    // Visibility and enabled state always change together, because closeEvent and keyPressEvent
    // test only isEnabled() to decide whether Esci is offered.
    tasto->setVisible(mostrato);
    tasto->setEnabled(mostrato);
}

void LeggoIn::RidoFinestraPrincipale()
{
    // Reached from both closeEvent and the destructor; without the flag, a window already closed
    // would reactivate the main window a second time on deletion.
    if (principaleRidata_)
        return;
    principaleRidata_ = true;
    if (finestraPrincipale_) {
        finestraPrincipale_->setEnabled(true);
        finestraPrincipale_->activateWindow();
        finestraPrincipale_->setFocus();
    }
}

void LeggoIn::closeEvent(QCloseEvent* event)
{
    // The close box acts as Esci; while the read runs (no Esci offered) it is refused.
    // Closes by the program itself (end of the read, new connection) always go through.
    if (event->spontaneous() && !esci_->isEnabled()) {
        event->ignore();
        return;
    }
    RidoFinestraPrincipale();
    event->accept();
}

void LeggoIn::keyPressEvent(QKeyEvent* event)
{
    // Esc with a modifier held goes to the base handler; a plain Esc does nothing while Esci is
    // disabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (esci_->isEnabled())
            esci_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace torvex
