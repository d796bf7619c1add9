#pragma once
// The offline editor: the installer picks a vehicle card, opens the EEPROM image saved with
// it, looks at and edits its values on the tuning and settings pages and writes the image
// back, with no unit on the line. It works on its own model (MemoriaOff, TaratureOff) and
// never sends a byte.
//
// Two modes share the window: the card browser with "Visualizza", and the tab strip
// "Cartelle" of 22 pages with "Salva" and "Indietro". The page steps of the decoders, the
// page checks, the change tests and the image patches of single pages plug into the hooks
// of PagineOff; the window runs them in their order.
#include "core/Edition.h"
#include "model/ImageFile.h"
#include "offline/ImmagineOff.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace torvex {

class CardBrowser;
class InputResolution;
class MessageBox;
class ProgramSettings;
struct MemoriaCentralina;
struct TabellaTarature;
struct BaseMapCells;

// What the window works on.
struct ContestoOff {
    const ProgramSettings& settings;
    MessageBox& messaggi;
    MemoriaCentralina& MemoriaOff;
    TabellaTarature& TaratureOff;
    BaseMapCells& Celle;
    Edizione edizione;
    const InputResolution& risoluzione;
};

class VisOff;

// The work of single pages, filled by the page sets that own them (several sets may add
// to each list). An empty list passes: no check refuses, no change test finds anything, no
// patch changes anything, no page step decodes anything.
struct PagineOff {
    // Tuning-image page steps, in order after the calibration step; false stops the decoding.
    std::vector<std::function<bool(const ImmagineEEPROM&)>> PassiMessaP;
    // Settings-image page steps after the settings records are decoded.
    std::vector<std::function<bool(const ImmagineEEPROM&)>> PassiImposta;
    // Checks of a page (0 to 19): false when it may not be saved (the check has shown its
    // page and its text). A set answers true for pages that are not its own.
    std::vector<std::function<bool(int pagina)>> Controllo;
    // Change tests of a page (0 to 19): true when a shown value differs from the loaded one.
    std::vector<std::function<bool(int pagina)>> Cambiato;
    // The tuning pages' and the settings pages' values patched into the image, in order.
    std::vector<std::function<bool(ImmagineEEPROM&)>> ScrivoMessaP;
    std::vector<std::function<bool(ImmagineEEPROM&)>> ScrivoImposta;
};

class VisOff : public QDialog {
    Q_OBJECT
public:
    explicit VisOff(ContestoOff contesto, QWidget* parent = nullptr);
    ~VisOff() override;

    PagineOff Pagine;

    // Full path of the image shown in page mode.
    QString PercorsoFileOff;
    // MAP conversion kind of the image shown (0 for a two-point pressure sensor).
    quint8 TipoConversioneMAPOff = 1;
    // True while the archive database is open.
    bool ArchivioAperto() const;

    // The decoders: true when the whole image reached the model and the pages.
    bool PrendoDatiMessaPOff(const QString& percorso);
    bool PrendoDatiImpostaOff(const QString& percorso);
    // The writers: true when the image file holds the pages' values. A save writes both
    // halves in one rewrite, so the file takes every page or, on a failure, none.
    bool SalvoImpostaOff(const QString& percorso);
    bool SalvoPagineOff(const QString& percorso);

    void Visualizza_Click();
    void Salva_Click();
    void Indietro_Click();
    // Closes the pop-up editors of the page left.
    void Cartelle_Click(int paginaLasciata);

    CardBrowser* Browser() const { return browser_; }
    QTabWidget* Cartelle() const { return cartelle_; }
    QWidget* Pagina(int pagina) const;
    QLabel* Segnalazione() const { return segnalazione_; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // Reads the image, runs the decoder's own part, then the page steps in order.
    bool Decodifico(const QString& percorso, const std::function<void(const ImmagineEEPROM&)>& cornice,
                    const std::vector<std::function<bool(const ImmagineEEPROM&)>>& passi);
    void CreoPagine();
    void CreoPaginaImpostazioni(int pagina);
    void CreoPaginaTarature();
    void CreoTabelle();
    void ModoPagine(bool pagine);
    void NascondoTabelle();
    void MostroTaratureOff();
    void MostroImpostazioniOff();
    void Premo(QPushButton* tasto);
    bool EscPagina();
    void Avviso(const char* chiave);
    QPushButton* Tasto(const QString& nome) const;

    ContestoOff ctx_;
    CardBrowser* browser_ = nullptr;
    QPushButton* visualizza_ = nullptr;
    QPushButton* salva_ = nullptr;
    QPushButton* indietro_ = nullptr;
    QPushButton* esci_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QLabel* nomeFile_ = nullptr;
    QTabWidget* cartelle_ = nullptr;
    int paginaCorrente_ = 0;
    QWidget* bLam_ = nullptr;
    std::array<QTableWidget*, 5> griglie_{};
};

} // namespace torvex
