#pragma once
// A warning a window leaves for the installer: the failure of a write that may have left the
// unit partly written, shown in the window's status line. The installer closing the window has
// read it; when the program itself closes the window first (the link reset after a lost unit,
// the read of a new connection), the main window shows the warning in a box instead, so it
// never goes with the window unseen.
#include <QString>

class QWidget;

namespace torvex {

// Leaves testo as the window's warning; an empty text takes it back (the unit was written
// whole after all, or a new operation started).
void LascioAvviso(QWidget& finestra, const QString& testo);
// The warning the window holds, empty when none.
QString AvvisoLasciato(const QWidget& finestra);

} // namespace torvex
