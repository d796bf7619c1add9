#pragma once
// The random part of the names and tokens the program makes its own.
#include <QByteArray>
#include <QRandomGenerator>

namespace torvex {

// `count` lower-case letters and digits from the system's random source: lower case alone, so a
// medium that ignores letter case never takes two of them for one.
inline QByteArray RandomToken(qsizetype count)
{
    static constexpr char Alfabeto[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray token(count, '0');
    for (char& c : token)
        c = Alfabeto[QRandomGenerator::system()->bounded(int(sizeof Alfabeto - 1))];
    return token;
}

} // namespace torvex
