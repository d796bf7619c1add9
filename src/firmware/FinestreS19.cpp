/*
 * Qt windows over the firmware archive. SchedaS19 is a group box with two plain-text labels,
 * version and notes. ProgFlash, CancFileS and CopieS19 each fill a list of entry names with
 * CaricoListaS19. Each shows an entry in its SchedaS19 by opening an ArchiveConnection and looking
 * the name up with TabellaS19::cerco. ProgFlash passes the chosen name to a ScaricoFirmware and
 * uses the hooks it sets to disable itself while the download runs. CancFileS deletes the chosen
 * entries one at a time and then reloads its list, while CopieS19 runs SalvoS19 or AggiornoS19
 * inside Eseguo, depending on its salvo flag, and puts the outcome in its status line.
 */
#include "firmware/FinestreS19.h"

#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "firmware/ArchivioS19.h"
#include "firmware/ScaricoFirmware.h"
#include "link/Link.h"

#include <QCloseEvent>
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

// Replaces every item, so any selection is lost; an empty list empties the widget.
void riempio(QListWidget* elenco, const QStringList& nomi)
{
    elenco->clear();
    elenco->addItems(nomi);
}

// The entry clicked shown from the database at percorsoDb, or the card emptied.
void mostroVoce(SchedaS19* scheda, QListWidgetItem* voce, const QString& percorsoDb)
{
    // A click on a selected item deselects it, so an item that is no longer selected empties the
    // card instead of showing the entry.
    if (!voce->isSelected()) {
        scheda->Pulisco();
        return;
    }
    ArchiveConnection c(percorsoDb);
    // When the database cannot be opened or the name is not found, the card keeps whatever it
    // showed before.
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
    // Row 0 is the version and row 1 the notes; the keys are read from the ProgFlash section
    // whichever window holds the card.
    const std::array<const char*, 2> chiavi{"LABSCHEDA.0", "LABSCHEDA.1"};
    for (int i = 0; i < 2; ++i) {
        auto* etichetta =
            new QLabel(settings.LeggoTesto(QStringLiteral("ProgFlash"), QString::fromLatin1(chiavi[size_t(i)])), this);
        etichetta->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        auto* valore = new QLabel(this);
        valore->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        valore->setFrameShape(QFrame::StyledPanel);
        // Plain text, so a record's version or notes are never taken as rich-text markup.
        valore->setTextFormat(Qt::PlainText);
        valore->setWordWrap(true);
        valore->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        valore->setMinimumWidth(220);
        griglia->addWidget(etichetta, i, 0, Qt::AlignTop);
        griglia->addWidget(valore, i, 1);
        (i == 0 ? versione_ : note_) = valore;
    }
    // The version is one short line; the notes take the height left.
    versione_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only row 1 stretches, so the notes label grows with the window and the version keeps its
    // height.
    griglia->setRowStretch(1, 1);
}

void SchedaS19::Mostro(const VoceS19& v)
{
    // A null field (NULL in the table) shows as an empty label.
    versione_->setText(v.VERSIONE);
    note_->setText(v.NOTE);
}

void SchedaS19::Pulisco()
{
    versione_->clear();
    note_->clear();
}

// ---- download --------------------------------------------------------------------------------

