// Storing the unit's memory in the archive, end to end: the window Infile reads a simulated
// unit over the pseudo-terminal and files its image with its card. A read that fails in any
// way leaves the archive (cards and images) as it was.
#include "archive/ArchiveDb.h"
#include "archive/CardBrowser.h"
#include "archive/Infile.h"
#include "archive/LetturaArchivio.h"

#include "core/Feedback.h"
#include "core/MessageBox.h"
#include "model/ImageFile.h"
#include "model/StatoUnita.h"
#include "support/FileRights.h"
#include "support/LinkFixture.h"

#include <QCloseEvent>
#include <QDir>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

namespace torvex {
namespace {

struct Messaggio {
    QString testo;
    int pulsanti;
};

class InfileRead : public test::LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(AproArchivioEEPROM(folder.path(), QStringLiteral("ARCHIVIO.MDB")));
        for (int a = 0; a < test::SimulatedUnit::EepromSize; ++a)
            unit.eeprom[a] = char((a * 7 + a / 256) & 0xFF);
        unita.TipoEEPROM = 0;
        messaggi.setSostituto([this](const QString& testo, int pulsanti, const QString&, int) {
            mostrati.append({testo, pulsanti});
            return risposta;
        });
    }

    void apro()
    {
        finestra = std::make_unique<Infile>(settings, link, unita, messaggi);
        finestra->show();
    }

    void scrivoScheda(const QString& marca, const QString& modello, const QString& file, const QString& anno = {})
    {
        finestra->Browser()->Inf_Scheda(CardBrowser::Marca)->setText(marca);
        finestra->Browser()->Inf_Scheda(CardBrowser::Modello)->setText(modello);
        finestra->Browser()->Inf_Scheda(CardBrowser::Anno)->setText(anno);
        finestra->Browser()->Inf_Scheda(CardBrowser::File)->setText(file);
    }

    // Lets the read run until the window is back (done or failed).
    bool attendoFine(int capMs = 30000)
    {
        return runUntil([this] { return finestra->isEnabled() && link.OperazioneInCorso == -1; }, capMs);
    }

    QByteArray immagineUnita() const
    {
        ImmagineEEPROM im;
        im.BloccoEsterno = QString::fromLatin1(unit.eeprom.left(1024).toHex().toUpper());
        im.BloccoInterno = QString::fromLatin1(unit.eeprom.mid(3072, 1024).toHex().toUpper());
        return im.testo();
    }

    std::optional<SchedaVeicolo> cercoScheda(const QString& marca, const QString& modello, const QString& file)
    {
        return finestra->Browser()->Tabella()->cerco(marca, modello, file);
    }

    QString segnalazione() const { return finestra->Segnalazione()->text(); }

