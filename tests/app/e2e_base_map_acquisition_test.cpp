// The whole program acquiring the base map with the engine running: the installation
// menu's item 4 (VXA edition) opens the acquisition window over a programmed simulated unit, the test
// scripts live frames (engine speed, pressure, stepper, lambda swings) and advances the
// steps' clock, and the unit ends with the completed table in both EEPROM copies and its
// working cells put back. At the end of a first installation the window opens over a unit
// just programmed, from the installation's acquisition file, and is left with Annulla.
#include "E2eFixture.h"

#include "app/MenuHandlers.h"

#include "calibration/Calibrazione.h"
#include "calibration/FinestreInstallazione.h"
#include "calibration/Installazione.h"
#include "calibration/ModMappa.h"
#include "calibration/Suoni.h"
#include "core/Feedback.h"
#include "live/Widgets.h"
#include "support/Dialogs.h"
#include "tuning/MessaL1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QWindow>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eBaseMapAcquisition : test::E2eFixture {
    // The menu item is offered by the editions that sell the acquisition.
    E2eBaseMapAcquisition() { edition = QStringLiteral("VXA"); }
    std::vector<int> cues; // recorded instead of played: no audio in tests
    void SetUp() override
    {
        test::E2eFixture::SetUp();
        if (ctx)
            ctx->calibrazione.Agganci.RiproduzioneSuono = [this](int i) { cues.push_back(i); };
    }
    double ora = 36000;

    // A programmed unit whose zones put points 1 and 2 at 3000 and 3500 rpm and the others
    // above a 4000 rpm threshold, whose table holds 100 in every cell and whose idle is 800.
    void unitaPronta(bool programmata = true)
    {
        const auto parola = [this](int indirizzo, int valore) {
            unit.eeprom[indirizzo] = char(valore >> 8);
            unit.eeprom[indirizzo + 1] = char(valore & 0xFF);
        };
        for (int i = 0; i < 15; ++i)
            parola(2 * i, 1000 + 500 * i);
        parola(2, 1000);
        parola(4, 1500);
        parola(6, 3000);
        parola(3150, 8500);
        parola(3152, 800);  // lowest idle speed of the MAP calibration
        for (int i = 48; i < 176; ++i)
            unit.eeprom[i] = char(100);
        for (int a = 0; a < 2000; ++a)
            unit.liveMemory[a] = char(a % 200 + 1);
        unit.live.status4 = '2';
        unit.live.giri = 850;
        unit.live.step = 90;
        unit.sendLiveFrame();
        ASSERT_TRUE(connected());
        ASSERT_TRUE(oneFrame());
        ASSERT_EQ(ctx->unit.EEPROMProgrammata, programmata);
        TabellaTarature& t = ctx->Tarature;
        t.SogliaFG.Dato = 4000;
        t.P1.Dato = 0;  // raw pressure x 121 / 50 + 93 and back
        const double zone[8] = {100, 200, 300, 400, 500, 600, 700, 800};
        std::copy(zone, zone + 8, ctx->CelleMappa.ZoneMAP);
        ctx->calibrazione.Orologio = [this] { return ora; };
    }

    // A blank unit at the first acquisition's station of its first installation, whose
    // installation recorded the zones, the thresholds and the table unitaPronta gives the unit,
    // a frame it sent, then `righe`.
    void allaPrimaAcquisizione(const QByteArray& righe = {})
    {
        unit.eeprom[3072] = char(0xFF);
        unitaPronta(false);
        ctx->linkState.ModoAcquisizione = 6;
        const int zone[16] = {1000, 1000, 1500, 3000, 3000, 3500, 4000, 4500,
                              5000, 5500, 6000, 6500, 7000, 7500, 8000, 8500};
        QByteArray file = "*SogliaFG.Dato=4000\r\n*P1.Dato=0\r\n*TPS(4).Dato=800\r\n";
        for (int i = 0; i < 8; ++i)
            file += QByteArray("*ZoneMAP(") + QByteArray::number(i) + ")=" + QByteArray::number(100 * (i + 1)) + "\r\n";
        for (int i = 0; i < 16; ++i)
            file += QByteArray("*Memoria.RPMZone(") + QByteArray::number(i) + ").Dato(0)=" + QByteArray::number(zone[i]) +
                    "\r\n";
        for (int c = 0; c < 16; c += 2)
            for (const char* campo : {"Originale", "Acquisito"})
                file += QByteArray("#MappaReset(") + QByteArray::number(c) + ")." + campo + "=" +
                        QByteArray("64").repeated(16) + "\r\n";
        file += "W022700020000\r\n";
        folder.write("APPACQ.AMP", file + righe);
        // The model as something else left it: the window must take the file's values.
        ctx->Tarature.TPS[4].Dato = ctx->Tarature.TPS[4].DatoSalvato = 500;
        ctx->Tarature.SogliaFG.Dato = 9000;
        for (auto& riga : ctx->CelleMappa.MappaReset)
            for (CellaMappa& cella : riga)
                cella = {7, 7};
        std::fill(std::begin(ctx->CelleMappa.ZoneMAP), std::end(ctx->CelleMappa.ZoneMAP), 0.0);
        for (Parametro& zona : ctx->Memoria.RPMZone)
            zona.Dato[0] = zona.Dato[1] = QString(8, u' ');
    }
    // The acquisition that ends a first installation, as its first acquisition opens it;
    // `corpo` runs inside the window.
    void aproPrimaInstallazione(const std::function<void(ModMappa&)>& corpo)
    {
        bool eseguito = false;
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<ModMappa*>(m);
            ASSERT_TRUE(f);
            corpo(*f);
            eseguito = true;
            if (f->isVisible())
                f->close();  // a failed test must not leave the modal loop running
        });
        AproAcquisizioneMappa(*w, *ctx, true);
        EXPECT_TRUE(eseguito);
    }
    // The unit's EEPROM as a working base map, programmed (marker 0) once written.
    QByteArray immagine() const
    {
        QByteArray testo;
        for (int r = 0; r < 128; ++r) {
            QByteArray riga = unit.eeprom.mid(r < 64 ? 16 * r : 3072 + 16 * (r - 64), 16);
            if (r == 64)
                riga[0] = riga[1] = 0;
            testo += riga.toHex().toUpper() + "\r\n";
        }
        return testo;
    }
    // The installation's run over: the program asks for a new connection, so the unit just
    // programmed is read again, and the main window is back.
    void installazioneFinita()
    {
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
        EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(ctx->calibrazione.PassoMappaBase);
    }

    bool libero() { return runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 8000); }
    // One live frame with these readings, `dopo` seconds after the previous one.
    void frame(int giri, int map, int step, char lambda, double dopo = 0, char stato4 = '2')
    {
        ASSERT_TRUE(libero());
        ora += dopo;
        unit.live.giri = giri;
        unit.live.map = map;
        unit.live.step = step;
        unit.live.riccoMagro = lambda;
        unit.live.status4 = stato4;
        ASSERT_TRUE(oneFrame());
    }
    // Ten frames swinging rich and lean: five changes each.
    void punto(int giri, int map, int step)
    {
        for (int i = 0; i < 10; ++i)
            frame(giri, map, step, i % 2 ? 'M' : 'R');
    }
    int stato(int p) const { return ctx->calibrazione.PuntiAcquisizione[size_t(p)].Stato; }
    QString testo(const char* sezione, const char* chiave) const
    {
        return ctx->settings.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave)).trimmed();
    }

    // Opens the window from the menu and runs `corpo` inside it once the opening is over.
    void apro(const std::function<void(ModMappa&)>& corpo)
    {
        bool eseguito = false;
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<ModMappa*>(m);
            ASSERT_TRUE(f);
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 15000));
            corpo(*f);
            eseguito = true;
            if (f->isVisible()) {
                runUntil([&] { return !f->isVisible(); }, 3000);
                if (f->isVisible())
                    f->close();  // a failed test must not leave the modal loop running
            }
        });
        w->MenuImp[4]->trigger();
        EXPECT_TRUE(eseguito);
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    }

    // The frames of the store, 32 "I" frames.
    QStringList memorizzo(qsizetype da) const { return sentFrom(da).filter(QRegularExpression("^I")); }
    QStringList ripristino() const
    {
        QStringList frame{"W0127000100"};
        CelleMappaRipristino(frame);
        return frame;
    }
    void CelleMappaRipristino(QStringList& frame) const
    {
        const BaseMapCells& c = ctx->CelleMappa;
        const Taratura* b = c.CelleMappaBase;
        const Taratura* f = c.CelleFunzioniMappa;
        for (const Taratura* t : {&b[0], &b[1], &b[2], &b[3], &b[4], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                                  &b[7], &b[8]}) {
            QString dati;
            for (int k = 0; k < t->NByte; ++k)
                dati += QString("%1").arg(quint8(unit.liveMemory[t->IndirizzoRAM + k]), 2, 16, QChar('0')).toUpper();
            frame << QString("W%1%2").arg(t->IndirizzoRAM, 4, 10, QChar('0')).arg(t->NByte, 4, 10, QChar('0')) + dati;
        }
    }
};

