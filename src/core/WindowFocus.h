#pragma once
// A window that locks itself while the unit answers (its opening read, an apply, a store)
// loses the keyboard focus: the toolkit takes the focus away from a control whose window is
// disabled and gives it back to none when the window is enabled again. The installer working
// with the keyboard alone would then type into nothing, and a window opened locked for its
// read would take no key at all until he pressed Tab.
#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace torvex {

// Installed on the application: when a window is enabled again with no control holding the
// focus, the control that last held it takes it back, or, when that one is gone, hidden or
// disabled, the first control in the window's tab order that is no button: a button handed
// the focus unasked would answer a stray Enter or Space (erase a fault memory, program the
// unit). With neither, the keys go to the window itself, whose function keys and Esc act.
class FuocoFinestre : public QObject {
public:
    FuocoFinestre();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // The last control of each window that held the focus; a window or control destroyed
    // leaves a null pointer, which is dropped at the next change.
    QHash<const QWidget*, QPointer<QWidget>> ultimo_;
};

} // namespace torvex
