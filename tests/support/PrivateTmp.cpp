#include "support/PrivateTmp.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* marker = "MIRVANE_PRIVATE_TMP";

bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

bool fail(std::string& why, const std::string& what) {
    why = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool enterPrivateTmp(std::string& why) {
    // Set by tests/private_tmp.sh, or by an earlier call in this process.
    if (const char* already = std::getenv(marker); already != nullptr && std::strcmp(already, "1") == 0) return true;
    const uid_t user = geteuid();
    const gid_t group = getegid();
    if (user == 0) {
        if (unshare(CLONE_NEWNS) != 0) return fail(why, "unshare(CLONE_NEWNS)");
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return fail(why, "unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        // Ourselves as root of the new namespace, with no other user in it.
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1"))
            return fail(why, "mapping the user namespace");
    }
    // Nothing mounted here may reach the machine's mount table.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail(why, "making / private");
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return fail(why, "mounting /tmp");
    setenv(marker, "1", 1);
    return true;
}
