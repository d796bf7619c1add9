// The first exchange with a unit over the real serial path: a simulated unit on a
// pseudo-terminal streams live-data frames; a stand-in of the live-data handling starts
// the connection on the first one while a new connection is awaited, as the program does.
#include "eeprom/Connessione.h"

#include "core/Edition.h"
#include "live/Live.h"
#include "core/Feedback.h"
#include "model/Conversioni.h"
#include "support/LinkFixture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace torvex {
namespace {

// What the connection asked of the rest of the program, in order.
struct Registro {
    // Each hook appends one entry here; the tests compare the whole list, so the order and the
    // count of calls both matter.
    QStringList chiamate;
    void operator<<(const QString& s) { chiamate << s; }
};

// Builds the text a work file should hold for 1024 bytes of unit memory from start: 64 lines, each
// 16 bytes as 32 upper-case hex digits and CRLF. With start 3072 the lines cover bytes 3072 to
// 4095.
QByteArray RecordsOf(const QByteArray& memory, int start)
{
    QByteArray out;
    for (int line = 0; line < 64; ++line)
        out += memory.mid(start + 16 * line, 16).toHex().toUpper() + "\r\n";
    return out;
}

// Frames from index from onward, as text, so that a later round can be compared without the frames
// of earlier rounds.
QStringList Bodies(const QList<QByteArray>& frames, int from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < frames.size(); ++i)
        out << QString::fromLatin1(frames[i]);
    return out;
}

// The requests of a whole read: "L" at 0, 32, ..., 992, then "O" at 3072, ..., 4064.
QStringList ReadRequests()
{
    // 1024 / 32 gives 32 "L" requests and (4096 - 3072) / 32 gives 32 "O" requests, 64 in all.
    // With the identification frame in front, a whole read is 65 frames. Each body is the letter,
    // the address field, then the block length "0032", as in "L04800032" and "O40640032" below.
    QStringList out;
    for (int a = 0; a < 1024; a += 32)
        out << QString(u'L') + CampoNumero(a) + "0032";
    for (int a = 3072; a < 4096; a += 32)
        out << QString(u'O') + CampoNumero(a) + "0032";
    return out;
}

class Connection : public test::LinkFixture {
protected:
    Connection()
    {
        unit.fillTestImage();  // programmed, identifier 1234567_3

        // The decoding model bundles the objects the read fills; the tests then look at unita
        // (TipoEEPROM, EEPROMProgrammata, IdentificativoEEPROM) to see what was decoded.
        connessione = std::make_unique<Connessione>(settings, edizione, risoluzione, link,
                                                    ModelloDecodifica{memoria, tarature, celle, unita});
        // The connection gets the main window so it can disable it during the read; the tests
        // check principale->isEnabled() before and after.
        connessione->FinestraPrincipale = principale.get();
        AgganciConnessione& a = connessione->Agganci;
        a.ChiudoFinestre = [this] { registro << "ChiudoFinestre"; };
        a.AbilitoComandi = [this](bool s) { registro << QString("AbilitoComandi(%1)").arg(s); };
        a.AbilitoMenuEEPROM = [this] { registro << "AbilitoMenuEEPROM"; };
        a.AbilitoComandiEN = [this] { registro << "AbilitoComandiEN"; };
        a.FuocoGrafici = [this] { registro << "FuocoGrafici"; };
        a.TerminoProgramma = [this] { registro << "TerminoProgramma"; };
        // The status character comes from carattereStato, which the tests set to choose what
        // follows the read of an unprogrammed unit.
        a.CarattereStato = [this] { return carattereStato; };
        a.AzzeroPuntiAcquisizione = [this] { registro << "AzzeroPuntiAcquisizione"; };
        a.ImpostoPrimaInstallazione = [this](bool s) { registro << QString("PrimaInstallazione(%1)").arg(s); };
        // The mode is logged as it is at the moment of the call, so a test sees whether
        // ModoAcquisizione was changed before the hook ran.
        a.GestiscoAutoTar = [this](int modo) {
            registro << QString("GestiscoAutoTar(%1) modo %2").arg(modo).arg(stato.ModoAcquisizione);
        };
        a.AproProseguoAcq = [this] { registro << "AproProseguoAcq"; };
        a.FineAcquisizione = [this] { registro << QString("FineAcquisizione modo %1").arg(stato.ModoAcquisizione); };

        // The live-data handling's part: the first valid frame while a connection is awaited.
        link.onLiveData([this](const QString&) {
            // The flag is cleared before the connection starts, so frames that arrive during and
            // after the read start nothing; a failed read sets it again, as the time-out tests
            // expect.
            if (stato.AttesaRiconnessione) {
                stato.AttesaRiconnessione = false;
                connessione->AvvioConnessione();
            }
        });
        principale->show();
        // Each request the unit receives, with the text the window showed when it went out.
        QObject::connect(&unit, &test::SimulatedUnit::frameReceived, [this](const QByteArray&) {
            // One entry per frame the unit receives, in step with unit.received(): entry 0 is the
            // text shown when the identification went out. It is empty when there is no window.
            testiAllInvio << (connessione->Finestra() ? connessione->Finestra()->Testo() : QString());
        });
    }

