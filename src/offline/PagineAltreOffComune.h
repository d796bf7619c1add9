#pragma once
// Small rules shared by the files of the offline page set (not part of its interface).
#include "core/Colori.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Parametro.h"

#include <QString>
#include <QWidget>

namespace torvex::offline {

// The objectName of element i of a control array: "<name>_<i>".
inline QString Nome(const QString& nome, int i)
{
    return QStringLiteral("%1_%2").arg(nome).arg(i);
}

// A value control's change mark: red when changed, white when as loaded.
inline void Colore(QWidget* w, bool rosso)
{
    w->setStyleSheet(FoglioSuFondoFisso(w, rosso ? QStringLiteral("red") : QStringLiteral("white")));
}

// The number in value text i of a record.
inline double Num(const Parametro& p, int i)
{
    return ConvertoNumero(p.Dato[i]);
}

// A value outside a record's limits (both ends accepted).
inline bool Fuori(double x, const Parametro& p)
{
    return x < p.LimiteMin || x > p.LimiteMax;
}

// Both limits of a record at once.
inline void Limiti(Parametro& p, double minimo, double massimo)
{
    p.LimiteMin = minimo;
    p.LimiteMax = massimo;
}

} // namespace torvex::offline
