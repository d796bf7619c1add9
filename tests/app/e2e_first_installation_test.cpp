// The whole program through the last stations of a first installation with a simulated
// unit: the base map chosen by displacement and written into the unit's live memory, the
// settings window walked page by page into the working base map, the first acquisition that
// programs it, and the resumption of an interrupted installation from the unit's file.
#include "E2eFixture.h"

#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "calibration/FinestreInstallazione.h"
#include "calibration/Installazione.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "eeprom/InEEPROM.h"
#include "model/ImageFile.h"
#include "settings/Imposta.h"
#include "support/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace torvex {
namespace {

// A base map: rpm zones 500, 1000 ... 7000 in records 1 and 2, every other byte from a
// pattern that differs from record to record.
QByteArray MappaProva()
{
    QByteArray testo;
    for (int r = 1; r <= 128; ++r) {
        QByteArray riga;
        for (int i = 0; i < 16; ++i) {
            int b = (r * 5 + i * 11) & 0xFF;
            if (r <= 2 && i % 2 == 0)
                b = ((500 * ((r - 1) * 8 + i / 2 + 1)) >> 8) & 0xFF;
            else if (r <= 2)
                b = (500 * ((r - 1) * 8 + i / 2 + 1)) & 0xFF;
            riga += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        }
        testo += riga + "\r\n";
    }
    return testo;
}

// A resume file that rebuilds a whole installation up to its base map: every value of the
// vocabulary once (TPS(4) 900), then the live-memory writes `trame`.
QByteArray RipresaCompleta(const QByteArray& trame = "W0100000105\r\nW010100020A0B\r\n")
{
    QByteArray t = "*DIVGIRI_10=10\r\n*DIVGIRI_1000=1000\r\n*SogliaFG.Dato=6000\r\n*RuotaFonica.Dato=1\r\n"
                   "*P1.Dato=0\r\n";
    const std::pair<const char*, int> serie[] = {{"Sonda_Lambda", 5}, {"TPS", 6},      {"MAP", 2},
                                                 {"Altri_MAP", 4},    {"Altri_TPS", 3}, {"Altri_Lambda", 6}};
    for (const auto& [nome, n] : serie) {
        for (int i = 0; i < n; ++i) {
            const QByteArray valore = qstrcmp(nome, "TPS") == 0 && i == 4 ? "900" : "1";
            t += QByteArray("*") + nome + "(" + QByteArray::number(i) + ").Dato=" + valore + "\r\n";
        }
    }
    for (int i = 0; i < 8; ++i)
        t += "*ZoneMAP(" + QByteArray::number(i) + ")=" + QByteArray::number(100 * (i + 1)) + "\r\n";
    for (int i = 0; i < 16; ++i)
        t += "*Memoria.RPMZone(" + QByteArray::number(i) + ").Dato(0)=" + QByteArray::number(500 * (i + 1)) + "\r\n";
    for (int c = 0; c < 16; c += 2)
        for (const char* campo : {"Originale", "Acquisito"})
            t += "#MappaReset(" + QByteArray::number(c) + ")." + campo + "=" + QByteArray(32, '6') + "\r\n";
    return t + trame;
}

struct E2eInstallazione : test::E2eFixture {
    void SetUp() override
    {
        test::E2eFixture::SetUp();
        // These tests follow the first acquisition to its own Esci: the base-map acquisition
        // the program opens once the unit is programmed has its own tests.
        if (ctx)
            inst().Agganci.AproAcquisizioneMappa = nullptr;
    }
    QString testo(const char* sezione, const char* chiave) const
    {
        return ctx->settings.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
    bool libero() { return runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 10000); }
    InstallazioneGuidata& inst() { return ctx->installazione; }
    test::Required<Cilindrata> cilindrata() { return {inst().FinestraCilindrata(), "the displacement window"}; }
    test::Required<PrimaAcq> primaAcq() { return {inst().FinestraPrimaAcq(), "the first acquisition window"}; }
    test::Required<ProseguoAcq> proseguoAcq() { return {inst().FinestraProseguoAcq(), "the acquisition window"}; }
    Imposta* impostazioni() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* i = qobject_cast<Imposta*>(w); i && i->isVisible())
                return i;
        return nullptr;
    }
    // The working base map's record r (1 to 128), 32 digits.
    QString record(int r) const
    {
        return QString::fromLatin1(folder.read("MAPPAB.MPP").mid((r - 1) * 34, 32));
    }

    // A blank unit connected, asking for no calibration, then at the base-map station.
    void bianca()
    {
        unit.eeprom[3072] = char(0xFF);
        unit.live.status1 = '0';
        unit.sendLiveFrame();
        ASSERT_TRUE(connected());
        ASSERT_FALSE(ctx->unit.EEPROMProgrammata);
    }
    void allaCilindrata()
    {
        bianca();
        ctx->Tarature.SogliaFG.Dato = 6000;
        ctx->Tarature.TPS[4].Dato = 850;
        ctx->linkState.ModoAcquisizione = 4;
        inst().AproCilindrata();
        ASSERT_TRUE(cilindrata());
    }
    void scelgo(const QString& nome)
    {
        QListWidget* lista = cilindrata()->ListaMappe;
        const auto trovati = lista->findItems(nome, Qt::MatchExactly);
        ASSERT_EQ(trovati.size(), 1) << nome.toStdString();
        lista->setCurrentItem(trovati.front());
    }

    // Every box of the guided page at a value its check takes.
    void compilo(Imposta& f)
    {
        const int pagina = f.FunzioneScelta();
        for (int r = 0; r < 13; ++r)
            if (QComboBox* c = f.Lista(r))
                c->setCurrentIndex(0);
        if (pagina == 0) {
            for (int r = 1; r <= 10; ++r)
                if (QLineEdit* e = f.Casella(r))
                    e->setText(QString::number(ctx->Memoria.Commutazione[r].LimiteMin));
        } else if (pagina == 1) {
            const int valori[7] = {10, 60, 20, 30, 40, 50, 70};
            for (int r = 0; r < 7; ++r)
                f.Casella(r)->setText(QString::number(valori[r]));
        } else {
            f.Casella(1)->setText("50");
        }
    }
};

