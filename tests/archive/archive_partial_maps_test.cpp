// Partial backup and restore of chosen cards, and the base maps: backup, restore with the
// question for maps that exist, deletion, the refusal of destinations in the program folder, and
// the answers about a folder or place the window has left.
#include "ArchiveFixture.h"

#include "archive/CopieMappe.h"
#include "archive/CopieSchede.h"
#include "archive/FolderTreeModel.h"
#include "core/Encoding.h"
#include "core/Feedback.h"
#include "model/ImageFile.h"
#include "support/BlockingPlace.h"
#include "support/FolderReading.h"
#include "support/FileRights.h"
#include "support/NamedProgramFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace torvex {
namespace {

class PartialAndMaps : public test::ArchiveFixture {
protected:
    static void scelgo(QListWidget* elenco, const QStringList& voci)
    {
        for (int i = 0; i < elenco->count(); ++i)
            elenco->item(i)->setSelected(voci.contains(elenco->item(i)->text()));
    }
    static QStringList voci(const QListWidget* elenco)
    {
        QStringList v;
        for (int i = 0; i < elenco->count(); ++i)
            v << elenco->item(i)->text();
        return v;
    }
    QString mappa(const QString& radice, const QString& nome) const
    {
        return radice + QStringLiteral("/MAPPE_CILINDRATE/") + nome + QStringLiteral(".QVB");
    }
    // A base map: the comment lines `testa`, then a whole image of the unit's memory.
    static QByteArray mappaCon(const QByteArray& testa) { return testa + ImmagineEEPROM::cancellata().testo(); }
    void scrivoMappa(const QString& radice, const QString& nome, const QByteArray& testo) const
    {
        QDir().mkpath(radice + QStringLiteral("/MAPPE_CILINDRATE"));
        QFile f(mappa(radice, nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }

    QTemporaryDir chiavetta;
    QTimer watchdog;
};

TEST_F(PartialAndMaps, OneOfThreeCardsGoesAndComesBackWithItsFile)
{
    for (const char* m : {"Astra", "Corsa", "Zafira"})
        test::filoScheda(programma(), TabellaDATI, QStringLiteral("Opel"), QString::fromLatin1(m), QStringLiteral("R1"),
                         QByteArray("rec ") + m);
    {
        SalvatP f(settings, messaggi, &watchdog, TabellaDATI);
        ASSERT_EQ(voci(f.ElencoEsi()), (QStringList{"OPEL Astra", "OPEL Corsa", "OPEL Zafira"}));
        f.NomeFileS()->setText(chiavetta.path());
        f.Salva_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatP", "SEGNALAZIONE_4"));
        scelgo(f.ElencoEsi(), {"OPEL Corsa"});
        f.Salva_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatP", "SEGNALAZIONE_5"));
    }
    const auto copiate = test::schedeIn(chiavetta.filePath(QStringLiteral("ARCHIVI/DBDATI.MDB")), TabellaDATI);
    ASSERT_EQ(copiate.size(), 1);
    EXPECT_EQ(copiate[0].MODELLO, "Corsa");
    EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/DIR_DATI/Opel/Corsa/R1.DAT"))), "rec Corsa");
    EXPECT_FALSE(QFileInfo::exists(chiavetta.filePath(QStringLiteral("ARCHIVI/DIR_DATI/Opel/Astra"))));

    test::TempProgramFolder vuoto;
    ProgramSettings altro(vuoto.path());
    altro.NomeLingua = QStringLiteral("INGLESE");
    RipriP f(altro, messaggi, &watchdog, TabellaDATI);
    f.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    ASSERT_EQ(voci(f.ElencoEsi()), QStringList{"OPEL Corsa"});
    scelgo(f.ElencoEsi(), {"OPEL Corsa"});
    f.ElencoEsi_Click(0);
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("Inf_Scheda_1"))->text(), "Corsa");
    f.Ripristina_Click();
    EXPECT_EQ(f.Segnalazione()->text(), altro.LeggoTesto("RipriP", "SEGNALAZIONE_2"));
    EXPECT_EQ(vuoto.read(QStringLiteral("ARCHIVI/DIR_DATI/Opel/Corsa/R1.DAT")), "rec Corsa");
    EXPECT_EQ(test::schedeIn(vuoto.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI).size(), 1);
    EXPECT_FALSE(vuoto.exists(QStringLiteral("DBDATI.MDB")));
}

TEST_F(PartialAndMaps, BaseMapsAreBackedUpDeletedAndRestored)
{
    scrivoMappa(programma(), QStringLiteral("A"), mappaCon("' first\r\n'second\r\n"));
    scrivoMappa(programma(), QStringLiteral("B"), mappaCon("'b\r\n"));
    scrivoMappa(programma(), QStringLiteral("C"), "c\r\n");
    scrivoMappa(chiavetta.path(), QStringLiteral("stale"), "old");
    {
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatM);
        f.NomeFileS()->setText(chiavetta.path());
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatM", "SEGNALAZIONE_3"));
    }
    EXPECT_EQ(CaricoElencoFileB(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"))), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(test::contenuto(mappa(chiavetta.path(), QStringLiteral("A"))), test::contenuto(mappa(programma(), "A")));

    {
        CancFileB f(settings, &watchdog);
        ASSERT_EQ(voci(f.ElencoEsi()), (QStringList{"A", "B", "C"}));
        scelgo(f.ElencoEsi(), {"A"});
        f.ElencoEsi()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        emit f.ElencoEsi()->itemClicked(f.ElencoEsi()->item(0));
        EXPECT_EQ(f.Mappa()->Inf_Scheda()->text(), "A.QVB");
        EXPECT_EQ(f.Mappa()->Commenti()->toPlainText(), " first\nsecond\n");
        scelgo(f.ElencoEsi(), {"B"});
        f.Salva_Click();
        EXPECT_EQ(voci(f.ElencoEsi()), (QStringList{"A", "C"}));
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("CancFileB", "SEGNALAZIONE_4"));
    }
    scrivoMappa(programma(), QStringLiteral("A"), "changed");

    CopieMappe f(settings, messaggi, &watchdog, CopieMappe::RipriPM);
    f.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    ASSERT_EQ(voci(f.ElencoEsi()), (QStringList{"A", "B", "C"}));
    scelgo(f.ElencoEsi(), {"A", "B"});
    // Only the restore of A, which the working maps still hold, asks.
    mostrati.clear();
    f.Azione_Click();
    EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "ERRORE_17")});
    EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("RipriPM", "SEGNALAZIONE_3"));
    EXPECT_EQ(test::contenuto(mappa(programma(), "A")), test::contenuto(mappa(chiavetta.path(), "A")));
    EXPECT_EQ(test::contenuto(mappa(programma(), "B")), mappaCon("'b\r\n"));
}

