#pragma once
// The lambda-control page (0): the control mode, the two fixed thresholds, the control
// steps and speeds, and in zone mode the 8 x 5 table of lower and upper thresholds with its
// rpm and load limits, edited on the zone chart B_Lam (the stored values on B_LamDef).
#include "tuning/PaginaMessaP.h"
#include "tuning/ZoneLambda.h"

#include <QList>

class QComboBox;
class QPushButton;

namespace torvex {

class CasellaValore;
class GraficoLambda;

class PaginaLambda : public PaginaMessaP {
public:
    explicit PaginaLambda(ContestoPagina& contesto);

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    Esito Controllo() override;
    QString ChiaveControllo() const override;
    QWidget* ControlloDi(int controllo) override;
    CodaScrittura Modificati() override;
    CodaScrittura Iniziali() override;
    CodaScrittura Memorizzo() override;
    CodaScrittura Ripristino() override;
    bool LavoroDiversoDaSalvato() override;
    bool ModificatiNonApplicati() override;
    void Confermata(const TramaScrittura& trama, int codice) override;
    bool Esc() override;
    void NascondoTabelle() override;
    QAbstractButton* TastoFunzione(int tasto) override;

    // The mode list's click, also run when the list index is set by the read.
    void ScelgoMAP_Click();
    // Shows the stored column by the stored mode: 1 the two fixed thresholds, 0 the button
    // of the stored zone chart; any other value only hides that chart.
    void VisualizzoLambdaDef(int modo);
    void SoglieLam_Click();
    void SoglieLamDef_Click();

    QComboBox* ScelgoMAP() const { return scelgoMAP_; }
    GraficoLambda* B_Lam() const { return bLam_; }
    GraficoLambda* B_LamDef() const { return bLamDef_; }
    ScalaSoglie Scala() const;

    // Control numbers of the write frames: the mode list, the boxes ValLam(1..6), the load
    // and rpm limits, the upper and lower cell thresholds.
    static constexpr int CtrlModo = 0;
    static constexpr int CtrlTPS = 10;
    static constexpr int CtrlRPM = 20;
    static constexpr int CtrlSup = 100;
    static constexpr int CtrlInf = 200;

private:
    enum class Fonte { Modificati, Memorizzo, Salvati };
    CodaScrittura Coda(Fonte fonte);
    void AccodoTabelle(CodaScrittura& coda, bool daiSalvati, bool eeprom);
    int Modo() const;  // the list index
    bool Confronto(bool caselle) const;
    void ModoLetto(int dato, double valore);
    void SogliaLetta(int riga, double grezzo);
    void Suggerimento(int riga, double minimo, double massimo);
    QLabel* Salvato(int controllo) const;
    void TestoSalvato(int controllo, const QString& testo);
    // shown -> raw; an untouched value as it came, the raw value side `lato` of record `da`
    // holds while it still shows that figure
    double Grezzo(int record, double mostrato, const Parametro& da, int lato) const;
    double TramaLunga() const;

    QComboBox* scelgoMAP_ = nullptr;
    QList<CasellaValore*> valLam_;     // 0 unused
    QList<QLabel*> lamDef_;
    QList<QLabel*> labMP_;
    QList<QLabel*> umi_, umiDef_;      // by row
    QList<CasellaValore*> labTPS_, labRPM_, tLamSup_, tLamInf_;
    QList<QLabel*> labTPSDef_, labRPMDef_, tLamSupDef_, tLamInfDef_;
    QPushButton* soglieLam_ = nullptr;
    QPushButton* soglieLamDef_ = nullptr;
    GraficoLambda* bLam_ = nullptr;
    GraficoLambda* bLamDef_ = nullptr;
    QWidget* cornice_ = nullptr;
};

} // namespace torvex