TEST_F(E2eInstallazione, TheMapListShowsOnlyBaseMapsAndRefusesMalformedOnes)
{
    const QByteArray buona = MappaProva();
    QByteArray nonEsadecimale = buona;
    nonEsadecimale[40] = 'G';
    folder.write("MAPPE_CILINDRATE/A.QVB", buona);
    folder.write("MAPPE_CILINDRATE/b.QVB", buona);
    folder.write("MAPPE_CILINDRATE/c.txt", buona);
    folder.write("MAPPE_CILINDRATE/corta.QVB", buona.left(4351));
    folder.write("MAPPE_CILINDRATE/lunga.QVB", buona + "0");
    folder.write("MAPPE_CILINDRATE/rotta.QVB", nonEsadecimale);
    allaCilindrata();
    Cilindrata& f = *cilindrata();
    QStringList nomi;
    for (int i = 0; i < f.ListaMappe->count(); ++i)
        nomi << f.ListaMappe->item(i)->text();
    EXPECT_EQ(nomi, QStringList({"A", "b", "corta", "lunga", "rotta"}));

    const qsizetype prima = unit.received().size();
    for (const char* nome : {"corta", "lunga", "rotta"}) {
        ScopedBeepCounter beep;
        scelgo(QString::fromLatin1(nome));
        f.Avanti->click();
        EXPECT_EQ(beep.count(), 1) << nome;
        EXPECT_EQ(f.Segnalazione->text(), testo("Cilindrata", "SEGNALAZIONE_1")) << nome;
        EXPECT_FALSE(folder.exists("MAPPAB.MPP")) << nome;
    }
    settle(50);
    EXPECT_EQ(sentFrom(prima), QStringList());
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 4);

    // Closing it by its frame cancels the run: the main window is never left disabled.
    f.close();
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_EQ(cilindrata(), nullptr);
    EXPECT_TRUE(w->isEnabled());
}

// A fresh program folder has no base maps: the window says so and where they go, from the
// start and again when Avanti can only beep.
TEST_F(E2eInstallazione, WithNoBaseMapsInstalledTheWindowSaysWhereTheyGo)
{
    bianca();
    const QString cartella = QDir::toNativeSeparators(folder.file("MAPPE_CILINDRATE"));
    for (const bool conCartella : {false, true}) {
        SCOPED_TRACE(conCartella ? "a folder with no map file" : "no folder");
        if (conCartella)
            folder.write("MAPPE_CILINDRATE/leggimi.txt", "maps go here");
        ctx->linkState.ModoAcquisizione = 4;
        inst().AproCilindrata();
        Cilindrata& f = *cilindrata();
        ASSERT_EQ(f.ListaMappe->count(), 0);
        const QString atteso = testo("Cilindrata", "NESSUNA_MAPPA").replace("%1", cartella);
        EXPECT_EQ(f.Segnalazione->text(), atteso);
        EXPECT_TRUE(atteso.contains(cartella));
        const qsizetype prima = unit.received().size();
        ScopedBeepCounter beep;
        QTest::keyClick(&f, Qt::Key_F2);
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(f.Segnalazione->text(), atteso);
        // Set again on the open window, the text with its folder is shown whole.
        QCoreApplication::processEvents();
        EXPECT_GE(f.Segnalazione->height(), f.Segnalazione->heightForWidth(f.Segnalazione->width()));
        settle(50);
        EXPECT_EQ(sentFrom(prima), QStringList());
        f.Annulla->click();
        ASSERT_EQ(cilindrata(), nullptr);
    }
}

// Map files copied from another PC may spell their extension in any case: the list shows
// them, so choosing one must open that very file.
TEST_F(E2eInstallazione, AListedMapWhoseExtensionHasMixedCaseIsTaken)
{
    folder.write("MAPPE_CILINDRATE/A.Qvb", MappaProva());
    allaCilindrata();
    scelgo("A");
    Cilindrata& f = *cilindrata();
    f.Avanti->click();
    EXPECT_EQ(f.Segnalazione->text().toStdString(), "");
    EXPECT_EQ(folder.read("MAPPAB.MPP").left(34).mid(8), MappaProva().left(34).mid(8));
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
}