TEST_F(E2eBaseMapAcquisition, SevenPointsAreAcquiredStoredInBothCopiesAndTheUnitIsPutBack)
{
    unitaPronta();
    const QByteArray ramPrima = unit.liveMemory;
    const QStringList attesi = ripristino();  // what the unit holds before the acquisition
    const qsizetype prima = unit.received().size();

    apro([&](ModMappa& f) {
        // The opening: zones, table, cells, then the overriding writes.
        QStringList attesa;
        for (int i = 0; i < 15; ++i)
            attesa << QString("L%1").arg(2 * i, 4, 10, QChar('0')) + "0002";
        attesa << "O31500002";
        for (int i = 0; i < 8; ++i)
            attesa << QString("L%1").arg(48 + 16 * i, 4, 10, QChar('0')) + "0016";
        attesa << QStringList{"R00510002", "R00430002", "R00450002", "R00490002", "R00470002", "R00720001",
                              "R01520001", "R01670001", "R00900002", "R00730001", "R00120002", "R00140002",
                              "R01810002", "R10240002", "W005100020000", "W00430002FFFF", "W00450002FFFF",
                              "W00490002FFFF", "W00470002FFFF", "W018100020000", "W102400020000", "W001200020000",
                              "W001400020000", "W0072000164", "W01520001FF", "W01670001FF", "W00730001FF",
                              "W022700020000"};
        EXPECT_EQ(sentFrom(prima), attesa);
        EXPECT_EQ(ctx->link.IndiceParametro, 45);
        EXPECT_EQ(f.Segnalazione->text(), testo("AutoTar", "SEGNALAZIONE_6"));
        EXPECT_EQ(f.windowTitle(), testo("ModMappa", "CAPTION"));
        EXPECT_EQ(f.LabGM[1]->text(), "3000");
        EXPECT_EQ(f.LabGM[2]->text(), "3500");
        for (int p = 3; p < 7; ++p) {
            EXPECT_FALSE(f.GiriMap[size_t(p)]->isVisibleTo(&f)) << p;
            EXPECT_EQ(stato(p), 2);
        }
        EXPECT_FALSE(f.Annulla->isVisibleTo(&f));
        EXPECT_EQ(ctx->CelleMappa.MappaReset[5][9].Originale, 100);

        // The first frame tells the unit the acquisition starts; a unit not ready holds it.
        const qsizetype dopoApertura = unit.received().size();
        frame(850, 350, 100, 'R', 0, '0');
        EXPECT_EQ(f.Segnalazione->text(), testo("AutoTar", "SEGNALAZIONE_6"));
        EXPECT_EQ(stato(0), 0);
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > dopoApertura; }));
        EXPECT_EQ(unit.received()[dopoApertura], "W01270001AA");

        // Idle at 350 (row 2): a lambda that stays rich counts once.
        for (int i = 0; i < 5; ++i)
            frame(850, 350, 100, 'R');
        EXPECT_EQ(stato(0), 1);
        EXPECT_TRUE(f.Sonoro.isActive());
        f.MMod_Timer();
        EXPECT_EQ(f.GiriMap[0]->fillColor(), QColor(255, 255, 0));
        punto(850, 350, 100);
        EXPECT_EQ(stato(0), 2);
        EXPECT_FALSE(f.Sonoro.isActive());
        EXPECT_EQ(f.StepMot[0]->text(), "100");

        // Point 1 too slow: 60 s without the swings start it over.
        frame(3000, 350, 141, 'R');
        frame(3000, 350, 141, 'M', 61);
        EXPECT_EQ(stato(1), 0);
        punto(3000, 350, 141);   // row 2 again
        punto(3501, 351, 120);   // point 2, 351 is row 3
        EXPECT_EQ(stato(1), 2);
        EXPECT_EQ(stato(2), 2);
        EXPECT_EQ(ctx->CelleMappa.MappaReset[3][5].Acquisito, 120);
        EXPECT_EQ(ctx->CelleMappa.MappaReset[6][5].Acquisito, 120);  // 100 + (120 - 100)
        f.MMod_Timer();
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ(f.GiriMap[size_t(p)]->fillColor(), QColor(0, 255, 0)) << p;
        EXPECT_EQ(cues, (std::vector<int>{0, 0, 0, 1}));
        EXPECT_EQ(folder.read("1234567_3.AMP"), QByteArray("$2,0=100\r\n$2,1=141\r\n$3,2=120\r\n"));

        // Three seconds later the table is completed and stored, column by column.
        const qsizetype inizio = unit.received().size();
        frame(3501, 351, 120, 'R', 1);
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        frame(3501, 351, 120, 'R', 2);
        ASSERT_TRUE(libero());
        const QStringList store = memorizzo(inizio);
        ASSERT_EQ(store.size(), 32);
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(store[2 * c].left(9), QString("I%1").arg(48 + 8 * c, 4, 10, QChar('0')) + "0008");
            EXPECT_EQ(store[2 * c + 1].left(9), QString("I%1").arg(352 + 8 * c, 4, 10, QChar('0')) + "0008");
        }
        EXPECT_FALSE(sentFrom(inizio).contains("W01270001AD"));  // programmed unit
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 16; ++c) {
                const int v = ctx->CelleMappa.MappaReset[r][c].Acquisito;
                EXPECT_EQ(quint8(unit.eeprom[48 + 8 * c + r]), v) << r << "," << c;
                EXPECT_EQ(quint8(unit.eeprom[352 + 8 * c + r]), v) << r << "," << c;
            }
        EXPECT_EQ(quint8(unit.eeprom[48 + 16 + 2]), 110);  // 100 and 141 at 1000, 1500, 3000 rpm
        EXPECT_TRUE(f.Memorizza->isEnabled());
        EXPECT_TRUE(f.Esci->isEnabled());

        // Leaving puts back every cell the opening read.
        const qsizetype uscita = unit.received().size();
        f.Esci_Click();
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
        EXPECT_EQ(sentFrom(uscita), attesi);
    });
    // Every cell is as before but the command byte, cleared, and the two bytes at 227.
    QByteArray ramAttesa = ramPrima;
    ramAttesa[127] = 0;
    ramAttesa[227] = ramAttesa[228] = 0;
    EXPECT_EQ(unit.liveMemory, ramAttesa);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A unit without an identifier has a resume name every such unit shares, from which no resume
