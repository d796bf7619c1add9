#pragma once
// The full-load page: the engine-speed and manifold-pressure thresholds for entering and
// leaving full load, the full-load type, four self-adaptation values of the full-load gain,
// the kind of reset correction with its reset table by rpm zone (F6, stored twin F7), the
// lambda control at full load and either the lean and rich lambda thresholds or, in the VXA
// edition, a lambda threshold map by rows (F8, stored twin F9).
#include "tuning/GrigliaZone.h"
#include "tuning/PaginaMessaP.h"

#include <QMap>

#include <memory>

class QObject;
class QPushButton;

namespace torvex {

class CasellaValore;
class GrigliaTabella;
class ListaScelta;
struct Parametro;

class PaginaPienoCarico : public PaginaMessaP {
public:
    explicit PaginaPienoCarico(ContestoPagina& contesto);
    ~PaginaPienoCarico() override;

    void Costruisco(QWidget* cornice, QLabel* intestazioneLavoro, QLabel* intestazioneSalvato) override;
    std::vector<SequenzaTrame::Passo> LetturaIniziale() override;
    bool FineLettura() override;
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

    // The panel of the VXA edition: the self-adaptation rows and PCFunz by the full-load
    // type; the threshold pair or the map button by the type and the lambda control.
    void AbilitoPannelloPC(int gestStep);
    void ImpostoPannelloPC(int gestStep, int pcFunz);
    // The reset-table button by the kind of reset correction (0: none).
    void AbilitoResetPC(int tipoMappa);

    void ResetPC_Click();
    void ResetPCDef_Click();
    void TastoMappa_Click();
    void TastoMappaDef_Click();

    CasellaValore* ValPC(int k) const { return valPC_.value(k); }
    ListaScelta* GestStep() const { return gestStep_; }
    ListaScelta* TipoMappa() const { return tipoMappa_; }
    ListaScelta* PCFunz() const { return pcFunz_; }
    GrigliaTabella* Giri_ResCO() const { return griglia_; }
    GrigliaTabella* Giri_ResCODef() const { return grigliaDef_; }
    GrigliaTabella* Giri_Lambda() const { return lambda_; }
    GrigliaTabella* Giri_LambdaDef() const { return lambdaDef_; }

private:
    Parametro& P(int k) const;
    bool VXA() const;
    bool VXAoEN() const;
    QString Testo(const QString& chiave) const;

    void CasellaLasciata(int k);
    // What the page shows for raw value `grezzo` of record k (a list position for the lists).
    double Mostrato(int k, double grezzo) const;
    void LavoroLetto(int k, double grezzo);
    void SalvatoLetto(int k, double grezzo);
    // The stored column's rows by the stored full-load type, correction and lambda control.
    void SalvatiGestStep(int gestStep);
    void SalvatiResetPC(int tipoMappa);
    void SalvatiPCFunz(int gestStep, int pcFunz);

    Parametro* RecordRiga(int riga) const;
    // The 16 values of the reset table a write sends (from the grid, or the stored ones).
    std::vector<double> ValoriTabella(bool dallaGriglia) const;
    bool MappaInUso() const;  // the working lambda map is what the unit uses
    // A table button took the focus: the other family of tables closes.
    void TastoEntrato(const QObject* tasto);

    // Whether a write takes record k from its control (else from its stored value).
    bool DalControllo(int k, bool memorizza) const;
    enum class Fonte { Controlli, Salvati };
    CodaScrittura::Voce Voce(int k, Fonte fonte, bool memorizza);
    CodaScrittura Coda(Fonte fonte, bool memorizza);

    QMap<int, CasellaValore*> valPC_;
    QMap<int, QLabel*> pcDef_;
    QMap<int, QLabel*> umi_;
    QMap<int, QLabel*> umiDef_;
    QMap<int, QLabel*> didascalie_;
    ListaScelta* gestStep_ = nullptr;
    ListaScelta* tipoMappa_ = nullptr;
    ListaScelta* pcFunz_ = nullptr;
    QPushButton* resetPC_ = nullptr;
    QPushButton* resetPCDef_ = nullptr;
    QPushButton* tastoMappa_ = nullptr;
    QPushButton* tastoMappaDef_ = nullptr;
    GrigliaTabella* griglia_ = nullptr;
    GrigliaTabella* grigliaDef_ = nullptr;
    GrigliaTabella* lambda_ = nullptr;
    GrigliaTabella* lambdaDef_ = nullptr;
    IndiciZone indici_{0, 0, 0};
    IndiciZone indiciDef_{0, 0, 0};
    // Watches the four table buttons for the focus; goes with the page, so a button that
    // outlives it never reaches it.
    std::unique_ptr<QObject> focusWatch_;
};

} // namespace torvex