// The list shows each file by its own name, which may differ from another's only in case or
// keep the blanks before its extension: the name chosen opens the file it was listed from,
// never another map (whose base map would go to the unit), and is never refused.
struct E2eMappaScelta : E2eInstallazione, ::testing::WithParamInterface<std::pair<const char*, char>> {};

TEST_P(E2eMappaScelta, AListedMapOpensTheFileItWasListedFrom)
{
    // Record 5 tells the maps apart.
    const auto mappa = [](char segno) {
        QByteArray m = MappaProva();
        m[4 * 34] = segno;
        return m;
    };
    folder.write("MAPPE_CILINDRATE/FIAT.qvb", mappa('1'));
    folder.write("MAPPE_CILINDRATE/fiat.Qvb", mappa('2'));
    folder.write("MAPPE_CILINDRATE/Fiat.QVB", mappa('3'));
    folder.write("MAPPE_CILINDRATE/Opel .QVB", mappa('4'));
    const auto [nome, segno] = GetParam();
    allaCilindrata();
    scelgo(QString::fromLatin1(nome));
    Cilindrata& f = *cilindrata();
    f.Avanti->click();
    EXPECT_EQ(f.Segnalazione->text().toStdString(), "");
    EXPECT_EQ(folder.read("MAPPAB.MPP").mid(4 * 34, 32), mappa(segno).mid(4 * 34, 32));
}

INSTANTIATE_TEST_SUITE_P(Nomi, E2eMappaScelta,
                         ::testing::Values(std::pair{"FIAT", '1'}, std::pair{"fiat", '2'}, std::pair{"Fiat", '3'},
                                           std::pair{"Opel ", '4'}));

