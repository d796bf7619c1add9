// The whole program with the service viewer, against the simulated unit: opened through the
// graph window's hidden key and the access code, its pages of the unit's memory, its read
// of both EEPROMs, image files opened and saved, cells changed in the unit or in a file, and
// cell names.
#include "E2eFixture.h"

#include "archive/LetturaArchivio.h"
#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/Profile.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/ModDati.h"
#include "eeprom/Programma.h"
#include "eeprom/ScritturaEEPROM.h"
#include "eeprom/NomiLabel.h"
#include "model/ImageFile.h"
#include "tuning/CasellaValore.h"
#include "tuning/MessaP.h"

#include "support/Dialogs.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <utility>

namespace torvex {
namespace {

struct E2eViewer : test::E2eFixture {
    E2eViewer() { edition = QStringLiteral("VXA"); }

    // A cell the viewer wrote is one the decoded image does not follow: the unit counts as
    // unread, and the tuning pages wait for a new read (Exit and reconnect, as the installer
    // would do).
    void lettoDiNuovo()
    {
        EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
        ctx->linkState.AttesaRiconnessione = true;
        ASSERT_TRUE(connesso());
    }
    QString testo(const char* sezione, const char* chiave) const { return ctx->settings.LeggoTesto(sezione, chiave); }
    static QString esa(int byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }
    int byteUnita(int indirizzo) const { return quint8(unit.eeprom[indirizzo]); }

    // Connected, the viewer open on an image file `nome` of the program folder holding 0x1234
    // at 3072 and otherwise blank.
    LeggoEEPROM* suImmagine(const QString& nome)
    {
        if (!connesso())
            return nullptr;
        LeggoEEPROM* v = aproVisore("KVARTO");
        ImmagineEEPROM file = ImmagineEEPROM::cancellata();
        file.impostoValore(3072, 2, 0x1234);
        const QString img = folder.file(nome);
        if (!v || writeImage(img, file) != ImageStatus::Ok)
            return nullptr;
        v->ScelgoFile = [img](bool, const QString&) { return img; };
        v->MenuF[0]->trigger();
        return v->FileEEPROM == img ? v : nullptr;
    }

    // The viewer's own read of the unit (menu item 3), waited for to its end.
    bool leggoVisore(LeggoEEPROM& v)
    {
        v.MenuF[3]->trigger();
        return runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v.CartellaEE->isEnabled(); }, 30000);
    }

    // Edits cell i of the shown page in the cell editor and saves, waiting for the unit.
    void modifico(LeggoEEPROM& v, int i, const QString& valore, const std::function<void(ModDati&)>& dopo = {})
    {
        v.AproModale = [&](QDialog& d) {
            auto& editor = dynamic_cast<ModDati&>(d);
            if (!valore.isNull())
                editor.Dato->setText(valore);
            editor.Salva_Click();
            runUntil([&] { return editor.result() != 0 || ctx->link.OperazioneInCorso == -1; }, 5000);
            if (dopo)
                dopo(editor);
        };
        v.AproModificaCella(i);
    }

    // The over-rev page opened from the main window, with 7000 rpm typed into its first
    // threshold once the page has read the unit.
    MessaP* fuoriGiriA7000(QWidget* m)
    {
        auto* finestra = qobject_cast<MessaP*>(m);
        if (!finestra || !runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }))
            return nullptr;
        auto* box = finestra->findChild<CasellaValore*>("ValFG_0");
        if (!box)
            return nullptr;
        box->setText("7000");
        box->Lascio();
        return finestra;
    }

    // The over-rev page stores 7000 rpm as its first threshold while the disk takes no file
    // past `byte` bytes.
    void memorizzoSuDiscoPieno(rlim_t byte)
    {
        overRevLimits();
        test::onNextModal([&](QWidget* m) {
            MessaP* finestra = fuoriGiriA7000(m);
            ASSERT_TRUE(finestra);
            {
                test::FullDisk disco(byte);
                finestra->InMemor_Click();
                ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            }
            finestra->Esci_Click();
        });
        test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
    }
};

TEST_F(E2eViewer, TheAccessCodeOpensTheUnitsInternalMemoryAndItsReadRefusesOtherOperations)
{
    ASSERT_TRUE(connesso());
    EXPECT_EQ(aproVisore("wrong"), nullptr);
    LeggoEEPROM* v = aproVisore("kvarto");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle(), testo("LeggoEEPROM", "CAPTION.0"));
    EXPECT_EQ(v->Indirizzi->currentText(), "INTERNA");
    EXPECT_EQ(v->CartellaEE->currentIndex(), 0);
    EXPECT_EQ(v->CartellaEE->tabText(0), "0C00H-0C4FH");
    EXPECT_EQ(v->CartellaEE->tabText(12), "0FC0H-0FFFH");
    for (int i : {0, 1, 37, 79})
        EXPECT_EQ(v->Casella(i)->text(), QString::number(byteUnita(3072 + i))) << i;
    v->TipoVis->setCurrentIndex(0);
    v->Indirizzi->setCurrentIndex(0);
    v->CartellaEE->setCurrentIndex(12);
    EXPECT_EQ(v->Casella(63)->text(), esa(byteUnita(1023)));
    EXPECT_EQ(v->Casella(64), nullptr);  // the last page has 64 cells
    EXPECT_FALSE(v->MenuF[1]->isEnabled());

    // The read of both memories while the unit streams live data.
    unit.startLiveStream(30);
    const qsizetype prima = unit.received().size();
    v->MenuF[3]->trigger();
    EXPECT_FALSE(v->CartellaEE->isEnabled());
    EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_1") + " 0");
    {
        // Nothing else may start meanwhile.
        ScopedBeepCounter beep;
        LetturaArchivio archivio(ctx->link, ctx->settings, LetturaArchivioEEPROM);
        EXPECT_FALSE(archivio.avvio(folder.file("ARCHIVI/EEPROM/X/Y/Z.QVN")));
        EXPECT_FALSE(ctx->link.InvioTrama(90, TramaSeriale(u'O', 3936, 16)));
        EXPECT_EQ(beep.count(), 2);
    }
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
    EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^[LO]")), wholeRead());
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "SEGNALAZIONE_2"));
    EXPECT_TRUE(v->Segnalazione->text().isEmpty());
    EXPECT_TRUE(v->MenuF[1]->isEnabled());
    EXPECT_TRUE(v->EEPROMDaCentralina);
    EXPECT_EQ(v->Casella(0)->text(), esa(byteUnita(960)));
    // The live data goes on without a new connection.
    const qint32 campioni = samples();
    ASSERT_TRUE(runUntil([&] { return samples() >= campioni + 3; }, 5000));
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    unit.stopLiveStream();
    v->close();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eViewer, ATimedOutReadKeepsSaveAsOffAndThePageAsItWas)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    const QString prima = v->Casella(5)->text();
    unit.silentAt(int(unit.received().size()) + 3);
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return unit.received().size() > 0 && ctx->link.IndirizzoCorrente == 96; }));
    settle(100);
    ScopedBeepCounter beep;
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));
    EXPECT_TRUE(v->CartellaEE->isEnabled());
    EXPECT_FALSE(v->MenuF[1]->isEnabled());
    EXPECT_FALSE(v->EEPROMDaCentralina);
    EXPECT_EQ(v->Casella(5)->text(), prima);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);

    // The viewer opened again shows the unit's memory kept since the connection, not the few
    // blocks the failed read left in the work file.
    QPointer<LeggoEEPROM> chiuso = v;
    v->close();
    ASSERT_TRUE(runUntil([&] { return !chiuso; }));
    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->EEPROMDaCentralina);
    EXPECT_EQ(v->Casella(5)->text(), prima);
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    v->close();
}

