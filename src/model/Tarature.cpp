/*
 * Lists and names the unit's calibration entries, and gives each entry and each program-wide
 * base-map cell its EEPROM address, working address, pattern and length. A single walk,
 * perOgniVoce, visits the entries in member order together with their names. Voci collects
 * pointers from that walk and NomeVoce counts along it, so both keep the same order.
 * CreoTabellaCelle either sets a cell directly or copies it from a record of the parameter table.
 * That table must therefore already be structured.
 */
#include "model/Memoria.h"
#include "model/Tarature.h"

#include "model/CellaStruttura.h"

namespace torvex {

namespace {

using detail::NessunaRAM;

// A fixed entry: its own cell; without a working address it keeps the one it has.
void fisso(Taratura& t, int ee, int ram, int bytes)
{
    detail::ImpostoCella(t, ee, ram, bytes);
}

// An entry on the cell of a parameter record, as that record was built.
void copia(Taratura& t, const Parametro& p)
{
    // Only the cell fields are copied. The entry's Dato and DatoSalvato stay as they are, and the
    // record's limits and value texts are not carried over.
    t.Indirizzo = p.Indirizzo;
    t.IndirizzoRAM = p.IndirizzoRAM;
    t.Formato = p.Formato;
    t.NByte = p.NByte;
}

template <class T, class Tab, class F>
void perOgniVoce(Tab& t, F&& f)
{
    // Each array is walked to its own length, so the index in a name is the array index. Example:
    // "TPS(0)" to "TPS(5)".
    auto gruppo = [&](const char* nome, auto& voci) {
        for (int i = 0; i < static_cast<int>(std::size(voci)); ++i)
            f(QStringLiteral("%1(%2)").arg(QLatin1String(nome)).arg(i), voci[i]);
    };
    gruppo("Sonda_Lambda", t.Sonda_Lambda);
    gruppo("Altri_Lambda", t.Altri_Lambda);
    gruppo("TPS", t.TPS);
    gruppo("Altri_TPS", t.Altri_TPS);
    gruppo("MAP", t.MAP);
    gruppo("Altri_MAP", t.Altri_MAP);
    gruppo("DivGiri", t.DivGiri);
    f(QStringLiteral("RuotaFonica"), t.RuotaFonica);
    f(QStringLiteral("SogliaFG"), t.SogliaFG);
    f(QStringLiteral("P1"), t.P1);
}

template <class T, class Tab>
std::array<T*, TabellaTarature::NumeroVoci> elencoVoci(Tab& t)
{
    // The walk visits 5+6+6+3+2+4+2+3 = 31 entries, exactly NumeroVoci. at() would throw
    // std::out_of_range if it ever visited more.
    std::array<T*, TabellaTarature::NumeroVoci> out{};
    std::size_t n = 0;
    perOgniVoce<T>(t, [&](const QString&, T& v) { out.at(n++) = &v; });
    return out;
}

} // namespace

std::array<Taratura*, TabellaTarature::NumeroVoci> TabellaTarature::Voci()
{
    return elencoVoci<Taratura>(*this);
}

std::array<const Taratura*, TabellaTarature::NumeroVoci> TabellaTarature::Voci() const
{
    return elencoVoci<const Taratura>(*this);
}

QString TabellaTarature::NomeVoce(int n)
{
    // The names come from a default-built table, because the walk only needs the layout. An n
    // outside 0..30 matches no entry and gives an empty string. Example: n = 11 is the first entry
    // past Sonda_Lambda (5) and Altri_Lambda (6), so it gives "TPS(0)".
    const TabellaTarature vuota;
    QString nome;
    int i = 0;
    perOgniVoce<const Taratura>(vuota, [&](const QString& voce, const Taratura&) {
        if (i++ == n)
            nome = voce;
    });
    return nome;
}

void CreoTabellaCelle(const MemoriaCentralina& m, TabellaTarature& t, BaseMapCells& celle)
{
    fisso(t.Sonda_Lambda[0], 3074, 0, 1);
    fisso(t.Sonda_Lambda[1], 3075, 1, 1);
    fisso(t.Sonda_Lambda[2], 3076, 2, 1);
    fisso(t.Sonda_Lambda[3], 3120, NessunaRAM, 2);
    fisso(t.Sonda_Lambda[4], 3122, NessunaRAM, 2);

    fisso(t.Altri_Lambda[0], 3124, 25, 2);
    fisso(t.Altri_Lambda[1], 3126, 27, 2);
    copia(t.Altri_Lambda[2], m.Minimo[6]);
    copia(t.Altri_Lambda[3], m.Minimo[5]);
    copia(t.Altri_Lambda[4], m.PienoCarico[8]);
    copia(t.Altri_Lambda[5], m.PienoCarico[7]);

    fisso(t.TPS[0], 3077, 4, 1);
    fisso(t.TPS[1], 3088, 8, 2);
    fisso(t.TPS[2], 3090, 10, 2);
    fisso(t.TPS[3], 3098, 18, 1);
    fisso(t.TPS[4], 3152, NessunaRAM, 2);
    fisso(t.TPS[5], 3078, 5, 1);

    copia(t.Altri_TPS[0], m.CutOff[3]);
    copia(t.Altri_TPS[1], m.CutOff[4]);
    copia(t.Altri_TPS[2], m.Commutazione[1]);

    fisso(t.MAP[0], 3104, NessunaRAM, 2);
    fisso(t.MAP[1], 3106, NessunaRAM, 2);

    copia(t.Altri_MAP[0], m.PienoCarico[2]);
    copia(t.Altri_MAP[1], m.PienoCarico[3]);
    copia(t.Altri_MAP[2], m.Minimo[3]);
    copia(t.Altri_MAP[3], m.Minimo[4]);

    fisso(t.DivGiri[0], 3079, 3, 1);
    fisso(t.DivGiri[1], 3208, 66, 2);
    fisso(t.RuotaFonica, 3080, 77, 1);
    copia(t.SogliaFG, m.FuoriGiri[0]);
    fisso(t.P1, 3312, 122, 1);

    // The program-wide cell lists get the same cells whichever table is built.
    Taratura* b = celle.CelleMappaBase;
    copia(b[0], m.Minimo[0]);
    fisso(b[1], 3138, 43, 2);
    fisso(b[2], 3140, 45, 2);
    fisso(b[3], 3142, 49, 2);
    fisso(b[4], 3144, 47, 2);
    copia(b[5], m.Commutazione[2]);
    copia(b[6], m.FuoriGiri[1]);
    fisso(b[7], 3116, 181, 2);
    // This cell's address lies below 3072, so by InEEPROMInterna it belongs to the external
    // EEPROM.
    fisso(b[8], 2, 1024, 2);

    Taratura* f = celle.CelleFunzioniMappa;
    copia(f[0], m.Lambda[4]);
    copia(f[1], m.Transitori[0]);
    copia(f[2], m.Rilasci[0]);
    copia(f[3], m.FreqCtrl[1]);
    copia(f[4], m.Lambda[3]);
    copia(f[5], m.CutOff[3]);
    copia(f[6], m.CutOff[4]);
}

} // namespace torvex
