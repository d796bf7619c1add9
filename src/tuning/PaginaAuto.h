#pragma once
// The three self-adaptation pages: normal running, first page (9) and second page (10),
// and idle (11). Each has a speed bar of seven positions (five presets, off, custom) and
// rows of single values, a box for the working value and a label for the stored one. The
// bar governs some of the page's values: on pages 9 and 11 it writes its preset into the
// boxes it governs (shown read-only in their place), on page 10 into three cells that have
// no box, when the page is written. The unit keeps no position: it is found again from the
// values the page reads.
#include "tuning/PaginaMessaP.h"

#include <QList>
#include <QScrollBar>
#include <functional>

namespace torvex {

class CasellaValore;
struct Parametro;
struct DescrizionePaginaAuto;

// A speed bar: positions 0 to 6, one step per arrow or track click.
class BarraVelocita : public QScrollBar {
    Q_OBJECT
public:
    // invioAvanti: Enter moves the focus on, as Tab does.
    BarraVelocita(bool invioAvanti, QWidget* parent);

    // The installer moved the bar (not run by Imposto).
    std::function<void()> cambio;
    // Sets the position from code and runs the change handling, also when the position
    // stays the same: the page then always shows what the position means.
    void Imposto(int posizione);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool invioAvanti_;
};

class PaginaAuto : public PaginaMessaP {
public:
    // funzione: pagina::AutoA, AutoAE or AutoAM.
    PaginaAuto(ContestoPagina& contesto, int funzione);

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

    // The bar's change handling: position text and mark, what the position shows and hides,
    // and on pages 9 and 11 the preset written into the boxes it governs.
    void Velo_Change();

    BarraVelocita* Barra() const { return barra_; }
    CasellaValore* Casella(int riga) const { return caselle_.value(riga); }

private:
    const DescrizionePaginaAuto& d_;

    Parametro& R(int indice) const;
    int Indice(const Parametro* record) const;
    bool VXA() const;
    bool Governata(int riga) const;
    // The boxes this edition offers (pages 9 and 11 only in the VXA edition).
    bool Offerta() const;
    // The stored on/off value and the stored-value labels of rows 2 and up.
    void MostroSalvati(bool acceso);
    // The working on/off value read: the boxes shown or hidden.
    void MostroCaselle(bool acceso);
    // The position found in the values of one side (0 stored, 1 working).
    quint8 Livello(int banca) const;
    void LivelloSalvato();
    void LivelloLavoro();
    void Mostro(QWidget* w, bool mostra);

    // The write queues: from the boxes and the bar, or from the stored values.
    enum class Fonte { Caselle, Salvati };
    CodaScrittura Coda(Fonte fonte, bool memorizza);
    double ValoreDi(int indice, Fonte fonte) const;
    std::vector<int> Scritture() const;

    QList<CasellaValore*> caselle_;   // by row; null where the row has no box
    QList<QLabel*> salvati_;          // by row (1 and up)
    QList<QLabel*> sovrapposte_;      // by row: the preset labels over governed boxes
    BarraVelocita* barra_ = nullptr;
    QLabel* testoBarra_ = nullptr;
    QLabel* umi_ = nullptr;
    QLabel* umiDef_ = nullptr;
};

std::unique_ptr<PaginaMessaP> CreoPaginaAuto(int funzione, ContestoPagina& contesto);

} // namespace torvex
