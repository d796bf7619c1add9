// Every window that stores into the unit's EEPROM, with its store ended other than by "ok" or
// "ko" (the reply lost, the reply or its letter damaged on the line, the window closed while it
// waits): the unit may hold what was sent, so the program's copies of its memory are no longer
// taken for the unit's, nothing the program believed is put back on leaving, the unit is read
// again once the window is closed (and not before), and the service viewer's next cell sends no
// byte from before.
#include "E2eFixture.h"

#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "core/MessageBox.h"
#include "core/Profile.h"
#include "eeprom/LeggoEEPROM.h"
#include "eeprom/ModDati.h"
#include "settings/Imposta.h"
#include "tuning/MessaL1.h"
#include "tuning/MessaP.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace torvex {
namespace {

enum class Tipo { Pagina, MappaBase, Impostazioni, Taratura };
// How the store ends: its reply lost (given up by the time-out), its reply damaged on the line
// (the row's `risposta`), or the window closed by its close box while the reply is awaited.
enum class Fine { Persa, Danneggiata, Chiusa };

struct Scrivente {
    const char* nome;
    Tipo tipo;
    const char* voce;  // the menu item that opens the window
    // The first byte of the internal EEPROM the window's "S" frame writes (its first one at that
    // address, whose reply the row changes; the frames before it are answered). The stored
    // byte after it is made to differ from what the window sends, so a copy that missed the
    // write holds another byte than the unit there.
    int indirizzo;
    bool eseguita = true;  // the unit carries the frame out (only its reply is lost)
    Fine fine = Fine::Persa;
    // What reaches the program in place of a damaged reply: the "ok" changed ("soj"), or its
    // letter changed into one the window takes for other frames ("iok", "wok").
    const char* risposta = "soj";
};

void PrintTo(const Scrivente& s, std::ostream* os)
{
    *os << s.nome;
}

struct E2eScritturaSenzaRisposta : test::E2eFixture, ::testing::WithParamInterface<Scrivente> {
    E2eScritturaSenzaRisposta() { edition = QStringLiteral("VXA"); }

    int byteUnita(int indirizzo) const { return quint8(unit.eeprom[indirizzo]); }
    bool libero() { return runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 5000); }

    // Every question answered Yes, as the installer who puts the stored values back.
    void rispondoSi()
    {
        ctx->messageBox.setSostituto([this](const QString& testo, int codice, const QString& titolo, int) {
            boxes << QString::number(codice) + "|" + titolo + "|" + testo;
            return (codice & 15) == PulsantiSiNo ? int(RispostaSi) : int(RispostaOK);
        });
    }

    // The store ended without "ok" or "ko" as the row says, the window left. `tempo` is where
    // the frames sent after the store's end begin.
    void memorizzoELascio(QWidget* finestra, QPushButton* memorizza, const std::function<void()>& esco,
                          qsizetype& tempo)
    {
        const Scrivente& s = GetParam();
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        unit.loseNextAnswerTo("S" + QByteArray::number(s.indirizzo), s.eseguita,
                              s.fine == Fine::Danneggiata ? QByteArray(s.risposta) : QByteArray());
        memorizza->click();
        ASSERT_TRUE(runUntil([&] { return !unit.lostFrame.isEmpty(); }, 10000)) << "no store went out";
        if (s.fine != Fine::Danneggiata)
            settle(50);
        tempo = unit.received().size();
        if (s.fine == Fine::Chiusa) {
            QCloseEvent chiusura;  // the close box, as the window system delivers it
            QCoreApplication::sendEvent(finestra->windowHandle(), &chiusura);
        } else {
            if (s.fine == Fine::Persa)
                ctx->link.TimeOutComandi_Timer();
            ASSERT_TRUE(libero());
            // Not read again while the window that wrote is open: its text would go unseen.
            ASSERT_TRUE(oneFrame());
            ctx->link.TimeOutDati.stop();
            ctx->linkState.FlussoDatiAttivo = false;
            EXPECT_FALSE(ctx->connessione.Finestra()) << "the unit is read again under the window that wrote";
            ASSERT_TRUE(finestra->isVisible());
            esco();
        }
        // Whatever leaving sends goes out and is answered. A window closed while it waits ends
        // its operation as it goes, once its run has returned.
        ASSERT_TRUE(runUntil(
            [&] { return !finestra->isVisible() && (s.fine == Fine::Chiusa || ctx->link.OperazioneInCorso == -1); },
            5000));
    }
};

