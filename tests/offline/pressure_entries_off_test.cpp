// Pressures typed in the offline editor (idle and cut-off thresholds, full-load pressures, the
// lambda chart's load limits, the base map's load rows) are saved as the MAP sensor's reading of them through the card's
// own calibration, on a sane, an inverted or a steep one. A pressure that calibration cannot read
// is refused by the page's check as a value out of range (its page, its box, its text), and the
// save could not clip it either: it was saved as the end of the reading while the page showed
// the figure typed. A pressure below what the page shows (100 mbar on a calibrated line) is
// refused too: a typed 10 was saved as the reading 0 and shown as 100. Such refusals say why,
// and each pressure box's range tip is what the page takes there.
#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "core/MessageBox.h"
#include "model/Conversioni.h"
#include "model/ImageFile.h"
#include "model/Memoria.h"
#include "offline/VisOff.h"
#include "support/InstalledImage.h"
#include "tuning/CasellaValore.h"
#include "tuning/ListaScelta.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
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

// The offline editor on a card holding the installed image with a MAP calibration of its own.
class PressureEntriesOff : public ::testing::Test {
protected:
    std::unique_ptr<VisOff> Apro(Calibrazione calibrazione, ImmagineEEPROM immagine = test::InstalledImage())
    {
        immagine.impostoValore(3104, 2, quint32(calibrazione.p380));
        immagine.impostoValore(3106, 2, quint32(calibrazione.p1000));
        QDir(folder.file(QStringLiteral("ARCHIVI"))).removeRecursively();
        test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                         QStringLiteral("P1"), immagine.testo(), QStringLiteral("0"));
        auto w = std::make_unique<VisOff>(ContestoOff{settings, messaggi, memoria, tarature, celle, vxa, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        if (!w->Cartelle()->isVisibleTo(w.get())) {
            ADD_FAILURE() << "the card did not open";
            return nullptr;
        }
        return w;
    }

    // Types `testo` into a box as the installer does: entered, typed, left.
    static void Scrivo(VisOff& w, const char* nome, const char* testo)
    {
        auto* casella = w.findChild<QLineEdit*>(nome);
        ASSERT_TRUE(casella) << nome;
        auto* valore = qobject_cast<CasellaValore*>(casella);
        if (valore)
            valore->Entro();
        casella->setText(QString::fromLatin1(testo));
        if (valore)
            valore->Lascio();
    }

    // The zone chart's limits are saved only with thresholds by zone.
    static void PerZone(VisOff& w)
    {
        auto* modo = w.findChild<ListaScelta*>("ScelgoMAP");
        modo->setCurrentIndex(0);
        emit modo->activated(0);
    }

    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    const Edizione vxa{true, false};

    void SetUp() override
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        messaggi.setSostituto([](const QString&, int, const QString&, int) { return RispostaNo; });
        risoluzione.Risoluzione10Bit = true;
    }
};