TEST_F(E2eInstallazione, ABaseMapGoesThroughTheSettingsPagesIntoTheUnitsMemories)
{
    folder.write("MAPPE_CILINDRATE/A.QVB", MappaProva());
    folder.write("1234567_3.AMP", "$1,1=100\r\n");
    allaCilindrata();
    scelgo("A");
    ctx->resolution.Risoluzione10Bit = true;
    const qsizetype prima = unit.received().size();
    cilindrata()->Avanti->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    // The unit keeps its own copy of the map, for a resume of this installation only.
    EXPECT_EQ(folder.read("1234567_3.MPP"), folder.read("MAPPAB.MPP"));

    // The map adapted to the vehicle, then its nineteen live-memory writes.
    EXPECT_EQ(record(69).mid(24, 8), "157C1770");
    EXPECT_EQ(record(1).mid(4, 4), "0320");
    const QStringList trame = sentFrom(prima);
    ASSERT_EQ(trame.size(), 19);
    EXPECT_EQ(trame.front(), "W02170002" + record(1).left(4));
    EXPECT_EQ(trame[1], "W10240014" + record(1).mid(4));
    EXPECT_EQ(trame.last(), "W01280003" + record(71).mid(8, 2) + record(71).mid(12, 2) + record(71).mid(10, 2));
    for (const QString& t : trame)
        EXPECT_TRUE(t.startsWith(u'W')) << t.toStdString();
    EXPECT_EQ(cilindrata(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 6);
    EXPECT_TRUE(ctx->calibrazione.PrimaInstallazione);
    EXPECT_FALSE(w->isEnabled());
    // Zones above the threshold are the threshold in the model (7000 and 6500 here).
    EXPECT_EQ(ctx->Memoria.RPMZone[13].Dato[0].trimmed(), "6000");

    // The settings window in first-installation mode: three pages, then the map written.
    Imposta* f = impostazioni();
    EXPECT_TRUE(f->Avanti()->isVisible());
    EXPECT_TRUE(f->Annulla()->isVisible());
    EXPECT_FALSE(f->Esci()->isVisible());
    for (int pagina = 0; pagina < 3; ++pagina) {
        ASSERT_EQ(f->FunzioneScelta(), pagina);
        EXPECT_EQ(f->windowTitle(), TolgoAmpersand(w->MenuImp[6 + pagina]->text()));
        compilo(*f);
        QTest::keyClick(f, Qt::Key_F4);
        EXPECT_EQ(f->Segnalazione()->text().toStdString(), "") << pagina;
    }
    ASSERT_TRUE(runUntil([&] { return impostazioni() == nullptr && primaAcq(); }));
    EXPECT_EQ(record(65).left(4), "0000");
    EXPECT_EQ(record(72).left(28), "000A003C0014001E002800320046");
    // The first emulation pair split at 50 % keeps its period.
    const QString coppia = record(121).mid(4, 8);
    const QString originale = QString::fromLatin1(MappaProva().mid(120 * 34 + 4, 8));
    const int primo = ConvertoHex(coppia.left(4)), secondo = ConvertoHex(coppia.mid(4));
    EXPECT_EQ(primo + secondo, ConvertoHex(originale.left(4)) + ConvertoHex(originale.mid(4)));
    EXPECT_LE(std::abs(primo - secondo), 1);

    // The first acquisition: 92 frames, the marker last.
    PrimaAcq& p = *primaAcq();
    const qsizetype inizio = unit.received().size();
    p.Salva->click();
    ASSERT_TRUE(runUntil([&] { return p.Esci->isEnabled(); }, 30000));
    const QStringList blocchi = sentFrom(inizio);
    ASSERT_EQ(blocchi.size(), 92);
    EXPECT_EQ(blocchi.front(), "S30740014" + record(65).mid(4));
    EXPECT_EQ(blocchi[58], "S40000016" + record(123));
    EXPECT_EQ(blocchi[59], "I00000016" + record(1));
    EXPECT_EQ(blocchi.last(), "S307200020000");
    const QByteArray mappa = folder.read("MAPPAB.MPP");
    for (int r = 1; r <= 123; ++r) {
        if (r > 32 && r < 65)
            continue;
        const int indirizzo = r <= 64 ? (r - 1) * 16 : 3072 + (r - 65) * 16;
        EXPECT_EQ(unit.eeprom.mid(indirizzo, 16).toHex().toUpper(), mappa.mid((r - 1) * 34, 32)) << r;
    }
    EXPECT_FALSE(folder.exists("1234567_3.AMP"));
    EXPECT_FALSE(folder.exists("1234567_3.MPP"));
    EXPECT_EQ(p.Segnalazione->text(), testo("PrimaAcq", "SEGNALAZIONE_1"));
    EXPECT_FALSE(p.Annulla->isVisible());
    EXPECT_FALSE(p.Salva->isEnabled());

    // Esc leaves: the run ends and the unit is read again on the next frame.
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(primaAcq(), nullptr);
}

// With 8-bit inputs the changeover TPS threshold still stands on the station in the unit's own
// 0..1023 scale, as the calibration gave it and as it goes into the map: it is checked in that
// scale, so the calibrated value passes and reaches the map unchanged.
TEST_F(E2eInstallazione, WithEightBitInputsTheCalibratedTpsThresholdPassesAndGoesIntoTheMapAsItIs)
{
    folder.write("MAPPE_CILINDRATE/A.QVB", MappaProva());
    allaCilindrata();
    ctx->resolution.Risoluzione10Bit = false;
    ctx->Tarature.Altri_TPS[2].Dato = 612;
    scelgo("A");
    cilindrata()->Avanti->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    Imposta* f = impostazioni();
    EXPECT_EQ(f->Casella(1)->text().trimmed(), QStringLiteral("612"));
    EXPECT_EQ(f->Casella(1)->toolTip(), QStringLiteral("0 - 1023")) << "the range of the box's own scale";
    compilo(*f);
    f->Casella(1)->setText(QStringLiteral("612"));
    QTest::keyClick(f, Qt::Key_F4);
    ASSERT_EQ(f->FunzioneScelta(), 1) << f->Segnalazione()->text().toStdString();
    for (int pagina = 1; pagina < 3; ++pagina) {
        compilo(*f);
        QTest::keyClick(f, Qt::Key_F4);
    }
    ASSERT_TRUE(runUntil([&] { return impostazioni() == nullptr && primaAcq(); }));
    EXPECT_EQ(record(66).mid(16, 4), "0264");
}

// Boxes the installer leaves as they were filled in go into the map with the unit's raw values,
// not rebuilt from their rounded text (8-bit inputs: the tank values are shown on 0..255).
TEST_F(E2eInstallazione, UntouchedBoxesGoIntoTheMapWithTheirRawValues)
{
    const struct {
        int indirizzo;
        QByteArray grezzo;
    } casi[] = {
        {3200, "0029"}, {3204, "0029"}, {3264, "0029"},          // halved times, 41 shown as 21
        {3214, "0320"}, {3278, "0320"},                          // 0..30 scale, 800 shown as 8
        {3162, "0064"},                                          // frequency, 100 shown as 10
        {3184, "00C8012D00D200DC00E6012C01F4"},                  // tank levels 200..500
    };
    // The map's record and the column of an internal address, both from 0.
    const auto posto = [](int indirizzo) { return std::pair{(indirizzo - 3072) / 16 + 64, (indirizzo % 16) * 2}; };
    QByteArray mappa = MappaProva();
    for (const auto& c : casi) {
        const auto [r, colonna] = posto(c.indirizzo);
        mappa.replace(r * 34 + colonna, c.grezzo.size(), c.grezzo);
    }
    folder.write("MAPPAB.MPP", mappa);
    bianca();
    ctx->resolution.Risoluzione10Bit = false;
    ctx->Tarature.Altri_TPS[2].Dato = 612;
    ctx->linkState.ModoAcquisizione = 6;
    inst().Agganci.AproImposta();
    Imposta* f = impostazioni();
    ASSERT_NE(f, nullptr);
    f->Casella(3)->setText(QStringLiteral("50")); // a typed value goes as typed
    for (int pagina = 0; pagina < 3; ++pagina) {
        QTest::keyClick(f, Qt::Key_F4);
        ASSERT_EQ(f->Segnalazione()->text().toStdString(), "") << pagina;
    }
    ASSERT_TRUE(runUntil([&] { return impostazioni() == nullptr && primaAcq(); }));
    for (const auto& c : casi) {
        const auto [r, colonna] = posto(c.indirizzo);
        EXPECT_EQ(record(r + 1).mid(colonna, c.grezzo.size()).toStdString(), c.grezzo.toStdString()) << c.indirizzo;
    }
    EXPECT_EQ(record(73).mid(12, 4), "0032");
}

TEST_F(E2eInstallazione, RefusedWritesAreToldAndNeverLeaveTheProgramStuck)
{
    folder.write("MAPPE_CILINDRATE/A.QVB", MappaProva());
    allaCilindrata();
    scelgo("A");
    {
        // The unit refuses the third live-memory write: the run ends with a message.
        ScopedBeepCounter beep;
        unit.refuseAt(int(unit.received().size()) + 2);
        cilindrata()->Avanti->click();
        ASSERT_TRUE(runUntil([&] { return ctx->linkState.ModoAcquisizione == -1; }));
        EXPECT_GE(beep.count(), 1);
        // The box comes from an event of its own, once the reply step has returned.
        ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 2000));
        EXPECT_TRUE(boxes.last().endsWith(testo("Cilindrata", "SCRITTURA_RIFIUTATA")));
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(cilindrata(), nullptr);
    }

    // The first acquisition refused half way: told, and Salva starts over from its first frame.
    ctx->linkState.ModoAcquisizione = 6;
    inst().AproPrimaAcq();
    PrimaAcq& p = *primaAcq();
    ScopedBeepCounter beep;
    unit.refuseAt(int(unit.received().size()) + 10);
    p.Salva->click();
    ASSERT_TRUE(runUntil([&] { return p.isEnabled(); }));
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(p.Segnalazione->text(), testo("PrimaAcq", "SEGNALAZIONE_6"));
    const qsizetype poi = unit.received().size();
    p.Salva->click();
    ASSERT_TRUE(runUntil([&] { return unit.received().size() > poi; }));
    EXPECT_TRUE(sentFrom(poi).front().startsWith("S30740014"));
    ASSERT_TRUE(runUntil([&] { return p.Esci->isEnabled(); }, 30000));

    // A broken working map is never sent.
    QByteArray rotta = folder.read("MAPPAB.MPP");
    rotta[3 * 34 + 5] = 'Z';
    folder.write("MAPPAB.MPP", rotta);
    p.Salva->setEnabled(true);
    const qsizetype dopo = unit.received().size();
    p.Salva->click();
    settle(50);
    EXPECT_EQ(p.Segnalazione->text(), testo("PrimaAcq", "SEGNALAZIONE_5"));
    EXPECT_EQ(sentFrom(dopo), QStringList());

    // Closed by its frame once done, it leaves as Esci.
    p.close();
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
}

