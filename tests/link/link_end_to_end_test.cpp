// The engine against the simulated unit over the real serial port: the port is found
// through the program folder's "COM1" entry, frames cross a pseudo-terminal.
#include "core/Feedback.h"
#include "core/Profile.h"
#include "support/LinkFixture.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

using namespace torvex;
using torvex::test::LinkFixture;

namespace {

QString framed(const QString& body)
{
    return QString(STX) + body + QString(ETX);
}

QStringList bodies(const QList<QByteArray>& frames)
{
    QStringList out;
    for (const QByteArray& f : frames)
        out << QString::fromLatin1(f);
    return out;
}

// Three live-memory writes of one byte each at 200, 201, 202.
const QStringList Writes = {"W02000001A1", "W02010001B2", "W02020001C3"};

QString queueOf(const QStringList& list)
{
    QString coda;
    for (const QString& body : list)
        coda += framed(body);
    return coda;
}

} // namespace

TEST_F(LinkFixture, BlockReadCopiesBothRegionsAndEnds)
{
    for (int i = 0; i < unit.eeprom.size(); ++i)
        unit.eeprom[i] = char(i * 7 + i / 256);

    for (int blocco : {32, 16}) {
        const QString file = folder.file(QString("BLOCCHI%1.APP").arg(blocco));
        QList<int> progress;
        bool completed = false;
        link.registerBlockRead({95, 88, blocco, [&](int) { return file; },
                                [&](int indirizzo) { progress << indirizzo; },
                                [&] { completed = true; link.OperazioneInCorso = -1; }, false, {}});
        const int before = int(unit.received().size());
        link.startBlockRead(95);
        ASSERT_TRUE(runUntil([&] { return completed; }, 20000)) << "block " << blocco;

        EXPECT_EQ(link.OperazioneInCorso, -1);
        const QStringList sent = bodies(unit.received().mid(before));
        const int perRegion = 1024 / blocco;
        ASSERT_EQ(sent.size(), 2 * perRegion);
        EXPECT_EQ(sent.first(), "L0000" + CampoNumero(blocco));
        EXPECT_EQ(sent[perRegion - 1], CampoNumero(1024 - blocco).prepend(u'L') + CampoNumero(blocco));
        EXPECT_EQ(sent[perRegion], "O3072" + CampoNumero(blocco));
        EXPECT_EQ(sent.last(), "O" + CampoNumero(4096 - blocco) + CampoNumero(blocco));
        EXPECT_EQ(progress.size(), 2 * perRegion - 1);
        EXPECT_EQ(progress[perRegion - 1], 3072);

        // The file is the image: 128 lines of 16 bytes, external then internal memory.
        QByteArray expected;
        for (int start : {0, 3072})
            for (int line = 0; line < 64; ++line)
                expected += unit.eeprom.mid(start + 16 * line, 16).toHex().toUpper() + "\r\n";
        EXPECT_EQ(folder.read(QFileInfo(file).fileName()), expected);
        link.removeBlockRead(95);
    }
}

// An owner that goes away mid-read takes its read with it: the operation ends there and then,
// for a request still waiting and for the quiet wait after the last block alike.
TEST_F(LinkFixture, RemovingTheRunningBlockReadEndsIt)
{
    const QString file = folder.file("BLOCCHI.APP");
    for (const bool dopoUltimo : {false, true}) {
        SCOPED_TRACE(dopoUltimo ? "after the last block" : "a request waiting");
        bool completed = false;
        link.registerBlockRead({95, 88, 32, [&](int) { return file; }, {}, [&] { completed = true; }, false, {}});
        const int before = int(unit.received().size());
        if (!dopoUltimo)
            unit.silentAt(before + 1);
        ASSERT_TRUE(link.startBlockRead(95));
        ASSERT_TRUE(runUntil([&] {
            return dopoUltimo ? link.FineLettura.isActive() : unit.received().size() == before + 2;
        }, 20000));
        link.removeBlockRead(95);
        EXPECT_EQ(link.OperazioneInCorso, -1);
        EXPECT_FALSE(link.TimeOutComandi.isActive());
        EXPECT_FALSE(isHourglass());
        link.FineLettura_Timer();
        EXPECT_FALSE(completed);
        EXPECT_EQ(link.OperazioneInCorso, -1);
    }
}

