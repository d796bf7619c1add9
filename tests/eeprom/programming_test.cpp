// Programming the unit from an archive card and erasing it, end to end: the windows Programma
// and InEEPROM drive a simulated unit over the pseudo-terminal, and the tests look at the frames
// the unit received and at the unit's memory afterwards.
#include "archive/ArchiveDb.h"
#include "archive/CancFile.h"
#include "archive/CardBrowser.h"
#include "archive/CopieArchivio.h"
#include "archive/Infile.h"
#include "archive/Memorf.h"
#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/MessageBox.h"
#include "eeprom/InEEPROM.h"
#include "eeprom/Programma.h"
#include "eeprom/ScritturaEEPROM.h"
#include "model/ImageFile.h"
#include "model/StatoUnita.h"
#include "support/LinkFixture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace torvex {
namespace {

constexpr char Immagine[] = "ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN";

// A whole image whose every byte differs from the simulated unit's test pattern.
ImmagineEEPROM immagineScheda()
{
    QByteArray esterna(1024, 0), interna(1024, 0);
    for (int i = 0; i < 1024; ++i) {
        esterna[i] = char((i * 13 + 5) & 0xFF);
        interna[i] = char((i * 11 + 3) & 0xFF);
    }
    return {QString::fromLatin1(esterna.toHex().toUpper()), QString::fromLatin1(interna.toHex().toUpper())};
}

QByteArray bytesDi(const ImmagineEEPROM& im, int indirizzo, int n)
{
    return QByteArray::fromHex(im.cifre(indirizzo, n).toLatin1());
}

class Scrittura : public test::LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        unit.fillTestImage();
        prima = unit.eeprom;
        ASSERT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        {
            ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
            ASSERT_TRUE(c.open());
            SchedaVeicolo s;
            s.MARCA = "Fiat";
            s.MODELLO = "Punto";
            s.ANNO = "2004";
            s.FILE = "AB12";
            s.TIPOEE = "0";
            ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
        }
        folder.write(Immagine, immagineScheda().testo());
        unita.TipoEEPROM = 0;
        unita.IdentificativoEEPROM = QStringLiteral("1234567_3");
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            avvisi << testo;
            return int(RispostaOK);
        });
    }

    Programma& apro()
    {
        programma.reset();
        programma = std::make_unique<Programma>(settings, link, unita, messaggi);
        programma->Oggi = [] { return QDate(2026, 12, 25); };
        programma->show();
        programma->Browser()->ElencoEsi()->setCurrentRow(0);
        return *programma;
    }

    InEEPROM& aproAzzeramento()
    {
        azzeramento.reset();
        azzeramento = std::make_unique<InEEPROM>(settings, link);
        azzeramento->show();
        return *azzeramento;
    }

    // Each window opened and its run started, as the installer does.
    QWidget& avvioProgrammazione()
    {
        Programma& w = apro();
        w.TastoProg()->click();
        return w;
    }
    QWidget& avvioAzzeramento()
    {
        InEEPROM& w = aproAzzeramento();
        w.Inizializza()->click();
        w.TastoSI()->click();
        return w;
    }

    // The cap of a wait over a whole run of round trips (124 frames for an erase): a loaded
    // machine takes far longer than the link fixture's 5 s over them.
    static constexpr int CapCorsa = 30000;

    // Until the window is given back (done, refused) or, with a silent unit, until it waits.
    bool attendo(QWidget& finestra, int capMs = CapCorsa)
    {
        return runUntil([&] { return finestra.isEnabled() && link.OperazioneInCorso == -1; }, capMs);
    }
    // The unit has received frame n (from 0) and stays silent on it: its time-out runs now.
    bool scadeDopo(int n)
    {
        if (!runUntil([&] { return unit.received().size() > n; }, CapCorsa))
            return false;
        settle(50);
        link.TimeOutComandi_Timer();
        return true;
    }

    // How a unit fails a frame: it refuses it, leaves it unanswered, or carries it out and its
    // answer is lost (to the program, unanswered too).
    enum Guasto { Rifiuto, Silenzio, RispostaPersa };

    // Starts a write (avvio) on a unit that fails frame `frame` of it, an unanswered frame
    // until its time-out, and waits for the window to be given back. Returns the index of the
    // run's first frame.
    int fallisceA(int frame, Guasto guasto, QWidget& finestra, const std::function<void()>& avvio)
    {
        unit.eeprom = prima;
        const int base = int(unit.received().size());
        if (guasto == Rifiuto)
            unit.refuseAt(base + frame);
        else if (guasto == Silenzio)
            unit.silentAt(base + frame);
        else
            unit.loseAnswerAt(base + frame);
        avvio();
        if (guasto != Rifiuto) {
            EXPECT_TRUE(scadeDopo(base + frame));
        }
        EXPECT_TRUE(attendo(finestra));
        settle();
        return base;
    }

    // What the installer does after a failed run: nothing; presses the run's button again on a
    // unit that refuses that run's first frame; or closes the window, by Exit or by Esc.
    // The last: pressed again with the adapter pulled out (the unit is gone for what follows).
    enum Seguito { Niente, RitentaRifiutata, ChiusaDaEsci, ChiusaDaEsc, RitentaSenzaPorta };
    // The retry, when there is one; the frames it sent (the refused one).
    int seguo(Seguito seguito, QWidget& finestra, const std::function<void()>& ritento)
    {
        const int prima = int(unit.received().size());
        if (seguito == RitentaRifiutata) {
            unit.refuseAt(prima);
            ritento();
        } else if (seguito == RitentaSenzaPorta) {
            unit.hangUp();
            EXPECT_TRUE(runUntil([&] { return !link.portaAperta(); }, CapCorsa));
            ritento();
            link.TimeOutComandi_Timer();
        } else {
            return 0;
        }
        EXPECT_TRUE(attendo(finestra));
        settle();
        return int(unit.received().size()) - prima;
    }
    // The window closed, when the installer does; whether it was.
    static bool chiudo(Seguito seguito, QWidget& finestra, QPushButton* esci)
    {
        if (seguito == ChiusaDaEsci) {
            esci->click();
        } else if (seguito == ChiusaDaEsc) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&finestra, &esc);
        } else {
            return false;
        }
        EXPECT_FALSE(finestra.isVisible());
        return true;
    }

    QString testo(const char* sezione, const char* chiave) const { return settings.LeggoTesto(sezione, chiave); }
    static bool offerto(QPushButton* p) { return p->isVisibleTo(p->parentWidget()) && p->isEnabledTo(p->parentWidget()); }

    QByteArray prima;
    StatoUnita unita;
    MessageBox messaggi{settings};
    QStringList avvisi;
    std::unique_ptr<Programma> programma;
    std::unique_ptr<InEEPROM> azzeramento;
};

