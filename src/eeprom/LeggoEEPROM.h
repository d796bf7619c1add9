#pragma once
// The service viewer: the whole EEPROM image as 13 pages of 80 named cells of one memory
// (external or internal), in hexadecimal or decimal; a double-click on a cell opens the
// cell editor ModDati; the file menu opens a saved ".QVN" image, saves the shown one under
// a name, reads both EEPROMs from the unit again (codes 70 and 71) and opens the cell-name
// editor NomiLabel.
//
// It shows without blocking and deletes itself when closed; hold it through a QPointer.
// Closed during its read, the read ends without it (the continuations it leaves are
// harmless). A second serial operation cannot start meanwhile: the link refuses it.
#include "archive/LetturaArchivio.h"
#include "core/FolderIdentity.h"
#include "eeprom/CelleEEPROM.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace torvex {

class Link;
class MessageBox;
class ProgramSettings;
struct Edizione;

// The buttons Salva ("SALVA.0") and Esci ("ESCI.0" of "TASTI") of the viewer's dialogs,
// made in parent; Enter in a box never presses them by default.
void CreoTastiSalvaEsci(const ProgramSettings& settings, QWidget* parent, QPushButton*& salva, QPushButton*& esci);

class LeggoEEPROM : public QWidget {
    Q_OBJECT
public:
    // The opening steps: texts, the work file "FILEEEPROM.DAT" made from the halves of the
    // read at connection when it is missing, internal memory, decimal view, tab 0.
    LeggoEEPROM(const ProgramSettings& settings, const Edizione& edizione, Link& link, MessageBox& messaggi,
                QWidget* parent = nullptr);
    ~LeggoEEPROM() override;

    // The file dialog: (save, proposed name) -> the chosen path, empty when cancelled.
    // Tests replace it; by default the program's own file box (SceltaFile) in the program
    // folder, reading Disco, which outlives the viewer.
    std::function<QString(bool salva, const QString& proposto)> ScelgoFile;
    const DiskView* Disco = &DiskView::system();
    // Shows a modal window of the viewer (the cell editor, the cell-name editor). Tests may
    // replace it; by default exec().
    std::function<void(QDialog&)> AproModale;

    // ---- state the cell editor reads
    QString FileEEPROM;               // the image file shown, full path
    bool EEPROMDaCentralina = true;   // the image is the unit's memory: edits go to the unit
    // The file shown missed a write the unit took: until the unit is read again no cell is
    // sent with the bytes around it taken from that file.
    bool ImmagineIndietro = false;
    QString FileNomiCelle;            // "CONFEE.INI", full path
    int IndirizzoBase = IndirizzoBloccoInterno;
    PaginaCelle CelleEEPROM;          // the page shown

    int Memoria() const;     // Indirizzi: 0 external, 1 internal
    int Vista() const;       // TipoVis: 0 hexadecimal, 1 decimal
    int Pagina() const;      // the tab shown

    // ---- controls
    QComboBox* Indirizzi = nullptr;
    QComboBox* TipoVis = nullptr;
    QTabWidget* CartellaEE = nullptr;
    QLabel* Informo = nullptr;
    QLabel* Segnalazione = nullptr;
    QMenu* MenuP = nullptr;
    std::vector<QAction*> MenuF;       // items 0 to 7
    // The value box of position i of the shown page (null past the page's end).
    QLineEdit* Casella(int posizione) const;
    QLabel* Etichetta(int posizione) const;

    // ---- events and commands
    void Indirizzi_Click();
    void TipoVis_Click();
    void MenuF_Click(int indice);
    // Menu item 3: the read of both EEPROMs from the unit.
    void LetturaVisoreEEPROM();
    // Double-click in box i of the shown page: the cell editor for that cell.
    void AproModificaCella(int posizione);
    // The page switch: leaves the page before (or none, -1), reads names and values, builds
    // and fills the shown tab.
    void CambioPagina(int paginaPrima);
    // Fills the shown tab's boxes from CelleEEPROM in the current view.
    void MostroCelle();
    // A changed cell: the bytes of dati (hex) at offset `offset` of the shown memory go
    // into the image file (across its record ends as needed) and the page shows them.
    // False, with the file unchanged, when the image could not be updated.
    bool MostroPaginaCelle(int offset, const QString& dati);
    // A write into the unit's EEPROM that the unit accepted, whichever window sent it (first
    // address, hex digits). While the viewer shows the unit's memory, the image it shows,
    // also one saved under a name of its own, and the page follow it; an image that could not
    // follow is reported, and the info line says the memory was written since it was read.
    void ScritturaAccettata(int indirizzo, const QString& dati);
    // A write the copies of the unit's memory do not follow: the unit's memory shown is no
    // longer known to be the unit's. Its cells are emptied and no cell is written from them
    // until the viewer's own read (an image file opened from disk stays as it is). The info
    // line says the memory was written since it was read; the status line says why the cells
    // are empty, after the failure of the viewer's own cell that caused it, when it shows one,
    // and keeps that failure through every later such write.
    void MemoriaSuperata();
    // The cell editor's outcome on the status line: a failure's text shown; empty once a cell
    // went through, which takes back what an earlier cell's failure said there (and nothing
    // else the line may say about the image shown).
    void EsitoCella(const QString& fallimento);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString testo(const char* chiave) const;
    QString testo(const QString& sezione, const QString& chiave) const;
    void AbilitoComandi(bool attivi);
    void MostroDidascalia();
    void PreparoPaginaCelle(int pagina);
    void ScaricoControlli(int pagina);
    void AproFile();
    void SalvoConNome();
    void ProgressoLettura(int indirizzo);
    void CompletamentoLettura();
    void TimeOutLettura();
    void PreparoFileLavoro() const;
    // Shows a dialog of the viewer modally, then deletes it. False when the viewer itself
    // was closed meanwhile (a lost link): it took the dialog along and nothing may follow.
    bool AproFinestra(QDialog* finestra);
    QString ScelgoFileDialogo(bool salva, const QString& proposto);

    const ProgramSettings& settings_;
    const Edizione& edizione_;
    Link& link_;
    MessageBox& messaggi_;
    LetturaArchivio lettura_;
    QMenu* menuP_ = nullptr;
    int paginaMostrata_ = -1;
    // The unit's memory was written in a way its copies do not follow (MemoriaSuperata): until
    // the viewer's own read no page shows a cell from the image, which may be one saved under
    // a name of the installer's and still there.
    bool memoriaSuperata_ = false;
    std::vector<QWidget*> pagine_;           // BoxPag 0..12
    std::vector<QLabel*> etichette_;         // of the shown page
    std::vector<QLineEdit*> caselle_;
};

} // namespace torvex