TEST_F(E2eViewer, ClosedDuringItsReadTheViewerLetsTheReadEndAndALostLinkTakesTheEditorAlong)
{
    ASSERT_TRUE(connesso());
    QPointer<LeggoEEPROM> v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return ctx->link.IndirizzoCorrente >= 256; }));
    v->close();
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 30000));
    EXPECT_FALSE(v);
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    EXPECT_FALSE(isHourglass());

    // The watchdog expires while a cell write waits for the unit: every window goes, the
    // late answer finds nobody.
    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    unit.silentAt(int(unit.received().size()));
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        editor.Dato->setText("9");
        editor.Salva_Click();
        ASSERT_EQ(ctx->link.OperazioneInCorso, 73);
        ctx->link.TimeOutDati_Timer();
        settle(50);
    };
    v->AproModificaCella(4);
    settle(50);
    EXPECT_FALSE(v);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
}

// Only the left button's double click on a cell opens the cell editor, once.
TEST_F(E2eViewer, OnlyALeftDoubleClickOpensTheCellEditor)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ASSERT_FALSE(v->Casella(4)->text().trimmed().isEmpty());
    int aperti = 0;
    v->AproModale = [&](QDialog& d) {
        ++aperti;
        d.reject();
    };
    QLineEdit* cella = v->Casella(4);
    for (Qt::MouseButton tasto : {Qt::RightButton, Qt::MiddleButton})
        QTest::mouseDClick(cella, tasto);
    EXPECT_EQ(aperti, 0);
    QTest::mouseDClick(cella, Qt::LeftButton);
    EXPECT_EQ(aperti, 1);
}

// Closed during its read and opened again before the read ends, the viewer shows that read
// running and then its result: its file menu cannot start the read a second time or put a
// file in place of the unit's memory meanwhile.
TEST_F(E2eViewer, OpenedAgainDuringTheReadOfAClosedViewerItWaitsForThatRead)
{
    ASSERT_TRUE(connesso());
    QPointer<LeggoEEPROM> primo = aproVisore("KVARTO");
    ASSERT_TRUE(primo);
    const qsizetype prima = unit.received().size();
    primo->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return ctx->link.IndirizzoCorrente >= 256; }));
    primo->close();
    ASSERT_TRUE(runUntil([&] { return !primo; }));
    ASSERT_EQ(ctx->link.OperazioneInCorso, 70);

    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->MenuP->menuAction()->isEnabled());
    EXPECT_FALSE(v->CartellaEE->isEnabled());
    EXPECT_FALSE(v->MenuF[1]->isEnabled());
    EXPECT_FALSE(v->EEPROMDaCentralina);
    // What the installer could reach: the read again, or an image file.
    if (v->MenuP->menuAction()->isEnabled()) {
        v->MenuF[3]->trigger();
        settle(20);
        v->ScelgoFile = [&](bool, const QString&) { return folder.file("IMG.QVN"); };
        ASSERT_EQ(writeImage(folder.file("IMG.QVN"), ImmagineEEPROM::cancellata()), ImageStatus::Ok);
        v->MenuF[0]->trigger();
    }
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
    EXPECT_EQ(sentFrom(prima).filter(QRegularExpression("^[LO]")), wholeRead());
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    EXPECT_EQ(v->FileEEPROM, folder.file("FILEEEPROM.DAT"));
    EXPECT_TRUE(v->EEPROMDaCentralina);
    EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "SEGNALAZIONE_2"));
    EXPECT_TRUE(v->MenuF[1]->isEnabled());
    EXPECT_EQ(v->Casella(0)->text(), QString::number(byteUnita(3072)));
    v->close();

    // Opened again while that read still waits for its first block: the work file the read
    // deleted stays the read's, not remade from the connection's image for the read to append to.
    primo = v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    unit.silentAt(int(unit.received().size()));
    v->MenuF[3]->trigger();
    v->close();
    ASSERT_TRUE(runUntil([&] { return !primo; }));
    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_FALSE(QFileInfo::exists(folder.file("FILEEEPROM.DAT")));
    unit.sendRaw("\x02l" + unit.eeprom.mid(0, 32).toHex().toUpper() + "\x03");  // the late first block
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
    EXPECT_TRUE(v->EEPROMDaCentralina);
    v->close();
}

// The viewer does not block the main window: the unit windows that read on opening wait for
// its read instead of opening with nothing read, and the read keeps its queue and time-out.
TEST_F(E2eViewer, UnitWindowsOfTheMenusWaitForTheViewersRead)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    unit.setSilent(true);  // the read waits for its first block
    v->MenuF[3]->trigger();
    const int codice = ctx->link.OperazioneInCorso;
    const QString coda = ctx->link.CodaComandi;
    ASSERT_NE(codice, -1);
    // A window that opens all the same is noted and closed, so the test does not hang.
    QString aperta;
    QTimer guardia;
    QObject::connect(&guardia, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) {
            aperta = m->objectName();
            m->close();
        }
    });
    guardia.start(5);
    for (QAction* voce : {w->MenuImp.last(), w->MenuStorico[0]}) {
        aperta.clear();
        ScopedBeepCounter beep;
        voce->trigger();
        EXPECT_TRUE(aperta.isEmpty()) << aperta.toStdString();
        EXPECT_EQ(beep.count(), 1) << voce->text().toStdString();
        EXPECT_EQ(ctx->link.OperazioneInCorso, codice);
        EXPECT_EQ(ctx->link.CodaComandi, coda);
        EXPECT_TRUE(ctx->link.TimeOutComandi.isActive());
    }
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    v->close();
}

struct E2eViewerEN : E2eViewer {
    E2eViewerEN() { edition = QStringLiteral("EN"); }
};

TEST_F(E2eViewerEN, TheENEditionOffersOnlyItsFivePages)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("WUNC", Qt::Key_A);
    ASSERT_TRUE(v);
    QList<int> attive;
    for (int k = 0; k < v->CartellaEE->count(); ++k)
        if (v->CartellaEE->isTabEnabled(k))
            attive << k;
    EXPECT_EQ(attive, (QList<int>{0, 1, 2, 3, 10}));
    v->close();
}

