/*
 * Turns the edition label into flags; one label cannot match both names.
 */
#include "core/Edition.h"

namespace torvex {

Edizione Edizione::fromLabel(const QString& label)
{
    const QString l = label.toUpper().trimmed();
    Edizione e;
    e.VersioneEN = l == u"EN";
    e.VersioneVXA = l == u"VXA";
    return e;
}

} // namespace torvex
