// The whole program reading a unit's memory when the unit or the computer misbehaves: a
// unit that repeats a reply late or leaves the first read unanswered, a program folder that
// takes no work file, and a port whose link in the program folder goes away while the
// program runs.
#include "E2eFixture.h"

#include "archive/Infile.h"
#include "core/Feedback.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/ModDati.h"

#include "support/Dialogs.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eReadFaults : test::E2eFixture {
    E2eReadFaults() { edition = QStringLiteral("VXA"); } // the edition with the service viewer

    QString testo(const char* sezione, const char* chiave) const { return ctx->settings.LeggoTesto(sezione, chiave); }

    // Runs until done() holds, ending an error trap's 200 ms wait at once.
    bool runEndingTraps(const std::function<bool()>& done, int capMs = 20000)
    {
        return runUntil(
            [&] {
                Link& l = ctx->link;
                if (l.TimeOutComandi.isActive() && l.TimeOutComandi.interval() == 200)
                    l.TimeOutComandi_Timer();
                return done();
            },
            capMs);
    }


    // The unit answers every frame 25 ms after it came, and the frame `dopo` frames from now
    // once more 40 ms after its first answer: by then the program has asked for the next
    // block, and the repeat arrives before that block's own answer.
    void ripeteInRitardo(int dopo)
    {
        unit.setAnswerDelay(25);
        unit.repeatAt(int(unit.received().size()) + dopo, 40);
    }

    test::Required<LeggoIn> finestraLettura() const { return {ctx->connessione.Finestra(), "the read window"}; }
    bool offreEsci() const
    {
        const auto* esci = finestraLettura() ? finestraLettura()->findChild<QPushButton*>("Esci") : nullptr;
        return esci && esci->isVisibleTo(finestraLettura()) && esci->isEnabled();
    }
};

// A repeat that comes late is taken for the next block's answer, and every later block lands
// one place off: the start-up read fails rather than decode that as the unit's memory.
TEST_F(E2eReadFaults, ALateRepeatedReplyFailsTheStartUpReadWhichTheNextFrameStartsAgain)
{
    ripeteInRitardo(1 + 5); // after the identification, the sixth "L" block
    unit.sendLiveFrame();
    const auto fallita = [&] { return finestraLettura() && finestraLettura()->Testo() == testo("LeggoIn", "SEGNALAZIONE_2"); };
    ASSERT_TRUE(runEndingTraps([&] { return fallita() || ctx->unit.TipoEEPROM == 0; }));
    ASSERT_TRUE(fallita()) << "the read ended as if whole";
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    EXPECT_FALSE(ctx->connessione.DecodificaRiuscita());
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    // Nothing of the failed read is left for the service viewer to make its image from, should
    // the unit stay quiet from here on.
    for (const char* meta : {FileEEEsterna, FileEEInterna})
        EXPECT_FALSE(QFileInfo::exists(folder.file(meta))) << meta;

    // The unit's next frame reads it again, whole and in place. The answers the unit still owes
    // the failed read (delayed, and the repeat) come first: on a loaded machine the read may fail
    // before they are out, and one landing in the new read would fail that one too.
    unit.setAnswerDelay(0);
    settle(300);
    ASSERT_TRUE(runUntil([&] { return unit.allTaken() && !ContieneTrama(ctx->link.BufferRicezione); }));
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    EXPECT_EQ(folder.read(FileEEEsterna), records(0));
    EXPECT_EQ(folder.read(FileEEInterna), records(3072));
    EXPECT_EQ(ctx->unit.IdentificativoEEPROM, "1234567_3");
}

