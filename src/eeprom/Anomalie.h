#pragma once
// The window "Anomalie": the faults stored in the unit's fault memory, read when the window
// opens and listed with their code and name (fault 9 first, then 1 to 8), and Cancella (F2),
// which erases that memory. A clear that fails leaves the list as it was: the memory may be
// partly erased.
#include "eeprom/FinestraCancello.h"
#include "eeprom/InfoUnita.h"

class QTableWidget;

namespace torvex {

class Anomalie : public FinestraCancello {
    Q_OBJECT
public:
    // Registers codes 90 and 91 with the link and starts the read.
    Anomalie(const ProgramSettings& settings, Link& link, QWidget* parent = nullptr);
    ~Anomalie() override;

    // 16 rows for faults (the header row holds the column titles), 2 columns: code, name.
    QTableWidget* ElencoAnomalie() const { return elenco_; }

protected:
    void RispostaLettura(const QString& trama) override;
    void Cancellato() override;
    QString TestoScadenzaLettura() const override;

private:
    void Cella(int riga, int colonna, const QString& testo);

    QTableWidget* elenco_ = nullptr;
};

} // namespace torvex
