// Pressures typed in the offline editor (idle and cut-off thresholds, full-load pressures, the
// lambda chart's load limits, the base map's load rows) are saved as the MAP sensor's reading of them through the card's
// own calibration, on a sane, an inverted or a steep one. A pressure that calibration cannot read
// is refused by the page's check as a value out of range (its page, its box, its text), and the
// save could not clip it either: it was saved as the end of the reading while the page showed
// the figure typed.
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "core/MessageBox.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "offline/VisOff.h"
#include "support/InstalledImage.h"
#include "tuning/CasellaValore.h"
#include "tuning/ListaScelta.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace torvex {
namespace {

struct Calibrazione {
    int p380, p1000;
};
constexpr Calibrazione Sana{339, 907}; // the installed unit's one-bar sensor
constexpr Calibrazione Inversa{907, 339};
constexpr Calibrazione Ripida{0xECF3, 0xFA01};

struct Voce {
    const char* casella;
    const char* testo;
    int indirizzo; // the cell it is saved at
    int atteso;    // the reading saved
};

struct Caso {
    const char* nome;
    int pagina;
    Calibrazione calibrazione;
    std::vector<Voce> voci;
    const char* rifiutata = nullptr; // the box the check refuses; none: saved
    const char* chiave = nullptr;
};

TEST(PressureEntriesOff, ATypedPressureIsSavedAsItsReadingOrRefusedNeverClipped)
{
    const Caso casi[] = {
        {"idle, sane", 2, Sana, {{"ValMin_3", "500", 3112, 449}, {"ValMin_4", "600", 3114, 541}}},
        {"idle, inverted", 2, Inversa, {{"ValMin_3", "500", 3112, 797}, {"ValMin_4", "600", 3114, 705}}},
        {"idle, steep", 2, Ripida, {{"ValMin_3", "500", 3112, 0}, {"ValMin_4", "600", 3114, 0}}, "ValMin_3",
         "CTRLMINIMO"},
        {"cut-off, sane", 1, Sana, {{"ValCut_3", "300", 3092, 266}, {"ValCut_4", "350", 3094, 312}}},
        {"cut-off below the span", 1, Sana, {{"ValCut_3", "0", 3092, 0}, {"ValCut_4", "350", 3094, 0}}, "ValCut_3",
         "CTRLCUTOFF"},
        {"full load, sane", 3, Sana, {{"ValPC_2", "950", 3108, 861}, {"ValPC_3", "900", 3110, 815}}},
        {"full load above the span", 3, Sana, {{"ValPC_2", "1200", 3108, 0}, {"ValPC_3", "900", 3110, 0}}, "ValPC_2",
         "CTRLPC"},
        {"lambda zones, sane", 0, Sana, {{"LabTPS_1", "500", 3346, 449}, {"LabTPS_3", "1100", 3350, 999}}},
        {"lambda zone edge above the span", 0, Sana, {{"LabTPS_1", "500", 3346, 0}, {"LabTPS_3", "1200", 3350, 0}},
         "LabTPS_3", "CTRLLAMBDA"},
        {"base-map row, sane", 19, Sana, {{"MAPV_3", "500", 38, 449}, {"MAPV_4", "600", 336 + 8, 541}}},
        {"base-map row above the span", 19, Sana, {{"MAPV_3", "500", 38, 0}, {"MAPV_4", "1200", 336 + 8, 0}}, "MAPV_4",
         "CTRLMAPV"},
    };
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi{settings};
    messaggi.setSostituto([](const QString&, int, const QString&, int) { return RispostaNo; });
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    risoluzione.Risoluzione10Bit = true;
    const Edizione vxa{true, false};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ImmagineEEPROM immagine = test::InstalledImage();
        immagine.impostoValore(3104, 2, quint32(c.calibrazione.p380));
        immagine.impostoValore(3106, 2, quint32(c.calibrazione.p1000));
        QDir(folder.file(QStringLiteral("ARCHIVI"))).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"),
                                                 QStringLiteral("Punto"), QStringLiteral("P1"), immagine.testo(),
                                                 QStringLiteral("0")));
        auto w = std::make_unique<VisOff>(ContestoOff{settings, messaggi, memoria, tarature, celle, vxa, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get()));
        if (c.pagina == 0) {
            // Thresholds by zone: the chart's limits are saved.
            auto* modo = w->findChild<ListaScelta*>("ScelgoMAP");
            modo->setCurrentIndex(0);
            emit modo->activated(0);
        }
        for (const Voce& v : c.voci) {
            auto* casella = w->findChild<QLineEdit*>(v.casella);
            ASSERT_TRUE(casella) << v.casella;
            if (auto* valore = qobject_cast<CasellaValore*>(casella))
                valore->Entro();
            casella->setText(QString::fromLatin1(v.testo));
            if (auto* valore = qobject_cast<CasellaValore*>(casella))
                valore->Lascio();
        }
        // The page's own check, then the patches onto the image.
        bool passa = true;
        for (const auto& controllo : w->Pagine.Controllo)
            passa = passa && controllo(c.pagina);
        ImmagineEEPROM salvata = immagine;
        bool scritta = true;
        for (const auto& scrivo : w->Pagine.ScrivoMessaP)
            scritta = scrivo(salvata) && scritta;
        if (c.rifiutata) {
            EXPECT_FALSE(passa);
            EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", c.chiave));
            EXPECT_EQ(w->Cartelle()->currentIndex(), c.pagina);
            EXPECT_EQ(w->focusWidget(), w->findChild<QWidget*>(c.rifiutata));
            EXPECT_FALSE(scritta) << "saved as " << salvata.cifre(c.voci.back().indirizzo, 2).toStdString();
            continue;
        }
        EXPECT_TRUE(passa) << w->Segnalazione()->text().toStdString();
        EXPECT_TRUE(scritta);
        for (const Voce& v : c.voci)
            EXPECT_EQ(salvata.cifre(v.indirizzo, 2), QStringLiteral("%1").arg(v.atteso, 4, 16, QLatin1Char('0')).toUpper())
                << v.casella;
    }
}

} // namespace
} // namespace torvex