// A first read that failed gave the program nothing of the unit's memory: every command that
// works on that memory is refused as the EEPROM set-up is, with nothing sent and no window
// opened, while the commands that read the unit themselves or need no unit still act. A read
// whole opens the pages again, and they ask the unit for what its memory holds.
TEST_F(E2eReadFaults, NoCommandWorksOnTheUnitsMemoryUntilAReadHasBeenDecoded)
{
    unit.silentAt(1); // the first block of the external memory
    unit.sendLiveFrame();
    ASSERT_TRUE(runUntil([&] { return unit.received().size() == 2; }));
    ctx->link.TimeOutComandi_Timer();
    ASSERT_TRUE(offreEsci());
    ASSERT_EQ(ctx->unit.TipoEEPROM, -1);
    test::child<QPushButton>(finestraLettura(), "Esci")->click();
    ASSERT_TRUE(w->isEnabled());

    const auto libero = [&] { return ctx->link.OperazioneInCorso == -1; };
    const QString rifiuto = "64|" + testo("ERRORI", "TITOLO_2") + "|" + testo("Torvex", "SEGNALAZIONE_1");
    struct Caso {
        const char* voce;
        const char* finestra; // null: refused
    } casi[] = {
        {"MenuPunto_0", nullptr},  {"MenuPunto_1", nullptr},  {"MenuPunto_2", nullptr}, {"MenuPunto_3", nullptr},
        {"MenuPunto_4", nullptr},  {"MenuPunto_6", nullptr},  {"MenuPunto_7", nullptr}, {"MenuPunto_9", nullptr},
        {"MenuPunto_10", nullptr}, {"MenuPunto_14", nullptr}, {"MenuAutoA_0", nullptr}, {"MenuAutoA_1", nullptr},
        {"MenuAutoA_2", nullptr},  {"MenuImp_0", nullptr},    {"MenuImp_1", nullptr},   {"MenuImp_2", nullptr},
        {"MenuImp_3", nullptr},    {"MenuImp_4", nullptr},    {"MenuImp_6", nullptr},   {"MenuImp_7", nullptr},
        {"MenuImp_8", nullptr},    {"MenuImp_10", nullptr},   {"MenuImp_11", nullptr},  {"MenuImp_12", nullptr},
        {"MenuImp_14", nullptr},   {"MenuStorico_0", nullptr}, {"MenuEEPROM_4", nullptr},
        {"MenuImp_16", "Ident"},   {"MainMenu_5", "Anomalie"}, {"MenuEEPROM_3", "VisOff"},
        {"MenuProg_0", "Programma"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        boxes.clear();
        QStringList aperte;
        const qsizetype prima = unit.received().size();
        ScopedBeepCounter beep;
        {
            test::ModalCloser chiudo([&](QWidget* m) {
                EXPECT_TRUE(runEndingTraps(libero));
                aperte << m->objectName();
            });
            QAction* voce = w->findChild<QAction*>(c.voce);
            ASSERT_TRUE(voce && voce->isEnabled());
            voce->trigger();
            settle(20);
        }
        if (c.finestra) {
            EXPECT_EQ(aperte, QStringList{c.finestra});
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        } else {
            EXPECT_EQ(boxes, QStringList{rifiuto});
            EXPECT_EQ(beep.count(), 1);
            EXPECT_TRUE(aperte.isEmpty()) << aperte.join(' ').toStdString();
            EXPECT_EQ(sentFrom(prima), QStringList{});
        }
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    }

    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ctx->link.TimeOutDati.stop();
    boxes.clear();
    for (const auto& [voce, finestra] : {std::pair{"MenuPunto_2", "MessaP"}, {"MenuImp_6", "Imposta"}}) {
        SCOPED_TRACE(voce);
        QStringList aperte;
        const qsizetype prima = unit.received().size();
        {
            test::ModalCloser chiudo([&](QWidget* m) {
                EXPECT_TRUE(runEndingTraps([&] { return m->isEnabled() && libero(); }));
                aperte << m->objectName();
            });
            test::child<QAction>(w.get(), voce)->trigger();
        }
        EXPECT_EQ(aperte, QStringList{finestra});
        const QStringList letture = sentFrom(prima);
        EXPECT_FALSE(letture.isEmpty());
        EXPECT_EQ(letture.filter(QRegularExpression("^[A-Z]\\d{4}0000$")), QStringList{});
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A new connection's read that breaks off leaves nothing of the read before in use: the unit
// on the cable may have been written to, or changed, since. The pages wait for a read whole.
TEST_F(E2eReadFaults, ANewReadBrokenOffLeavesTheImageOfTheReadBeforeUnused)
{
    ASSERT_TRUE(connesso());
    ASSERT_EQ(ctx->unit.TipoEEPROM, 0);
    ctx->linkState.AttesaRiconnessione = true; // as after Exit and reconnect
    unit.silentAt(int(unit.received().size()) + 21); // the 20th external block
    unit.sendLiveFrame();
    const qsizetype silenzio = unit.received().size() + 21;
    ASSERT_TRUE(runUntil([&] { return unit.received().size() >= silenzio; }));
    ctx->link.TimeOutComandi_Timer();
    ASSERT_TRUE(offreEsci());
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    finestraLettura()->findChild<QPushButton*>("Esci")->click();

    boxes.clear();
    QStringList aperte;
    {
        test::ModalCloser chiudo([&](QWidget* m) { aperte << m->objectName(); });
        w->findChild<QAction*>("MenuPunto_1")->trigger();
        settle(20);
    }
    EXPECT_TRUE(aperte.isEmpty()) << aperte.join(' ').toStdString();
    EXPECT_EQ(boxes, QStringList{"64|" + testo("ERRORI", "TITOLO_2") + "|" + testo("Torvex", "SEGNALAZIONE_1")});
}

// "Save to file" of the card window: the card's image is never filed shifted.
TEST_F(E2eReadFaults, ALateRepeatedReplyFailsTheArchiveReadAndFilesNoImage)
{
    ASSERT_TRUE(connesso());
    ripeteInRitardo(70); // an "O" block of the 16-byte read
    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* infile = qobject_cast<Infile*>(m);
        ASSERT_TRUE(infile);
        typeCard(*infile->Browser(), "Fiat", "Punto", "AB12");
        infile->Salva()->click();
        EXPECT_TRUE(runEndingTraps([&] { return infile->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        esito = infile->Segnalazione()->text();
        infile->close();
    });
    w->MenuPrincipale_ButtonClick("EEprom_File");
    EXPECT_EQ(esito, testo("ERRORI", "ERRORE_19"));
    EXPECT_FALSE(QFileInfo::exists(folder.file("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN")));
}

// The service viewer: no image of the unit is shown from a read that took a repeat.
TEST_F(E2eReadFaults, ALateRepeatedReplyFailsTheViewersRead)
{
    ASSERT_TRUE(connesso());
    auto* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ripeteInRitardo(40); // an "O" block
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runEndingTraps([&] { return ctx->link.OperazioneInCorso == -1; }));
    EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));
    EXPECT_FALSE(v->EEPROMDaCentralina);
    EXPECT_FALSE(v->MenuF[1]->isEnabled());
    v->close();
}

// The repeat of the first "O" answer comes ahead of the next block's own answer and is taken
// for it: every later block lands one place off, and only the last block's real answer, in the
// quiet wait after the read, shows that the read failed. By then the work file is whole. The
// viewer opened again must neither show that file as the unit's memory nor send its bytes
// around a cell it writes: a stored byte would carry a wrong neighbour into the unit.
TEST_F(E2eReadFaults, AViewerOpenedAgainAfterAShiftedReadShowsAndWritesTheUnitsOwnBytes)
{
    // Bytes that differ from the ones a block away, so a shifted cell shows.
    unit.eeprom[3118 - 32] = char(70);
    unit.eeprom[3119 - 32] = char(164);
    unit.eeprom[3118] = char(75);
    unit.eeprom[3119] = char(110);
    ASSERT_TRUE(connesso());
    auto* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    unit.setAnswerDelay(60);
    unit.repeatAt(int(unit.received().size()) + 1024 / 32, 20); // the first "O" answer
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runEndingTraps([&] { return ctx->link.OperazioneInCorso == -1; }));
    ASSERT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));
    EXPECT_FALSE(QFileInfo::exists(folder.file("FILEEEPROM.DAT")));
    QPointer<LeggoEEPROM> chiuso = v;
    v->close();
    ASSERT_TRUE(runUntil([&] { return !chiuso; }));
    unit.setAnswerDelay(0);

    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    for (int cella = 0; cella < 80; ++cella) {
        const QLineEdit* c = v->Casella(cella);
        if (c && c->isVisibleTo(v) && !c->text().isEmpty()) {
            EXPECT_EQ(c->text(), QString::number(quint8(unit.eeprom[3072 + cella]))) << cella;
        }
    }
    ASSERT_EQ(v->Casella(3118 - 3072)->text(), "75");

    // A one-byte cell is written as a word: its neighbour is the unit's own byte.
    const qsizetype da = unit.received().size();
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        editor.Dato->setText("7");
        editor.Salva_Click();
        runUntil([&] { return editor.result() != 0 || ctx->link.OperazioneInCorso == -1; }, 5000);
    };
    v->AproModificaCella(3118 - 3072);
    EXPECT_EQ(sentFrom(da), QStringList{"S31180002076E"});
    EXPECT_EQ(quint8(unit.eeprom[3119]), 110);
    v->close();
}

