#pragma once
// How the tests print the toolkit's text in a failure message: as the text itself, in quotes,
// rather than as the bytes of each character. Every test file gets this through the build (the
// printer must be declared before any comparison of texts is compiled).
#include <QString>

#include <iosfwd>

void PrintTo(const QString& text, std::ostream* os);
