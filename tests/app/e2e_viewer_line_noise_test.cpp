// The whole program with the service viewer while the line carries more than the unit's
// answers: another program on the same terminal, a loose cable or a unit that misbehaves.
// The unit's answers reach the program only through the test, which cuts, repeats, delays,
// drops, garbles and interleaves them with live frames and stray bytes, from a fixed seed;
// the viewer meanwhile reads the unit, writes cells, is closed in the middle of its read, and
// the link starts over with the start-up read. Nothing may crash or hang, a read that ends
// well holds the unit's memory, and once the line is clean again everything works.
#include "E2eFixture.h"

#include "core/Feedback.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/LeggoIn.h"
#include "eeprom/ModDati.h"
#include "link/Codici.h"
#include "model/ImageFile.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <deque>

namespace torvex {
namespace {

constexpr char Stx = 2;
constexpr char Etx = 3;

struct E2eViewerLineNoise : test::E2eFixture {
    E2eViewerLineNoise() { edition = QStringLiteral("VXA"); }

    QRandomGenerator caso;
    std::deque<QByteArray> dovute;  // answers the unit gave that the line has not carried yet
    QByteArray resto;               // the second half of an answer cut in two
    QStringList diario;             // what was done, for a failure's message
    QPointer<LeggoEEPROM> visore;
    bool bloccoEstraneo = false;    // a block answer of another program came during this read
    int rumorosita = 0;             // how often the line garbles an answer: 0 never, up to 3

    QString storia() const { return diario.mid(std::max<qsizetype>(0, diario.size() - 40)).join(u'\n'); }
    int a(int n) { return int(caso.bounded(n)); }

    // Puts bytes on the line, as the port would hand them over.
    void linea(const QByteArray& byte) { ctx->link.BufferRicezione += QString::fromLatin1(byte); }

    // What the program wrote reaches the unit, which owes an answer to each whole frame. The
    // program writes whole frames only: the unit has them all once it took as many bytes.
    qint64 ricevuti() const
    {
        qint64 n = 0;
        for (const QByteArray& corpo : unit.received())
            n += corpo.size() + 2;
        return n;
    }
    void trasporto()
    {
        const qint64 atteso = ricevuti() + ctx->link.Telefono().bytesToWrite();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // closed windows go
        test::processUntil([&] { return ctx->link.Telefono().bytesToWrite() == 0 && ricevuti() >= atteso; }, [] {},
                           2000);
    }

    QByteArray rumore(int n)
    {
        static const char alfabeto[] = "\x02\x03rlowisxpDRLOWISX0123456789ABCDEFGok \x00\x7f\x80\xff";
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += alfabeto[a(int(sizeof alfabeto) - 1)];
        return out;
    }

    // A live frame: mostly whole and sound, sometimes garbled in place or of a length of its own.
    QByteArray datiVivi()
    {
        unit.live.longFrame = a(4) != 0;
        QByteArray f = unit.liveFrame();
        switch (rumorosita > 0 ? a(6) : 5) {
        case 0:
            for (int i = a(4) + 1; i > 0; --i)
                f[2 + a(int(f.size()) - 3)] = rumore(1)[0];
            break;
        case 1: f.insert(2 + a(int(f.size()) - 3), rumore(a(5) + 1)); break;
        case 2: f = f.left(a(int(f.size()) - 1) + 1); break;
        default: break;
        }
        return f;
    }

    // A well-formed answer to a request another program on the same terminal sent.
    QByteArray altroProgramma()
    {
        switch (a(4)) {
        case 0:
            bloccoEstraneo = true;
            return Stx + QByteArray("lo"[a(2)], 1) + unit.eeprom.mid(a(2048), 32).toHex().toUpper() + Etx;
        case 1: return Stx + QByteArray("x") + unit.identity.toHex().toUpper() + Etx;
        case 2: return Stx + QByteArray("iswr"[a(4)], 1) + "ok" + Etx;
        default: return Stx + QByteArray("r") + unit.liveMemory.mid(a(100), 2).toHex().toUpper() + Etx;
        }
    }