TEST_F(PressureEntriesOff, ATypedPressureIsSavedAsItsReadingOrRefusedNeverClipped)
{
    const Caso casi[] = {
        {"idle, sane", 2, Sana, {{"ValMin_3", "500", 3112, 449}, {"ValMin_4", "600", 3114, 541}}},
        {"idle, inverted", 2, Inversa, {{"ValMin_3", "500", 3112, 797}, {"ValMin_4", "600", 3114, 705}}},
        {"idle, steep", 2, Ripida, {{"ValMin_3", "500", 3112, 0}, {"ValMin_4", "600", 3114, 0}}, "ValMin_3",
         "CTRLPRESSIONE"},
        {"cut-off, sane", 1, Sana, {{"ValCut_3", "300", 3092, 266}, {"ValCut_4", "350", 3094, 312}}},
        {"cut-off below the span", 1, Sana, {{"ValCut_3", "0", 3092, 0}, {"ValCut_4", "350", 3094, 0}}, "ValCut_3",
         "CTRLPRESSIONE"},
        {"full load, sane", 3, Sana, {{"ValPC_2", "950", 3108, 861}, {"ValPC_3", "900", 3110, 815}}},
        {"full load above the span", 3, Sana, {{"ValPC_2", "1200", 3108, 0}, {"ValPC_3", "900", 3110, 0}}, "ValPC_2",
         "CTRLPRESSIONE"},
        {"lambda zones, sane", 0, Sana, {{"LabTPS_1", "500", 3346, 449}, {"LabTPS_3", "1100", 3350, 999}}},
        {"lambda zone edge above the span", 0, Sana, {{"LabTPS_1", "500", 3346, 0}, {"LabTPS_3", "1200", 3350, 0}},
         "LabTPS_3", "CTRLPRESSIONE"},
        {"base-map row, sane", 19, Sana, {{"MAPV_3", "500", 38, 449}, {"MAPV_4", "600", 336 + 8, 541}}},
        {"base-map row above the span", 19, Sana, {{"MAPV_3", "500", 38, 0}, {"MAPV_4", "1200", 336 + 8, 0}}, "MAPV_4",
         "CTRLMAPV"},
        // The sensor reads down to about 10 mbar; the page shows nothing below 100.
        {"cut-off at the page's floor", 1, Sana, {{"ValCut_3", "100", 3092, 82}, {"ValCut_4", "350", 3094, 312}}},
        {"cut-off below the page's floor", 1, Sana, {{"ValCut_3", "10", 3092, 0}, {"ValCut_4", "350", 3094, 0}},
         "ValCut_3", "CTRLPRESSIONE"},
        {"lambda zone edge below the page's floor", 0, Sana,
         {{"LabTPS_0", "99", 3344, 0}, {"LabTPS_1", "500", 3346, 0}}, "LabTPS_0", "CTRLPRESSIONE"},
        {"base-map row below the page's floor", 19, Sana, {{"MAPV_0", "50", 32, 0}}, "MAPV_0", "CTRLMAPV"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const ImmagineEEPROM immagine = [&] {
            ImmagineEEPROM i = test::InstalledImage();
            i.impostoValore(3104, 2, quint32(c.calibrazione.p380));
            i.impostoValore(3106, 2, quint32(c.calibrazione.p1000));
            return i;
        }();
        const auto w = Apro(c.calibrazione);
        ASSERT_TRUE(w);
        if (c.pagina == 0)
            PerZone(*w);
        for (const Voce& v : c.voci)
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, v.casella, v.testo));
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

// A pressure loaded below the page's floor (the reading 0025, 50 mbar on the one-bar sensor)
// shows as 100. Typed over with that same 100, the box means 100 mbar and is saved as its reading:
// the save kept 0025, the figure typed being the one loaded. A box left untouched, or entered and
// left without typing, keeps its bytes; a base-map load row alike. On a line that reads nothing
// the page shows, the 100 typed is refused at its box.
TEST_F(PressureEntriesOff, ABoxRetypedOverTheFloorSavesThePressureTyped)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char* casella;
        int indirizzo;
        const char* tasti; // typed over the box's text; "": entered and left; none: untouched
        const char* atteso; // the bytes saved; none: refused
    } casi[] = {
        {"cut-off entry retyped", 1, Sana, "ValCut_3", 3092, "100", "0052"},
        {"cut-off entry untouched", 1, Sana, "ValCut_3", 3092, nullptr, "0025"},
        {"cut-off entry entered and left", 1, Sana, "ValCut_3", 3092, "", "0025"},
        {"lambda zone edge retyped", 0, Sana, "LabTPS_0", 3344, "100", "0052"},
        {"lambda zone edge untouched", 0, Sana, "LabTPS_0", 3344, nullptr, "0025"},
        {"cut-off entry retyped, steep", 1, Ripida, "ValCut_3", 3092, "100", nullptr},
        {"full-load exit retyped", 3, Sana, "ValPC_3", 3110, "100", "0052"},
        {"full-load exit untouched", 3, Sana, "ValPC_3", 3110, nullptr, "0025"},
        {"base-map row retyped", 19, Sana, "MAPV_0", 32, "100", "0052"},
        {"base-map row entered and left", 19, Sana, "MAPV_0", 32, "", "0025"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ImmagineEEPROM immagine = test::InstalledImage();
        immagine.impostoValore(c.indirizzo, 2, 0x25);
        const auto w = Apro(c.calibrazione, immagine);
        ASSERT_TRUE(w);
        if (c.pagina == 0) {
            // The zone limits are typed on the chart its button opens.
            PerZone(*w);
            w->findChild<QPushButton*>("SoglieLam")->click();
        }
        auto* casella = w->findChild<QLineEdit*>(c.casella);
        ASSERT_TRUE(casella);
        ASSERT_EQ(casella->text().trimmed(), "100");
        if (c.tasti) {
            // The base map's boxes are entered and left through their focus events.
            auto* valore = qobject_cast<CasellaValore*>(casella);
            const auto fuoco = [&](QEvent::Type tipo) {
                QFocusEvent evento(tipo, Qt::TabFocusReason);
                QCoreApplication::sendEvent(casella, &evento);
            };
            if (valore)
                valore->Entro();
            else
                fuoco(QEvent::FocusIn);
            if (*c.tasti) {
                QTest::keyClick(casella, Qt::Key_Space);
                QTest::keyClicks(casella, QString::fromLatin1(c.tasti));
            }
            if (valore)
                valore->Lascio();
            else
                fuoco(QEvent::FocusOut);
        }
        bool passa = true;
        for (const auto& controllo : w->Pagine.Controllo)
            passa = passa && controllo(c.pagina);
        if (!c.atteso) {
            EXPECT_FALSE(passa);
            EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLPRESSIONE"));
            EXPECT_EQ(w->focusWidget(), casella);
            continue;
        }
        EXPECT_TRUE(passa) << w->Segnalazione()->text().toStdString();
        ImmagineEEPROM salvata = immagine;
        salvata.impostoValore(3104, 2, quint32(c.calibrazione.p380));
        salvata.impostoValore(3106, 2, quint32(c.calibrazione.p1000));
        for (const auto& scrivo : w->Pagine.ScrivoMessaP)
            EXPECT_TRUE(scrivo(salvata));
        EXPECT_EQ(salvata.cifre(c.indirizzo, 2), QString::fromLatin1(c.atteso));
    }
}

