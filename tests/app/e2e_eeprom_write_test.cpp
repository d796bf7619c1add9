// The whole program writing the unit's memory while the unit keeps streaming live data: the
// programming window from the EEPROM menu and the erase window from the toolbar, each ending
// with its second exit, after which the next live frame reads the unit again.
#include "E2eFixture.h"

#include "archive/ArchiveDb.h"
#include "eeprom/FinestraOperazione.h"
#include "eeprom/Ident.h"
#include "eeprom/InEEPROM.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/ModDati.h"
#include "eeprom/Programma.h"
#include "core/Numbers.h"
#include "firmware/FinestreS19.h"
#include "live/Canali.h"
#include "model/Conversioni.h"
#include "model/ImageFile.h"
#include "model/Tarature.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace torvex {
namespace {

struct E2eScrittura : test::E2eFixture {
    // The card the programming window offers first: image, then its record, with the unit
    // already connected and streaming.
    void schedaInArchivio(const ImmagineEEPROM& immagine)
    {
        folder.write("ARCHIVI/EEPROM/Lancia/Ypsilon/CD34.QVN", immagine.testo());
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
        ArchiveConnection c(folder.file("ARCHIVI/ARCHIVIO.MDB"));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo({"Lancia", "Ypsilon", "", "", "", "", "", "CD34", "0"}));
    }

