// Pressures typed on the tuning pages (idle and cut-off thresholds, full-load pressures, the
// lambda chart's load limits) reach the unit as the MAP sensor's reading of them, through the
// unit's calibration, on a sane, an inverted or a steep one. A pressure the calibration cannot
// read (past the sensor's span) is refused as the page refuses a value out of range: its text,
// its box, nothing sent. It was clipped to an end of the reading (03FF) while the page showed the
// figure typed as applied. A pressure below what the page shows (100 mbar on a calibrated line)
// is refused too: stored, it would reopen as 100, and an apply of that 100 would send the old
// reading again. Such refusals say why, and each pressure box's range tip is what it takes.
#include "tuning/CasellaValore.h"
#include "tuning/InstalledUnitFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace torvex {
namespace {

// The installed unit's one-bar sensor (about 10 to 1126 mbar), the same line inverted, and one
// whose readings at 380 and 1000 mbar lie far past the reading's 1023 (as the test pattern's do).
struct Calibrazione {
    double p380, p1000;
};
constexpr Calibrazione Sana{339, 907};
constexpr Calibrazione Inversa{907, 339};
constexpr Calibrazione Ripida{0xECF3, 0xFA01};

struct Voce {
    const char* casella;
    const char* testo;
    int ram;     // the working cell it is applied to
    int atteso;  // the reading the unit gets
};

struct Caso {
    const char* nome;
    int pagina;
    Calibrazione calibrazione;
    std::vector<Voce> voci;
    bool rifiutato = false;
    // The box the refusal focuses: the one whose pressure cannot be read, where the page shows
    // it (the chart's boxes are hidden while a write is sent).
    const char* fuoco = nullptr;
};

class PressureEntries : public test::InstalledUnitFixture {};

TEST_F(PressureEntries, ATypedPressureGoesOutAsItsReadingOrIsRefusedNeverClipped)
{
    const Caso casi[] = {
        {"idle, sane", pagina::Minimo, Sana, {{"ValMin_3", "500", 23, 449}, {"ValMin_4", "600", 179, 541}}},
        {"idle, inverted", pagina::Minimo, Inversa, {{"ValMin_3", "500", 23, 797}, {"ValMin_4", "600", 179, 705}}},
        {"idle, steep", pagina::Minimo, Ripida, {{"ValMin_3", "500", 23, 0}, {"ValMin_4", "600", 179, 0}}, true, "ValMin_3"},
        {"cut-off, sane", pagina::CutOff, Sana, {{"ValCut_3", "300", 12, 266}, {"ValCut_4", "350", 14, 312}}},
        {"cut-off, inverted", pagina::CutOff, Inversa, {{"ValCut_3", "300", 12, 980}, {"ValCut_4", "350", 14, 934}}},
        {"cut-off below the span", pagina::CutOff, Sana, {{"ValCut_3", "0", 12, 0}, {"ValCut_4", "350", 14, 0}},
         true, "ValCut_3"},
        {"cut-off above the reading, inverted", pagina::CutOff, Inversa,
         {{"ValCut_3", "0", 12, 0}, {"ValCut_4", "350", 14, 0}}, true, "ValCut_3"},
        {"full load, sane", pagina::PienoCarico, Sana, {{"ValPC_2", "950", 19, 861}, {"ValPC_3", "900", 21, 815}}},
        {"full load above the span", pagina::PienoCarico, Sana,
         {{"ValPC_2", "1200", 19, 0}, {"ValPC_3", "900", 21, 0}}, true, "ValPC_2"},
        {"lambda zones, sane", pagina::Lambda, Sana, {{"LabTPS_1", "500", 1208, 449}, {"LabTPS_3", "1100", 1212, 999}}},
        {"lambda zone edge above the span", pagina::Lambda, Sana,
         {{"LabTPS_1", "500", 1208, 0}, {"LabTPS_3", "1200", 1212, 0}}, true},
        // The page shows no pressure below 100 mbar, which the sensor still reads (down to 10).
        {"cut-off at the page's floor", pagina::CutOff, Sana, {{"ValCut_3", "100", 12, 82}, {"ValCut_4", "350", 14, 312}}},
        {"cut-off below the page's floor", pagina::CutOff, Sana,
         {{"ValCut_3", "50", 12, 0}, {"ValCut_4", "413", 14, 0}}, true, "ValCut_3"},
        {"full-load exit below the page's floor", pagina::PienoCarico, Sana,
         {{"ValPC_2", "950", 19, 0}, {"ValPC_3", "99", 21, 0}}, true, "ValPC_3"},
        {"lambda zone edge below the page's floor", pagina::Lambda, Sana,
         {{"LabTPS_0", "99", 1206, 0}, {"LabTPS_1", "500", 1208, 0}}, true},
    };
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    const QByteArray lavoro = unit.liveMemory;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.liveMemory = lavoro;
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = c.calibrazione.p380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = c.calibrazione.p1000;
        const auto finestra = Apro(c.pagina, vxa);
        if (c.pagina == pagina::Lambda) {
            // Thresholds by zone: the chart's limits are sent.
            auto* modo = finestra->findChild<QComboBox*>("ScelgoMAP");
            modo->setCurrentIndex(0);
            emit modo->activated(0);
        }
        for (const Voce& v : c.voci) {
            auto* casella = finestra->findChild<CasellaValore*>(v.casella);
            ASSERT_TRUE(casella) << v.casella;
            casella->Entro();
            casella->setText(QString::fromLatin1(v.testo));
            casella->Lascio();
        }
        const qsizetype prima = unit.received().size();
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        if (c.rifiutato) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLPRESSIONE"));
            if (c.fuoco) {
                EXPECT_EQ(finestra->focusWidget(), finestra->findChild<QWidget*>(c.fuoco));
            }
            EXPECT_EQ(unit.received().size(), prima) << "sent: " << unit.received().last().constData();
            EXPECT_EQ(test::Cambiati(lavoro, unit.liveMemory), "");
            continue;
        }
        EXPECT_EQ(finestra->Segnalazione()->text(), "");
        for (const Voce& v : c.voci)
            EXPECT_EQ((quint8(unit.liveMemory[v.ram]) << 8) | quint8(unit.liveMemory[v.ram + 1]), v.atteso)
                << v.casella;
    }
}

