/*
 * Windows that back up and restore the vehicle card archives: whole (Salvat, Ripri) or chosen
 * cards (SalvatP, RipriP). A Salvat or Ripri run may cover both kinds, EEPROM first and then DATI,
 * under one claim on the folder. sommo merges the EsitoArchivi of each pass into one.
 * CopiaParziale keeps two parallel lists: the visible lines and a hidden list holding each line's
 * key at the same row. ChiaviScelte turns the selected rows into keys. SalvatP lists the working
 * archive; RipriP reads the backup's copy off the GUI thread whenever the folder changes and keeps
 * its path in dbElenco_.
 */
#include "archive/CopieSchede.h"

#include "archive/AltroF.h"
#include "archive/CopieArchivio.h"
#include "archive/VistaScheda.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/ProgramSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

// The kinds of one run: 1 or 2 alone, anything else both, EEPROM first.
QList<int> tipiDelGiro(int tipoArchivio)
{
    // For example, TabellaDATI gives {TabellaDATI}. Any other value, one outside both kinds
    // included, gives {TabellaEEPROM, TabellaDATI}.
    if (tipoArchivio == TabellaEEPROM || tipoArchivio == TabellaDATI)
        return {tipoArchivio};
    return {TabellaEEPROM, TabellaDATI};
}

// The results of the passes of one run, as one.
void sommo(EsitoArchivi& totale, const EsitoArchivi& passo)
{
    // The run is ok only while every pass is.
    totale.ok = totale.ok && passo.ok;
    if (!passo.ok) {
        // A failing pass overwrites the class and occupant, so the latest failure is the one
        // reported.
        totale.classe = passo.classe;
        totale.occupante = passo.occupante;
    }
    totale.ripristinato = totale.ripristinato || passo.ripristinato;
    // Counts and kept files accumulate. For example, a first pass with 0 not restored and a
    // failing second pass with 3 give ok false and 3.
    totale.nonRipristinate += passo.nonRipristinate;
    totale.rifiutate += passo.rifiutate;
    totale.tenuti += passo.tenuti;
}

} // namespace

Salvat::Salvat(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
               const DiskView& disco, QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, QStringLiteral("Salvat"), QStringLiteral("Salva"), true,
                    ArchivesFolderName, disco, parent)
    , tipoArchivio_(tipoArchivio)
{
    Labsalva()->setText(Testo("LABSALVA"));
    connect(Azione(), &QPushButton::clicked, this, &Salvat::Salva_Click);
    // The folder shown at first is the program's own.
    ImpostoCartella(settings_.PercorsoProgramma);
}

void Salvat::Salva_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString dest = CartellaScelta();
    if (dest.isEmpty())
        return;
    Eseguo([&] {
        // Set before Occupato, so the status shows while the run holds the window.
        Stato(Testo("SEGNALAZIONE_1"));
        EsitoArchivi esito;
        {
            Occupato occupato(this);
            QCoreApplication::processEvents();
            // One claim for both kinds: the second pass is never refused once the first has
            // replaced the medium's cards.
            const std::optional<PresaCartella> presa =
                PresaArchivi(settings_.PercorsoProgramma, dest, MediumClaim::Kind::Exclusive);
            // Without a claim the run is not ok and no pass runs; the result carries no class.
            esito.ok = presa.has_value();
            for (int tipo : tipiDelGiro(tipoArchivio_)) {
                // A failed first pass means the second kind is never attempted.
                if (!esito.ok)
                    break;
                // nullptr means no key filter: every card of the kind is saved.
                sommo(esito, SalvoArchivio(settings_.PercorsoProgramma, dest, tipo, nullptr, *presa));
            }
        }
        Beep();
        Stato(TestoEsito(esito, "SEGNALAZIONE_2", "SEGNALAZIONE_2", "SEGNALAZIONE_3"));
        return esito.occupante;
    });
}

Ripri::Ripri(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
             const DiskView& disco, QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, QStringLiteral("Ripri"), QStringLiteral("Ripristina"), false,
                    ArchivesFolderName, disco, parent)
    , tipoArchivio_(tipoArchivio)
{
    Labsalva()->setText(Testo("LABSALVA"));
    // The card view's caption comes from the SalvatP section.
    scheda_ = new VistaScheda(settings_, settings_.LeggoTesto("SalvatP", "SCHEDA.CAPTION"), this);
    Corpo()->addWidget(scheda_);
    Corpo()->addStretch();
    connect(Azione(), &QPushButton::clicked, this, &Ripri::Ripristina_Click);
    ImpostoCartella(settings_.PercorsoProgramma);
}

