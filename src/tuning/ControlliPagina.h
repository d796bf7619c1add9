#pragma once
// Small helpers the idle and full-load pages share for their controls: the spec-style
// object names of control arrays, plain-text labels, and showing a control together with
// its enabled state.
#include <QLabel>
#include <QString>
#include <QWidget>

namespace torvex::pagine {

// "Array_Index", the object name of member `indice` of a control array.
inline QString Nome(const char* array, int indice)
{
    return QString::fromLatin1(array) + u'_' + QString::number(indice);
}

inline QLabel* Etichetta(QWidget* padre, const QString& nome, const QString& testo = {})
{
    auto* l = new QLabel(testo, padre);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// visibile and abilitato at once; a null control is left alone.
inline void Mostro(QWidget* w, bool visibile, bool abilitato)
{
    if (!w)
        return;
    w->setVisible(visibile);
    w->setEnabled(abilitato);
}

inline void Mostro(QWidget* w, bool acceso)
{
    Mostro(w, acceso, acceso);
}

} // namespace torvex::pagine
