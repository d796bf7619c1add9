#pragma once
// The window "Ident": the unit's production data and identification code, read from the unit
// when the window opens. In the VXA edition the installer may type a new identification code
// (or fill it with "S", TastoOEM, F5) and write it into the unit (Salva, F1); after the last
// acknowledged write the link is reset, which closes the window, so the next live frame
// identifies and reads the unit again.
#include "eeprom/FinestraOperazione.h"
#include "eeprom/InfoUnita.h"

#include <QPointer>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvex {

class Link;
class ProgramSettings;
struct Edizione;

class Ident : public FinestraOperazione {
    Q_OBJECT
public:
    // Registers codes 130 and 131 with the link and starts the read (the window disabled under
    // the hourglass until its last reply or its time-out).
    Ident(const ProgramSettings& settings, const Edizione& edizione, Link& link, QWidget* parent = nullptr);
    ~Ident() override;

    QLabel* InfCentra(int i) const { return infCentra_[size_t(i)]; }
    QLineEdit* DatiCentr(int i) const { return datiCentr_[size_t(i)]; }
    QGroupBox* BoxC() const { return boxC_; }
    QPushButton* Salva() const { return salva_; }
    QPushButton* TastoOEM() const { return tastoOEM_; }
    QLabel* Segnalazione() const { return segnalazione_; }

    void Salva_Click();
    void TastoOEM_Click();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void AvvioLettura();
    void RispostaLettura(const QString& trama);
    void ScadutaLettura();
    void RispostaScrittura(const QString& trama);
    void ScadutaScrittura();
    void Pronta();

    const ProgramSettings& settings_;
    Link& link_;
    std::array<QLabel*, 6> infCentra_{};
    std::array<QLineEdit*, NumeroCampiCodice> datiCentr_{};
    QGroupBox* boxC_ = nullptr;
    QPushButton* tastoOEM_ = nullptr;
    QPushButton* salva_ = nullptr;
    QPushButton* esci_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    // The code's write went out on an open port: a frame left unanswered may have been taken.
    bool scritturaInviata_ = false;
};

} // namespace torvex
