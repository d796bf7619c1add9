#pragma once
// A run held in the middle: in this test executable the rename-like calls (rename, renameat,
// renameat2, link, linkat) pass through here, and the first one that puts a file of `medium` in
// place under a name of its own (not a hidden one: a part copy, a file kept aside, a lock) stops
// before it is made: it writes a byte to `pausedFd` and waits until a byte can be read from
// `resumeFd`. By then the run has made its part copies and holds whatever it holds on the medium.
#include <QByteArray>

namespace torvex::test {

struct HeldRename {
    QByteArray medium; // nothing is held while empty
    int pausedFd = -1, resumeFd = -1;
    bool held = false;
};

HeldRename& heldRename();

} // namespace torvex::test
