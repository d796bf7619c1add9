// The whole program with the installation settings window against a simulated unit: the
// window opens from the settings menu, reads its page, is edited, writes the page back in its
// three ways and is left, while the unit streams live data.
#include "E2eFixture.h"

#include "app/MenuHandlers.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "settings/Imposta.h"

#include "support/Dialogs.h"
#include "support/Palettes.h"
#include "support/RealWheel.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using namespace impostazioni;

QString R8(const QString& t)
{
    return QString(8, QLatin1Char(' ')).append(t).right(8);
}

struct E2eSettings : test::E2eFixture {
    // The VXA edition, whose settings menu offers all seven pages.
    void SetUp() override
    {
        ASSERT_TRUE(unit.isOpen());
        ASSERT_TRUE(unit.linkAs(folder.file(QStringLiteral("COM1"))));
        unit.fillTestImage();
        ctx = &context(QStringLiteral("VXA"));
        w = Main(*ctx);
        ASSERT_TRUE(w);
        ASSERT_TRUE(ctx->link.portaAperta());
        w->Elaborazione.stop();
        // Page values the tests know, on top of the test image.
        const std::pair<int, int> parole[] = {
            {3096, 600}, {3146, 2000}, {3206, 40}, {3200, 41}, {3204, 2}, {3264, 40}, {3214, 800},
            {3278, 500}, {3176, 5000}, {3162, 8},
            {3184, 100}, {3186, 800}, {3188, 120}, {3190, 300}, {3192, 512}, {3194, 700}, {3196, 1023},
            {3970, 30}, {3972, 70}, {3976, 112}, {3978, 133}, {3982, 112}, {3984, 133}, {3988, 112},
            {3990, 133}, {3994, 112}, {3996, 133}, {4000, 112}, {4002, 133}, {3180, 24}, {3182, 7}, {3292, 2500},
            {3322, 4500}, {3320, 2000}, {3794, 240}, {3276, 2400},
        };
        for (const auto& [a, v] : parole) {
            unit.eeprom[a] = char(v >> 8);
            unit.eeprom[a + 1] = char(v & 0xFF);
        }
        const std::pair<int, int> byte[] = {{3082, 0x00}, {3202, 0x01}, {3084, 0x00}, {3324, 0x01},
                                            {3290, 0x00}, {3936, 0xFF}};
        for (const auto& [a, v] : byte)
            unit.eeprom[a] = char(v);
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
        ctx->resolution.Risoluzione10Bit = true;
    }
    void TearDown() override
    {
        unit.stopLiveStream();
        E2eFixture::TearDown();
    }

    static int Voce(int pagina)
    {
        for (int v = 0; v < 20; ++v) {
            if (PaginaMenuImp(v) == pagina)
                return v;
        }
        return -1;
    }

    // Opens page `pagina` from the settings menu; corpo runs once the read has ended (or
    // failed), then the window is closed by the program.
    void Apro(int pagina, const std::function<void(Imposta&)>& corpo, bool attendoLettura = true)
    {
        QAction* voce = w->MenuImp[Voce(pagina)];
        ASSERT_TRUE(voce->isEnabled());
        inizio = unit.received().size();
        bool eseguito = false;
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<Imposta*>(m);
            ASSERT_TRUE(f);
            if (attendoLettura) {
                EXPECT_TRUE(runUntil([&] { return f->Esci()->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            }
            corpo(*f);
            eseguito = true;
            if (f->isVisible())
                f->close();
        });
        voce->trigger();
        EXPECT_TRUE(eseguito);
    }

    // Runs a write of the window to its end.
    bool Scrivo(Imposta& f, const std::function<void()>& avvio)
    {
        avvio();
        return runUntil([&] { return f.isEnabled() && ctx->link.OperazioneInCorso == -1; });
    }

    QStringList Inviate() const { return sentFrom(inizio).filter(QRegularExpression("^[OSI]\\d")); }
    // A page check that failed: its text shown, the window usable, and nothing more sent than
    // the `inviate` frames of the page's read.
    void RifiutataSenzaInvio(Imposta& f, const char* chiave, qsizetype inviate)
    {
        EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("Imposta", chiave));
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        EXPECT_TRUE(f.isEnabled());
        settle(100);
        EXPECT_EQ(Inviate().size(), inviate);
    }
    // A box's text as it shows while the installer is not typing in it: the box holding the
    // focus (given back to the page after a read or a write) shows its number trimmed, as
    // every box does once entered.
    QString Mostra(Imposta& f, int record) const
    {
        QLineEdit* box = f.Casella(record);
        return box->hasFocus() ? R8(box->text()) : box->text();
    }