// is ever offered: its acquired cells are written under no name at all.
TEST_F(E2eBaseMapAcquisition, AUnitWithoutAnIdentifierLeavesNoResumeFile)
{
    unit.eeprom.replace(4016, 7, QByteArray(7, char(0xFF)));
    unitaPronta();
    ASSERT_EQ(ctx->unit.IdentificativoEEPROM, "000_0");
    apro([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(runUntil([&] { return unit.received().last() == "W01270001AA"; }));
        for (int i = 0; i < 5; ++i)
            frame(850, 350, 100, 'R');
        punto(850, 350, 100);
        EXPECT_EQ(stato(0), 2);
        EXPECT_EQ(f.StepMot[0]->text(), "100") << "the cell is acquired all the same";
        f.Esci_Click();
    });
    EXPECT_EQ(QDir(folder.path()).entryList({"*.AMP", "*.amp"}, QDir::Files), QStringList());
}

TEST_F(E2eBaseMapAcquisition, ARefusedStoreOffersBothButtonsAndARefusedRestoreKeepsTheWindowOpen)
{
    unitaPronta();
    apro([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(runUntil([&] { return unit.received().last() == "W01270001AA"; }));
        // Stored before every point is in: the store's fifth frame is refused.
        const qsizetype inizio = unit.received().size();
        unit.refuseAt(int(inizio) + 4);
        ScopedBeepCounter beep;
        f.Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
        EXPECT_FALSE(f.Esci->isEnabled());
        frame(850, 350, 100, 'M');
        ASSERT_TRUE(libero());
        EXPECT_EQ(memorizzo(inizio).size(), 5);
        EXPECT_EQ(f.Segnalazione->text(), testo("ERRORI", "ERRORE_3"));
        EXPECT_TRUE(f.Memorizza->isEnabled());
        EXPECT_TRUE(f.Esci->isEnabled());
        EXPECT_TRUE(f.isEnabled());
        EXPECT_GE(beep.count(), 1);

        // The store again sends the whole table, and once the unit took it the refusal of
        // the first is no longer reported.
        const qsizetype ancora = unit.received().size();
        f.Memorizza_Click();
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(libero());
        EXPECT_EQ(memorizzo(ancora).size(), 32);
        EXPECT_EQ(f.Segnalazione->text(), QString());

        // The window's close box goes through Esci; the unit refuses the third restore.
        const qsizetype uscita = unit.received().size();
        unit.refuseAt(int(uscita) + 2);
        QCloseEvent chiusura;
        QCoreApplication::sendEvent(f.windowHandle(), &chiusura);
        ASSERT_TRUE(libero());
        EXPECT_EQ(sentFrom(uscita).size(), 3);
        EXPECT_TRUE(f.isVisible());
        // A refusal, not a silence: the unit did answer.
        EXPECT_EQ(f.Segnalazione->text(), testo("ERRORI", "ERRORE_3"));
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
        EXPECT_FALSE(f.Memorizza->isEnabled());

        // Leaving again sends the whole restore and closes.
        const qsizetype di_nuovo = unit.received().size();
        f.Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
        EXPECT_EQ(sentFrom(di_nuovo).size(), 15);
    });
}