    // The unit's answer f as it reaches the program.
    QByteArray alterata(const QByteArray& f)
    {
        const QByteArray corpo = f.mid(1, f.size() - 2);
        switch (a(17)) {
        case 0: return f.left(a(int(f.size()) - 1) + 1);                              // cut short
        case 1: return Stx + corpo.left(a(int(corpo.size()))) + Etx;                    // cut, then ended
        case 2: return Stx + rumore(1) + corpo.mid(1) + Etx;                            // another letter
        case 3: {                                                                        // another request's
            static const char* altre[] = {"iok", "sok", "wok", "ino", "l0102", "o00", "x3031", "pe0"};
            return Stx + QByteArray(altre[a(8)]) + Etx;
        }
        case 4: return f + f;                                                            // repeated
        case 5: return datiVivi() + f + datiVivi();                                      // amid live data
        case 6: return corpo;                                                            // no delimiters
        case 7: return Stx + corpo + QByteArray("0123456789ABCDEF").repeated(a(4) + 1) + Etx;  // too long
        case 8: return Stx + corpo + QByteArray(MassimaAttesa + a(64), '7') + Etx;      // far too long
        case 9: {                                                                        // not hexadecimal
            QByteArray g = f;
            g[qsizetype(1 + a(int(corpo.size())))] = "G :\x00\x80\xff"[a(6)];
            return g;
        }
        case 10: return Stx + QByteArray("D12") + f;                                    // a broken frame before
        case 11: return rumore(a(20)) + f + rumore(a(20));                              // stray bytes around
        case 12: {                                                                       // bytes taken away
            const int da = 1 + a(int(f.size()) - 1);
            return f.left(da) + f.mid(da + 1 + a(8));
        }
        default: return f;
        }
    }

    // The next answer owed goes on the line: whole, cut in two, changed, or not at all.
    void consegno()
    {
        if (!resto.isEmpty()) {
            diario << "rest of a cut answer";
            linea(std::exchange(resto, {}));
            return;
        }
        if (dovute.empty())
            return;
        const QByteArray f = dovute.front();
        dovute.pop_front();
        // The line goes through quiet and noisy spells: a read of 64 blocks gets through some.
        static constexpr int unoSu[] = {0, 64, 8, 2};
        if (unoSu[rumorosita] == 0 || a(unoSu[rumorosita]) != 0) {
            diario << "clean " + QString::fromLatin1(f.mid(1, 1));
            linea(f);
            return;
        }
        if (a(12) == 0) {
            diario << "answer lost: " + QString::fromLatin1(f.mid(1, 12));
            return;
        }
        if (a(8) == 0 && f.size() > 2) {
            const int taglio = a(int(f.size()) - 1) + 1;
            resto = f.mid(taglio);
            diario << "answer cut in two: " + QString::fromLatin1(f.mid(1, 12));
            linea(f.left(taglio));
            return;
        }
        const QByteArray g = alterata(f);
        diario << "answer " + QString::fromLatin1(g.left(24).toPercentEncoding());
        linea(g);
    }

    // Time passes: the running wait ends (with answers still owed, a unit too slow for it).
    // What the unit still owed comes late, before anything else is asked, or never.
    void tempo()
    {
        // Answers still on their way: the reply time-out seldom comes first (a unit too slow for
        // it), the wait after a read's last block never (it waits long enough for any answer).
        const bool attesa = !dovute.empty() || !resto.isEmpty() || ContieneTrama(ctx->link.BufferRicezione);
        if (attesa && (ctx->link.FineLettura.isActive() || a(200) != 0))
            return;
        Link& l = ctx->link;
        if (LeggoIn* lettura = ctx->connessione.Finestra()) {
            auto* continua = lettura->findChild<QPushButton*>("Continua");
            if (continua && continua->isVisible()) {
                diario << "read window: Continua";
                continua->click();
                return;
            }
        }
        if (l.FineLettura.isActive()) {
            diario << "end of read wait";
            l.FineLettura_Timer();
        } else if (l.TimeOutComandi.isActive()) {
            diario << QStringLiteral("reply time-out of %1 after %2 ms, last sent %3")
                          .arg(l.OperazioneInCorso)
                          .arg(l.TimeOutComandi.interval())
                          .arg(QString::fromLatin1(QByteArray(l.ultimaRichiesta().toLatin1()).toPercentEncoding()));
            l.TimeOutComandi_Timer();
            trasporto();
            const bool tardi = a(2) == 0 && l.OperazioneInCorso == -1;
            if (tardi) {
                for (const QByteArray& f : dovute)
                    linea(alterata(f));
            }
            diario << (tardi ? "late answers come" : "late answers never come");
            dovute.clear();
            resto.clear();
        }
    }

    // Connected (read again), with the live-data watchdog out of the way: live frames come
    // only when the test sends them.
    bool connesso()
    {
        ctx->linkState.AttesaRiconnessione = true;
        return E2eFixture::connesso();
    }

    LeggoEEPROM* visoreAperto() const { return visore && visore->isVisible() ? visore.data() : nullptr; }

    void azioneVisore(bool inEditor)
    {
        LeggoEEPROM* v = visoreAperto();
        if (ctx->connessione.Finestra())
            return;  // the read window holds the program
        if (!v) {
            if (inEditor || w->findChild<LeggoEEPROM*>("LeggoEEPROM"))
                return;  // one still going away
            diario << "viewer opened";
            visore = aproVisore("KVARTO");
            EXPECT_TRUE(visore) << storia().toStdString();
            return;
        }
        if (inEditor)
            return;
        switch (a(6)) {
        case 0:
        case 1:
            if (!v->MenuP->isEnabled() || !v->MenuF[3]->isEnabled())
                break;  // the installer cannot reach it now
            diario << "viewer read";
            v->MenuF[3]->trigger();
            break;
        case 2:
            diario << "viewer closed";
            v->close();
            break;
        default:
            cella(*v);
            break;
        }
    }