    qsizetype inizio = 0;
};

TEST_F(E2eSettings, EachPageReadsItsRecordsAndShowsThemConverted)
{
    const struct {
        int pagina;
        int frame;
        QString primo;
        std::vector<std::pair<int, const char*>> caselle;
        std::vector<std::pair<int, int>> liste;
    } casi[] = {
        {0, 12, "O30820001", {{1, "600"}, {4, "21"}, {7, "8"}, {10, "122"}}, {{0, 0}, {11, 1}}},
        {1, 7, "O31840002", {{0, "100"}, {4, "512"}, {6, "1023"}}, {}},
        {2, 13, "O30840001", {{1, "30"}}, {{0, 0}}},
        {3, 2, "O31800002", {{0, "12"}, {1, "4"}}, {}},
        {4, 1, "O33240001", {}, {{0, 1}}},
        {5, 2, "O32900001", {{1, "2500"}}, {{0, 0}}},
        {6, 5, "O39360001", {{1, "4500"}, {3, "120"}, {4, "60"}}, {{0, 1}}},
    };
    for (const auto& c : casi) {
        Apro(c.pagina, [&](Imposta& f) {
            EXPECT_EQ(Inviate().size(), c.frame) << c.pagina;
            EXPECT_EQ(Inviate().value(0), c.primo);
            for (const auto& [r, t] : c.caselle)
                EXPECT_EQ(Mostra(f, r), R8(t)) << c.pagina << "/" << r;
            for (const auto& [r, i] : c.liste)
                EXPECT_EQ(f.Lista(r)->currentIndex(), i) << c.pagina << "/" << r;
            EXPECT_TRUE(f.Applica(0)->isEnabled() && f.Applica(1)->isEnabled() && f.InMemor()->isEnabled());
            EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
            for (int r = 0; r < MassimoRecord; ++r) {
                QWidget* controllo = f.Casella(r) ? static_cast<QWidget*>(f.Casella(r)) : f.Lista(r);
                EXPECT_FALSE(Imposta::Rosso(controllo)) << c.pagina << "/" << r;
            }
        });
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eSettings, OptionListsSwitchTheirRows)
{
    unit.eeprom[3082] = char(0x07); // switch-only changeover: no TPS threshold
    unit.eeprom[3084] = char(0xFF); // second relay configuration: no duty cycle
    Apro(0, [&](Imposta& f) {
        EXPECT_EQ(f.Lista(0)->currentIndex(), 1);
        EXPECT_TRUE(f.Casella(1)->isHidden());
        EXPECT_TRUE(f.LabMP(1)->isHidden());
        EXPECT_FALSE(f.Casella(9)->isHidden()); // the return-to-petrol threshold of this edition
        // A paste takes what the keys would: digits only.
        QApplication::clipboard()->setText(QStringLiteral("-1a2"));
        f.Casella(9)->selectAll();
        QKeyEvent incolla(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
        QApplication::sendEvent(f.Casella(9), &incolla);
        EXPECT_EQ(f.Casella(9)->text(), "12");
        f.Lista(0)->setCurrentIndex(0);
        emit f.Lista(0)->activated(0);
        EXPECT_FALSE(f.Casella(1)->isHidden());
        EXPECT_TRUE(Imposta::Rosso(f.Lista(0)));
    });
    Apro(2, [&](Imposta& f) {
        EXPECT_EQ(f.Lista(0)->currentIndex(), 1);
        EXPECT_TRUE(f.Casella(1)->isHidden());
        EXPECT_TRUE(f.Umi(41)->isHidden());
    });
}

// On a dark or a high-contrast desktop the boxes and lists keep a text that reads on their own
// white and red, and the tank gauge's bar stands out from the window it is drawn on.
TEST_F(E2eSettings, OnADarkDesktopTheMarkedControlsAndTheTankGaugeStayVisible)
{
    for (const auto& [tema, palette] : test::TemiScuri()) {
        SCOPED_TRACE(tema);
        test::PaletteDesktop desktop(palette);
        Apro(0, [&](Imposta& f) {
            EXPECT_GE(test::ContrastoTesto(f.Lista(0)), 4.5);
            const int altra = f.Lista(0)->currentIndex() == 0 ? 1 : 0;
            f.Lista(0)->setCurrentIndex(altra);
            emit f.Lista(0)->activated(altra);
            ASSERT_TRUE(Imposta::Rosso(f.Lista(0)));
            EXPECT_GE(test::ContrastoTesto(f.Lista(0)), 4.5);
        });
        Apro(1, [&](Imposta& f) {
            f.Casella_GotFocus(1);
            f.Casella(1)->setText("503");
            f.Casella_LostFocus(1);
            ASSERT_TRUE(Imposta::Rosso(f.Casella(2)));
            ASSERT_FALSE(Imposta::Rosso(f.Casella(0)));
            EXPECT_GE(test::ContrastoTesto(f.Casella(0)), 4.5);
            EXPECT_GE(test::ContrastoTesto(f.Casella(2)), 4.5);
            EXPECT_GT(test::TrattiVisibili(f.Casella(0)->parentWidget()), 100);
        });
    }
}

// Scrolling with the pointer over a list while typing in a box of the page neither picks
// another item nor takes the installer out of his box.
TEST_F(E2eSettings, AWheelOverAListTheInstallerIsNotInLeavesIt)
{
    Apro(0, [&](Imposta& f) {
        QComboBox* lista = f.Lista(0);
        QLineEdit* box = f.Casella(2);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        box->setFocus(Qt::MouseFocusReason);
        const int prima = lista->currentIndex();
        EXPECT_TRUE(test::wheelMovesNothing(lista));
        EXPECT_FALSE(Imposta::Rosso(lista));
        EXPECT_TRUE(box->hasFocus());
        lista->setFocus(Qt::MouseFocusReason);
        test::realWheel(lista, prima == 0 ? -1 : 1);
        EXPECT_NE(lista->currentIndex(), prima);
        EXPECT_TRUE(Imposta::Rosso(lista));
    });
}

TEST_F(E2eSettings, TwoZeroEmulationTimesStillOpenThePage)
{
    for (int a : {3970, 3971, 3972, 3973})
        unit.eeprom[a] = 0;
    Apro(2, [&](Imposta& f) {
        EXPECT_EQ(Inviate().size(), 13);
        EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
        EXPECT_TRUE(f.Casella(1)->text().trimmed().isEmpty());
        EXPECT_TRUE(f.Applica(0)->isEnabled());
    });
}

TEST_F(E2eSettings, TheTankPageDerivesItsThresholdsAndItsMarkersFollow)
{
    Apro(1, [&](Imposta& f) {
        EXPECT_NEAR(f.TopLivello(2), 2909.149, 0.001); // level 2 read as 512
        // A calibration point left at the number it had, typed again or not, derives nothing.
        const char* letti[7] = {"100", "800", "120", "300", "512", "700", "1023"};
        const struct {
            int casella;
            const char* digitato;
        } invariati[] = {{1, "800"}, {1, "0800"}, {0, "100"}, {0, "0100"}};
        for (const auto& c : invariati) {
            f.Casella_GotFocus(c.casella);
            f.Casella(c.casella)->setText(c.digitato);
            f.Casella_LostFocus(c.casella);
            for (int k = 2; k < 7; ++k) {
                EXPECT_EQ(Mostra(f, k), R8(letti[k])) << c.casella << " " << c.digitato;
                EXPECT_FALSE(Imposta::Rosso(f.Casella(k))) << c.casella << " " << c.digitato;
            }
        }
        f.Casella(0)->setText("100");
        f.Casella_GotFocus(1);
        f.Casella(1)->setText("503");
        f.Casella_LostFocus(1);
        const char* soglie[5] = {"120", "216", "312", "408", "527"};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(Mostra(f, k + 2), R8(soglie[k]));
            EXPECT_TRUE(Imposta::Rosso(f.Casella(k + 2)));
        }
        EXPECT_NEAR(f.TopLivello(0), PosizioneLivello(120.15, true), 0.01);

        // Dragging level 2 down by 80 twips, still above level 1.
        QWidget* marcatore = f.Livello(2);
        const float prima = f.TopLivello(2);
        const QPointF punto(5, 80 / 15.0);
        QMouseEvent mossa(QEvent::MouseMove, punto, marcatore->mapToGlobal(punto), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(marcatore, &mossa);
        EXPECT_NEAR(f.TopLivello(2), prima + 80, 0.01);
        EXPECT_EQ(Mostra(f, 4), R8(QString::number(qRound(LivelloPosizione(f.TopLivello(2), true)))));
        EXPECT_LT(ConvertoNumero(Mostra(f, 4)), 312);
        EXPECT_TRUE(Imposta::Rosso(f.Casella(4)));

        // A threshold typed outside its neighbours goes back.
        f.Casella_GotFocus(2);
        f.Casella(2)->setText("0");
        f.Casella_LostFocus(2);
        EXPECT_EQ(Mostra(f, 2), R8("120"));
    });
}

TEST_F(E2eSettings, AcquireTakesTheLiveTankReading)
{
    ctx->resolution.Risoluzione10Bit = false;
    unit.live.livello = 812;
    ASSERT_TRUE(oneFrame());
    Apro(1, [&](Imposta& f) {
        f.Acquisisci_Click(1);
        EXPECT_EQ(Mostra(f, 1), R8("202"));
        EXPECT_TRUE(Imposta::Rosso(f.Casella(2))); // the thresholds follow the new full point
    });
}

TEST_F(E2eSettings, ApplyWritesThePageRecordsItAndReportsTheEnd)
{
    ctx->resolution.Risoluzione10Bit = false;
    ScopedBeepCounter beeps;
    Apro(1, [&](Imposta& f) {
        f.Casella(1)->setText("255");
        f.Casella_GotFocus(4);
        f.Casella(4)->setText("130");
        f.Casella_LostFocus(4);
        ASSERT_TRUE(Imposta::Rosso(f.Casella(4)));
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
        EXPECT_EQ(Inviate().mid(7), QStringList({"S31840014006403FF0078012C020A02BC03FF"}));
        EXPECT_EQ(unit.eeprom.mid(3186, 2), QByteArray("\x03\xFF", 2));
        EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
        for (int i = 0; i < 7; ++i) {
            EXPECT_FALSE(Imposta::Rosso(f.Casella(i)));
            EXPECT_EQ(ctx->Memoria.Serbatoio[i].Dato[2], Mostra(f, i));
        }
        EXPECT_EQ(Mostra(f, 1), R8("255"));
        EXPECT_EQ(beeps.count(), 1);
    });
}

// A list byte the unit holds as neither 00 nor FF (a switch-only changeover, a flat map, a
// fault switch) survives an apply that edits another record of its page.
TEST_F(E2eSettings, AnEditOfOneRecordKeepsTheListBytesOfTheOthers)
{
    const struct {
        int pagina, record, indirizzo;
        const char* testo;
        int lista;
        QByteArray parola;
    } casi[] = {
        {0, 2, 3146, "2100", 3082, QByteArray("\x08\x34", 2)},
        {5, 1, 3292, "3000", 3290, QByteArray("\x0B\xB8", 2)},
        {6, 1, 3322, "4000", 3936, QByteArray("\x0F\xA0", 2)},
    };
    for (const auto& c : casi) {
        unit.eeprom[c.lista] = char(0x07);
        Apro(c.pagina, [&](Imposta& f) {
            f.Casella_GotFocus(c.record);
            f.Casella(c.record)->setText(QString::fromLatin1(c.testo));
            f.Casella_LostFocus(c.record);
            ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
            EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
            EXPECT_EQ(unit.eeprom.mid(c.indirizzo, 2), c.parola) << c.pagina;
            EXPECT_EQ(quint8(unit.eeprom[c.lista]), 0x07) << c.pagina;
            EXPECT_FALSE(f.VerificoUscita()) << c.pagina;
        });
    }
}

TEST_F(E2eSettings, EveryPageIsStoredFrameByFrame)
{
    const struct {
        int pagina, lettura, scrittura;
    } casi[] = {{0, 12, 12}, {1, 7, 1}, {2, 13, 7}, {3, 2, 1}, {4, 1, 1}, {5, 2, 1}, {6, 5, 5}};
    for (const auto& c : casi) {
        Apro(c.pagina, [&](Imposta& f) {
            ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); })) << c.pagina;
            const QStringList scritte = Inviate().mid(c.lettura);
            EXPECT_EQ(scritte.size(), c.scrittura) << c.pagina;
            for (const QString& t : scritte)
                EXPECT_TRUE(t.startsWith(u'S')) << t.toStdString();
            EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
            EXPECT_FALSE(f.VerificoUscita()) << c.pagina; // what is shown is what the unit holds
        });
    }
}

