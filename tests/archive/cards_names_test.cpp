// Card fields that become folder and file names: what is refused, and why.
#include "archive/CardNames.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

struct CasoNome {
    const char16_t* testo;
    EsitoNomeScheda esito;
};

const CasoNome casi[] = {
    {u"FIAT", EsitoNomeScheda::Valido},
    {u"  Alfa Romeo  ", EsitoNomeScheda::Valido},   // trimmed as the paths use it
    {u"D'Angelo", EsitoNomeScheda::Valido},
    {u"1.6 16V", EsitoNomeScheda::Valido},
    {u"Škoda", EsitoNomeScheda::Valido},
    {u"COM10", EsitoNomeScheda::Valido},           // only COM1..COM9 are devices
    {u"CONSOLE", EsitoNomeScheda::Valido},
    {u"", EsitoNomeScheda::Vuoto},
    {u"   ", EsitoNomeScheda::Vuoto},
    {u"a/b", EsitoNomeScheda::Separatore},
    {u"..\\..\\x", EsitoNomeScheda::Separatore},
    {u"/etc", EsitoNomeScheda::Separatore},
    {u".", EsitoNomeScheda::Punti},
    {u"..", EsitoNomeScheda::Punti},
    {u"a..b", EsitoNomeScheda::Punti},
    {u"*", EsitoNomeScheda::Jolly},
    {u"AB?", EsitoNomeScheda::Jolly},
    {u"C:", EsitoNomeScheda::Vietato},
    {u"a<b", EsitoNomeScheda::Vietato},
    {u"a>b", EsitoNomeScheda::Vietato},
    {u"a\"b", EsitoNomeScheda::Vietato},
    {u"a|b", EsitoNomeScheda::Vietato},
    {u"a\tb", EsitoNomeScheda::Controllo},
    {u"a\u0001", EsitoNomeScheda::Controllo},
    {u"a\u007Fb", EsitoNomeScheda::Controllo},
    {u"a\u0085b", EsitoNomeScheda::Controllo},
    {u"CON", EsitoNomeScheda::Riservato},
    {u"nul", EsitoNomeScheda::Riservato},
    {u"Aux.txt", EsitoNomeScheda::Riservato},      // an extension does not free the name
    {u"PRN ", EsitoNomeScheda::Riservato},
    {u"com1", EsitoNomeScheda::Riservato},
    {u"LPT9", EsitoNomeScheda::Riservato},
};

TEST(CardNames, RefusesWhatCannotBeAFolderOrFileName)
{
    for (const CasoNome& c : casi) {
        const QString testo = QString::fromUtf16(c.testo);
        EXPECT_EQ(ControlloNomeScheda(testo), c.esito) << testo.toStdString();
        EXPECT_EQ(NomeSchedaValido(testo), c.esito == EsitoNomeScheda::Valido) << testo.toStdString();
    }
}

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