// ---- the sequences ----------------------------------------------------------------------------

TEST(SequenzeScrittura, PreparationFillsTheRpmDividerOnlyWhenErasedAndZeroesTheHistory)
{
    struct Caso {
        const char* divisore; // the word at 3208
        const char* byte3079;
        const char* atteso;
    };
    const Caso casi[] = {
        {"FFFF", "0A", "03E8"},
        {"FFFF", "FF", "639C"},
        {"ffff", "01", "0064"},
        {"1234", "0A", "1234"},
        {"FFFE", "0A", "FFFE"},
    };
    for (const Caso& c : casi) {
        ImmagineEEPROM im = immagineScheda();
        im.BloccoInterno.replace(2 * (CellaDivisoreGiri - 3072), 4, QLatin1String(c.divisore));
        im.BloccoInterno.replace(2 * (CellaDivisoreGiri10 - 3072), 2, QLatin1String(c.byte3079));
        const ImmagineEEPROM pronta = PreparoImmagineProgrammazione(im);
        EXPECT_EQ(pronta.cifre(CellaDivisoreGiri, 2), QLatin1String(c.atteso)) << c.divisore << " " << c.byte3079;
        EXPECT_EQ(pronta.cifre(CellaStoricoAuto, ByteStoricoAuto), QString(32, u'0'));
        // Nothing else moves.
        im.BloccoInterno = im.BloccoInterno.toUpper();
        im.impostoValore(CellaDivisoreGiri, 2, quint32(ConvertoHex(pronta.cifre(CellaDivisoreGiri, 2))));
        for (int i = 0; i < ByteStoricoAuto; ++i)
            im.impostoValore(CellaStoricoAuto + i, 1, 0);
        EXPECT_EQ(pronta.testo(), im.testo());
    }
    EXPECT_EQ(DatiData(QDate(2026, 12, 25)), QStringLiteral("323531323236"));
}

// ---- programming --------------------------------------------------------------------------------

TEST_F(Scrittura, ProgrammingWritesTheImageInOrderAndLeavesTheRestOfTheUnitAlone)
{
    for (const bool data : {false, true}) {
        SCOPED_TRACE(data ? "with the date" : "without the date");
        unit.eeprom = prima;
        const qsizetype inizio = unit.received().size();
        folder.write("APPACQ.AMP", "x");
        folder.write("1234567_3.AMP", "x");
        folder.write("1234567_3.MPP", "x");
        unita.DataValida = data;
        // The first run on a unit never identified: only the working acquisition file can go.
        unita.IdentificativoEEPROM = data ? QStringLiteral("1234567_3") : QString();
        ScopedBeepCounter beep;
        Programma& w = apro();
        w.TastoProg()->click();
        ASSERT_TRUE(attendo(w));

        const QStringList inviati = [&] {
            QStringList l;
            for (qsizetype i = inizio; i < unit.received().size(); ++i)
                l << QString::fromLatin1(unit.received()[i]);
            return l;
        }();
        ASSERT_EQ(inviati.size(), data ? 94 : 93);
        EXPECT_EQ(inviati[0], "S30720002FFFF") << "not programmed before anything else is written";
        EXPECT_EQ(inviati[1].left(9), "I00000016");
        EXPECT_EQ(inviati[32].left(9), "I04960016");
        EXPECT_EQ(inviati[33].left(9), "S30740014");
        EXPECT_EQ(inviati[34].left(9), "S30880016");
        EXPECT_EQ(inviati[91].left(9), "S40000016");
        EXPECT_EQ(inviati[92], "S30720002" + immagineScheda().cifre(3072, 2)) << "the marker after every other block";
        if (data) {
            EXPECT_EQ(inviati[93], "S40740006323531323236");
        }

        // The unit now holds the prepared image where programming writes, and its own bytes elsewhere.
        const ImmagineEEPROM pronta = PreparoImmagineProgrammazione(immagineScheda());
        QByteArray atteso = prima;
        atteso.replace(0, 512, bytesDi(pronta, 0, 512));
        atteso.replace(3072, 944, bytesDi(pronta, 3072, 944));
        if (data)
            atteso.replace(4074, 6, "251226");
        EXPECT_TRUE(unit.eeprom == atteso);
        EXPECT_EQ(folder.read(Immagine), immagineScheda().testo()) << "the card's image file is never changed";

        EXPECT_EQ(w.Segnalazione()->text(), testo("Programma", "SEGNALAZIONE_3"));
        EXPECT_FALSE(offerto(w.Esci(0)));
        EXPECT_TRUE(offerto(w.Esci(1)));
        EXPECT_EQ(beep.count(), 1);
        EXPECT_FALSE(folder.exists("APPACQ.AMP"));
        EXPECT_EQ(folder.exists("1234567_3.AMP"), !data);
        EXPECT_EQ(folder.exists("1234567_3.MPP"), !data) << "the unit's copy of its base map goes with its resume file";
        EXPECT_TRUE(avvisi.isEmpty());
    }

    // Esci (1), here through the close box, asks for a new connection.
    stato.AttesaRiconnessione = false;
    QCloseEvent chiusura;
    QCoreApplication::sendEvent(programma->windowHandle(), &chiusura);
    EXPECT_TRUE(stato.AttesaRiconnessione);
    EXPECT_FALSE(programma->isVisible());
}

