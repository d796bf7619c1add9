#pragma once
// The read-only card display of the backup and restore windows: the frame "Scheda" with the
// field captions "LabScheda_<i>", the values "Inf_Scheda_<i>" (0 MARCA, 1 MODELLO, 2 ANNO,
// 3 SIGLA_MOTORE, 4 TIPO_CENTR, 5 RIDUTTORE, 7 NOTE, 8 FILE, as in the card browser) and the
// unit-kind label "T_E".
#include <QGroupBox>
#include <array>

class QLabel;

namespace torvex {

class ProgramSettings;
struct SchedaVeicolo;

class VistaScheda : public QGroupBox {
    Q_OBJECT
public:
    VistaScheda(const ProgramSettings& settings, const QString& didascalia, QWidget* parent);

    QLabel* Inf_Scheda(int indice) const;
    QLabel* T_E() const { return tipoEE_; }
    void Mostro(const SchedaVeicolo& scheda);
    // PuliscoScheda: every value and T_E emptied.
    void Pulisco();

private:
    std::array<QLabel*, 9> valori_{};
    QLabel* tipoEE_ = nullptr;
};

} // namespace torvex