TEST_F(E2eViewer, ACellChangedInTheUnitIsWrittenInWholeWordsAndPatchedIntoTheImage)
{
    // A 4-byte cell at 3080 holding a value past the signed 32-bit range.
    writeProfileString(folder.file("CONFEE.INI"), "CONFIG", "NByte_3080", "3");
    for (int a : {3081, 3082, 3083})
        writeProfileString(folder.file("CONFEE.INI"), "CONFIG", "NByte_" + QString::number(a), "-1");
    unit.eeprom.replace(3080, 4, QByteArray::fromHex("80000001"));
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    const int prima3072 = byteUnita(3072);

    // A one-byte cell at an odd address, in decimal: the word from the address below.
    qsizetype da = unit.received().size();
    modifico(*v, 1, "18");
    EXPECT_EQ(sentFrom(da), QStringList{"S30720002" + esa(prima3072) + "12"});
    EXPECT_EQ(byteUnita(3073), 0x12);
    EXPECT_EQ(v->Casella(1)->text(), "18");
    EXPECT_EQ(folder.read("FILEEEPROM.DAT").mid(64 * 34, 4), (esa(prima3072) + "12").toLatin1());
    EXPECT_EQ(folder.read("FILEEEPROM.DAT").size(), 4352);

    // The 4-byte cell, saved as shown in decimal: the unit gets its exact bytes back.
    EXPECT_EQ(v->Casella(8)->text(), "2147483649");
    da = unit.received().size();
    modifico(*v, 8, QString());
    EXPECT_EQ(sentFrom(da), QStringList{"S3080000480000001"});
    EXPECT_EQ(unit.eeprom.mid(3080, 4), QByteArray::fromHex("80000001"));

    // Refused: the editor closes, the viewer says so and keeps the old value.
    const QByteArray immagine = folder.read("FILEEEPROM.DAT");
    unit.refuseAt(int(unit.received().size()));
    modifico(*v, 2, "7");
    EXPECT_EQ(v->Segnalazione->text(), testo("ERRORI", "ERRORE_3"));
    EXPECT_EQ(AvvisoLasciato(*v), testo("ERRORI", "ERRORE_3")) << "said again if the program closes the viewer";
    EXPECT_EQ(v->Casella(2)->text(), QString::number(byteUnita(3074)));
    EXPECT_EQ(folder.read("FILEEEPROM.DAT"), immagine);

    // No answer: the editor stays open for another try.
    unit.silentAt(int(unit.received().size()));
    bool aperto = false;
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        editor.Dato->setText("7");
        const qsizetype inviati = unit.received().size();
        editor.Salva_Click();
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > inviati; }, 3000));
        EXPECT_FALSE(editor.Salva->isEnabled());
        EXPECT_FALSE(editor.Esci->isEnabled());
        ctx->link.TimeOutComandi_Timer();
        aperto = editor.result() == 0 && editor.Salva->isEnabled() && editor.Dato->isEnabled();
    };
    v->AproModificaCella(2);
    EXPECT_TRUE(aperto);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    // The write may have been carried out: the program's copies of the unit's memory no longer
    // say what its word holds. They go, the page shows none of them, and no cell is written
    // from them until the viewer has read the unit again. The line says both: the write failed,
    // and why the cells are empty.
    EXPECT_EQ(v->Segnalazione->text(), testo("ERRORI", "ERRORE_3") + ' ' + testo("LeggoEEPROM", "MEMORIA_SUPERATA"));
    for (const char* copia : {"FILEEEPROM.DAT", "FILEEEINT.APP", "FILEEEEXT.APP"})
        EXPECT_FALSE(folder.exists(copia)) << copia;
    EXPECT_EQ(v->Casella(1)->text(), QString());
    da = unit.received().size();
    modifico(*v, 1, "19");
    EXPECT_EQ(sentFrom(da), QStringList{});
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
    EXPECT_EQ(v->Casella(1)->text(), "18");

    // An external cell: exactly its byte at its address. The unit took it, so the failure of
    // the cell before is no longer reported.
    v->Indirizzi->setCurrentIndex(0);
    v->TipoVis->setCurrentIndex(0);
    da = unit.received().size();
    modifico(*v, 5, "c");
    EXPECT_EQ(sentFrom(da), QStringList{"I000500010C"});
    EXPECT_EQ(v->Casella(5)->text(), "0C");
    EXPECT_EQ(byteUnita(5), 0x0C);
    EXPECT_EQ(v->Segnalazione->text(), QString());
    EXPECT_TRUE(AvvisoLasciato(*v).isEmpty());
    v->close();
}

// Sending a cell's write stops the live-data watchdog; whatever the unit answers, the watchdog
// watches the live data again if they were flowing, so a unit gone just after is noticed.
TEST_F(E2eViewer, AfterACellWriteTheWatchdogWatchesTheLiveDataAgain)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    for (const bool rifiutata : {false, true}) {
        if (rifiutata)
            unit.refuseAt(int(unit.received().size()));
        ctx->linkState.FlussoDatiAttivo = true;
        modifico(*v, 1, rifiutata ? "19" : "18");
        EXPECT_EQ(v->Segnalazione->text().isEmpty(), !rifiutata);
        EXPECT_TRUE(ctx->link.TimeOutDati.isActive()) << (rifiutata ? "refused" : "accepted");
        ctx->link.TimeOutDati.stop();
    }
    // With no live data flowing there is nothing to watch.
    ctx->linkState.FlussoDatiAttivo = false;
    modifico(*v, 1, "20");
    EXPECT_FALSE(ctx->link.TimeOutDati.isActive());
    v->close();
}

// The unit's internal memory is written in whole words, the byte beside a cell taken from the
// program's copy of the unit's memory: a value stored since the connection read (here by the
// tuning window) must be in that copy, or the viewer would put the old byte back.
TEST_F(E2eViewer, AWordWrittenByTheViewerKeepsTheByteAnotherWindowStoredSinceTheConnection)
{
    unit.eeprom[3150] = char(0x17);  // over-rev threshold 1 stored: 6000 rpm
    unit.eeprom[3151] = char(0x70);
    unit.liveMemory.replace(39, 4, QByteArray::fromHex("17701388"));  // working: 6000 and 5000 rpm
    ASSERT_TRUE(connesso());
    // Opened once before the store, so the viewer's own image is there to follow it too.
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    v->close();
    ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));
    ASSERT_TRUE(QFileInfo::exists(folder.file("FILEEEPROM.DAT")));
    overRevLimits();
    test::onNextModal([&](QWidget* m) {
        MessaP* finestra = fuoriGiriA7000(m);
        ASSERT_TRUE(finestra);
        for (const auto& scrittura : std::initializer_list<std::function<void()>>{
                 [&] { finestra->Applica_Click(0); }, [&] { finestra->InMemor_Click(); }}) {
            scrittura();
            ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        }
        finestra->Esci_Click();
    });
    test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
    ASSERT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B58"));

    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    const qsizetype da = unit.received().size();
    modifico(*v, 3151 - 3072, "100");
    EXPECT_EQ(sentFrom(da), QStringList{"S315000021B64"});
    EXPECT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B64"));
    // The connection read's half, which a viewer image is made from, follows too.
    EXPECT_EQ(folder.read("FILEEEINT.APP").mid(4 * 34 + 28, 4), "1B64");
    v->close();
}

// The viewer stays open on the unit's memory, in its work file or saved under a name of its
// own, while the tuning window stores a value: its page shows what the unit now holds, and a
// word it writes later keeps the stored byte instead of putting the shown file's old one back.
TEST_F(E2eViewer, TheShownImageOfTheUnitFollowsAStoreMadeWhileTheViewerIsOpen)
{
    overRevLimits();
    ASSERT_TRUE(connesso());
    for (const bool conNome : {false, true}) {
        SCOPED_TRACE(conNome ? "saved under a name" : "work file");
        unit.eeprom[3150] = char(0x17);  // over-rev threshold 1 stored: 6000 rpm
        unit.eeprom[3151] = char(0x70);
        unit.liveMemory.replace(39, 4, QByteArray::fromHex("17701388"));  // working: 6000 and 5000 rpm
        LeggoEEPROM* v = aproVisore("KVARTO");
        ASSERT_TRUE(v);
        v->MenuF[3]->trigger();
        ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
        const QString mostrato = conNome ? folder.file("CLIENTE.QVN") : folder.file("FILEEEPROM.DAT");
        if (conNome) {
            v->ScelgoFile = [&](bool, const QString&) { return mostrato; };
            v->MenuF[1]->trigger();
        }
        ASSERT_EQ(v->FileEEPROM, mostrato);
        ASSERT_TRUE(v->EEPROMDaCentralina);
        EXPECT_EQ(v->Casella(3150 - 3072)->text(), "23");

        test::onNextModal([&](QWidget* m) {
            MessaP* finestra = fuoriGiriA7000(m);
            ASSERT_TRUE(finestra);
            finestra->InMemor_Click();
            ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            finestra->Esci_Click();
        });
        test::child<QAction>(w.get(), "MenuPunto_4")->trigger();
        ASSERT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B58"));
        EXPECT_EQ(v->Casella(3150 - 3072)->text(), "27");
        EXPECT_EQ(v->Casella(3151 - 3072)->text(), "88");

        const qsizetype da = unit.received().size();
        modifico(*v, 3151 - 3072, "100");
        EXPECT_EQ(sentFrom(da), QStringList{"S315000021B64"});
        EXPECT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B64"));
        ImmagineEEPROM immagine;
        ASSERT_EQ(readImage(mostrato, immagine), ImageStatus::Ok);
        EXPECT_EQ(immagine.cifre(3150, 2), "1B64");
        v->close();
        ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));
        ASSERT_NO_FATAL_FAILURE(lettoDiNuovo());
    }
}

