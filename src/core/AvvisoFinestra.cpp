#include "core/AvvisoFinestra.h"

#include <QVariant>
#include <QWidget>

namespace torvex {

namespace {

// A dynamic property: the windows that leave warnings share no base class.
constexpr char Proprieta[] = "torvexAvviso";

} // namespace

void LascioAvviso(QWidget& finestra, const QString& testo)
{
    finestra.setProperty(Proprieta, testo);
}

QString AvvisoLasciato(const QWidget& finestra)
{
    return finestra.property(Proprieta).toString();
}

} // namespace torvex