    // A cell of a random page of a random memory saved in the cell editor, while the line goes
    // on as before (the editor may be taken away with the viewer).
    void cella(LeggoEEPROM& v)
    {
        if (!v.CartellaEE->isEnabled())
            return;  // its read runs
        v.Indirizzi->setCurrentIndex(a(2));
        v.CartellaEE->setCurrentIndex(a(12));
        const int posizione = a(64);
        // The viewer may go while its editor is open, taking this handler along: it only calls.
        v.AproModale = [this](QDialog& d) { editorAperto(d); };
        diario << QStringLiteral("cell editor: memory %1 page %2 cell %3")
                      .arg(v.Memoria())
                      .arg(v.Pagina())
                      .arg(posizione);
        v.AproModificaCella(posizione);
    }

    void editorAperto(QDialog& d)
    {
        QPointer<ModDati> editor(qobject_cast<ModDati*>(&d));
        for (int tentativo = 0; editor && editor->result() == 0 && tentativo < 3; ++tentativo) {
            const QString valore = QString::number(a(256));
            diario << "cell saved: " + valore;
            editor->Dato->setText(valore);
            editor->Salva_Click();
            for (int i = 0; i < 30 && editor && editor->result() == 0 && !editor->Salva->isEnabled(); ++i)
                passo(true);
        }
        if (editor && editor->result() == 0 && editor->Esci->isEnabled())
            editor->Esci->click();
    }

    // A read that ended well holds the unit's memory: no block filed twice, late or shifted.
    void controlloLetture(int codicePrima)
    {
        if (ctx->link.OperazioneInCorso != -1)
            return;
        // Replies carry no address: a block another program asked for, filling the place of an
        // answer that went missing, cannot be told from the unit's own.
        if (std::exchange(bloccoEstraneo, false) || codicePrima == -1)
            return;
        const auto intera = [](const QString& file) {
            ImmagineEEPROM i;
            return readImage(file, i) == ImageStatus::Ok;
        };
        if (codicePrima == Codice::LetturaVisoreEEPROM || codicePrima == Codice::LetturaVisoreEEPROMInterna) {
            if (intera(folder.file("FILEEEPROM.DAT"))) {
                EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072)) << storia().toStdString();
            }
        }
        if (codicePrima == Codice::LetturaIniziale || codicePrima == Codice::LetturaInizialeInterna) {
            if (QFileInfo::exists(folder.file(imagefiles::Interna))) {
                EXPECT_EQ(folder.read(imagefiles::Esterna) + folder.read(imagefiles::Interna),
                          records(0) + records(3072))
                    << storia().toStdString();
            }
        }
    }

    // One step: something on the line or from the installer, the port carried, one tick.
    void passo(bool inEditor)
    {
        const int prima = ctx->link.OperazioneInCorso;
        if (a(60) == 0) {
            rumorosita = a(4);
            diario << QStringLiteral("noise level %1").arg(rumorosita);
        }
        const int r = a(200);
        if (r < 110) {
            consegno();
        } else if (r < 130) {
            diario << "live frame";
            linea(datiVivi());
        } else if (r < 140 && rumorosita > 0) {
            diario << "stray bytes";
            linea(rumore(a(40) + 1));
        } else if (r < 145 && rumorosita > 0) {
            diario << "another program's answer";
            linea(altroProgramma());
        } else if (r < 160) {
            tempo();
        } else if (r < 161) {
            // The link starts over (a watchdog, a cable): the next live frame reads the unit again.
            diario << "awaiting a new connection";
            ctx->linkState.AttesaRiconnessione = true;
        } else {
            azioneVisore(inEditor);
        }
        trasporto();
        tick();
        trasporto();
        EXPECT_TRUE(ctx->link.OperazioneInCorso == -1 || CercoCodice(ctx->link.OperazioneInCorso))
            << ctx->link.OperazioneInCorso;
        controlloLetture(prima);
    }