// A programming whose answer to a block is lost leaves the unit holding bytes the program's
// copies of its memory do not: a viewer opened afterwards neither shows the image read before
// as the unit's memory nor sends a byte of it around the cell it writes, until it has read the
// unit itself.
TEST_F(E2eViewer, AfterAWriteWithALostAnswerTheViewerTakesNoByteFromTheImageReadBefore)
{
    for (const char* cella : {"NByte_3118", "NByte_3119"})
        writeProfileString(folder.file("CONFEE.INI"), "CONFIG", cella, "0");
    unit.eeprom[3118] = char(17);  // the unit read (A)
    unit.eeprom[3119] = char(0x22);
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");  // leaves its image of A behind
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Casella(3118 - 3072)->text(), "17");
    v->close();
    ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));

    // The card (B) holds 51 and 0x44 there; the unit carries out the block holding them, and
    // its answer is lost.
    ImmagineEEPROM scheda;
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage(&scheda));
    scheda.impostoValore(3118, 1, 51);
    scheda.impostoValore(3119, 1, 0x44);
    ASSERT_EQ(writeImage(PercorsoImmagine(folder.path(), "Fiat", "Punto", "AB12"), scheda), ImageStatus::Ok);
    const auto passi = PassiProgrammazione(PreparoImmagineProgrammazione(scheda), false, QDate());
    const auto blocco = std::find_if(passi.begin(), passi.end(), [](const PassoScrittura& p) {
        const int da = p.trama.mid(2, 4).toInt(), n = p.trama.mid(6, 4).toInt();
        return p.trama.at(1) == u'S' && da <= 3118 && 3119 < da + n;
    });
    ASSERT_NE(blocco, passi.end());
    unit.loseAnswerAt(int(unit.received().size() + (blocco - passi.begin())));
    const QString esito = programmo([](Programma& p) { p.Esci(0)->click(); });
    ASSERT_EQ(esito, testo("Programma", "SEGNALAZIONE_7"));
    ASSERT_EQ(unit.eeprom.mid(3118, 2), QByteArray::fromHex("3344"));

    // Nothing of A is shown, so no cell can be opened and nothing is sent.
    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Casella(3118 - 3072)->text(), QString());
    qsizetype da = unit.received().size();
    modifico(*v, 3118 - 3072, "7");
    EXPECT_EQ(sentFrom(da), QStringList{});
    EXPECT_EQ(unit.eeprom.mid(3118, 2), QByteArray::fromHex("3344"));

    // Its own read: the word written keeps the byte the unit holds.
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && v->CartellaEE->isEnabled(); }, 30000));
    EXPECT_EQ(v->Casella(3118 - 3072)->text(), "51");
    da = unit.received().size();
    modifico(*v, 3118 - 3072, "7");
    EXPECT_EQ(sentFrom(da), QStringList{"S311800020744"});
    EXPECT_EQ(unit.eeprom.mid(3118, 2), QByteArray::fromHex("0744"));
    v->close();
}

// A disk that takes no more while the tuning window stores a value: a copy of the unit's
// memory that cannot follow the store goes, so a viewer opened later neither shows the old
// value as the unit's nor sends the old byte back around the next cell it writes.
struct CopiaIndietro {
    const char* nome;
    rlim_t byte;           // the largest file the disk still takes
    const char* mostrato;  // the threshold's high byte (3150) in the viewer opened after the store
    QStringList inviate;   // what a new low byte (3151) sends
};

void PrintTo(const CopiaIndietro& c, std::ostream* os)
{
    *os << c.nome;
}

class E2eViewerDiscoPieno : public E2eViewer, public ::testing::WithParamInterface<CopiaIndietro> {};

TEST_P(E2eViewerDiscoPieno, ACopyThatCannotFollowAStoreIsNeitherShownNorSentFrom)
{
    unit.eeprom[3150] = char(0x17);  // over-rev threshold 1 stored: 6000 rpm
    unit.eeprom[3151] = char(0x70);
    unit.liveMemory.replace(39, 4, QByteArray::fromHex("17701388"));  // working: 6000 and 5000 rpm
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");  // leaves its image of the unit behind
    ASSERT_TRUE(v);
    v->close();
    ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));
    ASSERT_TRUE(QFileInfo::exists(folder.file("FILEEEPROM.DAT")));
    memorizzoSuDiscoPieno(GetParam().byte);
    ASSERT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B58"));

    v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Casella(3150 - 3072)->text(), GetParam().mostrato);
    const qsizetype da = unit.received().size();
    modifico(*v, 3151 - 3072, "100");
    EXPECT_EQ(sentFrom(da), GetParam().inviate);
    v->close();
}

INSTANTIATE_TEST_SUITE_P(
    Copies, E2eViewerDiscoPieno,
    ::testing::Values(
        // The connection read's half (2176 bytes) still takes the store: the viewer's image is
        // made again from it.
        CopiaIndietro{"ImageOnly", 3000, "27", {"S315000021B64"}},
        // Neither copy takes it: the viewer shows names only, and no cell opens for editing.
        CopiaIndietro{"ImageAndHalf", 1000, "", {}}),
    [](const ::testing::TestParamInfo<CopiaIndietro>& info) { return std::string(info.param.nome); });

// The same with the viewer open on the unit's memory, in its work file or saved under a name of
// its own: it says the file shown could not follow, and sends no word built around the file's
// old byte until the unit is read again.
TEST_F(E2eViewer, AShownImageThatCannotFollowAStoreIsReportedAndNotSentFrom)
{
    ASSERT_TRUE(connesso());
    for (const bool conNome : {false, true}) {
        SCOPED_TRACE(conNome ? "saved under a name" : "work file");
        unit.eeprom[3150] = char(0x17);
        unit.eeprom[3151] = char(0x70);
        unit.liveMemory.replace(39, 4, QByteArray::fromHex("17701388"));
        LeggoEEPROM* v = aproVisore("KVARTO");
        ASSERT_TRUE(v);
        ASSERT_TRUE(leggoVisore(*v));
        if (conNome) {
            v->ScelgoFile = [&](bool, const QString&) { return folder.file("CLIENTE.QVN"); };
            v->MenuF[1]->trigger();
            ASSERT_EQ(v->FileEEPROM, folder.file("CLIENTE.QVN"));
        }

        memorizzoSuDiscoPieno(3000);  // the copies' halves (2176 bytes) take it, a whole image not
        ASSERT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B58"));
        EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "IMMAGINE_NON_SCRITTA"));
        EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "MEMORIA_SCRITTA"));
        // The work file went with the store: no value shows. A file of his own stays, and shows
        // what it holds, under the warning.
        EXPECT_EQ(v->Casella(3150 - 3072)->text(), conNome ? "23" : "");

        qsizetype da = unit.received().size();
        modifico(*v, 3151 - 3072, "100");
        EXPECT_EQ(sentFrom(da), QStringList{});
        EXPECT_EQ(unit.eeprom.mid(3150, 2), QByteArray::fromHex("1B58"));
        if (conNome) {
            EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));
        }

        ASSERT_TRUE(leggoVisore(*v));
        EXPECT_EQ(v->Casella(3150 - 3072)->text(), "27");
        da = unit.received().size();
        modifico(*v, 3151 - 3072, "100");
        EXPECT_EQ(sentFrom(da), QStringList{"S315000021B64"});
        v->close();
        ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));
        ASSERT_NO_FATAL_FAILURE(lettoDiNuovo());
    }
}