// A read-only program folder or a full disk: the start-up read stops on the first work file
// it cannot write or delete, names the folder and starts again only after the installer's OK,
// not twice a second behind the report.
TEST_F(E2eReadFaults, AStartUpReadThatCannotWriteItsWorkFilesStopsAndNamesTheFolder)
{
    const auto cartellaBloccata = [this](const std::function<void()>& corpo) {
        const auto diritti = QFile::permissions(folder.path());
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        {
            test::ObeyFileRights obbedisco;
            corpo();
        }
        ASSERT_TRUE(QFile::setPermissions(folder.path(), diritti));
    };
    const auto discoPieno = [](const std::function<void()>& corpo) {
        test::FullDisk disco(3 * 34 * 2); // three blocks of the external memory
        corpo();
    };
    struct Case {
        const char* nome;
        std::function<void(const std::function<void()>&)> guasto;
        int richieste; // frames the unit got: the identification, then the blocks asked for
    } cases[] = {
        {"read-only folder, first read: its work file cannot be made", cartellaBloccata, 2},
        {"full disk", discoPieno, 1 + 4},
        {"read-only folder, an older read's work files cannot be deleted", cartellaBloccata, 1},
    };
    QString atteso = testo("LeggoIn", "SEGNALAZIONE_6");
    atteso.replace("%1", QDir::toNativeSeparators(ctx->settings.PercorsoProgramma));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        ScopedBeepCounter beep;
        const qsizetype prima = unit.received().size();
        c.guasto([&] {
            unit.sendLiveFrame();
            ASSERT_TRUE(runEndingTraps([&] { return finestraLettura() && finestraLettura()->Testo() == atteso; }));
            // More frames of the unit start nothing while the report is up.
            for (int i = 0; i < 3; ++i) {
                unit.sendLiveFrame();
                ASSERT_TRUE(runEndingTraps([&] { return unit.allTaken() && !ContieneTrama(ctx->link.BufferRicezione); }));
            }
            settle(50);
        });
        EXPECT_EQ(unit.received().size(), prima + c.richieste);
        EXPECT_EQ(finestraLettura()->Testo(), atteso);
        EXPECT_TRUE(offreEsci());
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        EXPECT_TRUE(systemMessages.isEmpty());

        // OK, and the next frame reads the unit whole.
        test::child<QPushButton>(finestraLettura(), "Esci")->click();
        unit.sendLiveFrame();
        ASSERT_TRUE(connected());
        EXPECT_EQ(folder.read(FileEEEsterna), records(0));
        EXPECT_EQ(folder.read(FileEEInterna), records(3072));
        ctx->link.TimeOutDati_Timer(); // the unit goes quiet: its next frame is a new connection
    }
}

