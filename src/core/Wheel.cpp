#include "core/Wheel.h"

#include <QEvent>
#include <QWidget>

namespace torvex {

namespace {

// One per control, owned by it, so no filter outlives what it watches.
class FiltroRotella : public QObject {
public:
    explicit FiltroRotella(QWidget* controllo)
        : QObject(controllo)
        , controllo_(controllo)
    {
    }

    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (oggetto == controllo_ && evento->type() == QEvent::Wheel && !controllo_->hasFocus()) {
            // Ignored, so the parent may still scroll with it.
            evento->ignore();
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }

private:
    QWidget* controllo_;
};

} // namespace

void WheelOnlyWhenFocused(QWidget* controllo)
{
    if (!controllo)
        return;
    // The wheel would focus it first (running the leaving step of the box the installer was
    // typing in) and then find it focused.
    if ((controllo->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        controllo->setFocusPolicy(Qt::StrongFocus);
    controllo->installEventFilter(new FiltroRotella(controllo));
}

} // namespace torvex