// A viewer that wrote a cell and then started its own read is closed while that read runs:
// the unit is read again after the write, but only once that read has ended. The live frames
// coming meanwhile must not start the new connection in the middle of it.
TEST_F(E2eViewer, AViewerThatWroteAndWasClosedDuringItsReadIsReadAgainAfterThatRead)
{
    ASSERT_TRUE(connesso());
    QPointer<LeggoEEPROM> v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    modifico(*v, 1, "18");
    ASSERT_EQ(byteUnita(3073), 0x12);
    const qsizetype prima = unit.received().size();
    v->MenuF[3]->trigger();
    ASSERT_TRUE(runUntil([&] { return ctx->link.IndirizzoCorrente >= 256; }));
    unit.startLiveStream(20);
    v->close();
    ASSERT_TRUE(runUntil([&] { return !v; }));
    ASSERT_TRUE(connected(30000));
    unit.stopLiveStream();

    const QStringList inviate = sentFrom(prima);
    const qsizetype connessione = inviate.indexOf(QStringLiteral("X327680010"));
    ASSERT_GE(connessione, 0) << "not read again: " << inviate.join(' ').toStdString();
    EXPECT_EQ(inviate.mid(0, connessione), wholeRead()) << "the viewer's read, whole, before the new connection";
    EXPECT_EQ(inviate.count(QStringLiteral("X327680010")), 1) << inviate.join(' ').toStdString();
    EXPECT_EQ(ctx->unit.TipoEEPROM, 0);
}

// After a cell write whose answer is lost (the unit may have taken it), the viewer's image is no
// longer the unit's. Saved under a name of the installer's, that file stays where it is: only
// the viewer's own mark keeps a later word from taking its other byte from it. Nothing is sent
// until the viewer has read the unit again, and the image cannot be saved as the unit's.
TEST_F(E2eViewer, AfterALostCellWriteAnImageSavedUnderANameIsNeitherSentFromNorSavedAgain)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ASSERT_TRUE(leggoVisore(*v));
    const QString cliente = folder.file("CLIENTE.QVN");
    v->ScelgoFile = [&](bool, const QString&) { return cliente; };
    v->MenuF[1]->trigger();
    ASSERT_EQ(v->FileEEPROM, cliente);
    ASSERT_TRUE(v->EEPROMDaCentralina);

    // The first cell's write goes unanswered; the editor stays open, and a second try sends
    // nothing.
    unit.silentAt(int(unit.received().size()));
    qsizetype da = unit.received().size();
    QStringList riprova;
    modifico(*v, 1, "18", [&](ModDati& editor) {
        ASSERT_EQ(editor.result(), 0);
        ctx->link.TimeOutComandi_Timer();
        ASSERT_TRUE(editor.Salva->isEnabled());
        const qsizetype inviate = unit.received().size();
        editor.Dato->setText("19");
        editor.Salva_Click();
        settle(50);
        riprova = sentFrom(inviate);
        editor.Esci->click();
    });
    EXPECT_EQ(sentFrom(da).size(), 1);
    EXPECT_EQ(riprova, QStringList{});
    EXPECT_TRUE(QFileInfo::exists(cliente));
    EXPECT_FALSE(v->MenuF[1]->isEnabled()) << "saved under a name, the image would pass for the unit's memory";
    EXPECT_EQ(v->Casella(2)->text(), QString());

    // Another cell, and another page: still nothing is sent.
    v->CartellaEE->setCurrentIndex(1);
    v->CartellaEE->setCurrentIndex(0);
    EXPECT_EQ(v->Casella(2)->text(), QString()) << "shown again from the file saved under a name";
    da = unit.received().size();
    {
        ModDati altra(ctx->settings, ctx->link, *v, 3074, 1, QStringLiteral("CELLA"), QStringLiteral("7"));
        altra.Salva_Click();
        settle(50);
    }
    EXPECT_EQ(sentFrom(da), QStringList{});
    EXPECT_EQ(v->Segnalazione->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));

    // Its own read: the cells are the unit's again, and a word goes out.
    ASSERT_TRUE(leggoVisore(*v));
    EXPECT_TRUE(v->MenuF[1]->isEnabled());
    da = unit.received().size();
    modifico(*v, 2, "7");
    EXPECT_EQ(sentFrom(da), QStringList{"S30740002" + esa(7) + esa(byteUnita(3075))});
    v->close();
}

// A cell of the viewer whose answer is lost takes the unit's memory off the viewer: the info line
// says the memory was written since it was read, the status line that the cell failed and why
// the cells are empty. A programming run from the menu meanwhile, its first frame refused, or
// taken and the next one refused, takes the memory off again: both lines stay as they were, the
// cell's failure kept, and no cell shows, not even from an image saved under a name, which
// follows the frame the unit took but still misses the lost cell.
struct DopoCellaPersa {
    const char* nome;
    bool conNome;   // the unit's image saved under a name of the installer's
    int rifiutata;  // the programming's frame the unit refuses, 0 the first
};

void PrintTo(const DopoCellaPersa& c, std::ostream* os)
{
    *os << c.nome;
}

class E2eViewerCellaPersa : public E2eViewer, public ::testing::WithParamInterface<DopoCellaPersa> {};

TEST_P(E2eViewerCellaPersa, TheLinesKeepTheLostCellAndNoCellShowsThroughALaterProgramming)
{
    const DopoCellaPersa& caso = GetParam();
    writeProfileString(folder.file("CONFEE.INI"), "CONFIG", "NByte_3119", "0");
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage());
    ASSERT_TRUE(connesso());
    const QPointer<LeggoEEPROM> v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ASSERT_TRUE(leggoVisore(*v));
    ASSERT_EQ(v->Informo->text(), testo("LeggoEEPROM", "SEGNALAZIONE_2"));
    const QString cliente = folder.file("CLIENTE.QVN");
    if (caso.conNome) {
        v->ScelgoFile = [&](bool, const QString&) { return cliente; };
        v->MenuF[1]->trigger();
        ASSERT_EQ(v->FileEEPROM, cliente);
    }

    // The unit takes cell 3119; its answer never comes.
    unit.loseAnswerAt(int(unit.received().size()));
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        editor.Dato->setText("7");
        editor.Salva_Click();
        ASSERT_TRUE(runUntil([&] { return byteUnita(3119) == 7; }, 5000));
        ctx->link.TimeOutComandi_Timer();
        editor.Esci->click();
    };
    v->AproModificaCella(3119 - 3072);
    const QString linea = testo("ERRORI", "ERRORE_3") + ' ' + testo("LeggoEEPROM", "MEMORIA_SUPERATA");
    const auto celleMostrate = [&] {
        QStringList mostrate;
        for (int i = 0; i < celle::Posizioni; ++i) {
            if (!v->Casella(i)->text().isEmpty())
                mostrate << QString::number(i) + '=' + v->Casella(i)->text();
        }
        return mostrate;
    };
    EXPECT_EQ(v->Segnalazione->text(), linea);
    EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "MEMORIA_SCRITTA"));
    EXPECT_EQ(celleMostrate(), QStringList{});

    const QByteArray filePrima = folder.read("CLIENTE.QVN");
    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* p = qobject_cast<Programma*>(m);
        ASSERT_TRUE(p);
        const qsizetype da = unit.received().size();
        unit.refuseAt(int(da) + caso.rifiutata);
        p->Browser()->ElencoEsi()->setCurrentRow(0);
        p->TastoProg()->click();
        ASSERT_TRUE(runUntil([&] { return p->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        EXPECT_EQ(unit.received().size(), da + caso.rifiutata + 1);
        esito = p->Segnalazione()->text();
        p->Esci(0)->click();
    });
    w->MenuProg[0]->trigger();
    ASSERT_TRUE(v);
    EXPECT_EQ(esito, testo("Programma", caso.rifiutata == 0 ? "SEGNALAZIONE_13" : "SEGNALAZIONE_2"));
    if (caso.conNome) {
        EXPECT_EQ(folder.read("CLIENTE.QVN") != filePrima, caso.rifiutata > 0) << "follows what the unit took";
    }
    EXPECT_EQ(v->Segnalazione->text(), linea);
    EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "MEMORIA_SCRITTA"));
    EXPECT_EQ(celleMostrate(), QStringList{});
    v->close();
}