TEST_F(Scrittura, AnImageThatIsNotAWholeWellFormedImageIsRefusedBeforeAnythingIsSent)
{
    const QByteArray buona = immagineScheda().testo();
    auto conCarattere = [&](char c) {
        QByteArray t = buona;
        t[40] = c;
        return t;
    };
    struct Caso {
        const char* nome;
        std::optional<QByteArray> file; // none: the file is missing
        const char* chiave;
    };
    const Caso casi[] = {
        {"missing", std::nullopt, "SEGNALAZIONE_5"},
        {"4351 bytes", buona.left(4351), "SEGNALAZIONE_6"},
        {"4353 bytes", buona + "0", "SEGNALAZIONE_6"},
        {"a digit that is not hex", conCarattere('G'), "SEGNALAZIONE_6"},
        {"an end-of-frame character", conCarattere('\x03'), "SEGNALAZIONE_6"},
        {"a start-of-frame character", conCarattere('\x02'), "SEGNALAZIONE_6"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(folder.file(Immagine));
        if (c.file)
            folder.write(Immagine, *c.file);
        avvisi.clear();
        Programma& w = apro();
        w.TastoProg()->click();
        settle();
        EXPECT_EQ(avvisi, QStringList{testo("Programma", c.chiave)});
        EXPECT_TRUE(unit.received().isEmpty());
        EXPECT_EQ(link.OperazioneInCorso, -1);
        EXPECT_TRUE(w.isEnabled());
    }
}

// Every card window opened on an archive it cannot read (held by another program, or damaged
// past its first page) says so at once: an empty list must not pass for an archive without
// cards. Said once, not again at every letter typed into the search.
TEST_F(Scrittura, ACardWindowOnAnArchiveItCannotReadSaysSoOnce)
{
    ASSERT_TRUE(AproArchivioDati(folder.path(), QStringLiteral("ARCHDATI.MDB")));
    const auto percorso = [this](int tipo) { return folder.file("ARCHIVI/" + nomiArchivio(tipo).archivio); };
    int schede = 0;
    const auto scheda = [&schede] {
        SchedaVeicolo s;
        s.MARCA = "Lancia";
        s.MODELLO = "Ypsilon";
        s.FILE = QString("CD%1").arg(++schede);
        return s;
    };
    {
        ArchiveConnection c(percorso(TabellaDATI));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaSchede(c, TabellaDATI).salvo(scheda()));
    }
    const struct {
        const char* nome;
        int tipo;
        std::function<std::unique_ptr<QDialog>()> apro;
    } finestre[] = {
        {"Programma", TabellaEEPROM, [&] { return std::make_unique<Programma>(settings, link, unita, messaggi); }},
        {"Infile", TabellaEEPROM, [&] { return std::make_unique<Infile>(settings, link, unita, messaggi); }},
        {"CancFile", TabellaEEPROM, [&] { return std::make_unique<CancFile>(settings, unita, messaggi, TabellaEEPROM); }},
        {"CancFileD", TabellaDATI, [&] { return std::make_unique<CancFile>(settings, unita, messaggi, TabellaDATI); }},
        {"Memorf", TabellaDATI, [&] { return std::make_unique<Memorf>(settings, unita, messaggi, AgganciMemorf{}); }},
    };
    const QString illeggibile = testo("ERRORI", "ERRORE_1");
    for (const auto& f : finestre) {
        SCOPED_TRACE(f.nome);
        {
            SCOPED_TRACE("held by another program");
            ArchiveConnection altro(percorso(f.tipo));
            ASSERT_TRUE(altro.open());
            ASSERT_TRUE(TabellaSchede(altro, f.tipo).salvo(scheda())); // the write takes the file
            avvisi.clear();
            ScopedBeepCounter beep;
            const std::unique_ptr<QDialog> w = f.apro();
            EXPECT_EQ(avvisi, QStringList{illeggibile});
            EXPECT_GE(beep.count(), 1);
        }
        {
            SCOPED_TRACE("damaged past its first page");
            const QString db = percorso(f.tipo);
            const QByteArray intatto = folder.read("ARCHIVI/" + nomiArchivio(f.tipo).archivio);
            QByteArray guasto = intatto;
            const int pagina = (uchar(intatto[16]) << 8) | uchar(intatto[17]);
            ASSERT_GT(guasto.size(), 2 * pagina);
            guasto.replace(pagina, pagina, QByteArray(pagina, '\x5A'));
            folder.write("ARCHIVI/" + nomiArchivio(f.tipo).archivio, guasto);
            {
                ArchiveConnection c(db);
                ASSERT_TRUE(c.open()) << "the first page still opens: the list is what fails";
            }
            avvisi.clear();
            f.apro()->findChild<CardBrowser*>()->Inf_Scheda(CardBrowser::Marca)->setText("L");
            EXPECT_EQ(avvisi, QStringList{illeggibile});
            folder.write("ARCHIVI/" + nomiArchivio(f.tipo).archivio, intatto);
        }
    }
}