// A halved time is kept by the unit in two bytes: a box value whose double does not fit them
// must never be recorded, white, as stored while the unit holds what the cut left.
TEST_F(E2eSettings, ATimeTooLongForItsTwoBytesIsNeverShownAsStored)
{
    const struct {
        int pagina, record, indirizzo;
        const char* testo;
    } casi[] = {
        {3, 0, 3180, "32768"}, // 65536 goes out as 0000
        {3, 1, 3182, "65535"}, // the record's own maximum: 131070 goes out as FFFE
        {0, 4, 3200, "40000"},
    };
    for (const auto& c : casi) {
        const auto parola = [&] {
            return (quint8(unit.eeprom[c.indirizzo]) << 8) | quint8(unit.eeprom[c.indirizzo + 1]);
        };
        const int prima = parola();
        Apro(c.pagina, [&](Imposta& f) {
            f.Casella(c.record)->setText(QLatin1String(c.testo));
            f.Casella_LostFocus(c.record);
            ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
            QLineEdit* box = f.Casella(c.record);
            if (Imposta::Rosso(box)) {
                EXPECT_EQ(parola(), prima) << c.testo << ": refused, the unit keeps its value";
            } else {
                EXPECT_EQ(ValoreMostrato(c.pagina, c.record, parola(), true), ConvertoNumero(box->text()))
                    << c.testo << ": shown as stored, the unit holds raw " << parola();
            }
        });
    }
}

