#pragma once
// The whole program against a simulated unit: a program folder whose "COM1" links to the
// unit's pseudo-terminal, the program started by Main, and its dispatch tick run by hand as
// fast as the unit answers (never at the program's own interval).
#include "AppFixture.h"
#include "app/Torvex.h"
#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "eeprom/Connessione.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/Programma.h"
#include "firmware/ArchivioS19.h"
#include "link/Link.h"
#include "model/ImageFile.h"
#include "support/Dialogs.h"
#include "support/EventLoop.h"
#include "support/Required.h"
#include "support/SimulatedUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

#include <functional>

namespace torvex::test {

struct E2eFixture : AppFixture {
    SimulatedUnit unit;
    AppContext* ctx = nullptr;
    std::unique_ptr<Torvex> w;
    QString edition;  // the program's edition label; a derived fixture may set it

    void SetUp() override
    {
        ASSERT_TRUE(unit.isOpen());
        ASSERT_TRUE(unit.linkAs(folder.file(QStringLiteral("COM1"))));
        unit.fillTestImage();  // programmed, identifier 1234567_3

        ctx = &context(edition);
        w = Main(*ctx);
        ASSERT_TRUE(w);
        ASSERT_TRUE(ctx->link.portaAperta());
        w->Elaborazione.stop(); // ticked by hand
    }

    // Processes events and runs the dispatch tick until done() holds or capMs pass.
    bool runUntil(const std::function<bool()>& done, int capMs = 20000)
    {
        return processUntil(done, [this] { tick(); }, capMs);
    }
    // The program's tick is a timer, and a timer never fires again while its slot runs: a
    // window or box shown modally inside a tick holds every later tick until it closes. A
    // tick asked for meanwhile (by a test driving that window) does nothing, as there.
    void tick()
    {
        if (ticking_)
            return;
        const QScopedValueRollback<bool> inTick(ticking_, true);
        w->Elaborazione_Timer();
    }
    bool ticking_ = false;
    void settle(int ms = 100)
    {
        runUntil([] { return false; }, ms);
    }

    // Waits for a whole connection: the read window opened, the unit identified and read,
    // the window closed again.
    // The cap only matters when the read never ends: a loaded machine takes far longer than an
    // idle one over the read's round trips, with live frames between them.
    bool connected(int capMs = 60000)
    {
        bool opened = false;
        return runUntil(
            [&] {
                opened = opened || ctx->connessione.Finestra();
                return opened && !ctx->connessione.Finestra() && ctx->unit.TipoEEPROM == 0 &&
                       ctx->link.OperazioneInCorso == -1;
            },
            capMs);
    }

    // Connected by one live frame the test sends, with the live-data watchdog out of the way:
    // live frames come only when the test sends them.
    bool connesso()
    {
        unit.sendLiveFrame();  // the first live frame starts the connection
        if (!connected())
            return false;
        ctx->link.TimeOutDati.stop();
        ctx->linkState.FlussoDatiAttivo = false;
        return true;
    }

    // The same for a unit whose firmware is older than 01.04, which the installer reads all
    // the same with Continua of the read window.
    bool connectedContinuing(int capMs = 60000)
    {
        bool opened = false;
        return runUntil(
            [&] {
                LeggoIn* l = ctx->connessione.Finestra();
                opened = opened || l;
                auto* c = l ? l->findChild<QPushButton*>("Continua") : nullptr;
                if (c && c->isVisible())
                    c->click();
                return opened && !l && ctx->unit.TipoEEPROM == 0 && ctx->link.OperazioneInCorso == -1;
            },
            capMs);
    }

    qint32 samples() const { return ctx->live.ValoriCanali[0].Tempo; }
    // One live frame from the unit, shown as one more sample. A stream the test runs pauses
    // meanwhile, and the frames it sent are taken off the line first: on a loaded machine one
    // of them, sent before the test set the values, may still wait there and would pass for
    // this frame. The caps only matter when the frame never comes (a loaded machine takes far
    // longer than an idle one over a tick with the charts).
    bool oneFrame()
    {
        const int stream = unit.liveStreamInterval();
        unit.stopLiveStream();
        const bool drained = runUntil([&] { return unit.allTaken() && !ContieneTrama(ctx->link.BufferRicezione); });
        const qint32 before = samples();
        unit.sendLiveFrame();
        const bool shown = drained && runUntil([&] { return samples() == before + 1; });
        if (stream > 0)
            unit.startLiveStream(stream);
        return shown;
    }

    // The service viewer, opened by the edition's hidden key with the access code typed in
    // its prompt; null when it did not open.
    LeggoEEPROM* aproVisore(const QString& codice, int tasto = Qt::Key_M)
    {
        test::onNextModal([&](QWidget* m) {
            auto* campo = m->findChild<QLineEdit*>("PassW");
            auto* ok = m->findChild<QPushButton*>("TastoOK");
            ASSERT_TRUE(campo && ok) << "no access code prompt";
            campo->setText(codice);
            ok->click();
        });
        ctx->live.TastoServizio(tasto, Qt::ControlModifier | Qt::AltModifier);
        return w->findChild<LeggoEEPROM*>("LeggoEEPROM");
    }