TEST_F(E2eBaseMapAcquisition, AFailedOpeningNeverStoresAndRestoresOnlyWhatItOverrode)
{
    unitaPronta();
    const QStringList attesi = ripristino();
    // The third overriding write (frame 41 of the opening) is refused.
    unit.refuseAt(int(unit.received().size()) + 40);
    bool visto = false;
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<ModMappa*>(m);
        ASSERT_TRUE(f);
        ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 15000));
        visto = true;
        EXPECT_EQ(f->Segnalazione->text(), testo("ERRORI", "ERRORE_3"));
        EXPECT_FALSE(f->Memorizza->isEnabled());
        EXPECT_TRUE(f->Esci->isEnabled());
        // Live frames run no step: nothing is sent to the unit.
        const qsizetype dopo = unit.received().size();
        punto(850, 350, 100);
        settle(100);
        EXPECT_EQ(unit.received().size(), dopo);
        EXPECT_EQ(stato(0), 0);
        f->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
        frame(850, 350, 100, 'R');
        EXPECT_EQ(unit.received().size(), dopo);

        f->Esci_Click();
        ASSERT_TRUE(runUntil([&] { return !f->isVisible(); }));
        EXPECT_EQ(sentFrom(dopo), attesi.mid(0, 4));  // command byte, then the three cells written
    });
    w->MenuImp[4]->trigger();
    EXPECT_TRUE(visto);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
}