TEST_F(LinkFixture, QueueDisciplines)
{
    struct Case {
        Invio modo;
        const char* name;
    } cases[] = {{Invio::Testa, "head kept"}, {Invio::TestaTolta, "head dropped"}, {Invio::Tutta, "whole queue"}};
    for (const Case& c : cases) {
        unit.liveMemory.fill(0);
        int acks = 0;
        bool completed = false;
        link.onReply({90}, u"w", [&](const QString& trama) {
            ASSERT_TRUE(RispostaOk(trama));
            ++acks;
            if (c.modo != Invio::Tutta)
                link.TimeOutDati.start(); // as a live frame between the steps does
            const bool more = c.modo == Invio::Testa ? link.InvioProssimaTrama()
                : c.modo == Invio::TestaTolta        ? link.InvioTramaNonInviata()
                                                     : acks < 3;
            // Each frame that goes out holds the watchdog again: a unit busy with a write is
            // judged by the reply time-out, not taken for gone.
            if (more && c.modo != Invio::Tutta) {
                EXPECT_FALSE(link.TimeOutDati.isActive()) << c.name;
            }
            if (!more) {
                link.TimeOutDati.stop();
                link.OperazioneInCorso = -1;
                completed = true;
            } else if (c.modo == Invio::Tutta) {
                link.TimeOutComandi.start();
            }
        });
        const int before = int(unit.received().size());
        link.InvioTrama(90, queueOf(Writes), c.modo);
        ASSERT_TRUE(runUntil([&] { return completed; })) << c.name;
        settle(50);
        EXPECT_EQ(bodies(unit.received().mid(before)), Writes) << c.name;
        EXPECT_EQ(acks, 3) << c.name;
        EXPECT_EQ(unit.liveMemory.mid(200, 3), QByteArray("\xA1\xB2\xC3")) << c.name;
        if (c.modo != Invio::Tutta) {
            EXPECT_FALSE(ContieneTrama(link.CodaComandi)) << c.name;
        }
        EXPECT_FALSE(link.TimeOutComandi.isActive()) << c.name;
        link.onReply({90}, u"w", {});
    }
}

TEST_F(LinkFixture, RefusedWriteEndsTheOperationAndSendsNoMore)
{
    bool refused = false;
    link.onReply({100}, u"w", [&](const QString& trama) {
        if (!RispostaOk(trama)) {
            link.OperazioneInCorso = -1;
            setHourglass(false);
            refused = true;
            return;
        }
        if (!link.InvioProssimaTrama())
            link.OperazioneInCorso = -1;
    });
    unit.refuseAt(1);
    link.InvioTrama(100, queueOf(Writes));
    ASSERT_TRUE(runUntil([&] { return refused; }));
    settle();
    EXPECT_EQ(bodies(unit.received()), Writes.mid(0, 2));
    EXPECT_EQ(unit.liveMemory.mid(200, 3), QByteArray("\xA1\0\0", 3));
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(link.TimeOutComandi.isActive());
    // What was not sent stays queued until the next sender replaces it.
    EXPECT_EQ(link.CodaComandi, queueOf(Writes.mid(1)));
}

TEST_F(LinkFixture, SilentUnitEndsThroughTheTimeOutWithItsText)
{
    const QString lingua = settings.languageFile();
    if (settings.LeggoTesto("ERRORI", "ERRORE_3").isEmpty())
        writeProfileString(lingua, "ERRORI", "ERRORE_3", "The unit did not answer.");
    QString segnalazione;
    link.onReply({100}, u"w", [](const QString&) { FAIL() << "no reply expected"; });
    link.onTimeOut({100}, [&] {
        Beep();
        segnalazione = settings.LeggoTesto("ERRORI", "ERRORE_3");
    });
    unit.silentAt(0);
    link.InvioTrama(100, queueOf(Writes));
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == 1; }));
    settle();

    ScopedBeepCounter beeps;
    link.TimeOutComandi_Timer();
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(segnalazione, settings.LeggoTesto("ERRORI", "ERRORE_3"));
    EXPECT_FALSE(segnalazione.isEmpty());
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(isHourglass());
    settle();
    EXPECT_EQ(unit.received().size(), 1); // the request is never repeated
}

