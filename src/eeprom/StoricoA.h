#pragma once
// The window "StoricoA": where the unit's self-adaptation has acted, as a grid of 8 MAP rows by
// 16 rpm columns ("1" where the unit marked the cell), with the rpm limits of the base map under
// the columns and the MAP limits beside the rows, all read from the unit when the window opens.
// Cancella (F2) clears the history in the unit's live memory, then in its EEPROM.
#include "eeprom/FinestraCancello.h"
#include "eeprom/InfoUnita.h"

#include <QtGlobal>
#include <array>

class QLabel;
class QTableWidget;

namespace torvex {

struct TabellaTarature;

class StoricoA : public FinestraCancello {
    Q_OBJECT
public:
    // tarature and tramaLunga: the MAP sensor's calibration and the live frame's kind, for the
    // row labels (read when the replies arrive). Registers codes 84 and 79 with the link and
    // starts the read.
    StoricoA(const ProgramSettings& settings, Link& link, const TabellaTarature& tarature, const quint8& tramaLunga,
             QWidget* parent = nullptr);
    ~StoricoA() override;

    QTableWidget* ElencoStoricoA() const { return griglia_; }
    QLabel* LabGiri(int i) const { return labGiri_[size_t(i)]; }
    QLabel* LabMap(int i) const { return labMap_[size_t(i)]; }
protected:
    void RispostaLettura(const QString& trama) override;
    void Cancellato() override;
    QString TestoScadenzaLettura() const override { return {}; }

private:
    void Cella(int riga, int colonna, const QString& testo);

    const TabellaTarature& tarature_;
    const quint8& tramaLunga_;
    QTableWidget* griglia_ = nullptr;
    std::array<QLabel*, ColonneStorico> labGiri_{};
    std::array<QLabel*, RigheStorico> labMap_{};
};

} // namespace torvex
