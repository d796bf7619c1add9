// Downloading firmware into the unit through the download window, over the real serial path to
// the simulated unit: the records in order with the progress text, every way the unit or the
// link can end the exchange, and the marker write that an old unit gets first.
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "firmware/S19.h"
#include "firmware/ScaricoFirmware.h"
#include "firmware/SoftwareDb.h"

#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "support/LinkFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string_view>

namespace torvex {
namespace {

// A well-formed S1 record at address a with data d.
QString s1(int a, const QString& d)
{
    const QString corpo =
        QStringLiteral("%1%2").arg(d.size() / 2 + 3, 2, 16, QLatin1Char('0')).arg(a, 4, 16, QLatin1Char('0')).toUpper() +
        d;
    return QStringLiteral("S1") + corpo + QStringLiteral("%1").arg(CalcoloChecksum(corpo), 2, 16, QLatin1Char('0')).toUpper();
}

// 96 bytes from 8000: two transfer records of data and the end record.
QByteArray firmwareDiProva()
{
    QStringList righe{QStringLiteral("S00600004844521B")};
    for (int i = 0; i < 3; ++i) {
        QString dati;
        for (int b = 0; b < 32; ++b)
            dati += QStringLiteral("%1").arg((i * 32 + b) * 7 & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        righe << s1(0x8000 + 32 * i, dati);
    }
    righe << QStringLiteral("S9030000FC");
    return righe.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

class Download : public test::LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(CreoArchivioS19(folder.path(), QStringLiteral("SOFTWARE.MDB")));
        {
            ArchiveConnection c(folder.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
            ASSERT_TRUE(c.open());
            QByteArray danneggiato = firmwareDiProva();
            danneggiato[40] = danneggiato[40] == 'A' ? 'B' : 'A';
            // Code behind a header after the end record: refused, never cut off unseen.
            const QByteArray coda = firmwareDiProva() + "S00600004844521B\r\n" +
                                    s1(0x9000, QStringLiteral("0102")).toLatin1() + "\r\n";
            const std::pair<const char*, QByteArray> voci[] = {{"01.04", firmwareDiProva()},
                                                               {"01.03", firmwareDiProva()},
                                                               {"GUASTO", danneggiato},
                                                               {"CODA", coda}};
            for (const auto& [nome, file] : voci) {
                ASSERT_TRUE(
                    TabellaS19(c).salvo({QString::fromLatin1(nome), QString::fromLatin1(nome), QStringLiteral("n")}));
                folder.write(QStringLiteral("SOFTWARE/FILES19/") + QString::fromLatin1(nome) + QStringLiteral(".S19"),
                             file);
            }
        }
        ASSERT_TRUE(ConvertoS19(QString::fromLatin1(firmwareDiProva()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                                record));
        for (QString& r : record)
            r = QStringLiteral("P") + r.trimmed();
        messaggi.setSostituto([this](const QString& testo, int pulsanti, const QString&, int) {
            domande << testo;
            EXPECT_EQ(pulsanti, PulsantiSiNo + IconaDomanda);
            return risposta;
        });
        nuovaFinestra();
    }

    // A fresh window; what the unit receives from now on is what ricevuti() shows, and the
    // unit's behaviour is set by frame index from now on (a).
    void nuovaFinestra()
    {
        f.reset();
        f = std::make_unique<ProgFlash>(settings, link, messaggi,
                                        [this](const QString&, const QString& testo) { diSistema << testo; });
        // Every text the status line shows, in order.
        auto mostra = f->Scarico().Segnalazione;
        f->Scarico().Segnalazione = [this, mostra](const QString& t) {
            testi << t;
            mostra(t);
        };
        base = int(unit.received().size());
        testi.clear();
        diSistema.clear();
        domande.clear();
    }
    int a(int indice) const { return base + indice; }

    // Chooses the entry whose name is the version and presses the button.
    void scarico(const char* voce)
    {
        const auto trovate = f->ElencoEsi()->findItems(QString::fromLatin1(voce), Qt::MatchExactly);
        ASSERT_EQ(trovate.size(), 1);
        trovate.first()->setSelected(true);
        f->Salva()->click();
    }
    QString testo(const char* chiave) const { return settings.LeggoTesto("ProgFlash", chiave); }
    // The frames the unit received, the records written as "r1", "r2"... in transfer-file order.
    QStringList ricevuti() const
    {
        QStringList out;
        for (qsizetype i = base; i < unit.received().size(); ++i) {
            const QByteArray& b = unit.received()[i];
            const int k = int(record.indexOf(QString::fromLatin1(b)));
            out << (k >= 0 ? QStringLiteral("r%1").arg(k + 1) : QString::fromLatin1(b));
        }
        return out;
    }

    MessageBox messaggi{settings};
    int risposta = RispostaSi;
    QStringList domande, diSistema, testi;
    std::unique_ptr<ProgFlash> f;
    QStringList record;  // the transfer records of the test firmware, as sent
    int base = 0;
    ScopedBeepCounter beep;
};

TEST_F(Download, EachRecordGoesOutAsTheUnitAsksAndTheStatusLineCountsThem)
{
    scarico("01.04");
    EXPECT_FALSE(f->isEnabled());
    ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
    EXPECT_EQ(ricevuti(), (QStringList{"PI", "r1", "r2", "r3"}));
    EXPECT_EQ(unit.firmware.size(), 3);
    const QString corso = testo("SEGNALAZIONE_3");
    EXPECT_EQ(testi, (QStringList{corso, corso + " 1)", corso + " 2)", corso + " 3)", testo("SEGNALAZIONE_7")}));
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(f->Salva()->isEnabled());
    EXPECT_FALSE(isHourglass());
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(domande.isEmpty());
}

// Enter while the installer moves through the version list downloads nothing; the download
// button, focused, still answers Enter.
TEST_F(Download, EnterInTheVersionListDownloadsNothing)
{
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QListWidget* elenco = f->ElencoEsi();
    const auto trovate = elenco->findItems(QStringLiteral("01.04"), Qt::MatchExactly);
    ASSERT_EQ(trovate.size(), 1);
    elenco->setFocus();
    elenco->setCurrentItem(trovate.first());
    trovate.first()->setSelected(true);
    QTest::keyClick(elenco, Qt::Key_Return);
    QTest::keyClick(elenco, Qt::Key_Enter, Qt::KeypadModifier);
    settle(300);
    EXPECT_TRUE(ricevuti().isEmpty()) << ricevuti().join(' ').toStdString();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));

    nuovaFinestra();
    f->show();
    f->ElencoEsi()->findItems(QStringLiteral("01.04"), Qt::MatchExactly).first()->setSelected(true);
    f->Salva()->setFocus();
    QTest::keyClick(f->Salva(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
    EXPECT_EQ(ricevuti(), (QStringList{"PI", "r1", "r2", "r3"}));
}

TEST_F(Download, EveryEndingOfTheExchange)
{
    struct Caso {
        const char* nome;
        const char* voce;
        std::map<int, QByteArray> risposte;  // frame index -> the unit's reply instead
        int muta;                            // frame index left unanswered, or -1
        bool cancelloFile;                   // the transfer file goes once record 1 is out
        QStringList frame;
        const char* testo;
        int intervallo;                      // the time-out left running, 0 for none
        int messaggi;                        // system message boxes
        bool salva;
    };
    const Caso casi[] = {
        {"error 0 twice", "01.04", {{1, "x0"}, {3, "x0"}}, -1, false, {"PI", "r1", "PI", "r1"}, "SEGNALAZIONE_11", 0, 1, true},
        {"error 0 once", "01.04", {{1, "x0"}}, -1, false, {"PI", "r1", "PI", "r1", "r2", "r3"}, "SEGNALAZIONE_7", 0, 1, true},
        {"error 1", "01.04", {{1, "x1"}}, -1, false, {"PI", "r1"}, "SEGNALAZIONE_10", 0, 0, true},
        {"end 1", "01.04", {{1, "e1"}}, -1, false, {"PI", "r1"}, "SEGNALAZIONE_8", 0, 0, true},
        {"end 3", "01.04", {{2, "e3"}}, -1, false, {"PI", "r1", "r2"}, "SEGNALAZIONE_10", 0, 0, true},
        {"restart", "01.04", {{2, "i"}}, -1, false, {"PI", "r1", "r2", "r1", "r2", "r3"}, "SEGNALAZIONE_7", 0, 0, true},
        {"asks past the end", "01.04", {{3, "o"}}, -1, false, {"PI", "r1", "r2", "r3"}, "SEGNALAZIONE_6", 0, 0, false},
        {"silence", "01.04", {}, 1, false, {"PI", "r1"}, "SEGNALAZIONE_5", 5000, 0, true},
        {"file gone", "01.04", {}, -1, true, {"PI", "r1"}, "SEGNALAZIONE_5", 200, 0, true},
        {"damaged file", "GUASTO", {}, -1, false, {}, "SEGNALAZIONE_4", 0, 0, true},
        {"code after the end record", "CODA", {}, -1, false, {}, "SEGNALAZIONE_4", 0, 0, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        nuovaFinestra();
        for (const auto& [indice, risposta] : c.risposte)
            unit.refuseAt(a(indice), risposta);
        if (c.muta >= 0)
            unit.silentAt(a(c.muta));
        if (c.cancelloFile)
            QObject::connect(&unit, &test::SimulatedUnit::frameReceived, f.get(), [this](const QByteArray& b) {
                if (b.startsWith("PS1"))
                    QFile::remove(folder.file(QString::fromLatin1(FileTrasferimento)));
            });
        scarico(c.voce);
        if (c.intervallo) {
            // The reply time-out is the link's; it is ticked here, never waited for.
            ASSERT_TRUE(runUntil([&] {
                return unit.received().size() == a(int(c.frame.size())) &&
                       link.TimeOutComandi.interval() == c.intervallo;
            }));
            ASSERT_TRUE(link.TimeOutComandi.isActive());
            EXPECT_EQ(link.TimeOutComandi.interval(), c.intervallo);
            EXPECT_EQ(link.OperazioneInCorso, Codice::ProgrammazioneFirmware);
            link.TimeOutComandi_Timer();
        }
        ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
        settle();
        EXPECT_EQ(ricevuti(), c.frame);
        EXPECT_EQ(testi.last(), testo(c.testo));
        // A download cut short stays the window's warning; one that ended well, or never
        // opened the exchange, leaves none.
        const bool nulloDaRifare = std::string_view(c.testo) == "SEGNALAZIONE_7" ||
                                   std::string_view(c.testo) == "SEGNALAZIONE_6" ||
                                   std::string_view(c.testo) == "SEGNALAZIONE_4";
        EXPECT_EQ(AvvisoLasciato(*f), nulloDaRifare ? QString() : testo(c.testo));
        EXPECT_EQ(diSistema.size(), c.messaggi);
        if (c.messaggi) {
            EXPECT_EQ(diSistema.first(), settings.LeggoTesto("ERRORI", "ERRORE_22"));
        }
        EXPECT_TRUE(f->isEnabled());
        EXPECT_EQ(f->Salva()->isEnabled(), c.salva);
        EXPECT_FALSE(link.TimeOutComandi.isActive());
        EXPECT_FALSE(isHourglass());
    }
}

// A request the unit sends twice asks for one record: the second "po" waits on the line while
// the next record goes out, and taken for a request of its own it would send a record the
// unit never asked for, skipping one.
TEST_F(Download, ARequestRepeatedByTheUnitSendsOneRecord)
{
    for (const int doppia : {1, 2}) {
        SCOPED_TRACE(doppia);
        nuovaFinestra();
        unit.repeatAt(a(doppia));
        scarico("01.04");
        ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
        settle();
        EXPECT_EQ(ricevuti(), (QStringList{"PI", "r1", "r2", "r3"}));
        EXPECT_EQ(testi.last(), testo("SEGNALAZIONE_7"));
    }
}

// The error box before the restart waits for the installer while the unit's frames keep
// being handed over: a repeated error reply asks for no second box and no second restart, and
// a link reset meanwhile (an adapter pulled and back) leaves the unit now on the line alone.
TEST_F(Download, WhatLandsWhileTheErrorBoxIsOpen)
{
    struct Caso {
        const char* nome;
        bool ripetuta;  // the unit sends its error reply twice
        bool azzero;    // the link is reset while the box is open
        QStringList frame;
    };
    const Caso casi[] = {
        {"repeated error reply", true, false, {"PI", "r1", "PI", "r1", "r2", "r3"}},
        {"link reset", false, true, {"PI", "r1"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        nuovaFinestra();
        unit.refuseAt(a(1), "x0");
        if (c.ripetuta)
            unit.repeatAt(a(1));
        QString avvisoNelBox;
        f->Scarico().ErroreUnita = [&](const QString&, const QString& testo) {
            diSistema << testo;
            avvisoNelBox = AvvisoLasciato(*f);
            // The box's own event loop: the processing tick goes on.
            settle(300);
            if (c.azzero)
                link.TimeOutDati_Timer();
        };
        scarico("01.04");
        ASSERT_TRUE(runUntil([&] { return !diSistema.isEmpty() && link.OperazioneInCorso == -1; }));
        settle();
        EXPECT_EQ(diSistema.size(), 1);
        // "PI" went out: should the program close the window while the box is open (the
        // link's reset), its warning goes to the main window.
        EXPECT_EQ(avvisoNelBox, testo("SEGNALAZIONE_5"));
        EXPECT_EQ(ricevuti(), c.frame);
        EXPECT_FALSE(link.TimeOutComandi.isActive());
        EXPECT_FALSE(isHourglass());
        EXPECT_TRUE(f->isEnabled());
    }
}

TEST_F(Download, AnOldUnitTakingANewerVersionHasItsMarkerClearedFirst)
{
    enum Marcatore { Risposto, Rifiutato, Muto };
    struct Caso {
        const char* voce;
        int risposta;
        Marcatore marcatore;
        int domande;
        QStringList frame;
        const char* testo;  // the last status text, or nullptr for none
        // The unit may have been written to: a window that writes nothing afterwards cannot say
        // its memory is as it was read.
        bool forseScritta;
    };
    const Caso casi[] = {
        {"01.04", RispostaSi, Risposto, 1, {"S30720002FFFF", "PI", "r1", "r2", "r3"}, "SEGNALAZIONE_7", true},
        {"01.04", RispostaNo, Risposto, 1, {}, nullptr, false},
        {"01.04", RispostaSi, Rifiutato, 1, {"S30720002FFFF"}, "SEGNALAZIONE_5", false},
        {"01.04", RispostaSi, Muto, 1, {"S30720002FFFF"}, "SEGNALAZIONE_5", true},
        {"01.03", RispostaNo, Risposto, 0, {"PI", "r1", "r2", "r3"}, "SEGNALAZIONE_7", true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.voce) + " answer " + std::to_string(c.risposta) + " marker " +
                     std::to_string(c.marcatore));
        nuovaFinestra();
        stato.FirmwareVecchio = true;
        stato.ForseScritta = false;
        risposta = c.risposta;
        unit.eeprom[3072] = 0;
        if (c.marcatore == Rifiutato)
            unit.refuseAt(a(0));
        if (c.marcatore == Muto)
            unit.loseAnswerAt(a(0));
        scarico(c.voce);
        if (c.marcatore == Muto) {
            // The reply time-out is the link's; it is ticked here, never waited for.
            ASSERT_TRUE(runUntil([&] { return unit.received().size() == a(1) && link.TimeOutComandi.isActive(); }));
            link.TimeOutComandi_Timer();
        }
        ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }));
        settle();
        EXPECT_EQ(domande.size(), c.domande);
        EXPECT_EQ(ricevuti(), c.frame);
        EXPECT_EQ(testi.isEmpty() ? QString() : testi.last(), c.testo ? testo(c.testo) : QString());
        EXPECT_EQ(quint8(unit.eeprom[3072]), c.frame.startsWith("S30720002FFFF") && c.marcatore != Rifiutato ? 0xFF : 0);
        EXPECT_EQ(stato.ForseScritta, c.forseScritta);
        // A refused marker write gives the watchdog back at once.
        EXPECT_EQ(link.TimeOutDati.isActive(), c.marcatore == Rifiutato);
        link.TimeOutDati.stop();
    }
}

// A "p" reply of no known kind (a garbled one) changes nothing: the download still ends through
// its time-out, rather than leaving the window disabled for good.
TEST_F(Download, AReplyOfNoKnownKindLeavesTheTimeOutRunning)
{
    for (const char* risposta : {"z", "", "I"}) {
        SCOPED_TRACE(std::string("p") + risposta);
        nuovaFinestra();
        unit.refuseAt(a(1), risposta);
        scarico("01.04");
        ASSERT_TRUE(runUntil([&] { return unit.received().size() == a(2); }));
        settle(300);
        EXPECT_EQ(ricevuti(), (QStringList{"PI", "r1"}));
        EXPECT_EQ(link.OperazioneInCorso, Codice::ProgrammazioneFirmware);
        ASSERT_TRUE(link.TimeOutComandi.isActive());
        link.TimeOutComandi_Timer();
        EXPECT_EQ(testi.last(), testo("SEGNALAZIONE_5"));
        EXPECT_TRUE(f->isEnabled());
        EXPECT_FALSE(isHourglass());
    }
}

// Replies of no known kind, one after another, keep the record on the wire waiting no longer
// than its own time-out: each one put the 5 s off again, and a unit repeating them held the
// download open for ever.
TEST_F(Download, RepliesOfNoKnownKindDoNotPutOffTheReplyDeadline)
{
    qint64 ora = 0;
    link.Orologio = [&ora] { return ora; };
    unit.silentAt(a(1));
    scarico("01.04");  // the first record goes out at 0 ms
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == a(2); }));
    for (const qint64 t : {2000, 4500}) {
        ora = t;
        unit.sendRaw("\x02pz\x03");
        // Left waiting what remained of the 5 s, not 5 s more.
        EXPECT_TRUE(runUntil([&] { return link.TimeOutComandi.interval() == 5000 - t; }, 1000)) << t;
        EXPECT_TRUE(link.TimeOutComandi.isActive());
        EXPECT_EQ(link.OperazioneInCorso, Codice::ProgrammazioneFirmware);
    }
    // Past the deadline such a reply ends the wait at once, as the time-out would have.
    ora = 5200;
    unit.sendRaw("\x02pz\x03");
    ASSERT_TRUE(runUntil([&] { return link.OperazioneInCorso == -1; }, 1000));
    EXPECT_EQ(testi.last(), testo("SEGNALAZIONE_5"));
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(ricevuti(), (QStringList{"PI", "r1"}));
}

