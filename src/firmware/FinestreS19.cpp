#include "firmware/FinestreS19.h"

#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "firmware/ArchivioS19.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

void riempio(QListWidget* elenco, const QStringList& nomi)
{
    elenco->clear();
    elenco->addItems(nomi);
}

// The entry clicked shown from the database at percorsoDb, or the card emptied.
void mostroVoce(SchedaS19* scheda, QListWidgetItem* voce, const QString& percorsoDb)
{
    if (!voce->isSelected()) {
        scheda->Pulisco();
        return;
    }
    ArchiveConnection c(percorsoDb);
    if (!c.open())
        return;
    const auto v = TabellaS19(c).cerco(voce->text());
    if (v)
        scheda->Mostro(*v);
}

} // namespace

SchedaS19::SchedaS19(const ProgramSettings& settings, QWidget* parent)
    : QGroupBox(settings.LeggoTesto("ProgFlash", "SCHEDA.CAPTION"), parent)
{
    setObjectName(QStringLiteral("Scheda"));
    auto* griglia = new QGridLayout(this);
    const std::array<const char*, 2> chiavi{"LABSCHEDA.0", "LABSCHEDA.1"};
    for (int i = 0; i < 2; ++i) {
        auto* etichetta =
            new QLabel(settings.LeggoTesto(QStringLiteral("ProgFlash"), QString::fromLatin1(chiavi[size_t(i)])), this);
        etichetta->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        auto* valore = new QLabel(this);
        valore->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        valore->setFrameShape(QFrame::StyledPanel);
        valore->setTextFormat(Qt::PlainText);
        valore->setWordWrap(true);
        valore->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        valore->setMinimumWidth(220);
        griglia->addWidget(etichetta, i, 0, Qt::AlignTop);
        griglia->addWidget(valore, i, 1);
        (i == 0 ? versione_ : note_) = valore;
    }
}

void SchedaS19::Mostro(const VoceS19& v)
{
    versione_->setText(v.VERSIONE);
    note_->setText(v.NOTE);
}

void SchedaS19::Pulisco()
{
    versione_->clear();
    note_->clear();
}

// ---- deletion -------------------------------------------------------------------------------

CancFileS::CancFileS(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, QWidget* parent)
    : FinestraCancellazione(settings, timeOutDati, QStringLiteral("CancFileS"), new SchedaS19(settings, nullptr), parent)
    , messaggi_(messaggi)
{
    scheda_ = findChild<SchedaS19*>();
    connect(Salva(), &QPushButton::clicked, this, &CancFileS::Salva_Click);
    connect(ElencoEsi(), &QListWidget::itemClicked, this, [this](QListWidgetItem* voce) {
        mostroVoce(scheda_, voce, settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
    });
    riempio(ElencoEsi(), CaricoListaS19(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))));
}

QString CancFileS::Testo(const char* chiave) const
{
    return settings_.LeggoTesto(objectName(), QString::fromLatin1(chiave));
}

void CancFileS::Salva_Click()
{
    if (ElencoEsi()->count() == 0 || VociScelte(ElencoEsi()).isEmpty()) {
        Beep();
        Segnalazione()->setText(Testo(ElencoEsi()->count() == 0 ? "SEGNALAZIONE_1" : "SEGNALAZIONE_2"));
        return;
    }
    FermoTimeOut fermo(timeOutDati_);
    bool riuscito = true;
    {
        Occupato occupato(this);
        ArchiveConnection archivio(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
        riuscito = archivio.open();
        for (const QString& nome : VociScelte(ElencoEsi())) {
            if (!riuscito)
                break;
            TabellaS19 tabella(archivio);
            const auto voce = tabella.cerco(nome);
            if (!voce)
                continue;
            scheda_->Mostro(*voce);
            Segnalazione()->setText(Testo("SEGNALAZIONE_3") + nome + QLatin1Char(')'));
            QCoreApplication::processEvents();
            riuscito = CancelloVoceS19(archivio, settings_.PercorsoProgramma, nome);
        }
    }
    Beep();
    riempio(ElencoEsi(), CaricoListaS19(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))));
    scheda_->Pulisco();
    Segnalazione()->setText(Testo("SEGNALAZIONE_4"));
    if (!riuscito)
        messaggi_.showNotice(settings_.LeggoTesto("ERRORI", "CANCELLAZIONE_S19_FALLITA"),
                             PulsantiOK + IconaEsclamazione);
}

