/*
 * Builds the about box. The static factory takes the version of the running application and the
 * program's fixed texts. The constructor lays these out under a caption read from the settings,
 * with the version padded by testoVersione. The only button, OK, is the dialog's leave button.
 */
#include "app/Infor.h"

#include "core/ProgramSettings.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace torvex {

InformazioniProgramma InformazioniProgramma::diQuestoProgramma()
{
    InformazioniProgramma info;
    // A missing or non-numeric part reads as 0: "2.7.1" gives 2 and 7, and an empty version text
    // gives 0 and 0.
    const QStringList parti = QCoreApplication::applicationVersion().split(u'.');
    info.versioneMaggiore = parti.value(0).toInt();
    info.versioneMinore = parti.value(1).toInt();
    info.descrizione = QStringLiteral("torvex: set-up, tuning and diagnosis of the gas engine control unit");
    info.avviso = QStringLiteral("For trained installers. Keep a copy of the unit's memory before changing it.");
    return info;
}

QString Infor::testoVersione(int maggiore, int minore)
{
    // The width of 2 is a minimum, not a cut: 1 and 5 give "01.05", while 123 and 4 give "123.04".
    return QStringLiteral("%1.%2").arg(maggiore, 2, 10, QLatin1Char('0')).arg(minore, 2, 10, QLatin1Char('0'));
}

Infor::Infor(const ProgramSettings& settings, const InformazioniProgramma& info, QWidget* parent)
    : DialogoConfigurazione(QStringLiteral("Infor"), parent)
{
    setWindowTitle(settings.LeggoTesto(QStringLiteral("Infor"), QStringLiteral("CAPTION")).trimmed());

    const auto etichetta = [this](const QString& nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(nome);
        l->setWordWrap(true);
        return l;
    };
    const auto linea = [this] {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    auto* picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // Falls back to the style's computer icon when the application has no window icon, so the
    // picture is never empty.
    const QIcon icona = QApplication::windowIcon().isNull()
        ? style()->standardIcon(QStyle::SP_ComputerIcon)
        : QApplication::windowIcon();
    picIcon->setPixmap(icona.pixmap(32, 32));
    QLabel* lblTitle = etichetta(QStringLiteral("lblTitle"),
                                 settings.LeggoTesto(QStringLiteral("Infor"), QStringLiteral("LBLTITLE")));
    QLabel* lblVersion = etichetta(QStringLiteral("lblVersion"),
                                   settings.LeggoTesto(QStringLiteral("Infor"), QStringLiteral("LBLVERSION"))
                                       + u' ' + testoVersione(info.versioneMaggiore, info.versioneMinore));
    QLabel* lblDescription = etichetta(QStringLiteral("lblDescription"), info.descrizione);
    QLabel* lblDisclaimer = etichetta(QStringLiteral("lblDisclaimer"), info.avviso);
    auto* cmdOK = new QPushButton(settings.LeggoTesto(QStringLiteral("TASTI"), QStringLiteral("OK.0")), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // With no action button, F1 does nothing here. OK is the leave button, so Esc and the frame's
    // close box run it too.
    impostoTasti(nullptr, cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, &Infor::cmdOK_Click);

    auto* testa = new QHBoxLayout;
    testa->addWidget(picIcon, 0, Qt::AlignTop);
    auto* titoli = new QVBoxLayout;
    titoli->addWidget(lblTitle);
    titoli->addWidget(lblVersion);
    testa->addLayout(titoli, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdOK);
    // Passing this makes the column the dialog's own layout, so the header row, the rules, the
    // texts and the button row stack in the order they are added.
    auto* pagina = new QVBoxLayout(this);
    pagina->addLayout(testa);
    pagina->addWidget(linea());
    pagina->addWidget(lblDescription);
    pagina->addWidget(linea());
    pagina->addWidget(lblDisclaimer);
    pagina->addLayout(tasti);
}

void Infor::cmdOK_Click()
{
    // Closes through the same leave path that Esc and close requests take.
    chiudo();
}

} // namespace torvex