void Ripri::Ripristina_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString src = CartellaScelta();
    if (src.isEmpty())
        return;
    Eseguo([&] {
        EsitoArchivi esito;
        // A kind of both whose backup the folder does not hold: the other's restore is not all.
        int senzaCopia = 0;
        {
            Occupato occupato(this);
            AgganciRipristino agganci;
            // Each card is shown as the restore reaches it. Before asking for another file, the
            // window beeps.
            agganci.MostroScheda = [this](const SchedaVeicolo& s) { scheda_->Mostro(s); };
            agganci.ChiedoAltroFile = [this](SchedaVeicolo& s, QString& file,
                                             const std::function<bool(const QString&)>& usato) {
                Beep();
                return ChiedoAltroFile(settings_, s, file, usato, this);
            };
            // One claim for both kinds: no backup replaces the medium's cards between the passes.
            const std::optional<PresaCartella> presa =
                PresaArchivi(settings_.PercorsoProgramma, src, MediumClaim::Kind::Shared);
            esito.ok = presa.has_value();
            // Without a claim there are no passes, and the run stays not ok.
            const QList<int> tipi = presa ? tipiDelGiro(tipoArchivio_) : QList<int>();
            // The cards of the passes after the first, counted before it: a pass that stops the
            // run leaves them not restored, and a medium pulled out would no longer say how many.
            QList<int> dopo(tipi.size(), 0);
            // dopo[0] stays 0. The counting stops once the claim no longer holds. For example,
            // tipi {EEPROM, DATI} with 12 DATI cards on the medium gives dopo {0, 12}.
            for (qsizetype i = 1; i < tipi.size() && presa->consente(); ++i)
                dopo[i] = CountBackupCards(src, tipi[i]);
            for (qsizetype i = 0; i < tipi.size(); ++i) {
                Stato(Testo("SEGNALAZIONE_1"));
                QCoreApplication::processEvents();
                // Both passes count: cards restored by the first are reported even when the
                // second finds nothing to restore.
                const EsitoArchivi passo =
                    RipristinoArchivio(settings_.PercorsoProgramma, src, tipi[i], nullptr, agganci, *presa);
                // Only a two-kind run records the kind the folder lacks; a single-kind run reports
                // its own result.
                if (passo.senzaCopia && tipi.size() > 1)
                    senzaCopia = tipi[i];
                sommo(esito, passo);
                if (!esito.ok) {
                    // With dopo {0, 12}, an EEPROM pass that fails adds 12 cards not restored.
                    for (qsizetype j = i + 1; j < tipi.size(); ++j)
                        esito.nonRipristinate += dopo[j];
                    break;
                }
            }
        }
        Beep();
        // A missing DATI backup gives SEGNALAZIONE_5 and a missing EEPROM backup SEGNALAZIONE_6;
        // otherwise the plain success text is used.
        const char* riuscito = senzaCopia == TabellaDATI    ? "SEGNALAZIONE_5"
                               : senzaCopia == TabellaEEPROM ? "SEGNALAZIONE_6"
                                                             : "SEGNALAZIONE_2";
        Stato(TestoEsito(esito, riuscito, "SEGNALAZIONE_4", "SEGNALAZIONE_3"));
        return esito.occupante;
    });
}

} // namespace torvex

namespace torvex {

CopiaParziale::CopiaParziale(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati,
                             const QString& nome, const QString& azione, bool conNome, int tipoArchivio,
                             const DiskView& disco, QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, nome, azione, conNome, ArchivesFolderName, disco, parent)
    , tipoArchivio_(tipoArchivio)
{
    Labsalva()->setText(Testo("LABSALVA.0"));
    labsalva1_ = new QLabel(Testo("LABSALVA.1"), this);
    labsalva1_->setObjectName(QStringLiteral("Labsalva_1"));
    elencoEsi_ = ElencoScelte(this);
    nomeEsi_ = new QListWidget(this);
    nomeEsi_->setObjectName(QStringLiteral("NomeEsi"));
    // The hidden list holds each visible line's key at the same row.
    nomeEsi_->setVisible(false);
    auto* tipi = new QHBoxLayout;
    const std::array<const char*, 3> didascalie{"AFTM", "S_OEM", "OEM"};
    // Three boxes, TipoFS_0 to TipoFS_2, all checked at first. A click re-lists through Rielenco
    // and empties the card, which may no longer be listed.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(didascalie[size_t(i)]), this);
        box->setObjectName(QStringLiteral("TipoFS_%1").arg(i));
        box->setChecked(true);
        connect(box, &QCheckBox::clicked, this, [this] {
            Rielenco();
            scheda_->Pulisco();
        });
        tipi->addWidget(box);
        tipoFS_[size_t(i)] = box;
    }
    tipi->addStretch();
    scheda_ = new VistaScheda(settings_, Testo("SCHEDA.CAPTION"), this);
    Corpo()->addWidget(labsalva1_);
    Corpo()->addWidget(elencoEsi_, 1);
    Corpo()->addLayout(tipi);
    Corpo()->addWidget(scheda_);
    connect(elencoEsi_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* voce) { ElencoEsi_Click(elencoEsi_->row(voce)); });
}