// The duty cycle splits every emulation period the unit holds: a period beyond what two bytes
// hold would send a second time cut to its low bytes, and record it whole as stored.
TEST_F(E2eSettings, AnEmulationPeriodTooLongForItsTwoBytesIsNotSplit)
{
    for (int a : {3976, 3978}) {
        unit.eeprom[a] = char(0xC0); // 49152 + 49152: the second time of 30 % would be 68813
        unit.eeprom[a + 1] = 0;
    }
    const QByteArray prima = unit.eeprom.mid(3970, 36);
    Apro(2, [&](Imposta& f) {
        ASSERT_EQ(Mostra(f, 1), R8("30"));
        f.Applica_Click(0);
        RifiutataSenzaInvio(f, "CTRLEMU_PERIODO", 13);
        EXPECT_EQ(unit.eeprom.mid(3970, 36), prima);
        // Once the times are restored the duty cycle is stored again.
        ASSERT_TRUE(Scrivo(f, [&] { f.InMemor_Click(); }));
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
        EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_1"));
    });
}

TEST_F(E2eSettings, AFailedCheckSendsNothing)
{
    Apro(3, [&](Imposta& f) {
        f.Casella(1)->setText("70000");
        f.Applica_Click(0);
        RifiutataSenzaInvio(f, "CTRLINIBIZ", 2);
    });
}