TEST_P(E2eScritturaSenzaRisposta, NoCopyOfTheUnitsMemoryNorBeliefOutlivesTheLostReply)
{
    const Scrivente& s = GetParam();
    unit.fillInstalledImage();
    const int a = s.indirizzo;
    // The unit's stored byte differs from what its working memory (or the window) sends.
    unit.eeprom[a + 1] = char(byteUnita(a + 1) ^ 0x01);
    const int prima = byteUnita(a + 1);
    if (s.tipo == Tipo::Taratura)
        unit.live.status4 = '1';  // a calibration may start
    ASSERT_TRUE(connesso());
    rispondoSi();

    qsizetype tempo = -1;
    const auto modale = [&](const std::function<void(QWidget*)>& corpo) {
        test::onNextModal([&, corpo](QWidget* m) {
            corpo(m);
            if (m->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                qobject_cast<QDialog*>(m)->done(QDialog::Rejected);
            }
        });
        w->findChild<QAction*>(QString::fromLatin1(s.voce))->trigger();
    };
    switch (s.tipo) {
    case Tipo::Pagina:
        modale([&](QWidget* m) {
            auto* f = qobject_cast<MessaP*>(m);
            ASSERT_TRUE(f);
            // Putting the stored values back (F2), then leaving with every question answered Yes.
            memorizzoELascio(f, f->InMemor(), [&] {
                f->Applica(1)->click();
                EXPECT_EQ(f->Segnalazione()->text(), ctx->settings.LeggoTesto("MessaP", "SALVATI_IGNOTI"));
                f->Esci()->click();
            }, tempo);
        });
        break;
    case Tipo::MappaBase:
        modale([&](QWidget* m) {
            auto* f = qobject_cast<MessaL1*>(m);
            ASSERT_TRUE(f);
            ASSERT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            f->Modifica(0)->click();  // the edit state, where the map is stored
            // The last rpm point, which goes to the internal EEPROM, lowered a little.
            for (CasellaMappa* c : f->findChildren<CasellaMappa*>()) {
                if (c->TipoCasella() == CasellaMappa::Tipo::Giri && c->Indice() == 15) {
                    c->setText(QString::number(c->text().trimmed().toInt() - 50));
                    c->setModified(true);
                }
            }
            memorizzoELascio(f, f->Memorizza(), [&] { f->Esci()->click(); }, tempo);
        });
        break;
    case Tipo::Impostazioni:
        modale([&](QWidget* m) {
            auto* f = qobject_cast<Imposta*>(m);
            ASSERT_TRUE(f);
            memorizzoELascio(f, f->InMemor(), [&] { f->Esci()->click(); }, tempo);
        });
        break;
    case Tipo::Taratura: {
        ASSERT_TRUE(oneFrame());  // the status that allows a calibration
        w->findChild<QAction*>(QString::fromLatin1(s.voce))->trigger();
        AutoTar* f = ctx->calibrazione.Finestra();
        ASSERT_TRUE(f);
        ASSERT_TRUE(runUntil([&] { return !unit.received().isEmpty() && unit.received().last() == "W01270001FF"; }));
        // The set-up window is shown without blocking: its store is its own even while the
        // installer works in the main window.
        QApplication::setActiveWindow(w.get());
        const std::array<QComboBox*, 7> liste{f->TipoS, f->DirInv, f->Assorb, f->TTPS, f->AutoAdatt, f->Fonica, f->CompP1};
        for (QComboBox* l : liste)
            l->setCurrentIndex(0);
        f->SogliaFG->setText("6200");
        memorizzoELascio(f, f->Conferma[0], [&] { f->Esci_Click(0); }, tempo);
        ASSERT_TRUE(runUntil([&] { return ctx->calibrazione.Finestra() == nullptr; }));
        break;
    }
    }
    ASSERT_GE(tempo, 0);
    ASSERT_EQ(unit.lostFrame.left(5), "S" + QByteArray::number(a)) << unit.lostFrame.toStdString();
    if (s.eseguita) {
        ASSERT_NE(byteUnita(a + 1), prima) << "the store changes the byte the copies hold";
    } else {
        ASSERT_EQ(byteUnita(a + 1), prima);
    }
    const int tenuto = byteUnita(a + 1);

    // Leaving wrote nothing: no value the window believed stored went back.
    for (const QString& t : sentFrom(tempo)) {
        const QChar l = t.at(0);
        EXPECT_TRUE((l != u'W' && l != u'I' && l != u'S') || t == "W0127000100") << t.toStdString();
    }
    // The window gone, the next live frame reads the unit again.
    unit.sendLiveFrame();
    EXPECT_TRUE(connected(8000)) << "the unit was not read again";
    ctx->link.TimeOutDati.stop();
    ctx->linkState.FlussoDatiAttivo = false;

    // The viewer opened now shows the unit's byte, and its cell before it goes out with it.
    writeProfileString(folder.file("CONFEE.INI"), "CONFIG", "NByte_" + QString::number(a), "0");
    writeProfileString(folder.file("CONFEE.INI"), "CONFIG", "NByte_" + QString::number(a + 1), "0");
    LeggoEEPROM* v = aproVisore("KVARTO");
    ASSERT_TRUE(v);
    const int pagina = (a - 3072) / celle::Posizioni;
    v->CartellaEE->setCurrentIndex(pagina);
    const int posizione = (a - 3072) % celle::Posizioni;
    ASSERT_LT(posizione + 1, celle::Posizioni);
    EXPECT_EQ(v->Casella(posizione + 1)->text().trimmed(), QString::number(tenuto));
    const int nuovo = byteUnita(a) ^ 0x5A;
    v->AproModale = [&](QDialog& d) {
        auto& editor = dynamic_cast<ModDati&>(d);
        editor.Dato->setText(QString::number(nuovo));
        editor.Salva_Click();
        runUntil([&] { return editor.result() != 0 || ctx->link.OperazioneInCorso == -1; }, 5000);
    };
    v->AproModificaCella(posizione);
    EXPECT_EQ(byteUnita(a), nuovo);
    EXPECT_EQ(byteUnita(a + 1), tenuto) << "the viewer sent a byte from before the store";
    v->close();
}