// The first acquisition's window is shown without blocking, so the installer may be in the main
// window while it programs the unit: a write of it left unanswered still belongs to it, and the
// unit is read again only once it is closed, not under the text that tells what happened.
TEST_F(E2eInstallazione, AFirstAcquisitionWriteLeftUnansweredHoldsTheReadUntilItsWindowCloses)
{
    bianca();
    folder.write("MAPPAB.MPP", MappaProva());
    ctx->linkState.ModoAcquisizione = 6;
    inst().AproPrimaAcq();
    PrimaAcq& p = *primaAcq();
    QApplication::setActiveWindow(w.get());
    unit.loseNextAnswerTo("S", true);
    p.Salva->click();
    ASSERT_TRUE(runUntil([&] { return !unit.lostFrame.isEmpty(); }));
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(p.Segnalazione->text(), testo("PrimaAcq", "SEGNALAZIONE_2"));
    EXPECT_TRUE(ctx->link.Riletture.due());
    EXPECT_TRUE(ctx->link.Riletture.writerOpen()) << "the write was taken for the main window's";
    inst().PrimaAcq_Esci();
    EXPECT_EQ(primaAcq(), nullptr);
    EXPECT_FALSE(ctx->link.Riletture.writerOpen());
}

// The main window may go while an installation waits at its settings station (the desktop
// session ending): the settings window, which has no parent, goes with it, and what the link
// brings afterwards (a silent unit's reset, then the next unit's first frame and its read)
// reaches none of the windows that are gone.
TEST_F(E2eInstallazione, TheMainWindowGoingAtTheSettingsStationLeavesNothingBehindForTheLink)
{
    folder.write("MAPPE_CILINDRATE/A.QVB", MappaProva());
    allaCilindrata();
    scelgo("A");
    cilindrata()->Avanti->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    const QPointer<Imposta> f = impostazioni();
    f->Casella(1)->setFocus();

    w.reset();
    EXPECT_FALSE(f);
    ctx->link.TimeOutDati_Timer();
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
    unit.sendLiveFrame();
    bool aperta = false;
    EXPECT_TRUE(test::processUntil(
        [&] {
            aperta = aperta || ctx->connessione.Finestra();
            return aperta && !ctx->connessione.Finestra() && ctx->link.OperazioneInCorso == -1;
        },
        [this] { ctx->link.SmistoRisposte(); }, 20000));
    EXPECT_EQ(ctx->unit.TipoEEPROM, 0);
}

struct E2eRipresa : E2eInstallazione {
    // A blank unit that asks for a calibration, with a resume file: the question comes.
    void domanda(const QByteArray& file)
    {
        folder.write("1234567_3.AMP", file);
        unit.eeprom[3072] = char(0xFF);
        unit.live.status1 = '1';
        unit.sendLiveFrame();
        ASSERT_TRUE(connected());
        ASSERT_TRUE(runUntil([&] { return proseguoAcq() != nullptr; }));
        EXPECT_FALSE(w->isEnabled());
    }
};

