#pragma once
// The idle page: the engine-speed thresholds for entering and leaving idle, the load
// threshold pair on the manifold pressure or on the throttle (read live from the unit while
// the throttle is calibrated), the lean and rich lambda thresholds, the interpolation and
// control speeds, the steps per control and the rich control with its time. Leaving a box
// of a threshold pair makes its value the facing bound of the other.
#include "tuning/PaginaMessaP.h"

#include <QMap>

namespace torvex {

class CasellaValore;
class ListaScelta;
struct Parametro;

class PaginaMinimo : public PaginaMessaP {
public:
    explicit PaginaMinimo(ContestoPagina& contesto);
    ~PaginaMinimo() override;

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    bool FineLettura() override { return true; }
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

    // Rows 3 and 4 for a threshold type (0 pressure, 1 throttle; other: nothing).
    void ImpostoSogliaMin(int tipo);
    // Row 11 by the rich-control choice (0 on; other: off).
    void AbilitoMinimo(int indice);

    CasellaValore* ValMin(int i) const { return valMin_.value(i); }
    ListaScelta* SogliaMin() const { return sogliaMin_; }
    ListaScelta* Inibiz() const { return inibiz_; }

private:
    Parametro& P(int i) const;
    bool Tarato() const;
    bool VXAoEN() const;
    QString Testo(const char* chiave) const;
    // Rows 3 and 4 take part (typed, linked, checked, written): not while read live.
    bool SoglieModificabili(int tipo) const;

    void CasellaLasciata(int i);
    // What the page shows for raw value `grezzo` of record i; lato: 0 stored, 1 working.
    double Mostrato(int i, double grezzo, int lato) const;
    void LavoroLetto(int i, double grezzo);
    void SalvatoLetto(int i, double grezzo);
    void MostroSalvato11(bool visibile);

    enum class Fonte { Controlli, Salvati };
    CodaScrittura::Voce Voce(int i, Fonte fonte);
    CodaScrittura Coda(Fonte fonte, bool memorizza, bool ripristino);

    QMap<int, CasellaValore*> valMin_;
    QMap<int, QLabel*> minDef_;
    QMap<int, QLabel*> minVis_;
    QMap<int, QLabel*> umi_;
    QMap<int, QLabel*> umiDef_;
    QMap<int, QLabel*> didascalie_;
    QLabel* intestazioni_[2] = {};
    ListaScelta* sogliaMin_ = nullptr;
    ListaScelta* inibiz_ = nullptr;
};

} // namespace torvex