TEST_F(Scrittura, ProgrammingNeedsAPickedCard)
{
    Programma& w = apro();
    w.Browser()->ElencoEsi()->setCurrentRow(-1);
    w.Browser()->Inf_Scheda(CardBrowser::File)->clear();
    w.TastoProg()->click();
    EXPECT_EQ(avvisi, QStringList{testo("Programma", "SEGNALAZIONE_4")});

    // Brand or model blank: a beep and nothing else.
    avvisi.clear();
    ScopedBeepCounter beep;
    w.Browser()->ElencoEsi()->setCurrentRow(0);
    w.Browser()->Inf_Scheda(CardBrowser::Modello)->setText("  ");
    w.TastoProg()->click();
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(avvisi.isEmpty());
    settle();
    EXPECT_TRUE(unit.received().isEmpty());
}

TEST_F(Scrittura, ARefusalOrASilenceMidwaySaysTheUnitIsLeftPartlyWritten)
{
    struct Caso {
        const char* nome;
        int frame;      // the frame failed
        Guasto guasto;
        const char* chiave;
        bool completata; // the unit is programmed all the same
        Seguito seguito = Niente;
    };
    const Caso casi[] = {
        {"refused marker clearing, then Exit", 0, Rifiuto, "SEGNALAZIONE_11", false, ChiusaDaEsci},
        {"refused marker clearing, then Esc", 0, Rifiuto, "SEGNALAZIONE_11", false, ChiusaDaEsc},
        {"no answer to the marker clearing", 0, Silenzio, "SEGNALAZIONE_12", false},
        {"marker clearing carried out, its answer lost", 0, RispostaPersa, "SEGNALAZIONE_12", false},
        {"lost reply, then a refused retry", 0, RispostaPersa, "SEGNALAZIONE_13", false, RitentaRifiutata},
        {"refused 10th external block, then a refused retry", 10, Rifiuto, "SEGNALAZIONE_13", false, RitentaRifiutata},
        {"refused 10th external block", 10, Rifiuto, "SEGNALAZIONE_2", false},
        {"refused marker", 92, Rifiuto, "SEGNALAZIONE_2", false},
        {"refused date", 93, Rifiuto, "SEGNALAZIONE_9", true},
        {"no answer to an internal block", 41, Silenzio, "SEGNALAZIONE_7", false},
        {"no answer to the marker", 92, Silenzio, "SEGNALAZIONE_7", false},
        {"no answer to the date", 93, Silenzio, "SEGNALAZIONE_8", true},
        {"lost reply, then a retry with no port", 0, RispostaPersa, "SEGNALAZIONE_14", false, RitentaSenzaPorta},
    };
    unita.DataValida = true;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        link.Stato.ForseScritta = false;  // each row on a unit just read
        folder.write("1234567_3.AMP", "x");
        folder.write("1234567_3.MPP", "x");
        Programma& w = apro();
        const int base = fallisceA(c.frame, c.guasto, w, [&] { w.TastoProg()->click(); });
        const int ritentate = seguo(c.seguito, w, [&] { w.TastoProg()->click(); });
        // Only a refused first frame is known to have written nothing.
        const bool nullaScritto = c.frame == 0 && c.guasto == Rifiuto;

        EXPECT_EQ(unit.received().size(), base + c.frame + 1 + ritentate) << "nothing is sent after the failed frame";
        EXPECT_EQ(w.Segnalazione()->text(), testo("Programma", c.chiave));
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(offerto(w.Esci(1)), c.completata);
        EXPECT_EQ(offerto(w.Esci(0)), !c.completata);
        // The unit programmed before counts as not programmed from the first frame taken to
        // the image's marker: a half-old, half-new memory is never read as programmed.
        const bool primaNonEseguita = c.frame == 0 && c.guasto != RispostaPersa;
        const QByteArray marcatore = c.completata      ? bytesDi(immagineScheda(), 3072, 2)
                                     : primaNonEseguita ? prima.mid(3072, 2)
                                                        : QByteArray(2, char(0xFF));
        EXPECT_EQ(unit.eeprom.mid(3072, 2), marcatore);
        // A run cut short is said again if the program closes the window before the installer;
        // a refused first frame wrote none of the image.
        EXPECT_EQ(AvvisoLasciato(w), c.completata || nullaScritto ? QString() : w.Segnalazione()->text());
        // Once the marker may be cleared the unit's interrupted installation is over, however
        // the run ends: it is never offered again for a memory that may no longer hold it.
        EXPECT_EQ(folder.exists("1234567_3.AMP"), nullaScritto);
        EXPECT_EQ(folder.exists("1234567_3.MPP"), nullaScritto);
        if (chiudo(c.seguito, w, w.Esci(0))) {
            EXPECT_EQ(folder.exists("1234567_3.AMP"), nullaScritto) << "closed after the refusal";
            EXPECT_EQ(folder.exists("1234567_3.MPP"), nullaScritto) << "closed after the refusal";
        }
        if (c.frame == 10 && c.seguito == Niente) {
            QByteArray atteso = prima;
            atteso.replace(0, 144, bytesDi(immagineScheda(), 0, 144));
            atteso.replace(3072, 2, marcatore);
            EXPECT_TRUE(unit.eeprom == atteso) << "blocks 0 to 8 and the cleared marker, nothing else";
        }
    }
}