    // Expected texts are read from the "LeggoIn" section of the settings rather than written out,
    // so they follow the language files in the folder.
    QString Testo(const char* chiave) const { return settings.LeggoTesto("LeggoIn", chiave); }
    // Progress text for one block: SEGNALAZIONE_1, a space, the address, then ")". For address 992
    // it ends in " 992)".
    QString Avanzamento(int indirizzo) const { return Testo("SEGNALAZIONE_1") + ' ' + QString::number(indirizzo) + ')'; }

    QPushButton* Tasto(const char* nome) const
    {
        // Yields null when there is no connection window, so Tasto and Offerto can be called at
        // any stage.
        return connessione->Finestra() ? connessione->Finestra()->findChild<QPushButton*>(nome) : nullptr;
    }
    bool Offerto(const char* nome) const
    {
        const QPushButton* t = Tasto(nome);
        // Offered means shown within its window (whether or not that window is on screen) and
        // enabled; a missing button is never offered.
        return t && t->isVisibleTo(t->window()) && t->isEnabled();
    }

    // One live-data frame from the unit, then the exchange runs until done holds.
    bool ConnettoFinché(const std::function<bool()>& done, int capMs = 20000)
    {
        unit.sendLiveFrame();
        return runUntil(done, capMs);
    }
    // A read is over when no operation is in progress (-1) and the command time-out is no longer
    // running.
    bool LetturaFinita() const { return link.OperazioneInCorso == -1 && !link.TimeOutComandi.isActive(); }
    // The read ended by its own time-out, as a time-out tick would end it now.
    void ScadeTimeOut() { link.TimeOutComandi_Timer(); }

    void ExpectFilesMatchTheUnit()
    {
        // The external region comes from address 0 of the unit's memory and the internal one from
        // 3072.
        EXPECT_EQ(folder.read(FileEEEsterna), RecordsOf(unit.eeprom, 0));
        EXPECT_EQ(folder.read(FileEEInterna), RecordsOf(unit.eeprom, 3072));
    }

    Edizione edizione;
    InputResolution risoluzione;
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    StatoUnita unita;
    std::unique_ptr<QWidget> principale = std::make_unique<QWidget>();
    // Declared after principale, so it is destroyed first and never outlives the main window it
    // was handed.
    std::unique_ptr<Connessione> connessione;
    Registro registro;
    // '0' by default: the status that ends any run, per the unprogrammed-unit cases.
    QChar carattereStato = u'0';
    QStringList testiAllInvio;
    ScopedBeepCounter beeps;
};