INSTANTIATE_TEST_SUITE_P(
    Programming, E2eViewerCellaPersa,
    ::testing::Values(DopoCellaPersa{"WorkFileFirstFrameRefused", false, 0},
                      DopoCellaPersa{"WorkFileSecondFrameRefused", false, 1},
                      DopoCellaPersa{"SavedUnderANameFirstFrameRefused", true, 0},
                      DopoCellaPersa{"SavedUnderANameSecondFrameRefused", true, 1}),
    [](const ::testing::TestParamInfo<DopoCellaPersa>& info) { return std::string(info.param.nome); });

// A write the copies of the unit's memory cannot follow (here a whole programming) takes the
// unit's memory off the viewer, but an image opened from a file is no copy of it: its cells,
// its file and its save stay, and a cell still goes into the file.
TEST_F(E2eViewer, AnImageOpenedFromAFileStaysAsItIsAfterAWriteTheCopiesCannotFollow)
{
    LeggoEEPROM* v = suImmagine("IMG.QVN");
    ASSERT_TRUE(v);
    const QByteArray immagine = folder.read("IMG.QVN");
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage());
    // Left for a read again, which starts only with the unit's next live frame, not sent here.
    ASSERT_EQ(programmo(), testo("Programma", "SEGNALAZIONE_3"));
    ASSERT_EQ(ctx->unit.TipoEEPROM, -1);
    ASSERT_FALSE(folder.exists("FILEEEPROM.DAT"));

    EXPECT_EQ(v->FileEEPROM, folder.file("IMG.QVN"));
    EXPECT_EQ(folder.read("IMG.QVN"), immagine);
    EXPECT_EQ(v->Casella(0)->text(), "18");
    EXPECT_TRUE(v->MenuF[1]->isEnabled());
    EXPECT_NE(v->Segnalazione->text(), testo("LeggoEEPROM", "MEMORIA_SUPERATA"));
    const qsizetype da = unit.received().size();
    modifico(*v, 1, "255");
    EXPECT_EQ(sentFrom(da), QStringList{});
    ImmagineEEPROM letto;
    ASSERT_EQ(readImage(folder.file("IMG.QVN"), letto), ImageStatus::Ok);
    EXPECT_EQ(letto.cifre(3072, 2), "12FF");
    v->close();
}

TEST_F(E2eViewer, ImageFilesAreOpenedEditedWithoutTheUnitAndSavedWhole)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ImmagineEEPROM file = ImmagineEEPROM::cancellata();
    file.impostoValore(3072, 2, 0x1234);
    ASSERT_EQ(writeImage(folder.file("IMG.qvn"), file), ImageStatus::Ok);
    folder.write("notes.txt", "x");

    std::deque<QString> scelte{folder.file("MISSING.QVN"), folder.file("notes.txt"), folder.file("IMG.qvn")};
    v->ScelgoFile = [&](bool, const QString&) {
        const QString s = scelte.empty() ? QString() : scelte.front();
        if (!scelte.empty())
            scelte.pop_front();
        return s;
    };
    v->MenuF[0]->trigger();
    EXPECT_EQ(boxes, QStringList{"48|" + testo("ERRORI", "TITOLO_2") + "|" + testo("ERRORI", "ERRORE_11")});
    EXPECT_EQ(v->FileEEPROM, folder.file("IMG.qvn"));
    EXPECT_FALSE(v->EEPROMDaCentralina);
    EXPECT_EQ(v->Informo->text(), testo("LeggoEEPROM", "SEGNALAZIONE_3"));
    EXPECT_EQ(v->windowTitle(), testo("LeggoEEPROM", "CAPTION.1") + " " + folder.file("IMG.qvn") + ")");
    EXPECT_EQ(v->Casella(0)->text(), "18");
    EXPECT_TRUE(v->MenuF[1]->isEnabled());

    // A cell changed in the file: nothing sent, and no port needed.
    ctx->link.Telefono().close();
    const qsizetype da = unit.received().size();
    modifico(*v, 1, "255");
    EXPECT_EQ(unit.received().size(), da);
    ImmagineEEPROM letto;
    ASSERT_EQ(readImage(folder.file("IMG.qvn"), letto), ImageStatus::Ok);
    EXPECT_EQ(letto.cifre(3072, 2), "12FF");

    // Saved over an existing file (asked first), then over itself (proposed by name).
    boxes.clear();
    ctx->messageBox.setSostituto([&](const QString& t, int codice, const QString&, int) {
        boxes << QString::number(codice) + "|" + t;
        return int(RispostaSi);
    });
    folder.write("COPY.QVN", "old");
    QStringList proposti;
    v->ScelgoFile = [&](bool salva, const QString& proposto) {
        EXPECT_TRUE(salva);
        proposti << proposto;
        return folder.file("COPY.QVN");
    };
    v->MenuF[1]->trigger();
    EXPECT_EQ(boxes, QStringList{"36|" + testo("ERRORI", "ERRORE_17")});
    EXPECT_EQ(folder.read("COPY.QVN"), folder.read("IMG.qvn"));
    v->MenuF[1]->trigger();
    EXPECT_EQ(proposti, (QStringList{folder.file("IMG.qvn"), folder.file("COPY.QVN")}));
    EXPECT_EQ(folder.read("COPY.QVN"), folder.read("IMG.qvn"));

    // A save that cannot be written is reported with its reason and changes nothing; only a
    // file that was there is said to be left as it was.
    const QString lungo = folder.file(QString(246, u'N') + ".QVN"); // the name of its copy too long
    folder.write("LOCKED.QVN", "old");
    ASSERT_TRUE(QFile::setPermissions(folder.file("LOCKED.QVN"), QFileDevice::ReadOwner));
    const struct {
        QString file;
        const char* chiave;
    } falliti[] = {
        {folder.file("NO/SUCH/DIR/X.QVN"), "FILE_NON_CREATO"},
        {lungo, "NOME_TROPPO_LUNGO"},
        {folder.file("LOCKED.QVN"), "SALVATAGGIO_FALLITO"}, // replacing it answered Yes
    };
    for (const auto& f : falliti) {
        SCOPED_TRACE(f.chiave);
        boxes.clear();
        v->ScelgoFile = [&](bool, const QString&) { return f.file; };
        {
            test::ObeyFileRights obbedisco;
            v->MenuF[1]->trigger();
        }
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.last().endsWith(testo("LeggoEEPROM", f.chiave) + u' ' + f.file)) << boxes.last().toStdString();
        EXPECT_EQ(v->FileEEPROM, folder.file("COPY.QVN"));
    }
    EXPECT_FALSE(QFileInfo::exists(lungo));
    EXPECT_EQ(folder.read("LOCKED.QVN"), "old");
    v->close();
}