TEST_F(LinkFixture, FailedRepliesEndThroughTheErrorTrap)
{
    struct Case {
        const char* name;
        QByteArray unitAnswer; // empty: the unit answers normally
        bool continuationThrows;
    } cases[] = {
        {"continuation raises", {}, true},
        {"short read reply", "12", false},
        {"non-hex read reply", "12Z4", false},
    };
    for (const Case& c : cases) {
        bool reached = false;
        QList<int> timedOut;
        link.onReply({164}, u"r", [&](const QString&) {
            reached = true;
            if (c.continuationThrows)
                throw ErroreEsecuzione("step failed");
        });
        link.onTimeOut({164}, [&] { timedOut << link.OperazioneInCorso; });
        if (!c.unitAnswer.isEmpty())
            unit.refuseAt(int(unit.received().size()), c.unitAnswer);
        link.InvioTrama(164, framed("R10640002") + framed("R10660002"));
        ASSERT_TRUE(runUntil([&] { return link.TimeOutComandi.interval() == 200; })) << c.name;
        EXPECT_EQ(reached, c.continuationThrows) << c.name;
        EXPECT_EQ(link.OperazioneInCorso, 164) << c.name;
        link.TimeOutComandi_Timer();
        EXPECT_EQ(timedOut, QList<int>{164}) << c.name;
        EXPECT_EQ(link.OperazioneInCorso, -1) << c.name;
        link.onReply({164}, u"r", {});
        link.onTimeOut({164}, {});
    }
}

TEST_F(LinkFixture, StrayBytesAndFramesCutInTwoOverThePort)
{
    unit.setSilent(true);
    QStringList got;
    link.onReply({121}, u"r", [&](const QString& trama) { got << DatiRisposta(trama); });
    link.InvioTrama(121, framed("R00390002"));
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == 1; }));
    unit.sendRaw(QByteArray("\x01\xff garbage\x03", 11) + "\x02r00");
    settle();
    EXPECT_TRUE(got.isEmpty());
    unit.sendRaw("2A\x03");
    ASSERT_TRUE(runUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QStringList{"002A"});
}

TEST_F(LinkFixture, LiveDataFramesReachTheLiveHandler)
{
    QStringList frames;
    link.onLiveData([&](const QString& trama) { frames << trama; });
    unit.live.giri = 2150;
    unit.sendLiveFrame();
    unit.live.longFrame = false;
    unit.sendLiveFrame();
    ASSERT_TRUE(runUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames[0].size(), 51);
    EXPECT_EQ(frames[0].mid(2, 4), "2150");
    EXPECT_EQ(frames[1].size(), 47);
    EXPECT_EQ(frames[1].toLatin1(), unit.liveFrame());
}

// An adapter pulled out (here: the unit's end of the pseudo-terminal closed) must not leave
// the program spinning on port errors: the port closes, and the same settings are tried
// again quietly until the device is back.
TEST_F(LinkFixture, APortThatFailsIsClosedAndReopenedQuietlyWhenTheDeviceReturns)
{
    link.Seriale.PortaSeriale = QStringLiteral("COM2");
    auto gone = std::make_unique<torvex::test::SimulatedUnit>();
    ASSERT_TRUE(gone->linkAs(folder.file(QStringLiteral("COM2"))));
    ASSERT_FALSE(link.AproSeriale());

    gone.reset();
    // A pulled adapter leaves its name behind with no device: without the entry, COM2 would be
    // this computer's own second serial port, which many computers have and root can open.
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("gone/ttyUSB0")), folder.file(QStringLiteral("COM2"))));
    ASSERT_TRUE(runUntil([this] { return !link.portaAperta(); }, 2000));
    EXPECT_TRUE(link.Riapertura.isActive());

    link.Riapertura_Timer();   // the device is still missing: nothing, and no message
    EXPECT_FALSE(link.portaAperta());
    EXPECT_TRUE(portErrors.isEmpty());

    torvex::test::SimulatedUnit back;
    ASSERT_TRUE(back.linkAs(folder.file(QStringLiteral("COM2"))));
    link.Riapertura_Timer();
    EXPECT_TRUE(link.portaAperta());
    EXPECT_FALSE(link.Riapertura.isActive());

    int liveFrames = 0;
    link.onLiveData([&](const QString&) { ++liveFrames; });
    back.sendLiveFrame();
    EXPECT_TRUE(runUntil([&] { return liveFrames == 1; }, 2000));
    EXPECT_TRUE(portErrors.isEmpty());
}