QString CopiaParziale::Elenco()
{
    // Both lists are emptied first, so a failed load leaves nothing stale to choose.
    elencoEsi_->clear();
    nomeEsi_->clear();
    const QString db = DatabaseElenco();
    // No database, or a kind outside TabellaEEPROM..TabellaDATI, gives empty lists and an empty
    // result.
    if (db.isEmpty() || tipoArchivio_ < TabellaEEPROM || tipoArchivio_ > TabellaDATI)
        return {};
    QStringList elenco, chiavi;
    const QString esito = CaricoListaArchivio(elenco, chiavi, tipoArchivio_, db, settings_);
    elencoEsi_->addItems(elenco);
    nomeEsi_->addItems(chiavi);
    // Returns whatever text CaricoListaArchivio gives back.
    return esito;
}

void CopiaParziale::Riempio(const QStringList& elenco, const QStringList& chiavi)
{
    // Both lists change together so that rows keep matching.
    elencoEsi_->clear();
    nomeEsi_->clear();
    elencoEsi_->addItems(elenco);
    nomeEsi_->addItems(chiavi);
}

QStringList CopiaParziale::ChiaviScelte() const
{
    QStringList chiavi;
    // Bounded by both counts, so lists of different lengths never index past the shorter.
    for (int i = 0; i < elencoEsi_->count() && i < nomeEsi_->count(); ++i) {
        if (elencoEsi_->item(i)->isSelected())
            chiavi << nomeEsi_->item(i)->text();
    }
    return chiavi;
}

void CopiaParziale::ElencoEsi_Click(int riga)
{
    // The row must exist in both lists.
    if (riga < 0 || riga >= elencoEsi_->count() || riga >= nomeEsi_->count())
        return;
    if (!elencoEsi_->item(riga)->isSelected()) {
        scheda_->Pulisco();
        return;
    }
    const QString chiave = nomeEsi_->item(riga)->text();
    // The database is opened on each click; a failure leaves the card shown as it was.
    ArchiveConnection c(DatabaseElenco());
    if (!c.open())
        return;
    TabellaSchede tabella(c, tipoArchivio_);
    // The key is split into brand, model and file; brand and model are trimmed and upper-cased. A
    // card not found leaves the view as it was.
    const auto s = tabella.cerco(marcaDaChiave(chiave).trimmed().toUpper(), modelloDaChiave(chiave).trimmed().toUpper(),
                                 fileDaChiave(chiave));
    if (s)
        scheda_->Mostro(*s);
}

SalvatP::SalvatP(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
                 const DiskView& disco, QWidget* parent)
    : CopiaParziale(settings, messaggi, timeOutDati, QStringLiteral("SalvatP"), QStringLiteral("Salva"), true,
                    tipoArchivio, disco, parent)
{
    connect(Azione(), &QPushButton::clicked, this, &SalvatP::Salva_Click);
    ImpostoCartella(settings_.PercorsoProgramma);
    // The working archive is listed once, since it does not depend on the chosen folder.
    Elenco();
}

QString SalvatP::DatabaseElenco() const
{
    // The working archive lies under ARCHIVI in the program's files.
    return settings_.file(QStringLiteral("ARCHIVI/") + nomiArchivio(tipoArchivio_).archivio);
}

