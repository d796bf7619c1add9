/*
 * Windows that back up, restore and delete the base maps, plus the view that shows one map.
 * VistaMappa shows a file's name and the comment lines CommentiMappa reads from it, or a
 * placeholder when the file is not a map. CopieMappe builds its layout from its Modo. Saves hand
 * the working maps (all, or the chosen ones) to SalvoMappe. Restores read the backup subfolder
 * under a shared claim, copy each map beside its working place with LettoAccanto and put it in
 * place with SostituiscoCon. Esito turns each run's EsitoCopia into the status line. CancFileB
 * lists the working maps and removes the chosen ones.
 */
#include "archive/CopieMappe.h"

#include "archive/CopieArchivio.h"
#include "core/Feedback.h"
#include "core/FileNames.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvex {

namespace {

// The names into a list, no entry current.
void riempio(QListWidget* elenco, const QStringList& nomi)
{
    elenco->clear();
    elenco->addItems(nomi);
    // Row -1 with NoUpdate leaves no current entry and does not touch the selection, so a refilled
    // list has no line marked.
    elenco->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
}

// CaricoElencoFileB into a list.
void riempio(QListWidget* elenco, const QString& cartella)
{
    riempio(elenco, CaricoElencoFileB(cartella));
}

// The list click shared by the windows with a list: the map of `cartella` shown, or emptied.
void clicMappa(QListWidget* elenco, VistaMappa* mappa, int riga, const QString& cartella)
{
    // A row outside the list leaves the view as it is.
    if (riga < 0 || riga >= elenco->count())
        return;
    const QString file = FileMappa(cartella, elenco->item(riga)->text().trimmed());
    // A click that leaves the line unselected empties the view. So does a name that FileMappa
    // resolves to nothing, or to a path that is not a regular file.
    if (elenco->item(riga)->isSelected() && !file.isEmpty() && QFileInfo(file).isFile())
        mappa->Mostro(file, QFileInfo(file).fileName());
    else
        mappa->Pulisco();
}

} // namespace

VistaMappa::VistaMappa(const ProgramSettings& settings, const QString& didascaliaNome,
                       const QString& didascaliaCommenti, QWidget* parent)
    : QWidget(parent)
    , nonMappa_(settings.LeggoTesto("RipriM", "NON_MAPPA"))
{
    auto* griglia = new QGridLayout(this);
    griglia->setContentsMargins(0, 0, 0, 0);
    auto* l0 = new QLabel(didascaliaNome, this);
    l0->setObjectName(QStringLiteral("LabScheda_0"));
    nome_ = new QLabel(this);
    nome_->setObjectName(QStringLiteral("Inf_Scheda_0"));
    nome_->setFrameShape(QFrame::StyledPanel);
    // Plain text, so a map name is never taken as rich-text markup.
    nome_->setTextFormat(Qt::PlainText);
    auto* l1 = new QLabel(didascaliaCommenti, this);
    l1->setObjectName(QStringLiteral("LabScheda_1"));
    commenti_ = new QPlainTextEdit(this);
    commenti_->setObjectName(QStringLiteral("Commenti"));
    commenti_->setReadOnly(true);
    commenti_->setMinimumSize(260, 100);
    // One column, top to bottom: caption, name, caption, comments.
    griglia->addWidget(l0, 0, 0);
    griglia->addWidget(nome_, 1, 0);
    griglia->addWidget(l1, 2, 0);
    griglia->addWidget(commenti_, 3, 0);
}

bool VistaMappa::Mostro(const QString& file, const QString& nome)
{
    nome_->setText(nome);
    // CommentiMappa gives no value for a file that is not a base map. That is not the same as a
    // map with no comment lines, which gives an empty text.
    const std::optional<QString> commenti = CommentiMappa(file);
    commenti_->setPlainText(commenti.value_or(QString()));
    // The placeholder shows only while the text is empty. For a map it is cleared; otherwise it is
    // NON_MAPPA with each %1 replaced by the name. The replace works on a copy, so nonMappa_ keeps
    // its %1 for the next file.
    commenti_->setPlaceholderText(commenti ? QString() : QString(nonMappa_).replace(QLatin1String("%1"), nome));
    // Ripristino relies on this result to skip files that are not maps.
    return commenti.has_value();
}

