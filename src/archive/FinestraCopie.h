#pragma once
// The common frame of the backup and restore windows: the folder chooser (a list of places
// "DiscoDest" in place of drives: the root, the home folder and the mounted media; the
// folder tree "Directory"; in a backup window the destination box "NomeFileS"), the title
// "Labsalva", the status line "Segnalazione", the action button (F1) and "Esci" (Esc). A run
// stops the live-data watchdog and gives it back its state at every exit.
#include "core/FolderIdentity.h"
#include "core/FolderReader.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeView;
class QVBoxLayout;

namespace torvex {

class FolderTreeModel;
class MessageBox;
class ProgramSettings;
struct EsitoArchivi;
struct Occupante;

// While alive: the watchdog stopped; at its end the watchdog as it was.
class FermoTimeOut {
public:
    explicit FermoTimeOut(QTimer* timer);
    ~FermoTimeOut();
    FermoTimeOut(const FermoTimeOut&) = delete;
    FermoTimeOut& operator=(const FermoTimeOut&) = delete;

private:
    QTimer* timer_;
    bool attivo_;
};
// While alive: the window disabled under the hourglass.
class Occupato {
public:
    explicit Occupato(QWidget* finestra);
    ~Occupato();
    Occupato(const Occupato&) = delete;
    Occupato& operator=(const Occupato&) = delete;

private:
    QWidget* finestra_;
};


// F1 (or tastoAzione) presses azione, Esc esci, each only while it and the window are enabled
// and with no Shift, Ctrl or Alt held; Enter reaching the window presses nothing. True when the
// key was one of these.
bool PremoTasto(QKeyEvent* evento, QWidget* finestra, QPushButton* azione, QPushButton* esci,
                int tastoAzione = Qt::Key_F1);

// The lower part every backup window shares: `alto` above the status line "Segnalazione"
// (returned) and the row of the action button and Esci, which closes the dialog.
QLabel* ComponoFinestra(QDialog* finestra, QLayout* alto, QPushButton* azione, QPushButton* esci);

// The list "ElencoEsi" of the backup windows: a click selects or deselects one entry.
QListWidget* ElencoScelte(QWidget* padre);
// The texts (trimmed) of the selected entries, in list order.
QStringList VociScelte(const QListWidget* elenco);

// The common frame of the windows that delete chosen entries at once ("CancFileB",
// "CancFileS"): the list "ElencoEsi" beside the window's display, the status line, "Salva"
// (caption "CANCELLA.0", F1) and "Esci" (Esc).
class FinestraCancellazione : public QDialog {
    Q_OBJECT
public:
    QListWidget* ElencoEsi() const { return elencoEsi_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Salva() const { return salva_; }

protected:
    // vista: the display beside the list; the window connects Salva itself.
    FinestraCancellazione(const ProgramSettings& settings, QTimer* timeOutDati, const QString& nome, QWidget* vista,
                          QWidget* parent);
    void keyPressEvent(QKeyEvent* evento) override;

    const ProgramSettings& settings_;
    QTimer* timeOutDati_;

private:
    QListWidget* elencoEsi_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QPushButton* salva_ = nullptr;
    QPushButton* esci_ = nullptr;
};

// The status text that lists the cards left out, after the run's own text.
QString TestoConRifiutate(const ProgramSettings& settings, const QString& testo, const EsitoArchivi& esito);

// The places DiscoDest lists, Linux having no drives: the root, the home folder (once), then
// the folders a backup medium is mounted on under "/media", "/run/media" and "/mnt", each once,
// in the order of mountPoints (see MountPoints). Built from names alone: no place is looked at,
// so a mount that no longer answers cannot hold the window that lists it.
QStringList BackupPlaces(const QStringList& mountPoints, const QString& home);

// The place list "DiscoDest" of the folder choosers, made in padre with the places of
// BackupPlaces from disco's mount table: only keys and clicks pick a place, never the wheel
// over the closed list, which a hand passing over it turns without choosing anything.
QComboBox* ElencoLuoghi(QWidget* padre, const DiskView& disco);

class FinestraCopie : public QDialog {
    Q_OBJECT
public:
    // nome: objectName and own language section; azione: the action button's objectName
    // ("Salva" or "Ripristina"), its caption ("TASTI", azione upper case + ".0"); conNome: the
    // window has the destination box; cartellaCopie: the folder its runs write in or read from
    // under the chosen one (ArchivesFolderName, SoftwareFolderName or CartellaMappe, see
    // BackupSubfolder). timeOutDati may be null. disco gives the mount table the places come
    // from and resolves the folders the window is moved to; it outlives the window.
    FinestraCopie(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, const QString& nome,
                  const QString& azione, bool conNome, const char* cartellaCopie, const DiskView& disco,
                  QWidget* parent);
    ~FinestraCopie() override;

