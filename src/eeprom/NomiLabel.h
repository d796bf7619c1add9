#pragma once
// The cell-name editor: names (8 characters) and widths (1 to 4 bytes) of the EEPROM
// cells in "CONFEE.INI", 48 addresses a page, 22 pages a memory. A wider cell covers the
// addresses after it. Changing page or memory saves a changed page first; Salva (F2)
// saves it; Esci (Esc) leaves without saving.
#include "eeprom/CelleEEPROM.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvex {

class ProgramSettings;

class NomiLabel : public QDialog {
    Q_OBJECT
public:
    // Opens on page 0 of the internal EEPROM. fileNomi: the names file's full path.
    NomiLabel(const ProgramSettings& settings, const QString& fileNomi, QWidget* parent = nullptr);

    QComboBox* Indirizzi = nullptr;
    QComboBox* ListaInd = nullptr;
    QGroupBox* BoxLEE = nullptr;
    std::array<QLabel*, PaginaNomi::Righe> IndEEPROM1{};
    std::array<QLineEdit*, PaginaNomi::Righe> NomeVar1{};
    std::array<QComboBox*, PaginaNomi::Righe> NByte1{};
    QPushButton* Salva = nullptr;
    QPushButton* Esci = nullptr;

    const PaginaNomi& Pagina() const { return pagina_; }

    void Indirizzi_Click();
    void ListaInd_Click();
    void Salva_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page shown into the names file; a failure is reported as for any settings file.
    void SalvoPagina();
    // Fills the rows from the page buffer (CostrPagina's filling), without change events.
    void MostroRighe();

    const ProgramSettings& settings_;
    const QString fileNomi_;
    PaginaNomi pagina_;
};

} // namespace torvex