void VistaMappa::Pulisco()
{
    nome_->clear();
    commenti_->clear();
    // The placeholder goes too, so an emptied view says nothing about the last file.
    commenti_->setPlaceholderText({});
}

// ---- backups and restores -------------------------------------------------------------------

namespace {
// The mode's name is both the window's name and its settings section.
const char* nomeModo(CopieMappe::Modo m)
{
    switch (m) {
    case CopieMappe::SalvatM: return "SalvatM";
    case CopieMappe::SalvatPM: return "SalvatPM";
    case CopieMappe::RipriM: return "RipriM";
    case CopieMappe::RipriPM: return "RipriPM";
    }
    // Reached only for a value outside the four the switch covers.
    return "";
}
} // namespace

CopieMappe::CopieMappe(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, Modo modo,
                       const DiskView& disco, QWidget* parent)
    : FinestraCopie(settings, messaggi, timeOutDati, QString::fromLatin1(nomeModo(modo)),
                    modo == SalvatM || modo == SalvatPM ? QStringLiteral("Salva") : QStringLiteral("Ripristina"),
                    modo == SalvatM || modo == SalvatPM, CartellaMappe, disco, parent)
    , modo_(modo)
{
    // Save modes get the "Salva" caption and true for FinestraCopie's flag, restore modes
    // "Ripristina" and false.
    const bool salvo = modo == SalvatM || modo == SalvatPM;
    Labsalva()->setText(salvo ? settings_.LeggoTesto("SalvatM", "LABSALVA")
                              : settings_.LeggoTesto("RipriM", "LABSALVA.CAPTION"));
    // SalvatM shows no single map, so it gets no view and mappa_ stays null.
    if (modo != SalvatM)
        mappa_ = new VistaMappa(settings_, settings_.LeggoTesto("RipriM", "LABSCHEDA.0"),
                                settings_.LeggoTesto("RipriM", "LABSCHEDA.1"), this);
    if (modo == SalvatPM || modo == RipriPM) {
        if (modo == SalvatPM) {
            auto* titolo = new QLabel(settings_.LeggoTesto("SalvatPM", "LABSALVA.1"), this);
            titolo->setObjectName(QStringLiteral("Labsalva_1"));
            Corpo()->addWidget(titolo);
        }
        // Only the two "chosen maps" modes have a list. In SalvatM and RipriM elencoEsi_ stays
        // null, which Scelte and ElencoEsi_Click check.
        elencoEsi_ = ElencoScelte(this);
        Corpo()->addWidget(elencoEsi_, 1);
        connect(elencoEsi_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* voce) { ElencoEsi_Click(elencoEsi_->row(voce)); });
    }
    if (mappa_)
        Corpo()->addWidget(mappa_, 1);
    connect(Azione(), &QPushButton::clicked, this, &CopieMappe::Azione_Click);
    if (modo == RipriPM) {
        // The maps of the folder the tree is on, read off the GUI thread; meanwhile none shown.
        connect(this, &FinestraCopie::CartellaCambiata, this, [this] {
            // The list is emptied before the read, so no map of the folder left behind can be
            // chosen meanwhile.
            riempio(elencoEsi_, QStringList());
            LeggoCartella<QStringList>(
                [](const DiskView& d, const QString& cartella) {
                    // A folder the DiskView does not know gives an empty list rather than a read
                    // of the medium.
                    return d.folder(cartella) ? CaricoElencoFileB(BackupSubfolder(cartella, CartellaMappe))
                                              : QStringList();
                },
                [this](QStringList nomi) { riempio(elencoEsi_, nomi); });
        });
    }
    // The connection above comes before ImpostoCartella, so any CartellaCambiata it emits already
    // reloads the list.
    ImpostoCartella(settings_.PercorsoProgramma);
    if (modo == SalvatPM)
        riempio(elencoEsi_, CartellaLavoro());
}

