// The serial settings dialog against a simulated unit on a pseudo-terminal: what it writes
// into "CONFIG.INI", that the port really reopens on the new settings, the leave question,
// a port that cannot be opened, and its keys.
#include "app/ConfSer.h"
#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "core/Profile.h"
#include "support/FullDisk.h"
#include "support/LinkFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace torvex {
namespace {

struct Domanda {
    QString testo;
    int pulsanti = 0;
    QString titolo;
    int posizione = -1;
};

class ConfSerTest : public test::LinkFixture {
protected:
    ConfSerTest()
        : messaggi(settings)
    {
        messaggi.setSostituto([this](const QString& testo, int pulsanti, const QString& titolo, int posizione) {
            domande.append({testo, pulsanti, titolo, posizione});
            return risposta;
        });
    }

    void SetUp() override
    {
        test::LinkFixture::SetUp();
        // COM3 is the same unit under another name; COM7 names a device that is not there.
        ASSERT_TRUE(unit.linkAs(folder.file(QStringLiteral("COM3"))));
        ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("missing/ttyX")), folder.file(QStringLiteral("COM7"))));
        prima = folder.read(QStringLiteral("CONFIG.INI"));
    }

    // What the installer does with the mouse: picks an entry of a list.
    static void scelgo(ConfSer& d, const char* lista, const QString& voce)
    {
        auto* c = d.findChild<QComboBox*>(QLatin1String(lista));
        ASSERT_NE(c, nullptr) << lista;
        const int i = c->findText(voce);
        ASSERT_GE(i, 0) << voce.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    static QPushButton* tasto(ConfSer& d, const char* nome) { return d.findChild<QPushButton*>(QLatin1String(nome)); }

    QString chiave(const char* k) const
    {
        return readProfileString(folder.file(QStringLiteral("CONFIG.INI")), QStringLiteral("SERIALE"),
                                 QLatin1String(k), QStringLiteral("?"));
    }

    // The frame gets to the unit through the port as it is now.
    bool portaParla()
    {
        const qsizetype n = unit.received().size();
        if (!link.ScrivoPorta(TramaSeriale(u"R00000001")))
            return false;
        return runUntil([&] { return unit.received().size() > n; }, 3000);
    }

    MessageBox messaggi;
    QList<Domanda> domande;
    int risposta = RispostaNo;
    QByteArray prima;
};

TEST_F(ConfSerTest, ShowsTheSettingsInForceAndClosingUntouchedAsksAndWritesNothing)
{
    ConfSer d(settings, link, messaggi);
    EXPECT_EQ(d.objectName(), QStringLiteral("ConfSer"));
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Seriali"))->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Seriali"))->count(), 10);
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("BaudRate"))->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Parita"))->currentIndex(), 0);
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("BitDati"))->currentText(), QStringLiteral("8"));
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("BitStop"))->currentText(), QStringLiteral("1"));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("LabSer_%1").arg(i))->text().isEmpty()) << i;

    // Picking the entries in force again is no change, the parity whatever its caption.
    scelgo(d, "Seriali", QStringLiteral("COM1"));
    scelgo(d, "Parita", d.findChild<QComboBox*>(QStringLiteral("Parita"))->itemText(0));
    EXPECT_FALSE(d.modificato());
    tasto(d, "Esci")->click();
    EXPECT_TRUE(d.chiusa());
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("CONFIG.INI")), prima);
}

TEST_F(ConfSerTest, SavingRewritesTheSectionAndReopensThePortOnTheNewSettings)
{
    ConfSer d(settings, link, messaggi);
    scelgo(d, "Seriali", QStringLiteral("COM3"));
    scelgo(d, "BaudRate", QStringLiteral("9600"));
    EXPECT_TRUE(d.modificato());
    tasto(d, "Salva")->click();

    EXPECT_TRUE(d.chiusa());
    EXPECT_TRUE(domande.isEmpty());
    const QString testo = QString::fromUtf8(folder.read(QStringLiteral("CONFIG.INI")));
    QStringList righe = testo.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // The file the program created, its keys replaced where they stood.
    EXPECT_EQ(righe, (QStringList{QStringLiteral("[SERIALE]"), QStringLiteral("COM=COM3"),
                                  QStringLiteral("BAUD_RATE=9600"), QStringLiteral("PARITA=NESSUNA"),
                                  QStringLiteral("BIT_DATI=8"), QStringLiteral("BIT_STOP=1")}));
    EXPECT_EQ(link.Seriale.PortaSeriale, QStringLiteral("COM3"));
    EXPECT_EQ(link.Seriale.VelocitaSeriale, QStringLiteral("9600"));
    ASSERT_TRUE(link.portaAperta());
    EXPECT_EQ(link.Telefono().baudRate(), 9600);
    EXPECT_TRUE(portaParla());
    EXPECT_TRUE(portErrors.isEmpty());
}