// A late acknowledgement of an ended operation, one already cut out of the port into the
// receive buffer and one still waiting in the port: neither may be taken as the answer to
// the next operation's first frame. The sending step also holds the live-data watchdog.
TEST_F(LinkFixture, TheSendingStepLeavesNoStaleReplyAndHoldsTheWatchdog)
{
    QStringList answers;
    link.onReply({Codice::ApplicaMessaP}, u"w", [&](const QString& trama) { answers << DatiRisposta(trama); });
    link.BufferRicezione = framed("wok");
    link.Telefono().blockSignals(true); // the port holds it, the program has not taken it yet
    unit.sendRaw("\x02wok\x03");
    ASSERT_TRUE(link.Telefono().waitForReadyRead(2000));
    link.Telefono().blockSignals(false);
    ASSERT_GT(link.Telefono().bytesAvailable(), 0);
    link.TimeOutDati.start();

    unit.refuseAt(0, "no"); // the unit's real answer
    link.InvioTrama(Codice::ApplicaMessaP, framed(Writes[0]));
    EXPECT_FALSE(link.TimeOutDati.isActive());
    EXPECT_TRUE(link.TimeOutComandi.isActive());
    ASSERT_TRUE(runUntil([&] { return !answers.isEmpty(); }));
    settle();
    EXPECT_EQ(answers, QStringList{"no"});
}

// Replies carry no address: a unit that answers one block twice must not make every later
// block land one place off. The read ends correct, or fails; it is never filed shifted.
TEST_F(LinkFixture, ABlockAnsweredTwiceNeverShiftsTheRead)
{
    unit.fillTestImage();
    QByteArray image;
    for (int start : {0, 3072})
        for (int line = 0; line < 64; ++line)
            image += unit.eeprom.mid(start + 16 * line, 16).toHex().toUpper() + "\r\n";

    struct Case {
        int blocco;
        int twice; // index of the request answered twice
    } cases[] = {{32, 0}, {32, 31}, {32, 40}, {16, 5}, {16, 63}, {16, 127}};
    for (const Case& c : cases) {
        const QString file = folder.file(QString("TWICE%1_%2.APP").arg(c.blocco).arg(c.twice));
        bool completed = false;
        bool failed = false;
        link.registerBlockRead({Codice::ArchivioEEPROM, Codice::ArchivioEEPROMInterna, c.blocco,
                                [&](int) { return file; }, {},
                                [&] { completed = true; link.OperazioneInCorso = -1; }, false, {}});
        link.onTimeOut({Codice::ArchivioEEPROM, Codice::ArchivioEEPROMInterna}, [&] { failed = true; });
        unit.repeatAt(int(unit.received().size()) + c.twice);
        link.startBlockRead(Codice::ArchivioEEPROM);
        ASSERT_TRUE(runUntil([&] {
            if (link.TimeOutComandi.isActive() && link.TimeOutComandi.interval() == 200)
                link.TimeOutComandi_Timer();
            return completed || failed;
        }, 20000)) << c.blocco << " " << c.twice;
        settle(50);
        if (completed) {
            EXPECT_TRUE(folder.read(QFileInfo(file).fileName()) == image)
                << "filed shifted: block " << c.blocco << ", request " << c.twice << " answered twice";
        }
        link.removeBlockRead(Codice::ArchivioEEPROM);
        link.onTimeOut({Codice::ArchivioEEPROM, Codice::ArchivioEEPROMInterna}, {});
    }
}