TEST_F(E2eSettings, WriteBackAndRestoreSendExactValuesOnThe8BitScale)
{
    ctx->resolution.Risoluzione10Bit = false;
    unit.eeprom[3186] = char(0x03);
    unit.eeprom[3187] = char(0x21); // 801: shown as 200, which is 802 on the way back
    Apro(1, [&](Imposta& f) {
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(1); }));
        EXPECT_EQ(Inviate().mid(7), QStringList({"S31840014006403210078012C020002BC03FF"}));
        const qsizetype dopo = Inviate().size();
        ASSERT_TRUE(Scrivo(f, [&] { f.InMemor_Click(); }));
        EXPECT_EQ(Inviate().mid(dopo), QStringList({"S31840014007D01F4008F00E6013E01950210"}));
        const char* mostrati[7] = {"31", "125", "36", "57", "79", "101", "132"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Mostra(f, i), R8(mostrati[i]));
        EXPECT_NEAR(f.TopLivello(0), PosizioneLivello(36, false), 0.01);
        EXPECT_FALSE(f.VerificoUscita()); // nothing edited: leaves without a question
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eSettings, ARefusalStopsTheWriteAndASilenceIsReported)
{
    Apro(6, [&](Imposta& f) {
        for (int r : {2, 4}) {
            f.Casella(r)->setText(r == 2 ? "2500" : "70");
            f.Casella_LostFocus(r);
            EXPECT_TRUE(Imposta::Rosso(f.Casella(r)));
        }
        // The third frame (record 2) is refused.
        unit.refuseAt(int(unit.received().size()) + 2);
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
        EXPECT_EQ(Inviate().size(), 5 + 3);
        EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
        EXPECT_TRUE(Imposta::Rosso(f.Casella(2)));
        EXPECT_TRUE(Imposta::Rosso(f.Casella(4)));
        EXPECT_EQ(ctx->Memoria.Anomalie[2].Dato[2], R8("2000"));

        // Now the unit stays silent at the second frame: its time-out ends the write.
        const qsizetype prima = unit.received().size();
        unit.silentAt(int(prima) + 1);
        f.Applica_Click(0);
        ASSERT_TRUE(runUntil([&] { return unit.received().size() == prima + 2; }));
        settle(50);
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        EXPECT_TRUE(f.isEnabled());
        EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("ERRORI", "ERRORE_18"));
    });
}

