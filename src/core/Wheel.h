#pragma once
// Lists and bars whose change edits a value the unit or a saved image receives: they take
// the mouse wheel only while they hold the focus. The desktop style would otherwise turn
// any list the pointer happens to rest on (and give it the focus on the way), so a wheel
// meant for nothing, or for a table beside it, would pick another item and mark the page
// edited or send it.
class QWidget;

namespace torvex {

// From now on a wheel over `controllo` without the focus neither focuses nor changes it; it
// goes on to the parent. Once focused (a click on a list, Tab), the wheel works as before.
void WheelOnlyWhenFocused(QWidget* controllo);

} // namespace torvex