// A pressure stored below the page's floor (the reading 0025, 50 mbar on the one-bar sensor)
// shows as 100. Typed over with that same 100, the box means 100 mbar and sends its reading: it
// sent the old 0025 back, as an untouched box does. A box left untouched, or entered and left
// without typing, still sends back the reading it came with. On a line that reads nothing the
// page shows, the 100 typed is refused.
TEST_F(PressureEntries, ABoxRetypedOverTheFloorSendsThePressureTyped)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char* casella;
        int ram, eeprom;
        const char* tasti; // typed over the box's text; "": entered and left; none: untouched
        int atteso;        // the reading sent; -1: refused
    } casi[] = {
        {"cut-off entry retyped", pagina::CutOff, Sana, "ValCut_3", 12, 3092, "100", 82},
        {"cut-off entry untouched", pagina::CutOff, Sana, "ValCut_3", 12, 3092, nullptr, 0x25},
        {"cut-off entry entered and left", pagina::CutOff, Sana, "ValCut_3", 12, 3092, "", 0x25},
        {"full-load exit retyped", pagina::PienoCarico, Sana, "ValPC_3", 21, 3110, "100", 82},
        {"full-load exit untouched", pagina::PienoCarico, Sana, "ValPC_3", 21, 3110, nullptr, 0x25},
        {"lambda zone edge retyped", pagina::Lambda, Sana, "LabTPS_0", 1206, 3344, "100", 82},
        {"lambda zone edge untouched", pagina::Lambda, Sana, "LabTPS_0", 1206, 3344, nullptr, 0x25},
        {"full-load exit retyped, steep", pagina::PienoCarico, Ripida, "ValPC_3", 21, 3110, "100", -1},
        {"full-load exit untouched, steep", pagina::PienoCarico, Ripida, "ValPC_3", 21, 3110, nullptr, 0x25},
    };
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    const QByteArray lavoro = unit.liveMemory;
    const QByteArray salvati = unit.eeprom;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.liveMemory = lavoro;
        unit.eeprom = salvati;
        for (QByteArray* memoria : {&unit.liveMemory, &unit.eeprom}) {
            const int a = memoria == &unit.eeprom ? c.eeprom : c.ram;
            (*memoria)[a] = 0;
            (*memoria)[a + 1] = 0x25;
        }
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = c.calibrazione.p380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = c.calibrazione.p1000;
        const auto finestra = Apro(c.pagina, vxa);
        if (c.pagina == pagina::Lambda) {
            auto* modo = finestra->findChild<QComboBox*>("ScelgoMAP");
            modo->setCurrentIndex(0);
            emit modo->activated(0);
        }
        auto* casella = finestra->findChild<CasellaValore*>(c.casella);
        ASSERT_TRUE(casella);
        ASSERT_EQ(casella->text().trimmed(), "100");
        if (c.tasti) {
            casella->Entro();
            if (*c.tasti) {
                QTest::keyClick(casella, Qt::Key_Space);
                QTest::keyClicks(casella, QString::fromLatin1(c.tasti));
            }
            casella->Lascio();
        }
        // Whatever the unit holds now, the apply puts there what it sends.
        unit.liveMemory[c.ram] = char(0xFF);
        unit.liveMemory[c.ram + 1] = char(0xFF);
        const qsizetype prima = unit.received().size();
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        if (c.atteso < 0) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLPRESSIONE"));
            EXPECT_EQ(unit.received().size(), prima) << "sent: " << unit.received().last().constData();
            continue;
        }
        EXPECT_EQ(finestra->Segnalazione()->text(), "");
        EXPECT_EQ((quint8(unit.liveMemory[c.ram]) << 8) | quint8(unit.liveMemory[c.ram + 1]), c.atteso);
    }
}

