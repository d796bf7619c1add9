// Dispatch by letter and pending code, the read-reply checks, the error trap, the two
// time-outs and the transmit log, without a port: frames go straight into the buffer.
#include "core/Feedback.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>

using namespace torvex;
using torvex::test::TempProgramFolder;

namespace {

QString framed(const QString& body)
{
    return QString(STX) + body + QString(ETX);
}

struct ReplyEngineTest : ::testing::Test {
    TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    StatoCollegamento stato;
    Link link{settings, stato};
    QStringList handled;

    // Registers a continuation that records "<letter><code>".
    void record(std::initializer_list<int> codes, QStringView letters)
    {
        link.onReply(codes, letters, [this](const QString& trama) {
            handled << trama.mid(1, 1) + QString::number(link.OperazioneInCorso);
        });
    }

    void deliver(const QString& trama)
    {
        link.BufferRicezione += trama;
        link.SmistoRisposte();
    }
};

} // namespace

TEST_F(ReplyEngineTest, RepliesReachTheContinuationOfTheirCodeAndLetterOnly)
{
    record({100}, u"w");
    record({115}, u"is");
    link.onLiveData([this](const QString& trama) { handled << "D" + QString::number(trama.size()); });
    struct Case {
        int code;
        QString trama;
        QString expected; // empty: ignored
    } cases[] = {
        {100, framed("wok"), "w100"},
        {100, framed("wno"), "w100"},   // a refusal is the continuation's to judge
        {115, framed("iok"), "i115"},
        {115, framed("sok"), "s115"},
        {115, framed("wok"), ""},       // no case for this letter
        {-1, framed("wok"), ""},        // nothing pending
        {101, framed("wok"), ""},       // a code without a case
        {100, framed("Wok"), ""},       // letters compare with case
        {100, framed("d0000"), ""},
        {100, framed("D" + QString(48, u'0')), "D51"}, // live data whatever is pending
    };
    for (const Case& c : cases) {
        handled.clear();
        link.OperazioneInCorso = c.code;
        link.TimeOutComandi.start();
        deliver(c.trama);
        EXPECT_EQ(handled.join(""), c.expected) << c.trama.toStdString();
        // An ignored reply leaves the operation waiting for its time-out.
        const bool reply = !c.expected.isEmpty() && !c.expected.startsWith(u'D');
        EXPECT_EQ(link.TimeOutComandi.isActive(), !reply) << c.trama.toStdString();
        EXPECT_EQ(link.OperazioneInCorso, c.code);
    }
}

TEST_F(ReplyEngineTest, ReadRepliesMustAnswerTheRequestOnTheWireInFull)
{
    record({84}, u"rlo");
    link.ScrivoPorta(TramaSeriale(u'R', 147, 2)); // the port is closed; the request is still the one awaited
    struct Case {
        QString trama;
        bool handled;
        bool trapped; // ended through the error trap
    } cases[] = {
        {framed("r04D2"), true, false},
        {framed("r04d2"), true, false},
        {framed("l04D2"), false, false},  // answers no request of ours: ignored
        {framed("r04"), false, true},     // short
        {framed("r04D2FF"), false, true}, // long
        {framed("r04G2"), false, true},   // not hexadecimal
        {framed("r"), false, true},
    };
    for (const Case& c : cases) {
        handled.clear();
        link.OperazioneInCorso = 84;
        link.AttendoRisposta();
        deliver(c.trama);
        EXPECT_EQ(!handled.isEmpty(), c.handled) << c.trama.toStdString();
        EXPECT_EQ(link.TimeOutComandi.interval(), c.trapped ? 200 : 5000) << c.trama.toStdString();
        EXPECT_EQ(link.TimeOutComandi.isActive(), !c.handled) << c.trama.toStdString();
        EXPECT_EQ(link.OperazioneInCorso, 84);
    }
}

