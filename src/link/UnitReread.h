#pragma once
// Whether the unit must be read again because a window wrote to its memory, and when.
//
// A write the decoded image does not follow (programming, an erase, a firmware download, an
// identification code, a cell of the service viewer) leaves the unit unread. The program reads
// it again by itself, but only once every window that wrote to it is closed: the new
// connection closes the working windows, and a window still open holds what its run said
// (a failure, a warning) and may write again.
#include <QPointer>
#include <QWidget>

#include <vector>

namespace torvex {

class UnitReread {
public:
    // A window wrote (or may have written) to the unit: it is read again once that window
    // is closed. No window (nullptr) holds nothing back.
    void writtenBy(QWidget* finestra);
    // The unit was written to and no new connection has started since.
    bool due() const { return due_; }
    // A window that wrote to the unit is still open: the read waits for it.
    bool writerOpen() const;
    // The next live-data frame may start the new connection.
    bool ready() const { return due_ && !writerOpen(); }
    // A new connection started (whatever started it): its own read decides from now on.
    void started();

private:
    bool due_ = false;
    std::vector<QPointer<QWidget>> finestre_;
};

} // namespace torvex
