#include "archive/FinestraCopie.h"

#include "archive/CopieArchivio.h"
#include "archive/FolderTreeModel.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace torvex {

namespace {

QString senzaBarraFinale(QString s)
{
    s = s.trimmed();
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

FermoTimeOut::FermoTimeOut(QTimer* timer)
    : timer_(timer)
    , attivo_(timer && timer->isActive())
{
    if (timer_)
        timer_->stop();
}

FermoTimeOut::~FermoTimeOut()
{
    if (timer_ && attivo_)
        timer_->start();
}

Occupato::Occupato(QWidget* finestra)
    : finestra_(finestra)
{
    setHourglass(true);
    finestra_->setEnabled(false);
}

Occupato::~Occupato()
{
    setHourglass(false);
    finestra_->setEnabled(true);
}

QLabel* ComponoFinestra(QDialog* finestra, QLayout* alto, QPushButton* azione, QPushButton* esci)
{
    auto* segnalazione = new QLabel(finestra);
    segnalazione->setObjectName(QStringLiteral("Segnalazione"));
    segnalazione->setWordWrap(true);
    segnalazione->setMinimumHeight(segnalazione->fontMetrics().height() * 2);
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(azione);
    tasti->addStretch();
    tasti->addWidget(esci);
    auto* layout = new QVBoxLayout(finestra);
    layout->addLayout(alto, 1);
    layout->addWidget(segnalazione);
    layout->addLayout(tasti);
    QObject::connect(esci, &QPushButton::clicked, finestra, [finestra] { finestra->done(QDialog::Rejected); });
    return segnalazione;
}

QListWidget* ElencoScelte(QWidget* padre)
{
    auto* elenco = new QListWidget(padre);
    elenco->setObjectName(QStringLiteral("ElencoEsi"));
    elenco->setSelectionMode(QAbstractItemView::MultiSelection);
    elenco->setMinimumHeight(140);
    return elenco;
}

QStringList VociScelte(const QListWidget* elenco)
{
    QStringList voci;
    for (int i = 0; i < elenco->count(); ++i) {
        if (elenco->item(i)->isSelected())
            voci << elenco->item(i)->text().trimmed();
    }
    return voci;
}

FinestraCancellazione::FinestraCancellazione(const ProgramSettings& settings, QTimer* timeOutDati,
                                             const QString& nome, QWidget* vista, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , timeOutDati_(timeOutDati)
{
    setObjectName(nome);
    elencoEsi_ = ElencoScelte(this);
    salva_ = new QPushButton(settings_.LeggoTesto("TASTI", "CANCELLA.0"), this);
    salva_->setObjectName(QStringLiteral("Salva"));
    esci_ = new QPushButton(settings_.LeggoTesto("TASTI", "ESCI.0"), this);
    esci_->setObjectName(QStringLiteral("Esci"));
    auto* alto = new QHBoxLayout;
    alto->addWidget(elencoEsi_, 1);
    vista->setParent(this);
    alto->addWidget(vista, 1);
    segnalazione_ = ComponoFinestra(this, alto, salva_, esci_);
}

void FinestraCancellazione::keyPressEvent(QKeyEvent* evento)
{
    if (!PremoTasto(evento, this, salva_, esci_))
        QDialog::keyPressEvent(evento);
}

QString TestoConRifiutate(const ProgramSettings& settings, const QString& testo, const EsitoArchivi& esito)
{
    if (esito.rifiutate.isEmpty())
        return testo;
    QStringList schede;
    for (const SchedaRifiutata& s : esito.rifiutate)
        schede << s.marca.trimmed() + QLatin1Char(' ') + s.modello.trimmed() + QLatin1Char(' ') + s.file.trimmed();
    return testo + QLatin1Char('\n') + settings.LeggoTesto("ERRORI", "SCHEDE_RIFIUTATE") + QLatin1Char(' ') +
           schede.join(QStringLiteral("; "));
}

QStringList BackupPlaces(const QStringList& mountPoints, const QString& home)
{
    // Without a home folder (HOME unset) the home is the root, listed once.
    QStringList luoghi{QStringLiteral("/")};
    if (!luoghi.contains(home))
        luoghi << home;
    for (const QString& punto : mountPoints) {
        if (!luoghi.contains(punto) &&
            (punto.startsWith(QLatin1String("/media/")) || punto.startsWith(QLatin1String("/run/media/")) ||
             punto.startsWith(QLatin1String("/mnt/"))))
            luoghi << punto;
    }
    return luoghi;
}

namespace {

class SenzaRotella : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        return evento->type() == QEvent::Wheel || QObject::eventFilter(oggetto, evento);
    }
};

} // namespace

QComboBox* ElencoLuoghi(QWidget* padre, const DiskView& disco)
{
    auto* luoghi = new QComboBox(padre);
    luoghi->setObjectName(QStringLiteral("DiscoDest"));
    luoghi->addItems(BackupPlaces(MountPoints(disco.mountTable()), QDir::homePath()));
    luoghi->installEventFilter(new SenzaRotella(luoghi));
    return luoghi;
}

FinestraCopie::FinestraCopie(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati,
                             const QString& nome, const QString& azione, bool conNome, const char* cartellaCopie,
                             const DiskView& disco, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , messaggi_(messaggi)
    , timeOutDati_(timeOutDati)
    , cartellaCopie_(cartellaCopie)
    , disk_(disco)
{
    setObjectName(nome);
    labsalva_ = new QLabel(this);
    labsalva_->setObjectName(QStringLiteral("Labsalva"));
    labsalva_->setWordWrap(true);
    disco_ = ElencoLuoghi(this, disk_);
    lettore_ = new FolderReader(disk_, this);
    testoSilenzio_ = settings_.LeggoTesto("ERRORI", "CARTELLA_NON_RISPONDE");
    modello_ = new FolderTreeModel(*lettore_, this);
    modello_->setNotAnsweringText(settings_.LeggoTesto("ERRORI", "NON_RISPONDE"));
    connect(modello_, &FolderTreeModel::folderNotAnswering, this, &FinestraCopie::nonRisponde);
    connect(modello_, &FolderTreeModel::answeredLate, this, [this] { nonRisponde(QString()); });
    directory_ = VistaCartelle(this, modello_, QSize(320, 220));
    if (conNome) {
        nomeFileS_ = new QLineEdit(this);
        nomeFileS_->setObjectName(QStringLiteral("NomeFileS"));
        nomeFileS_->installEventFilter(this);
    }
    azione_ = new QPushButton(settings_.LeggoTesto(QStringLiteral("TASTI"), azione.toUpper() + QStringLiteral(".0")),
                              this);
    azione_->setObjectName(azione);
    esci_ = new QPushButton(settings_.LeggoTesto("TASTI", "ESCI.0"), this);
    esci_->setObjectName(QStringLiteral("Esci"));

    auto* scelta = new QVBoxLayout;
    scelta->addWidget(labsalva_);
    scelta->addWidget(disco_);
    scelta->addWidget(directory_, 1);
    if (nomeFileS_)
        scelta->addWidget(nomeFileS_);
    auto* alto = new QHBoxLayout;
    alto->addLayout(scelta, 1);
    corpo_ = new QVBoxLayout;
    alto->addLayout(corpo_, 1);
    segnalazione_ = ComponoFinestra(this, alto, azione_, esci_);
    connect(disco_, &QComboBox::activated, this, &FinestraCopie::DiscoDest_Change);
    connect(directory_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& indice) {
                if (!indice.isValid())
                    return;
                percorso_ = senzaBarraFinale(modello_->filePath(indice));
                // A folder chosen in the tree wins over a place picked before it: the place's
                // check, should it answer later, no longer moves the tree, and the list shows
                // the place the folder lies in.
                ++sceltaLuogo_;
                if (!AzioneAttiva()) {
                    luogoAtteso_.clear();
                    luogoRifiutato_ = false;
                    disco_->setCurrentIndex(luogoDi({percorso_}));
                }
                aggiornoAzione();
                cartellaCambiata();
            });
}

FinestraCopie::~FinestraCopie() = default;

void FinestraCopie::scelgoIndice(const QString& cartella)
{
    const QModelIndex indice = modello_->index(cartella);
    if (indice.isValid()) {
        directory_->setCurrentIndex(indice);
        directory_->scrollTo(indice);
    }
}

int FinestraCopie::luogoDi(const QStringList& percorsi) const
{
    int luogo = 0;
    for (int i = 1; i < disco_->count(); ++i) {
        bool dentro = false;
        for (const QString& p : percorsi)
            dentro = dentro || DentroCartellaTesto(p, disco_->itemText(i));
        if (dentro && disco_->itemText(i).size() > disco_->itemText(luogo).size())
            luogo = i;
    }
    return luogo;
}

void FinestraCopie::ImpostoCartella(const QString& cartella)
{
    const QString c = senzaBarraFinale(QDir(cartella).absolutePath());
    {
        const QSignalBlocker blocco(directory_->selectionModel());
        scelgoIndice(c);
    }
    percorso_ = c;
    // A folder set wins over a place picked before, as one chosen in the tree does.
    const quint64 scelta = ++sceltaLuogo_;
    luogoAtteso_.clear();
    luogoRifiutato_ = false;
    // The place list shows the place the folder lies in, as written, and once the reader has
    // resolved it, as resolved. Only the folder itself is looked at: a place is known by its
    // name, so one that no longer answers holds nothing up.
    disco_->setCurrentIndex(luogoDi({c}));
    aggiornoAzione();
    cartellaCambiata();
    lettore_->read<QString>([c](const DiskView& d) { return d.resolved(c); },
                            [this, c, scelta](QString risolta) {
                                // Not over a folder or a place chosen since, even a place still
                                // being checked.
                                if (scelta == sceltaLuogo_ && !risolta.isEmpty())
                                    disco_->setCurrentIndex(luogoDi({c, risolta}));
                            });
}

void FinestraCopie::aggiornoAzione()
{
    azione_->setEnabled(AzioneAttiva());
    if (!nomeFileS_)
        return;
    // While a place is checked the box offers nothing: the folder it held is no longer the one
    // chosen, and the place is not known to be one yet.
    nomeFileS_->setEnabled(luogoAtteso_.isEmpty());
    nomeFileS_->setText(luogoAtteso_.isEmpty() ? percorso_ : QString());
}

void FinestraCopie::cartellaCambiata()
{
    ++giro_;
    nonRisponde(QString());
    emit CartellaCambiata(percorso_);
}

void FinestraCopie::nonRisponde(const QString& cartella)
{
    if (!cartella.isEmpty())
        segnalazione_->setText(testoSilenzio_.arg(cartella));
    else if (segnalazione_->text().startsWith(testoSilenzio_.section(QStringLiteral("%1"), 0, 0)) &&
             segnalazione_->text().endsWith(testoSilenzio_.section(QStringLiteral("%1"), -1)))
        segnalazione_->clear();
}

namespace {

// What the place check found.
enum class Luogo { Pronto, Assente, NonLeggibile, NonPronto };

Luogo controllo(const DiskView& d, const QString& luogo)
{
    if (d.folder(luogo)) {
        const QByteArray nome = QFile::encodeName(luogo);
        if (::access(nome.constData(), R_OK | X_OK) == 0)
            return Luogo::Pronto;
    }
    const QFileInfo info(luogo);
    return !info.exists() ? Luogo::Assente : !info.isReadable() ? Luogo::NonLeggibile : Luogo::NonPronto;
}

} // namespace

void FinestraCopie::DiscoDest_Change(int indice)
{
    segnalazione_->clear();
    controlloLuogo(indice);
}

void FinestraCopie::controlloLuogo(int indice)
{
    const QString luogo = disco_->itemText(indice);
    const quint64 scelta = ++sceltaLuogo_;
    luogoAtteso_ = luogo;
    luogoRifiutato_ = false;
    aggiornoAzione();
    lettore_->read<Luogo>(
        [luogo](const DiskView& d) { return controllo(d, luogo); },
        [this, indice, luogo, scelta](Luogo esito) {
            // Another place or a folder chosen meanwhile: that one counts.
            if (scelta != sceltaLuogo_)
                return;
            nonRisponde(QString());
            if (esito == Luogo::Pronto) {
                discoPrecedente_ = indice;
                ImpostoCartella(luogo);
                return;
            }
            Beep();
            const char* chiave = esito == Luogo::Assente        ? "ERRORE_7"
                                 : esito == Luogo::NonLeggibile ? "ERRORE_8"
                                                                : "ERRORE_9";
            const QString testo = settings_.LeggoTesto(QStringLiteral("ERRORI"), QString::fromLatin1(chiave));
            const int risposta = messaggi_.showNotice(testo, PulsantiRiprovaAnnulla + IconaInformazione);
            if (scelta != sceltaLuogo_)
                return;
            if (risposta == RispostaRiprova) {
                controlloLuogo(indice);
                return;
            }
            // The tree keeps its folder; the list shows the new place, as the installer left it,
            // and the action stays off until a folder is chosen.
            luogoAtteso_.clear();
            luogoRifiutato_ = true;
            aggiornoAzione();
        },
        [this, luogo, scelta] {
            if (scelta == sceltaLuogo_)
                nonRisponde(luogo);
        });
}

QString FinestraCopie::CartellaScelta()
{
    // Every run asks here first, however it was started: none runs on the folder a place just
    // picked is taking over from.
    if (!AzioneAttiva()) {
        Beep();
        if (!luogoAtteso_.isEmpty())
            segnalazione_->setText(settings_.LeggoTesto("ERRORI", "LUOGO_IN_ATTESA").arg(luogoAtteso_));
        disco_->setFocus();
        return {};
    }
    const QString testo = nomeFileS_ ? nomeFileS_->text().trimmed() : percorso_.trimmed();
    if (testo.isEmpty()) {
        Beep();
        directory_->setFocus();
        return {};
    }
    const QString cartella = senzaBarraFinale(QDir(testo).absolutePath());
    // The archives must not be backed up onto themselves, nor restored from themselves: neither
    // the chosen folder nor the folder the run writes in or reads from there may be one of the
    // program's own folders or lie in one.
    if (ReachesProgramFolder(cartella, cartellaCopie_, settings_.PercorsoProgramma, disk_)) {
        Beep();
        messaggi_.showNotice(settings_.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA"), PulsantiOK + IconaEsclamazione);
        directory_->setFocus();
        return {};
    }
    return cartella;
}

void FinestraCopie::Stato(const QString& testo)
{
    segnalazione_->setText(testo);
}

QString FinestraCopie::Testo(const char* chiave) const
{
    return settings_.LeggoTesto(objectName(), QString::fromLatin1(chiave));
}

namespace {

// When the claim that keeps the run out was last renewed, by the medium's clock, as a sentence of
// its own after the busy text (or that its time is ahead of that clock, so its age is unknown);
// nothing where that clock could not be read.
QString rinnovata(const ProgramSettings& settings, const ClaimHolder& chi)
{
    if (chi.aheadOfMedium)
        return QLatin1Char(' ') + settings.LeggoTesto("ERRORI", "PRESA_AVANTI");
    if (!chi.renewedAgo)
        return {};
    // "Less than a minute" stands for every claim renewedLately() takes for a live run's.
    static_assert(2 * MediumClaim::RenewEvery <= std::chrono::minutes(1));
    if (chi.renewedLately())
        return QLatin1Char(' ') + settings.LeggoTesto("ERRORI", "PRESA_RINNOVATA_ORA");
    const auto minuti = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::minutes>(*chi.renewedAgo).count());
    return QLatin1Char(' ') + (minuti == 1 ? settings.LeggoTesto("ERRORI", "PRESA_RINNOVATA_MINUTO")
                                           : settings.LeggoTesto("ERRORI", "PRESA_RINNOVATA_MINUTI").arg(minuti));
}

} // namespace

QString FinestraCopie::TestoFallimento(int classe, const char* chiaveFinestra,
                                       const std::optional<Occupante>& occupante) const
{
    // Who holds the folder, as its claim says: what the claim leaves out is said unknown.
    const auto nomino = [&](const QString& testo) {
        const QString ignoto = settings_.LeggoTesto("ERRORI", "OCCUPANTE_IGNOTO");
        const auto noto = [&ignoto](const QString& s) { return s.trimmed().isEmpty() ? ignoto : s.trimmed(); };
        const ClaimHolder chi = occupante ? occupante->chi : ClaimHolder{};
        const QString quando = chi.began.isValid()
                                   ? chi.began.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                   : ignoto;
        return testo.arg(noto(chi.computer), noto(chi.account), quando);
    };
    if (classe == ClasseOccupato) {
        const bool backup = !occupante || occupante->chi.backup;
        // The installer's own program on this computer is never called another installation.
        const bool qui = occupante && occupante->chi.thisComputer;
        const QString testo = backup ? (qui ? settings_.LeggoTesto("ERRORI", "SUPPORTO_OCCUPATO_QUI")
                                            : settings_.LeggoTesto("ERRORI", "SUPPORTO_OCCUPATO"))
                                     : (qui ? settings_.LeggoTesto("ERRORI", "SUPPORTO_LETTO_QUI")
                                            : settings_.LeggoTesto("ERRORI", "SUPPORTO_LETTO"));
        return nomino(testo) +
               rinnovata(settings_, occupante ? occupante->chi : ClaimHolder{});
    }
    // A backup's window words its failures as a backup's, every other as a reader's.
    const bool copia = azione_->objectName() == QLatin1String("Salva");
    if (classe == ClassePresaPersa && occupante)
        return nomino(settings_.LeggoTesto("ERRORI", copia ? "PRESA_PERSA_DA" : "PRESA_PERSA_DA_LETTURA"));
    const QString testo = TestoClasse(settings_, classe, copia, occupante ? occupante->voce : QString());
    return testo.isEmpty() ? Testo(chiaveFinestra) : testo;
}

void FinestraCopie::Eseguo(const std::function<std::optional<Occupante>()>& corsa)
{
    const std::optional<Occupante> occupante = corsa();
    // A claim that names no computer (still being written) is not known to be another's; one
    // renewed lately by the medium's clock is a live run's, as the busy text says. A run that
    // took the folder from this one has just been working there. One of this computer's is
    // asked about only once the medium's clock shows it unrenewed (its run may be stuck on a
    // medium that stopped answering) or cannot date it: a run of its own is renewed every
    // RenewEvery.
    if (!occupante || occupante->subentrato || occupante->chi.computer.isEmpty() || occupante->chi.renewedLately())
        return;
    if (occupante->chi.thisComputer && !occupante->chi.aheadOfMedium && !occupante->chi.renewedAgo)
        return;
    const QString occupato = TestoFallimento(ClasseOccupato, "", occupante);
    const QString domanda = occupato + QStringLiteral("\n\n") + settings_.LeggoTesto("ERRORI", "TOLGO_OCCUPAZIONE");
    if (messaggi_.showNotice(domanda, PulsantiSiNo + IconaDomanda) != RispostaSi)
        return;
    if (!MediumClaim::Clear(occupante->cartella, occupante->chi)) {
        Beep();
        Stato(occupato + QLatin1Char('\n') + settings_.LeggoTesto("ERRORI", "OCCUPAZIONE_NON_TOLTA"));
        return;
    }
    corsa();
}

bool PremoTasto(QKeyEvent* evento, QWidget* finestra, QPushButton* azione, QPushButton* esci, int tastoAzione)
{
    // Enter left over by the folder tree, the place list or the card list presses nothing:
    // only a button answers Enter, when it has the focus itself.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        return true;
    if (evento->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    QPushButton* tasto = evento->key() == tastoAzione ? azione : evento->key() == Qt::Key_Escape ? esci : nullptr;
    if (!tasto)
        return false;
    if (tasto->isEnabled() && finestra->isEnabled())
        tasto->click();
    return true;
}

QString FinestraCopie::TestoEsito(const EsitoArchivi& esito, const char* riuscito, const char* nessuna,
                                  const char* fallito) const
{
    QString testo = !esito.ok            ? TestoFallimento(esito.classe, fallito, esito.occupante)
                    : esito.ripristinato ? Testo(riuscito)
                                         : Testo(nessuna);
    if (esito.nonRipristinate > 0)
        testo += QLatin1Char('\n') +
                 settings_.LeggoTesto("ERRORI", "SCHEDE_NON_RIPRISTINATE").arg(esito.nonRipristinate);
    return TestoConTenuti(settings_, TestoConRifiutate(settings_, testo, esito), esito.tenuti);
}

void FinestraCopie::keyPressEvent(QKeyEvent* evento)
{
    if (!PremoTasto(evento, this, azione_, esci_))
        QDialog::keyPressEvent(evento);
}

void FinestraCopie::closeEvent(QCloseEvent* evento)
{
    // Not while a run is copying.
    if (evento->spontaneous() && !isEnabled()) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

bool FinestraCopie::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (oggetto == nomeFileS_ && nomeFileS_) {
        if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
            const QString t = nomeFileS_->text().trimmed();
            if (t != nomeFileS_->text())
                nomeFileS_->setText(t);
        } else if (evento->type() == QEvent::KeyPress) {
            auto* tasto = static_cast<QKeyEvent*>(evento);
            if (tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            const QString t = tasto->text();
            // Letters, digits and the folder separator; editing keys pass.
            if (t.size() == 1 && t[0].isPrint()) {
                const QChar c = t[0];
                const bool ammesso = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                     (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                     (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/');
                if (!ammesso)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

} // namespace torvex
