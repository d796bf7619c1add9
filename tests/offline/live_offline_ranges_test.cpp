// A cell takes the same range in the offline editor as on its live page, in every edition that
// has the live page. Each case walks one box on both sides on the same card: the lowest and the
// highest figure the live page's check takes, and the figure one beyond each, refused at that
// box. The offline page's own check must give the same answer for every figure. Differences it
// caught: the base edition's idle entry speed (offline bounded by the exit speed loaded, live
// 100 rpm below the cut-off speed), the cut-off pressures (offline held to what the card's
// 1000 mbar calibration cell converts to, live 1000) and the idle throttle thresholds (offline
// held within the throttle's calibrated ends, live the whole reading) and the cut-off speeds
// (offline from the idle entry speed, live from the idle exit speed).
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "offline/VisOff.h"
#include "support/InstalledImage.h"
#include "tuning/CasellaValore.h"
#include "tuning/InstalledUnitFixture.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace torvex {
namespace {

// A cell of the card changed from the installed image: address, bytes, value.
struct Cella {
    int indirizzo, nByte;
    quint32 valore;
};

// The MAP sensor of a fixed line (3230 mbar over the reading, 0 at 182), which reads the whole
// 0-1500 mbar the pages take, with the 1000 mbar calibration cell left at 300 (372 mbar on it).
const std::vector<Cella> SensoreFisso{{3312, 1, 17}, {3106, 2, 300}};
// Idle thresholds on the throttle, not calibrated (typed), whose calibrated ends (104-880)
// are narrower than the reading.
const std::vector<Cella> MinimoSuFarfalla{{3102, 1, 0xFF}, {3078, 1, 0}};

struct Caso {
    const char* nome;
    Edizione edizione;
    int pagina;      // the live page
    int cartella;    // the offline page
    const char* casella;
    std::vector<std::pair<const char*, const char*>> prima; // typed first (a pair's partner)
    std::optional<int> basso, alto; // the edges the range decides
    std::vector<Cella> scheda = {};
};

const Edizione Base{};
const Edizione VXA{true, false};
const Edizione EN{false, true};

const Caso Casi[] = {
    // Cut-off speed (3140) 1500: the base edition's idle entry stops 100 rpm below it.
    {"base idle entry speed", Base, pagina::Minimo, 2, "ValMin_0", {}, 500, 1400},
    {"VXA idle entry speed", VXA, pagina::Minimo, 2, "ValMin_0", {{"ValMin_1", "1300"}}, 500, std::nullopt},
    {"VXA idle exit speed", VXA, pagina::Minimo, 2, "ValMin_1", {{"ValMin_0", "600"}}, std::nullopt, 1500},
    {"base cut-off entry pressure", Base, pagina::CutOff, 1, "ValCut_3", {{"ValCut_4", "900"}}, 0, std::nullopt,
     SensoreFisso},
    {"base cut-off exit pressure", Base, pagina::CutOff, 1, "ValCut_4", {{"ValCut_3", "300"}}, std::nullopt, 1000,
     SensoreFisso},
    {"VXA cut-off exit pressure", VXA, pagina::CutOff, 1, "ValCut_4", {{"ValCut_3", "300"}}, std::nullopt, 1000,
     SensoreFisso},
    {"base idle entry pressure", Base, pagina::Minimo, 2, "ValMin_3", {{"ValMin_4", "900"}}, 400, std::nullopt,
     SensoreFisso},
    {"VXA idle exit pressure", VXA, pagina::Minimo, 2, "ValMin_4", {{"ValMin_3", "450"}}, std::nullopt, 1000,
     SensoreFisso},
    {"base idle throttle entry", Base, pagina::Minimo, 2, "ValMin_3", {{"ValMin_4", "500"}}, 0, std::nullopt,
     MinimoSuFarfalla},
    {"VXA idle throttle exit", VXA, pagina::Minimo, 2, "ValMin_4", {{"ValMin_3", "500"}}, std::nullopt, 1023,
     MinimoSuFarfalla},
    {"base full-load exit pressure", Base, pagina::PienoCarico, 3, "ValPC_3", {{"ValPC_2", "1500"}}, 0,
     std::nullopt, SensoreFisso},
    {"VXA full-load entry pressure", VXA, pagina::PienoCarico, 3, "ValPC_2", {{"ValPC_3", "0"}}, std::nullopt, 1500,
     SensoreFisso},
    // Idle exit speed (3116) 1300, over-rev threshold (3150) 6200.
    {"base cut-off exit speed", Base, pagina::CutOff, 1, "ValCut_1", {{"ValCut_0", "1800"}}, 1300, std::nullopt},
    {"VXA cut-off entry speed", VXA, pagina::CutOff, 1, "ValCut_0", {{"ValCut_1", "1500"}}, std::nullopt, 6200},
    {"base cut-off rate", Base, pagina::CutOff, 1, "ValCut_5", {}, 1, 130},
    {"VXA cut-off step", VXA, pagina::CutOff, 1, "ValCut_11", {}, 1, 100},
    {"base lambda step", Base, pagina::Lambda, 0, "ValLam_4", {}, 1, 100},
    {"VXA lambda delay", VXA, pagina::Lambda, 0, "ValLam_3", {}, 3, 100},
    {"base idle rate", Base, pagina::Minimo, 2, "ValMin_8", {}, 1, 130},
    {"base over-rev threshold", Base, pagina::FuoriGiri, 4, "ValFG_0", {{"ValFG_1", "1500"}}, 4500, 10000},
    {"EN over-rev release", EN, pagina::FuoriGiri, 4, "ValFG_1", {{"ValFG_0", "6200"}}, 1500, 6050},
};

enum class Esito { Presa, Rifiutata, AltroveRifiutata };

std::ostream& operator<<(std::ostream& os, Esito e)
{
    return os << (e == Esito::Presa ? "taken" : e == Esito::Rifiutata ? "refused at the box" : "refused elsewhere");
}

class LiveOfflineRanges : public test::InstalledUnitFixture {
protected:
    static void Digito(QWidget& finestra, const char* nome, const QString& testo)
    {
        auto* casella = finestra.findChild<CasellaValore*>(nome);
        ASSERT_TRUE(casella) << nome;
        casella->Entro();
        casella->setText(testo);
        casella->Lascio();
    }