    // The MAP points (380 and 1000 mbar) of an image at 3104 and 3106, read as a two-point
    // calibration (P1 at 3312), with the cut-off thresholds on the MAP (3312 and the cut-off
    // choice record as the decoded table places them).
    void puntiMAP(QByteArray& memoria, int p380, int p1000) const
    {
        memoria[3104] = char(p380 >> 8);
        memoria[3105] = char(p380 & 0xFF);
        memoria[3106] = char(p1000 >> 8);
        memoria[3107] = char(p1000 & 0xFF);
        memoria[3312] = char(2);
        memoria[ctx->Memoria.CutOff[2].Indirizzo] = char(0);
    }
    static ImmagineEEPROM immagineDi(const QByteArray& memoria)
    {
        return {QString::fromLatin1(memoria.left(1024).toHex().toUpper()),
                QString::fromLatin1(memoria.mid(3072, 1024).toHex().toUpper())};
    }
    // The unit's live data stopped, with none of its frames left on the line or in the buffer,
    // and the watchdog stopped: nothing but the program itself can start a new connection.
    void fermoDatiDalVivo()
    {
        unit.stopLiveStream();
        ASSERT_TRUE(runUntil([&] { return unit.allTaken() && !ContieneTrama(ctx->link.BufferRicezione); }));
        ctx->link.TimeOutDati.stop();
    }
    // The cut-off item: the page's stored pressure thresholds, or nothing when it did not open.
    QStringList sogliePagina()
    {
        QStringList soglie;
        test::ModalCloser chiudo([&](QWidget* m) {
            ASSERT_TRUE(runUntil([&] { return m->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            for (const char* nome : {"CutDef_3", "CutDef_4"}) {
                auto* l = m->findChild<QLabel*>(nome);
                ASSERT_TRUE(l) << nome;
                soglie << l->text().trimmed();
            }
        });
        w->findChild<QAction*>("MenuPunto_1")->trigger();
        settle(20);
        return soglie;
    }
    // The thresholds a unit holding `memoria` shows through its own calibration: its MAP points,
    // unless its gas sensor model (3312) picks a fixed formula for the long frame.
    QStringList soglieAttese(const QByteArray& memoria, int p380, int p1000) const
    {
        TabellaTarature t;
        t.MAP[0].DatoSalvato = p380;
        t.MAP[1].DatoSalvato = p1000;
        const quint8 modello = quint8(memoria[3312]);
        t.P1.Dato = modello == 17 ? 1 : modello == 0 ? 0 : 2;
        QStringList soglie;
        for (const int k : {3, 4}) {
            const Parametro& p = ctx->Memoria.CutOff[k];
            double grezzo = 0;
            for (int i = 0; i < p.NByte; ++i)
                grezzo = grezzo * 256 + quint8(memoria[p.Indirizzo + i]);
            soglie << TestoValore(ConvertoMAP(grezzo, 1, ctx->live.TramaLunga, t), p.Formato).trimmed();
        }
        return soglie;
    }
    // The lambda probe's kind (3074) and the gas sensor model (3312) of an image.
    static void sondaESensore(QByteArray& memoria, int sonda, int modello)
    {
        memoria[3074] = char(sonda);
        memoria[3312] = char(modello);
    }
    // The lambda probe's and the gas pressure's figures the main window shows now.
    QStringList sondaEGas() const
    {
        QStringList testi;
        for (const int c : {canale::Lambda, canale::P1}) {
            const auto* l = w->Grafici()->findChild<QLabel*>(QStringLiteral("DatiMot_%1").arg(c));
            testi << (l ? l->text().trimmed().section(u' ', 0, 0) : QStringLiteral("no label"));
        }
        return testi;
    }
    // The software archive's firmware downloaded whole from the firmware menu; `aperta` sees
    // the window once the download has ended, then the live data stop and the window is left.
    void scaricoFirmware(const std::function<void()>& aperta)
    {
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<ProgFlash*>(m);
            ASSERT_TRUE(f);
            f->ElencoEsi()->item(0)->setSelected(true);
            f->Salva()->click();
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
            ASSERT_EQ(f->Segnalazione()->text(), ctx->settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_7"));
            ASSERT_NO_FATAL_FAILURE(aperta());
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            f->Esci()->click();
        });
        w->MenuFlash[0]->trigger();
    }
    // A new identification code typed into the identification window, once it has read the unit.
    void codiceNuovo(Ident& f)
    {
        ASSERT_TRUE(runUntil([&] { return f.isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        for (int i = 0; i < 5; ++i)
            f.DatiCentr(i)->setText(QStringList{"F", "P", "XYZ", "12", "H"}[i]);
    }
    // The requests of one whole read of the unit, its identification first.
    static QStringList unaLettura() { return QStringList{"X327680010"} + wholeRead(); }
    static QStringList richiesteDiLettura(const QStringList& inviate)
    {
        return inviate.filter(QRegularExpression("^(X32768|[LO])"));
    }
};

TEST_F(E2eScrittura, ProgrammingFromTheMenuThenTheUnitIsReadAgain)
{
    ImmagineEEPROM immagine = ImmagineEEPROM::cancellata();
    for (int a = 0; a < 1024; ++a) {
        immagine.impostoValore(a, 1, quint32((a * 5 + 1) & 0xFF));
        immagine.impostoValore(3072 + a, 1, quint32((a * 3 + 2) & 0xFF));
    }
    immagine.impostoValore(3072, 2, 0x0102); // programmed marker
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(immagine));
    const qsizetype prima = unit.received().size();
    ASSERT_TRUE(ctx->unit.DataValida) << "the test unit holds no valid date: the date is written";

    QString caption, esito;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Programma*>(m);
        ASSERT_TRUE(w);
        caption = w->windowTitle();
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->TastoProg()->click();
        EXPECT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        esito = w->Segnalazione()->text();
        w->Esci(1)->click();
    });
    w->MenuProg[0]->trigger();
    EXPECT_EQ(caption, Torvex::DidascaliaMenu(w->MenuEEPROM[1], w->MenuProg[0]));
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_3"));
    EXPECT_EQ(unit.received().size(), prima + 94);
    EXPECT_TRUE(unit.eeprom.left(512) == QByteArray::fromHex(immagine.cifre(0, 512).toLatin1()));
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);

    // The next live frame identifies and reads the newly programmed unit.
    ASSERT_TRUE(connected());
    EXPECT_EQ(folder.read("FILEEEEXT.APP"), records(0));
    EXPECT_EQ(folder.read("FILEEEINT.APP"), records(3072));
    EXPECT_TRUE(ctx->unit.EEPROMProgrammata);
    EXPECT_FALSE(ctx->unit.DataValida) << "the programming date is now a valid date";
    unit.stopLiveStream();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A cable pulled in the middle of the programming: the window says the unit is left partly
// written, and when the live-data watchdog then closes it with the other working windows, the
// warning stays on the main window until the installer has seen it.
TEST_F(E2eScrittura, APulledCableLeavesItsWarningOnTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    unit.hangUpAt(int(unit.received().size()) + 41);
    const QString avviso = ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_7");

    bool chiusa = false;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Programma*>(m);
        ASSERT_TRUE(w);
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->TastoProg()->click();
        ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 30000));
        // The reply time-out and the watchdog are ticked, never waited for.
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(w->Segnalazione()->text(), avviso);
        EXPECT_TRUE(boxes.isEmpty()) << "the window itself says it first";
        ctx->link.TimeOutDati_Timer();
        chiusa = !w->isVisible();
    });
    w->MenuProg[0]->trigger();
    EXPECT_TRUE(chiusa) << "the link's reset closes the working windows";
    ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 3000));
    EXPECT_EQ(boxes, QStringList{QString::number(PulsantiOK + IconaEsclamazione) + "|" +
                                 ctx->settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" + avviso});
    EXPECT_EQ(unit.eeprom.mid(3072, 2), QByteArray(2, char(0xFF))) << "the unit counts as not programmed";
}

// The adapter pulled and plugged back within the reply time-out: no failure is ever reported to
// the window (the port reopens, and the link's reset closes the window and drops the pending
// frame before its time-out runs), yet its warning reaches the main window.
TEST_F(E2eScrittura, AnAdapterPluggedBackMidwayLeavesItsWarningOnTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    unit.hangUpAt(int(unit.received().size()) + 41);
    test::SimulatedUnit altra;

    bool chiusa = false;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Programma*>(m);
        ASSERT_TRUE(w);
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->TastoProg()->click();
        ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 30000));
        ASSERT_TRUE(altra.linkAs(folder.file("COM1")));
        ctx->link.Riapertura_Timer();
        ASSERT_TRUE(ctx->link.portaAperta());
        chiusa = !w->isVisible();
    });
    w->MenuProg[0]->trigger();
    EXPECT_TRUE(chiusa) << "the link's reset closes the working windows";
    ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 3000));
    EXPECT_EQ(boxes, QStringList{QString::number(PulsantiOK + IconaEsclamazione) + "|" +
                                 ctx->settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" +
                                 ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_7")});
}

// The first frame, the one that clears the marker, carried out by the unit as the cable is
// pulled: its answer never comes, and the program cannot tell it from a frame never received.
// The window says the unit may no longer count as programmed, that warning reaches the main
// window, after the reply time-out as when the adapter comes back before it and the program
// closes the window itself, and the unit's installation files go as after an acknowledged
// marker clear. Parameters: programming (else erase), adapter back (else time-out).
struct E2ePrimaTrama : E2eScrittura, ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(E2ePrimaTrama, AFirstFrameLostWithTheCableLeavesTheWarningThatTheUnitMayNoLongerBeProgrammed)
{
    const auto [programmazione, riattaccato] = GetParam();
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    ASSERT_EQ(ctx->unit.IdentificativoEEPROM, "1234567_3");
    folder.write("1234567_3.AMP", "$1,1=100\r\n");
    folder.write("1234567_3.MPP", "x");
    QByteArray memoria = unit.eeprom;
    ASSERT_NE(memoria.mid(3072, 2), QByteArray(2, char(0xFF)));
    unit.loseAnswerAt(int(unit.received().size()));
    unit.hangUpAt(int(unit.received().size()));
    test::SimulatedUnit altra;

    QString esito;
    bool chiusa = false;
    test::onNextModal([&](QWidget* m) {
        if (auto* p = qobject_cast<Programma*>(m)) {
            p->Browser()->ElencoEsi()->setCurrentRow(0);
            p->TastoProg()->click();
        } else if (auto* e = qobject_cast<InEEPROM*>(m)) {
            e->Inizializza()->click();
            e->TastoSI()->click();
        }
        ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 30000));
        if (riattaccato) {
            ASSERT_TRUE(altra.linkAs(folder.file("COM1")));
            ctx->link.Riapertura_Timer();
            ASSERT_TRUE(ctx->link.portaAperta());
        } else {
            // The reply time-out and the watchdog are ticked, never waited for.
            ctx->link.TimeOutComandi_Timer();
            const auto* segnalazione = m->findChild<QLabel*>("Segnalazione");
            ASSERT_TRUE(segnalazione);
            esito = segnalazione->text();
            ctx->link.TimeOutDati_Timer();
        }
        chiusa = !m->isVisible();
    });
    if (programmazione)
        w->MenuProg[0]->trigger();
    else
        w->MenuPrincipale_ButtonClick("EEprom_Setup");
    EXPECT_TRUE(chiusa) << "the link's reset closes the working windows";
    const QString avviso = programmazione ? ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_12")
                                          : ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_9");
    if (!riattaccato) {
        EXPECT_EQ(esito, avviso);
    }
    ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 3000));
    EXPECT_EQ(boxes, QStringList{QString::number(PulsantiOK + IconaEsclamazione) + "|" +
                                 ctx->settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" + avviso});
    memoria.replace(3072, 2, QByteArray(2, char(0xFF)));
    EXPECT_TRUE(unit.eeprom == memoria) << "the marker cleared, nothing else written";
    EXPECT_FALSE(folder.exists("1234567_3.AMP"));
    EXPECT_FALSE(folder.exists("1234567_3.MPP"));
}

INSTANTIATE_TEST_SUITE_P(Corse, E2ePrimaTrama, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "Programming" : "Erase") +
                                    (std::get<1>(info.param) ? "AdapterBack" : "TimeOut");
                         });