// A cable pulled in the middle of a run: the unit, programmed before, is left counting as not
// programmed, and the window says it is partly written.
TEST_F(Scrittura, ACablePulledMidwayLeavesTheUnitNotProgrammed)
{
    ASSERT_EQ(unit.eeprom.mid(3072, 2), QByteArray::fromHex("0012"));
    unit.hangUpAt(41);
    Programma& w = apro();
    w.TastoProg()->click();
    ASSERT_TRUE(runUntil([&] { return !link.portaAperta(); }, CapCorsa));
    EXPECT_EQ(unit.received().size(), 42);
    // The reply time-out is ticked, never waited for.
    ASSERT_TRUE(link.TimeOutComandi.isActive());
    link.TimeOutComandi_Timer();
    EXPECT_EQ(unit.eeprom.mid(3072, 2), QByteArray(2, char(0xFF)));
    EXPECT_TRUE(unit.eeprom.left(512) == bytesDi(immagineScheda(), 0, 512));
    EXPECT_EQ(w.Segnalazione()->text(), testo("Programma", "SEGNALAZIONE_7"));
    EXPECT_EQ(AvvisoLasciato(w), w.Segnalazione()->text());
    EXPECT_TRUE(w.isEnabled());
}

// With no port nothing reaches the unit: the window blames the port, not the unit's memory.
TEST_F(Scrittura, WithNoPortTheWindowsSayThePortCannotBeUsed)
{
    // COM1 leads nowhere.
    QFile::remove(folder.file(QStringLiteral("COM1")));
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("NOTHING/ttyX")), folder.file(QStringLiteral("COM1"))));
    ASSERT_TRUE(link.AproSeriale());
    struct Caso {
        const char* nome;
        std::function<QWidget&()> avvio;
        std::function<QString()> testo;
        QString atteso;
    };
    const Caso casi[] = {
        {"programming",
         [&]() -> QWidget& { return avvioProgrammazione(); },
         [&] { return programma->Segnalazione()->text(); }, testo("Programma", "SEGNALAZIONE_10")},
        {"erase",
         [&]() -> QWidget& { return avvioAzzeramento(); },
         [&] { return azzeramento->Segnalazione()->text(); }, testo("InEEPROM", "SEGNALAZIONE_7")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ScopedBeepCounter beep;
        QWidget& w = c.avvio();
        ASSERT_TRUE(link.TimeOutComandi.isActive());
        link.TimeOutComandi_Timer();
        settle();
        EXPECT_EQ(beep.count(), 1) << "the link's own report of the closed port, and no second beep";
        EXPECT_EQ(c.testo(), c.atteso);
        EXPECT_TRUE(AvvisoLasciato(w).isEmpty());
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(link.OperazioneInCorso, -1);
    }
    EXPECT_TRUE(azzeramento->Inizializza()->isEnabled()) << "the erase can be tried again once the port works";
}

// Once its first frame (the marker clear) is out a run may leave the unit no longer counting as
// programmed, and once that frame is acknowledged partly written: the window holds its warning
// while it runs, so a window the program closes meanwhile (the link reset when an adapter comes
// back) does not take it along unseen; a run that ends whole takes it back.
TEST_F(Scrittura, ARunningWriteAlreadyHoldsItsWarning)
{
    struct Caso {
        const char* nome;
        std::function<QWidget&()> avvio;
        QString primo; // while the first frame waits for its answer
        QString atteso;
    };
    const Caso casi[] = {
        {"programming",
         [&]() -> QWidget& { return avvioProgrammazione(); },
         testo("Programma", "SEGNALAZIONE_12"), testo("Programma", "SEGNALAZIONE_7")},
        {"erase",
         [&]() -> QWidget& { return avvioAzzeramento(); },
         testo("InEEPROM", "SEGNALAZIONE_9"), testo("InEEPROM", "SEGNALAZIONE_6")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const qsizetype base = unit.received().size();
        QWidget& w = c.avvio();
        EXPECT_FALSE(w.isEnabled());
        EXPECT_EQ(AvvisoLasciato(w), c.primo) << "held as the first frame goes out";
        // The second frame goes out only once the first is acknowledged.
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > base + 1; }, CapCorsa));
        EXPECT_EQ(AvvisoLasciato(w), c.atteso);
        ASSERT_TRUE(attendo(w));
        EXPECT_TRUE(AvvisoLasciato(w).isEmpty());
    }
}