QString CopieMappe::CartellaLavoro() const
{
    return settings_.file(QLatin1String(CartellaMappe));
}

QString CopieMappe::CartellaElenco() const
{
    // RipriPM lists the maps of the backup at the chosen path; every other mode lists the working
    // maps.
    if (modo_ == RipriPM)
        return BackupSubfolder(Percorso(), CartellaMappe);
    return CartellaLavoro();
}

QString CopieMappe::TestoDi(const char* sezione, const char* chiave) const
{
    return settings_.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
}

void CopieMappe::ElencoEsi_Click(int riga)
{
    if (elencoEsi_)
        clicMappa(elencoEsi_, mappa_, riga, CartellaElenco());
}

void CopieMappe::Azione_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    // In RipriM the previous status is cleared before the folder is checked.
    if (modo_ == RipriM)
        Stato({});
    // Refused too when the maps folder there leads into the program folder (a link to the
    // working maps): the copies must not land in them, nor come from them.
    const QString cartella = CartellaScelta();
    // An empty folder means the choice was refused or none was made; nothing runs.
    if (cartella.isEmpty())
        return;
    switch (modo_) {
    case SalvatM: {
        const QStringList nomi = CaricoElencoFileB(CartellaLavoro());
        // SalvatM backs up every map found at the moment of the click; with none it only warns.
        if (nomi.isEmpty()) {
            Beep();
            Stato(Testo("SEGNALAZIONE_1"));
            return;
        }
        Salvo(nomi, cartella);
        break;
    }
    case SalvatPM:
        if (elencoEsi_->count() == 0) {
            Beep();
            // An empty list uses SalvatM's text; a list with nothing chosen uses this window's own
            // text.
            Stato(TestoDi("SalvatM", "SEGNALAZIONE_1"));
            return;
        }
        if (Scelte().isEmpty()) {
            Beep();
            Stato(Testo("SEGNALAZIONE_1"));
            return;
        }
        Salvo(Scelte(), cartella);
        break;
    case RipriM:
        Ripristino(cartella);
        break;
    case RipriPM:
        if (elencoEsi_->count() == 0 || Scelte().isEmpty()) {
            Beep();
            // An empty list gets SEGNALAZIONE_1, a list with nothing chosen SEGNALAZIONE_2.
            Stato(Testo(elencoEsi_->count() == 0 ? "SEGNALAZIONE_1" : "SEGNALAZIONE_2"));
            return;
        }
        Ripristino(cartella);
        break;
    }
}

QStringList CopieMappe::Scelte() const
{
    return elencoEsi_ ? VociScelte(elencoEsi_) : QStringList();
}

void CopieMappe::Salvo(const QStringList& nomi, const QString& dest)
{
    // The lambda's return, the occupant of a refused claim, goes back to Eseguo.
    Eseguo([&] {
        EsitoCopia esito;
        {
            Stato(TestoDi("SalvatM", "SEGNALAZIONE_2"));
            Occupato occupato(this);
            // Lets the "saving" status paint before the copy holds the thread.
            QCoreApplication::processEvents();
            esito = SalvoMappe(settings_.PercorsoProgramma, dest, nomi);
        }
        Beep();
        // With a map left out, the maps have not all been backed up.
        Esito(esito, TestoDi("SalvatM", esito.escluse.isEmpty() ? "SEGNALAZIONE_3" : "SEGNALAZIONE_5"),
              TestoDi("SalvatM", "SEGNALAZIONE_4"));
        // Returns the occupant whether the save succeeded or failed.
        return esito.occupante;
    });
}