// Each pressure box's range tip is what the page takes there: the page's own range within what
// the calibration reads and the page shows, following the partner a box was left with. It showed
// the page's range alone (full-load entry 0-1500, where 1128 and above were refused).
TEST_F(PressureEntries, APressureBoxTipsThePressuresItTakes)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char* lasciata; // a box left with a figure first (none: the tips as opened)
        const char* testo;
        const char* casella;
        const char* punta;
    } casi[] = {
        // The entry read is bound by the exit read: an entry under it was tipped yet refused.
        {"full-load entry above the exit read", pagina::PienoCarico, Sana, nullptr, nullptr, "ValPC_2", "892 - 1127"},
        {"full-load exit below the entry read", pagina::PienoCarico, Sana, nullptr, nullptr, "ValPC_3", "100 - 919"},
        {"full-load exit below the entry typed", pagina::PienoCarico, Sana, "ValPC_2", "900", "ValPC_3", "100 - 900"},
        {"full-load entry above the exit read, inverted", pagina::PienoCarico, Inversa, nullptr, nullptr, "ValPC_2",
         "488 - 1370"},
        {"full-load entry, steep: none", pagina::PienoCarico, Ripida, nullptr, nullptr, "ValPC_2", ""},
        {"cut-off entry below the exit read", pagina::CutOff, Sana, nullptr, nullptr, "ValCut_3", "100 - 412"},
        {"cut-off exit above the entry typed", pagina::CutOff, Sana, "ValCut_3", "300", "ValCut_4", "301 - 1000"},
        {"cut-off entry below the exit typed", pagina::CutOff, Sana, "ValCut_4", "450", "ValCut_3", "100 - 449"},
        {"idle entry below the exit read", pagina::Minimo, Sana, nullptr, nullptr, "ValMin_3", "400 - 450"},
        {"idle exit above the entry typed", pagina::Minimo, Sana, "ValMin_3", "500", "ValMin_4", "500 - 1000"},
        {"lambda lowest zone edge", pagina::Lambda, Sana, nullptr, nullptr, "LabTPS_0", "100 - 1127"},
        {"lambda inner zone edge", pagina::Lambda, Sana, nullptr, nullptr, "LabTPS_1", "380 - 1000"},
        {"lambda top zone edge", pagina::Lambda, Sana, nullptr, nullptr, "LabTPS_3", "100 - 1127"},
    };
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = c.calibrazione.p380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = c.calibrazione.p1000;
        const auto finestra = Apro(c.pagina, vxa);
        if (c.lasciata) {
            auto* lasciata = finestra->findChild<CasellaValore*>(c.lasciata);
            ASSERT_TRUE(lasciata);
            lasciata->Entro();
            lasciata->setText(QString::fromLatin1(c.testo));
            lasciata->Lascio();
        }
        auto* casella = finestra->findChild<CasellaValore*>(c.casella);
        ASSERT_TRUE(casella);
        EXPECT_EQ(casella->toolTip(), QString::fromLatin1(c.punta));
    }
}

