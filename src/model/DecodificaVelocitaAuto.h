#pragma once
// The speed level of the three self-adaptation pages, derived from the values the page
// holds: 0 to 4 a preset, 5 self-adaptation off, 6 values set by hand.
#include "model/Memoria.h"

#include <QtGlobal>

namespace torvex {

// Levels of AutoA: AutoA(3) and AutoA(4) hold 300, 250, 200, 150 or 100 and AutoA(7)
// 2, 4, 6, 8 or 10 for levels 0 to 4, the same level in all three (else 6); 5 when
// AutoA(0) reads 0. banca selects the value text read: 0 stored, 1 working.
quint8 CheVelocitaAuto(int banca, const MemoriaCentralina& tabella);

// The same for the second page, from AutoAE(11), AutoAE(12), AutoAE(13) and AutoAE(0).
quint8 CheVelocitaAutoE(int banca, const MemoriaCentralina& tabella);

// The third page: AutoAM(2) holding 2 to 6 gives levels 0 to 4 (else 6); 5 when AutoAM(0)
// reads 0.
quint8 CheVelocitaAutoM(int banca, const MemoriaCentralina& tabella);

} // namespace torvex