    // The line clean again: every wait ends, and the viewer reads and writes the unit as ever.
    void lineaPulita()
    {
        Link& l = ctx->link;
        resto.clear();
        // Every operation ends through its own wait; one with no wait running would hang.
        for (int i = 0; i < 100 && l.OperazioneInCorso != -1; ++i) {
            dovute.clear();
            LeggoIn* lettura = ctx->connessione.Finestra();
            auto* continua = lettura ? lettura->findChild<QPushButton*>("Continua") : nullptr;
            if (l.FineLettura.isActive())
                l.FineLettura_Timer();
            else if (l.TimeOutComandi.isActive())
                l.TimeOutComandi_Timer();
            else if (continua && continua->isVisible())
                continua->click();
            else
                break;
            trasporto();
            tick();
        }
        ASSERT_EQ(l.OperazioneInCorso, -1) << storia().toStdString();
        unit.answerTap = nullptr;
        EXPECT_FALSE(isHourglass()) << storia().toStdString();
        if (l.BufferRicezione.size() > 0)
            l.SvuotoRicezione();  // what the noise left is not the unit's
        if (ctx->connessione.Finestra() || ctx->unit.TipoEEPROM != 0) {
            ASSERT_TRUE(connesso()) << storia().toStdString();
        }
        ctx->link.TimeOutDati.stop();
        ctx->linkState.FlussoDatiAttivo = false;
        if (!visoreAperto()) {
            ASSERT_TRUE(runUntil([&] { return !w->findChild<LeggoEEPROM*>("LeggoEEPROM"); }));
            visore = aproVisore("KVARTO");
            ASSERT_TRUE(visore);
        }
        visore->MenuF[3]->trigger();
        ASSERT_TRUE(runUntil([&] { return l.OperazioneInCorso == -1 && visore->CartellaEE->isEnabled(); }, 30000));
        EXPECT_EQ(folder.read("FILEEEPROM.DAT"), records(0) + records(3072));
        EXPECT_TRUE(visore->EEPROMDaCentralina);
        visore->Indirizzi->setCurrentIndex(1);
        visore->CartellaEE->setCurrentIndex(0);
        visore->AproModale = [&](QDialog& d) {
            auto& editor = dynamic_cast<ModDati&>(d);
            editor.Dato->setText("77");
            editor.Salva_Click();
            runUntil([&] { return editor.result() != 0; }, 5000);
        };
        visore->AproModificaCella(5);
        EXPECT_EQ(quint8(unit.eeprom[3077]), 77);
        EXPECT_EQ(visore->Casella(5)->text(), "77");
    }
};

// A cell write is taken only by its own memory's answer: an "ok" of the other memory's letter
// answers some other request, and the write stays unanswered until its time-out.
TEST_F(E2eViewerLineNoise, ACellWriteIsTakenOnlyByItsOwnMemorysAnswer)
{
    ASSERT_TRUE(connesso());
    visore = aproVisore("KVARTO");
    ASSERT_TRUE(visore);
    const struct {
        int memoria;  // 0 external ("I"), 1 internal ("S")
        const char* risposta;
        bool presa;
    } casi[] = {{1, "sok", true}, {1, "iok", false}, {0, "iok", true}, {0, "sok", false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        // Read afresh: the write before left the unit unread.
        unit.answerTap = nullptr;
        visore->MenuF[3]->trigger();
        ASSERT_TRUE(runUntil([&] { return ctx->link.OperazioneInCorso == -1 && visore->CartellaEE->isEnabled(); }));
        visore->Indirizzi->setCurrentIndex(c.memoria);
        const QString prima = visore->Casella(7)->text();
        const QString nuovo = prima == "9" ? "8" : "9";
        unit.answerTap = [&](const QByteArray&) { linea(Stx + QByteArray(c.risposta) + Etx); };
        visore->AproModale = [&](QDialog& d) {
            auto& editor = dynamic_cast<ModDati&>(d);
            editor.Dato->setText(nuovo);
            const int inviati = int(unit.received().size());
            editor.Salva_Click();
            ASSERT_TRUE(runUntil([&] { return unit.received().size() > inviati && !ContieneTrama(ctx->link.BufferRicezione); }));
            if (editor.result() == 0)
                ctx->link.TimeOutComandi_Timer();
            if (editor.result() == 0)
                editor.Esci->click();
        };
        visore->AproModificaCella(7);
        // An answer of the other memory leaves the write unanswered: it may have been carried
        // out, so the viewer shows none of the unit's memory until it reads it again.
        EXPECT_EQ(visore->Casella(7)->text(), c.presa ? nuovo : QString());
        EXPECT_EQ(visore->Segnalazione->text().isEmpty(), c.presa);
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    }
    visore->close();
}

TEST_F(E2eViewerLineNoise, ForeignBytesOnTheLineNeverCrashTheViewerOrLeaveItStuck)
{
    for (const quint32 seme : {1u, 2u, 3u}) {
        SCOPED_TRACE(seme);
        caso.seed(seme);
        diario.clear();
        rumorosita = 0;
        unit.answerTap = nullptr;
        ASSERT_TRUE(connesso());
        unit.answerTap = [this](const QByteArray& f) { dovute.push_back(f); };
        for (int i = 0; i < 1500; ++i)
            passo(false);
        lineaPulita();
        if (visore)
            visore->close();
    }
}

} // namespace
} // namespace torvex
