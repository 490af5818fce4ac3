#pragma once

// Runs a check in a child process of its own, for what would change or end
// the test program itself: a file-size limit, a mount, a fatal signal.
#include <functional>
#include <string>

// The exit status of a child whose check cannot run here: the test skips.
constexpr int childCannotRun = 77;

struct ChildEnd {
    int status;  // the exit status, or -1 when a signal ended the child
    int signal;  // that signal, else 0
    bool hung;   // it was still running after a minute, and was killed

    bool cleanly() const { return status == 0; }
    std::string described() const;
};

// Runs `check` in a child; its result is the child's exit status (0 when
// all held, childCannotRun when it cannot run here). A child that runs for
// more than a minute is killed.
ChildEnd inChild(const std::function<int()>& check);
