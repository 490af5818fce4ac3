/*
 * Forks a child to run the check, polls until it ends, and turns its wait status into a ChildEnd
 * that can describe itself.
 */
#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

std::string ChildEnd::described() const {
    // Tested first, because a hung child also carries the signal that killed it.
    if (hung) return "hung, and was killed";
    if (signal != 0) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit status " + std::to_string(status);
}

ChildEnd inChild(const std::function<int()>& check) {
    // Output still buffered at the fork would be copied into the child and could appear twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return ChildEnd{-1, 0, false};
    if (child == 0) _exit(check());
    int status = 0;
    bool hung = false;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 6000) {  // a minute, in steps of 10 ms
            hung = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(10000);
    }
    if (WIFSIGNALED(status)) return ChildEnd{-1, WTERMSIG(status), hung};
    return ChildEnd{WEXITSTATUS(status), 0, hung};
}
