#pragma once
// The transients page: whether transients are on, their disable time, the pump speed, the
// fade on release, the lean-control disable time, the pump type and the throttle threshold
// that disables a transient, plus the four-band transients table (F6, stored twin F7). The
// base edition shows neither the pump speed, the fade nor the lean-control time, nor the
// table's last row; it also carries the table's breakpoints and column 2 over to the
// releases table.
#include "tuning/PaginaBande.h"

#include <QMap>

class QLabel;

namespace torvex {

class CasellaValore;
class ListaScelta;

class PaginaTransitori : public PaginaBande {
public:
    explicit PaginaTransitori(ContestoPagina& contesto);
    ~PaginaTransitori() override;

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    Esito Controllo() override;
    QString ChiaveControllo() const override;
    QWidget* ControlloDi(int controllo) override;
    bool LavoroDiversoDaSalvato() override;
    bool ModificatiNonApplicati() override;
    void Confermata(const TramaScrittura& trama, int codice) override;

    // Shows (flag 0) or hides the working controls of the page.
    void AbilitoTransitori(int flag);

    ListaScelta* AbilTrans() const { return abilTrans_; }
    ListaScelta* TipoPomp() const { return tipoPomp_; }
    CasellaValore* ValTrans(int k) const { return valTrans_.value(k); }
    QLabel* TransDef(int k) const { return transDef_.value(k); }
    QLabel* Segnalazione1() const { return segnalazione1_; }

protected:
    CodaScrittura Coda(Fonte fonte, bool memorizza) override;
    int TipoPompa(int lato) const override;
    int UltimaRigaControllata() const override;

private:
    Parametro& P(int k) const;
    bool VXAoEN() const;
    // Rows 2 to 4 are offered in the VXA and EN editions only.
    bool RigaOfferta(int k) const;
    double Mostrato(int k, double grezzo) const;
    // `lato`: the side (0 stored, 1 working) an untouched value goes back to as it came.
    double Grezzo(int k, double mostrato, int lato) const;
    // The stored-value labels by the stored enable flag.
    void MostroSalvati(int flag);

    CodaScrittura::Voce Voce(int k, Fonte fonte) const;
    // The base edition's frames of the releases table: the breakpoints and column 2.
    void CodaRilasci(CodaScrittura& coda, Fonte fonte, bool memorizza);

    ListaScelta* abilTrans_ = nullptr;
    ListaScelta* tipoPomp_ = nullptr;
    QMap<int, CasellaValore*> valTrans_;
    QMap<int, QLabel*> transDef_;
    QMap<int, QLabel*> umi_;
    QMap<int, QLabel*> umiDef_;
    QLabel* segnalazione1_ = nullptr;
};

} // namespace torvex