// The chosen-maps backup leaves only the chosen map in the backup; the restore of every map
// asks for each working map it would replace and replaces it only on Yes.
TEST_F(PartialAndMaps, ChosenBaseMapsAreBackedUpAndEveryOneIsRestored)
{
    scrivoMappa(programma(), QStringLiteral("A"), "'a\r\n");
    scrivoMappa(programma(), QStringLiteral("B"), mappaCon("'b\r\n"));
    scrivoMappa(chiavetta.path(), QStringLiteral("stale"), "old");
    {
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatPM);
        auto* elenco = f.findChild<QListWidget*>(QStringLiteral("ElencoEsi"));
        ASSERT_EQ(voci(elenco), (QStringList{"A", "B"}));
        f.NomeFileS()->setText(chiavetta.path());
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatPM", "SEGNALAZIONE_1"));
        scelgo(elenco, {"B"});
        f.ElencoEsi_Click(1);
        EXPECT_EQ(f.findChild<QPlainTextEdit*>(QStringLiteral("Commenti"))->toPlainText(), "b\n");
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatM", "SEGNALAZIONE_3"));
    }
    EXPECT_EQ(CaricoElencoFileB(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"))), QStringList{"B"});

    scrivoMappa(programma(), QStringLiteral("B"), "changed");
    CopieMappe f(settings, messaggi, &watchdog, CopieMappe::RipriM);
    f.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    for (const int si : {RispostaNo, RispostaSi}) {
        risposta = si;
        mostrati.clear();
        f.Azione_Click();
        EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "ERRORE_17")});
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"));
        EXPECT_EQ(test::contenuto(mappa(programma(), "B")), si == RispostaSi ? mappaCon("'b\r\n") : "changed");
    }
    EXPECT_EQ(test::contenuto(mappa(programma(), "A")), "'a\r\n");
}

