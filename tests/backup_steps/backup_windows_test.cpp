// What the backup windows (cards, base maps, software) say when their medium fails them in ways
// the installer cannot set right himself: a share that stops answering gets its own words, never
// the window's bare failure; older files a roll-back could not put back are named, each with the
// name to give it back by hand, and are on the medium where the window says.
#include "MediumCalls.h"

#include "archive/ArchiveDb.h"
#include "archive/ArchiveFixture.h"
#include "archive/CopieArchivio.h"
#include "archive/CopieMappe.h"
#include "archive/CopieSchede.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "firmware/SoftwareDb.h"
#include "model/ImageFile.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace torvex {
namespace {

// A program folder with a card, a base map and a firmware entry at their second version, and a
// medium holding a backup of each at the first.
class BackupWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        watchdog.start(60000);
        const QString p = programma.path();
        ASSERT_TRUE(CreoArchivioS19(p, QStringLiteral("SOFTWARE.MDB")));
        {
            ArchiveConnection c(p + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
            ASSERT_TRUE(c.open());
            ASSERT_TRUE(TabellaS19(c).salvo({QStringLiteral("FW1"), QStringLiteral("01.01"), QStringLiteral("n")}));
        }
        for (const char* versione : {"old", "new"}) {
            ASSERT_NO_FATAL_FAILURE(test::filoScheda(p, TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                                                     QStringLiteral("A1"), QByteArray(versione) + " A1"));
            for (const char* mappa : {"A", "B"}) {
                programma.write(QStringLiteral("MAPPE_CILINDRATE/%1.QVB").arg(QLatin1String(mappa)),
                                "'" + QByteArray(versione) + " " + mappa + "\r\n" + ImmagineEEPROM::cancellata().testo());
            }
            programma.write(QStringLiteral("SOFTWARE/FILES19/FW1.S19"), "S0 " + QByteArray(versione));
            if (QByteArray(versione) == "old") {
                ASSERT_TRUE(SalvoArchivio(p, chiavetta.path(), TabellaEEPROM, nullptr).ok);
                ASSERT_TRUE(SalvoMappe(p, chiavetta.path(), {QStringLiteral("A"), QStringLiteral("B")}).ok);
                ASSERT_TRUE(SalvoS19(p, chiavetta.path(), {QStringLiteral("FW1")}).ok);
            }
        }
    }
    void TearDown() override { test::resetMediumCalls(); }

    // The medium's renames refused from the k-th on, `inFila` in a row, with `risposta`.
    void rifiuto(int k, int inFila, int risposta) const
    {
        test::resetMediumCalls();
        test::mediumCalls().medium = QFile::encodeName(chiavetta.path());
        test::mediumCalls().refuseRename = k;
        test::mediumCalls().refusedInARow = inFila;
        test::mediumCalls().refusal = risposta;
    }

    test::TempProgramFolder programma;
    QTemporaryDir chiavetta;
    ProgramSettings settings{programma.path()};
    MessageBox messaggi{settings};
    QTimer watchdog;
};

struct Finestra {
    const char* nome;
    std::function<QString(ProgramSettings&, MessageBox&, QTimer&, const QString&)> salvo;
};