TEST_F(Connection, AProgrammedUnitIsIdentifiedReadDecodedAndHandedToTheInstaller)
{
    // Stale content left by earlier reads: the external file must be replaced whole, and the
    // viewer file must be gone afterwards.
    folder.write(FileEEEsterna, "stale half of an earlier read\r\n");
    folder.write(FileEEVisore, "viewer image");
    unit.startLiveStream(30);  // live data keeps flowing through the whole read
    ASSERT_TRUE(ConnettoFinché([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }));
    unit.stopLiveStream();

    const QStringList sent = Bodies(unit.received());
    // 65 frames: the identification, then the 64 block requests.
    ASSERT_EQ(sent.size(), 65);
    EXPECT_EQ(sent.first(), "X327680010");
    EXPECT_EQ(sent.mid(1), ReadRequests());
    ASSERT_EQ(testiAllInvio.size(), 65);
    // Indexes 1 to 32 are the "L" requests (0 to 992) and 33 to 64 the "O" requests (3072 to
    // 4064).
    EXPECT_EQ(testiAllInvio[0], Testo("SEGNALAZIONE_3"));
    EXPECT_EQ(testiAllInvio[1], Avanzamento(0));
    EXPECT_EQ(testiAllInvio[32], Avanzamento(992));
    EXPECT_EQ(testiAllInvio[33], Avanzamento(3072));
    EXPECT_EQ(testiAllInvio[64], Avanzamento(4064));

    ExpectFilesMatchTheUnit();
    EXPECT_FALSE(folder.exists(FileEEVisore));
    EXPECT_TRUE(connessione->DecodificaRiuscita());
    EXPECT_TRUE(unita.EEPROMProgrammata);
    EXPECT_EQ(unita.IdentificativoEEPROM, "1234567_3");
    EXPECT_FALSE(stato.FirmwareVecchio);

    EXPECT_EQ(connessione->Finestra(), nullptr);
    EXPECT_TRUE(principale->isEnabled());
    EXPECT_FALSE(isHourglass());
    EXPECT_FALSE(stato.AttesaRiconnessione);
    // After a read that succeeds, the data watchdog runs again.
    EXPECT_TRUE(link.TimeOutDati.isActive());
    EXPECT_EQ(beeps.count(), 0);
    // AbilitoComandi(1) is asked twice: once before the branch on the decoded image and once with
    // the EEPROM menu.
    EXPECT_EQ(registro.chiamate,
              QStringList({"ChiudoFinestre", "AbilitoComandi(1)", "AzzeroPuntiAcquisizione", "PrimaInstallazione(0)",
                           "AbilitoComandi(1)", "AbilitoMenuEEPROM", "FuocoGrafici"}));

    // Later live frames are shown, not taken as a new connection.
    unit.sendLiveFrame();
    settle(150);
    // Still 65 frames: the later frame sent no new identification.
    EXPECT_EQ(unit.received().size(), 65);
}

TEST_F(Connection, WhileTheReadRunsTheMainWindowIsDisabledAndTheCloseBoxRefused)
{
    bool controllato = false;
    QObject::connect(&unit, &test::SimulatedUnit::frameReceived, [&](const QByteArray& body) {
        // Checks a single moment of the read: "L" at 480 is frame 16, well inside the external
        // region.
        if (body != "L04800032")
            return;
        controllato = true;
        EXPECT_FALSE(principale->isEnabled());
        EXPECT_TRUE(isHourglass());
        QCloseEvent chiusura;
        // A close request sent to the window's handle must leave the window open, and it offers no
        // button to leave.
        QCoreApplication::sendEvent(connessione->Finestra()->windowHandle(), &chiusura);
        EXPECT_NE(connessione->Finestra(), nullptr);
        EXPECT_FALSE(Offerto("Esci") || Offerto("Continua") || Offerto("EsciP"));
    });
    ASSERT_TRUE(ConnettoFinché([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }));
    EXPECT_TRUE(controllato);
    EXPECT_TRUE(principale->isEnabled());
}