TEST_F(E2eBaseMapAcquisition, ALostLinkClosesTheWindowAndEndsTheAcquisition)
{
    unitaPronta();
    apro([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ctx->link.TimeOutDati_Timer();  // no live data for 4 s
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }, 3000));
    });
    EXPECT_FALSE(ctx->calibrazione.PassoMappaBase);
}

TEST_F(E2eBaseMapAcquisition, SilencesWhileOpeningAndLeavingAreToldAndLeaveTheWindowUsable)
{
    unitaPronta();
    // A cell read gets no answer: nothing was overridden yet.
    const qsizetype base = unit.received().size();
    unit.silentAt(int(base) + 30);
    bool visto = false;
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<ModMappa*>(m);
        ASSERT_TRUE(f);
        ASSERT_TRUE(runUntil([&] { return ctx->link.TimeOutComandi.isActive() && unit.received().size() > base + 30; }));
        settle(50);
        ScopedBeepCounter beep;
        QCloseEvent chiusura;  // the close box while the unit is being read: refused
        QCoreApplication::sendEvent(f->windowHandle(), &chiusura);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(beep.count(), 1);
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(beep.count(), 2);
        EXPECT_EQ(f->Segnalazione->text(), testo("ERRORI", "ERRORE_18"));
        EXPECT_TRUE(f->isEnabled());
        EXPECT_FALSE(f->Memorizza->isEnabled());

        // Leaving only clears the command byte; the unit is silent, so the window stays.
        const qsizetype dopo = unit.received().size();
        unit.silentAt(int(dopo));
        f->Esci_Click();
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > dopo; }));
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(beep.count(), 3);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->Segnalazione->text(), testo("ERRORI", "ERRORE_18"));
        f->Esci_Click();
        ASSERT_TRUE(runUntil([&] { return !f->isVisible(); }));
        EXPECT_EQ(sentFrom(dopo), (QStringList{"W0127000100", "W0127000100"}));
        visto = true;
    });
    w->MenuImp[4]->trigger();
    EXPECT_TRUE(visto);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
}