TEST_F(ReplyEngineTest, AfterAFrameThatIsNoRequestAReadReplyAnswersNothing)
{
    // A firmware frame has no address or count: an "r" coming after it cannot be checked
    // against the read request sent before it, so it must not be taken as its answer.
    record({84}, u"r");
    for (const QString& other : {framed("PI"), framed("P0A1B2C3D"), framed("Z")}) {
        handled.clear();
        link.ScrivoPorta(TramaSeriale(u'R', 147, 2));
        link.ScrivoPorta(other);
        link.OperazioneInCorso = 84;
        deliver(framed("r04D2"));
        EXPECT_TRUE(handled.isEmpty()) << other.toStdString();
        EXPECT_TRUE(link.ultimaRichiesta().isEmpty()) << other.toStdString();
    }
    link.ScrivoPorta(TramaSeriale(u'R', 147, 2));
    deliver(framed("r04D2"));
    EXPECT_EQ(handled, QStringList{"r84"});
}

TEST_F(ReplyEngineTest, RegistrationTakesTableCodesOnceEach)
{
    record({Codice::LetturaStorico}, u"r");
    const auto again = [this] { record({Codice::LetturaStorico}, u"r"); };
    struct Case {
        const char* what;
        std::function<void()> call;
    } refused[] = {
        {"a code outside the table", [this] { record({999}, u"r"); }},
        {"no pending operation", [this] { record({-1}, u"w"); }},
        {"not a reply letter", [this] { record({Codice::LetturaTPS}, u"R"); }},
        {"the same code and letter again", again},
        {"among new ones", [this] { record({Codice::LetturaTPS, Codice::LetturaStorico}, u"wr"); }},
        {"a time-out outside the table", [this] { link.onTimeOut({12}, [] {}); }},
    };
    for (const Case& c : refused)
        EXPECT_THROW(c.call(), ErroreRegistrazione) << c.what;

    // A refused call registered nothing, and the first registration still holds.
    link.ScrivoPorta(TramaSeriale(u'R', 147, 2));
    for (int code : {Codice::LetturaTPS, Codice::LetturaStorico}) {
        link.OperazioneInCorso = code;
        deliver(framed("wok"));
        deliver(framed("r04D2"));
    }
    EXPECT_EQ(handled, QStringList{"r84"});

    // Removed, the case can be registered anew.
    link.onReply({Codice::LetturaStorico}, u"r", {});
    EXPECT_NO_THROW(again());

    link.onTimeOut({Codice::LetturaStorico}, [] {});
    EXPECT_THROW(link.onTimeOut({Codice::LetturaTPS, Codice::LetturaStorico}, [] {}), ErroreRegistrazione);
    link.onTimeOut({Codice::LetturaStorico}, {});
    EXPECT_NO_THROW(link.onTimeOut({Codice::LetturaTPS, Codice::LetturaStorico}, [] {}));

    Link::LetturaABlocchi lettura{Codice::ArchivioEEPROM, Codice::ArchivioEEPROMInterna, 16,
                                  [](int) { return QString(); }, {}, {}, false, {}};
    link.registerBlockRead(lettura);
    EXPECT_THROW(link.registerBlockRead(lettura), ErroreRegistrazione);
    link.removeBlockRead(Codice::ArchivioEEPROM);
    EXPECT_NO_THROW(link.registerBlockRead(lettura));
}

TEST_F(ReplyEngineTest, LiveFramesAheadOfAReplyGoInTheSameTickOnlyWhileItIsAwaited)
{
    record({Codice::LetturaStorico}, u"w");
    link.onLiveData([this](const QString& trama) { handled << trama.mid(1, trama.size() - 2); });
    const QString reply = framed("wok"), unfinished = QString(STX) + "wo";
    struct Case {
        const char* name;
        int code;
        QString buffer;
        QStringList oneTick;
    } cases[] = {
        {"awaited reply behind live frames", Codice::LetturaStorico, framed("D1") + framed("D2") + reply + framed("D3"),
         {"D1", "D2", "w84"}},
        {"nothing pending: one frame", -1, framed("D1") + framed("D2") + reply, {"D1"}},
        {"no reply yet: one frame", Codice::LetturaStorico, framed("D1") + framed("D2") + unfinished, {"D1"}},
    };
    for (const Case& c : cases) {
        handled.clear();
        link.OperazioneInCorso = c.code;
        link.BufferRicezione = c.buffer;
        link.SmistoRisposte();
        EXPECT_EQ(handled, c.oneTick) << c.name;
    }
}