TEST_F(Connection, AnOldFirmwareWaitsForTheInstaller)
{
    unit.identity = "01.03 SIMU";
    // An internal work file from before; the old firmware path must remove it.
    folder.write(FileEEInterna, "stale");
    ASSERT_TRUE(ConnettoFinché([&] { return Offerto("Continua"); }));
    settle(200);

    // Only the identification went out: the read waits for the installer.
    EXPECT_EQ(Bodies(unit.received()), QStringList{"X327680010"});
    EXPECT_TRUE(stato.FirmwareVecchio);
    EXPECT_FALSE(folder.exists(FileEEInterna));
    EXPECT_EQ(connessione->Finestra()->Testo(), Testo("SEGNALAZIONE_4") + "\r\n" + Testo("SEGNALAZIONE_5"));
    EXPECT_TRUE(Offerto("EsciP"));
    EXPECT_FALSE(Offerto("Esci"));
    EXPECT_EQ(link.OperazioneInCorso, 80);
    EXPECT_FALSE(link.TimeOutComandi.isActive());
    EXPECT_FALSE(isHourglass());
    EXPECT_FALSE(principale->isEnabled());

    // EsciP only ends the program (the hook here): nothing is sent.
    Tasto("EsciP")->click();
    settle(100);
    EXPECT_EQ(registro.chiamate.last(), "TerminoProgramma");
    EXPECT_EQ(unit.received().size(), 1);

    // Continua reads the unit all the same, from address 0, to the end.
    Tasto("Continua")->click();
    // Continua shows the progress at address 0 as soon as it is clicked.
    EXPECT_EQ(connessione->Finestra()->Testo(), Avanzamento(0));
    EXPECT_FALSE(Offerto("Continua") || Offerto("EsciP"));
    ASSERT_TRUE(runUntil([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }, 20000));
    EXPECT_EQ(Bodies(unit.received(), 1), ReadRequests());
    ExpectFilesMatchTheUnit();
    EXPECT_EQ(connessione->Finestra(), nullptr);
    EXPECT_TRUE(principale->isEnabled());
}

TEST_F(Connection, ASilentUnitFailsTheReadAndTheNextLiveFrameStartsOver)
{
    // The unit stops answering at the identification, during the external and during the
    // internal region.
    for (int silenzio : {0, 5, 40}) {
        SCOPED_TRACE(silenzio);
        // Frame count before this round; the loop runs three rounds on the same unit, so the
        // silent frame is set relative to it.
        const int primo = int(unit.received().size());
        const int beepPrima = beeps.count();
        // With primo 0, silence at frame 5 falls on the "L" request for 128 and at frame 40 on the
        // "O" request for 3296.
        unit.silentAt(primo + silenzio);
        // Waits until the request that goes unanswered has been received.
        ASSERT_TRUE(ConnettoFinché([&] { return unit.received().size() == primo + silenzio + 1; }));
        settle(50);
        // The unanswered request left the command time-out running; it is expired at once rather
        // than waited for.
        ASSERT_TRUE(link.TimeOutComandi.isActive());
        ScadeTimeOut();

        EXPECT_EQ(connessione->Finestra()->Testo(), Testo("SEGNALAZIONE_2"));
        EXPECT_TRUE(Offerto("Esci"));
        // Each failed read beeps exactly once.
        EXPECT_EQ(beeps.count(), beepPrima + 1);
        EXPECT_TRUE(stato.AttesaRiconnessione);
        EXPECT_EQ(link.OperazioneInCorso, -1);
        // The data watchdog is stopped while a new connection is awaited.
        EXPECT_FALSE(link.TimeOutDati.isActive());
        EXPECT_FALSE(isHourglass());
        EXPECT_EQ(unita.TipoEEPROM, -1);  // nothing decoded
        // Neither half of the read that failed is left as the unit's memory.
        EXPECT_FALSE(folder.exists(FileEEEsterna));
        EXPECT_FALSE(folder.exists(FileEEInterna));

        // The next live frame starts over: a new window, the files read again from scratch.
        ASSERT_TRUE(ConnettoFinché([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }));
        EXPECT_EQ(Bodies(unit.received(), primo + silenzio + 1), QStringList{"X327680010"} + ReadRequests());
        ExpectFilesMatchTheUnit();
        EXPECT_EQ(connessione->Finestra(), nullptr);
        EXPECT_TRUE(principale->isEnabled());

        // Reset so that the next round's first frame starts a connection and its wait is met only
        // by a new decode.
        unita.TipoEEPROM = -1;
        stato.AttesaRiconnessione = true;
    }
}