// A unit written to is no longer the unit that was read: from the programming's first frame
// on, the pages that work from the decoded image (its MAP calibration turns the cut-off
// thresholds into mbar) are refused, whether the run ends cut short (the marker refused, then
// Exit) or whole with a new read that breaks off; a good new read shows the unit's own values.
// Parameters: the unit's MAP points and the card's (each way round), and whether the run is cut short.
struct E2eUnitaScritta : E2eScrittura, ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(E2eUnitaScritta, ThePagesWaitForANewReadOfTheUnitWrittenTo)
{
    const auto [versoB, interrotta] = GetParam();
    const int unita380 = versoB ? 200 : 100, unita1000 = versoB ? 700 : 800;
    const int scheda380 = versoB ? 100 : 200, scheda1000 = versoB ? 800 : 700;
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    // The unit (A) and the card (B) differ in their MAP points only.
    puntiMAP(unit.eeprom, unita380, unita1000);
    QByteArray scheda = unit.eeprom;
    puntiMAP(scheda, scheda380, scheda1000);
    folder.write("ARCHIVI/EEPROM/Lancia/Ypsilon/CD34.QVN", immagineDi(scheda).testo());
    ctx->link.TimeOutDati_Timer();
    ASSERT_TRUE(connected());
    ASSERT_EQ(ctx->Tarature.MAP[0].DatoSalvato, unita380);
    const QStringList primaDellaScrittura = sogliePagina();
    ASSERT_EQ(primaDellaScrittura, soglieAttese(unit.eeprom, unita380, unita1000));

