#pragma once
// The program's beep and busy pointer, so no window calls the platform directly.

namespace torvex {

// The system beep (or, while a ScopedBeepCounter lives, a count instead of a sound).
void Beep();

// Busy pointer (the hourglass) on or off. A state, not a stack: turning it on twice and
// off once leaves the normal pointer.
void setHourglass(bool on);
// True while the hourglass is shown.
bool isHourglass();

// For tests: while alive, Beep() counts here instead of sounding. Not nestable.
class ScopedBeepCounter {
public:
    ScopedBeepCounter();
    ~ScopedBeepCounter();
    ScopedBeepCounter(const ScopedBeepCounter&) = delete;
    ScopedBeepCounter& operator=(const ScopedBeepCounter&) = delete;
    int count() const { return count_; }

private:
    friend void Beep();
    int count_ = 0;
};

} // namespace torvex