// A change of the threshold type leaves the boxes to be typed again: what is typed there is a
// pressure to the check as well, whatever the boxes held, so the check refuses one the save could
// not write, at its box, instead of the save failing without a word on which.
TEST_F(PressureEntriesOff, AThresholdTypeChangedToThePressureSendsItsBoxesThroughTheCheck)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char* lista;
        int cellaTipo; // the type's byte, set to 0xFF (the throttle); -1: as installed (the pressure)
        std::vector<int> scelte;
        std::vector<std::pair<const char*, const char*>> voci;
        const char* rifiutata;
    } casi[] = {
        {"cut-off, throttle to pressure", 1, Sana, "SogliaTM", 3100, {0}, {{"ValCut_3", "50"}, {"ValCut_4", "413"}},
         "ValCut_3"},
        {"cut-off, pressure to throttle and back", 1, Sana, "SogliaTM", -1, {1, 0},
         {{"ValCut_3", "50"}, {"ValCut_4", "413"}}, "ValCut_3"},
        {"idle, throttle to pressure", 2, Ripida, "SogliaMin", 3102, {0}, {{"ValMin_3", "450"}, {"ValMin_4", "500"}},
         "ValMin_3"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ImmagineEEPROM immagine = test::InstalledImage();
        if (c.cellaTipo >= 0)
            immagine.impostoValore(c.cellaTipo, 1, 0xFF);
        const auto w = Apro(c.calibrazione, immagine);
        ASSERT_TRUE(w);
        auto* lista = w->findChild<ListaScelta*>(c.lista);
        ASSERT_TRUE(lista);
        for (int scelta : c.scelte) {
            lista->setCurrentIndex(scelta);
            emit lista->activated(scelta);
        }
        for (const auto& [casella, testo] : c.voci)
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, casella, testo));
        bool passa = true;
        for (const auto& controllo : w->Pagine.Controllo)
            passa = passa && controllo(c.pagina);
        EXPECT_FALSE(passa);
        EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", "CTRLPRESSIONE"));
        EXPECT_EQ(w->focusWidget(), w->findChild<QWidget*>(c.rifiutata));
    }
}