// The save box takes whatever the installer types: the image must land under a name the open
// box accepts again, never under one of the program's own files, and an existing image under
// that name is asked about and, on No, kept whole.
TEST_F(E2eViewer, AnImageSavedUnderATypedNameIsOneTheOpenFindsAgain)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ImmagineEEPROM file = ImmagineEEPROM::cancellata();
    file.impostoValore(3072, 2, 0x1234);
    const QString img = folder.file("IMG.QVN");
    ASSERT_EQ(writeImage(img, file), ImageStatus::Ok);
    v->ScelgoFile = [&](bool, const QString&) { return img; };
    v->MenuF[0]->trigger();
    ASSERT_EQ(v->FileEEPROM, img);
    const QByteArray immagine = folder.read("IMG.QVN");
    const QByteArray impostazioni = folder.read("TORVX.INI");
    ASSERT_FALSE(impostazioni.isEmpty());

    const struct {
        const char* digitato;
        const char* salvato;
    } casi[] = {
        {"CLIENTE", "CLIENTE.QVN"},       {"CLIENTE2.qvn", "CLIENTE2.qvn"}, {"CLIENTE3.", "CLIENTE3.QVN"},
        {"CLIENTE4.QVN ", "CLIENTE4.QVN"}, {"CLIENTE5.V2", "CLIENTE5.V2.QVN"}, {"TORVX.INI", "TORVX.INI.QVN"},
    };
    // The name chosen once; the box shown again is cancelled.
    const auto unaVolta = [&](const QString& nome) {
        return [nome, scelto = false](bool, const QString&) mutable {
            return std::exchange(scelto, true) ? QString() : nome;
        };
    };
    // Every question answered Yes, as an installer sure of the name would.
    ctx->messageBox.setSostituto([&](const QString& t, int codice, const QString&, int) {
        boxes << QString::number(codice) + "|" + t;
        return int(RispostaSi);
    });
    for (const auto& c : casi) {
        SCOPED_TRACE(c.digitato);
        boxes.clear();
        v->ScelgoFile = unaVolta(folder.file(c.digitato));
        v->MenuF[1]->trigger();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        EXPECT_EQ(v->FileEEPROM.toStdString(), folder.file(c.salvato).toStdString());
        EXPECT_TRUE(folder.read(c.salvato) == immagine);
        // Opened again through the open box.
        v->ScelgoFile = unaVolta(folder.file(c.salvato));
        v->FileEEPROM = img;
        v->MenuF[0]->trigger();
        EXPECT_EQ(v->FileEEPROM.toStdString(), folder.file(c.salvato).toStdString());
    }
    EXPECT_TRUE(folder.read("TORVX.INI") == impostazioni);
    EXPECT_TRUE(folder.read("IMG.QVN") == immagine);

    // "VECCHIO" names the existing "VECCHIO.QVN": asked once, No keeps it; cancelled then.
    folder.write("VECCHIO.QVN", "old");
    boxes.clear();
    ctx->messageBox.setSostituto([&](const QString& t, int codice, const QString&, int) {
        boxes << QString::number(codice) + "|" + t;
        return int(RispostaNo);
    });
    v->ScelgoFile = unaVolta(folder.file("VECCHIO"));
    v->MenuF[1]->trigger();
    EXPECT_EQ(boxes, QStringList{"36|" + testo("ERRORI", "ERRORE_17")});
    EXPECT_EQ(folder.read("VECCHIO.QVN"), "old");
    EXPECT_FALSE(QFileInfo::exists(folder.file("VECCHIO")));
    v->close();
}

// A cell typed into an image file with the keys the installer uses, Enter saving it; an image
// file that cannot take the cell is reported as not saved, never as a cell written.
TEST_F(E2eViewer, ACellTypedIntoAnImageFileIsSavedByEnterOrReportedAsNotSaved)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ImmagineEEPROM file = ImmagineEEPROM::cancellata();
    file.impostoValore(3072, 2, 0x1234);
    const QString img = folder.file("IMG.qvn");
    ASSERT_EQ(writeImage(img, file), ImageStatus::Ok);
    v->ScelgoFile = [&](bool, const QString&) { return img; };
    v->MenuF[0]->trigger();
    ASSERT_EQ(v->FileEEPROM, img);
    v->TipoVis->setCurrentIndex(0);

    // Space empties the box, a letter past F is refused, a lower-case one is taken upper-cased
    // and left-padded; Enter saves into the file.
    const qsizetype da = unit.received().size();
    QString digitato;
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        QTest::keyClick(editor.Dato, Qt::Key_Space);
        QTest::keyClicks(editor.Dato, QStringLiteral("xa"));
        digitato = editor.Dato->text();
        QTest::keyClick(editor.Dato, Qt::Key_Return);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    };
    v->AproModificaCella(1);
    EXPECT_EQ(digitato, "a");
    ImmagineEEPROM letto;
    ASSERT_EQ(readImage(img, letto), ImageStatus::Ok);
    EXPECT_EQ(letto.cifre(3072, 2), "120A");
    EXPECT_EQ(v->Casella(1)->text(), "0A");

    // The file gone since it was opened: nothing is written anywhere, and the viewer says so,
    // without calling the file left as it was.
    ASSERT_TRUE(QFile::remove(img));
    modifico(*v, 1, "7");
    EXPECT_EQ(v->Segnalazione->text().toStdString(),
              (testo("LeggoEEPROM", "FILE_NON_CREATO") + u' ' + img).toStdString());
    EXPECT_FALSE(QFile::exists(img));
    EXPECT_EQ(unit.received().size(), da);
    v->close();
}

// Tab reaches the cell boxes; Enter in one opens its editor as a double-click does, so a cell
// can be changed with the keyboard alone. Enter with Shift, Ctrl or Alt opens nothing.
TEST_F(E2eViewer, EnterInACellBoxOpensItsEditor)
{
    LeggoEEPROM* v = suImmagine("IMG.qvn");
    ASSERT_TRUE(v);
    QStringList aperte;
    v->AproModale = [&](QDialog& d) { aperte << dynamic_cast<ModDati&>(d).Dato->text(); };
    const struct {
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        bool apre;
    } casi[] = {{Qt::Key_Return, Qt::NoModifier, true},
                {Qt::Key_Enter, Qt::KeypadModifier, true},
                {Qt::Key_Return, Qt::ShiftModifier, false},
                {Qt::Key_Return, Qt::ControlModifier, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.modificatori));
        aperte.clear();
        QTest::keyClick(v->Casella(1), c.tasto, c.modificatori);
        EXPECT_EQ(aperte, c.apre ? QStringList{v->Casella(1)->text()} : QStringList{});
    }
    v->close();
}

TEST_F(E2eViewer, ATwoByteCellNamedInTheNamesEditorMergesItsBytesInTheViewer)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    v->TipoVis->setCurrentIndex(0);
    v->AproModale = [&](QDialog& d) {
        auto& nomi = dynamic_cast<NomiLabel&>(d);
        EXPECT_EQ(nomi.ListaInd->currentText(), "0C00H-0C2FH");
        nomi.NomeVar1[4]->setText("GIRI");
        nomi.NByte1[4]->setCurrentIndex(1);
        EXPECT_FALSE(nomi.NomeVar1[5]->isEnabled());
        nomi.Salva->click();
    };
    v->MenuF[5]->trigger();
    const QString ini = folder.file("CONFEE.INI");
    EXPECT_EQ(readProfileString(ini, "CONFIG", "Nome_3076", "?"), "GIRI");
    EXPECT_EQ(readProfileString(ini, "CONFIG", "NByte_3076", "?"), "1");
    EXPECT_EQ(readProfileString(ini, "CONFIG", "Nome_3077", "?"), "");
    EXPECT_EQ(readProfileString(ini, "CONFIG", "NByte_3077", "?"), "-1");
    EXPECT_EQ(v->Etichetta(4)->text(), "GIRI ");
    EXPECT_EQ(v->Casella(4)->text(), esa(byteUnita(3076)) + esa(byteUnita(3077)));
    EXPECT_FALSE(v->Casella(5)->isVisibleTo(v));
    EXPECT_EQ(v->Casella(6)->text(), esa(byteUnita(3078)));
    v->close();
}

