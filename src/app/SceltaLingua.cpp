#include "app/SceltaLingua.h"

#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

bool stessaLingua(const QString& a, const QString& b)
{
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

} // namespace

SceltaLingua::SceltaLingua(ProgramSettings& settings, MessageBox& messaggi, QWidget* parent)
    : DialogoConfigurazione(QStringLiteral("SceltaLingua"), parent)
    , settings_(settings)
    , messaggi_(messaggi)
{
    LabLingua = new QLabel(settings_.LeggoTesto(QStringLiteral("SceltaLingua"), QStringLiteral("LABLINGUA.0")), this);
    LabLingua->setObjectName(QStringLiteral("LabLingua"));
    ListaLingue = new QListWidget(this);
    ListaLingue->setObjectName(QStringLiteral("ListaLingue"));
    LabLingua->setBuddy(ListaLingue);
    QHBoxLayout* tasti = creoTasti(settings_, QStringLiteral("Scegli"), Scegli, Esci);
    connect(Scegli, &QPushButton::clicked, this, &SceltaLingua::Scegli_Click);
    connect(Esci, &QPushButton::clicked, this, &SceltaLingua::Esci_Click);
    auto* pagina = new QVBoxLayout(this);
    pagina->addWidget(LabLingua);
    pagina->addWidget(ListaLingue);
    pagina->addLayout(tasti);

    // Only names the folder listing gives, so the value written always names a real file;
    // the suffix in any letter case, as start-up finds such a file too.
    const QStringList file = QDir(settings_.PercorsoProgramma)
                                 .entryList({QStringLiteral("*") + QLatin1String(LanguageFileSuffix)},
                                            QDir::Files, QDir::Name | QDir::IgnoreCase);
    ListaLingue->addItems(file);

    linguaScelta_ = settings_.NomeLingua;
    const QString inUso = settings_.NomeLingua.trimmed().toUpper() + QLatin1String(LanguageFileSuffix);
    ListaLingue->setCurrentRow(-1);
    for (int i = 0; i < file.size(); ++i) {
        if (file[i].trimmed().toUpper() == inUso) {
            ListaLingue->setCurrentRow(i);
            break;
        }
    }
    connect(ListaLingue, &QListWidget::currentRowChanged, this, &SceltaLingua::ListaLingue_Click);
}

void SceltaLingua::ListaLingue_Click()
{
    const QListWidgetItem* voce = ListaLingue->currentItem();
    if (!voce)
        return;
    const QString nome = voce->text();
    linguaScelta_ = nome.left(nome.size() - int(qstrlen(LanguageFileSuffix))).trimmed();
}

void SceltaLingua::Scegli_Click()
{
    if (!stessaLingua(linguaScelta_, settings_.NomeLingua)) {
        scritta_ = settings_.ScrivoImpostazione(settings_.file(QString::fromLatin1(torvxini::File)),
                                                QString::fromLatin1(torvxini::SectionImpostazioni),
                                                QString::fromLatin1(torvxini::KeyLingua), linguaScelta_.trimmed());
        if (scritta_) {
            Beep();
            messaggi_.showNotice(settings_.LeggoTesto(QStringLiteral("SceltaLingua"), QStringLiteral("SEGNALAZIONE_1")),
                                 PulsantiOK + IconaEsclamazione);
        } else {
            // The failed write was reported; the next start would bring the old language
            // back, so ending the program now for it would only lose the session.
            linguaScelta_ = settings_.NomeLingua;
        }
    }
    chiudo();
}

void SceltaLingua::Esci_Click()
{
    // A language picked and then abandoned must not count as chosen: the configuration
    // menu ends the program when it sees a language other than the one in use.
    linguaScelta_ = settings_.NomeLingua;
    chiudo();
}

} // namespace torvex
