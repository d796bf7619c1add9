#pragma once
// The rpm-zone tables of the cut-off and full-load pages: for each engine-speed zone its
// lower and upper rpm bound and the zone's value, built from the parameter model. Plain
// rows, so the live window and the offline editor put them in their own grids.
#include "core/Edition.h"

#include <QString>
#include <QStringList>

#include <array>

namespace torvex {

struct MemoriaCentralina;

// Which table: the cut-off page's (GiriResCO) or the full-load page's (GiriResPC).
enum class TabellaZone { CutOff = 1, PienoCarico = 3 };

// The zone records shown by rows 1 to 3 of a base-edition table; an entry a build does not
// reach keeps its value.
using IndiciZone = std::array<int, 3>;

// RiempioGrigliaZone: the rows below the heading row, each three cells (lower bound, upper
// bound, value). valori: 0 stored texts, 1 working texts, 2 the edit texts (bounds then
// from the working texts). VXA and EN editions: the real zones from the one holding limite
// up to the open-ended top one, in ascending order (none when limite is not a number, or
// is above the top breakpoint). Base edition:
// three fixed ranges (up to 2000, 2000-4000, from 4000) with the value of the zone in
// which each boundary falls, row k's zone recorded in indici[k - 1].
QList<QStringList> RigheGrigliaZone(const MemoriaCentralina& memoria, const QString& limite, int valori,
                                    TabellaZone tabella, Edizione edizione, IndiciZone& indici);

} // namespace torvex