// A laptop's 1366 x 768 screen at 150 % scaling leaves a window 911 x 512: a page of the
// widest names (five columns of eight letters) fits it, and its last cell, at the far corner,
// comes into view as the page is scrolled.
TEST_F(E2eViewer, APageOfTheWidestNamesFitsALaptopScreenAtOneAndAHalfTimesScale)
{
    QString nomi = QStringLiteral("[CONFIG]\r\n");
    for (int a = 3072; a < 3072 + 80; ++a)
        nomi += QStringLiteral("Nome_%1=WWWWWWWW\r\n").arg(a);
    folder.write("CONFEE.INI", nomi.toLatin1());
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1; }));
    ASSERT_EQ(v->Etichetta(79)->text(), "WWWWWWWW ");
    const QSize libero = QSize(1366, 768) / 1.5 - (v->frameGeometry().size() - v->size());
    EXPECT_EQ(v->minimumSizeHint().boundedTo(libero), v->minimumSizeHint())
        << v->minimumSizeHint().width() << " x " << v->minimumSizeHint().height();
    v->resize(libero);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->size(), libero);

    // Scrolled to its far corner, the page shows its last cell whole.
    QLineEdit* ultima = v->Casella(79);
    QScrollArea* area = nullptr;
    for (QWidget* p = ultima; p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea*>(p);
    if (area) {
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    QCoreApplication::processEvents();
    const QRect cella(ultima->mapTo(v, QPoint()), ultima->size());
    for (QWidget* p = ultima->parentWidget(); p; p = p == v ? nullptr : p->parentWidget()) {
        const QRect vista = p == v ? v->rect() : QRect(p->mapTo(v, QPoint()), p->size());
        EXPECT_TRUE(vista.contains(cella)) << p->objectName().toStdString();
    }
    v->close();
}

// A cell name may hold any printable character: one that reads like markup ("<B>", "<P>")
// shows whole, as typed, beside the cell and in the cell editor.
TEST_F(E2eViewer, ACellNameThatLooksLikeMarkupShowsAsTyped)
{
    folder.write("CONFEE.INI", "[CONFIG]\r\nNome_3072=<B>GIRI\r\nNome_3073=<P>\r\n");
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    // A label taking its text as markup sizes itself for what is left once the tags are gone.
    const auto tutto = [](const QLabel* l, const QString& nome) {
        EXPECT_TRUE(l->text().startsWith(nome)) << l->text().toStdString();
        EXPECT_GE(l->sizeHint().width() + 2, l->fontMetrics().horizontalAdvance(l->text())) << nome.toStdString();
    };
    tutto(v->Etichetta(0), QStringLiteral("<B>GIRI"));
    tutto(v->Etichetta(1), QStringLiteral("<P>"));
    bool aperto = false;
    v->AproModale = [&](QDialog& d) {
        aperto = true;
        tutto(dynamic_cast<ModDati&>(d).Indirizzo, QStringLiteral("<B>GIRI"));
    };
    v->AproModificaCella(0);
    EXPECT_TRUE(aperto);
    v->close();
}

// Names the file does not take (its folder and itself read-only, as on a locked-down
// workshop PC) are reported, not left looking saved until the viewer shows the old ones.
TEST_F(E2eViewer, NamesTheFileDoesNotTakeAreReported)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    const QString ini = folder.file("CONFEE.INI");
    if (!QFile::exists(ini))
        folder.write("CONFEE.INI", "[CONFIG]\r\n");
    const auto dirittiFile = QFile::permissions(ini);
    const auto dirittiCartella = QFile::permissions(folder.path());
    v->AproModale = [&](QDialog& d) {
        auto& nomi = dynamic_cast<NomiLabel&>(d);
        nomi.NomeVar1[0]->setText("GIRI");
        ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        {
            test::ObeyFileRights obbedisco;
            nomi.Salva->click();
        }
        QFile::setPermissions(folder.path(), dirittiCartella);
        QFile::setPermissions(ini, dirittiFile);
        nomi.Esci->click();
    };
    v->MenuF[5]->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(ini))) << boxes[0].toStdString();
    EXPECT_NE(readProfileString(ini, "CONFIG", "Nome_3072", "?"), "GIRI");
    v->close();
}

// The names editor saves a changed page when another page or the other memory is chosen,
// under the addresses it was read from; Esc-like leaving drops what was not saved. Its keys:
// a width is never typed, F2 saves the page shown.
TEST_F(E2eViewer, NamesAreSavedOnAPageChangeUnderThePagesOwnAddresses)
{
    ASSERT_TRUE(connesso());
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    v->AproModale = [&](QDialog& d) {
        auto& nomi = dynamic_cast<NomiLabel&>(d);
        nomi.ListaInd->setCurrentIndex(3);
        nomi.NomeVar1[0]->setText("ALFA");
        nomi.Indirizzi->setCurrentIndex(0);
        EXPECT_EQ(nomi.ListaInd->currentText(), "0000H-002FH");
        EXPECT_EQ(nomi.NomeVar1[0]->text(), "");
        QTest::keyClick(nomi.NByte1[1], Qt::Key_1);
        EXPECT_EQ(nomi.NByte1[1]->currentIndex(), 0);
        nomi.NomeVar1[1]->setText("BETA");
        QTest::keyClick(nomi.NomeVar1[1], Qt::Key_F2);
        nomi.NomeVar1[2]->setText("GAMMA");
        nomi.ListaInd->setCurrentIndex(1);
        nomi.NomeVar1[0]->setText("DELTA");
        nomi.Esci->click();
    };
    v->MenuF[5]->trigger();
    const QString ini = folder.file("CONFEE.INI");
    const auto nome = [&](int a) { return readProfileString(ini, "CONFIG", "Nome_" + QString::number(a), "?"); };
    EXPECT_EQ(nome(3216), "ALFA");
    EXPECT_EQ(nome(0), "");
    EXPECT_EQ(nome(1), "BETA");
    EXPECT_EQ(nome(2), "GAMMA");
    EXPECT_EQ(readProfileString(ini, "CONFIG", "NByte_1", "?"), "0");
    EXPECT_NE(nome(48), "DELTA");
    v->close();
}

// The real box, as the installer sees it: while it is open the live data stops and the
// watchdog closes every window, the viewer and its box with it. The save or the open does not
// go on for a window that is gone: no second file choice, whose own modal loop would delete
// the viewer under it, and no copy.
TEST_F(E2eViewer, TheLinkLostWhileTheViewerAsksClosesItWithoutGoingOnWithTheSaveOrTheOpen)
{
    ImmagineEEPROM immagine = ImmagineEEPROM::cancellata();
    ASSERT_EQ(writeImage(folder.file("IMG.qvn"), immagine), ImageStatus::Ok);
    folder.write("COPY.QVN", "old");
    ctx->messageBox.setSostituto(nullptr);
    // Save over an existing file (Yes/No question), open a file that is not there (notice).
    for (const auto& [voce, scelto] : {std::pair{0, "MISSING.QVN"}, std::pair{1, "COPY.QVN"}}) {
        SCOPED_TRACE(voce);
        ASSERT_TRUE(connesso());
        QPointer<LeggoEEPROM> v = aproVisore("KVARTO");
        ASSERT_TRUE(v);
        v->FileEEPROM = folder.file("IMG.qvn");
        v->MenuF[1]->setEnabled(true);
        auto scelte = std::make_shared<int>(0);
        const QString primo = folder.file(scelto);
        const QString poi = folder.file(voce == 1 ? "NEW.QVN" : "IMG.qvn");
        v->ScelgoFile = [scelte, primo, poi](bool, const QString&) {
            if (++*scelte == 1)
                return primo;
            // A file dialog runs its own modal loop before the installer picks a file.
            const QString risposta = poi;
            QEventLoop giro;
            QTimer::singleShot(20, &giro, &QEventLoop::quit);
            giro.exec();
            return risposta;
        };
        bool aperta = false;
        auto rimasta = std::make_shared<bool>(false);
        test::onNextModal([&](QWidget* m) {
            aperta = true;
            ctx->link.TimeOutDati.setInterval(10);
            ctx->link.TimeOutDati.start();
            // The installer reads a notice and closes it; a question has gone with the viewer.
            QTimer::singleShot(100, [rimasta, box = QPointer<QWidget>(m)] {
                *rimasta = box && box->isVisible();
                if (box)
                    box->close();
            });
        });
        v->MenuF[voce]->trigger();
        settle(200);
        EXPECT_TRUE(aperta);
        EXPECT_EQ(*rimasta, voce == 0) << "the notice outlives the viewer, the question does not";
        EXPECT_FALSE(v);
        EXPECT_EQ(*scelte, 1);
        EXPECT_EQ(folder.read("COPY.QVN"), "old");
        EXPECT_FALSE(QFile::exists(folder.file("NEW.QVN")));
        ctx->link.TimeOutDati.setInterval(4000);
    }
}

} // namespace
} // namespace torvex