// The unit's identifier names its acquisition file only as a plain name: one that reaches
// into a folder deletes nothing there.
TEST_F(Scrittura, AnIdentifierThatIsNoPlainNameDeletesNoFile)
{
    folder.write("ARCHIVI/KEEP.AMP", "x");
    unita.IdentificativoEEPROM = QStringLiteral("ARCHIVI/KEEP");
    Programma& w = apro();
    w.TastoProg()->click();
    ASSERT_TRUE(attendo(w));
    EXPECT_EQ(w.Segnalazione()->text(), testo("Programma", "SEGNALAZIONE_3"));
    EXPECT_TRUE(folder.exists("ARCHIVI/KEEP.AMP"));
}

// A run's first block is shown as soon as it goes out, over what an earlier run left said;
// a block is acknowledged only by its own memory's letter.
TEST_F(Scrittura, TheFirstBlockIsShownAtOnceAndOnlyItsOwnLetterAcknowledgesABlock)
{
    struct Caso {
        const char* nome;
        std::function<QWidget&()> avvio;
        std::function<QString()> testo;
        QString primo; // the progress text of the first block
        int frame;     // a block answered with the other memory's letter
        const char* risposta;
        QString scaduta;
    };
    const Caso casi[] = {
        {"programming, external block",
         [&]() -> QWidget& { return avvioProgrammazione(); },
         [&] { return programma->Segnalazione()->text(); }, testo("Programma", "SEGNALAZIONE_1") + " 3072)", 4,
         "\x02sok\x03", testo("Programma", "SEGNALAZIONE_7")},
        {"erase, internal block",
         [&]() -> QWidget& {
             InEEPROM& w = aproAzzeramento();
             w.Inizializza()->click();
             w.Segnalazione()->setText("an earlier run's text");
             w.TastoSI()->click();
             return w;
         },
         [&] { return azzeramento->Segnalazione()->text(); }, testo("InEEPROM", "SEGNALAZIONE_3") + " 3072)", 71,
         "\x02iok\x03", testo("InEEPROM", "SEGNALAZIONE_6")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.eeprom = prima;
        const int base = int(unit.received().size());
        unit.silentAt(base + c.frame);
        QWidget& w = c.avvio();
        EXPECT_EQ(c.testo(), c.primo);
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > base + c.frame; }, CapCorsa));
        unit.sendRaw(c.risposta);
        settle(200);
        EXPECT_EQ(unit.received().size(), base + c.frame + 1) << "the other memory's letter acknowledged the block";
        link.TimeOutComandi_Timer();
        ASSERT_TRUE(attendo(w));
        EXPECT_EQ(c.testo(), c.scaduta);
    }
}

// ---- erase ---------------------------------------------------------------------------------------