TEST_F(E2eBaseMapAcquisition, AnUnprogrammedUnitIsToldTheTableIsCompleteBeforeItIsStored)
{
    // Row 1 of column 1 at 230.
    const QByteArray colonne = QByteArray("64").repeated(9) + "E6" + QByteArray("64").repeated(6);
    allaPrimaAcquisizione("#MappaReset(0).Originale=" + colonne + "\r\n#MappaReset(0).Acquisito=" + colonne + "\r\n");
    aproPrimaInstallazione([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(runUntil([&] { return unit.received().last() == "W01270001AA"; }));
        const qsizetype inizio = unit.received().size();
        f.Memorizza_Click();
        EXPECT_FALSE(f.Annulla->isEnabled());
        frame(850, 350, 100, 'M');
        ASSERT_TRUE(libero());
        const QStringList inviati = sentFrom(inizio);
        ASSERT_EQ(inviati.size(), 33);
        EXPECT_EQ(inviati[0], "W01270001AD");
        EXPECT_TRUE(inviati[1].startsWith("I00480008"));
        EXPECT_EQ(quint8(unit.eeprom[48]), 205);  // 230 - 5 held at 210, then 5 less
        EXPECT_EQ(quint8(unit.eeprom[48 + 8]), 210);
        // The store over, the window is left as it is left before one.
        EXPECT_TRUE(f.Annulla->isEnabled());
        EXPECT_FALSE(f.Esci->isEnabled());
        f.Annulla_Click();
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
    });
    EXPECT_TRUE(ctx->calibrazione.PrimaInstallazione);
    installazioneFinita();
}