ProgFlash::ProgFlash(const ProgramSettings& settings, Link& link, MessageBox& messaggi,
                     std::function<void(const QString& titolo, const QString& testo)> messaggioSistema,
                     QWidget* parent)
    : FinestraCancellazione(settings, &link.TimeOutDati, QStringLiteral("ProgFlash"), new SchedaS19(settings, nullptr),
                            parent)
    , link_(link)
    , messaggi_(messaggi)
    , scarico_(std::make_unique<ScaricoFirmware>(settings, link))
{
    // The card was handed to the base class without a parent and is found here among the window's
    // children.
    scheda_ = findChild<SchedaS19*>();
    Salva()->setText(settings_.LeggoTesto("TASTI", "TASTOPROG.0"));
    // Single selection, so the first selected item in Salva_Click is the only one.
    ElencoEsi()->setSelectionMode(QAbstractItemView::SingleSelection);
    // The frame always shows the chosen entry, however it was chosen: the download decides
    // from the version shown whether the unit must be asked first.
    connect(ElencoEsi(), &QListWidget::itemSelectionChanged, this, [this] {
        // Reads the record again on every selection change; no selection, a database that will not
        // open, or a name not found all empty the card.
        const auto scelte = ElencoEsi()->selectedItems();
        std::optional<VoceS19> voce;
        if (!scelte.isEmpty()) {
            ArchiveConnection c(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
            if (c.open())
                voce = TabellaS19(c).cerco(scelte.first()->text());
        }
        if (voce)
            scheda_->Mostro(*voce);
        else
            scheda_->Pulisco();
    });
    connect(Salva(), &QPushButton::clicked, this, &ProgFlash::Salva_Click);

    scarico_->Finestra = this;
    scarico_->Segnalazione = [this](const QString& testo) { Segnalazione()->setText(testo); };
    // The window is disabled for the whole download; closeEvent uses that to recognise a download
    // in progress.
    scarico_->Inizio = [this] {
        LascioAvviso(*this, {});
        setEnabled(false);
    };
    scarico_->Termine = [this](ScaricoFirmware::Fine fine) {
        // A download cut short is said again should the program close the window first.
        LascioAvviso(*this, scarico_->FirmwareDaRifare() ? Segnalazione()->text() : QString());
        setEnabled(true);
        // After a completed download Salva stays disabled; nothing in this window enables it
        // again.
        if (fine == ScaricoFirmware::Fine::Completata)
            Salva()->setEnabled(false);
        // Focus moves to Esci unless the download was interrupted.
        if (fine != ScaricoFirmware::Fine::Interrotta)
            Esci()->setFocus();
    };
    // The system message callback is moved into the downloader, so the constructor argument is
    // empty afterwards.
    scarico_->ErroreUnita = std::move(messaggioSistema);
    scarico_->Avviso = [this](const QString& testo) { LascioAvviso(*this, testo); };
    riempio(ElencoEsi(), CaricoListaS19(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))));
}

ProgFlash::~ProgFlash() = default;

QPushButton* ProgFlash::Esci() const
{
    // Found by object name on every call.
    return findChild<QPushButton*>(QStringLiteral("Esci"));
}

QString ProgFlash::Testo(const char* chiave) const
{
    // Texts come from the settings section named after the window's object name.
    return settings_.LeggoTesto(objectName(), QString::fromLatin1(chiave));
}

void ProgFlash::Salva_Click()
{
    if (ElencoEsi()->count() == 0 || ElencoEsi()->selectedItems().isEmpty()) {
        Beep();
        // An empty list gives SEGNALAZIONE_1; a list with nothing selected gives SEGNALAZIONE_2.
        Segnalazione()->setText(Testo(ElencoEsi()->count() == 0 ? "SEGNALAZIONE_1" : "SEGNALAZIONE_2"));
        return;
    }
    // When the link refuses the operation, nothing is downloaded and nothing more is shown here.
    if (link_.RifiutoOperazione(Codice::ProgrammazioneFirmware))
        return;
    // A unit older than 01.04 taking a newer version counts as not programmed afterwards: the
    // installer is asked, and the unit's programmed marker is cleared first.
    bool azzeroMarcatore = false;
    // The version is read off the card, which the selection handler keeps in step with the chosen
    // entry.
    if (link_.Stato.FirmwareVecchio && !VersioneVecchia(scheda_->Inf_Scheda(0)->text())) {
        Beep();
        // Any answer other than yes ends here without a download.
        if (messaggi_.MostroMessaggio(Testo("SEGNALAZIONE_12"), PulsantiSiNo + IconaDomanda,
                                      settings_.LeggoTesto("ERRORI", "TITOLO_2"), 4) != RispostaSi)
            return;
        azzeroMarcatore = true;
    }
    // The name is trimmed before it reaches the downloader.
    scarico_->Avvio(ElencoEsi()->selectedItems().first()->text().trimmed(), azzeroMarcatore);
}

void ProgFlash::closeEvent(QCloseEvent* evento)
{
    // The close box does nothing while the unit is being written.
    if (evento->spontaneous() && !isEnabled()) {
        // Only a close from the window system is ignored; a close called by the program still goes
        // through.
        evento->ignore();
        return;
    }
    FinestraCancellazione::closeEvent(evento);
}

// ---- deletion -------------------------------------------------------------------------------

