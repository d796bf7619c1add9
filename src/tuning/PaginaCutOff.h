#pragma once
// The cut-off page: the engine-speed thresholds for entering and leaving cut-off, the load
// threshold pair on the manifold pressure or on the throttle (read live from the unit while
// the throttle is calibrated), the actuator speeds, the cut-off type and the step
// correction with its reset table by rpm zone, which opens over the page (F6, and its
// stored twin F7).
#include "tuning/GrigliaZone.h"
#include "tuning/PaginaMessaP.h"

#include <QList>
#include <QMap>

class QPushButton;

namespace torvex {

class CasellaValore;
class GrigliaTabella;
class ListaScelta;
struct Parametro;

class PaginaCutOff : public PaginaMessaP {
public:
    explicit PaginaCutOff(ContestoPagina& contesto);
    ~PaginaCutOff() override;

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    bool FineLettura() override;
    std::vector<SequenzaTrame::Passo> LetturaTPS() override;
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
    bool FineScrittura(int codice) override;
    bool Esc() override;
    void NascondoTabelle() override;
    QAbstractButton* TastoFunzione(int tasto) override;

    // The set-up of rows 3 and 4 for a threshold type (0 pressure, 1 throttle; other: nothing).
    void ImpostoSogliaTM(int tipo);
    // The two table buttons: the working reset table (edited values, rows from the exit
    // threshold typed) and its stored twin.
    void ResetCO_Click();
    void ResetCODef_Click();

    CasellaValore* ValCut(int k) const { return valCut_.value(k); }
    ListaScelta* SogliaTM() const { return sogliaTM_; }
    ListaScelta* StepCut() const { return stepCut_; }
    ListaScelta* TipoCutOff() const { return tipoCutOff_; }
    GrigliaTabella* Giri_ResCO() const { return griglia_; }
    GrigliaTabella* Giri_ResCODef() const { return grigliaDef_; }

private:
    Parametro& P(int k) const;
    bool Tarato() const;
    bool VXAoEN() const;
    bool RigaOfferta(int riga) const;
    double Disp(double x) const;  // throttle record scale -> display scale
    double Rec(double v) const;   // display scale -> record scale
    double MAP(double grezzo) const;
    QString Misura(const char* chiave) const;
    QString VoceLista(const ListaScelta* lista, double valore) const;
    int Scelta(double valore, const ListaScelta* lista) const;

    void CasellaLasciata(int k);
    void AbilitoCutOff(int indice);
    void AbilitoResetCO(int indice);
    void MostroSalvati89(int indice);
    void LavoroLetto(int k, double grezzo);
    // The shown value of a plain parameter (speeds as frequencies, the time in seconds).
    static double Mostrato(int k, double grezzo);
    void SalvatoLetto(int k, double grezzo);

    // The record of grid row `riga` of the working reset table (null: none).
    Parametro* RecordRiga(int riga) const;
    // The 16 table values of a write: `inUso` from the grid, else the stored values.
    std::vector<double> ValoriTabella(bool inUso) const;
    void Tabella(CodaScrittura& coda, const std::vector<double>& valori, bool memorizza);

    enum class Fonte { Controlli, Salvati };
    // Records 3 and 4 get no frame: throttle type with the throttle calibrated.
    bool SoglieEscluse(double tipo) const;
    CodaScrittura::Voce Voce(int k, Fonte fonte);
    CodaScrittura Coda(Fonte fonte, bool memorizza, bool zone);

    QWidget* cornice_ = nullptr;
    QLabel* intestazioni_[2] = {};
    QMap<int, CasellaValore*> valCut_;
    QMap<int, QLabel*> cutDef_;
    QMap<int, QLabel*> cutVis_;
    QMap<int, QLabel*> umi_;
    QMap<int, QLabel*> umiDef_;
    QMap<int, QLabel*> didascalie_;
    ListaScelta* sogliaTM_ = nullptr;
    ListaScelta* stepCut_ = nullptr;
    ListaScelta* tipoCutOff_ = nullptr;
    QPushButton* resetCO_ = nullptr;
    QPushButton* resetCODef_ = nullptr;
    GrigliaTabella* griglia_ = nullptr;
    GrigliaTabella* grigliaDef_ = nullptr;
    IndiciZone indici_{0, 0, 0};
    IndiciZone indiciDef_{0, 0, 0};
};

} // namespace torvex