void CopieMappe::Esito(const EsitoCopia& esito, const QString& riuscito, const QString& fallito)
{
    // The status is riuscito when the run is ok. A failure with a class gets TestoFallimento's
    // text; any other failure gets fallito.
    const QString testo = esito.ok                         ? riuscito
                          : esito.classe != NessunaClasse ? TestoFallimento(esito.classe, "", esito.occupante)
                                                          : fallito;
    // The maps left out are appended first, then the older files the backup could not remove.
    QString stato = TestoConEscluse(settings_, testo, "MAPPE_ESCLUSE", esito.escluse);
    // Older files a backup could not take off the medium are named: the window must not let them
    // pass for gone, when a restore would bring them back.
    stato = TestoConEscluse(settings_, stato, "MAPPE_NON_RIMOSSE", esito.nonRimosse);
    // When elencoMancato is set, the MAPPE_NON_ELENCATE error goes on a line of its own.
    if (esito.elencoMancato)
        stato += QLatin1Char('\n') + settings_.LeggoTesto("ERRORI", "MAPPE_NON_ELENCATE");
    // Files kept aside on the medium are appended last.
    Stato(TestoConTenuti(settings_, stato, esito.tenuti));
}

void CopieMappe::Ripristino(const QString& src)
{
    Eseguo([&] {
        // b is the backup's maps folder and w the working one.
        const QString b = BackupSubfolder(src, CartellaMappe);
        const QString w = CartellaLavoro();
        QStringList nonMappe;
        QStringList escluse;
        EsitoCopia esito;
        std::optional<Occupante> occupante;
        {
            Occupato occupato(this);
            // Never read while another installation's backup replaces the maps there.
            const PresaCartella presa(b, MediumClaim::Kind::Shared);
            // A refused claim gives its own result, occupant included, and nothing is read.
            if (!presa.consente())
                esito = presa.rifiuto();
            else if (!CreoCartella(w + QLatin1Char('/')))
                esito = EsitoCopia::fallita(NessunaClasse);
            // Taken here so that a run refused by the claim still reports who holds the folder.
            occupante = esito.occupante;
            // Listed under the claim: the maps of one backup.
            const QStringList nomi = !esito.ok ? QStringList() : modo_ == RipriM ? CaricoElencoFileB(b) : Scelte();
            for (const QString& nome : nomi) {
                // The first failure stops the maps still to come.
                if (!esito.ok)
                    break;
                const QString da = FileMappa(b, nome);
                // A link on the medium to a file elsewhere would copy that file in among the
                // maps, and the next backup would carry it out to the medium.
                if (da.isEmpty() || !QFileInfo(da).isFile() || !DentroCartella(da, b)) {
                    escluse << nome;
                    continue;
                }
                // A file that is not a base map is not brought among the working maps, where the
                // displacement list would offer it, and nothing of it is laid out in the window.
                if (!mappa_->Mostro(da, QFileInfo(da).fileName())) {
                    nonMappe << QFileInfo(da).fileName();
                    continue;
                }
                QCoreApplication::processEvents();
                // The copy keeps the backup file's name.
                QString a = w + QLatin1Char('/') + QFileInfo(da).fileName();
                const QString esistente = FileMappa(w, nome);
                // An existing working map is replaced only after a Yes. On a Yes, a becomes the
                // path FileMappa found, so that file is the one replaced.
                if (!esistente.isEmpty() && QFileInfo::exists(esistente)) {
                    // The hourglass is off while the question waits and back on for the copy.
                    setHourglass(false);
                    Beep();
                    const int risposta = messaggi_.showNotice(TestoDi("ERRORI", "ERRORE_17"), PulsantiSiNo + IconaDomanda);
                    setHourglass(true);
                    if (risposta != RispostaSi)
                        continue;
                    a = esistente;
                }
                // Read after another installation took the folder, the map may be of its backup.
                const QString provvisorio = presa.LettoAccanto(da, a, esito);
                // SostituiscoCon's result replaces the run's result, so a refused replacement
                // stops the loop at the next map.
                if (esito.ok)
                    esito = SostituiscoCon(provvisorio, a);
                else
                    occupante = esito.occupante;
            }
        }
        Beep();
        // Set after the loop, so it covers the skipped names whatever the copy result was.
        esito.escluse = escluse;
        // A successful run that skipped non-maps names them instead of the usual text. For
        // example, nonMappe {A.QVB, B.QVB} fills %1 with "A.QVB, B.QVB".
        if (esito.ok && !nonMappe.isEmpty())
            Stato(TestoConEscluse(
                settings_, settings_.LeggoTesto("RipriM", "NON_RIPRISTINATE").replace(QLatin1String("%1"), nonMappe.join(u", ")),
                "MAPPE_ESCLUSE", escluse));
        else if (modo_ == RipriM)
            Esito(esito, TestoDi("Ripri", "SEGNALAZIONE_2"), TestoDi("Ripri", "SEGNALAZIONE_3"));
        else
            Esito(esito, Testo("SEGNALAZIONE_3"), Testo("SEGNALAZIONE_4"));
        return occupante;
    });
}

