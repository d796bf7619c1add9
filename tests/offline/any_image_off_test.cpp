/*
 * Writes six images of random bytes to one card and checks that saving each one in the offline
 * viewer, with nothing edited, leaves the file unchanged. The first round starts from an empty
 * card, and each later round overwrites the same path. The seeded mutator makes every run pick the
 * same bytes. Each round cycles the edition, picks an input scale at random, opens the card and
 * shows every tab. It then saves with the page checks removed and compares the file's bytes before
 * and after.
 */
#include "ImmagineProva.h"

#include "archive/ArchiveFixture.h"
#include "archive/CardBrowser.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "offline/VisOff.h"
#include "support/Mutator.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace torvex {
namespace {

// A card's image holds whatever the unit had: any bytes open in every edition, and a save with
// nothing edited leaves every one of them as it was.
TEST(AnyImageOff, ImagesOfAnyBytesOpenAndASaveWithoutEditsKeepsThem)
{
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi{settings};
    // Every question is answered No, so no dialog waits for input during the run.
    messaggi.setSostituto([](const QString&, int, const QString&, int) { return RispostaNo; });
    test::filoScheda(folder.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"),
                     QStringLiteral("P1"), {}, QStringLiteral("0"));
    const QString percorso =
        PercorsoImmagine(folder.path(), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("P1"));
    MemoriaCentralina memoria;
    TabellaTarature tarature;
    BaseMapCells celle;
    InputResolution risoluzione;
    test::Mutator m(11);
    for (int i = 0; i < 6; ++i) {
        test::ImmagineProva img;
        // With quota from 1 to 4, each byte is written with chance 1/quota, so a round may write
        // every byte or about a quarter of them.
        const int quota = 1 + int(m.below(4));
        for (int a = 0; a < ByteBlocco; ++a) {
            if (m.below(quota) == 0)
                img.Byte(a, quint32(m.below(256)));
            if (a > 1 && m.below(quota) == 0)
                img.Byte(IndirizzoBloccoInterno + a, quint32(m.below(256)));
        }
        ASSERT_TRUE(img.Scrivo(percorso));
        const Edizione e{i % 3 == 1, i % 3 == 2};
        risoluzione.Risoluzione10Bit = m.below(2);
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray prima = f.readAll();
        f.close();
        auto w = std::make_unique<VisOff>(ContestoOff{settings, messaggi, memoria, tarature, celle, e, risoluzione});
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        ASSERT_TRUE(w->Cartelle()->isVisibleTo(w.get())) << i;
        for (int t = 0; t < w->Cartelle()->count(); ++t)
            w->Cartelle()->setCurrentIndex(t);
        // With the page checks removed, a save is not refused over figures the random bytes put
        // out of range, and only the bytes written back are judged.
        w->Pagine.Controllo.clear();
        w->Salva_Click();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray dopo = f.readAll();
        f.close();
        if (dopo != prima) {
            for (qsizetype k = 0; k < prima.size(); ++k) {
                if (prima[k] != dopo[k]) {
                    // Each text row spells a row of 16 bytes as two hex digits each, so the row
                    // and the byte within it give the address. Rows from RigheBlocco on are
                    // shifted by IndirizzoBloccoInterno - ByteBlocco.
                    const int riga = int(k / LunghezzaRigaImmagine);
                    const int byte = int(k % LunghezzaRigaImmagine) / 2;
                    const int indirizzo = (riga < RigheBlocco ? 0 : IndirizzoBloccoInterno - ByteBlocco) + riga * 16 + byte;
                    ADD_FAILURE() << "image " << i << " edition " << i % 3 << " address " << indirizzo << ": "
                                  << prima.mid(k & ~1, 2).constData() << " -> " << dopo.mid(k & ~1, 2).constData();
                    // Only the first difference in each round is reported.
                    break;
                }
            }
        }
        w->Indietro_Click();
    }
}

} // namespace
} // namespace torvex
