/*
 * Writes the settings half of an EEPROM image from the in-memory model. Every write goes through
 * Patch, which overwrites hex digits at a record and column: records up to RigheBlocco go to the
 * outer block and later ones to the inner block. PreparoEmuLambda first fits the emulated lambda
 * time pairs to a duty cycle. GrezziPagina keeps the raw read value of each checkbox record whose
 * shown number still equals Dato[1]. ScrivoMappaGuidata then writes calibrations, MAP zones, reset
 * cells, switching, tank and emulation values to fixed places, using the kept raw values where
 * given.
 */
#include "settings/Guidata.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "settings/Pagine.h"

#include <initializer_list>

namespace torvex::impostazioni {

namespace {

// Replaces the digits of record `record` (1 to 128) from column `colonna` (from 1).
void Patch(ImmagineEEPROM& mappa, int record, int colonna, const QString& cifre)
{
    QString& blocco = record <= RigheBlocco ? mappa.BloccoEsterno : mappa.BloccoInterno;
    // Rows count from 0 in each block; record RigheBlocco + 1 is row 0 of the inner block.
    const int riga = record <= RigheBlocco ? record - 1 : record - RigheBlocco - 1;
    // Replaces exactly cifre.size() characters, so the block keeps its length. Example: record 2,
    // column 5 starts at offset CifreRiga + 4.
    blocco.replace(riga * CifreRiga + colonna - 1, cifre.size(), cifre);
}

// The number held in a parameter's third text.
double CN(const Parametro& p)
{
    return ConvertoNumero(p.Dato[2]);
}

QString Campo(const Taratura& t)
{
    return CampoEsadecimale(t.Dato, t.NByte);
}

// Each field takes its own NByte width, unless a nonzero nByte forces one width for all.
QString Campi(std::initializer_list<const Taratura*> voci, int nByte = 0)
{
    QString s;
    for (const Taratura* t : voci)
        s += nByte ? CampoEsadecimale(t->Dato, nByte) : Campo(*t);
    return s;
}

} // namespace

void PreparoEmuLambda(MemoriaCentralina& m, int configurazione, double ciclo)
{
    Parametro* e = m.EmuLambda;
    // Configuration 1 stores hex FF and configuration 0 stores 0.
    e[0].Dato[2] = TestoFisso(QString::number(configurazione * 255, 16).toUpper());
    if (configurazione != 0)
        return;
    // Walks the pairs (1,2), (3,4) and so on up to (11,12).
    for (int i = 1; i <= 11; i += 2) {
        // A pair whose own duty cycle shows as the page does keeps its times.
        if (MostraCiclo(CN(e[i]), CN(e[i + 1]), ciclo))
            continue;
        const double periodo = CN(e[i]) + CN(e[i + 1]);
        // The first time rounded as shown; the second is what is left of the period.
        const double primo = ConvertoNumero(TestoValore(ciclo * periodo / 100, e[i].Formato));
        e[i].ImpostoValore(2, primo);
        e[i + 1].ImpostoValore(2, periodo - primo);
    }
}

std::array<std::optional<qint64>, MassimoRecord> GrezziPagina(const MemoriaCentralina& m, const ValoriPagina& v)
{
    std::array<std::optional<qint64>, MassimoRecord> grezzi{};
    const std::span<const Parametro> g = Gruppo(m, v.Pagina);
    for (int r = 0; r < int(g.size()); ++r) {
        // Only checkbox records keep raw values, and nothing on the emulated-lambda page does.
        if (ControlloRecord(v.Pagina, r) != Controllo::Casella || v.Pagina == PaginaEmuLambda)
            continue;
        // An unchanged number keeps the exact raw read. Otherwise the slot stays empty and the
        // writer converts the text.
        if (ConvertoNumero(v.Testo[std::size_t(r)]) == ConvertoNumero(g[r].Dato[1]))
            grezzi[std::size_t(r)] = v.Letto[std::size_t(r)];
    }
    return grezzi;
}

void ScrivoMappaGuidata(ImmagineEEPROM& mappa, const MemoriaCentralina& m, const TabellaTarature& t,
                        const BaseMapCells& celle, bool risoluzione10Bit, std::optional<QDate> oggi,
                        const GrezziInvariati& grezzi)
{
    const auto campo = [](double v, int n) { return CampoEsadecimale(v, n); };
    // Reads a whole record of CifreRiga digits as the image holds it now.
    const auto record = [&mappa](int r) {
        return r <= RigheBlocco ? mappa.BloccoEsterno.mid((r - 1) * CifreRiga, CifreRiga)
                                : mappa.BloccoInterno.mid((r - RigheBlocco - 1) * CifreRiga, CifreRiga);
    };
    const Taratura* sl = t.Sonda_Lambda;
    const Taratura* al = t.Altri_Lambda;
    const Taratura* tps = t.TPS;
    const Taratura* at = t.Altri_TPS;
    const Taratura* am = t.Altri_MAP;
    const double* zone = celle.ZoneMAP;

    const double ruota = t.RuotaFonica.Dato;
    // Wheel value 1 writes FE, 2 writes 00, and anything else writes FF.
    Patch(mappa, 65, 5,
          Campi({&sl[0], &sl[1], &sl[2]}) + campo(tps[0].Dato * 255, tps[0].NByte) + Campo(tps[5]) + Campo(t.DivGiri[0]) +
              campo(ruota == 1 ? 254 : ruota == 2 ? 0 : 255, 1));
    Patch(mappa, 73, 17, Campo(t.DivGiri[1]));
    // P1 value 1 writes 11 hex, 0 writes 00, and any other value writes FF.
    Patch(mappa, 80, 1, campo(t.P1.Dato == 1 ? 17 : t.P1.Dato == 0 ? 0 : 255, 1));
    Patch(mappa, 68, 1, Campi({&sl[3], &sl[4], &al[0], &al[1], &al[2], &al[3], &al[4], &al[5]}, 2));
    Patch(mappa, 66, 1, Campi({&tps[1], &tps[2], &at[0], &at[1], &at[2]}, 2) + campo(tps[3].Dato, 1));
    Patch(mappa, 67, 1, Campi({&t.MAP[0], &t.MAP[1], &am[0], &am[1], &am[2], &am[3]}, 2));
    QString testoZone;
    for (int i = 0; i < 8; ++i)
        testoZone += campo(zone[i], 2);
    Patch(mappa, 3, 1, testoZone);
    Patch(mappa, 22, 1, testoZone);
    // Copies records 1, 2, 12 and 13 into 20, 21, 31 and 32. Nothing in this function writes the
    // source records.
    for (const auto& [da, a] : {std::pair{1, 20}, {2, 21}, {12, 31}, {13, 32}})
        Patch(mappa, a, 1, record(da));
    // Each pass packs column j and then column j+1, eight rows each, into 16 one-byte fields. The
    // 8 passes fill records 4 to 11 and 23 to 30.
    for (int j = 0; j < 16; j += 2) {
        QString celleColonne;
        for (int c = j; c <= j + 1; ++c)
            for (int r = 0; r < 8; ++r)
                celleColonne += campo(celle.MappaReset[r][c].Acquisito, 1);
        Patch(mappa, 4 + j / 2, 1, celleColonne);
        Patch(mappa, 23 + j / 2, 1, celleColonne);
    }
    Patch(mappa, 70, 1, campo(tps[4].Dato, 2));
    QString giri;
    // Takes the seven odd entries from 1 to 13.
    for (int k = 1; k <= 13; k += 2)
        giri += campo(ConvertoNumero(m.RPMZone[k].Dato[0]), 2);
    Patch(mappa, 81, 1, giri);
    Patch(mappa, 82, 1, campo(zone[2], 2) + campo(zone[3], 2) + campo(zone[4], 2) + campo(zone[6], 2));
    // Each record from da to a, both included, gets the pair written four times.
    const auto quattroCoppie = [&](int da, int a, const Taratura& x, const Taratura& y) {
        const QString coppia = campo(x.Dato, 2) + campo(y.Dato, 2);
        for (int r = da; r <= a; ++r)
            Patch(mappa, r, 1, coppia.repeated(4));
    };
    quattroCoppie(83, 92, al[0], al[1]);
    quattroCoppie(93, 94, al[4], al[5]);
    quattroCoppie(95, 96, al[2], al[3]);

    const Parametro* c = m.Commutazione;
    // Record i of page 0: its raw value when kept, else the value its text gives.
    const auto com = [&](int i, double daTesto) {
        const std::optional<qint64>& g = grezzi.Commutazione[std::size_t(i)];
        return g ? double(*g) : daTesto;
    };
    Patch(mappa, 65, 21, campo(CN(c[0]) * 255, 1));
    Patch(mappa, 66, 17, campo(com(1, CN(c[1])), 2));
    Patch(mappa, 69, 21, campo(com(2, CN(c[2])), 2));
    Patch(mappa, 70, 21, campo(com(10, ConvertoFrequenza(CN(c[10]))), 2));
    Patch(mappa, 71, 17, campo(com(9, CN(c[9])), 2));
    Patch(mappa, 73, 1, campo(com(4, CN(c[4]) * 2), 2));
    Patch(mappa, 73, 9, campo(com(5, CN(c[5]) * 2), 2) + campo(com(3, CN(c[3])), 2));
    Patch(mappa, 73, 29, campo(com(7, ConvertoScala1024Inv(CN(c[7]))), 2));
    Patch(mappa, 73, 5, campo(CN(c[11]) * 255, 1));
    Patch(mappa, 77, 1, campo(com(6, CN(c[6]) * 2), 2));
    Patch(mappa, 77, 29, campo(com(8, ConvertoScala1024Inv(CN(c[8]))), 2));

    QString serbatoio;
    for (int i = 0; i < 7; ++i) {
        double v = CN(m.Serbatoio[i]);
        // Values from 8-bit resolution are scaled up to the 0 to 1023 range. A kept raw value then
        // replaces the result.
        if (!risoluzione10Bit)
            v = CalcoloProporzione(v, 255, 1023, true);
        if (const std::optional<qint64>& g = grezzi.Serbatoio[std::size_t(i)])
            v = double(*g);
        serbatoio += campo(v, 2);
    }
    Patch(mappa, 72, 1, serbatoio);

    const Parametro* e = m.EmuLambda;
    // Spaces are stripped and the text is padded to two digits: "0" becomes "00".
    Patch(mappa, 65, 25, (QStringLiteral("00") + QString(e[0].Dato[2]).remove(u' ')).right(2));
    const auto emu = [&](std::initializer_list<int> indici) {
        QString s;
        for (int i : indici)
            s += campo(CN(e[i]), 2);
        return s;
    };
    Patch(mappa, 121, 5, emu({1, 2}));
    Patch(mappa, 121, 17, emu({3, 4}));
    Patch(mappa, 121, 29, emu({5}));
    Patch(mappa, 122, 1, emu({6}));
    Patch(mappa, 122, 9, emu({7, 8}));
    Patch(mappa, 122, 21, emu({9, 10}));
    Patch(mappa, 123, 1, emu({11, 12}));

    // The date is written as the hex of its ddMMyy characters, and only when one is given.
    if (oggi) {
        const QByteArray data = oggi->toString(QStringLiteral("ddMMyy")).toLatin1();
        Patch(mappa, 127, 21, QString::fromLatin1(data.toHex().toUpper()));
    }
    // Runs last, so the first four digits of record 65 end as zero whatever was patched before.
    Patch(mappa, 65, 1, QStringLiteral("0000"));
}

} // namespace torvex::impostazioni