// Each pressure box's range tip is what the page's check and the save take there: the page's own
// range within what the card's calibration reads and the page shows, following the partner a
// box was left with. The zone limits showed 380-1000 and took 10-1127.
TEST_F(PressureEntriesOff, APressureBoxTipsThePressuresItTakes)
{
    const struct {
        const char* nome;
        Calibrazione calibrazione;
        const char* lasciata; // a box left with a figure first (none: the tips as loaded)
        const char* testo;
        const char* casella;
        const char* punta;
    } casi[] = {
        {"full-load entry above the exit loaded", Sana, nullptr, nullptr, "ValPC_2", "892 - 1127"},
        {"full-load exit below the entry loaded", Sana, nullptr, nullptr, "ValPC_3", "100 - 919"},
        {"full-load exit below the entry typed", Sana, "ValPC_2", "900", "ValPC_3", "100 - 900"},
        {"full-load entry, inverted", Inversa, nullptr, nullptr, "ValPC_2", "488 - 1370"},
        {"full-load entry, steep: none", Ripida, nullptr, nullptr, "ValPC_2", ""},
        {"cut-off entry below the exit loaded", Sana, nullptr, nullptr, "ValCut_3", "100 - 412"},
        {"idle entry below the exit loaded", Sana, nullptr, nullptr, "ValMin_3", "400 - 450"},
        {"idle exit above the entry typed", Sana, "ValMin_3", "500", "ValMin_4", "500 - 1000"},
        {"lambda lowest zone edge", Sana, nullptr, nullptr, "LabTPS_0", "100 - 1127"},
        {"lambda inner zone edge", Sana, nullptr, nullptr, "LabTPS_1", "380 - 1000"},
        {"base-map row", Sana, nullptr, nullptr, "MAPV_0", "100 - 1127"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto w = Apro(c.calibrazione);
        ASSERT_TRUE(w);
        if (c.lasciata) {
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, c.lasciata, c.testo));
        }
        auto* casella = w->findChild<QLineEdit*>(c.casella);
        ASSERT_TRUE(casella);
        EXPECT_EQ(casella->toolTip(), QString::fromLatin1(c.punta));
    }
}

// The editor saves what the live pages take, and a refused save says why. A card whose full-load
// exit is 300 mbar (taken live, 100-919) could not be saved at all: the offline range was
// 450-1500, and the save said only "The image was not saved." with the focus on the 300. Pairs are
// checked as they are saved: cut-off 111/112 would be saved as one reading (005D).
TEST_F(PressureEntriesOff, ASaveTakesWhatTheLivePageTakesAndARefusalGivesItsReason)
{
    const struct {
        const char* nome;
        int cella, lettura; // a cell loaded with a reading of its own (-1: none)
        std::vector<std::pair<const char*, const char*>> voci;
        const char* rifiutata; // none: saved
        const char* chiave;
    } casi[] = {
        {"full-load exit of 300 mbar, another page edited", 3110, 266, {{"ValFG_1", "3000"}}, nullptr, nullptr},
        {"full-load exit typed 300", -1, 0, {{"ValPC_3", "300"}}, nullptr, nullptr},
        {"cut-off pair on one reading", -1, 0, {{"ValCut_3", "111"}, {"ValCut_4", "112"}}, "ValCut_4", "CTRLCUTOFF"},
        {"cut-off pair two readings apart", -1, 0, {{"ValCut_3", "111"}, {"ValCut_4", "113"}}, nullptr, nullptr},
        {"cut-off pair on one figure", -1, 0, {{"ValCut_3", "400"}, {"ValCut_4", "400"}}, "ValCut_4", "CTRLCUTOFF"},
        {"full-load exit below the floor", -1, 0, {{"ValPC_3", "99"}}, "ValPC_3", "CTRLPRESSIONE"},
        {"full-load exit above the entry", -1, 0, {{"ValPC_2", "900"}, {"ValPC_3", "901"}}, "ValPC_2", "CTRLPC"},
        // The entry untouched under the floor (50 mbar, shown as 100) goes back as it came: an
        // exit typed 100 would go out above it.
        {"full-load exit on an entry under the floor", 3108, 0x25, {{"ValPC_3", "100"}}, "ValPC_3", "CTRLPC"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ImmagineEEPROM immagine = test::InstalledImage();
        if (c.cella >= 0)
            immagine.impostoValore(c.cella, 2, quint32(c.lettura));
        const auto w = Apro(Sana, immagine);
        ASSERT_TRUE(w);
        for (const auto& [casella, testo] : c.voci)
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, casella, testo));
        QFile file(w->PercorsoFileOff);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray prima = file.readAll();
        file.close();
        w->Salva_Click();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray dopo = file.readAll();
        if (c.rifiutata) {
            EXPECT_EQ(w->Segnalazione()->text(), settings.LeggoTesto("VisOff", c.chiave));
            EXPECT_EQ(w->focusWidget(), w->findChild<QWidget*>(c.rifiutata));
            EXPECT_EQ(dopo, prima);
            continue;
        }
        EXPECT_EQ(w->Segnalazione()->text(), "");
        EXPECT_NE(dopo, prima);
        if (c.cella >= 0) {
            ImmagineEEPROM salvata;
            ASSERT_EQ(readImage(w->PercorsoFileOff, salvata), ImageStatus::Ok);
            EXPECT_EQ(salvata.cifre(c.cella, 2), QStringLiteral("%1").arg(c.lettura, 4, 16, QLatin1Char('0')).toUpper());
        }
    }
}