// ---- backup and update ----------------------------------------------------------------------

CopieS19::CopieS19(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, bool salvo,
                   QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, salvo ? QStringLiteral("SalvatF") : QStringLiteral("RipriF"),
                    salvo ? QStringLiteral("Salva") : QStringLiteral("Ripristina"), salvo, parent)
    , salvo_(salvo)
{
    Labsalva()->setText(Testo("LABSALVA.0"));
    if (!salvo_)
        Azione()->setText(settings_.LeggoTesto("TASTI", "AGGIORNA.0"));
    elencoEsi_ = ElencoScelte(this);
    scheda_ = new SchedaS19(settings_, this);
    Corpo()->addWidget(elencoEsi_, 1);
    Corpo()->addWidget(scheda_);
    connect(elencoEsi_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* voce) { mostroVoce(scheda_, voce, DatabaseElenco()); });
    connect(Azione(), &QPushButton::clicked, this, &CopieS19::Azione_Click);
    if (!salvo_) {
        connect(this, &FinestraCopie::CartellaCambiata, this, [this] {
            const QString db = DatabaseElenco();
            riempio(elencoEsi_, QFileInfo(db).isFile() ? CaricoListaS19(db) : QStringList());
        });
    }
    ImpostoCartella(settings_.PercorsoProgramma);
    if (salvo_)
        riempio(elencoEsi_, CaricoListaS19(DatabaseElenco()));
}

QString CopieS19::DatabaseElenco() const
{
    if (salvo_)
        return settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"));
    return Percorso() + QStringLiteral("/SOFTWARE/DBS19.MDB");
}

void CopieS19::Azione_Click()
{
    if (salvo_)
        Salvo();
    else
        Aggiorno();
}

void CopieS19::Salvo()
{
    const QString dest = CartellaScelta();
    if (dest.isEmpty())
        return;
    if (elencoEsi_->count() == 0 || VociScelte(elencoEsi_).isEmpty()) {
        Beep();
        Stato(Testo(elencoEsi_->count() == 0 ? "SEGNALAZIONE_1" : "SEGNALAZIONE_2"));
        return;
    }
    FermoTimeOut fermo(timeOutDati_);
    EsitoCopia esito;
    {
        Stato(Testo("SEGNALAZIONE_3"));
        Occupato occupato(this);
        QCoreApplication::processEvents();
        esito = SalvoS19(settings_.PercorsoProgramma, dest, VociScelte(elencoEsi_));
    }
    Beep();
    Stato(esito.ok ? Testo("SEGNALAZIONE_4") : TestoFallimento(esito.classe, "SEGNALAZIONE_5"));
}

void CopieS19::Aggiorno()
{
    if (elencoEsi_->count() == 0)
        return;
    FermoTimeOut fermo(timeOutDati_);
    const QString src = CartellaScelta();
    if (src.isEmpty())
        return;
    EsitoAggiornamento esito;
    {
        Occupato occupato(this);
        Stato(Testo("SEGNALAZIONE_2"));
        QCoreApplication::processEvents();
        AgganciAggiornamento agganci;
        agganci.MostroVoce = [this](const VoceS19& v) { scheda_->Mostro(v); };
        agganci.Sovrascrivo = [this](const VoceS19&) {
            Beep();
            setHourglass(false);
            const bool si = messaggi_.showNotice(Testo("SEGNALAZIONE_1"), PulsantiSiNo + IconaDomanda) == RispostaSi;
            setHourglass(true);
            return si;
        };
        esito = AggiornoS19(settings_.PercorsoProgramma, src, VociScelte(elencoEsi_), agganci);
    }
    Beep();
    QString testo = esito.copia.ok ? Testo("SEGNALAZIONE_3") : TestoFallimento(esito.copia.classe, "SEGNALAZIONE_4");
    if (!esito.rifiutate.isEmpty())
        testo += QLatin1Char('\n') + settings_.LeggoTesto("ERRORI", "VOCI_RIFIUTATE") + QLatin1Char(' ') +
                 esito.rifiutate.join(QStringLiteral("; "));
    Stato(testo);
}

} // namespace torvex