// A chosen map gone from the working folder by the time the backup runs (deleted meanwhile from
// another window) is named as left out, and the map beside it is backed up all the same.
TEST_F(PartialAndMaps, AChosenMapGoneBeforeTheBackupIsNamedAsLeftOut)
{
    scrivoMappa(programma(), QStringLiteral("A"), mappaCon("'a\r\n"));
    scrivoMappa(programma(), QStringLiteral("B"), mappaCon("'b\r\n"));
    CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatPM);
    scelgo(f.ElencoEsi(), {"A", "B"});
    ASSERT_TRUE(QFile::remove(mappa(programma(), QStringLiteral("A"))));
    f.NomeFileS()->setText(chiavetta.path());
    f.Azione_Click();
    EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatM", "SEGNALAZIONE_5") + u'\n' +
                                            settings.LeggoTesto("ERRORI", "MAPPE_ESCLUSE") + QStringLiteral(" A"));
    EXPECT_EQ(CaricoElencoFileB(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"))), QStringList{"B"});
}

// A file named as a base map that is none (one endless line, a map cut short or with more after
// it, more comments than a map holds) is never laid out in a window, which one such line would
// hold for minutes, nor brought among the working maps: the box says what it is, the status
// names it, and the map beside it is restored. Its owner can still delete it.
TEST_F(PartialAndMaps, AFileThatIsNotABaseMapIsNeitherShownNorRestored)
{
    const QByteArray riga(1024 * 1024, 'x');
    const QByteArray commento = "'" + QByteArray(61, 'c') + "\r\n";
    const qsizetype righeAlMassimo = qsizetype(MassimoCommentiMappa) / commento.size();
    const QByteArray buona = mappaCon(commento.repeated(righeAlMassimo));
    const struct {
        const char* caso;
        QByteArray testo;
    } nonMappe[] = {
        {"an empty file", {}},
        {"a map cut short", mappaCon("'n\r\n").chopped(LunghezzaRigaImmagine)},
        {"a map with more after it", mappaCon("'n\r\n") + "'later\r\n"},
        {"a map with a bad digit", mappaCon("'n\r\n").replace(40, 1, "G")},
        {"more comments than a map holds", mappaCon(commento.repeated(righeAlMassimo + 1))},
        {"one endless line", riga},
        {"one endless comment line", "'" + riga},
    };
    const QString nonMappa = settings.LeggoTesto("RipriM", "NON_MAPPA").replace(QLatin1String("%1"), "N.QVB");
    for (const auto& c : nonMappe) {
        SCOPED_TRACE(c.caso);
        scrivoMappa(chiavetta.path(), QStringLiteral("G"), buona);
        scrivoMappa(chiavetta.path(), QStringLiteral("N"), c.testo);
        for (const CopieMappe::Modo modo : {CopieMappe::RipriPM, CopieMappe::RipriM}) {
            SCOPED_TRACE(int(modo));
            ASSERT_TRUE(QDir(programma() + QStringLiteral("/MAPPE_CILINDRATE")).removeRecursively());
            CopieMappe f(settings, messaggi, &watchdog, modo);
            f.ImpostoCartella(chiavetta.path());
            ASSERT_TRUE(test::untilAnswered(f.Lettore()));
            QPlainTextEdit* commenti = f.Mappa()->Commenti();
            if (modo == CopieMappe::RipriPM) {
                ASSERT_EQ(voci(f.ElencoEsi()), (QStringList{"G", "N"}));
                scelgo(f.ElencoEsi(), {"G", "N"});
                f.ElencoEsi_Click(1);
                EXPECT_EQ(f.Mappa()->Inf_Scheda()->text(), "N.QVB");
                EXPECT_EQ(commenti->toPlainText(), QString());
                EXPECT_EQ(commenti->placeholderText(), nonMappa);
                f.ElencoEsi_Click(0);
                EXPECT_EQ(commenti->toPlainText().size(), righeAlMassimo * (commento.size() - 2));
                EXPECT_EQ(commenti->placeholderText(), QString());
            }
            mostrati.clear();
            f.Azione_Click();
            EXPECT_EQ(mostrati, QStringList());
            EXPECT_EQ(f.Segnalazione()->text(),
                      settings.LeggoTesto("RipriM", "NON_RIPRISTINATE").replace(QLatin1String("%1"), "N.QVB"));
            EXPECT_EQ(commenti->toPlainText(), QString());
            EXPECT_EQ(commenti->placeholderText(), nonMappa);
            EXPECT_EQ(CaricoElencoFileB(programma() + QStringLiteral("/MAPPE_CILINDRATE")), QStringList{"G"});
            EXPECT_EQ(test::contenuto(mappa(programma(), "G")), buona);
        }
        // Among the working maps, it is named for what it is, and goes when deleted.
        scrivoMappa(programma(), QStringLiteral("N"), c.testo);
        CancFileB f(settings, &watchdog);
        ASSERT_EQ(voci(f.ElencoEsi()), (QStringList{"G", "N"}));
        scelgo(f.ElencoEsi(), {"N"});
        f.ElencoEsi()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        emit f.ElencoEsi()->itemClicked(f.ElencoEsi()->item(1));
        EXPECT_EQ(f.Mappa()->Commenti()->toPlainText(), QString());
        EXPECT_EQ(f.Mappa()->Commenti()->placeholderText(), nonMappa);
        f.Salva_Click();
        EXPECT_EQ(voci(f.ElencoEsi()), QStringList{"G"});
        EXPECT_EQ(f.Mappa()->Commenti()->placeholderText(), QString());
    }
}

// A base map holds at most MassimoCommentiMappa bytes of comments before its image: one that
// fills them is a map, one byte more is none, and a file of any length is refused having read
// no more of it than a map can hold. What was read is the thread's own count of bytes read.
TEST_F(PartialAndMaps, ABaseMapIsReadNoFurtherThanAMapCanHold)
{
    const auto letti = [] {
        QFile io(QStringLiteral("/proc/thread-self/io"));
        const QByteArray righe = io.open(QIODevice::ReadOnly) ? io.readAll() : QByteArray();
        const qsizetype da = righe.indexOf("rchar:");
        return da < 0 ? qint64(-1) : righe.mid(da + 6, righe.indexOf('\n', da) - da - 6).trimmed().toLongLong();
    };
    if (letti() < 0)
        GTEST_SKIP() << "no count of bytes read here";
    const QByteArray piena = "'" + QByteArray(qsizetype(MassimoCommentiMappa) - 3, 'c') + "\r\n";
    const struct {
        const char* caso;
        QByteArray testa;
        bool mappa;
    } casi[] = {
        {"comments that fill what a map holds", piena, true},
        {"one byte more", "'" + piena, false},
        {"a comment of 8 MiB", "'" + QByteArray(8 * 1024 * 1024, 'c') + "\r\n", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        scrivoMappa(programma(), QStringLiteral("M"), mappaCon(c.testa));
        const qint64 prima = letti();
        const std::optional<QString> commenti = CommentiMappa(mappa(programma(), QStringLiteral("M")));
        const qint64 dopo = letti();
        EXPECT_EQ(commenti.has_value(), c.mappa);
        // The read of the count itself and a page of the file's buffer aside.
        EXPECT_LE(dopo - prima, MassimoCommentiMappa + LunghezzaImmagine + 1 + 4096);
    }
}

// Base maps written on the old platform hold their comments in its code page; newer ones may
// be UTF-8. Either way the comment reads as written.
TEST_F(PartialAndMaps, BaseMapCommentsWithAccentsReadAsWritten)
{
    const QString commento = QStringLiteral(" Mappa più recente – 1.4 benzina, né GPL");
    const std::pair<const char*, QByteArray> casi[] = {
        {"old", mappaCon("'" + encodeWindows1252(commento) + "\r\n")},
        {"new", mappaCon("'" + commento.toUtf8() + "\r\n")},
    };
    for (const auto& [nome, testo] : casi) {
        scrivoMappa(programma(), QString::fromLatin1(nome), testo);
        EXPECT_EQ(CommentiMappa(mappa(programma(), QString::fromLatin1(nome))).value_or(QString()).toStdString(),
                  (commento + QStringLiteral("\r\n")).toStdString())
            << nome;
    }
}

TEST_F(PartialAndMaps, ABaseMapThatCannotBeDeletedIsNotReportedDeleted)
{
    scrivoMappa(programma(), QStringLiteral("A"), "a");
    scrivoMappa(programma(), QStringLiteral("B"), "b");
    const QString cartella = programma() + QStringLiteral("/MAPPE_CILINDRATE");
    const auto diritti = QFile::permissions(cartella);
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
    QString segnalazione;
    QStringList rimaste;
    {
        test::ObeyFileRights obbedisco;
        CancFileB f(settings, &watchdog);
        scelgo(f.ElencoEsi(), {"B"});
        f.Salva_Click();
        segnalazione = f.Segnalazione()->text();
        rimaste = voci(f.ElencoEsi());
    }
    ASSERT_TRUE(QFile::setPermissions(cartella, diritti));
    EXPECT_EQ(rimaste, (QStringList{"A", "B"}));
    EXPECT_EQ(segnalazione, settings.LeggoTesto("CancFileB", "SEGNALAZIONE_5"));
}

// A map on the medium that is a link to a file elsewhere is not a map of the medium: restoring
// it would copy that file among the working maps, and the next backup would carry it out. The
// restore names it as left out rather than report every map restored.
TEST_F(PartialAndMaps, ALinkOnTheMediumToAFileElsewhereIsNotRestored)
{
    QTemporaryDir altrove;
    const QString privato = altrove.filePath(QStringLiteral("privato.txt"));
    {
        QFile f(privato);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a map");
    }
    scrivoMappa(chiavetta.path(), QStringLiteral("A"), mappaCon("'a\r\n"));
    ASSERT_TRUE(QFile::link(privato, mappa(chiavetta.path(), QStringLiteral("X"))));

    for (const CopieMappe::Modo modo : {CopieMappe::RipriM, CopieMappe::RipriPM}) {
        QFile::remove(mappa(programma(), QStringLiteral("A")));
        CopieMappe f(settings, messaggi, &watchdog, modo);
        f.ImpostoCartella(chiavetta.path());
        EXPECT_TRUE(test::untilAnswered(f.Lettore()));
        if (modo == CopieMappe::RipriPM) {
            auto* elenco = f.findChild<QListWidget*>(QStringLiteral("ElencoEsi"));
            scelgo(elenco, {"A", "X"});
        }
        f.Azione_Click();
        EXPECT_EQ(test::contenuto(mappa(programma(), "A")), mappaCon("'a\r\n")) << modo;
        EXPECT_EQ(CaricoElencoFileB(programma() + QStringLiteral("/MAPPE_CILINDRATE")), QStringList{"A"}) << modo;
        EXPECT_EQ(f.Segnalazione()->text().section(u'\n', -1),
                  settings.LeggoTesto("ERRORI", "MAPPE_ESCLUSE") + QStringLiteral(" X"))
            << modo;
    }
}

// The maps backup deletes what else its folder on the medium holds: when that folder is a link,
// to a folder elsewhere or to the medium's own top, the backup is refused and nothing goes.
TEST_F(PartialAndMaps, AMapsFolderOnTheMediumThatIsALinkLosesNoFiles)
{
    scrivoMappa(programma(), QStringLiteral("A"), "a");
    QTemporaryDir altrove;
    for (const QString& bersaglio : {altrove.path(), chiavetta.path()}) {
        const QString prezioso = bersaglio + QStringLiteral("/prezioso.txt");
        {
            QFile f(prezioso);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QString collegamento = chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"));
        QFile::remove(collegamento);
        ASSERT_TRUE(QFile::link(bersaglio, collegamento));
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatM);
        f.NomeFileS()->setText(chiavetta.path());
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatM", "SEGNALAZIONE_4")) << bersaglio.toStdString();
        EXPECT_EQ(test::contenuto(prezioso), "keep") << bersaglio.toStdString();
        EXPECT_FALSE(QFileInfo::exists(bersaglio + QStringLiteral("/A.QVB"))) << bersaglio.toStdString();
    }
}

// After a good backup the medium loses the older files the program no longer has. Those it
// keeps (another account's, in a sticky folder of a third's) are named in the window: the window
// never lets them pass for gone, when a restore would bring them back. A folder that cannot be
// listed cannot be claimed either (the claim could not see the runs reading there): the backup is
// refused, and nothing changes.
TEST_F(PartialAndMaps, OlderMapsTheMediumKeepsAreNamedInTheWindow)
{
    constexpr uid_t Altro = 65534, Terzo = 65533;
    scrivoMappa(programma(), QStringLiteral("A"), "a");
    const QString cartella = chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"));
    const QString fatto = settings.LeggoTesto("SalvatM", "SEGNALAZIONE_3") + u'\n';
    const struct Caso {
        const char* nome;
        mode_t diritti;
        bool altrui; // the folder a third account's, MAPX and Z another's
        QString stato;
        QStringList rimasti;
    } casi[] = {
        {"files of another account's in a sticky folder", 01777, true,
         fatto + settings.LeggoTesto("ERRORI", "MAPPE_NON_RIMOSSE") + QStringLiteral(" MAPX.QVB; Z.TXT"),
         {"A.QVB", "MAPX.QVB", "Z.TXT"}},
        {"a folder that cannot be listed", 0333, false, settings.LeggoTesto("ERRORI", "ERRORE_8"),
         {"MAPX.QVB", "OLD.QVB", "Z.TXT"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella).removeRecursively();
        for (const char* nome : {"MAPX", "OLD"})
            scrivoMappa(chiavetta.path(), QLatin1String(nome), "old");
        {
            QFile z(cartella + QStringLiteral("/Z.TXT"));
            ASSERT_TRUE(z.open(QIODevice::WriteOnly));
        }
        if (c.altrui) {
            // Only root may give files away: elsewhere there is no such medium to make.
            for (const QString& f : {cartella, mappa(chiavetta.path(), "MAPX"), cartella + QStringLiteral("/Z.TXT")}) {
                if (::chown(QFile::encodeName(f).constData(), f == cartella ? Terzo : Altro, Altro) != 0)
                    GTEST_SKIP() << "files cannot be given to another user here";
            }
        }
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), c.diritti), 0);
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatM);
        f.NomeFileS()->setText(chiavetta.path());
        {
            test::ObeyFileRights obbedisco;
            f.Azione_Click();
        }
        EXPECT_EQ(f.Segnalazione()->text(), c.stato);
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files, QDir::Name), c.rimasti);
        if (c.rimasti.contains(QStringLiteral("A.QVB"))) {
            EXPECT_EQ(test::contenuto(mappa(chiavetta.path(), "A")), "a");
        }
    }
}

