/*
 * Shows the input-resolution choice as a two-entry list and marks the dialog changed only when the
 * installer activates an entry other than the one in force. On save it writes the entry's index to
 * the settings file, re-reads the resolution from it and rescales the charts. Salva saves, then
 * closes through Esci_Click with the change flag cleared, so no question is asked. Esci asks only
 * when something changed, and saves through the same routine.
 */
#include "app/Risoluz.h"

#include "core/Feedback.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

Risoluz::Risoluz(ProgramSettings& settings, MessageBox& messaggi, InputResolution& risoluzione,
                 bool versioneVXA, std::function<void()> riscaloGrafici, QWidget* parent)
    : DialogoConfigurazione(QStringLiteral("Risoluz"), parent)
    , settings_(settings)
    , messaggi_(messaggi)
    , risoluzione_(risoluzione)
    , versioneVXA_(versioneVXA)
    , riscaloGrafici_(std::move(riscaloGrafici))
{
    LabCana = new QLabel(settings_.LeggoTesto(QStringLiteral("Risoluz"), QStringLiteral("LABCANA.0")), this);
    LabCana->setObjectName(QStringLiteral("LabCana_0"));
    TipoRisol = new QComboBox(this);
    TipoRisol->setObjectName(QStringLiteral("TipoRisol"));
    TipoRisol->addItem(settings_.LeggoTesto(QStringLiteral("TIPORISOL"), QStringLiteral("TIPO.0")));
    TipoRisol->addItem(settings_.LeggoTesto(QStringLiteral("TIPORISOL"), QStringLiteral("TIPO.1")));
    LabCana->setBuddy(TipoRisol);
    filtroTastiLista(TipoRisol);
    QHBoxLayout* tasti = creoTasti(settings_, QStringLiteral("Salva"), Salva, Esci);
    connect(Salva, &QPushButton::clicked, this, &Risoluz::Salva_Click);
    connect(Esci, &QPushButton::clicked, this, &Risoluz::Esci_Click);
    auto* pagina = new QVBoxLayout(this);
    pagina->addWidget(LabCana);
    pagina->addWidget(TipoRisol);
    pagina->addLayout(tasti);

    // The entry of the resolution in force, so the dialog never shows a setting the
    // program does not use (a key that is not 0 or 1 still means whatever it was read as).
    indiceInVigore_ = risoluzione_.Risoluzione10Bit ? 0 : 1;
    TipoRisol->setCurrentIndex(indiceInVigore_);
    // activated fires only on the installer's own choice, not on setCurrentIndex, so the start-up
    // selection never marks a change. Going back to the entry in force does not clear the flag.
    connect(TipoRisol, &QComboBox::activated, this, [this](int indice) {
        if (indice != indiceInVigore_)
            modificato_ = true;
    });
    modificato_ = false;
}

bool Risoluz::SalvoRisoluzione()
{
    const QString file = settings_.file(QString::fromLatin1(torvxini::File));
    const int indice = TipoRisol->currentIndex();
    // An index of -1 (an empty list or nothing selected) counts as no choice. Nothing is written,
    // the list takes the focus, and Salva_Click keeps the dialog open.
    bool nessunaScelta = indice < 0 || indice >= TipoRisol->count();
    if (nessunaScelta) {
        Beep();
        TipoRisol->setFocus();
    } else {
        settings_.ScrivoImpostazione(file, QString::fromLatin1(torvxini::SectionRisoluzione),
                                     QString::fromLatin1(torvxini::KeyRisoluzione), QString::number(indice));
    }
    // Re-read even when nothing was written, so risoluzione_ matches the file after every save
    // attempt.
    risoluzione_.LeggoRisoluzione(settings_, versioneVXA_);
    if (!nessunaScelta && riscaloGrafici_)
        // Every save changes the scale of the input channels, so the charts follow it
        // whichever button saved.
        riscaloGrafici_();
    return nessunaScelta;
}

void Risoluz::Salva_Click()
{
    if (SalvoRisoluzione())
        return;
    modificato_ = false;
    Esci_Click();
}

void Risoluz::Esci_Click()
{
    risposta_ = escoChiedendo(modificato_, settings_, messaggi_, [this] { return SalvoRisoluzione(); });
}

} // namespace torvex