    // The installed image with the case's cells, held by the unit (both memories) and saved
    // as the only card of the archive.
    ImmagineEEPROM Scheda(const std::vector<Cella>& celle)
    {
        ImmagineEEPROM immagine;
        immagine.BloccoEsterno = QString::fromLatin1(installata_.left(ByteBlocco).toHex().toUpper());
        immagine.BloccoInterno =
            QString::fromLatin1(installata_.mid(IndirizzoBloccoInterno, ByteBlocco).toHex().toUpper());
        for (const Cella& c : celle)
            immagine.impostoValore(c.indirizzo, c.nByte, c.valore);
        unit.eeprom = installata_;
        unit.eeprom.replace(0, ByteBlocco, QByteArray::fromHex(immagine.BloccoEsterno.toLatin1()));
        unit.eeprom.replace(IndirizzoBloccoInterno, ByteBlocco, QByteArray::fromHex(immagine.BloccoInterno.toLatin1()));
        test::CopyWorkingValues(immagine, unit.liveMemory);
        QDir(folder.file(QStringLiteral("ARCHIVI"))).removeRecursively();
        test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                         QStringLiteral("P1"), immagine.testo(), QStringLiteral("0"));
        return immagine;
    }

    std::unique_ptr<VisOff> AproOff(const Edizione& e)
    {
        // Memories of its own: the live page open beside it keeps its ranges.
        auto w = std::make_unique<VisOff>(
            ContestoOff{settings, messaggi, memoriaOff_, taratureOff_, celleOff_, e, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        if (!w->Cartelle()->isVisibleTo(w.get())) {
            ADD_FAILURE() << "the card did not open: " << w->Segnalazione()->text().toStdString();
            return nullptr;
        }
        return w;
    }

    void SetUp() override
    {
        InstalledUnitFixture::SetUp();
        installata_ = unit.eeprom;
    }

    QByteArray installata_;
    MemoriaCentralina memoriaOff_;
    TabellaTarature taratureOff_;
    BaseMapCells celleOff_;
};

TEST_F(LiveOfflineRanges, EveryBoxTakesOfflineWhatItsLivePageTakesAtItsEdges)
{
    for (const Caso& c : Casi) {
        SCOPED_TRACE(c.nome);
        Scheda(c.scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, true));
        std::vector<std::pair<int, Esito>> figure;
        for (const auto& [estremo, passo] : {std::pair{c.basso, -1}, std::pair{c.alto, 1}})
            if (estremo) {
                figure.emplace_back(*estremo, Esito::Presa);
                figure.emplace_back(*estremo + passo, Esito::Rifiutata);
            }
        const auto live = Apro(c.pagina, c.edizione);
        const auto off = AproOff(c.edizione);
        ASSERT_TRUE(off);
        for (const auto& [figura, attesa] : figure) {
            SCOPED_TRACE(figura);
            for (QWidget* finestra : {static_cast<QWidget*>(live.get()), static_cast<QWidget*>(off.get())}) {
                for (const auto& [nome, testo] : c.prima)
                    ASSERT_NO_FATAL_FAILURE(Digito(*finestra, nome, QString::fromLatin1(testo)));
                ASSERT_NO_FATAL_FAILURE(Digito(*finestra, c.casella, QString::number(figura)));
            }
            const PaginaMessaP::Esito esitoLive = live->Pagina()->Controllo();
            const Esito vivo = esitoLive.ok ? Esito::Presa
                               : esitoLive.controllo == live->findChild<QWidget*>(c.casella) ? Esito::Rifiutata
                                                                                               : Esito::AltroveRifiutata;
            ASSERT_EQ(vivo, attesa) << "live: " << (esitoLive.controllo ? esitoLive.controllo->objectName().toStdString() : "");
            bool passa = true;
            for (const auto& controllo : off->Pagine.Controllo)
                passa = passa && controllo(c.cartella);
            const Esito offline = passa ? Esito::Presa
                                  : off->focusWidget() == off->findChild<QWidget*>(c.casella) ? Esito::Rifiutata
                                                                                              : Esito::AltroveRifiutata;
            EXPECT_EQ(offline, vivo) << "offline: " << off->Segnalazione()->text().toStdString() << " at "
                                     << (off->focusWidget() ? off->focusWidget()->objectName().toStdString() : "");
        }
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

// A card holding a value its live page takes, where the offline page used to refuse it: any
// other edit is saved, with that value kept as loaded.
TEST_F(LiveOfflineRanges, ACardHoldingWhatTheLivePageTakesIsSaved)
{
    const struct {
        const char* nome;
        Edizione edizione;
        int pagina;
        std::vector<Cella> scheda;
    } casi[] = {
        // 881 mbar on the fixed line, past the 372 its 1000 mbar cell converts to (the full-load
        // pressures read as 846 and 814 mbar there).
        {"cut-off exit pressure above the calibration cell's figure", Base, pagina::CutOff,
         {SensoreFisso[0], SensoreFisso[1], {3094, 2, 461}, {3108, 2, 450}, {3110, 2, 440}}},
        // Below the throttle's closed reading (104).
        {"idle throttle entry below the throttle's closed end", VXA, pagina::Minimo,
         {MinimoSuFarfalla[0], MinimoSuFarfalla[1], {3112, 2, 60}, {3114, 2, 500}}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const ImmagineEEPROM immagine = Scheda(c.scheda);
        ASSERT_NO_FATAL_FAILURE(Leggo(c.edizione, true));
        {
            const auto live = Apro(c.pagina, c.edizione);
            const PaginaMessaP::Esito esito = live->Pagina()->Controllo();
            ASSERT_TRUE(esito.ok) << "live refuses the card at "
                                  << (esito.controllo ? esito.controllo->objectName().toStdString() : "");
        }
        const auto off = AproOff(c.edizione);
        ASSERT_TRUE(off);
        // Another value of the page changed: the lambda step (3098 holds its raw count).
        ASSERT_NO_FATAL_FAILURE(Digito(*off, "ValLam_4", QStringLiteral("9")));
        off->Salva_Click();
        EXPECT_EQ(off->Segnalazione()->text(), "");
        ImmagineEEPROM attesa = immagine;
        const int cella = memoria.Lambda[4].Indirizzo;
        attesa.impostoValore(cella, memoria.Lambda[4].NByte, 9);
        const QString percorso =
            PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
        EXPECT_EQ(test::contenuto(percorso), attesa.testo());
        off->Indietro_Click();
    }
    EXPECT_TRUE(domande.isEmpty()) << domande.join(u'\n').toStdString();
}

} // namespace
} // namespace torvex