CancFileS::CancFileS(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, QWidget* parent)
    : FinestraCancellazione(settings, timeOutDati, QStringLiteral("CancFileS"), new SchedaS19(settings, nullptr), parent)
    , messaggi_(messaggi)
{
    scheda_ = findChild<SchedaS19*>();
    connect(Salva(), &QPushButton::clicked, this, &CancFileS::Salva_Click);
    // In this window only a click updates the card; a selection made from the keyboard does not.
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
    // Lives to the end of the method, beyond the busy block below.
    FermoTimeOut fermo(timeOutDati_);
    bool riuscito = true;
    {
        // The busy state ends with this block, before the list is reloaded and the result is
        // shown.
        Occupato occupato(this);
        ArchiveConnection archivio(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
        // A database that will not open, or the first failed deletion, stops the loop; the
        // remaining entries are left as they were.
        riuscito = archivio.open();
        for (const QString& nome : VociScelte(ElencoEsi())) {
            if (!riuscito)
                break;
            TabellaS19 tabella(archivio);
            const auto voce = tabella.cerco(nome);
            // An entry that has vanished since the list was loaded is skipped and does not count
            // as a failure.
            if (!voce)
                continue;
            scheda_->Mostro(*voce);
            Segnalazione()->setText(Testo("SEGNALAZIONE_3") + nome + QLatin1Char(')'));
            // Lets the card and the message repaint before the deletion blocks the event loop.
            QCoreApplication::processEvents();
            riuscito = CancelloVoceS19(archivio, settings_.PercorsoProgramma, nome);
        }
    }
    Beep();
    // Reloaded from the database, so deleted entries disappear and entries that could not go stay
    // listed.
    riempio(ElencoEsi(), CaricoListaS19(settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))));
    scheda_->Pulisco();
    // An entry kept because it could not go must not be reported deleted.
    const QString fallita = settings_.LeggoTesto("ERRORI", "CANCELLAZIONE_S19_FALLITA");
    Segnalazione()->setText(riuscito ? Testo("SEGNALAZIONE_4") : fallita);
    if (!riuscito)
        messaggi_.showNotice(fallita, PulsantiOK + IconaEsclamazione);
}

// ---- backup and update ----------------------------------------------------------------------

CopieS19::CopieS19(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, bool salvo,
                   const DiskView& disco, QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, salvo ? QStringLiteral("SalvatF") : QStringLiteral("RipriF"),
                    salvo ? QStringLiteral("Salva") : QStringLiteral("Ripristina"), salvo, SoftwareFolderName, disco,
                    parent)
    , salvo_(salvo)
{
    Labsalva()->setText(Testo("LABSALVA.0"));
    if (!salvo_)
        Azione()->setText(settings_.LeggoTesto("TASTI", "AGGIORNA.0"));
    // The list takes the stretch of the body and the card keeps its natural width.
    elencoEsi_ = ElencoScelte(this);
    scheda_ = new SchedaS19(settings_, this);
    Corpo()->addWidget(elencoEsi_, 1);
    Corpo()->addWidget(scheda_);
    connect(elencoEsi_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* voce) { mostroVoce(scheda_, voce, DatabaseElenco()); });
    connect(Azione(), &QPushButton::clicked, this, &CopieS19::Azione_Click);
    if (!salvo_) {
        // The archive of the folder the tree is on, read off the GUI thread; meanwhile nothing
        // of the folder left is shown, nor taken.
        connect(this, &FinestraCopie::CartellaCambiata, this, [this] {
            // Cleared before the new folder is read, so no entry or database path of the previous
            // folder can be used while the read is running.
            dbElenco_.clear();
            riempio(elencoEsi_, QStringList());
            scheda_->Pulisco();
            // The first function runs away from the GUI thread and the second receives its result.
            LeggoCartella<std::pair<QString, QStringList>>(
                [](const DiskView& d, const QString& cartella) {
                    // A folder the disk view cannot find gives an empty path and an empty list.
                    if (!d.folder(cartella))
                        return std::pair<QString, QStringList>();
                    const QString db = PercorsoSulDisco(cartella + QStringLiteral("/SOFTWARE/DBS19.MDB"));
                    // The backup database must be a regular file; otherwise the list stays empty.
                    return QFileInfo(db).isFile() ? std::pair(db, CaricoListaS19(db))
                                                  : std::pair<QString, QStringList>();
                },
                [this](std::pair<QString, QStringList> letto) {
                    dbElenco_ = letto.first;
                    riempio(elencoEsi_, letto.second);
                });
        });
    }
    ImpostoCartella(settings_.PercorsoProgramma);
    // In backup mode the list comes once from the program's own archive.
    if (salvo_)
        riempio(elencoEsi_, CaricoListaS19(DatabaseElenco()));
}