// A pair's tip is what the save takes given its partner: both ends of every tip pass the page's
// check, the figures just past them do not. Full load showed 450-1127 for the exit and refused 1127.
TEST_F(PressureEntriesOff, EachEndOfAPairsTipIsTakenAndTheFigureBeyondIsRefused)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char *compagno, *testoCompagno; // left first
        const char* casella;
        const char* punta;
    } casi[] = {
        {"cut-off entry below the exit", 1, Sana, "ValCut_4", "401", "ValCut_3", "100 - 400"},
        {"cut-off exit above the entry", 1, Sana, "ValCut_3", "400", "ValCut_4", "401 - 1000"},
        {"cut-off exit above the entry, one count", 1, Sana, "ValCut_3", "111", "ValCut_4", "113 - 1000"},
        {"cut-off entry below the exit, one count", 1, Sana, "ValCut_4", "112", "ValCut_3", "100 - 110"},
        {"cut-off entry below the exit, inverted", 1, Inversa, "ValCut_4", "300", "ValCut_3", "253 - 299"},
        {"idle exit above the entry", 2, Sana, "ValMin_3", "500", "ValMin_4", "500 - 1000"},
        {"idle entry below the exit", 2, Sana, "ValMin_4", "600", "ValMin_3", "400 - 600"},
        {"full-load exit below the entry", 3, Sana, "ValPC_2", "1127", "ValPC_3", "100 - 1127"},
        {"full-load entry above the exit", 3, Sana, "ValPC_3", "300", "ValPC_2", "300 - 1127"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QString punta;
        {
            const auto w = Apro(c.calibrazione);
            ASSERT_TRUE(w);
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, c.compagno, c.testoCompagno));
            punta = w->findChild<QLineEdit*>(c.casella)->toolTip();
        }
        ASSERT_EQ(punta, QString::fromLatin1(c.punta));
        const QStringList estremi = punta.split(u'-');
        const int lo = estremi.first().trimmed().toInt(), hi = estremi.last().trimmed().toInt();
        const auto w = Apro(c.calibrazione);
        ASSERT_TRUE(w);
        for (const auto& [figura, presa] : {std::pair{lo, true}, std::pair{hi, true}, std::pair{lo - 1, false},
                                            std::pair{hi + 1, false}}) {
            SCOPED_TRACE(figura);
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, c.compagno, c.testoCompagno));
            ASSERT_NO_FATAL_FAILURE(Scrivo(*w, c.casella, QString::number(figura).toLatin1().constData()));
            bool passa = true;
            for (const auto& controllo : w->Pagine.Controllo)
                passa = passa && controllo(c.pagina);
            EXPECT_EQ(passa, presa) << w->Segnalazione()->text().toStdString();
        }
    }
}

} // namespace
} // namespace torvex