TEST_F(Download, AWindowThatGoesAwayEndsItsDownload)
{
    unit.silentAt(a(2));
    scarico("01.04");
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == a(3); }));
    f.reset();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(link.TimeOutComandi.isActive());
    EXPECT_FALSE(isHourglass());
    // A late request of the unit finds nobody to answer it.
    unit.sendRaw("\x02po\x03");
    settle();
    EXPECT_EQ(unit.received().size(), a(3));
}

TEST(FirmwareDownload, VersionsOlderThan0104AndTransferRecords)
{
    const std::pair<const char*, bool> versioni[] = {{"01.03", true}, {"01.04", false}, {"02.00", false},
                                                      {"1.04", false}, {"00.99", true}, {"", true},
                                                      {"1.03", true}, {"01.10", false}};
    for (const auto& [v, vecchia] : versioni)
        EXPECT_EQ(VersioneVecchia(QString::fromLatin1(v)), vecchia) << v;

    test::TempProgramFolder cartella(false);
    const QString file = cartella.file(QStringLiteral("SWS19.ULP"));
    EXPECT_THROW(LeggoRecordFlash(file, 1), ErroreEsecuzione);
    cartella.write(QStringLiteral("SWS19.ULP"), QByteArray(138, 'A') + "\r\n" + "S9" + QByteArray(136, ' ') + "\r\n");
    EXPECT_EQ(LeggoRecordFlash(file, 1), QString(138, u'A'));
    EXPECT_EQ(LeggoRecordFlash(file, 2), QStringLiteral("S9"));
    EXPECT_EQ(LeggoRecordFlash(file, 3), std::nullopt);
}

} // namespace
} // namespace torvex