void SalvatP::Salva_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString dest = CartellaScelta();
    if (dest.isEmpty())
        return;
    if (ElencoEsi()->count() == 0) {
        Beep();
        // An empty list gets a text that depends on the kind: SEGNALAZIONE_2 for DATI,
        // SEGNALAZIONE_1 otherwise.
        Stato(Testo(tipoArchivio_ == TabellaDATI ? "SEGNALAZIONE_2" : "SEGNALAZIONE_1"));
        return;
    }
    const QStringList chiavi = ChiaviScelte();
    if (chiavi.isEmpty()) {
        Beep();
        Stato(Testo("SEGNALAZIONE_4"));
        return;
    }
    Eseguo([&] {
        EsitoArchivi esito;
        {
            Occupato occupato(this);
            Stato(Testo("SEGNALAZIONE_3"));
            QCoreApplication::processEvents();
            // Only the chosen keys are saved.
            esito = SalvoArchivio(settings_.PercorsoProgramma, dest, tipoArchivio_, &chiavi);
        }
        Beep();
        Stato(TestoEsito(esito, "SEGNALAZIONE_5", "SEGNALAZIONE_5", "SEGNALAZIONE_6"));
        return esito.occupante;
    });
}

RipriP::RipriP(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
               const DiskView& disco, QWidget* parent)
    : CopiaParziale(settings, messaggi, timeOutDati, QStringLiteral("RipriP"), QStringLiteral("Ripristina"), false,
                    tipoArchivio, disco, parent)
{
    connect(Azione(), &QPushButton::clicked, this, &RipriP::Ripristina_Click);
    // Each folder change re-reads the backup's card list.
    connect(this, &FinestraCopie::CartellaCambiata, this, &RipriP::Directory_Change);
    ImpostoCartella(settings_.PercorsoProgramma);
}

QString RipriP::DatabaseElenco() const
{
    // Empty until a read of the current folder has finished; ElencoEsi_Click's connection then
    // fails and shows nothing.
    return dbElenco_;
}

namespace {

struct SchedeLette {
    QString db;
    QStringList elenco;
    QStringList chiavi;
    bool ok = false;
};

} // namespace

void RipriP::Directory_Change()
{
    // Nothing of the folder left is shown, nor taken, while the new one is read.
    dbElenco_.clear();
    Riempio({}, {});
    // Copied so the worker lambda does not read the window.
    const int tipo = tipoArchivio_;
    LeggoCartella<SchedeLette>(
        [tipo](const DiskView& d, const QString& cartella) {
            SchedeLette letto;
            // A folder the DiskView does not know gives an empty result, which leaves the status
            // untouched.
            if (!d.folder(cartella))
                return letto;
            // The backup's copy of the archive, under ARCHIVI in the chosen folder.
            const QString db = PercorsoSulDisco(cartella + QStringLiteral("/ARCHIVI/") + nomiArchivio(tipo).copia);
            if (!QFileInfo(db).isFile())
                return letto;
            // db is set even when the read fails, so that the failure shows as ERRORE_1 below.
            letto.db = db;
            letto.ok = LeggoListaArchivio(letto.elenco, letto.chiavi, tipo, db);
            return letto;
        },
        [this](SchedeLette letto) {
            dbElenco_ = letto.db;
            Riempio(letto.elenco, letto.chiavi);
            // With no backup copy the status is left as it was; a read that failed shows ERRORE_1,
            // and a good read clears the status.
            if (!letto.db.isEmpty())
                Stato(letto.ok ? QString() : settings_.LeggoTesto("ERRORI", "ERRORE_1"));
        });
}

void RipriP::Ripristina_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    const QString src = CartellaScelta();
    if (src.isEmpty())
        return;
    const QStringList chiavi = ChiaviScelte();
    if (chiavi.isEmpty()) {
        Stato(Testo("SEGNALAZIONE_5"));
        return;
    }
    Eseguo([&] {
        EsitoArchivi esito;
        {
            Occupato occupato(this);
            // The copy is checked again at the click. A missing file fails the run with no class,
            // giving the plain failure text.
            if (!QFileInfo(PercorsoSulDisco(src + QStringLiteral("/ARCHIVI/") + nomiArchivio(tipoArchivio_).copia))
                     .isFile()) {
                esito.ok = false;
            } else {
                Stato(Testo("SEGNALAZIONE_1"));
                QCoreApplication::processEvents();
                AgganciRipristino agganci;
                agganci.MostroScheda = [this](const SchedaVeicolo& s) { Scheda()->Mostro(s); };
                agganci.ChiedoAltroFile = [this](SchedaVeicolo& s, QString& file,
                                                 const std::function<bool(const QString&)>& usato) {
                    Beep();
                    return ChiedoAltroFile(settings_, s, file, usato, this);
                };
                esito = RipristinoArchivio(settings_.PercorsoProgramma, src, tipoArchivio_, &chiavi, agganci);
            }
        }
        Beep();
        Stato(TestoEsito(esito, "SEGNALAZIONE_2", "SEGNALAZIONE_4", "SEGNALAZIONE_3"));
        return esito.occupante;
    });
}

} // namespace torvex
