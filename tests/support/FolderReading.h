#pragma once
// Lets a window's folder reads answer: the event loop turns until the reader has no read out
// (at most guardMs, should a read never answer). True when every read answered.
#include "core/FolderReader.h"

#include <QEventLoop>
#include <QTimer>

namespace torvex::test {

inline bool untilAnswered(FolderReader& reader, int guardMs = 20000)
{
    if (reader.pending() == 0)
        return true;
    QEventLoop loop;
    QObject::connect(&reader, &FolderReader::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
    loop.exec();
    return reader.pending() == 0;
}

} // namespace torvex::test
