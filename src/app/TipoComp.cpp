/*
 * Offers slow and fast as two radio buttons whose toggles keep scelta_ on the checked index. Salva
 * copies it into ModoComputer, writes it to the settings file and closes; Esci closes without
 * doing either.
 */
#include "app/TipoComp.h"

#include "core/Profile.h"
#include "core/ProgramSettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace torvex {

TipoComp::TipoComp(ProgramSettings& settings, QWidget* parent)
    : DialogoConfigurazione(QStringLiteral("TipoComp"), parent)
    , settings_(settings)
{
    const QStringList testi = {
        settings_.LeggoTesto(QStringLiteral("TipoComp"), QStringLiteral("VELOCITA.0")),
        settings_.LeggoTesto(QStringLiteral("TipoComp"), QStringLiteral("VELOCITA.1")),
    };
    auto* pagina = new QVBoxLayout(this);
    for (int i = 0; i < testi.size(); ++i) {
        auto* b = new QRadioButton(testi[i], this);
        b->setObjectName(QStringLiteral("Velocita_%1").arg(i));
        // Only the button turning on records its index; the one turning off fires too and is
        // ignored.
        connect(b, &QRadioButton::toggled, this, [this, i](bool acceso) {
            if (acceso)
                scelta_ = i;
        });
        Velocita.append(b);
        pagina->addWidget(b);
    }
    pagina->addLayout(creoTasti(settings_, QStringLiteral("Salva"), Salva, Esci));
    connect(Salva, &QPushButton::clicked, this, &TipoComp::Salva_Click);
    connect(Esci, &QPushButton::clicked, this, &TipoComp::Esci_Click);

    // Any ModoComputer other than 0 shows as fast: 0 maps to 0, while 1 or 5 map to 1. Checking
    // the button fires toggled, which sets scelta_ to the same value.
    scelta_ = settings_.ModoComputer == 0 ? 0 : 1;
    Velocita[scelta_]->setChecked(true);
}

void TipoComp::Salva_Click()
{
    settings_.ModoComputer = scelta_;
    settings_.ScrivoImpostazione(settings_.file(QString::fromLatin1(torvxini::File)),
                                 QString::fromLatin1(torvxini::SectionImpostazioni),
                                 QString::fromLatin1(torvxini::KeyComputer), QString::number(scelta_));
    chiudo();
}

void TipoComp::Esci_Click()
{
    chiudo();
}

} // namespace torvex