TEST_F(Scrittura, EraseAsksFirstThenWritesFFAndTheMarkerLast)
{
    InEEPROM& w = aproAzzeramento();
    EXPECT_EQ(w.MessaggioSel()->text(), testo("InEEPROM", "SEGNALAZIONE_4"));
    // F5 before the confirmation does nothing.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &f5);
    settle();
    EXPECT_TRUE(unit.received().isEmpty());

    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &f1);
    EXPECT_EQ(w.MessaggioSel()->text(), testo("InEEPROM", "SEGNALAZIONE_5"));
    EXPECT_TRUE(offerto(w.TastoSI()));
    EXPECT_FALSE(offerto(w.Inizializza()));

    ScopedBeepCounter beep;
    QCoreApplication::sendEvent(&w, &f5);
    ASSERT_TRUE(attendo(w));

    QStringList attesi{QStringLiteral("S30720002FFFF")};
    for (int a = 0; a < 1024; a += 16)
        attesi << u'I' + QString::number(a).rightJustified(4, u'0') + "0016" + QString(32, u'F');
    attesi << "S30740014" + QString(28, u'F');
    for (int a = 3088; a < 4016; a += 16)
        attesi << u'S' + QString::number(a) + "0016" + QString(32, u'F');
    attesi << QStringLiteral("S30720002FFFF");
    QStringList inviati;
    for (const QByteArray& f : unit.received())
        inviati << QString::fromLatin1(f);
    EXPECT_EQ(inviati.join(u'\n').toStdString(), attesi.join(u'\n').toStdString());
    EXPECT_EQ(inviati.size(), 125);

    QByteArray atteso = prima;
    atteso.replace(0, 1024, QByteArray(1024, char(0xFF)));
    atteso.replace(3072, 944, QByteArray(944, char(0xFF)));
    EXPECT_TRUE(unit.eeprom == atteso) << "production and identification data from 4016 on are kept";

    EXPECT_EQ(w.Segnalazione()->text(), testo("InEEPROM", "SEGNALAZIONE_1"));
    EXPECT_TRUE(w.MessaggioSel()->text().isEmpty());
    EXPECT_TRUE(w.TastoSI()->isVisibleTo(&w));
    EXPECT_FALSE(w.TastoSI()->isEnabled());
    EXPECT_FALSE(offerto(w.Esci(0)));
    EXPECT_TRUE(offerto(w.Esci(1)));
    EXPECT_EQ(beep.count(), 1);

    stato.AttesaRiconnessione = false;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &esc);
    EXPECT_TRUE(stato.AttesaRiconnessione);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Scrittura, AFailedEraseSaysTheUnitIsLeftPartlyErased)
{
    struct Caso {
        const char* nome;
        int frame;
        Guasto guasto;
        const char* chiave;
        bool ancora; // the erase can be started again, asked for from the start
        Seguito seguito = Niente;
    };
    const Caso casi[] = {
        {"refused marker clearing", 0, Rifiuto, "SEGNALAZIONE_8", true},
        {"refused marker clearing, then Exit", 0, Rifiuto, "SEGNALAZIONE_8", true, ChiusaDaEsci},
        {"refused marker clearing, then Esc", 0, Rifiuto, "SEGNALAZIONE_8", true, ChiusaDaEsc},
        {"no answer to the marker clearing", 0, Silenzio, "SEGNALAZIONE_9", true},
        {"marker clearing carried out, its answer lost", 0, RispostaPersa, "SEGNALAZIONE_9", true},
        {"lost reply, then a refused retry", 0, RispostaPersa, "SEGNALAZIONE_10", true, RitentaRifiutata},
        {"refused last marker, then a refused retry", 124, Rifiuto, "SEGNALAZIONE_10", true, RitentaRifiutata},
        {"refused external block", 6, Rifiuto, "SEGNALAZIONE_2", false},
        {"refused internal block", 71, Rifiuto, "SEGNALAZIONE_2", false},
        {"refused marker", 124, Rifiuto, "SEGNALAZIONE_2", true},
        {"no answer to an external block", 6, Silenzio, "SEGNALAZIONE_6", false},
        {"no answer to an internal block", 71, Silenzio, "SEGNALAZIONE_6", false},
        {"no answer to the marker", 124, Silenzio, "SEGNALAZIONE_6", true},
        {"lost reply, then a retry with no port", 0, RispostaPersa, "SEGNALAZIONE_11", true, RitentaSenzaPorta},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        link.Stato.ForseScritta = false;  // each row on a unit just read
        InEEPROM& w = aproAzzeramento();
        int azzerata = 0;
        QObject::connect(&w, &InEEPROM::Azzerata, [&azzerata] { ++azzerata; });
        const auto avvio = [&] {
            w.Inizializza()->click();
            w.TastoSI()->click();
        };
        const int base = fallisceA(c.frame, c.guasto, w, avvio);
        const int ritentate = seguo(c.seguito, w, avvio);
        // Only a refused first frame is known to have written nothing.
        const bool nullaScritto = c.frame == 0 && c.guasto == Rifiuto;
        EXPECT_EQ(unit.received().size(), base + c.frame + 1 + ritentate);
        // Told once the marker may be cleared, however the erase ends: the unit's installation
        // files go then.
        EXPECT_EQ(azzerata, nullaScritto ? 0 : 1);
        EXPECT_EQ(w.Segnalazione()->text(), testo("InEEPROM", c.chiave));
        // From its first frame taken on, the unit counts as not programmed.
        const bool primaNonEseguita = c.frame == 0 && c.guasto != RispostaPersa;
        EXPECT_EQ(unit.eeprom.mid(3072, 2), primaNonEseguita ? prima.mid(3072, 2) : QByteArray(2, char(0xFF)));
        EXPECT_EQ(AvvisoLasciato(w), nullaScritto ? QString() : w.Segnalazione()->text());
        EXPECT_TRUE(offerto(w.Esci(0)));
        // The question was answered: it no longer stands above the outcome. A new erase asks
        // it again.
        EXPECT_NE(w.MessaggioSel()->text(), testo("InEEPROM", "SEGNALAZIONE_5"));
        EXPECT_EQ(offerto(w.Inizializza()), c.ancora);
        EXPECT_FALSE(w.TastoSI()->isEnabled());
        if (chiudo(c.seguito, w, w.Esci(0))) {
            EXPECT_EQ(azzerata, nullaScritto ? 0 : 1) << "closed after the refusal";
        } else if (c.ancora && c.seguito != RitentaSenzaPorta) {
            const int dopo = int(unit.received().size());
            avvio();
            ASSERT_TRUE(attendo(w));
            EXPECT_EQ(unit.received()[dopo], "S30720002FFFF");
            EXPECT_EQ(unit.received().size(), dopo + 125);
            EXPECT_TRUE(AvvisoLasciato(w).isEmpty());
            EXPECT_EQ(w.Segnalazione()->text(), testo("InEEPROM", "SEGNALAZIONE_1"));
        }
    }
}

