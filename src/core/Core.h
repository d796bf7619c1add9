#pragma once
// Everything the core offers the other subsystems, in one include.
#include "core/Edition.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "core/Profile.h"
#include "core/ProgramSettings.h"