    QComboBox* DiscoDest() const { return disco_; }
    QTreeView* Directory() const { return directory_; }
    QLineEdit* NomeFileS() const { return nomeFileS_; }
    QLabel* Labsalva() const { return labsalva_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Azione() const { return azione_; }
    QPushButton* Esci() const { return esci_; }

    // The folder the tree shows (absolute, no trailing "/"), as the tree's own path.
    QString Percorso() const { return percorso_; }
    // Moves the tree (and the destination box) to cartella, over any place picked before; the
    // place list shows the place it lies in, known by its path at once and by the path as
    // resolved once the reader answers: no other place is looked at.
    void ImpostoCartella(const QString& cartella);
    // Picks place `indice` of DiscoDest: once the reader finds it is a folder that can be read
    // the tree moves there, unless another place or a folder was chosen meanwhile; a place that
    // cannot be read asks Retry or Cancel, and Cancel keeps the tree where it was. Until the
    // place has answered, and after Cancel until a folder is chosen, the action is off and the
    // destination box empty: nothing runs on the folder left. A place that has not answered in
    // time is said to be not answering.
    void DiscoDest_Change(int indice);
    // Whether the action may run: no place picked is still being checked or was given up.
    bool AzioneAttiva() const { return luogoAtteso_.isEmpty() && !luogoRifiutato_; }
    // Every look at a folder the window makes to show or list anything.
    FolderReader& Lettore() const { return *lettore_; }

signals:
    void CartellaCambiata(const QString& cartella);

protected:
    // The chosen folder: the trimmed destination box (backup) or the tree's path (restore),
    // without a closing "/". Empty, with a beep, while the action is off (AzioneAttiva), saying
    // so while a place is being checked; empty, with a beep and the focus on the tree, when
    // there is none; empty, with a message, when it or its folder of the window's runs is one
    // of the program's own folders or lies inside one (ReachesProgramFolder).
    QString CartellaScelta();
    // Reads, through the window's reader, what the window lists of the folder the tree is on:
    // work(disk, folder) off the GUI thread; done(its result) only while the tree is still on
    // that folder. A folder that has not answered in time is said to be not answering.
    template <typename T>
    void LeggoCartella(std::function<T(const DiskView&, const QString&)> work, std::function<void(T)> done)
    {
        const QString cartella = percorso_;
        const quint64 giro = giro_;
        lettore_->read<T>([work = std::move(work), cartella](const DiskView& d) { return work(d, cartella); },
                          [this, done = std::move(done), giro](T risposta) {
                              if (giro != giro_)
                                  return;
                              nonRisponde(QString());
                              done(std::move(risposta));
                          },
                          [this, cartella, giro] {
                              if (giro == giro_)
                                  nonRisponde(cartella);
                          });
    }
    // Where the window adds its own controls, between the chooser and the buttons.
    QVBoxLayout* Corpo() const { return corpo_; }
    void Stato(const QString& testo);
    // The window's own text.
    QString Testo(const char* chiave) const;
    // The status text of a failure: the class's text (see TestoClasse; a backup window's own
    // words where they differ; for a run refused as busy, naming the run that holds the folder),
    // or the window's own key.
    QString TestoFallimento(int classe, const char* chiaveFinestra, const std::optional<Occupante>& occupante) const;
    // Every run of the window goes through here: `corsa` runs it and shows its result, and gives
    // back who held the folder when it was refused as busy. The run holding it may have ended
    // (its computer switched off, cut off from the folder, or stuck on a medium that stopped
    // answering): unless the medium's clock says its claim was renewed lately
    // (ClaimHolder::renewedLately), the installer is asked, and Yes clears its claim and runs
    // again, once. A claim of this computer's is asked about only where that clock dates it
    // (or finds it ahead of itself).
    void Eseguo(const std::function<std::optional<Occupante>()>& corsa);
    // The status text after a card run (own keys): riuscito when cards were restored (or, for a
    // backup, always), nessuna when none was, fallito (or the file class) on failure; then how
    // many cards could not be restored, the cards left out, and the older files a failed backup
    // kept aside.
    QString TestoEsito(const EsitoArchivi& esito, const char* riuscito, const char* nessuna,
                       const char* fallito) const;

    void keyPressEvent(QKeyEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

    const ProgramSettings& settings_;
    MessageBox& messaggi_;
    QTimer* timeOutDati_;

private:
    void scelgoIndice(const QString& cartella);
    // The tree is on percorso_ now: what was read for another folder no longer counts.
    void cartellaCambiata();
    // The status line says cartella is not answering; with an empty cartella, that text goes
    // (only that one).
    void nonRisponde(const QString& cartella);
    void controlloLuogo(int indice);
    // The action button and the destination box as AzioneAttiva has them.
    void aggiornoAzione();
    // The place of DiscoDest the folders lie in: the longest that holds one of them.
    int luogoDi(const QStringList& percorsi) const;

    QComboBox* disco_ = nullptr;
    QTreeView* directory_ = nullptr;
    FolderTreeModel* modello_ = nullptr;
    QLineEdit* nomeFileS_ = nullptr;
    QLabel* labsalva_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QPushButton* azione_ = nullptr;
    QPushButton* esci_ = nullptr;
    QVBoxLayout* corpo_ = nullptr;
    const char* cartellaCopie_;
    const DiskView& disk_;
    FolderReader* lettore_ = nullptr;
    QString percorso_;
    int discoPrecedente_ = 0;
    // Count the tree's moves (giro_) and every choice of folder or place (sceltaLuogo_: a place
    // picked, a folder clicked or set), so a late answer for a folder or a place left meanwhile
    // is dropped.
    quint64 giro_ = 0;
    quint64 sceltaLuogo_ = 0;
    // The place picked whose check is out; empty when none is.
    QString luogoAtteso_;
    // The place picked could not be read and the installer gave it up.
    bool luogoRifiutato_ = false;
    QString testoSilenzio_;
};

} // namespace torvex
