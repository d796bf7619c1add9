/*
 * Maps a tuning function number to its page: the pair of heading indices it shows, the page object
 * that runs it, and whether a page exists for it.
 */
#include "tuning/PaginaAuto.h"
#include "tuning/PaginaCutOff.h"
#include "tuning/PaginaMessaP.h"
#include "tuning/PaginaLambda.h"
#include "tuning/PaginaMinimo.h"
#include "tuning/PaginaPienoCarico.h"
#include "tuning/PaginaRilasci.h"
#include "tuning/PaginaTransitori.h"
#include "tuning/PaginaValori.h"

namespace torvex {

std::pair<int, int> IntestazioniPagina(int funzione)
{
    // Each function's first heading index, the second being the next one. The table is not in
    // function order, so function 5 gives {16, 17} and function 7 gives {10, 11}.
    static constexpr int primo[12] = {0, 2, 4, 6, 8, 16, 18, 10, 12, 14, 20, 22};
    // Any number outside 0..11 falls back to the first pair, {0, 1}, instead of reading past the
    // table.
    if (funzione < 0 || funzione > 11)
        return {0, 1};
    return {primo[funzione], primo[funzione] + 1};
}

std::unique_ptr<PaginaMessaP> CreoPagina(int funzione, ContestoPagina& contesto)
{
    switch (funzione) {
    case pagina::Lambda:
        return std::make_unique<PaginaLambda>(contesto);
    case pagina::CutOff:
        return std::make_unique<PaginaCutOff>(contesto);
    case pagina::Minimo:
        return std::make_unique<PaginaMinimo>(contesto);
    case pagina::PienoCarico:
        return std::make_unique<PaginaPienoCarico>(contesto);
    case pagina::FuoriGiri:
        return std::make_unique<PaginaFuoriGiri>(contesto);
    case pagina::FreqCtrl:
        return std::make_unique<PaginaFreqCtrl>(contesto);
    case pagina::Stechiometria:
        return CreoPaginaStechiometria(contesto);
    case pagina::AutoA:
    case pagina::AutoAE:
    case pagina::AutoAM:
        // The three automatic functions share one factory, which receives the function to tell
        // them apart.
        return CreoPaginaAuto(funzione, contesto);
    case pagina::Transitori:
        return std::make_unique<PaginaTransitori>(contesto);
    case pagina::Rilasci:
        return std::make_unique<PaginaRilasci>(contesto);
    default:
        return nullptr;
    }
}

bool PaginaDisponibile(int funzione)
{
    if (funzione >= pagina::AutoA && funzione <= pagina::AutoAM)
        return true;
    // Lists the same functions CreoPagina builds, so a page added to one must be added to the
    // other.
    return funzione == pagina::Lambda || funzione == pagina::CutOff || funzione == pagina::Minimo ||
           funzione == pagina::PienoCarico || funzione == pagina::FuoriGiri || funzione == pagina::FreqCtrl ||
           funzione == pagina::Stechiometria || funzione == pagina::Transitori || funzione == pagina::Rilasci;
}

} // namespace torvex