const Finestra finestre[] = {
    {"cards", [](ProgramSettings& s, MessageBox& m, QTimer& t, const QString& dest) {
         Salvat f(s, m, &t, TabellaEEPROM);
         f.NomeFileS()->setText(dest);
         f.Salva_Click();
         return f.Segnalazione()->text();
     }},
    {"base maps", [](ProgramSettings& s, MessageBox& m, QTimer& t, const QString& dest) {
         CopieMappe f(s, m, &t, CopieMappe::SalvatM);
         f.NomeFileS()->setText(dest);
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
    {"software", [](ProgramSettings& s, MessageBox& m, QTimer& t, const QString& dest) {
         CopieS19 f(s, m, &t, true);
         f.ElencoEsi()->selectAll();
         f.NomeFileS()->setText(dest);
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
};

// A share that stops answering at the backup's first renames (ESTALE; a refusal of a no-replace
// rename or of a hard link alone is taken another way): the window says so in its own words,
// that the older backup was kept, and to try again; never its bare failure.
TEST_F(BackupWindows, AShareThatStopsAnsweringIsSaidSo)
{
    for (const Finestra& f : finestre) {
        SCOPED_TRACE(f.nome);
        rifiuto(1, 2, ESTALE);
        const QString stato = f.salvo(settings, messaggi, watchdog, chiavetta.path());
        ASSERT_GE(test::mediumCalls().refused, 1);
        test::resetMediumCalls();
        EXPECT_EQ(stato, settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("SUPPORTO_NON_RISPONDE_COPIA")));
    }
}

// Every rename refused from the backup's third on (past the first file's, or the older index set
// aside and the first file's hard link): the older files the roll-back could not put
// back are named under the kept-aside line, each as it lies on the medium and with the name to
// give it back; each is there, beside the file it stands for.
TEST_F(BackupWindows, OlderFilesKeptAsideAreNamedWithTheirNames)
{
    const QString tenuti = settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TENUTI_DA_PARTE"));
    for (const Finestra& f : finestre) {
        SCOPED_TRACE(f.nome);
        rifiuto(3, 1 << 20, EIO);
        const QString stato = f.salvo(settings, messaggi, watchdog, chiavetta.path());
        test::resetMediumCalls();
        const qsizetype riga = stato.indexOf(tenuti);
        ASSERT_GE(riga, 0) << stato.toStdString();
        const QStringList voci = stato.mid(riga + tenuti.size()).trimmed().split(QStringLiteral("; "));
        ASSERT_FALSE(voci.isEmpty());
        for (const QString& voce : voci) {
            static const QRegularExpression Forma(QStringLiteral("^(/.+) -> ([^/]+)$"));
            const QRegularExpressionMatch m = Forma.match(voce);
            ASSERT_TRUE(m.hasMatch()) << voce.toStdString();
            EXPECT_TRUE(QFileInfo(m.captured(1)).isFile()) << voce.toStdString();
            EXPECT_TRUE(m.captured(1).startsWith(chiavetta.path() + u'/')) << voce.toStdString();
            EXPECT_EQ(PartCopyTarget(QFileInfo(m.captured(1)).fileName()), m.captured(2)) << voce.toStdString();
        }
        // The next backup that succeeds clears them.
        EXPECT_EQ(f.salvo(settings, messaggi, watchdog, chiavetta.path()).contains(tenuti), false);
        for (const QString& voce : voci)
            EXPECT_FALSE(QFileInfo::exists(voce.section(QStringLiteral(" -> "), 0, 0))) << voce.toStdString();
    }
}

// A share that drops while a restore copies a file from it (the open file looked at, or read):
// the copy fails with the share's own errno, so the window says the medium stopped answering,
// not that the disk is not ready; nothing is left beside the file it was to replace.
TEST_F(BackupWindows, AShareThatDropsWhileCopiedFromKeepsItsOwnAnswer)
{
    const QString da = chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE/A.QVB"));
    const QString a = programma.path() + QStringLiteral("/MAPPE_CILINDRATE/A.QVB");
    ASSERT_TRUE(QFileInfo(da).isFile());
    const auto voci = [&] {
        return QDir(programma.path() + QStringLiteral("/MAPPE_CILINDRATE"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList prima = voci();
    const struct {
        int read, fstat;
    } casi[] = {{ESTALE, 0}, {ENOTCONN, 0}, {0, ESTALE}, {0, ENOTCONN}};
    for (const auto& c : casi) {
        SCOPED_TRACE("read " + std::to_string(c.read) + ", fstat " + std::to_string(c.fstat));
        test::resetMediumCalls();
        test::mediumCalls().medium = QFile::encodeName(chiavetta.path());
        test::mediumCalls().readAnswer = c.read;
        test::mediumCalls().fstatAnswer = c.fstat;
        EsitoCopia esito;
        const QString copia = CopioAccanto(da, a, esito);
        test::resetMediumCalls();
        EXPECT_FALSE(esito.ok);
        EXPECT_EQ(esito.classe, ClasseSenzaRisposta);
        EXPECT_EQ(copia, QString());
        EXPECT_EQ(voci(), prima);
    }
}

} // namespace
} // namespace torvex