// A first frame whose answer was lost may have cleared the unit's marker: that stays known
// with the unit, not with the window that sent it, so a later window whose own first frame is
// refused does not say the unit is as it was.
TEST_F(Scrittura, AWriteThatMayHaveLandedIsKeptWithTheUnitAcrossWindows)
{
    struct Finestra {
        const char* nome;
        std::function<QWidget&()> avvio;
        std::function<QString()> testo;
        QString forseScritta;  // the text of a refused first frame after a write that may have landed
    };
    const Finestra finestre[] = {
        {"programming", [&]() -> QWidget& { return avvioProgrammazione(); },
         [&] { return programma->Segnalazione()->text(); }, testo("Programma", "SEGNALAZIONE_13")},
        {"erase", [&]() -> QWidget& { return avvioAzzeramento(); },
         [&] { return azzeramento->Segnalazione()->text(); }, testo("InEEPROM", "SEGNALAZIONE_10")},
    };
    for (const Finestra& primo : finestre) {
        for (const Finestra& secondo : finestre) {
            SCOPED_TRACE(std::string(primo.nome) + " then " + secondo.nome);
            link.Stato.ForseScritta = false;  // a unit just read
            unit.eeprom = prima;
            // The first window's first frame carried out, its answer lost; the window left.
            int base = int(unit.received().size());
            unit.loseAnswerAt(base);
            QWidget& vecchia = primo.avvio();
            ASSERT_TRUE(scadeDopo(base));
            ASSERT_TRUE(attendo(vecchia));
            vecchia.close();
            // A new window, whose first frame the unit refuses.
            base = int(unit.received().size());
            unit.refuseAt(base);
            QWidget& nuova = secondo.avvio();
            ASSERT_TRUE(attendo(nuova));
            settle();
            EXPECT_EQ(unit.received().size(), base + 1);
            EXPECT_EQ(secondo.testo(), secondo.forseScritta);
            EXPECT_EQ(AvvisoLasciato(nuova), secondo.forseScritta) << "the warning is kept";
        }
    }
}

// Acknowledgements carry no address: a unit that answers one block twice must not have its
// later answers taken for the frames after theirs, or a refused marker ends as a success.
TEST_F(Scrittura, AnAcknowledgementRepeatedMidwayNeverTurnsARefusedMarkerIntoSuccess)
{
    struct Caso {
        const char* nome;
        int doppia;     // index of the frame answered twice, among the marker's own "S" frames
        int marcatore;  // index of the marker frame
        std::function<QWidget&()> avvio;
        std::function<QString()> testo;
        QString fatto;  // the text of a finished run
    };
    const Caso casi[] = {
        {"programming", 51, 92,
         [&]() -> QWidget& { return avvioProgrammazione(); },
         [&] { return programma->Segnalazione()->text(); }, testo("Programma", "SEGNALAZIONE_3")},
        {"erase", 81, 124,
         [&]() -> QWidget& { return avvioAzzeramento(); },
         [&] { return azzeramento->Segnalazione()->text(); }, testo("InEEPROM", "SEGNALAZIONE_1")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.eeprom = prima;
        const int base = int(unit.received().size());
        unit.repeatAt(base + c.doppia);
        unit.refuseAt(base + c.marcatore);
        QWidget& w = c.avvio();
        ASSERT_TRUE(runUntil([&] { return unit.received().size() > base + c.marcatore; }, CapCorsa));
        ASSERT_TRUE(attendo(w));
        settle();
        EXPECT_EQ(unit.eeprom.mid(3072, 2), QByteArray(2, char(0xFF))) << "the unit refused its marker";
        EXPECT_NE(c.testo().toStdString(), c.fatto.toStdString())
            << "a refused write reported as done";
    }
}

// Enter while the installer moves through the card list programs nothing; only the button
// itself, focused, answers Enter.
TEST_F(Scrittura, EnterInTheCardListProgramsNothing)
{
    Programma& w = apro();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QListWidget* elenco = w.Browser()->ElencoEsi();
    elenco->setFocus();
    QTest::keyClick(elenco, Qt::Key_Return);
    QTest::keyClick(elenco, Qt::Key_Enter, Qt::KeypadModifier);
    settle(300);
    EXPECT_TRUE(unit.received().isEmpty()) << "the unit was programmed by Enter in the list";
    EXPECT_EQ(link.OperazioneInCorso, -1);
    ASSERT_TRUE(attendo(w));

    w.TastoProg()->setFocus();
    QTest::keyClick(w.TastoProg(), Qt::Key_Return);
    ASSERT_TRUE(attendo(w));
    EXPECT_EQ(unit.received().size(), 93);
}

TEST_F(Scrittura, TheWindowCannotBeClosedWhileItWaitsForTheUnit)
{
    unit.setSilent(true);
    InEEPROM& w = aproAzzeramento();
    w.Inizializza()->click();
    w.TastoSI()->click();
    ASSERT_TRUE(runUntil([&] { return !unit.received().isEmpty(); }));
    QCloseEvent chiusura;
    QCoreApplication::sendEvent(w.windowHandle(), &chiusura);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &esc);
    EXPECT_TRUE(w.isVisible());
    // The program's own closing (a lost link) still closes it.
    w.close();
    EXPECT_FALSE(w.isVisible());
    link.TimeOutComandi_Timer();
}

} // namespace
} // namespace torvex