// COM1 leads to a unit, so a broken port or speed that fell back to COM1 or 19200 would
// open it: such a setting must fail with the usual message instead.
TEST_F(LinkFixture, ABrokenPortOrSpeedIsReportedNotReplacedByADefault)
{
    ASSERT_TRUE(link.portaAperta());
    const char* cases[] = {
        "COM=COM\nBAUD_RATE=38400\n",    "COM=COMX1\nBAUD_RATE=38400\n", "COM=COM0\nBAUD_RATE=38400\n",
        "COM=COM256\nBAUD_RATE=38400\n", "COM=1\nBAUD_RATE=38400\n",     "COM=COM1\nBAUD_RATE=fast\n",
        "COM=COM1\nBAUD_RATE=0\n",       "COM=COM1\nBAUD_RATE=-9600\n",  "COM=COM1\nBAUD_RATE=9600.5\n",
    };
    for (const char* c : cases) {
        folder.write("CONFIG.INI", QByteArray("[SERIALE]\n") + c);
        link.LeggoConfigSeriale();
        portErrors.clear();
        EXPECT_TRUE(link.AproSeriale()) << c;
        EXPECT_FALSE(link.portaAperta()) << c;
        EXPECT_EQ(portErrors, QStringList{settings.LeggoTesto("ERRORI", "ERRORE_2")}) << c;
    }
    folder.write("CONFIG.INI", "[SERIALE]\nCOM= com1 \nBAUD_RATE= 38400 \n");
    link.LeggoConfigSeriale();
    EXPECT_FALSE(link.AproSeriale());
    EXPECT_TRUE(link.portaAperta());
}

// A unit that answers one frame twice: the second answer is on the line when the next frame
// goes out and must not answer it. Writes: the next frame's refusal would be taken for the
// frame after it, and a write never acknowledged reported done. Reads: every later value
// would be taken one frame off.
TEST_F(LinkFixture, AnAnswerThatCameTwiceAnswersNoLaterFrame)
{
    const QStringList reads = {"R02000001", "R02010001", "R02020001"};
    struct Case {
        Invio modo;
        bool lettura;
        QStringList answers;
        const char* name;
    } cases[] = {
        {Invio::Testa, false, {"ok", "ko"}, "writes, head kept"},
        {Invio::TestaTolta, false, {"ok", "ko"}, "writes, head dropped"},
        {Invio::Testa, true, {"11", "22", "33"}, "reads"},
    };
    for (const Case& c : cases) {
        unit.liveMemory.fill(0);
        if (c.lettura)
            unit.liveMemory.replace(200, 3, "\x11\x22\x33");
        const QString lettere = c.lettura ? QStringLiteral("r") : QStringLiteral("w");
        QStringList answers;
        bool ended = false;
        link.onReply({90}, lettere, [&](const QString& trama) {
            answers << DatiRisposta(trama);
            const bool more = RispostaOk(trama) || c.lettura;
            if (!more || !(c.modo == Invio::Testa ? link.InvioProssimaTrama() : link.InvioTramaNonInviata())) {
                link.OperazioneInCorso = -1;
                ended = true;
            }
        });
        const int before = int(unit.received().size());
        unit.repeatAt(before);
        if (!c.lettura)
            unit.refuseAt(before + 1);
        link.InvioTrama(90, queueOf(c.lettura ? reads : Writes), c.modo);
        ASSERT_TRUE(runUntil([&] { return ended; })) << c.name;
        settle(50);
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(bodies(unit.received().mid(before)), (c.lettura ? reads : Writes).mid(0, int(c.answers.size())))
            << c.name;
        if (!c.lettura) {
            EXPECT_EQ(unit.liveMemory.mid(200, 3), QByteArray("\xA1\0\0", 3)) << c.name;
        }
        link.onReply({90}, lettere, {});
    }
}

// The same with the repeated answer still in the port when the next frame goes out (it
// reached the computer after the tick had taken the first one): it is read and dropped too.
TEST_F(LinkFixture, AnAnswerStillInThePortAnswersNoLaterFrame)
{
    QStringList answers;
    bool ended = false;
    link.onReply({90}, u"w", [&](const QString& trama) {
        answers << DatiRisposta(trama);
        if (answers.size() == 1) {
            link.Telefono().blockSignals(true); // the program has not taken it yet
            unit.sendRaw("\x02wok\x03");
            ASSERT_TRUE(link.Telefono().waitForReadyRead(2000));
            link.Telefono().blockSignals(false);
        }
        if (!RispostaOk(trama) || !link.InvioProssimaTrama()) {
            link.OperazioneInCorso = -1;
            ended = true;
        }
    });
    const int before = int(unit.received().size());
    unit.refuseAt(before + 1);
    link.InvioTrama(90, queueOf(Writes));
    ASSERT_TRUE(runUntil([&] { return ended; }));
    settle(50);
    EXPECT_EQ(answers, QStringList({"ok", "ko"}));
    EXPECT_EQ(bodies(unit.received().mid(before)), Writes.mid(0, 2));
}