TEST_F(PartialAndMaps, ADestinationInTheProgramFolderDeletesNothing)
{
    scrivoMappa(programma(), QStringLiteral("A"), "a");
    const QString collegamento = chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"));
    ASSERT_TRUE(QFile::link(programma() + QStringLiteral("/MAPPE_CILINDRATE"), collegamento));
    for (const QString& dest : {programma() + QStringLiteral("/"), programma() + QStringLiteral("/MAPPE_CILINDRATE"),
                                chiavetta.path()}) {
        mostrati.clear();
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatM);
        f.NomeFileS()->setText(dest);
        f.Azione_Click();
        EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")}) << dest.toStdString();
        EXPECT_EQ(test::contenuto(mappa(programma(), "A")), "a");
    }
}

// A shop keeps its data on a bigger disk: the program's maps folder is a link to that disk's
// "MAPPE_CILINDRATE". A maps backup to that disk, whole or of one map of three, would be made
// onto the working maps themselves, deleting those not chosen and reporting them backed up; a
// restore from there would take them for a backup's. Each is refused and every map stays.
TEST_F(PartialAndMaps, TheProgramsMapsFolderLinkedToTheMediumsIsNotBackedUpThere)
{
    for (const char* m : {"A", "B", "C"})
        scrivoMappa(chiavetta.path(), QLatin1String(m), QByteArray("'") + m);
    ASSERT_TRUE(QFile::link(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE")),
                            programma() + QStringLiteral("/MAPPE_CILINDRATE")));
    const auto mappeIntatte = [&] {
        EXPECT_EQ(CaricoElencoFileB(programma() + QStringLiteral("/MAPPE_CILINDRATE")), (QStringList{"A", "B", "C"}));
        for (const char* m : {"A", "B", "C"})
            EXPECT_EQ(test::contenuto(mappa(programma(), QLatin1String(m))), QByteArray("'") + m) << m;
    };
    EXPECT_FALSE(SalvoMappe(programma(), chiavetta.path(), {QStringLiteral("B")}).ok);
    mappeIntatte();
    for (const auto modo : {CopieMappe::SalvatPM, CopieMappe::SalvatM, CopieMappe::RipriPM, CopieMappe::RipriM}) {
        SCOPED_TRACE(int(modo));
        mostrati.clear();
        CopieMappe f(settings, messaggi, &watchdog, modo);
        if (f.NomeFileS())
            f.NomeFileS()->setText(chiavetta.path());
        else
            f.ImpostoCartella(chiavetta.path());
        EXPECT_TRUE(test::untilAnswered(f.Lettore()));
        if (f.ElencoEsi())
            scelgo(f.ElencoEsi(), {"B"});
        f.Azione_Click();
        EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")});
        EXPECT_EQ(f.Segnalazione()->text(), QString());
        mappeIntatte();
    }
}

