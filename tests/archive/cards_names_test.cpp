// The message that says why a card field was refused as a folder or file name.
#include "archive/CardNames.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(CardNames, MessageNamesTheFieldAndTheRule)
{
    test::TempProgramFolder folder;
    ProgramSettings settings(folder.path());
    settings.NomeLingua = QStringLiteral("INGLESE");
    const QString regola = settings.LeggoTesto("ERRORI", "NOME_SCHEDA_NON_VALIDO");
    ASSERT_FALSE(regola.isEmpty());
    EXPECT_EQ(TestoNomeNonValido(settings, QStringLiteral(" Brand ")), QStringLiteral("Brand: ") + regola);
    EXPECT_EQ(TestoNomeNonValido(settings, QString()), regola);
}

} // namespace
} // namespace torvex