    const QString rifiuto = "64|" + ctx->settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" +
                            ctx->settings.LeggoTesto("Torvex", "SEGNALAZIONE_1");
    // The page refused, with nothing sent to the unit.
    const auto rifiutata = [&] {
        boxes.clear();
        const qsizetype da = unit.received().size();
        EXPECT_EQ(sogliePagina(), QStringList{});
        EXPECT_EQ(boxes, QStringList{rifiuto});
        EXPECT_EQ(sentFrom(da).filter(QRegularExpression("^[RLOWIS]")), QStringList{});
    };

    const qsizetype base = unit.received().size();
    if (interrotta)
        unit.refuseAt(int(base) + 92); // the image's marker: the unit holds B's data, marker FFFF
    const QString esito = programmo([&](Programma& p) {
        if (interrotta) {
            // No live frame for now: the next one would start the new read at once.
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            p.Esci(0)->click();
        } else {
            // The new read breaks off: the unit stops answering at block 20.
            unit.silentAt(int(unit.received().size()) + 21);
            p.Esci(1)->click();
        }
    });
    ASSERT_EQ(esito, ctx->settings.LeggoTesto("Programma", interrotta ? "SEGNALAZIONE_2" : "SEGNALAZIONE_3"));
    if (interrotta) {
        EXPECT_EQ(unit.eeprom.mid(3072, 2), QByteArray(2, char(0xFF)));
    } else {
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > base + 94 + 21; }, 30000));
        // No live frame left to start another connection once this read has failed.
        ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
        ctx->link.TimeOutComandi_Timer();
        ASSERT_TRUE(runUntil([&] { return ctx->connessione.Finestra() != nullptr; }));
        auto* esci = ctx->connessione.Finestra()->findChild<QPushButton*>("Esci");
        ASSERT_TRUE(esci && esci->isVisibleTo(ctx->connessione.Finestra()));
        esci->click();
        ASSERT_TRUE(runUntil([&] { return !ctx->connessione.Finestra(); }));
    }
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    ASSERT_NO_FATAL_FAILURE(rifiutata());

    if (interrotta) {
        // Programmed again whole, then read again: Exit and reconnect.
        ASSERT_EQ(programmo(), ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_3"));
        unit.startLiveStream(30);
    } else {
        unit.startLiveStream(30);
        ctx->link.TimeOutDati_Timer();
    }
    ASSERT_TRUE(connected());
    boxes.clear();
    EXPECT_EQ(ctx->Tarature.MAP[0].DatoSalvato, scheda380);
    EXPECT_EQ(ctx->Tarature.MAP[1].DatoSalvato, scheda1000);
    const QStringList dopo = sogliePagina();
    EXPECT_EQ(dopo, soglieAttese(unit.eeprom, scheda380, scheda1000));
    EXPECT_NE(dopo, primaDellaScrittura) << "the two calibrations must tell apart";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    unit.stopLiveStream();
}