// A unit that repeats its answers: each record of a read still shows its own value, and an
// acknowledgement that came twice does not answer the next frame, so a refusal of that frame
// is not hidden behind a write reported as done.
TEST_F(E2eSettings, AnAnswerThatCameTwiceNeitherShiftsTheReadNorHidesARefusal)
{
    const int n = int(unit.received().size());
    for (int i = 0; i < 10; ++i)
        unit.repeatAt(n + i);
    Apro(1, [&](Imposta& f) {
        EXPECT_EQ(Inviate().size(), 7);
        EXPECT_EQ(Inviate().value(0), "O31840002");
        for (const auto& [r, t] : {std::pair{0, "100"}, {4, "512"}, {6, "1023"}})
            EXPECT_EQ(Mostra(f, r), R8(t)) << r;
        EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
    });
    Apro(6, [&](Imposta& f) {
        for (int r : {2, 4}) {
            f.Casella(r)->setText(r == 2 ? "2500" : "70");
            f.Casella_LostFocus(r);
        }
        const int prima = int(unit.received().size());
        unit.repeatAt(prima + 1);
        unit.refuseAt(prima + 2);
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
        settle(100);
        EXPECT_EQ(Inviate().size(), 5 + 3);
        EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
        EXPECT_TRUE(Imposta::Rosso(f.Casella(2)));
        EXPECT_EQ(ctx->Memoria.Anomalie[2].Dato[2], R8("2000"));
    });
}

TEST_F(E2eSettings, LeavingWithAnEditedBoxAsksFirst)
{
    Apro(3, [&](Imposta& f) {
        f.Casella(0)->setText("13");
        f.Casella_LostFocus(0);
        EXPECT_TRUE(f.VerificoUscita()); // the box answers "OK", not "Yes": the window stays
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith(ctx->settings.LeggoTesto("Imposta", "SEGNALAZIONE_2")));
        EXPECT_TRUE(boxes[0].startsWith("36|"));
    });
}

TEST_F(E2eSettings, ABoxTakesDigitsAndItsEditingKeysOnly)
{
    Apro(3, [&](Imposta& f) {
        QLineEdit* e = f.Casella(0);
        e->setText(QStringLiteral("12"));
        e->setCursorPosition(0);
        // Each key with the text the platforms hand over with it (Delete comes with DEL).
        const struct {
            Qt::Key tasto;
            QChar testo;
            const char* dopo;
        } tasti[] = {{Qt::Key_A, u'a', "12"},     {Qt::Key_Minus, u'-', "12"},  {Qt::Key_Comma, u',', "12"},
                     {Qt::Key_Delete, QChar(0x7F), "2"}, {Qt::Key_3, u'3', "32"}, {Qt::Key_Space, u' ', ""}};
        for (const auto& t : tasti) {
            QKeyEvent k(QEvent::KeyPress, t.tasto, Qt::NoModifier, QString(t.testo));
            QApplication::sendEvent(e, &k);
            EXPECT_EQ(e->text(), QString::fromLatin1(t.dopo)) << t.tasto;
        }
    });
}

TEST_F(E2eSettings, APageReadThatGetsNoAnswerLeavesOnlyExit)
{
    unit.setSilent(true);
    Apro(
        5,
        [&](Imposta& f) {
            ASSERT_TRUE(runUntil([&] { return Inviate().size() == 1; }));
            ctx->link.TimeOutComandi_Timer();
            EXPECT_EQ(f.Segnalazione()->text(), ctx->settings.LeggoTesto("ERRORI", "ERRORE_18"));
            EXPECT_TRUE(f.Esci()->isEnabled());
            EXPECT_FALSE(f.Applica(0)->isEnabled());
            EXPECT_FALSE(f.MP1(5)->isEnabled());
        },
        false);
    unit.setSilent(false);
}