// The first acquisition that programs a blank unit ends its installation with the base-map
// acquisition: nothing is read from the unit, the zones, the idle speed, the threshold, the
// table and a point a resumed installation had acquired come from the installation's file.
TEST_F(E2eBaseMapAcquisition, AFirstInstallationEndsWithTheAcquisitionOfItsFile)
{
    allaPrimaAcquisizione("$2,1=130\r\n");
    folder.write("MAPPAB.MPP", immagine());
    InstallazioneGuidata& inst = ctx->installazione;
    inst.AproPrimaAcq();
    ASSERT_TRUE(inst.FinestraPrimaAcq());
    bool visto = false;
    test::onNextModal(
        [&](QWidget* m) {
            auto* f = qobject_cast<ModMappa*>(m);
            ASSERT_TRUE(f);
            visto = true;
            // Opened once the unit took the last block, and without a frame of its own.
            EXPECT_EQ(unit.received().last(), "S307200020000");
            EXPECT_EQ(ctx->linkState.ModoAcquisizione, 5);
            EXPECT_TRUE(f->isEnabled());
            EXPECT_TRUE(f->Annulla->isVisible());
            EXPECT_FALSE(f->Esci->isVisible());
            EXPECT_EQ(f->Segnalazione->text(), testo("AutoTar", "SEGNALAZIONE_6"));
            EXPECT_EQ(f->LabGM[1]->text(), "3000");
            EXPECT_EQ(f->LabGM[2]->text(), "3500");
            for (int p = 3; p < 7; ++p) {
                EXPECT_FALSE(f->GiriMap[size_t(p)]->isVisibleTo(f)) << p;
                EXPECT_EQ(stato(p), 2);
            }
            EXPECT_EQ(stato(1), 2);
            EXPECT_EQ(f->StepMot[1]->text(), "130");
            EXPECT_EQ(ctx->CelleMappa.MappaReset[2][3].Acquisito, 130);
            EXPECT_EQ(ctx->CelleMappa.MappaReset[7][3].Acquisito, 130);  // 100 + (130 - 100)
            EXPECT_EQ(ctx->CelleMappa.MappaReset[0][0].Originale, 100);
            EXPECT_EQ(ctx->CelleMappa.ZoneMAP[7], 800);

            // Idle is below 950 rpm, the file's 800 + 150 (not the model's 500 + 150).
            const qsizetype prima = unit.received().size();
            frame(900, 350, 100, 'R');
            ASSERT_TRUE(runUntil([&] { return unit.received().size() > prima; }));
            EXPECT_EQ(sentFrom(prima), QStringList{"W01270001AA"});
            EXPECT_EQ(stato(0), 1);

            // Esc leaves by Annulla: the unit's acquisition ends, and the installation with it.
            const qsizetype annullo = unit.received().size();
            QTest::keyClick(f, Qt::Key_Escape);
            ASSERT_TRUE(runUntil([&] { return !f->isVisible(); }));
            EXPECT_EQ(sentFrom(annullo), QStringList{"W01270001AD"});
        },
        30000);
    ASSERT_TRUE(inst.FinestraPrimaAcq());
    inst.FinestraPrimaAcq()->Salva->click();
    ASSERT_TRUE(runUntil([&] { return visto && !inst.FinestraPrimaAcq(); }, 30000));
    EXPECT_EQ(quint8(unit.liveMemory[127]), 0xAD);
    installazioneFinita();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// Annulla ends the installation whatever the unit makes of it; a unit that refused it, or
// did not answer, may still be in its acquisition, and the installer is told.
struct AnnulloPrimaInstallazione {
    const char* nome;
    enum { Accetta, Rifiuta, Tace } unita;
    const char* errore;  // key of section ERRORI, or nullptr
    friend void PrintTo(const AnnulloPrimaInstallazione& c, std::ostream* os) { *os << c.nome; }
};

struct E2eAnnullo : E2eBaseMapAcquisition, ::testing::WithParamInterface<AnnulloPrimaInstallazione> {};

TEST_P(E2eAnnullo, AnnullaEndsTheInstallationAndTellsWhenTheUnitDidNotTakeIt)
{
    const AnnulloPrimaInstallazione caso = GetParam();
    allaPrimaAcquisizione();
    if (caso.unita == AnnulloPrimaInstallazione::Rifiuta)
        unit.refuseFrame("W01270001AD");
    if (caso.unita == AnnulloPrimaInstallazione::Tace)
        unit.silentOnFrame("W01270001AD");
    ScopedBeepCounter beep;
    aproPrimaInstallazione([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(runUntil([&] { return unit.received().last() == "W01270001AA"; }));
        const int prima = beep.count();
        const qsizetype inizio = unit.received().size();
        f.Annulla->click();
        EXPECT_EQ(ctx->link.OperazioneInCorso, 173);
        EXPECT_FALSE(f.Annulla->isEnabled());
        EXPECT_FALSE(f.Memorizza->isEnabled());
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > inizio; }));
        if (caso.unita == AnnulloPrimaInstallazione::Tace) {
            settle(50);
            EXPECT_TRUE(f.isVisible());
            ctx->link.TimeOutComandi_Timer();
        }
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
        EXPECT_EQ(sentFrom(inizio), QStringList{"W01270001AD"});
        EXPECT_EQ(beep.count() - prima, caso.errore ? 1 : 0);
    });
    installazioneFinita();
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    if (caso.errore) {
        // The box comes from an event of its own, once the reply step or the time-out that
        // raised it has returned (the fixture checks that no notice held a link step).
        ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 2000));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.last().endsWith(testo("ERRORI", caso.errore))) << boxes.last().toStdString();
    } else {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Unita, E2eAnnullo,
                         ::testing::Values(AnnulloPrimaInstallazione{"Accepted", AnnulloPrimaInstallazione::Accetta, nullptr},
                                           AnnulloPrimaInstallazione{"Refused", AnnulloPrimaInstallazione::Rifiuta, "ERRORE_3"},
                                           AnnulloPrimaInstallazione{"Silent", AnnulloPrimaInstallazione::Tace, "ERRORE_18"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The refused Annulla's notice stays open while the installer reads it, and the link goes on
// under it: the next live frame starts the new connection, the unit is identified and read,
// and its live data are shown. Only then is OK pressed.
TEST_F(E2eBaseMapAcquisition, TheRefusedAnnullasNoticeLeftOpenLetsTheNewConnectionGoOn)
{
    allaPrimaAcquisizione();
    unit.refuseFrame("W01270001AD");
    ctx->messageBox.setSostituto(nullptr);  // the real box, with its own modal loop
    qsizetype inizio = 0;
    bool letto = false;
    bool risposto = false;
    aproPrimaInstallazione([&](ModMappa& f) {
        frame(850, 350, 100, 'R');
        ASSERT_TRUE(runUntil([&] { return unit.received().last() == "W01270001AA"; }));
        test::onNextModalNamed(
            "Messaggio",
            [&](QWidget* box) {
                [&] {
                    auto* segnalazione = box->findChild<QLabel*>("Segnalazione");
                    ASSERT_TRUE(segnalazione);
                    EXPECT_EQ(segnalazione->text().trimmed(), testo("ERRORI", "ERRORE_3"));
                    unit.live.status4 = '0';  // the switch off: the new connection ends in live view
                    unit.sendLiveFrame();
                    ASSERT_TRUE(runUntil([&] { return sentFrom(inizio).contains("X327680010"); }));
                    ASSERT_TRUE(connected());
                    unit.live.giri = 1500;
                    ASSERT_TRUE(oneFrame());
                    auto* giri = w->Grafici()->findChild<QLabel*>("DatiMot_0");
                    ASSERT_TRUE(giri);
                    EXPECT_EQ(giri->text().trimmed(), "1500");
                    EXPECT_TRUE(box->isVisible());
                    letto = true;
                }();
                // Pressed whatever the checks found: a failed test must not leave the box open.
                if (auto* ok = box->findChild<QPushButton*>("TastoOK"))
                    ok->click();
                risposto = true;
            },
            20000);
        inizio = unit.received().size();
        f.Annulla->click();
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
    });
    ASSERT_TRUE(runUntil([&] { return risposto; }));
    EXPECT_TRUE(letto);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(sentFrom(inizio), QStringList({"W01270001AD", "X327680010"}) + wholeRead());
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_FALSE(ctx->unit.EEPROMProgrammata);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(oneFrame());
}

// Without its file the first installation's window can acquire nothing: it says so, samples
// and stores nothing, and its close box cancels.
TEST_F(E2eBaseMapAcquisition, AFirstInstallationWhoseFileCannotBeReadOffersOnlyAnnulla)
{
    allaPrimaAcquisizione("*SogliaFG.Dato=\r\n");  // a value that is no number
    aproPrimaInstallazione([&](ModMappa& f) {
        EXPECT_EQ(f.Segnalazione->text(), testo("ModMappa", "FILE_NON_LETTO"));
        // Nothing of the lines before the bad one reaches the model: no table half loaded.
        EXPECT_EQ(ctx->Tarature.SogliaFG.Dato, 9000);
        EXPECT_EQ(ctx->Tarature.TPS[4].Dato, 500);
        EXPECT_EQ(ctx->CelleMappa.ZoneMAP[3], 0.0);
        EXPECT_EQ(ctx->CelleMappa.MappaReset[2][4].Originale, 7);
        EXPECT_EQ(ctx->Memoria.RPMZone[5].Dato[0], QString(8, u' '));
        EXPECT_FALSE(f.Memorizza->isEnabled());
        EXPECT_TRUE(f.Annulla->isEnabled());
        const qsizetype prima = unit.received().size();
        punto(850, 350, 100);
        f.Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
        frame(850, 350, 100, 'R');
        settle(50);
        EXPECT_EQ(sentFrom(prima), QStringList());
        EXPECT_EQ(stato(0), 0);

        QCloseEvent chiusura;
        QCoreApplication::sendEvent(f.windowHandle(), &chiusura);
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
        EXPECT_EQ(sentFrom(prima), QStringList{"W01270001AD"});
    });
    installazioneFinita();
}

// The base-map window's last breakpoint is the over-rev threshold's cell: once stored there,
// the acquisition leaves out the points above the new threshold, not above the one read at
// connection (the engine cannot reach them: the unit cuts at the threshold).
TEST_F(E2eBaseMapAcquisition, AThresholdStoredByTheBaseMapWindowDecidesThePointsLeftOut)
{
    unitaPronta();
    // The threshold as the connection read it from the unit (8500).
    ctx->Tarature.SogliaFG.Dato = ctx->Tarature.SogliaFG.DatoSalvato = 8500;

    bool memorizzata = false;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaL1*>(m);
        ASSERT_TRUE(finestra);
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 15000));
        finestra->Modifica_Click(0);
        finestra->Giri(15)->setText(QStringLiteral("4000"));
        finestra->Memorizza_Click();
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 15000));
        memorizzata = true;
        finestra->Esci_Click();
    });
    w->MenuPunto.last()->trigger();
    ASSERT_TRUE(memorizzata);
    ASSERT_EQ(quint8(unit.eeprom[3150]) * 256 + quint8(unit.eeprom[3151]), 4000);

    apro([&](ModMappa& f) {
        // Points 3 to 6 stand at 4500 to 7500 rpm, above the threshold now in the unit.
        for (int p = 1; p < 7; ++p) {
            EXPECT_EQ(f.GiriMap[size_t(p)]->isVisibleTo(&f), p < 3) << p;
            EXPECT_EQ(stato(p) == 2, p >= 3) << p;
        }
        f.Esci_Click();
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }));
    });
}

} // namespace
} // namespace torvex