INSTANTIATE_TEST_SUITE_P(Corse, E2eUnitaScritta, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "A200To100" : "A100To200") +
                                    (std::get<1>(info.param) ? "MarkerRefusedThenExit" : "WholeThenReadBrokenOff");
                         });

TEST_F(E2eScrittura, AnOldUnitIsErasedFromTheToolbarWithTheSameFrames)
{
    unit.identity = QByteArrayLiteral("01.03 SIMU");
    unit.startLiveStream(30);
    ASSERT_TRUE(connectedContinuing());
    ASSERT_TRUE(ctx->linkState.FirmwareVecchio);
    const QByteArray identita = unit.eeprom.mid(4016);
    const qsizetype prima = unit.received().size();

    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<InEEPROM*>(m);
        ASSERT_TRUE(w);
        w->Inizializza()->click();
        w->TastoSI()->click();
        EXPECT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        esito = w->Segnalazione()->text();
        w->Esci(1)->click();
    });
    w->MenuPrincipale_ButtonClick("EEprom_Setup");
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_1"));
    EXPECT_EQ(unit.received().size(), prima + 125);
    EXPECT_EQ(unit.received()[prima], "S30720002FFFF");
    EXPECT_EQ(unit.received().last(), "S30720002FFFF");
    EXPECT_TRUE(unit.eeprom.left(1024) == QByteArray(1024, char(0xFF)));
    EXPECT_TRUE(unit.eeprom.mid(3072, 944) == QByteArray(944, char(0xFF)));
    EXPECT_TRUE(unit.eeprom.mid(4016) == identita);

    ASSERT_TRUE(connectedContinuing());
    EXPECT_FALSE(ctx->unit.EEPROMProgrammata);
    unit.stopLiveStream();
}

// After a write the program's own read of the unit is gone, whichever window wrote and
// however its run ended: the unit is read again by itself, once, as soon as the window that
// wrote is closed, and never while it is open. Until then the pages are refused with nothing
// sent, and no live value is worked out with the image read before (unit A's MAP points, probe
// kind 1 and gas sensor model 17: they would show 244 for the lambda reading and 2428 mbar of
// gas); afterwards the pages and the live values are the unit's own (the unit holds B's by then:
// probe kind 2, gas sensor model 5, which has no formula).
enum class Scrittore { ProgrammaRifiutata, AzzeramentoRifiutato, CellaVisore, Firmware, CodiceIdent };

struct E2eRilettura : E2eScrittura, ::testing::WithParamInterface<Scrittore> {
    E2eRilettura() { edition = QStringLiteral("VXA"); }

    bool pressioneMostrata() const { return isNumber(ctx->live.ValoriCanali[0].Grezzo[canale::Map]); }
    QString rifiuto(const char* chiave) const
    {
        return "64|" + ctx->settings.LeggoTesto("ERRORI", "TITOLO_2") + "|" + ctx->settings.LeggoTesto("Torvex", chiave);
    }
    // The cut-off page refused with `chiave`, and nothing sent to the unit meanwhile.
    void rifiutataCon(const char* chiave)
    {
        boxes.clear();
        const qsizetype da = unit.received().size();
        EXPECT_EQ(sogliePagina(), QStringList{});
        EXPECT_EQ(boxes, QStringList{rifiuto(chiave)});
        EXPECT_EQ(sentFrom(da), QStringList{});
    }
    // Live data while the window that wrote is open: no read of the unit starts, and nothing
    // is worked out with the image read before the write.
    void apertaSenzaLettura()
    {
        const qsizetype da = unit.received().size();
        ASSERT_TRUE(oneFrame());
        settle(200);
        ASSERT_TRUE(oneFrame());
        EXPECT_EQ(richiesteDiLettura(sentFrom(da)), QStringList{});
        EXPECT_EQ(ctx->connessione.Finestra(), nullptr);
        EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
        EXPECT_FALSE(pressioneMostrata()) << "shown through the calibration read before the write";
        EXPECT_EQ(sondaEGas(), (QStringList{"450", "****"})) << "the reading as the unit sends it, and no gas pressure";
    }
    // A write window whose first frame the unit refuses, left with its plain exit once the
    // live data are stopped.
    void primaTramaRifiutata(const std::function<void()>& apro, const std::function<void(QWidget&)>& avvio,
                             const char* esito)
    {
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<FinestraOperazione*>(m);
            ASSERT_TRUE(f);
            unit.refuseAt(int(unit.received().size()));
            avvio(*f);
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
            ASSERT_NO_FATAL_FAILURE(apertaSenzaLettura());
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            auto* segnalazione = f->findChild<QLabel*>("Segnalazione");
            ASSERT_TRUE(segnalazione);
            EXPECT_EQ(segnalazione->text(), QString::fromLatin1(esito));
            test::child<QPushButton>(f, "Esci_0")->click();
        });
        apro();
    }
};