QString CopieS19::DatabaseElenco() const
{
    // In backup mode this is the program's archive; in update mode it is the backup database found
    // by the folder reader, and empty until the read ends.
    if (salvo_)
        return settings_.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"));
    return dbElenco_;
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
    // Without a chosen folder nothing happens and nothing is reported.
    if (dest.isEmpty())
        return;
    if (elencoEsi_->count() == 0 || VociScelte(elencoEsi_).isEmpty()) {
        Beep();
        Stato(Testo(elencoEsi_->count() == 0 ? "SEGNALAZIONE_1" : "SEGNALAZIONE_2"));
        return;
    }
    FermoTimeOut fermo(timeOutDati_);
    Eseguo([&] {
        EsitoCopia esito;
        {
            Stato(Testo("SEGNALAZIONE_3"));
            Occupato occupato(this);
            // Lets the status text show before SalvoS19 blocks.
            QCoreApplication::processEvents();
            esito = SalvoS19(settings_.PercorsoProgramma, dest, VociScelte(elencoEsi_));
        }
        Beep();
        // With an entry left out, the chosen entries have not all been backed up.
        const QString testo = !esito.ok ? TestoFallimento(esito.classe, "SEGNALAZIONE_5", esito.occupante)
                              : esito.escluse.isEmpty() ? Testo("SEGNALAZIONE_4")
                                                        : Testo("SEGNALAZIONE_6");
        // The excluded entries are added to the text, and then whatever esito.tenuti holds.
        Stato(TestoConTenuti(settings_, TestoConEscluse(settings_, testo, "VOCI_RIFIUTATE", esito.escluse),
                             esito.tenuti));
        // The occupant is handed back to Eseguo.
        return esito.occupante;
    });
}

void CopieS19::Aggiorno()
{
    // Unlike Salvo, an empty list returns before a folder is asked for.
    if (elencoEsi_->count() == 0)
        return;
    FermoTimeOut fermo(timeOutDati_);
    const QString src = CartellaScelta();
    if (src.isEmpty())
        return;
    // Nothing chosen, nothing copied: the archive must not be said to be updated.
    if (VociScelte(elencoEsi_).isEmpty()) {
        Beep();
        Stato(Testo("SEGNALAZIONE_5"));
        return;
    }
    Eseguo([&] {
        EsitoAggiornamento esito;
        {
            Occupato occupato(this);
            Stato(Testo("SEGNALAZIONE_2"));
            QCoreApplication::processEvents();
            AgganciAggiornamento agganci;
            agganci.MostroVoce = [this](const VoceS19& v) { scheda_->Mostro(v); };
            // The hourglass is turned off while the installer answers and restored afterwards;
            // only a yes replaces the existing entry.
            agganci.Sovrascrivo = [this](const VoceS19&) {
                Beep();
                setHourglass(false);
                const bool si =
                    messaggi_.showNotice(Testo("SEGNALAZIONE_1"), PulsantiSiNo + IconaDomanda) == RispostaSi;
                setHourglass(true);
                return si;
            };
            // The chosen names are read from the list again at this point.
            esito = AggiornoS19(settings_.PercorsoProgramma, src, VociScelte(elencoEsi_), agganci);
        }
        Beep();
        // Every chosen entry kept as it was (each replacement declined, or refused): nothing was
        // updated, and the installer is not told it was.
        const QString testo = !esito.copia.ok
                                  ? TestoFallimento(esito.copia.classe, "SEGNALAZIONE_4", esito.copia.occupante)
                              : esito.portate > 0 ? Testo("SEGNALAZIONE_3")
                                                  : Testo("SEGNALAZIONE_6");
        // Refused entries are listed after the outcome text.
        Stato(TestoConEscluse(settings_, testo, "VOCI_RIFIUTATE", esito.rifiutate));
        return esito.copia.occupante;
    });
}

} // namespace torvex