// The program folder's "COM1" goes while the program runs (here: the unit's terminal ends
// and takes its link along). "COM1" is then the computer's own first port, which is not
// the cable to the unit: the program waits for its link, says so once, and takes the link
// up again when it is back.
TEST_F(E2eReadFaults, APortWhoseLinkGoesIsNotSwappedForTheComputersOwnPort)
{
    ASSERT_TRUE(connesso());
    unit.hangUp();
    ASSERT_FALSE(QFileInfo(folder.file("COM1")).isSymLink());
    ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 3000));

    for (int i = 0; i < 3; ++i)
        ctx->link.Riapertura_Timer();
    settle();
    EXPECT_FALSE(ctx->link.portaAperta()) << ctx->link.Telefono().portName().toStdString();
    EXPECT_TRUE(ctx->link.Riapertura.isActive());
    QString atteso = testo("ERRORI", "PORTA_SCOMPARSA");
    atteso.replace("%1", "COM1").replace("%2", QDir::toNativeSeparators(folder.file("COM1")));
    EXPECT_EQ(systemMessages, QStringList{testo("ERRORI", "TITOLO_1") + "|" + atteso});

    // The link is back (to another terminal): that is the port, and a new connection follows.
    test::SimulatedUnit altra;
    altra.fillTestImage();
    ASSERT_TRUE(altra.linkAs(folder.file("COM1")));
    ctx->link.Riapertura_Timer();
    ASSERT_TRUE(ctx->link.portaAperta());
    EXPECT_FALSE(ctx->link.Riapertura.isActive());
    altra.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_FALSE(altra.received().isEmpty());
    EXPECT_EQ(altra.received().first(), "X327680010");
    EXPECT_EQ(systemMessages.size(), 1);

    // Gone a second time: reported again, once.
    altra.hangUp();
    ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 3000));
    ctx->link.Riapertura_Timer();
    ctx->link.Riapertura_Timer();
    settle();
    EXPECT_FALSE(ctx->link.portaAperta());
    EXPECT_EQ(systemMessages.size(), 2);
}

// The report is a box the installer may leave open for a while: the port is taken up again
// behind it as soon as its link is back, by the reopening's own timer.
TEST_F(E2eReadFaults, APortWhoseLinkComesBackOpensBehindTheReportLeftOpen)
{
    ASSERT_TRUE(connesso());
    unit.hangUp();
    ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 3000));

    test::SimulatedUnit altra;
    altra.fillTestImage();
    bool riapertaDietro = false;
    ctx->MessaggioDiSistema = [&](const QString& titolo, const QString& t) {
        systemMessages << titolo + "|" + t;
        EXPECT_TRUE(altra.linkAs(folder.file("COM1")));
        // The box's own loop: timers keep running while it waits for OK.
        riapertaDietro = runUntil([&] { return ctx->link.portaAperta(); }, 3000);
    };
    ctx->link.Riapertura.setInterval(10);
    ASSERT_TRUE(runUntil([&] { return !systemMessages.isEmpty(); }, 3000));
    EXPECT_TRUE(riapertaDietro);
    EXPECT_EQ(systemMessages.size(), 1);
    ctx->link.Riapertura.setInterval(2000);
}

} // namespace
} // namespace torvex