TEST_P(E2eRilettura, TheUnitIsReadAgainByItselfOnceTheWindowThatWroteIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(versioneInArchivio());
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    puntiMAP(unit.eeprom, 200, 700);
    sondaESensore(unit.eeprom, 1, 17);
    unit.live.p1 = 600;
    // One byte cells over the MAP point, for the viewer.
    for (const char* cella : {"NByte_3104", "NByte_3105"})
        writeProfileString(folder.file("CONFEE.INI"), "CONFIG", cella, "0");
    ctx->link.TimeOutDati_Timer();
    ASSERT_TRUE(connected());
    ASSERT_EQ(sogliePagina(), soglieAttese(unit.eeprom, 200, 700));
    ASSERT_TRUE(oneFrame());
    ASSERT_TRUE(pressioneMostrata());
    ASSERT_EQ(sondaEGas(), (QStringList{"244", "2428"})) << "unit A's own conversions";

    switch (GetParam()) {
    case Scrittore::ProgrammaRifiutata:
        primaTramaRifiutata([&] { w->MenuProg[0]->trigger(); },
                            [&](QWidget& f) {
                                auto& p = dynamic_cast<Programma&>(f);
                                p.Browser()->ElencoEsi()->setCurrentRow(0);
                                p.TastoProg()->click();
                            },
                            qPrintable(ctx->settings.LeggoTesto("Programma", "SEGNALAZIONE_11")));
        break;
    case Scrittore::AzzeramentoRifiutato:
        primaTramaRifiutata([&] { w->MenuPrincipale_ButtonClick("EEprom_Setup"); },
                            [&](QWidget& f) {
                                auto& e = dynamic_cast<InEEPROM&>(f);
                                e.Inizializza()->click();
                                e.TastoSI()->click();
                            },
                            qPrintable(ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_8")));
        break;
    case Scrittore::CellaVisore: {
        LeggoEEPROM* v = aproVisore("KVARTO");
        ASSERT_TRUE(v);
        v->AproModale = [&](QDialog& d) {
            auto& editor = dynamic_cast<ModDati&>(d);
            editor.Dato->setText("100");
            editor.Salva_Click();
            runUntil([&] { return editor.result() != 0; }, 5000);
        };
        v->AproModificaCella(3105 - 3072);
        ASSERT_EQ(unit.eeprom.mid(3104, 2), QByteArray::fromHex("0064"));
        // Live frames go on while the viewer is open: the unit stays unread, and the refusal
        // says what lifts it.
        const qsizetype da = unit.received().size();
        settle(300);
        EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
        EXPECT_EQ(sentFrom(da), QStringList{});
        ASSERT_NO_FATAL_FAILURE(apertaSenzaLettura());
        ASSERT_NO_FATAL_FAILURE(rifiutataCon("RILETTURA_DOPO_CHIUSURA"));
        ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
        v->close();
        break;
    }
    case Scrittore::Firmware:
        scaricoFirmware([&] { apertaSenzaLettura(); });
        break;
    case Scrittore::CodiceIdent:
        // The code's second frame refused: the first is written, the window stays open.
        unit.refuseFrame("I0182000358595A");
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<Ident*>(m);
            ASSERT_TRUE(f);
            ASSERT_NO_FATAL_FAILURE(codiceNuovo(*f));
            f->Salva()->click();
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            EXPECT_EQ(unit.eeprom.mid(46, 2), "FP");
            EXPECT_EQ(f->Segnalazione()->text(), ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_2"));
            ASSERT_NO_FATAL_FAILURE(apertaSenzaLettura());
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            test::child<QPushButton>(f, "Esci")->click();
        });
        w->MenuImp.last()->trigger();
        break;
    }
    // Unread, the write window closed: refused, and nothing that starts a connection is pending.
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    ASSERT_NO_FATAL_FAILURE(rifiutataCon("SEGNALAZIONE_1"));
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_FALSE(ctx->link.TimeOutDati.isActive());

    // The unit holds B's values by now (the viewer wrote the MAP point; the rest is put there
    // behind the program's back): only a new read can show them.
    if (GetParam() != Scrittore::CellaVisore)
        puntiMAP(unit.eeprom, 100, 700);
    sondaESensore(unit.eeprom, 2, 5);
    const qsizetype da = unit.received().size();
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    // Live data go on after the read: it was the only one.
    const qint32 campioni = samples();
    ASSERT_TRUE(runUntil([&] { return samples() >= campioni + 5; }));
    EXPECT_EQ(richiesteDiLettura(sentFrom(da)), unaLettura());
    EXPECT_EQ(sondaEGas(), (QStringList{"112", "****"})) << "unit B's own conversions";
    boxes.clear();
    EXPECT_EQ(sogliePagina(), soglieAttese(unit.eeprom, 100, 700));
    EXPECT_TRUE(pressioneMostrata());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    unit.stopLiveStream();
}

INSTANTIATE_TEST_SUITE_P(Scrittori, E2eRilettura,
                         ::testing::Values(Scrittore::ProgrammaRifiutata, Scrittore::AzzeramentoRifiutato,
                                           Scrittore::CellaVisore, Scrittore::Firmware, Scrittore::CodiceIdent),
                         [](const ::testing::TestParamInfo<Scrittore>& info) {
                             switch (info.param) {
                             case Scrittore::ProgrammaRifiutata: return std::string("ProgrammingRefusedThenExit");
                             case Scrittore::AzzeramentoRifiutato: return std::string("EraseRefusedThenExit");
                             case Scrittore::CellaVisore: return std::string("ViewerCellThenViewerClosed");
                             case Scrittore::Firmware: return std::string("FirmwareDownloadedThenExit");
                             case Scrittore::CodiceIdent: return std::string("IdentificationCodeRefusedHalfwayThenExit");
                             }
                             return std::string();
                         });

// A window that writes nothing (its first frame refused) says the unit's memory is as it was
// only when nothing may have written to it since it was last read: a firmware download, an
// identification code or a cell of the service viewer written in another window leaves that
// claim false until a read of the unit is decoded, also when it was broken off or never
// answered, as the unit may have carried out what it did not answer. Parameters: the earlier
// write, and whether the unit is read in between.
enum class ScritturaPrima {
    Firmware,
    FirmwareInterrotto,        // "PI" answered, the first record not
    CodiceIdent,
    CodiceIdentSenzaRisposta,  // the code's first frame never answered
    CellaVisore,
    CellaVisoreSenzaRisposta,
};

struct E2eForseScritta : E2eScrittura, ::testing::WithParamInterface<std::tuple<ScritturaPrima, bool>> {
    E2eForseScritta() { edition = QStringLiteral("VXA"); }
};

TEST_P(E2eForseScritta, NothingWrittenClaimsTheMemoryAsItWasOnlyWhenNoWriteSinceTheRead)
{
    const auto [prima, letta] = GetParam();
    ASSERT_NO_FATAL_FAILURE(versioneInArchivio());
    ASSERT_NO_FATAL_FAILURE(schedaInArchivio(ImmagineEEPROM::cancellata()));
    if (prima == ScritturaPrima::Firmware) {
        scaricoFirmware([] {});
    } else if (prima == ScritturaPrima::FirmwareInterrotto) {
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<ProgFlash*>(m);
            ASSERT_TRUE(f);
            const qsizetype da = unit.received().size();
            unit.silentAt(int(da) + 1);
            f->ElencoEsi()->item(0)->setSelected(true);
            f->Salva()->click();
            ASSERT_TRUE(runUntil([&] { return unit.received().size() > da + 1; }, 5000));
            ASSERT_EQ(unit.received()[da], "PI");
            ctx->link.TimeOutComandi_Timer();
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            EXPECT_EQ(f->Segnalazione()->text(), ctx->settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_5"));
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            f->Esci()->click();
        });
        w->MenuFlash[0]->trigger();
    } else if (prima == ScritturaPrima::CodiceIdentSenzaRisposta) {
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<Ident*>(m);
            ASSERT_TRUE(f);
            ASSERT_NO_FATAL_FAILURE(codiceNuovo(*f));
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            const qsizetype da = unit.received().size();
            unit.silentAt(int(da));
            f->Salva()->click();
            ASSERT_TRUE(runUntil([&] { return unit.received().size() > da; }));
            ctx->link.TimeOutComandi_Timer();
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            EXPECT_EQ(unit.received().size(), da + 1) << "one frame, unanswered";
            EXPECT_EQ(f->Segnalazione()->text(), ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_2"));
            test::child<QPushButton>(f, "Esci")->click();
        });
        w->MenuImp.last()->trigger();
    } else if (prima == ScritturaPrima::CellaVisore || prima == ScritturaPrima::CellaVisoreSenzaRisposta) {
        LeggoEEPROM* v = aproVisore("KVARTO");
        ASSERT_TRUE(v);
        const bool persa = prima == ScritturaPrima::CellaVisoreSenzaRisposta;
        if (persa)
            unit.loseAnswerAt(int(unit.received().size()));
        v->AproModale = [&](QDialog& d) {
            auto& editor = dynamic_cast<ModDati&>(d);
            editor.Dato->setText("100");
            editor.Salva_Click();
            if (!persa) {
                runUntil([&] { return editor.result() != 0; }, 5000);
                return;
            }
            // The unit takes the cell; its answer never comes, and the program gives up on it.
            ASSERT_TRUE(runUntil([&] { return unit.eeprom.mid(3105, 1) == QByteArray::fromHex("64"); }, 5000));
            ctx->link.TimeOutComandi_Timer();
            editor.Esci->click();
        };
        v->AproModificaCella(3105 - 3072);
        ASSERT_EQ(unit.eeprom.mid(3105, 1), QByteArray::fromHex("64")) << "taken, answered or not";
        ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
        v->close();
    } else {
        test::onNextModal([&](QWidget* m) {
            auto* f = qobject_cast<Ident*>(m);
            ASSERT_TRUE(f);
            ASSERT_NO_FATAL_FAILURE(codiceNuovo(*f));
            // Live data stopped first: the link's reset after the last frame closes the window,
            // and the next live frame would read the unit at once.
            ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
            f->Salva()->click();
            ASSERT_TRUE(runUntil([&] { return !f->isVisible(); }));
            ctx->link.TimeOutDati.stop();
        });
        w->MenuImp.last()->trigger();
        ASSERT_EQ(unit.eeprom.mid(319, 1), "H");
    }
    ASSERT_EQ(ctx->unit.TipoEEPROM, -1);
    if (letta) {
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
        ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
    }

    const QByteArray memoria = unit.eeprom;
    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* p = qobject_cast<Programma*>(m);
        ASSERT_TRUE(p);
        unit.refuseAt(int(unit.received().size()));
        p->Browser()->ElencoEsi()->setCurrentRow(0);
        p->TastoProg()->click();
        ASSERT_TRUE(runUntil([&] { return p->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        esito = p->Segnalazione()->text();
        ASSERT_NO_FATAL_FAILURE(fermoDatiDalVivo());
        p->Esci(0)->click();
    });
    w->MenuProg[0]->trigger();
    EXPECT_TRUE(unit.eeprom == memoria) << "the refused first frame wrote nothing";
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("Programma", letta ? "SEGNALAZIONE_11" : "SEGNALAZIONE_13"));
}