// An installer keeps in the program folder a link to the stick (or to the root, or to the folder
// above): that makes the stick none of the program's folders. A maps backup there, chosen as the
// stick or through the link, is made.
TEST_F(PartialAndMaps, ALinkToTheMediumInTheProgramFolderLeavesTheMediumABackupPlace)
{
    scrivoMappa(programma(), QStringLiteral("A"), "a");
    ASSERT_TRUE(QFile::link(chiavetta.path(), programma() + QStringLiteral("/USB")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), programma() + QStringLiteral("/ROOT")));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), programma() + QStringLiteral("/up")));
    for (const QString& dest : {chiavetta.path(), programma() + QStringLiteral("/USB")}) {
        mostrati.clear();
        ASSERT_TRUE(QDir(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE"))).removeRecursively());
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::SalvatM);
        f.NomeFileS()->setText(dest);
        f.Azione_Click();
        EXPECT_TRUE(mostrati.isEmpty()) << mostrati.join('\n').toStdString();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatM", "SEGNALAZIONE_3"));
        EXPECT_EQ(test::contenuto(mappa(chiavetta.path(), "A")), "a") << dest.toStdString();
    }
}

// A program folder named like the maps' backup folder ("mappe_cilindrate" in either letter case):
// a maps backup to its parent, or through a link to it, would leave in the program folder only the
// maps it copies, deleting everything else there; a restore from there would take the program's
// files for a backup's. Each is refused, writes nothing and leaves the program folder as it was;
// a program folder of another name backs its maps up to its parent.
// A window that has left a place or a folder for another takes no answer about the one left:
// not the place's check (the window stays on the folder chosen since, whether picked, clicked
// in the tree or set), not the folder's resolved name, nor its maps, nor its silence.
TEST_F(PartialAndMaps, AnAnswerForAPlaceOrFolderLeftChangesNothing)
{
    QTemporaryDir lento, pronto;
    const QString b = DiskView::system().resolved(lento.path());
    const QString c = DiskView::system().resolved(pronto.path());
    scrivoMappa(b, QStringLiteral("B1"), mappaCon("'b\n"));
    scrivoMappa(c, QStringLiteral("C1"), mappaCon("'c\n"));
    const auto scelgo = [](const QString& luogo) {
        return [luogo](CopieMappe& f) {
            const int i = f.DiscoDest()->findText(luogo);
            f.DiscoDest()->setCurrentIndex(i);
            f.DiscoDest_Change(i);
        };
    };
    const auto imposto = [](const QString& cartella) {
        return [cartella](CopieMappe& f) { f.ImpostoCartella(cartella); };
    };
    const auto clicco = [](const QString& cartella) {
        return [cartella](CopieMappe& f) {
            auto* modello = qobject_cast<FolderTreeModel*>(f.Directory()->model());
            f.Directory()->setCurrentIndex(modello->index(cartella));
        };
    };
    const struct {
        const char* caso;
        std::function<void(CopieMappe&)> vado;   // to the slow place
        std::function<void(CopieMappe&)> lascio; // for the other
    } casi[] = {
        {"a place picked, then another", scelgo(b), scelgo(c)},
        {"a place picked, then a folder clicked in the tree", scelgo(b), clicco(c)},
        {"a folder set, then another", imposto(b), imposto(c)},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.caso);
        test::BlockingPlace disco(b);
        CopieMappe f(settings, messaggi, &watchdog, CopieMappe::RipriPM, disco);
        f.DiscoDest()->addItems({b, c});
        ASSERT_TRUE(test::untilAnswered(f.Lettore()));
        caso.vado(f);
        caso.lascio(f);
        const auto suC = [&](const char* quando) {
            SCOPED_TRACE(quando);
            EXPECT_EQ(f.Percorso(), c);
            EXPECT_EQ(f.DiscoDest()->currentText(), c);
            EXPECT_TRUE(f.Azione()->isEnabled());
            EXPECT_EQ(voci(f.ElencoEsi()), QStringList{"C1"});
            EXPECT_EQ(f.Segnalazione()->text(), QString());
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return voci(f.ElencoEsi()) == QStringList{"C1"}; }));
        f.Lettore().patienceRunsOut();
        suC("the slow place still out, and out too long");
        disco.release();
        ASSERT_TRUE(test::untilAnswered(f.Lettore()));
        suC("the slow place answered");
    }
}