    // A card "<marca>/Punto/AB12" already filed, with ANNO 1999 and the given image.
    void archivioCon(const QString& marca, const QByteArray& immagine)
    {
        folder.write(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN"), immagine);
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        ASSERT_TRUE(c.open());
        SchedaVeicolo s;
        s.MARCA = marca;
        s.MODELLO = QStringLiteral("Punto");
        s.ANNO = QStringLiteral("1999");
        s.FILE = QStringLiteral("AB12");
        s.TIPOEE = QStringLiteral("0");
        ASSERT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
    }

    StatoUnita unita;
    MessageBox messaggi{settings};
    QList<Messaggio> mostrati;
    int risposta = RispostaSi;
    std::unique_ptr<Infile> finestra;
};

TEST_F(InfileRead, FilesTheWholeMemoryThenWritesTheCard)
{
    apro();
    EXPECT_EQ(finestra->objectName(), "Infile");
    EXPECT_EQ(finestra->Salva()->text(), settings.LeggoTesto("TASTI", "SALVA.0"));
    scrivoScheda(QStringLiteral("Fiat"), QStringLiteral("Grande Punto"), QStringLiteral(" ab12 "));
    folder.write(QStringLiteral("FILEEE1.APP"), QByteArray(34, '0')); // left by an earlier failed read

    finestra->Salva_Click();
    EXPECT_FALSE(finestra->isEnabled());
    EXPECT_EQ(link.OperazioneInCorso, 95);
    EXPECT_EQ(segnalazione(), settings.LeggoTesto("Infile", "SEGNALAZIONE_1") + " 0)");
    // The card is written only once its image is in place.
    EXPECT_FALSE(cercoScheda("Fiat", "Grande Punto", "AB12"));
    ASSERT_TRUE(attendoFine());

    EXPECT_TRUE(mostrati.isEmpty());
    EXPECT_EQ(segnalazione(), settings.LeggoTesto("Infile", "SEGNALAZIONE_2"));
    const QString immagine = folder.file(QStringLiteral("ARCHIVI/EEPROM/Fiat/Grande Punto/AB12.QVN"));
    ASSERT_TRUE(QFileInfo::exists(immagine));
    EXPECT_EQ(QFileInfo(immagine).size(), LunghezzaImmagine);
    EXPECT_EQ(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Grande Punto/AB12.QVN")), immagineUnita());
    EXPECT_FALSE(folder.exists(QStringLiteral("FILEEE1.APP")));

    const auto scheda = cercoScheda("FIAT", "GRANDE PUNTO", "ab12");
    ASSERT_TRUE(scheda);
    EXPECT_EQ(scheda->MARCA, "Fiat");
    EXPECT_EQ(scheda->FILE, "AB12");
    EXPECT_EQ(scheda->TIPOEE, "0");
    const QListWidget* elenco = finestra->Browser()->ElencoEsi();
    ASSERT_EQ(elenco->count(), 1);
    EXPECT_EQ(elenco->item(0)->text(), "FIAT Grande Punto");

    const auto& frames = unit.received();
    ASSERT_EQ(frames.size(), 128);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(frames[i], QByteArray("L") + QByteArray::number(i * 16).rightJustified(4, '0') + "0016");
        EXPECT_EQ(frames[64 + i], QByteArray("O") + QByteArray::number(3072 + i * 16) + "0016");
    }
}

// A reply the read cannot trust: the older image and the card stay as they were.
struct RispostaGuasta {
    const char* nome;
    std::function<void(test::SimulatedUnit&)> prepara;
};

// The case's name in the test list, not a dump of its bytes.
void PrintTo(const RispostaGuasta& c, std::ostream* os)
{
    *os << c.nome;
}

class InfileBadReply : public InfileRead, public ::testing::WithParamInterface<RispostaGuasta> {};

TEST_P(InfileBadReply, KeepsTheOlderImageAndCard)
{
    // An existing card with its image, and a second save of it that the installer confirms.
    const QByteArray vecchia = ImmagineEEPROM::cancellata().testo();
    ASSERT_NO_FATAL_FAILURE(archivioCon(QStringLiteral("Fiat"), vecchia));
    GetParam().prepara(unit);
    apro();
    scrivoScheda(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("AB12"), QStringLiteral("2024"));
    finestra->Salva_Click();
    ASSERT_EQ(mostrati.size(), 1);
    EXPECT_EQ(mostrati[0].testo, settings.LeggoTesto("Infile", "SEGNALAZIONE_3"));
    ASSERT_TRUE(attendoFine());

    EXPECT_EQ(segnalazione(), settings.LeggoTesto("ERRORI", "ERRORE_19"));
    EXPECT_EQ(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN")), vecchia);
    const auto scheda = cercoScheda("Fiat", "Punto", "AB12");
    ASSERT_TRUE(scheda);
    EXPECT_EQ(scheda->ANNO, "1999");
}

QByteArray risposta(char lettera, const QByteArray& dati)
{
    return QByteArray(1, char(2)) + lettera + dati + char(3);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, InfileBadReply,
    ::testing::Values(
        RispostaGuasta{"Short", [](test::SimulatedUnit& u) { u.refuseAt(20, QByteArray(30, '0')); }},
        RispostaGuasta{"Long", [](test::SimulatedUnit& u) { u.refuseAt(20, QByteArray(34, '0')); }},
        RispostaGuasta{"NotHex", [](test::SimulatedUnit& u) { u.refuseAt(70, QByteArray(31, '0') + 'G'); }},
        RispostaGuasta{"Refusal", [](test::SimulatedUnit& u) { u.refuseAt(127); }},
        // A reply of the other letter answers no request of the read: the read fails at once,
        // as on a time-out.
        RispostaGuasta{"WrongLetter",
                       [](test::SimulatedUnit& u) {
                           u.silentAt(3);
                           QObject::connect(&u, &test::SimulatedUnit::frameReceived, &u, [&u](const QByteArray& b) {
                               if (u.received().size() == 4 && b.startsWith('L'))
                                   u.sendRaw(risposta('o', QByteArray(32, '0')));
                           });
                       }}),
    [](const ::testing::TestParamInfo<RispostaGuasta>& info) { return std::string(info.param.nome); });

TEST_F(InfileRead, TimeOutEndsTheReadWithoutACard)
{
    ScopedBeepCounter beep;
    link.Stato.FlussoDatiAttivo = true;
    unit.silentAt(19);
    apro();
    scrivoScheda(QStringLiteral("Ford"), QStringLiteral("Ka"), QStringLiteral("K1"));
    finestra->Salva_Click();
    ASSERT_TRUE(runUntil([this] { return unit.received().size() == 20; }));
    settle();
    EXPECT_FALSE(finestra->isEnabled());
    EXPECT_EQ(link.OperazioneInCorso, 95);
    QCloseEvent chiusura; // the close box (through the platform window) while waiting for the unit
    QCoreApplication::sendEvent(finestra->windowHandle(), &chiusura);
    EXPECT_TRUE(finestra->isVisible());

    link.TimeOutComandi_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(segnalazione(), settings.LeggoTesto("ERRORI", "ERRORE_19"));
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(link.TimeOutDati.isActive());
    EXPECT_FALSE(cercoScheda("Ford", "Ka", "K1"));
    EXPECT_EQ(finestra->Browser()->ElencoEsi()->count(), 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("ARCHIVI/EEPROM/Ford/Ka/K1.QVN")));
    // Nor is the part read left as a work file for a later reader.
    EXPECT_FALSE(folder.exists(QStringLiteral("FILEEE1.APP")));
    QCloseEvent dopo; // once the window is back, the close box closes it
    QCoreApplication::sendEvent(finestra->windowHandle(), &dopo);
    EXPECT_FALSE(finestra->isVisible());
}

// The computer, not the unit, fails to keep the memory read: the installer is told that the
// card was not filed, never that the unit did not answer, and gets the window back once.
struct GuastoDisco {
    const char* nome;
    std::function<void(const test::TempProgramFolder&)> prima;  // before Salva
    int dopo;  // >= 0: the work file turns into a folder once this many requests went out
    int richiesteMin, richiesteMax;
};

// The case's name in the test list, not a dump of its bytes.
void PrintTo(const GuastoDisco& c, std::ostream* os)
{
    *os << c.nome;
}

class InfileDiskFault : public InfileRead, public ::testing::WithParamInterface<GuastoDisco> {};

TEST_P(InfileDiskFault, SaysTheCardWasNotFiledAndBlamesNotTheUnit)
{
    const GuastoDisco& c = GetParam();
    ScopedBeepCounter beep;
    link.Stato.FlussoDatiAttivo = true;
    if (c.prima)
        c.prima(folder);
    apro();
    scrivoScheda(QStringLiteral("Ford"), QStringLiteral("Ka"), QStringLiteral("K1"));
    finestra->Salva_Click();
    if (c.dopo >= 0) {
        ASSERT_TRUE(runUntil([&] { return unit.received().size() >= c.dopo; }));
        const QString lavoro = folder.file(QStringLiteral("FILEEE1.APP"));
        ASSERT_TRUE(QFile::remove(lavoro));
        ASSERT_TRUE(QDir().mkpath(lavoro));
    }
    ASSERT_TRUE(attendoFine());

    ASSERT_EQ(mostrati.size(), 1);
    EXPECT_EQ(mostrati[0].testo, settings.LeggoTesto("ERRORI", "SCHEDA_NON_SCRITTA"));
    EXPECT_EQ(segnalazione(), QString());
    EXPECT_EQ(beep.count(), 1);
    EXPECT_FALSE(isHourglass());
    EXPECT_TRUE(link.TimeOutDati.isActive());
    EXPECT_GE(unit.received().size(), c.richiesteMin);
    EXPECT_LE(unit.received().size(), c.richiesteMax);
    EXPECT_FALSE(cercoScheda("Ford", "Ka", "K1"));
    EXPECT_EQ(finestra->Browser()->ElencoEsi()->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InfileDiskFault,
    ::testing::Values(
        GuastoDisco{"ImageCannotBeFiled",
                    [](const test::TempProgramFolder& f) {
                        f.write(QStringLiteral("ARCHIVI/EEPROM/Ford"), "a file where the brand folder goes");
                    },
                    -1, 128, 128},
        GuastoDisco{"OlderWorkFileCannotBeDeleted",
                    [](const test::TempProgramFolder& f) { QDir().mkpath(f.file(QStringLiteral("FILEEE1.APP/x"))); },
                    -1, 0, 0},
        GuastoDisco{"WorkFileCannotBeWritten", {}, 3, 3, 127}),
    [](const ::testing::TestParamInfo<GuastoDisco>& info) { return std::string(info.param.nome); });

TEST_F(InfileRead, TheProgramsOwnClosingEndsAWindowWaitingForTheUnit)
{
    unit.silentAt(0);
    apro();
    scrivoScheda(QStringLiteral("Ford"), QStringLiteral("Ka"), QStringLiteral("K1"));
    finestra->Salva_Click();
    ASSERT_FALSE(finestra->isEnabled());
    // As the main window closes its working windows at a lost link or a new connection.
    EXPECT_TRUE(finestra->close());
    EXPECT_FALSE(finestra->isVisible());
}

// Refusals before the read: nothing sent, written or made.
struct Rifiuto {
    const char* nome;
    int tipoEEPROM;
    const char16_t* marca;
    const char16_t* file;
    const char* sezione;
    const char* chiave;
};

// The case's name in the test list, not a dump of its bytes.
void PrintTo(const Rifiuto& c, std::ostream* os)
{
    *os << c.nome;
}

class InfileRefusal : public InfileRead, public ::testing::WithParamInterface<Rifiuto> {};

TEST_P(InfileRefusal, NothingIsSentOrWritten)
{
    const Rifiuto& r = GetParam();
    unita.TipoEEPROM = qint16(r.tipoEEPROM);
    apro();
    scrivoScheda(QString::fromUtf16(r.marca), QStringLiteral("Punto"), QString::fromUtf16(r.file));
    finestra->Salva_Click();
    settle();
    ASSERT_EQ(mostrati.size(), 1);
    EXPECT_TRUE(mostrati[0].testo.endsWith(settings.LeggoTesto(r.sezione, r.chiave))) << mostrati[0].testo.toStdString();
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_TRUE(unit.received().isEmpty());
    EXPECT_TRUE(finestra->Browser()->Tabella()->tutte().isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("ARCHIVI/EEPROM")));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, InfileRefusal,
    ::testing::Values(Rifiuto{"NoUnitRead", -1, u"Fiat", u"AB12", "Infile", "SEGNALAZIONE_4"},
                      Rifiuto{"BrandWithParent", 0, u"../x", u"AB12", "ERRORI", "NOME_SCHEDA_NON_VALIDO"},
                      Rifiuto{"ReservedFileKey", 0, u"Fiat", u"con", "ERRORI", "NOME_SCHEDA_NON_VALIDO"},
                      Rifiuto{"WildcardFileKey", 0, u"Fiat", u"A*", "ERRORI", "NOME_SCHEDA_NON_VALIDO"}),
    [](const ::testing::TestParamInfo<Rifiuto>& info) { return std::string(info.param.nome); });

// An archive copied from a read-only medium keeps its rights: the card cannot be rewritten,
// and its older image must then stay as the message says the archive does.
TEST_F(InfileRead, ACardTheArchiveCannotRewriteKeepsItsOlderImage)
{
    const QByteArray vecchia = ImmagineEEPROM::cancellata().testo();
    ASSERT_NO_FATAL_FAILURE(archivioCon(QStringLiteral("Fiat"), vecchia));
    const QString db = folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB"));
    const auto diritti = QFile::permissions(db);
    ASSERT_TRUE(QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        test::ObeyFileRights obbedisco;
        apro();
        scrivoScheda(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("AB12"), QStringLiteral("2024"));
        finestra->Salva_Click();
        ASSERT_TRUE(attendoFine());
    }
    ASSERT_TRUE(QFile::setPermissions(db, diritti));
    EXPECT_EQ(unit.received().size(), 128);
    ASSERT_FALSE(mostrati.isEmpty());
    EXPECT_EQ(mostrati.last().testo, settings.LeggoTesto("ERRORI", "SCHEDA_NON_SCRITTA"));
    EXPECT_TRUE(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN")) == vecchia)
        << "the older image was replaced";
    EXPECT_EQ(cercoScheda("Fiat", "Punto", "AB12")->ANNO, "1999");
}

TEST_F(InfileRead, ExistingCardAnsweredNoIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(archivioCon(QStringLiteral("FIAT"), "old"));
    risposta = RispostaNo;
    apro();
    scrivoScheda(QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("ab12"), QStringLiteral("2024"));
    finestra->Salva_Click();
    settle();
    ASSERT_EQ(mostrati.size(), 1);
    EXPECT_EQ(mostrati[0].pulsanti, PulsantiSiNo + IconaDomanda);
    EXPECT_TRUE(unit.received().isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN")), "old");
    EXPECT_EQ(cercoScheda("Fiat", "Punto", "AB12")->ANNO, "1999");
}

} // namespace
} // namespace torvex

namespace torvex {
namespace {

using ViewerRead = InfileRead;

// The service viewer's variant: 32-byte requests under 70 and 71, the image left in its work file.
TEST_F(ViewerRead, KeepsTheWholeImageInItsWorkFile)
{
    // Twice: a viewer opened again takes the codes its closed predecessor held.
    for (int volta = 0; volta < 2; ++volta) {
        LetturaArchivio lettura(link, settings, LetturaVisoreEEPROM);
        int completate = 0;
        lettura.completata = [&] { ++completate; };
        const qsizetype prima = unit.received().size();
        ASSERT_TRUE(lettura.avvio({}));
        EXPECT_EQ(link.OperazioneInCorso, 70);
        ASSERT_TRUE(runUntil([&] { return completate == 1; }));
        EXPECT_EQ(link.OperazioneInCorso, -1);
        EXPECT_EQ(folder.read(QStringLiteral("FILEEEPROM.DAT")), immagineUnita());
        const QList<QByteArray> richieste = unit.received().mid(prima);
        ASSERT_EQ(richieste.size(), 64);
        EXPECT_EQ(richieste[31], "L09920032");
        EXPECT_EQ(richieste[32], "O30720032");
    }
}

} // namespace
} // namespace torvex