INSTANTIATE_TEST_SUITE_P(Corse, E2eForseScritta,
                         ::testing::Combine(::testing::Values(ScritturaPrima::Firmware,
                                                              ScritturaPrima::FirmwareInterrotto,
                                                              ScritturaPrima::CodiceIdent,
                                                              ScritturaPrima::CodiceIdentSenzaRisposta,
                                                              ScritturaPrima::CellaVisore,
                                                              ScritturaPrima::CellaVisoreSenzaRisposta),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ScritturaPrima, bool>>& info) {
                             std::string prima;
                             switch (std::get<0>(info.param)) {
                             case ScritturaPrima::Firmware: prima = "FirmwareDownload"; break;
                             case ScritturaPrima::FirmwareInterrotto: prima = "FirmwareBrokenAfterPI"; break;
                             case ScritturaPrima::CodiceIdent: prima = "IdentificationCode"; break;
                             case ScritturaPrima::CodiceIdentSenzaRisposta: prima = "IdentificationFrameUnanswered"; break;
                             case ScritturaPrima::CellaVisore: prima = "ViewerCell"; break;
                             case ScritturaPrima::CellaVisoreSenzaRisposta: prima = "ViewerCellUnanswered"; break;
                             }
                             return prima + (std::get<1>(info.param) ? "ThenReadThenProgramming" : "ThenProgrammingUnread");
                         });

} // namespace
} // namespace torvex
