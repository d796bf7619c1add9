#pragma once
// The pages that are a plain list of values, one box per record: over-revs (4), control
// frequency (7) and stoichiometry (8). Each row: caption, value box, unit, stored value,
// stored unit. A table of rows describes each page; the over-rev page adds the link
// between its two thresholds and the calibration entry it keeps in step.
#include "tuning/PaginaMessaP.h"

#include <QList>

#include <array>
#include <functional>

namespace torvex {

class CasellaValore;

struct DescrizionePaginaValori {
    int funzione;
    int primoRecord;          // record of row 0
    int righe;
    const char* prefisso;     // caption keys: prefix + row ("LABFG.")
    int baseEtichette;        // LabMP / Umi / UmiDef index of row 0
    const char* misura;       // unit key of section "MISURE"
    const char* casella;      // box array name ("ValFG")
    const char* salvato;      // stored-value label array name ("FGDef")
    const char* chiaveControllo;
    bool frequenza;           // shown as ConvertoFrequenza of the raw value, sent back the same way
    bool suggerimento;        // range tool tips at set-up
    bool decimaleAmmesso;     // the family accepts the decimal point by the record's format
    const char* formatoCasella; // format the box writes on leaving ("" = the record's)
    bool bloccoEEPROM;        // every working-memory write also goes to the EEPROM as one block
};

class PaginaValori : public PaginaMessaP {
public:
    PaginaValori(ContestoPagina& contesto, const DescrizionePaginaValori& descrizione);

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

    Parametro& Record(int riga) const;
    CasellaValore* Casella(int riga) const { return caselle_.value(riga); }
    QLabel* Salvato(int riga) const { return salvati_.value(riga); }

protected:
    // Rows this edition shows (the others hidden and disabled).
    virtual bool RigaOfferta(int /*riga*/) const { return true; }
    // Rows the check tests.
    virtual bool RigaControllata(int riga) const { return RigaOfferta(riga); }
    // Rows the leave check compares.
    virtual bool RigaConfrontata(int riga) const { return RigaOfferta(riga); }
    // A working value arrived (after the box shows it).
    virtual void LavoroLetto(int /*riga*/) {}
    // The installer left a box (after the common leaving steps).
    virtual void CasellaLasciata(int /*riga*/) {}
    // A store acknowledgement for row `riga` (after the label shows the value).
    virtual void SalvatoConfermato(int /*riga*/) {}

    double Mostrato(double grezzo) const;  // raw -> shown
    // shown -> raw; an untouched value of side `lato` (0 stored, 1 working) as it came
    double Grezzo(const Parametro& r, int lato, double mostrato) const;
    // Range tool tip: Format(min) sep Format(max).
    void Suggerimento(int riga);

    const DescrizionePaginaValori d_;

private:
    enum class Fonte { Caselle, Salvati };
    CodaScrittura Coda(Fonte fonte, bool memorizza);

    QList<CasellaValore*> caselle_;
    QList<QLabel*> salvati_;
};

// The over-rev page: row 1's upper limit follows row 0 minus 150 rpm; a stored row 0 is
// also the calibration entry SogliaFG.
class PaginaFuoriGiri : public PaginaValori {
public:
    explicit PaginaFuoriGiri(ContestoPagina& contesto);

    Esito Controllo() override;

protected:
    void LavoroLetto(int riga) override;
    void CasellaLasciata(int riga) override;
    void SalvatoConfermato(int riga) override;

private:
    // The release's top by the threshold; the threshold's range by the base map's other rpm points
    // and its tip by them and the release (limiti::SogliaFuoriGiriCampo).
    void LimiteRiga1(double sogliaRiga0);
    void LimiteRiga0(double rilascioRiga1);
    // The base map's rpm points below its last one, as the unit's memory holds them.
    std::array<double, 15> AltriGiri() const;
};

// The control-frequency page: the EN edition offers row 3 only; the last row counts in
// the leave check only in the VXA edition.
class PaginaFreqCtrl : public PaginaValori {
public:
    explicit PaginaFreqCtrl(ContestoPagina& contesto);

protected:
    bool RigaOfferta(int riga) const override;
    bool RigaConfrontata(int riga) const override;
};

std::unique_ptr<PaginaMessaP> CreoPaginaStechiometria(ContestoPagina& contesto);

} // namespace torvex