    // The unit on the line programmed from the archive's first card: the window's last text.
    // `esco` leaves the window (by default with the exit that reads the unit again); it sees
    // the window with the run ended.
    QString programmo(const std::function<void(Programma&)>& esco = {})
    {
        QString esito;
        test::onNextModal([&](QWidget* m) {
            auto* p = qobject_cast<Programma*>(m);
            ASSERT_TRUE(p);
            p->Browser()->ElencoEsi()->setCurrentRow(0);
            p->TastoProg()->click();
            EXPECT_TRUE(runUntil([&] { return p->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
            esito = p->Segnalazione()->text();
            if (esco)
                esco(*p);
            else
                p->Esci(1)->click();
        });
        w->MenuProg[0]->trigger();
        return esito;
    }

    // Frames the unit received from frame `from` on, as text.
    QStringList sentFrom(qsizetype from) const
    {
        QStringList out;
        for (qsizetype i = from; i < unit.received().size(); ++i)
            out << QString::fromLatin1(unit.received()[i]);
        return out;
    }
    // The requests of the start-up read: "L" at 0, 32, ..., 992, then "O" at 3072, ..., 4064.
    static QStringList wholeRead()
    {
        QStringList out;
        for (int a = 0; a < 1024; a += 32)
            out << QStringLiteral("L%1").arg(a, 4, 10, QLatin1Char('0')) + QStringLiteral("0032");
        for (int a = 3072; a < 4096; a += 32)
            out << QStringLiteral("O%1").arg(a) + QStringLiteral("0032");
        return out;
    }
    // A work file's text for 1024 bytes of the unit from start: 16 bytes a line, CR LF.
    QByteArray records(int start) const
    {
        QByteArray out;
        for (int line = 0; line < 64; ++line)
            out += unit.eeprom.mid(start + 16 * line, 16).toHex().toUpper() + "\r\n";
        return out;
    }

    // Types a card into a card window: brand, model and file key.
    static void typeCard(const CardBrowser& browser, const QString& brand, const QString& model, const QString& file)
    {
        browser.Inf_Scheda(CardBrowser::Marca)->setText(brand);
        browser.Inf_Scheda(CardBrowser::Modello)->setText(model);
        browser.Inf_Scheda(CardBrowser::File)->setText(file);
    }

    // One card (Fiat Punto, file AB12) in the EEPROM archive, with the unit's memory as its
    // saved image (also given in `salvata`), for the offline editor to open.
    void cardWithTheUnitsImage(ImmagineEEPROM* salvata = nullptr)
    {
        {
            ArchiveConnection c(folder.file("ARCHIVI/ARCHIVIO.MDB"));
            ASSERT_TRUE(c.open());
            SchedaVeicolo s;
            s.MARCA = QStringLiteral("Fiat");
            s.MODELLO = QStringLiteral("Punto");
            s.FILE = QStringLiteral("AB12");
            ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
        }
        const QString percorso = PercorsoImmagine(folder.path(), "Fiat", "Punto", "AB12");
        QDir().mkpath(QFileInfo(percorso).path());
        ImmagineEEPROM immagine;
        immagine.BloccoEsterno = QString::fromLatin1(unit.eeprom.left(1024).toHex().toUpper());
        immagine.BloccoInterno = QString::fromLatin1(unit.eeprom.mid(3072, 1024).toHex().toUpper());
        ASSERT_EQ(writeImage(percorso, immagine), ImageStatus::Ok);
        if (salvata)
            *salvata = immagine;
    }

    // The over-rev page's limits as a unit of this kind gives them (the test image's bytes
    // are a pattern, which would put 7000 rpm out of range).
    void overRevLimits()
    {
        ctx->Memoria.FuoriGiri[0].LimiteMin = 4500;
        ctx->Memoria.FuoriGiri[0].LimiteMax = 10000;
        ctx->Memoria.FuoriGiri[1].LimiteMin = 1500;
        // The threshold is the base map's last rpm point: the others lie under it, as on such a
        // unit, in its memory and in the program's copy of it, whichever is read first.
        for (int k = 0; k < 15; ++k) {
            const int giri = 1000 + 200 * k;
            unit.eeprom[2 * k] = char(giri >> 8);
            unit.eeprom[2 * k + 1] = char(giri & 0xFF);
            ctx->Memoria.RPMZone[k].Dato[0] = TestoValore(giri, QStringLiteral("#0"));
        }
    }

    // Version 01.04 in the software archive, as entry "Nuovo" with a one-record firmware.
    void versioneInArchivio()
    {
        {
            ArchiveConnection c(folder.file("SOFTWARE/SOFTWARE.MDB"));
            ASSERT_TRUE(c.open());
            ASSERT_TRUE(TabellaS19(c).salvo({"Nuovo", "01.04", "new injection timing"}));
        }
        folder.write("SOFTWARE/FILES19/NUOVO.S19", "S00600004844521B\r\nS1058000010277\r\nS9030000FC\r\n");
    }

    // Pixels of the given colour in a widget as it is drawn now.
    static int pixelsOf(QWidget* widget, const QColor& colour)
    {
        const QImage image = widget->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }
};

} // namespace torvex::test
