// The simulated unit's installed image, decoded as the program decodes a unit it has just read,
// in every edition and input resolution: every value within the range the decoding gives it,
// the paired values in order, the calibrations rising and the identification printable.
#include "decode_fixture.h"
#include "core/Helpers.h"
#include "model/Conversioni.h"
#include "model/DecodificaEEPROM.h"
#include "support/ProgramFolder.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace torvex {
namespace {

struct Caso {
    const char* nome;
    Edizione edizione;
    bool dieciBit;
};
const Caso Casi[] = {
    {"base 8-bit", {}, false},        {"base 10-bit", {}, true},        {"VXA 8-bit", {true, false}, false},
    {"VXA 10-bit", {true, false}, true}, {"EN 8-bit", {false, true}, false}, {"EN 10-bit", {false, true}, true},
};

// The unit's memory read and decoded: the half files of the start-up read, then the decoding.
std::unique_ptr<test::DecodedModel> Decodificata(const Caso& c, QByteArray* memoria = nullptr)
{
    test::SimulatedUnit unit;
    unit.fillInstalledImage();
    if (memoria)
        *memoria = unit.eeprom;
    const test::TempProgramFolder folder(false);
    test::writeReadHalves(unit.eeprom, folder.path());
    auto model = std::make_unique<test::DecodedModel>();
    EXPECT_TRUE(DecodificoEEPROM(folder.path(), {c.edizione, c.dieciBit}, model->target())) << c.nome;
    return model;
}

// "CutOff(3)" for record n.
std::string NomeRecord(int n)
{
    for (const GruppoMemoria& g : GruppiMemoria())
        if (n >= g.Primo && n < g.Primo + g.Conta)
            return QStringLiteral("%1(%2)").arg(QLatin1String(g.Nome)).arg(n - g.Primo).toStdString();
    return std::to_string(n);
}

// The value a record decoded to: tuning records keep it as stored, settings records as read.
double Valore(const Parametro& p, int n)
{
    return ConvertoNumero(p.Dato[n < MemoriaCentralina::PrimoRecordImpostazioni ? 0 : 1]);
}

TEST(InstalledImage, EveryRecordDecodesWithinItsRange)
{
    // Records the decoding gives no range: their pages bound them (the lambda chart's texts,
    // the full-load map's rpm column, which is the lambda page's zones, and the second
    // self-adaptation page's speed position).
    std::vector<int> senzaLimiti{18, 19, 20, 21, 22, 23};
    for (int j = 0; j < 8; ++j)
        senzaLimiti.push_back(162 + j);
    senzaLimiti.push_back(286);
    for (const Caso& c : Casi) {
        SCOPED_TRACE(c.nome);
        const auto model = Decodificata(c);
        std::vector<int> saltati;
        for (int n = 0; n < MemoriaCentralina::NumeroRecord; ++n) {
            const Parametro& p = model->Memoria.Record(n);
            if (p.LimiteMin == 0 && p.LimiteMax == 0) {
                saltati.push_back(n);
                continue;
            }
            // The lambda mode and the full-load lambda control decode to the unit's byte, FF
            // for their second item: their range is the item's, which their pages show.
            const bool byteScelta = &p == &model->Memoria.Lambda[0] || &p == &model->Memoria.PienoCarico[10];
            const double valore = byteScelta ? std::floor(Valore(p, n) / 255) : Valore(p, n);
            EXPECT_LE(p.LimiteMin, p.LimiteMax) << NomeRecord(n);
            EXPECT_GE(valore, p.LimiteMin) << NomeRecord(n);
            EXPECT_LE(valore, p.LimiteMax) << NomeRecord(n);
        }
        EXPECT_EQ(saltati, senzaLimiti);
    }
}

TEST(InstalledImage, PairedValuesAreInOrderAndTheCalibrationsRise)
{
    for (const Caso& c : Casi) {
        SCOPED_TRACE(c.nome);
        const auto model = Decodificata(c);
        const MemoriaCentralina& m = model->Memoria;
        const auto v = [&](const Parametro& p) { return ConvertoNumero(p.Dato[0]); };
        // {lower, upper, least gap}: lean below rich, exit speeds below entry speeds, the exit
        // thresholds above the entry ones, idle below the cut-off exit, return to gas 150 rpm
        // below the over-rev threshold.
        const struct {
            const Parametro& basso;
            const Parametro& alto;
            double scarto;
        } coppie[] = {
            {m.Lambda[1], m.Lambda[2], 0},           {m.Minimo[5], m.Minimo[6], 0},
            {m.PienoCarico[11], m.PienoCarico[12], 0}, {m.CutOff[1], m.CutOff[0], 0},
            {m.CutOff[3], m.CutOff[4], 1},           {m.Minimo[0], m.Minimo[1], 0},
            {m.Minimo[3], m.Minimo[4], 0},           {m.PienoCarico[1], m.PienoCarico[0], 0},
            {m.PienoCarico[3], m.PienoCarico[2], 0}, {m.Minimo[0], m.CutOff[1], 100},
            {m.Minimo[1], m.CutOff[1], 0},           {m.FuoriGiri[1], m.FuoriGiri[0], 150},
        };
        for (const auto& k : coppie)
            EXPECT_LE(v(k.basso) + k.scarto, v(k.alto)) << k.basso.Indirizzo << " " << k.alto.Indirizzo;
        for (int i = 0; i < 40; ++i)
            EXPECT_LE(v(m.LamInf[i]), v(m.LamSup[i])) << i;
        for (int j = 0; j < 8; ++j)
            EXPECT_LE(v(m.TabPC(j, 2)), v(m.TabPC(j, 1))) << j;

        // Rising limits: the lambda chart's rpm and load zones, the full-load map's rpm rows,
        // the base map's rpm columns and load rows, the band tables' rpm edges.
        const auto crescente = [](const std::vector<double>& x, const char* nome) {
            for (std::size_t i = 1; i < x.size(); ++i)
                EXPECT_LT(x[i - 1], x[i]) << nome << " " << i;
        };
        std::vector<double> giri, carico, righePC, colonne, righe, transitori, rilasci;
        for (const Parametro& p : m.ZoneGiri)
            giri.push_back(v(p));
        for (const Parametro& p : m.ZoneTPS)
            carico.push_back(v(p));
        for (int j = 0; j < 8; ++j)
            righePC.push_back(v(m.TabPC(j, 0)));
        for (const Parametro& p : m.RPMZone)
            colonne.push_back(v(p));
        for (double z : model->Celle.ZoneMAP)
            righe.push_back(z);
        for (int r = 0; r < 4; ++r) {
            transitori.push_back(v(m.TabTransitori[r][0]));
            rilasci.push_back(v(m.TabRilasci[r][0]));
        }
        transitori.push_back(v(m.TabTransitori[3][1]));
        rilasci.push_back(v(m.TabRilasci[3][1]));
        crescente(giri, "lambda rpm zones");
        crescente(carico, "lambda load zones");
        crescente(righePC, "full-load rows");
        crescente(colonne, "base-map columns");
        crescente(righe, "base-map rows");
        crescente(transitori, "transient bands");
        crescente(rilasci, "release bands");

        // Calibrated, with points that rise: the MAP sensor, the probe's extremes, the throttle.
        const TabellaTarature& t = model->Tarature;
        for (const Taratura* voce : t.Voci())
            EXPECT_GE(voce->DatoSalvato, 0) << voce->Indirizzo;
        EXPECT_LT(t.MAP[0].DatoSalvato, t.MAP[1].DatoSalvato);
        EXPECT_LT(t.Sonda_Lambda[3].DatoSalvato, t.Sonda_Lambda[4].DatoSalvato);
        EXPECT_LT(t.TPS[1].DatoSalvato, t.TPS[2].DatoSalvato);
        EXPECT_EQ(ConvertoMAP(t.MAP[0].DatoSalvato, 1, 0, t), 380);
        EXPECT_EQ(ConvertoMAP(t.MAP[1].DatoSalvato, 1, 0, t), 1000);
    }
}

TEST(InstalledImage, IdentificationIsTheTestUnitsAndPrintable)
{
    QByteArray memoria;
    const auto model = Decodificata(Casi[0], &memoria);
    const StatoUnita& s = model->Stato;
    EXPECT_TRUE(s.EEPROMProgrammata);
    EXPECT_EQ(s.IdentificativoEEPROM, "1234567_3");
    EXPECT_FALSE(s.DataValida); // a valid installation date: nothing asks to write one
    EXPECT_EQ(memoria.mid(3072, 2), QByteArray::fromHex("0012"));
    // The cells the unit-information windows show as text: serial number to identity suffix,
    // test section, unit identifier, date and identification code.
    std::vector<int> celle;
    for (int a = 4016; a < 4056; ++a)
        celle.push_back(a);
    celle.push_back(4062);
    for (int a = 4064; a < 4088; ++a)
        celle.push_back(a);
    for (int a : celle)
        EXPECT_TRUE(memoria[a] >= 0x20 && memoria[a] < 0x7F) << a << ": " << int(quint8(memoria[a]));
}

} // namespace
} // namespace torvex