TEST_F(Connection, ATimeOutDuringACalibrationRunOnlyAwaitsANewConnection)
{
    unit.setSilent(true);
    ASSERT_TRUE(ConnettoFinché([&] { return unit.received().size() == 1; }));
    // Set only after the identification went out, so it counts at the time-out: no beep, the
    // window keeps its identification text and offers no Esci.
    stato.ModoAcquisizione = 2;
    ScadeTimeOut();
    EXPECT_TRUE(stato.AttesaRiconnessione);
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_EQ(connessione->Finestra()->Testo(), Testo("SEGNALAZIONE_3"));
    EXPECT_FALSE(Offerto("Esci"));
}

TEST_F(Connection, EsciAfterAFailedReadClosesTheWindowAndGivesTheMainWindowBack)
{
    unit.setSilent(true);
    ASSERT_TRUE(ConnettoFinché([&] { return unit.received().size() == 1; }));
    ScadeTimeOut();
    ASSERT_TRUE(Offerto("Esci"));
    Tasto("Esci")->click();
    // Runs pending deferred deletions, so a window left to deleteLater is gone before Finestra()
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(connessione->Finestra(), nullptr);
    EXPECT_TRUE(principale->isEnabled());
}

TEST_F(Connection, AMalformedReplyFailsTheReadWithNothingDecoded)
{
    // Frame indexes: 0 identification, 1..32 "L", 33..64 "O".
    struct Case {
        // Frame index, counted from the first frame of the round, whose reply is replaced.
        int indice;
        QByteArray risposta;
    } cases[] = {
        {3, QByteArray(62, 'A')},                               // short
        {3, QByteArray(66, 'A')},                               // long
        {40, QByteArray(31, 'A') + 'G' + QByteArray(32, 'A')},  // not hex
        {64, "no"},                                             // the last block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indice);
        const int primo = int(unit.received().size());
        // The unit answers that frame with risposta instead of its memory; index 3 is "L" at 64,
        // 40 is "O" at 3296, 64 is "O" at 4064.
        unit.refuseAt(primo + c.indice, c.risposta);
        // Holds the exchange until the command timer runs at interval 200, then expires it.
        ASSERT_TRUE(ConnettoFinché([&] { return link.TimeOutComandi.interval() == 200 && link.TimeOutComandi.isActive(); }));
        ScadeTimeOut();

        EXPECT_EQ(connessione->Finestra()->Testo(), Testo("SEGNALAZIONE_2"));
        EXPECT_TRUE(Offerto("Esci"));
        EXPECT_TRUE(stato.AttesaRiconnessione);
        EXPECT_EQ(unita.TipoEEPROM, -1);
        EXPECT_FALSE(connessione->DecodificaRiuscita());
        // No record of the failed read is left in a work file.
        EXPECT_FALSE(folder.exists(FileEEEsterna));
        EXPECT_FALSE(folder.exists(FileEEInterna));

        // The next live frame starts over and reads the unit whole.
        ASSERT_TRUE(ConnettoFinché([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }));
        ExpectFilesMatchTheUnit();
        // Reset for the next case, as in the silent-unit test.
        unita.TipoEEPROM = -1;
        stato.AttesaRiconnessione = true;
    }
}