TEST(MapsBackupBesideTheProgram, AProgramFolderNamedLikeTheBackupsIsNotTakenForThem)
{
    enum Via { Genitore, Collegamento };
    enum Prova { Salvo, SalvoMappeSole, Ripristino };
    const struct {
        const char* programma;
        Via via;
        Prova prova;
        bool rifiutata;
    } casi[] = {
        {"mappe_cilindrate", Genitore, Salvo, true},
        {"MAPPE_CILINDRATE", Collegamento, Salvo, true},
        {"MAPPE_CILINDRATE", Genitore, SalvoMappeSole, true},
        {"mappe_cilindrate", Collegamento, SalvoMappeSole, true},
        {"mappe_cilindrate", Genitore, Ripristino, true},
        {"MAPPE_CILINDRATE", Collegamento, Ripristino, true},
        {"archivi", Genitore, Salvo, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " via " + std::to_string(int(c.via)) + " run " +
                     std::to_string(int(c.prova)));
        test::NamedProgramFolder p(QLatin1String(c.programma));
        p.folder.write(QStringLiteral("MAPPE_CILINDRATE/A.QVB"), "'a\r\n");
        // A map as such a backup would have written it.
        p.folder.write(QStringLiteral("B.QVB"), "'b\r\n");
        const QString scelta = p.parent(c.via == Collegamento);
        const auto prima = test::entriesUnder(p.folder.parent());
        const auto programmaPrima = test::entriesUnder(p.path());
        QTimer watchdog;
        QString stato;
        if (c.prova == SalvoMappeSole) {
            EXPECT_FALSE(SalvoMappe(p.path(), scelta, {QStringLiteral("A")}).ok);
        } else {
            CopieMappe f(p.settings, p.messaggi, &watchdog, c.prova == Salvo ? CopieMappe::SalvatM : CopieMappe::RipriM);
            if (f.NomeFileS())
                f.NomeFileS()->setText(scelta);
            else
                f.ImpostoCartella(scelta);
            EXPECT_TRUE(test::untilAnswered(f.Lettore()));
            f.Azione_Click();
            stato = f.Segnalazione()->text();
        }
        if (!c.rifiutata) {
            EXPECT_EQ(stato, p.settings.LeggoTesto("SalvatM", "SEGNALAZIONE_3"));
            EXPECT_TRUE(p.shown.isEmpty()) << p.shown.join('\n').toStdString();
            EXPECT_EQ(test::contenuto(p.folder.parent() + QStringLiteral("/MAPPE_CILINDRATE/A.QVB")), "'a\r\n");
            EXPECT_EQ(test::entriesUnder(p.path()), programmaPrima);
            continue;
        }
        EXPECT_EQ(p.shown, c.prova == SalvoMappeSole
                               ? QStringList()
                               : QStringList{p.settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")});
        EXPECT_EQ(stato, QString());
        EXPECT_EQ(test::entriesUnder(p.folder.parent()), prima);
    }
}

} // namespace
} // namespace torvex
