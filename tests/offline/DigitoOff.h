#pragma once
// The installer types into a box of the offline editor and leaves it: a tuning page's box
// handles its typing itself, the other pages' boxes through their page set.
#include "offline/PagineAltreOff.h"
#include "offline/VisOff.h"
#include "tuning/CasellaValore.h"

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

namespace torvex::test {

inline void DigitoOff(VisOff& off, QLineEdit* casella, const QString& testo)
{
    if (auto* b = qobject_cast<CasellaValore*>(casella)) {
        b->Entro();
        b->setText(testo);
        b->Lascio();
        return;
    }
    auto* altre = off.findChild<offline::PagineAltreOff*>();
    ASSERT_TRUE(altre);
    altre->Entro(casella);
    casella->setText(testo);
    altre->Lascio(casella);
}

} // namespace torvex::test