INSTANTIATE_TEST_SUITE_P(
    Finestre, E2eScritturaSenzaRisposta,
    ::testing::Values(Scrivente{"OverRevs", Tipo::Pagina, "MenuPunto_4", 3150},
                      Scrivente{"OverRevsNeitherCarriedOutNorAnswered", Tipo::Pagina, "MenuPunto_4", 3150, false},
                      Scrivente{"Lambda", Tipo::Pagina, "MenuPunto_0", 3352},
                      Scrivente{"CutOff", Tipo::Pagina, "MenuPunto_1", 3138},
                      Scrivente{"Idle", Tipo::Pagina, "MenuPunto_2", 3136},
                      Scrivente{"FullLoad", Tipo::Pagina, "MenuPunto_3", 3142},
                      Scrivente{"Transients", Tipo::Pagina, "MenuPunto_6", 3598},
                      Scrivente{"Releases", Tipo::Pagina, "MenuPunto_7", 3726},
                      Scrivente{"ControlSpeed", Tipo::Pagina, "MenuPunto_9", 3158},
                      Scrivente{"Stoichiometry", Tipo::Pagina, "MenuPunto_10", 3172},
                      Scrivente{"SelfAdaptation1", Tipo::Pagina, "MenuAutoA_0", 3842},
                      Scrivente{"SelfAdaptation2", Tipo::Pagina, "MenuAutoA_1", 3842},
                      Scrivente{"SelfAdaptationIdle", Tipo::Pagina, "MenuAutoA_2", 3840},
                      Scrivente{"BaseMap", Tipo::MappaBase, "MenuPunto_14", 3150},
                      Scrivente{"Changeover", Tipo::Impostazioni, "MenuImp_6", 3082},
                      Scrivente{"TankLevel", Tipo::Impostazioni, "MenuImp_7", 3184},
                      Scrivente{"LambdaEmulation", Tipo::Impostazioni, "MenuImp_8", 3084},
                      Scrivente{"BaseMapConfiguration", Tipo::Impostazioni, "MenuImp_10", 3290},
                      Scrivente{"FullLoadInhibition", Tipo::Impostazioni, "MenuImp_11", 3180},
                      Scrivente{"Faults", Tipo::Impostazioni, "MenuImp_12", 3936},
                      Scrivente{"LedFunction", Tipo::Impostazioni, "MenuImp_14", 3324},
                      Scrivente{"CalibrationSetUp", Tipo::Taratura, "MenuImp_0", 3074},
                      Scrivente{"OverRevsReplyDamaged", Tipo::Pagina, "MenuPunto_4", 3150, true, Fine::Danneggiata},
                      Scrivente{"BaseMapReplyDamaged", Tipo::MappaBase, "MenuPunto_14", 3150, true, Fine::Danneggiata},
                      Scrivente{"LedFunctionReplyDamaged", Tipo::Impostazioni, "MenuImp_14", 3324, true,
                                Fine::Danneggiata},
                      Scrivente{"CalibrationSetUpReplyDamaged", Tipo::Taratura, "MenuImp_0", 3074, true,
                                Fine::Danneggiata},
                      // The window takes "s", "i" and "w" replies, for the frames of every edition.
                      Scrivente{"CalibrationSetUpReplyLetterDamaged", Tipo::Taratura, "MenuImp_0", 3074, true,
                                Fine::Danneggiata, "wok"},
                      // The third frame of the store, after two answered "ok".
                      Scrivente{"ChangeoverLaterReplyLetterDamaged", Tipo::Impostazioni, "MenuImp_6", 3146, true,
                                Fine::Danneggiata, "iok"},
                      Scrivente{"ChangeoverClosedWhileWaiting", Tipo::Impostazioni, "MenuImp_6", 3082, true,
                                Fine::Chiusa},
                      Scrivente{"LedFunctionClosedWhileWaiting", Tipo::Impostazioni, "MenuImp_14", 3324, true,
                                Fine::Chiusa}),
    [](const ::testing::TestParamInfo<Scrivente>& info) { return std::string(info.param.nome); });

} // namespace
} // namespace torvex