// The settings and the first acquisition start from the working base map: a resume rebuilds
// it from the unit's own copy, whatever installation of another car was made in the folder since.
TEST_F(E2eRipresa, AResumeRestoresTheFileAndTheUnitsMapAndReplaysItsWritesBeforeTheSettings)
{
    QByteArray altraAuto = MappaProva();
    altraAuto[4 * 34] = 'F';
    folder.write("MAPPAB.MPP", altraAuto);
    folder.write("1234567_3.MPP", MappaProva());
    domanda(RipresaCompleta() + "$3,2=120\r\n");
    ProseguoAcq& f = *proseguoAcq();
    const qsizetype prima = unit.received().size();
    f.Salva->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    EXPECT_EQ(sentFrom(prima), QStringList({"W0100000105", "W010100020A0B"}));
    EXPECT_EQ(unit.liveMemory[101], char(0x0A));
    EXPECT_EQ(ctx->CelleMappa.MappaReset[3][5].Acquisito, 120);
    EXPECT_EQ(ctx->calibrazione.PuntiAcquisizione[2].Valore, 120);
    EXPECT_EQ(ctx->Tarature.TPS[4].Dato, 900);
    EXPECT_EQ(folder.read("APPACQ.AMP"), folder.read("1234567_3.AMP"));
    EXPECT_EQ(folder.read("MAPPAB.MPP"), MappaProva());
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 6);
    EXPECT_EQ(impostazioni()->FunzioneScelta(), 0);

    // Annulla in the settings window ends the installation run.
    QTest::keyClick(impostazioni(), Qt::Key_Escape);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_EQ(impostazioni(), nullptr);
    EXPECT_TRUE(w->isEnabled());
}