TEST_F(ReplyEngineTest, ContinuationThatFailsEndsThroughTheTimeOutOfItsEntryCode)
{
    QStringList timeOuts;
    link.onTimeOut({110}, [&] { timeOuts << QString::number(link.OperazioneInCorso); });
    link.onReply({110}, u"w", [this](const QString& trama) {
        link.OperazioneInCorso = -1;      // already completed...
        ByteRisposta(trama, 5);           // ...when a step fails
        handled << "not reached";
    });
    link.InvioTrama(110, framed("W01270001AA"));
    EXPECT_TRUE(isHourglass());
    deliver(framed("wok"));
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(link.OperazioneInCorso, 110);
    EXPECT_EQ(link.TimeOutComandi.interval(), 200);
    EXPECT_TRUE(link.TimeOutComandi.isActive());

    link.TimeOutComandi_Timer();
    EXPECT_EQ(timeOuts, QStringList{"110"});
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(link.TimeOutComandi.isActive());
    EXPECT_FALSE(isHourglass());

    // The next sender restores the normal reply time-out.
    link.InvioTrama(110, framed("W01270001AA"));
    EXPECT_EQ(link.TimeOutComandi.interval(), 5000);
}

// A time-out case that puts up a message box runs the event loop, and the processing tick
// hands over what arrives meanwhile: a late reply of the operation being ended carries
// nothing on, while the next operation's replies go through again.
TEST_F(ReplyEngineTest, ALateReplyWhileTheTimeOutCaseWaitsReachesNoContinuation)
{
    record({110}, u"w");
    QStringList timeOuts;
    link.onTimeOut({110}, [&] {
        timeOuts << QString::number(link.OperazioneInCorso);
        deliver(framed("wok"));
        deliver(framed("wno"));
    });
    link.InvioTrama(110, framed("W01270001AA"));
    link.TimeOutComandi_Timer();
    EXPECT_EQ(timeOuts, QStringList{"110"});
    EXPECT_TRUE(handled.isEmpty()) << handled.join(' ').toStdString();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(link.TimeOutComandi.isActive());

    link.InvioTrama(110, framed("W01270001AA"));
    deliver(framed("wok"));
    EXPECT_EQ(handled, QStringList{"w110"});
}

TEST_F(ReplyEngineTest, TimeOutWithoutACaseOnlyEndsTheOperation)
{
    link.InvioTrama(76, framed("W01270001AA"));
    link.TimeOutComandi_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(link.TimeOutComandi.isActive());
    EXPECT_FALSE(isHourglass());
}

TEST_F(ReplyEngineTest, WatchdogExpiryRunsTheApplicationReset)
{
    int resets = 0;
    link.RipristinoDopoTimeOut = [&] { ++resets; };
    link.TimeOutDati.start();
    link.TimeOutDati_Timer();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(link.TimeOutDati.isActive());

    // Without one, the link's own part of the reset.
    link.RipristinoDopoTimeOut = nullptr;
    link.OperazioneInCorso = 84;
    link.BufferRicezione = "xx";
    stato.AttesaRiconnessione = false;
    stato.FlussoDatiAttivo = true;
    link.TimeOutDati_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_TRUE(link.BufferRicezione.isEmpty());
    EXPECT_TRUE(stato.AttesaRiconnessione);
    EXPECT_FALSE(stato.FlussoDatiAttivo);
}