// ---- deletion -------------------------------------------------------------------------------

CancFileB::CancFileB(const ProgramSettings& settings, QTimer* timeOutDati, QWidget* parent)
    : FinestraCancellazione(settings, timeOutDati, QStringLiteral("CancFileB"),
                            new VistaMappa(settings, settings.LeggoTesto("CancFileB", "LABSALVA.0"),
                                           settings.LeggoTesto("CancFileB", "LABSALVA.1"), nullptr),
                            parent)
{
    // The view handed to FinestraCancellazione is taken back by looking it up among this window's
    // children.
    mappa_ = findChild<VistaMappa*>();
    connect(Salva(), &QPushButton::clicked, this, &CancFileB::Salva_Click);
    connect(ElencoEsi(), &QListWidget::itemClicked, this, [this](QListWidgetItem* voce) {
        clicMappa(ElencoEsi(), mappa_, ElencoEsi()->row(voce), CartellaLavoro());
    });
    // The working maps are listed once, when the window opens.
    riempio(ElencoEsi(), CartellaLavoro());
}

QString CancFileB::CartellaLavoro() const
{
    return settings_.file(QLatin1String(CartellaMappe));
}

void CancFileB::Salva_Click()
{
    FermoTimeOut fermo(timeOutDati_);
    if (ElencoEsi()->count() == 0) {
        Beep();
        Segnalazione()->setText(settings_.LeggoTesto("CancFileB", "SEGNALAZIONE_1"));
        return;
    }
    const QStringList nomi = VociScelte(ElencoEsi());
    if (nomi.isEmpty()) {
        Beep();
        Segnalazione()->setText(settings_.LeggoTesto("CancFileB", "SEGNALAZIONE_2"));
        return;
    }
    {
        Occupato occupato(this);
        bool tutte = true;
        for (const QString& nome : nomi) {
            // The status names each map as it is deleted, the text followed by the name and ")".
            Segnalazione()->setText(settings_.LeggoTesto("CancFileB", "SEGNALAZIONE_3") + nome + QLatin1Char(')'));
            // Lets that status paint between removals.
            QCoreApplication::processEvents();
            const QString file = FileMappa(CartellaLavoro(), nome);
            // A name whose file is gone or is not a regular file counts as deleted. Only a failed
            // QFile::remove clears tutte.
            if (!file.isEmpty() && QFileInfo(file).isFile() && !QFile::remove(file))
                tutte = false;
        }
        Beep();
        // The list is refilled from the folder, so every deleted map drops out and any that failed
        // stays.
        riempio(ElencoEsi(), CartellaLavoro());
        mappa_->Pulisco();
        // A map still on disk stays in the list: it must not be reported as deleted.
        Segnalazione()->setText(settings_.LeggoTesto("CancFileB", tutte ? "SEGNALAZIONE_4" : "SEGNALAZIONE_5"));
    }
}

} // namespace torvex
