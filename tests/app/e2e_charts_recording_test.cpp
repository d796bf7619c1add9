// The whole program showing and recording the live data of a connected unit: the saved
// charts of a default settings file fill with samples, a recording started from the data
// card window keeps every frame until the toolbar's stop, and the graph buffer files hold
// every sample.
#include "E2eFixture.h"

#include "archive/ArchiveDb.h"
#include "archive/CancFile.h"
#include "archive/Memorf.h"
#include "live/Campioni.h"
#include "live/Scale.h"
#include "support/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <csignal>

namespace torvex {
namespace {

using E2eCharts = test::E2eFixture;

QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out = text.split('\n');
    if (!out.isEmpty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

TEST_F(E2eCharts, DefaultChartsFillAndARecordingFromTheCardWindowKeepsEveryFrame)
{
    Live& live = ctx->live;
    QWidget* grafici = w->Grafici();
    ASSERT_TRUE(grafici);

    // The default settings file puts channels 0, 2, 1 and 4 on charts 1 to 4.
    const std::array<int, 4> canali{0, 2, 1, 4};
    ASSERT_TRUE(runUntil([&] { return live.CanaliGrafici[3].Canale != -1; }, 5000));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(live.CanaliGrafici[size_t(k)].Canale, canali[size_t(k)]);
        const auto* nome = grafici->findChild<QLabel*>(QStringLiteral("NomeC_%1").arg(k));
        ASSERT_TRUE(nome);
        EXPECT_TRUE(nome->isVisible());
        EXPECT_EQ(nome->text(), NomeCanaleConUnita(live.DescrizioneCanali[size_t(canali[size_t(k)])], live.ModoUnita));
    }
    auto* grafico0 = grafici->findChild<QWidget*>(QStringLiteral("GraficoC_0"));
    ASSERT_TRUE(grafico0);
    const QColor traccia = live.Pannelli[0].Colore;
    EXPECT_EQ(pixelsOf(grafico0, traccia), 0);

    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    unit.stopLiveStream();
    settle(100);

    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(oneFrame()) << i;
    grafici->repaint();
    const auto* giri = grafici->findChild<QLabel*>(QStringLiteral("DatiMot_0"));
    ASSERT_TRUE(giri);
    EXPECT_EQ(giri->text().trimmed(), QString::number(unit.live.giri));
    EXPECT_GT(pixelsOf(grafico0, traccia), 0);

    // The data card window files the card and starts the recording.
    test::onNextModal([&](QWidget* m) {
        auto* memorf = qobject_cast<Memorf*>(m);
        ASSERT_TRUE(memorf);
        typeCard(*memorf->Browser(), "Fiat", "Punto", "ab1");
        memorf->Memorizza()->click();
    });
    w->MenuPrincipale_ButtonClick("Apri_File");
    ASSERT_TRUE(live.RegistrazioneInCorso());
    EXPECT_FALSE(w->Pulsante("Apri_File")->isEnabled());
    EXPECT_FALSE(w->MenuDati[0]->isEnabled());
    EXPECT_TRUE(w->Pulsante("Chiudi_File")->isEnabled());
    EXPECT_TRUE(w->MenuDati[1]->isEnabled());
    EXPECT_EQ(w->VisReg->text(), ctx->settings.LeggoTesto("Torvex", "STATOPROG.1"));

    const qint32 primo = samples() + 1;
    constexpr int N = 12;
    for (int i = 0; i < N; ++i)
        ASSERT_TRUE(oneFrame()) << i;
    w->MenuPrincipale_ButtonClick("Chiudi_File");
    EXPECT_FALSE(live.RegistrazioneInCorso());
    EXPECT_TRUE(w->Pulsante("Apri_File")->isEnabled());
    EXPECT_FALSE(w->Pulsante("Chiudi_File")->isEnabled());
    EXPECT_EQ(w->VisReg->text(), ctx->settings.LeggoTesto("Torvex", "STATOPROG.0"));

    const QList<QByteArray> registrate = lines(folder.read("ARCHIVI/DIR_DATI/Fiat/Punto/AB1.DAT"));
    ASSERT_EQ(registrate.size(), 2 + N);
    EXPECT_TRUE(registrate[0].startsWith("Sample  ;"));
    for (int i = 0; i < N; ++i)
        EXPECT_TRUE(registrate[2 + i].startsWith(QByteArray::number(primo + i).rightJustified(8) + ';')) << i;
    {
        ArchiveConnection c(folder.file("ARCHIVI/ARCHDATI.MDB"));
        ASSERT_TRUE(c.open());
        const auto scheda = TabellaSchede(c, TabellaDATI).cerco("Fiat", "Punto", "AB1");
        ASSERT_TRUE(scheda);
        EXPECT_EQ(scheda->FILE, "AB1");
    }

    // Switching the unit mode writes the graph buffer out: both files hold every sample.
    auto* valori = grafici->findChild<QPushButton*>(QStringLiteral("Visualizzo_0"));
    ASSERT_TRUE(valori);
    valori->click();
    for (const char* nome : {NomeFileGrafico, NomeFileGraficoU}) {
        SCOPED_TRACE(nome);
        const QList<QByteArray> righe = lines(folder.read(nome));
        ASSERT_EQ(righe.size(), samples());
        EXPECT_TRUE(righe.front().startsWith(QByteArray("1").rightJustified(8)));
        EXPECT_TRUE(righe.back().startsWith(QByteArray::number(samples()).rightJustified(8)));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// However the program is ended while a recording runs (the desktop session ending it too), the
// samples not yet written out (up to a batch, the whole file of a short recording) reach the
// file first.
TEST_F(E2eCharts, EndingTheProgramWritesOutTheRunningRecording)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    unit.stopLiveStream();
    settle(100);

    const auto endSignal = [&](int segnale) {
        // Without a handler of the program's the signal would end this test run instead.
        struct sigaction attuale = {};
        ASSERT_EQ(sigaction(segnale, nullptr, &attuale), 0);
        ASSERT_NE(attuale.sa_handler, SIG_DFL) << "the program leaves signal " << segnale << " to its default";
        const int prima = endings;
        ASSERT_EQ(::raise(segnale), 0);
        EXPECT_TRUE(runUntil([&] { return endings > prima; }, 2000));
    };
    const struct {
        const char* how;
        const char* file;
        std::function<void()> end;
        bool ownExit = true; // false: the platform quits the program, not the program itself
    } ways[] = {
        {"toolbar exit", "T1", [&] { w->MenuPrincipale_ButtonClick("Esci"); }},
        {"menu exit", "M1", [&] { w->MainMenu[9]->trigger(); }},
        {"graph window closed with no chart in use", "G1",
         [&] {
             for (int k = 0; k < 4; ++k)
                 if (const int c = ctx->live.CanaliGrafici[size_t(k)].Canale; c > -1)
                     ctx->live.DisegnoGrafici(c, false); // clicked off its chart
             w->Grafici()->close();
         }},
        // A log-off or shut-down: the platform emits the quit signal and may kill the process
        // right after it, as the Windows session end does.
        {"desktop session ended", "S1",
         [&] { ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection)); }, false},
        // The system's request to end the process: a shut-down or log-off sends SIGTERM, a
        // session gone SIGHUP. Left to their default, either kills the program where it stands.
        {"end signal of a shut-down", "K1", [&] { endSignal(SIGTERM); }},
        {"end signal of a session gone", "H1", [&] { endSignal(SIGHUP); }},
        {"main window closed", "W1", [&] { w->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        test::onNextModal([&](QWidget* m) {
            auto* memorf = qobject_cast<Memorf*>(m);
            ASSERT_TRUE(memorf);
            typeCard(*memorf->Browser(), "Fiat", "Punto", way.file);
            memorf->Memorizza()->click();
        });
        w->MenuPrincipale_ButtonClick("Apri_File");
        ASSERT_TRUE(ctx->live.RegistrazioneInCorso());
        constexpr int N = 5;
        for (int i = 0; i < N; ++i)
            ASSERT_TRUE(oneFrame()) << i;

        const int before = endings;
        way.end();
        EXPECT_EQ(endings > before, way.ownExit);
        EXPECT_FALSE(ctx->live.RegistrazioneInCorso());
        const QList<QByteArray> written =
            lines(folder.read(QStringLiteral("ARCHIVI/DIR_DATI/Fiat/Punto/%1.DAT").arg(way.file)));
        ASSERT_EQ(written.size(), 2 + N);
        EXPECT_TRUE(written[0].startsWith("Sample  ;"));
    }
}

// A new card's folder stays empty until the recording's first write; deleting an older card
// of the same car meanwhile (the data-card deletion is open during a recording) removes that
// folder as empty. The recording goes on into its card's file all the same.
TEST_F(E2eCharts, ARecordingOutlastsTheDeletionOfAnotherCardOfTheSameCar)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    unit.stopLiveStream();
    settle(100);
    {
        ArchiveConnection c(folder.file("ARCHIVI/ARCHDATI.MDB"));
        ASSERT_TRUE(c.open());
        SchedaVeicolo vecchia;
        vecchia.MARCA = QStringLiteral("Fiat");
        vecchia.MODELLO = QStringLiteral("Punto");
        vecchia.FILE = QStringLiteral("AB12");
        ASSERT_TRUE(TabellaSchede(c, TabellaDATI).salvo(vecchia));
    }
    folder.write("ARCHIVI/DIR_DATI/Fiat/Punto/AB12.DAT", "old recording\r\n");

    test::onNextModal([&](QWidget* m) {
        auto* memorf = qobject_cast<Memorf*>(m);
        ASSERT_TRUE(memorf);
        typeCard(*memorf->Browser(), "Fiat", "Punto", "ab13");
        memorf->Memorizza()->click();
    });
    w->MenuPrincipale_ButtonClick("Apri_File");
    ASSERT_TRUE(ctx->live.RegistrazioneInCorso());
    constexpr int N = 4;
    for (int i = 0; i < N / 2; ++i)
        ASSERT_TRUE(oneFrame()) << i;

    ctx->messageBox.setSostituto([this](const QString& testo, int codice, const QString& titolo, int) {
        boxes << QString::number(codice) + "|" + titolo + "|" + testo;
        return int(codice & 0xF) == PulsantiSiNo ? int(RispostaSi) : int(RispostaOK);
    });
    test::onNextModal([&](QWidget* m) {
        auto* cancello = qobject_cast<CancFile*>(m);
        ASSERT_TRUE(cancello);
        QListWidget* chiavi = cancello->Browser()->NomeEsi();
        for (int i = 0; i < chiavi->count(); ++i)
            if (chiavi->item(i)->text().contains(QLatin1String("AB12")))
                cancello->Browser()->ElencoEsi()->setCurrentRow(i);
        cancello->Cancella_Click();
        cancello->close();
    });
    w->MenuDati[2]->trigger();
    ASSERT_FALSE(folder.exists("ARCHIVI/DIR_DATI/Fiat/Punto/AB12.DAT"));
    ASSERT_TRUE(ctx->live.RegistrazioneInCorso());

    for (int i = N / 2; i < N; ++i)
        ASSERT_TRUE(oneFrame()) << i;
    w->MenuPrincipale_ButtonClick("Chiudi_File");
    const QList<QByteArray> registrate = lines(folder.read("ARCHIVI/DIR_DATI/Fiat/Punto/AB13.DAT"));
    ASSERT_EQ(registrate.size(), 2 + N);
    EXPECT_TRUE(registrate[0].startsWith("Sample  ;"));
    EXPECT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();  // the question, then "deleted"
}

} // namespace
} // namespace torvex