TEST_F(ReplyEngineTest, GarbageNeverReachesAContinuationAsData)
{
    // Every read reply answers the request on the wire, and a data reply holds the whole
    // payload it was promised (the identity text is taken however long it is).
    int reads = 0;
    link.onReply({84}, u"rlox", [&](const QString& trama) {
        const auto r = LeggoRichiesta(link.ultimaRichiesta());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->lettera, trama[1].toUpper()) << "handed a reply to another request: " << trama.toStdString();
        if (trama[1] != u'x') {
            try {
                ValoreRisposta(trama, 0, r->conteggio);
            } catch (const ErroreEsecuzione&) {
                ADD_FAILURE() << "handed a reply shorter than its request: " << trama.toStdString();
            }
        }
        ++reads;
    });
    link.onReply({84}, u"wisp", [](const QString&) {});
    link.onLiveData([](const QString&) {});
    QRandomGenerator random(1234);
    const char alphabet[] = "\x02\x03rlowisxpD0123456789ABCDEFGok \xff";
    for (int round = 0; round < 2000; ++round) {
        link.OperazioneInCorso = 84;
        QString chunk;
        if (round % 50 == 0) {
            // Now and then a request and its proper reply, amid the noise.
            const QChar letter(u"RLOX"[random.bounded(4)]);
            const int count = int(random.bounded(4));
            link.ScrivoPorta(TramaSeriale(letter, 0, count));
            chunk = framed(letter.toLower() + QString(2 * count, u'A'));
        }
        for (int i = int(random.bounded(12)); i > 0; --i)
            chunk += QLatin1Char(alphabet[random.bounded(int(sizeof alphabet) - 1)]);
        link.BufferRicezione += chunk;
        link.SmistoRisposte();
    }
    EXPECT_GT(reads, 0); // some well-formed replies did come through
}

TEST_F(ReplyEngineTest, TransmitLogHoldsTheLastQueueOneFrameALine)
{
    const QString a = framed("W01770002" "04D2"), b = framed("I01000001C8"), c = framed("S317200020FFF");
    link.ScrivoTxMess(a + b + c);
    EXPECT_EQ(folder.read("TXMESS.TXT"), (a + "\r\n" + b + "\r\n" + c + "\r\n").toLatin1());
    link.ScrivoTxMess(a + "W0127");
    EXPECT_EQ(folder.read("TXMESS.TXT"), (a + "\r\nW0127\r\n").toLatin1());
}

TEST_F(ReplyEngineTest, TransmitLogThatCannotBeWrittenIsSkipped)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("TXMESS.TXT")); // a folder in the file's place
    link.ScrivoTxMess(framed("W01270001AA"));
    EXPECT_TRUE(QFileInfo(folder.file("TXMESS.TXT")).isDir());
}

TEST_F(ReplyEngineTest, ASecondOperationCannotStartWhileOneIsPending)
{
    ScopedBeepCounter beep;
    Link::LetturaABlocchi archivio;
    archivio.codicePrimo = 95;
    archivio.codiceSecondo = 88;
    archivio.file = [this](int) { return folder.file("FILEEE1.APP"); };
    link.registerBlockRead(archivio);
    ASSERT_TRUE(link.InvioTrama(70, framed("L00000032")));
    link.IndirizzoCorrente = 64;

    // Another starter is refused: nothing of the running operation changes.
    EXPECT_FALSE(link.InvioTrama(90, framed("O39360016")));
    EXPECT_FALSE(link.startBlockRead(95));
    EXPECT_EQ(beep.count(), 2);
    EXPECT_EQ(link.OperazioneInCorso, 70);
    EXPECT_EQ(link.CodaComandi, framed("L00000032"));
    EXPECT_EQ(link.IndirizzoCorrente, 64);

    // The operation itself may go on under a code of its own, from its reply step, and an
    // operation waiting under its code may start again.
    link.onReply({70}, u"w", [this](const QString&) { EXPECT_TRUE(link.InvioTrama(71, framed("W01270001AA"))); });
    deliver(framed("wok"));
    EXPECT_EQ(link.OperazioneInCorso, 71);
    EXPECT_TRUE(link.InvioTrama(71, framed("W01270001AA")));
    link.TimeOutComandi_Timer();
    EXPECT_TRUE(link.InvioTrama(90, framed("O39360016")));
    EXPECT_EQ(beep.count(), 2);
}