// The resume copy takes the working acquisition file's place as every whole-file write does:
// root resuming a user's installation leaves that file the user's, with its rights, so his own
// runs can go on writing their lines into it.
TEST_F(E2eRipresa, TheResumeCopyKeepsTheWorkingFilesOwnerAndRights)
{
    folder.write("1234567_3.MPP", MappaProva());
    folder.write("APPACQ.AMP", "$2,0=1\r\n");
    const QByteArray lavoro = QFile::encodeName(folder.file("APPACQ.AMP"));
    // Only root may give a file away: elsewhere there is no such file to make.
    if (::chown(lavoro.constData(), 1000, 1000) != 0)
        GTEST_SKIP() << "files cannot be given to another user here";
    ASSERT_EQ(::chmod(lavoro.constData(), 0640), 0);
    domanda(RipresaCompleta());
    proseguoAcq()->Salva->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    EXPECT_EQ(folder.read("APPACQ.AMP"), folder.read("1234567_3.AMP"));
    struct stat st{};
    ASSERT_EQ(::stat(lavoro.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file that rebuilds no installation (the cells a base-map acquisition leaves, or an
// installation short of a value or of its writes) sends nothing and the question stays: the
// settings and the programming are never reached. What the file held stays in memory.
TEST_F(E2eRipresa, AResumeThatRebuildsNoInstallationSendsNothingAndTheQuestionStays)
{
    folder.write("1234567_3.MPP", MappaProva());
    const struct {
        const char* nome;
        QByteArray file;
    } casi[] = {
        {"only the cells of a base-map acquisition", "$2,0=100\r\n$3,2=120\r\n"},
        {"every value but no write", RipresaCompleta("$3,2=120\r\n")},
        {"the writes but a value missing", RipresaCompleta().replace("*P1.Dato=0\r\n", "") + "$3,2=120\r\n"},
    };
    bool prima = true;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        if (prima)
            domanda(caso.file);
        else
            folder.write("1234567_3.AMP", caso.file);
        prima = false;
        ctx->CelleMappa.MappaReset[3][5].Acquisito = 0;
        ProseguoAcq& f = *proseguoAcq();
        const qsizetype inizio = unit.received().size();
        ScopedBeepCounter beep;
        f.Salva->click();
        settle(50);
        EXPECT_EQ(sentFrom(inizio), QStringList());
        ASSERT_EQ(proseguoAcq(), &f);
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(f.Segnalazione->text(), testo("ProseguoAcq", "NESSUNA_INSTALLAZIONE"));
        EXPECT_TRUE(f.isEnabled());
        EXPECT_EQ(impostazioni(), nullptr);
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(ctx->CelleMappa.MappaReset[3][5].Acquisito, 120);
    }
}

// The unit's own copy of its base map missing or damaged: the working map in the folder may be
// another car's, so the resume is refused, says why, and changes nothing.
TEST_F(E2eRipresa, AResumeWithoutTheUnitsOwnMapIsRefusedAndSaysSo)
{
    folder.write("MAPPAB.MPP", MappaProva());
    QByteArray rotta = MappaProva();
    rotta[3 * 34 + 5] = 'Z';
    bool prima = true;
    for (const bool copia : {false, true}) {
        SCOPED_TRACE(copia ? "a damaged copy" : "no copy");
        if (copia)
            folder.write("1234567_3.MPP", rotta);
        if (prima)
            domanda(RipresaCompleta());
        prima = false;
        ProseguoAcq& f = *proseguoAcq();
        ctx->Tarature.TPS[4].Dato = 850;
        const qsizetype inizio = unit.received().size();
        ScopedBeepCounter beep;
        f.Salva->click();
        settle(50);
        EXPECT_EQ(sentFrom(inizio), QStringList());
        EXPECT_EQ(beep.count(), 1);
        EXPECT_EQ(f.Segnalazione->text(),
                  testo("ProseguoAcq", "MAPPA_NON_DELLA_CENTRALINA").replace("%1", "1234567_3.MPP"));
        // The open window grows to show every line of the longer text.
        QCoreApplication::processEvents();
        EXPECT_GE(f.Segnalazione->height(), f.Segnalazione->heightForWidth(f.Segnalazione->width()));
        EXPECT_EQ(ctx->Tarature.TPS[4].Dato, 850);
        EXPECT_EQ(folder.read("MAPPAB.MPP"), MappaProva());
        EXPECT_EQ(impostazioni(), nullptr);
    }
}

TEST_F(E2eRipresa, AResumeFileWithAnythingButLiveMemoryWritesIsRefusedWhole)
{
    const struct {
        const char* riga;
    } casi[] = {{"S30720002FFFF"}, {"I00000002FFFF"}, {"W01000002FF"}, {"hello"}, {"$9,1=100"}};
    bool prima = true;
    for (const auto& caso : casi) {
        const QByteArray file = "$3,2=120\r\nW0100000105\r\n" + QByteArray(caso.riga) + "\r\n";
        if (prima) {
            domanda(file);
            prima = false;
        } else {
            folder.write("1234567_3.AMP", file);
        }
        ProseguoAcq& f = *proseguoAcq();
        const qint32 cella = ctx->CelleMappa.MappaReset[3][5].Acquisito;
        const qsizetype inizio = unit.received().size();
        ScopedBeepCounter beep;
        f.Salva->click();
        settle(50);
        EXPECT_EQ(sentFrom(inizio), QStringList()) << caso.riga;
        EXPECT_EQ(beep.count(), 1) << caso.riga;
        EXPECT_EQ(f.Segnalazione->text(), testo("ProseguoAcq", "SEGNALAZIONE_3")) << caso.riga;
        EXPECT_EQ(ctx->CelleMappa.MappaReset[3][5].Acquisito, cella) << caso.riga;
    }
    // Closed by its frame, the question acts as Esci.
    proseguoAcq()->close();
    EXPECT_EQ(proseguoAcq(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(E2eRipresa, ClosingTheSettingsStationByItsFrameEndsTheRun)
{
    folder.write("1234567_3.MPP", MappaProva());
    domanda(RipresaCompleta());
    proseguoAcq()->Salva->click();
    ASSERT_TRUE(runUntil([&] { return impostazioni() != nullptr; }));
    EXPECT_FALSE(w->isEnabled());
    impostazioni()->close();
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(impostazioni(), nullptr);
}

TEST_F(E2eRipresa, NoStartsANewRunAndForgetsTheInterruptedOne)
{
    domanda("$3,2=120\r\n");
    folder.write("APPACQ.AMP", "$3,2=120\r\n");
    folder.write("1234567_3.MPP", MappaProva());
    QTest::keyClick(proseguoAcq(), Qt::Key_F5);
    EXPECT_FALSE(folder.exists("1234567_3.AMP"));
    EXPECT_FALSE(folder.exists("1234567_3.MPP"));
    EXPECT_FALSE(folder.exists("APPACQ.AMP"));
    EXPECT_EQ(proseguoAcq(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 0);
    ASSERT_NE(ctx->calibrazione.Finestra(), nullptr);
    EXPECT_TRUE(ctx->calibrazione.Finestra()->isVisible());
}

// The tester's path: car 1's unit, programmed, acquires its base map (the cells go into its
// resume file) and is erased; the unit then goes into car 2, installed in the same folder, where
// car 1's working map still lies. The erase forgets car 1's installation, so car 2 starts a run
// of its own; and should car 1's file come back (the unit erased elsewhere), Yes programs nothing.
TEST_F(E2eRipresa, AnErasedUnitInASecondCarIsNeverProgrammedWithTheFirstCarsMap)
{
    folder.write("MAPPAB.MPP", MappaProva());
    const QByteArray celle = "$2,0=100\r\n$2,1=141\r\n$3,2=120\r\n";  // as the acquisition leaves them
    folder.write("1234567_3.AMP", celle);
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(ctx->unit.EEPROMProgrammata);

    QString esito;
    test::onNextModal([&](QWidget* m) {
        auto* e = qobject_cast<InEEPROM*>(m);
        ASSERT_TRUE(e);
        e->Inizializza()->click();
        e->TastoSI()->click();
        EXPECT_TRUE(runUntil([&] { return e->isEnabled() && ctx->link.OperazioneInCorso == -1; }, 30000));
        esito = e->Segnalazione()->text();
        e->Esci(1)->click();
    });
    w->MenuPrincipale_ButtonClick("EEprom_Setup");
    ASSERT_EQ(esito, testo("InEEPROM", "SEGNALAZIONE_1"));
    EXPECT_FALSE(folder.exists("1234567_3.AMP"));
    const QByteArray cancellata = unit.eeprom;

    // Car 2 asks for its calibration: a run of its own starts, with no question.
    unit.live.status1 = '1';
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    EXPECT_FALSE(ctx->unit.EEPROMProgrammata);
    EXPECT_EQ(proseguoAcq(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 0);

    // Car 1's file back in the folder: Yes sends nothing and never reaches the programming.
    folder.write("1234567_3.AMP", celle);
    ctx->link.TimeOutDati_Timer();
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(runUntil([&] { return proseguoAcq() != nullptr; }));
    const qsizetype prima = unit.received().size();
    proseguoAcq()->Salva->click();
    settle(100);
    EXPECT_EQ(sentFrom(prima), QStringList());
    ASSERT_NE(proseguoAcq(), nullptr);
    EXPECT_EQ(proseguoAcq()->Segnalazione->text(), testo("ProseguoAcq", "NESSUNA_INSTALLAZIONE"));
    EXPECT_EQ(impostazioni(), nullptr);
    EXPECT_EQ(primaAcq(), nullptr);
    EXPECT_TRUE(unit.eeprom == cancellata);
}

// An erase cut short by the cable has already cleared the marker: the unit counts as not
// programmed, and its installation is forgotten at once, so the unit plugged back starts a run
// of its own rather than being asked to resume one its memory no longer holds.
TEST_F(E2eRipresa, AnEraseCutShortForgetsTheInstallationAsWell)
{
    folder.write("1234567_3.AMP", "$2,0=100\r\n$2,1=141\r\n");
    folder.write("1234567_3.MPP", MappaProva());
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(ctx->unit.EEPROMProgrammata);
    unit.hangUpAt(int(unit.received().size()) + 6);

    QString esito;
    bool tolti = false;
    test::onNextModal([&](QWidget* m) {
        auto* e = qobject_cast<InEEPROM*>(m);
        ASSERT_TRUE(e);
        e->Inizializza()->click();
        e->TastoSI()->click();
        ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 30000));
        tolti = !folder.exists("1234567_3.AMP") && !folder.exists("1234567_3.MPP");
        ctx->link.TimeOutComandi_Timer();
        esito = e->Segnalazione()->text();
        e->Esci(0)->click();
    });
    w->MenuPrincipale_ButtonClick("EEprom_Setup");
    EXPECT_EQ(esito, testo("InEEPROM", "SEGNALAZIONE_6"));
    EXPECT_TRUE(tolti) << "the unit's files outlived its cleared marker";

    // The same unit plugged back, asking for its calibration.
    test::SimulatedUnit stessa;
    stessa.eeprom = unit.eeprom;
    ASSERT_EQ(stessa.eeprom.mid(3072, 2), QByteArray(2, char(0xFF)));
    stessa.live.status1 = '1';
    ASSERT_TRUE(stessa.linkAs(folder.file("COM1")));
    ctx->link.Riapertura_Timer();
    ASSERT_TRUE(ctx->link.portaAperta());
    stessa.sendLiveFrame();
    ASSERT_TRUE(connected());
    EXPECT_FALSE(ctx->unit.EEPROMProgrammata);
    EXPECT_EQ(proseguoAcq(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 0);
}

// A unit that stops answering: each station beeps, says so where it can, and can be used again.
TEST_F(E2eRipresa, EachStationSurvivesAUnitThatStopsAnswering)
{
    folder.write("1234567_3.MPP", MappaProva());
    domanda(RipresaCompleta());
    folder.write("MAPPE_CILINDRATE/A.QVB", MappaProva());
    unit.setSilent(true);
    ProseguoAcq& r = *proseguoAcq();
    {
        ScopedBeepCounter beep;
        r.Salva->click();
        EXPECT_FALSE(r.isEnabled());
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(beep.count(), 1);
        EXPECT_TRUE(r.isEnabled());
        EXPECT_EQ(r.Segnalazione->text(), testo("ProseguoAcq", "SEGNALAZIONE_2"));
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    }
    r.Esci->click();
    ASSERT_EQ(ctx->linkState.ModoAcquisizione, -1);

    ctx->Tarature.SogliaFG.Dato = 6000;
    ctx->linkState.ModoAcquisizione = 4;
    inst().AproCilindrata();
    scelgo("A");
    {
        ScopedBeepCounter beep;
        cilindrata()->Avanti->click();
        EXPECT_FALSE(cilindrata()->isEnabled());
        ctx->link.TimeOutComandi_Timer();
        EXPECT_EQ(beep.count(), 1);
        EXPECT_TRUE(cilindrata()->isEnabled());
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, 4) << "the run stays open";
    }

    ctx->linkState.ModoAcquisizione = 6;
    inst().AproPrimaAcq();
    PrimaAcq& p = *primaAcq();
    ScopedBeepCounter beep;
    p.Salva->click();
    EXPECT_FALSE(p.isEnabled());
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(p.isEnabled());
    EXPECT_EQ(p.Segnalazione->text(), testo("PrimaAcq", "SEGNALAZIONE_2"));
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
}

} // namespace
} // namespace torvex