// A pair is checked as it goes out. On the one-bar sensor a count is about 1.09 mbar: cut-off
// entry 111 and exit 112 both went out as 005D, reopened as 111/111, and every later apply of the
// page was then refused as out of order. Such a pair is refused at the exit box with the order
// text, nothing sent; a pair whose readings keep the order goes out.
TEST_F(PressureEntries, APairIsCheckedOnTheReadingsItGoesOutAs)
{
    const struct {
        const char* nome;
        int pagina;
        const char *basso, *alto; // the lower and the upper box of the pair
        const char *testoBasso, *testoAlto;
        const char* rifiutata; // none: sent
    } casi[] = {
        {"cut-off, one count", pagina::CutOff, "ValCut_3", "ValCut_4", "111", "112", "ValCut_4"},
        {"cut-off, two counts", pagina::CutOff, "ValCut_3", "ValCut_4", "111", "113", nullptr},
        {"cut-off, one figure", pagina::CutOff, "ValCut_3", "ValCut_4", "400", "400", "ValCut_4"},
        {"idle, one count", pagina::Minimo, "ValMin_3", "ValMin_4", "500", "500", nullptr},
        {"full load, one figure", pagina::PienoCarico, "ValPC_3", "ValPC_2", "900", "900", nullptr},
    };
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    const QByteArray lavoro = unit.liveMemory;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.liveMemory = lavoro;
        const auto finestra = Apro(c.pagina, vxa);
        for (const auto& [nome, testo] : {std::pair{c.basso, c.testoBasso}, std::pair{c.alto, c.testoAlto}}) {
            auto* casella = finestra->findChild<CasellaValore*>(nome);
            ASSERT_TRUE(casella) << nome;
            casella->Entro();
            casella->setText(QString::fromLatin1(testo));
            casella->Lascio();
        }
        const qsizetype prima = unit.received().size();
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        if (c.rifiutata) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLCUTOFF"));
            EXPECT_EQ(finestra->focusWidget(), finestra->findChild<QWidget*>(c.rifiutata));
            EXPECT_EQ(unit.received().size(), prima);
        } else {
            EXPECT_EQ(finestra->Segnalazione()->text(), "");
            EXPECT_GT(unit.received().size(), prima);
        }
    }
}

// An untouched partner goes back with the reading it came with, even one below the page's floor
// (0025, 50 mbar, shown as 100). Full load's exit typed 100 is then no figure above the entry's
// shown 100, yet it would go out above the entry's reading: the unit would hold the pair out of
// order. It is refused at the exit box, nothing sent; typed at the entry it is a pair in order.
TEST_F(PressureEntries, AnUntouchedPartnerUnderTheFloorIsComparedAsItGoesBack)
{
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    for (QByteArray* memoria : {&unit.liveMemory, &unit.eeprom}) {
        const int a = memoria == &unit.eeprom ? 3108 : 19; // full load's entry
        (*memoria)[a] = 0;
        (*memoria)[a + 1] = 0x25;
    }
    const QByteArray lavoro = unit.liveMemory;
    for (const char* casella : {"ValPC_3", "ValPC_2"}) {
        SCOPED_TRACE(casella);
        unit.liveMemory = lavoro;
        const auto finestra = Apro(pagina::PienoCarico, vxa);
        auto* uscita = finestra->findChild<CasellaValore*>("ValPC_3");
        auto* digitata = finestra->findChild<CasellaValore*>(casella);
        ASSERT_TRUE(uscita && digitata);
        ASSERT_EQ(finestra->findChild<CasellaValore*>("ValPC_2")->text().trimmed(), "100");
        for (CasellaValore* c : {digitata, uscita}) {
            c->Entro();
            c->selectAll();
            QTest::keyClicks(c, QStringLiteral("100"));
            c->Lascio();
        }
        const qsizetype prima = unit.received().size();
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        if (digitata == uscita) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLPC"));
            EXPECT_EQ(finestra->focusWidget(), uscita);
            EXPECT_EQ(unit.received().size(), prima);
        } else {
            EXPECT_EQ(finestra->Segnalazione()->text(), "");
            EXPECT_EQ(unit.liveMemory.mid(19, 4), QByteArray::fromHex("00520052"));
        }
    }
}