TEST_F(Connection, AnImageThatCannotBeDecodedIsReportedAndStartsNothing)
{
    unit.eeprom[3072] = char(0xFF);  // would read as not programmed, with status "1": a calibration run
    // With status '1', an unprogrammed image would lead to a calibration run if it decoded.
    carattereStato = u'1';
    QObject::connect(&unit, &test::SimulatedUnit::frameReceived, [&](const QByteArray& body) {
        // The external work file is overwritten as the last request goes out, so the read ends
        // with a file that is not an image.
        if (body == "O40640032")
            folder.write(FileEEEsterna, "not an image\r\n");
    });
    ASSERT_TRUE(ConnettoFinché([&] { return LetturaFinita() && unit.received().size() == 65; }));
    settle(50);

    EXPECT_FALSE(connessione->DecodificaRiuscita());
    EXPECT_EQ(unita.TipoEEPROM, -1);
    ASSERT_NE(connessione->Finestra(), nullptr);
    // This message comes from the "LeggoEEPROM" section; the non-empty check keeps two missing
    // texts from passing as equal.
    EXPECT_EQ(connessione->Finestra()->Testo(), settings.LeggoTesto("LeggoEEPROM", "SEGNALAZIONE_3"));
    EXPECT_FALSE(connessione->Finestra()->Testo().isEmpty());
    EXPECT_TRUE(Offerto("Esci"));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_TRUE(principale->isEnabled());
    EXPECT_TRUE(link.TimeOutDati.isActive());
    // The log stops after AzzeroPuntiAcquisizione: none of the steps that follow a decoded image
    // ran.
    EXPECT_EQ(registro.chiamate, QStringList({"ChiudoFinestre", "AbilitoComandi(1)", "AzzeroPuntiAcquisizione"}));
}

TEST_F(Connection, WhatFollowsTheReadOfAnUnprogrammedUnit)
{
    // Hooks every case calls before its own branch.
    const QStringList inizio = {"ChiudoFinestre", "AbilitoComandi(1)", "AzzeroPuntiAcquisizione"};
    struct Case {
        const char* nome;
        bool en;
        char stato;
        bool ripresa;  // a resume file of this unit exists
        QStringList seguito;
        int modoFinale;
        bool calibrazione = true;  // a calibration module is there to carry a run
        bool identificata = true;  // the unit has an identifier of its own
    } cases[] = {
        {"status 0 ends any run", false, '0', false, {"GestiscoAutoTar(-1) modo -1"}, -1},
        {"status 0 with no calibration module ends it all the same", false, '0', false, {"FineAcquisizione modo -1"}, -1,
         false},
        {"status 1 starts the guided run", false, '1', false,
         {"PrimaInstallazione(1)", "GestiscoAutoTar(0) modo -1"}, 0},
        {"status 1 with a resume file offers to resume", false, '1', true, {"AproProseguoAcq"}, 7},
        {"EN edition: reduced commands only", true, '1', true, {"AbilitoComandi(0)", "AbilitoComandiEN"}, 7},
        {"status 1 with no calibration module leaves the mode alone", false, '1', false, {}, 7, false},
        {"status 1 without an identifier: the resume file all such units share is not offered", false, '1', true,
         {"PrimaInstallazione(1)", "GestiscoAutoTar(0) modo -1"}, 0, true, false},
    };
    // The unit's identifier bytes, kept so cases can wipe them and later ones put them back.
    const QByteArray identificativo = unit.eeprom.mid(4016, 7);
    // The logging hook, restored in each case; null stands for no calibration module.
    const auto gestisco = connessione->Agganci.GestiscoAutoTar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        connessione->Agganci.GestiscoAutoTar = c.calibrazione ? gestisco : nullptr;
        // Set in each case so every read decodes as unprogrammed.
        unit.eeprom[3072] = char(0xFF);
        edizione.VersioneEN = c.en;
        carattereStato = QChar(c.stato);
        stato.ModoAcquisizione = 7;  // shows whether the branch touched it
        registro.chiamate.clear();
        // 0xFF bytes in place of the identifier give a unit without one of its own.
        unit.eeprom.replace(4016, 7, c.identificata ? identificativo : QByteArray(7, char(0xFF)));
        // The resume file's name follows the identifier: "1234567_3.AMP", or "000_0.AMP" for a
        // unit without one.
        const QString ripresa = c.identificata ? "1234567_3.AMP" : "000_0.AMP";
        // Removed first so a resume file made for an earlier case cannot count here.
        QFile::remove(folder.file(ripresa));
        if (c.ripresa)
            folder.write(ripresa, "*P1.Dato=0\r\n");

        ASSERT_TRUE(ConnettoFinché([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }));
        EXPECT_FALSE(unita.EEPROMProgrammata);
        // The common hooks, then exactly this case's branch.
        EXPECT_EQ(registro.chiamate, inizio + c.seguito);
        EXPECT_EQ(stato.ModoAcquisizione, c.modoFinale);
        EXPECT_EQ(connessione->Finestra(), nullptr);
        EXPECT_TRUE(principale->isEnabled());
        EXPECT_TRUE(link.TimeOutDati.isActive());

        unita.TipoEEPROM = -1;
        stato.AttesaRiconnessione = true;
    }
}

