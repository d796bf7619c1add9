#pragma once
// The edition of the installed program (base, VXA or EN): fixed when it is built, never
// a setting. At most one flag is true; both false is the base edition.
#include <QString>

namespace torvex {

struct Edizione {
    bool VersioneVXA = false;
    bool VersioneEN = false;

    // From the build's edition label, upper-cased and trimmed: "EN" gives VersioneEN,
    // "VXA" gives VersioneVXA, anything else (also empty) the base edition.
    static Edizione fromLabel(const QString& label);
};

} // namespace torvex
