#include "app/MenuHandlers.h"

namespace torvex {

void collegoMenu(Torvex& /*finestra*/, AppContext& /*contesto*/)
{
}

} // namespace torvex