// The same exchange started by the program's own live-data handling instead of the stand-in.
class ConnectionWithLiveData : public Connection {
protected:
    // The live-data handling shares the fixture's settings, link, state and model objects with the
    // connection.
    ConnectionWithLiveData() : live(settings, edizione, link, stato, unita, tarature, risoluzione)
    {
        // Channel names are loaded before any frame is handled.
        live.CaricoNomiCanali();
        live.Agganci.AvvioConnessione = [this] { connessione->AvvioConnessione(); };
        // Logged with a "live" prefix, so an entry from this hook can be told from one by the
        // connection's.
        live.Agganci.GestiscoAutoTar = [this](int modo) {
            registro << QString("live GestiscoAutoTar(%1) modo %2").arg(modo).arg(stato.ModoAcquisizione);
        };
        // The status character now comes from the frame itself: the first character of the raw
        // Commut value of the first channel set.
        connessione->Agganci.CarattereStato = [this] { return live.ValoriCanali[0].Grezzo[canale::Commut].at(0); };
    }

    Live live;
};

TEST_F(ConnectionWithLiveData, TheFirstLiveFrameConnectsAndLaterOnesAreShown)
{
    unit.startLiveStream(30);
    // No frame is sent by hand: the stream's first frame has to start the connection.
    ASSERT_TRUE(runUntil([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }, 20000));
    EXPECT_EQ(Bodies(unit.received()), QStringList{"X327680010"} + ReadRequests());
    EXPECT_TRUE(unita.EEPROMProgrammata);
    EXPECT_EQ(connessione->Finestra(), nullptr);

    // Frames after the read are shown: the watchdog runs and no new connection starts.
    stato.FlussoDatiAttivo = false;
    ASSERT_TRUE(runUntil([&] { return stato.FlussoDatiAttivo; }));
    settle(100);
    unit.stopLiveStream();
    EXPECT_TRUE(link.TimeOutDati.isActive());
    // Still 65 frames: no new identification was sent.
    EXPECT_EQ(unit.received().size(), 65);
}

TEST_F(ConnectionWithLiveData, AnUnprogrammedUnitAskingForCalibrationStartsTheGuidedRunOnce)
{
    unit.eeprom[3072] = char(0xFF);
    // The status the live frames carry, read through the hook set up in the constructor.
    unit.live.status1 = '1';
    unit.startLiveStream(30);
    ASSERT_TRUE(runUntil([&] { return unita.TipoEEPROM == 0 && LetturaFinita(); }, 20000));
    settle(200);  // more frames with the same status: the run is not started again
    unit.stopLiveStream();

    EXPECT_FALSE(unita.EEPROMProgrammata);
    // No "live" entry: the guided run is started once by the connection, never by the live-data
    // hook.
    EXPECT_EQ(registro.chiamate, QStringList({"ChiudoFinestre", "AbilitoComandi(1)", "AzzeroPuntiAcquisizione",
                                              "PrimaInstallazione(1)", "GestiscoAutoTar(0) modo -1"}));
    // The guided run leaves the mode at 0.
    EXPECT_EQ(stato.ModoAcquisizione, 0);
}

} // namespace
} // namespace torvex
