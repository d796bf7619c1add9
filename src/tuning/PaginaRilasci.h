#pragma once
// The releases page: whether releases are on, their disable time, and the four-band releases
// table (F6, stored twin F7), the same in every edition.
#include "tuning/PaginaBande.h"

class QLabel;

namespace torvex {

class CasellaValore;
class ListaScelta;

class PaginaRilasci : public PaginaBande {
public:
    explicit PaginaRilasci(ContestoPagina& contesto);
    ~PaginaRilasci() override;

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    Esito Controllo() override;
    QString ChiaveControllo() const override;
    QWidget* ControlloDi(int controllo) override;
    bool LavoroDiversoDaSalvato() override;
    bool ModificatiNonApplicati() override;
    void Confermata(const TramaScrittura& trama, int codice) override;

    // Shows (flag 0) or hides the working controls of the page.
    void AbilitoRilasci(int flag);

    ListaScelta* AbilRil() const { return abilRil_; }
    CasellaValore* ValRil() const { return valRil_; }
    QLabel* RilDef(int k) const { return k == 0 ? rilDef0_ : rilDef1_; }

protected:
    CodaScrittura Coda(Fonte fonte, bool memorizza) override;
    // Column 3 is shown as a speed; column 5 is always inverted.
    bool VelocitaInColonna3() const override { return true; }

private:
    Parametro& P(int k) const;
    void MostroSalvati(int flag);
    CodaScrittura::Voce Voce(int k, Fonte fonte) const;

    ListaScelta* abilRil_ = nullptr;
    CasellaValore* valRil_ = nullptr;
    QLabel* rilDef0_ = nullptr;
    QLabel* rilDef1_ = nullptr;
    QLabel* umi_ = nullptr;
    QLabel* umiDef_ = nullptr;
};

} // namespace torvex
