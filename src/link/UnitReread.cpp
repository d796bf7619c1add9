#include "link/UnitReread.h"

#include <algorithm>

namespace torvex {

void UnitReread::writtenBy(QWidget* finestra)
{
    due_ = true;
    if (finestra && std::find(finestre_.begin(), finestre_.end(), finestra) == finestre_.end())
        finestre_.emplace_back(finestra);
}

bool UnitReread::writerOpen() const
{
    // A modal window is hidden when its run is left, and deleted later: hidden counts as closed.
    return std::any_of(finestre_.begin(), finestre_.end(),
                       [](const QPointer<QWidget>& f) { return f && f->isVisible(); });
}

void UnitReread::started()
{
    due_ = false;
    finestre_.clear();
}

} // namespace torvex
