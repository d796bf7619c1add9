#pragma once
// The windows "CancFile" (EEPROM cards with their ".QVN" images) and "CancFileD" (data cards
// with their ".DAT" recordings): the card browser searching by brand and model, and
// "Cancella" (F2, or Delete in the list) deleting the selected card with its file after a Yes;
// the model and brand folders left empty go too. Once a unit has been read, only the cards
// filed from such a unit (TIPOEE empty or 0) are listed.
#include "archive/CardWindow.h"

namespace torvex {

struct StatoUnita;

class CancFile : public CardWindow {
    Q_OBJECT
public:
    // tipo: TabellaEEPROM ("CancFile") or TabellaDATI ("CancFileD").
    CancFile(const ProgramSettings& settings, const StatoUnita& unita, MessageBox& messaggi, int tipo,
             QWidget* parent = nullptr);
    ~CancFile() override;

    QPushButton* Cancella() const { return Azione(); }
    void Cancella_Click();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QString Testo(const char* chiave) const;

    const StatoUnita& unita_;
    int tipo_;
};

} // namespace torvex