TEST_F(E2eSettings, FunctionKeysRunTheirButtons)
{
    Apro(4, [&](Imposta& f) {
        f.Lista(0)->setCurrentIndex(0);
        QTest::keyClick(f.Lista(0), Qt::Key_F5);
        ASSERT_TRUE(runUntil([&] { return f.isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        EXPECT_EQ(Inviate().mid(1), QStringList({"S33240002" "00FF"}));
        QTest::keyClick(f.Lista(0), Qt::Key_F4); // no guided installation: nothing happens
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        QTest::keyClick(f.Lista(0), Qt::Key_Escape); // everything stored: leaves at once
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eSettings, AWindowClosedDuringItsReadEndsTheRead)
{
    Apro(
        0,
        [&](Imposta& f) {
            ASSERT_TRUE(runUntil([&] { return Inviate().size() >= 2; }));
            EXPECT_FALSE(f.Esci()->isEnabled());
            f.close();
        },
        false);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    // A frame written just before the close reaches the unit: out of the program's port, then
    // through the terminal, which a loaded machine may take longer than a moment to do.
    ASSERT_TRUE(runUntil([&] { return ctx->link.Telefono().bytesToWrite() == 0; }));
    settle(300);
    const qsizetype dopo = unit.received().size();
    settle(300);
    EXPECT_EQ(unit.received().size(), dopo);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// What page `pagina` shows, control by control: texts, selections, explicit visibility and
// enabling, the red mark, the tank markers and the duty cycle kept aside.
QStringList StatoPagina(Imposta& f)
{
    QStringList out;
    for (QWidget* c : f.MP1(f.FunzioneScelta())->findChildren<QWidget*>()) {
        QString s = c->objectName();
        s += c->isHidden() ? QStringLiteral(" hidden") : QString();
        s += c->testAttribute(Qt::WA_Disabled) ? QStringLiteral(" disabled") : QString();
        s += Imposta::Rosso(c) ? QStringLiteral(" red") : QString();
        if (auto* e = qobject_cast<QLineEdit*>(c))
            s += " [" + e->text() + ']';
        else if (auto* l = qobject_cast<QComboBox*>(c))
            s += QStringLiteral(" #%1").arg(l->currentIndex());
        else if (auto* t = qobject_cast<QLabel*>(c))
            s += " '" + t->text() + '\'';
        out << s;
    }
    out << "emu " + f.AppoggioEmu()->text();
    if (f.FunzioneScelta() == PaginaSerbatoio) {
        for (int k = 0; k < 5; ++k)
            out << QStringLiteral("marker %1 %2").arg(k).arg(double(f.TopLivello(k)));
    }
    return out;
}

// The installer changes everything the page offers: each list to its other entry, then each
// box shown to a new value, each left as the installer leaves it.
void ModificoTutto(Imposta& f)
{
    QWidget* pannello = f.MP1(f.FunzioneScelta());
    const auto offerto = [&](QWidget* c) { return c && c->isVisibleTo(pannello) && c->isEnabledTo(pannello); };
    for (int r = 0; r < MassimoRecord; ++r) {
        QComboBox* l = f.Lista(r);
        if (!offerto(l) || l->count() < 2)
            continue;
        const int nuovo = (l->currentIndex() + 1) % l->count();
        l->setCurrentIndex(nuovo);
        emit l->activated(nuovo);
        QFocusEvent fuori(QEvent::FocusOut);
        QCoreApplication::sendEvent(l, &fuori);
    }
    for (int r = 0; r < MassimoRecord; ++r) {
        QLineEdit* e = f.Casella(r);
        if (!offerto(e))
            continue;
        f.Casella_GotFocus(r);
        e->setText(QString::number(ConvertoNumero(e->text()) + 3));
        f.Casella_LostFocus(r);
    }
}

// The two restoring buttons after edits everywhere on a page, lists that hide rows included.
// Applica 1 puts the page back as it was read: nothing of the edits reaches the EEPROM and
// every control, row and mark shows what it showed. InMemor leaves the page showing what the
// unit now holds, as a new read shows it. Either way the window then leaves without a question.
TEST_F(E2eSettings, RestoringAfterEditsEverywhereLeavesNoTraceOfThem)
{
    // The pad bytes of the one-byte lists written in a word: the unit gets FF there anyway.
    for (int a : {3083, 3203, 3085, 3325, 3291, 3937})
        unit.eeprom[a] = char(0xFF);
    // Then every list read at its other entry: the rows it hides are shown by the edits.
    const std::pair<int, int> altreListe[] = {{3082, 0x07}, {3202, 0x00}, {3084, 0xFF}, {3324, 0x00},
                                              {3290, 0xFF}, {3936, 0x00}};
    for (const bool altre : {false, true}) {
        if (altre) {
            for (const auto& [a, v] : altreListe)
                unit.eeprom[a] = char(v);
        }
        for (int pagina = 0; pagina < NumeroPagine; ++pagina) {
            for (const bool connessione : {false, true}) {
                QStringList ripristinata;
                Apro(pagina, [&](Imposta& f) {
                    const QStringList letta = StatoPagina(f);
                    const QByteArray eeprom = unit.eeprom;
                    ModificoTutto(f);
                    ASSERT_NE(StatoPagina(f), letta) << pagina;
                    ASSERT_TRUE(Scrivo(f, [&] { connessione ? f.InMemor_Click() : f.Applica_Click(1); }));
                    ripristinata = StatoPagina(f);
                    if (!connessione) {
                        EXPECT_EQ(ripristinata.join('\n').toStdString(), letta.join('\n').toStdString()) << pagina;
                        EXPECT_EQ(unit.eeprom, eeprom) << pagina;
                    }
                    boxes.clear();
                    EXPECT_FALSE(f.VerificoUscita()) << pagina << connessione;
                });
                EXPECT_TRUE(boxes.isEmpty()) << pagina << connessione << boxes.join('\n').toStdString();
                if (connessione)
                    Apro(pagina, [&](Imposta& f) { EXPECT_EQ(StatoPagina(f), ripristinata) << pagina; });
            }
        }
    }
}

// Read without emulation, the installer picks emulation, types a duty cycle and then writes
// back the values read: the row that hides again forgets what was typed, so picking emulation
// again shows the unit's own figure and applying it keeps the unit's times.
TEST_F(E2eSettings, AWriteBackForgetsTheDutyCycleTypedInTheRowItHides)
{
    unit.eeprom[3084] = char(0xFF); // relay configuration 1: no emulation, the row hidden
    Apro(2, [&](Imposta& f) {
        ASSERT_EQ(Mostra(f, 1), R8("30")); // the pair 30 + 70
        const auto emulazione = [&] {
            f.Lista(0)->setCurrentIndex(0);
            emit f.Lista(0)->activated(0);
        };
        emulazione();
        f.Casella_GotFocus(1);
        f.Casella(1)->setText("49");
        f.Casella_LostFocus(1);
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(1); }));
        EXPECT_TRUE(f.Casella(1)->isHidden());

        emulazione();
        EXPECT_EQ(Mostra(f, 1), R8("30"));
        EXPECT_FALSE(Imposta::Rosso(f.Casella(1)));
        const qsizetype prima = Inviate().size();
        ASSERT_TRUE(Scrivo(f, [&] { f.Applica_Click(0); }));
        const QString inviate = Inviate().mid(prima).join(' ');
        EXPECT_TRUE(inviate.contains("001E0046")) << inviate.toStdString(); // 30 and 70 as they were
    });
}

// The close box asks first when a value was edited and not written. If the unit goes silent
// while that question is open, the link reset closes the box and the window alike: the window
// does not stay behind, out of sight but still modal.
TEST_F(E2eSettings, TheLinkLostWhileTheCloseBoxAsksClosesTheWindow)
{
    ctx->messageBox.setSostituto(nullptr);  // the real box, with its own modal loop
    bool domanda = false;
    bool chiusa = false;
    Apro(0, [&](Imposta& f) {
        f.Casella_GotFocus(1);
        f.Casella(1)->setText("700");
        f.Casella_LostFocus(1);
        test::onNextModal([&](QWidget* domandaAperta) {
            domanda = domandaAperta != &f;
            unit.stopLiveStream();
            ctx->link.TimeOutDati_Timer();
        });
        QCloseEvent chiusura;  // the close box, as the window system delivers it
        QCoreApplication::sendEvent(f.windowHandle(), &chiusura);
        chiusa = chiusura.isAccepted();
    });
    EXPECT_TRUE(domanda);
    EXPECT_TRUE(chiusa);
}

} // namespace
} // namespace torvex