// A step that failed ends through the error trap: an answer that came twice, landing before
// the trap's time-out, must not carry the operation on from the failed step.
TEST_F(LinkFixture, AnAnswerThatCameTwiceDoesNotCarryOnAFailedStep)
{
    int reached = 0;
    QList<int> timedOut;
    link.onReply({164}, u"r", [&](const QString&) {
        if (++reached == 1)
            throw ErroreEsecuzione("step failed");
        link.InvioProssimaTrama();
    });
    link.onTimeOut({164}, [&] { timedOut << link.OperazioneInCorso; });
    const int before = int(unit.received().size());
    unit.repeatAt(before);
    link.InvioTrama(164, framed("R10640002") + framed("R10660002"));
    ASSERT_TRUE(runUntil([&] { return reached > 0; }));
    settle(100);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(unit.received().size(), before + 1);
    if (link.TimeOutComandi.isActive())
        link.TimeOutComandi_Timer();
    EXPECT_EQ(timedOut, QList<int>{164});
    EXPECT_EQ(link.OperazioneInCorso, -1);
}

// The program's copies of the unit's memory follow only what the unit took, byte for byte, and
// hear of it before the continuation sends the next frame over the write. Only a reply of the
// write's own letter answers it: any other one the code takes ends it as unanswered.
TEST_F(LinkFixture, AnAcceptedEEPROMWriteIsToldWithTheAddressAndDigitsItCarried)
{
    QStringList handled;
    link.onReply({Codice::ApplicaMessaP}, u"isw", [&](const QString& trama) {
        handled << trama.mid(1, 1) + QString::number(link.OperazioneInCorso);
    });
    link.ScritturaEEPROMAccettata = [&](int indirizzo, const QString& dati) {
        handled << "E" + QString::number(indirizzo) + ":" + dati;
    };
    struct Case {
        QString request;
        QByteArray reply;
        QStringList expected;
    } cases[] = {
        {TramaSeriale(u'I', 100, 1, u"C8"), "iok", {"E100:C8", "i100"}},
        {TramaSeriale(u'S', 3172, 2, u"0FFF"), "sok", {"E3172:0FFF", "s100"}},
        {TramaSeriale(u'I', 100, 1, u"C8"), "iko", {"i100"}},    // refused
        {TramaSeriale(u'I', 100, 1, u"C8"), "ino", {}},          // neither: it ends unanswered
        {TramaSeriale(u'I', 100, 1, u"C8"), "sok", {}},          // another letter: the same
        {TramaSeriale(u'S', 3172, 2, u"0FFF"), "wok", {}},
        {TramaSeriale(u'W', 127, 1, u"C8"), "wok", {"w100"}},    // the working copy, not the EEPROM
        {TramaSeriale(u'I', 100, 2, u"C8"), "iok", {"i100"}},    // fewer digits than its count
        {TramaSeriale(u'S', 3172, 1, u"0FFF"), "sok", {"s100"}}, // more digits than its count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString() + " " + c.reply.toStdString());
        handled.clear();
        const int n = int(unit.received().size());
        unit.silentAt(n);
        ASSERT_TRUE(link.InvioTrama(Codice::ApplicaMessaP, c.request));
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > n; }));
        unit.sendRaw("\x02" + c.reply + "\x03");
        ASSERT_TRUE(runUntil([&] { return !link.TimeOutComandi.isActive() || link.OperazioneInCorso == -1; }));
        EXPECT_EQ(handled, c.expected);
        link.OperazioneInCorso = -1;
    }
}