// The five keys are saved in one replacement: a save cut short (here by a disk that takes no
// more than the file held) leaves the settings as they were, never the new port with the old
// speed.
TEST_F(ConfSerTest, ASaveCutShortLeavesTheFileAsItWas)
{
    const QByteArray vecchio = "[SERIALE]\r\nCOM=COM1\r\nBAUD_RATE=9600\r\nPARITA=N\r\nBIT_DATI=8\r\nBIT_STOP=1\r\n";
    folder.write(QStringLiteral("CONFIG.INI"), vecchio);
    link.LeggoConfigSeriale();
    ConfSer d(settings, link, messaggi);
    scelgo(d, "Seriali", QStringLiteral("COM3"));
    scelgo(d, "BaudRate", QStringLiteral("19200"));
    {
        test::FullDisk disco(rlim_t(vecchio.size()));
        tasto(d, "Salva")->click();
    }
    EXPECT_EQ(folder.read(QStringLiteral("CONFIG.INI")), vecchio);
}

TEST_F(ConfSerTest, APortThatCannotOpenIsReportedAndTheDialogStaysForAnotherChoice)
{
    ConfSer d(settings, link, messaggi);
    scelgo(d, "Seriali", QStringLiteral("COM7"));
    scelgo(d, "Parita", d.findChild<QComboBox*>(QStringLiteral("Parita"))->itemText(2));
    tasto(d, "Salva")->click();

    EXPECT_FALSE(d.chiusa());
    ASSERT_EQ(portErrors.size(), 1);
    EXPECT_EQ(portErrors[0], settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_2")));
    EXPECT_FALSE(link.portaAperta());
    // Written whether or not the port opens.
    EXPECT_EQ(chiave("COM"), QStringLiteral("COM7"));
    EXPECT_EQ(chiave("PARITA"), QStringLiteral("DISPARI"));

    // The program goes on: another port, saved, works (the terminal takes no parity).
    scelgo(d, "Seriali", QStringLiteral("COM3"));
    scelgo(d, "Parita", d.findChild<QComboBox*>(QStringLiteral("Parita"))->itemText(0));
    tasto(d, "Salva")->click();
    EXPECT_TRUE(d.chiusa());
    EXPECT_EQ(portErrors.size(), 1);
    EXPECT_TRUE(portaParla());
}

// RispostaNessuna: the question closed with Esc or its close box, which keeps the dialog and
// its change.
TEST_F(ConfSerTest, LeavingAfterAChangeAsksYesSavesNoDiscards)
{
    for (const int r : {int(RispostaNo), int(RispostaNessuna), int(RispostaSi)}) {
        SCOPED_TRACE(r);
        domande.clear();
        risposta = r;
        ConfSer d(settings, link, messaggi);
        scelgo(d, "BaudRate", QStringLiteral("4800"));
        ScopedBeepCounter beep;
        QTest::keyClick(&d, Qt::Key_Escape);

        ASSERT_EQ(domande.size(), 1);
        EXPECT_EQ(domande[0].testo, settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_20")));
        EXPECT_EQ(domande[0].titolo, settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TITOLO_2")));
        EXPECT_EQ(domande[0].pulsanti, PulsantiSiNo + IconaDomanda + ChiusuraSenzaRisposta);
        EXPECT_EQ(domande[0].posizione, 4);
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(d.chiusa(), r != RispostaNessuna);
        if (r != RispostaSi) {
            EXPECT_EQ(folder.read(QStringLiteral("CONFIG.INI")), prima);
            EXPECT_EQ(link.Seriale.VelocitaSeriale, QStringLiteral("38400"));
        } else {
            EXPECT_EQ(chiave("BAUD_RATE"), QStringLiteral("4800"));
            EXPECT_EQ(link.Seriale.VelocitaSeriale, QStringLiteral("4800"));
            EXPECT_EQ(link.Telefono().baudRate(), 4800);
        }
        if (r == RispostaNessuna) { // still a change to ask about
            risposta = RispostaNo;
            QTest::keyClick(&d, Qt::Key_Escape);
            EXPECT_EQ(domande.size(), 2);
            EXPECT_TRUE(d.chiusa());
        }
    }
}

TEST_F(ConfSerTest, KeysActOnlyWithoutModifiersAndAFrameCloseIsRefusedWhileEsciIsDisabled)
{
    ConfSer d(settings, link, messaggi);
    scelgo(d, "BaudRate", QStringLiteral("9600"));
    QWidget* lista = d.findChild<QComboBox*>(QStringLiteral("BaudRate"));

    QTest::keyClick(lista, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(lista, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(d.chiusa());
    EXPECT_TRUE(domande.isEmpty());
    // A typed character does not change the choice.
    QTest::keyClick(lista, Qt::Key_4);
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("BaudRate"))->currentText(), QStringLiteral("9600"));

    tasto(d, "Esci")->setEnabled(false);
    d.show();
    EXPECT_FALSE(d.close());
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(lista, Qt::Key_Escape);
    EXPECT_TRUE(domande.isEmpty());

    // F1 from inside a list saves.
    QTest::keyClick(lista, Qt::Key_F1);
    EXPECT_TRUE(d.chiusa());
    EXPECT_EQ(chiave("BAUD_RATE"), QStringLiteral("9600"));
}

} // namespace
} // namespace torvex
