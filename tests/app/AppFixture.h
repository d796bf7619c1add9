#pragma once
// A program folder in a temporary directory with contexts whose platform services (system
// message box, ending the program, the program's own box) only record what they are asked.
#include "app/AppContext.h"
#include "app/Torvex.h"
#include "core/MessageBox.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <list>
#include <memory>

namespace torvex::test {

struct AppFixture : ::testing::Test {
    AppFixture() = default;
    // The program folder with a name of its own, alone in a temporary folder.
    explicit AppFixture(const QString& folderName)
        : folder(true, folderName)
    {
    }

    TempProgramFolder folder;
    std::list<AppContext> contexts;
    QStringList systemMessages; // "title|text"
    QStringList boxes;          // "code|title|text" of the program's own box
    // Notices shown while the link engine handled a reply, a live frame or a time-out: a modal
    // box there stops the link until the installer answers. None may be.
    QStringList noticesInsideLinkStep;
    int endings = 0;

    void TearDown() override
    {
        EXPECT_TRUE(noticesInsideLinkStep.isEmpty()) << noticesInsideLinkStep.join('\n').toStdString();
    }

    AppContext& context(const QString& edition = {})
    {
        AppContext& ctx = contexts.emplace_back(folder.path(), edition);
        ctx.MessaggioDiSistema = [this](const QString& titolo, const QString& testo) {
            systemMessages << titolo + "|" + testo;
        };
        ctx.TerminoProgramma = [this] { ++endings; };
        ctx.messageBox.setSostituto([this, &ctx](const QString& testo, int codice, const QString& titolo, int posizione) {
            boxes << QString::number(codice) + "|" + titolo + "|" + testo;
            if ((codice & 15) == PulsantiOK && ctx.link.InPassoMotore())
                noticesInsideLinkStep << testo;
            EXPECT_EQ(posizione, 4);
            return int(RispostaOK);
        });
        return ctx;
    }

    // No port behind "COM1": opening it fails.
    void noPort() { QFile::link(folder.file("NOTHING/ttyX"), folder.file("COM1")); }

    // The program started in the folder (no port) with the given edition label.
    std::unique_ptr<Torvex> started(AppContext*& ctx, const QString& edition = {})
    {
        noPort();
        ctx = &context(edition);
        std::unique_ptr<Torvex> w = Main(*ctx);
        EXPECT_TRUE(w);
        return w;
    }
};

} // namespace torvex::test
