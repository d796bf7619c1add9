#pragma once
// The backup and restore windows of the card archives: "Salvat" and "Ripri" (the whole EEPROM
// archive, the data archive, or both in turn).
#include "archive/FinestraCopie.h"

namespace torvex {

class VistaScheda;
struct EsitoArchivi;

// TipoArchivio: 1 the EEPROM archive, 2 the data archive, 3 both (total windows only).
class Salvat : public FinestraCopie {
    Q_OBJECT
public:
    Salvat(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
           QWidget* parent = nullptr);
    void Salva_Click();

private:
    int tipoArchivio_;
};

class Ripri : public FinestraCopie {
    Q_OBJECT
public:
    Ripri(const ProgramSettings& settings, MessageBox& messaggi, QTimer* timeOutDati, int tipoArchivio,
          QWidget* parent = nullptr);
    VistaScheda* Scheda() const { return scheda_; }
    void Ripristina_Click();

private:
    int tipoArchivio_;
    VistaScheda* scheda_ = nullptr;
};

// The status text that lists the cards left out, after the run's own text.
QString TestoConRifiutate(const ProgramSettings& settings, const QString& testo, const EsitoArchivi& esito);

} // namespace torvex
