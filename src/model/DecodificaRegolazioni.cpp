// The tuning groups: the stored value into Dato(0), copied into Dato(1), and the accepted
// range. Several ranges come from other cells of the image or from values decoded earlier
// in the same pass, so the order of the groups and of their records matters.
#include "model/DecodificaComune.h"

#include "model/DecodificaVelocitaAuto.h"
#include "model/LimitiSoglie.h"

#include <span>

namespace torvex::decodifica {

namespace {

using enum Conversione;

// Cells whose raw values bound other records.
constexpr int CellaMAP380 = 3104;
constexpr int CellaMAP1000 = 3106;
constexpr int CellaSondaMin = 3120;
constexpr int CellaSondaMax = 3122;
constexpr int CellaCutOffGiri = 3140;
constexpr int CellaFuoriGiri = 3150;

struct Regola {
    Conversione conversione;
    double minimo;
    double massimo;
};

// Every record shown through the frequency conversion is a control speed, with its one range.
constexpr Regola Velocita{Frequenza, limiti::VelocitaControllo.minimo, limiti::VelocitaControllo.massimo};

void Decodifico(const Contesto& c, Parametro& p, Conversione conversione)
{
    ValoreRegolazione(p, c.Converto(conversione, c.Grezzo(p)));
}

template <std::size_t N>
void Gruppo(const Contesto& c, Parametro (&gruppo)[N], const Regola (&regole)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        Decodifico(c, gruppo[i], regole[i].conversione);
    for (std::size_t i = 0; i < N; ++i)
        Limiti(gruppo[i], regole[i].minimo, regole[i].massimo);
}

void Uniforme(const Contesto& c, std::span<Parametro> gruppo, Conversione conversione,
              double minimo, double massimo)
{
    for (Parametro& p : gruppo)
        Decodifico(c, p, conversione);
    for (Parametro& p : gruppo)
        Limiti(p, minimo, massimo);
}

// Two thresholds that are pressures when the page's selector reads 0 and throttle positions
// otherwise; as throttle positions each bounds the other, so they keep their order.
void SoglieTipo(Parametro& basso, Parametro& alto, bool pressione, limiti::Campo pressioni)
{
    if (pressione) {
        Limiti(basso, pressioni.minimo, pressioni.massimo);
        Limiti(alto, pressioni.minimo, pressioni.massimo);
    } else {
        Limiti(basso, limiti::SoglieTPS.minimo, Numero(alto, 0));
        Limiti(alto, Numero(basso, 0), limiti::SoglieTPS.massimo);
    }
}

// The pass of the cut-off and idle pages: records 3 and 4 are pressures when record 2
// (decoded just before them) reads 0. Returns that choice.
bool PassoConSoglie(const Contesto& c, std::span<Parametro> g, std::span<const Regola> regole)
{
    const auto pressione = [&] { return Numero(g[2], 0) == 0; };
    for (std::size_t i = 0; i < g.size(); ++i) {
        Conversione conversione = regole[i].conversione;
        if (i == 3 || i == 4)
            conversione = pressione() ? Pressione : Nessuna;
        Decodifico(c, g[i], conversione);
    }
    return pressione();
}

void Lambda(const Contesto& c)
{
    const double sMin = c.Cella(CellaSondaMin), sMax = c.Cella(CellaSondaMax);
    const Regola regole[7] = {
        {Nessuna, 0, 1},   {RiscalaLambda, sMin, sMax}, {RiscalaLambda, sMin, sMax},
        {Nessuna, 3, 100}, {Nessuna, 1, 100},           Velocita,
        Velocita,
    };
    Gruppo(c, c.Memoria.Lambda, regole);
}

void SoglieLambda(const Contesto& c)
{
    MemoriaCentralina& m = c.Memoria;
    for (int i = 0; i < 40; ++i) {
        Decodifico(c, m.LamInf[i], RiscalaLambda);
        Decodifico(c, m.LamSup[i], RiscalaLambda);
    }
    // Raw limits, whatever the rescale did to the values.
    const double sMin = c.Cella(CellaSondaMin), sMax = c.Cella(CellaSondaMax);
    for (int i = 0; i < 40; ++i) {
        Limiti(m.LamInf[i], sMin, sMax);
        Limiti(m.LamSup[i], sMin, sMax);
    }
}

void CutOff(const Contesto& c)
{
    Parametro (&g)[13] = c.Memoria.CutOff;
    const limiti::Campo giri = limiti::GiriCutOff(c.Grezzo(c.Memoria.Minimo[1]), c.Cella(CellaFuoriGiri));
    const Regola regole[13] = {
        {Nessuna, giri.minimo, giri.massimo}, {Nessuna, giri.minimo, giri.massimo}, {Frazione, 0, 1},
        {Nessuna, 0, 0},             {Nessuna, 0, 0},              Velocita,
        Velocita,         {Frazione, 0, 1},             Velocita,
        {Nessuna, 1, 1000},          {FlagInverso, 0, 3},          {Nessuna, 1, 100},
        {Dimezzo, 0, limiti::MassimoMezzi},
    };
    const bool pressione = PassoConSoglie(c, g, regole);
    for (int i = 0; i < 13; ++i) {
        if (i != 3 && i != 4)
            Limiti(g[i], regole[i].minimo, regole[i].massimo);
    }
    SoglieTipo(g[3], g[4], pressione, limiti::SoglieCutOffMAP);
}

void Minimo(const Contesto& c)
{
    Parametro (&g)[12] = c.Memoria.Minimo;
    const double cutOff = c.Cella(CellaCutOffGiri);
    const limiti::Campo entrata = limiti::EntrataMinimo(cutOff, c.Impostazioni.Versione);
    const limiti::Campo uscita = limiti::UscitaMinimo(cutOff);
    const Regola regole[12] = {
        {Nessuna, entrata.minimo, entrata.massimo}, {Nessuna, uscita.minimo, uscita.massimo}, {FlagFF, 0, 1},
        {Nessuna, 0, 0},              {Nessuna, 0, 0},        {Nessuna, 0, 0},
        {Nessuna, 0, 0},              Velocita,    Velocita,
        {Nessuna, 1, 50},             {FlagFF, 0, 1},         {Dimezzo, 1, limiti::MassimoMezzi},
    };
    const bool pressione = PassoConSoglie(c, g, regole);
    for (int i = 0; i < 12; ++i) {
        if (i < 3 || i > 6)
            Limiti(g[i], regole[i].minimo, regole[i].massimo);
    }
    SoglieTipo(g[3], g[4], pressione, limiti::SoglieMinimoMAP);
    Limiti(g[5], 0, Numero(g[6], 0));
    Limiti(g[6], Numero(g[5], 0), c.Cella(CellaSondaMax));
}

void MinimoExtra(const Contesto& c)
{
    MemoriaCentralina& m = c.Memoria;
    Decodifico(c, m.MinimoExtra[0], Nessuna);
    Decodifico(c, m.MinimoExtra[1], Nessuna);
    // The same cell as CutOff(1), so the same range.
    Limiti(m.MinimoExtra[0], m.CutOff[1].LimiteMin, m.CutOff[1].LimiteMax);
    Limiti(m.MinimoExtra[1], 0, 255);
}

void PienoCarico(const Contesto& c)
{
    Parametro (&g)[13] = c.Memoria.PienoCarico;
    const double fuoriGiri = c.Cella(CellaFuoriGiri);
    const double sMin = c.Cella(CellaSondaMin), sMax = c.Cella(CellaSondaMax);
    const Regola regole[13] = {
        {Nessuna, 0, fuoriGiri},           {Nessuna, 0, fuoriGiri}, {Pressione, 0, 1500},
        {Pressione, 0, 1500},              {FlagFF, 0, c.VXA() ? 2.0 : 1.0}, Velocita,
        {Nessuna, 0, 50},                  {Nessuna, 1, 65535},     {Nessuna, 1, 1000},
        {Nessuna, 0, c.VXAoEN() ? 3.0 : 1.0}, {Nessuna, 0, 1},      {Nessuna, sMin, sMax},
        {Nessuna, sMin, sMax},
    };
    for (int i = 0; i < 13; ++i) {
        if (i == 4 && c.VXA()) {
            // The VXA edition has a third inhibition mode; FF hex stands for it.
            double x = c.Grezzo(g[4]);
            if (x == 255)
                x = 2;
            if (x < 0 || x > 2)
                x = -1;
            ValoreRegolazione(g[4], x);
        } else {
            Decodifico(c, g[i], regole[i].conversione);
        }
    }
    for (int i = 0; i < 13; ++i)
        Limiti(g[i], regole[i].minimo, regole[i].massimo);
}

void TabPC(const Contesto& c)
{
    TabellaPC& t = c.Memoria.TabPC;
    for (int j = 0; j < 8; ++j) {
        for (int colonna = 0; colonna < 3; ++colonna)
            Decodifico(c, t(j, colonna), Nessuna);
    }
    // Column 0 shares its cells with the rpm zones and the over-rev threshold, whose pages
    // set its range.
    for (int j = 0; j < 8; ++j) {
        Limiti(t(j, 1), 0, 1023);
        Limiti(t(j, 2), 0, 1023);
    }
}

void RPMZone(const Contesto& c)
{
    Parametro (&g)[16] = c.Memoria.RPMZone;
    const double fuoriGiri = c.Cella(CellaFuoriGiri);
    for (int i = 0; i < 15; ++i)
        Decodifico(c, g[i], Nessuna);
    ValoreRegolazione(g[15], fuoriGiri);
    for (Parametro& p : g)
        Limiti(p, 0, fuoriGiri);
}

void FuoriGiri(const Contesto& c)
{
    Parametro (&g)[2] = c.Memoria.FuoriGiri;
    Decodifico(c, g[0], Nessuna);
    Decodifico(c, g[1], Nessuna);
    Limiti(g[0], limiti::SogliaFuoriGiri.minimo, limiti::SogliaFuoriGiri.massimo);
    Limiti(g[1], limiti::MinimoRilascioFuoriGiri, Numero(g[0], 0));
}

void Transitori(const Contesto& c)
{
    static const Regola regole[7] = {
        {Flag, 0, 1},
        {Nessuna, 0, 65535},
        Velocita,
        {Nessuna, 0, 65535},
        {Nessuna, 0, 65535},
        {Flag, 0, 1},
        {Riscala8Bit, 0, 1023},
    };
    Gruppo(c, c.Memoria.Transitori, regole);
}

void TabellaBande(const Contesto& c, RigaTabella (&tabella)[4], const double (&massimi)[6])
{
    static constexpr double minimi[6] = {0, 0, 5, 0, 0, 0};
    for (RigaTabella& riga : tabella) {
        for (Parametro& p : riga.Colonna)
            Decodifico(c, p, Nessuna);
    }
    for (RigaTabella& riga : tabella) {
        for (int colonna = 0; colonna < 6; ++colonna)
            Limiti(riga[colonna], minimi[colonna], massimi[colonna]);
    }
}

void Rilasci(const Contesto& c)
{
    static const Regola regole[2] = {{Flag, 0, 1}, {Nessuna, 0, 65535}};
    Gruppo(c, c.Memoria.Rilasci, regole);
}

// The speed level of a self-adaptation page goes into its record 1, which has no cell.
void Livello(Parametro& p, quint8 livello)
{
    ValoreRegolazione(p, livello);
}

void AutoA(const Contesto& c)
{
    Parametro (&g)[11] = c.Memoria.AutoA;
    Decodifico(c, g[0], Flag);
    Decodifico(c, g[2], Dimezzo);
    for (int i = 3; i <= 10; ++i)
        Decodifico(c, g[i], Nessuna);
    Limiti(g[0], 0, 1);
    Livello(g[1], CheVelocitaAuto(0, c.Memoria));
    Limiti(g[1], 0, 5);
    // The disable time is kept in half seconds.
    Limiti(g[2], 0, limiti::MassimoMezzi);
    for (int i = 3; i <= 4; ++i)
        Limiti(g[i], 0, 65535);
    for (int i = 5; i <= 10; ++i)
        Limiti(g[i], 0, 255);
}

void AutoAE(const Contesto& c)
{
    MemoriaCentralina& m = c.Memoria;
    Parametro (&g)[15] = m.AutoAE;
    Decodifico(c, g[0], Flag);
    for (int i = 2; i <= 14; ++i)
        Decodifico(c, g[i], Nessuna);
    Limiti(g[0], 0, 1);
    Livello(g[1], CheVelocitaAutoE(0, m));
    for (int i = 2; i <= 10; ++i)
        Limiti(g[i], 0, 255);
    // The cells of AutoA(3), (4), (7) and (8), so their ranges.
    const Parametro* condivisi[4] = {&m.AutoA[3], &m.AutoA[4], &m.AutoA[7], &m.AutoA[8]};
    for (int k = 0; k < 4; ++k)
        Limiti(g[11 + k], condivisi[k]->LimiteMin, condivisi[k]->LimiteMax);
}

void AutoAM(const Contesto& c)
{
    Parametro (&g)[5] = c.Memoria.AutoAM;
    Decodifico(c, g[0], Flag);
    for (int i = 2; i <= 4; ++i)
        Decodifico(c, g[i], Nessuna);
    Livello(g[1], CheVelocitaAutoM(0, c.Memoria));
    Limiti(g[0], 0, 1);
    Limiti(g[1], 0, 5);
    for (int i = 2; i <= 4; ++i)
        Limiti(g[i], 0, 255);
}

} // namespace

void DecodificoRegolazioni(Contesto& c)
{
    MemoriaCentralina& m = c.Memoria;
    Lambda(c);
    SoglieLambda(c);
    Uniforme(c, m.ZoneGiri, Nessuna, 0, c.Cella(CellaFuoriGiri));
    Uniforme(c, m.ZoneTPS, Pressione, c.CellaPressione(CellaMAP380),
             c.CellaPressione(CellaMAP1000));
    CutOff(c);
    Uniforme(c, m.GiriResCO, Nessuna, 0, 200);
    Minimo(c);
    MinimoExtra(c);
    PienoCarico(c);
    Uniforme(c, m.GiriResPC, Nessuna, 0, 255);
    TabPC(c);
    RPMZone(c);

    Uniforme(c, m.Stechiometria, Nessuna, 0, 255);
    Uniforme(c, m.FreqCtrl, Velocita.conversione, Velocita.minimo, Velocita.massimo);
    FuoriGiri(c);
    Transitori(c);
    TabellaBande(c, m.TabTransitori, {10000, 10000, 9999, 65535, 65535, 255});
    Rilasci(c);
    TabellaBande(c, m.TabRilasci, {10000, 10000, 9999, Velocita.massimo, 65535, 125});
    // The releases' column 3 is a pump speed, shown by its page through the conversion.
    for (RigaTabella& riga : m.TabRilasci)
        limiti::LimitiVelocita(riga[3]);
    AutoA(c);
    AutoAE(c);
    AutoAM(c);
}

} // namespace torvex::decodifica