// Whichever operation sends it, a frame that writes the unit's EEPROM and ends other than with
// its own letter's "ok" or "ko" leaves the unit's memory marked as possibly rewritten, once: no
// reply (after the operation's time-out case has run), a reply damaged on the line or of another
// letter the code takes (at once, through the same case), the link reset, the operation ended by
// its window while the write waits, started again over it, or carried on with another write
// over it. A write the unit refused or answered, and an unanswered frame that writes no EEPROM,
// leave it as it was; a later write's "ok" never settles an earlier one.
TEST_F(LinkFixture, AnEEPROMWriteLeftUnansweredMarksTheUnitsMemoryAsPossiblyRewritten)
{
    // AltraLettera: the unit carries the write out and its reply's letter is changed on the line.
    // DatiPrima: it answers "ok" right behind a live frame of its own, which is no reply;
    // LetturaPrima: right behind a read reply no request on the wire waits for.
    enum class Unita { Risponde, DatiPrima, LetturaPrima, Rifiuta, Danneggia, AltraLettera, PerdeLaRisposta, Tace };
    // What happens before the time-out: nothing, a link reset, the window ending its operation
    // (its time-out stopped, no code pending), starting it again with a read, or carrying it on
    // with its next frame by itself (a timer of its own), without a reply.
    enum class Poi { Niente, Azzero, Chiudo, Riparto, Prosegue };
    // Code 100 takes every write's letter; 101 only the "s" of its own frames.
    struct Case {
        const char* body;
        Unita unita;
        Poi poi;
        bool marcata;
        const char* seguente = nullptr;  // the operation's second frame, answered as the unit does
        int codice = 100;
        Invio modo = Invio::Testa;       // Tutta: the second frame goes out right behind the write
    } cases[] = {
        {"S315000021B58", Unita::Risponde, Poi::Niente, false},
        {"S315000021B58", Unita::DatiPrima, Poi::Niente, false},
        {"S315000021B58", Unita::Rifiuta, Poi::Niente, false},
        {"S315000021B58", Unita::Danneggia, Poi::Niente, true},
        {"S315000021B58", Unita::AltraLettera, Poi::Niente, true},
        {"S315000021B58", Unita::AltraLettera, Poi::Niente, true, "S315200021B58"},
        {"S315000021B58", Unita::AltraLettera, Poi::Prosegue, true, "S315200021B58", 101},
        {"S315000021B58", Unita::Risponde, Poi::Niente, false, "S315200021B58"},
        {"S315000021B58", Unita::Risponde, Poi::Niente, false, "W01270001AA", 100, Invio::Tutta},
        {"S315000021B58", Unita::Risponde, Poi::Niente, false, "R10640002", 100, Invio::Tutta},
        {"S315000021B58", Unita::LetturaPrima, Poi::Niente, false},
        {"S315000021B58", Unita::PerdeLaRisposta, Poi::Niente, true},
        {"I00400001C8", Unita::Tace, Poi::Niente, true},
        {"S33240002FFFF", Unita::Tace, Poi::Azzero, true},
        {"S33240002FFFF", Unita::PerdeLaRisposta, Poi::Chiudo, true},
        {"S33240002FFFF", Unita::PerdeLaRisposta, Poi::Riparto, true},
        {"W01270001AA", Unita::Tace, Poi::Niente, false},
        {"W01270001AA", Unita::Danneggia, Poi::Niente, false},
        {"R10640002", Unita::Tace, Poi::Niente, false},
    };
    QStringList segni;
    link.onUnitMemoryRewritten = [&](Link::UnitCopies c) {
        segni << (c == Link::UnitCopies::Stale ? "stale" : "followed");
    };
    QStringList risposte;
    const auto risposta = [&](const QString& t) {
        risposte << DatiRisposta(t);
        if (!RispostaOk(t) || !link.InvioProssimaTrama())
            link.OperazioneInCorso = -1;
    };
    link.onReply({100}, u"wisr", risposta);
    link.onReply({101}, u"s", risposta);
    QString nelCaso;
    link.onTimeOut({100, 101}, [&] {
        nelCaso = QString::number(segni.size()) + (link.ScritturaSenzaRisposta() ? "+" : "-");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + std::to_string(int(c.unita)) + " " + std::to_string(int(c.poi)) +
                     " then " + (c.seguente ? c.seguente : "nothing") + " code " + std::to_string(c.codice) +
                     (c.modo == Invio::Tutta ? " at once" : ""));
        segni.clear();
        risposte.clear();
        nelCaso.clear();
        stato.ForseScritta = false;
        link.Riletture.started();
        const int n = int(unit.received().size());
        if (c.unita == Unita::Rifiuta)
            unit.refuseAt(n, "ko");
        else if (c.unita == Unita::Danneggia)
            unit.refuseAt(n, "oj");
        else if (c.unita == Unita::AltraLettera)
            unit.loseNextAnswerTo(c.body, true, "iok");
        else if (c.unita == Unita::PerdeLaRisposta)
            unit.loseAnswerAt(n);
        else if (c.unita == Unita::Tace)
            unit.silentAt(n);
        else if (c.unita == Unita::DatiPrima)
            unit.answerTap = [&](const QByteArray& risposta) {
                unit.sendLiveFrame();
                unit.sendRaw(risposta);
            };
        else if (c.unita == Unita::LetturaPrima)
            unit.answerTap = [&](const QByteArray& risposta) {
                unit.sendRaw(framed("r1234").toLatin1());
                unit.sendRaw(risposta);
            };
        const QString coda = framed(c.body) + (c.seguente ? framed(c.seguente) : QString());
        ASSERT_TRUE(link.InvioTrama(c.codice, coda, c.modo));
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > n; }));
        settle(50);
        unit.answerTap = nullptr;
        // A reply of another letter reaches no window that does not take it: it ends nothing.
        const bool presa = c.codice == 100;
        const bool risposto = c.unita == Unita::Risponde || c.unita == Unita::DatiPrima ||
                              c.unita == Unita::LetturaPrima || c.unita == Unita::Rifiuta ||
                              c.unita == Unita::Danneggia || (c.unita == Unita::AltraLettera && presa);
        EXPECT_EQ(link.OperazioneInCorso == -1, risposto);
        switch (c.poi) {
        case Poi::Niente:
            break;
        case Poi::Azzero:
            link.AzzeroCollegamento();
            break;
        case Poi::Chiudo:
            link.TimeOutComandi.stop();
            link.OperazioneInCorso = -1;
            EXPECT_EQ(segni, QStringList{"stale"}) << "marked only once another frame goes out";
            break;
        case Poi::Riparto:
            link.TimeOutComandi.stop();
            ASSERT_TRUE(link.InvioTrama(100, framed("R10640002")));
            EXPECT_EQ(segni, QStringList{"stale"}) << "marked only once the read is answered";
            ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
            break;
        case Poi::Prosegue:
            ASSERT_TRUE(link.InvioProssimaTrama());
            EXPECT_EQ(segni, QStringList{"stale"}) << "marked before the next write goes out";
            ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
            EXPECT_EQ(risposte, QStringList{"ok"}) << "the next write's own answer";
            break;
        }
        if (link.TimeOutComandi.isActive())
            link.TimeOutComandi_Timer();
        EXPECT_EQ(segni, c.marcata ? QStringList{"stale"} : QStringList{});
        EXPECT_EQ(stato.ForseScritta, c.marcata);
        EXPECT_EQ(link.Riletture.due(), c.marcata);
        const bool subito = (c.unita == Unita::Danneggia || c.unita == Unita::AltraLettera) && c.marcata && presa;
        if (c.poi == Poi::Niente && (!risposto || subito)) {
            EXPECT_EQ(nelCaso, c.marcata ? "0+" : "0-") << "as the time-out case saw it";
        }
        // A damaged reply to a write, or one of another letter, is not handed over as an answer
        // the window could take for an "ok" or a refusal, and the operation's next frame never
        // goes out over it; to a working-memory write a damaged reply is the refusal it always was.
        if (subito) {
            EXPECT_TRUE(risposte.isEmpty()) << risposte.join(u',').toStdString();
            EXPECT_EQ(unit.received().size(), n + 1);
        }
        if (c.unita == Unita::Risponde && c.seguente) {
            // The write's "ok", then the second frame's own answer (a read's data).
            EXPECT_EQ(risposte.size(), 2);
            EXPECT_EQ(risposte.value(0), "ok");
            EXPECT_EQ(risposte.value(1) == "ok", c.seguente[0] != 'R');
        } else if (c.unita == Unita::DatiPrima || c.unita == Unita::LetturaPrima) {
            EXPECT_EQ(risposte, QStringList{"ok"});
        }
        EXPECT_FALSE(link.ScritturaSenzaRisposta());
    }
}