// A pair's tip is what its box takes given its partner: both ends of every tip are applied, and
// the figures just past them are refused. The cut-off tips said 100-401 and 400-1000 and refused
// 400/400.
TEST_F(PressureEntries, EachEndOfAPairsTipIsTakenAndTheFigureBeyondIsRefused)
{
    const struct {
        const char* nome;
        int pagina;
        Calibrazione calibrazione;
        const char *compagno, *testoCompagno; // left first
        const char* casella;
        const char* punta;
    } casi[] = {
        {"cut-off entry below the exit", pagina::CutOff, Sana, "ValCut_4", "401", "ValCut_3", "100 - 400"},
        {"cut-off exit above the entry", pagina::CutOff, Sana, "ValCut_3", "400", "ValCut_4", "401 - 1000"},
        {"cut-off exit above the entry, one count", pagina::CutOff, Sana, "ValCut_3", "111", "ValCut_4", "113 - 1000"},
        {"cut-off entry below the exit, one count", pagina::CutOff, Sana, "ValCut_4", "112", "ValCut_3", "100 - 110"},
        {"cut-off entry below the exit, inverted", pagina::CutOff, Inversa, "ValCut_4", "300", "ValCut_3", "253 - 299"},
        {"idle exit above the entry", pagina::Minimo, Sana, "ValMin_3", "500", "ValMin_4", "500 - 1000"},
        {"idle entry below the exit", pagina::Minimo, Sana, "ValMin_4", "600", "ValMin_3", "400 - 600"},
        {"full-load exit below the entry", pagina::PienoCarico, Sana, "ValPC_2", "1127", "ValPC_3", "100 - 1127"},
    };
    const Edizione vxa{true, false};
    ASSERT_NO_FATAL_FAILURE(Leggo(vxa, true));
    const QByteArray lavoro = unit.liveMemory;
    const auto digito = [](MessaP& finestra, const char* nome, const QString& testo) {
        auto* casella = finestra.findChild<CasellaValore*>(nome);
        casella->Entro();
        casella->setText(testo);
        casella->Lascio();
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = c.calibrazione.p380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = c.calibrazione.p1000;
        QString punta;
        {
            const auto finestra = Apro(c.pagina, vxa);
            digito(*finestra, c.compagno, QString::fromLatin1(c.testoCompagno));
            punta = finestra->findChild<CasellaValore*>(c.casella)->toolTip();
        }
        ASSERT_EQ(punta, QString::fromLatin1(c.punta));
        const QStringList estremi = punta.split(u'-');
        const int lo = estremi.first().trimmed().toInt(), hi = estremi.last().trimmed().toInt();
        for (const auto& [figura, presa] : {std::pair{lo, true}, std::pair{hi, true}, std::pair{lo - 1, false},
                                            std::pair{hi + 1, false}}) {
            SCOPED_TRACE(figura);
            unit.liveMemory = lavoro;
            const auto finestra = Apro(c.pagina, vxa);
            digito(*finestra, c.compagno, QString::fromLatin1(c.testoCompagno));
            digito(*finestra, c.casella, QString::number(figura));
            finestra->Applica_Click(0);
            ASSERT_TRUE(fine());
            EXPECT_EQ(finestra->Segnalazione()->text().isEmpty(), presa)
                << finestra->Segnalazione()->text().toStdString();
        }
    }
}

} // namespace
} // namespace torvex
