#pragma once
// The parameter model: parameter table, calibration entries, unit state, conversions.
#include "model/Conversioni.h"
#include "model/Memoria.h"
#include "model/Parametro.h"
#include "model/PresetVelocita.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"
