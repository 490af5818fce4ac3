#include "support/PrivateTmp.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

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

// The top-level entry of /tmp that a path lies in (links resolved), or "".
std::string entryOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return "";
    const std::string real = resolved;
    const std::string tmp = "/tmp/";
    if (real.compare(0, tmp.size(), tmp) != 0) return "";
    return real.substr(tmp.size(), real.find('/', tmp.size()) - tmp.size());
}

// An empty folder or file at `path`, to bind an entry of the same kind onto.
bool makeMountPoint(const std::string& path, bool folder) {
    if (folder) return mkdir(path.c_str(), 0700) == 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string currentFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) != nullptr ? folder : "";
}

}  // namespace

bool enterPrivateTmp(const std::vector<std::string>& needed, std::string& why) {
    const std::string start = currentFolder();
    std::set<std::string> entries{entryOf(start)};
    for (const std::string& path : needed) entries.insert(entryOf(path));
    if (const char* lv2Path = std::getenv("LV2_PATH")) {
        const std::string folders = lv2Path;
        for (std::size_t from = 0; from <= folders.size();) {
            const std::size_t colon = std::min(folders.find(':', from), folders.size());
            entries.insert(entryOf(folders.substr(from, colon - from)));
            from = colon + 1;
        }
    }
    entries.erase("");
    entries.erase("mirvane.log");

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
    // The original /tmp, reachable through this descriptor once the tmpfs covers it.
    const int original = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (original < 0) return fail(why, "opening /tmp");
    // Nothing mounted here may reach the machine's mount table.
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) return fail(why, "making / private");
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return fail(why, "mounting /tmp");
    for (const std::string& name : entries) {
        struct stat status;
        if (fstatat(original, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string target = "/tmp/" + name;
        if (!makeMountPoint(target, S_ISDIR(status.st_mode))) return fail(why, "making " + target);
        const std::string source = "/proc/self/fd/" + std::to_string(original) + "/" + name;
        if (mount(source.c_str(), target.c_str(), "none", MS_BIND | MS_REC, nullptr) != 0)
            return fail(why, "binding back " + target);
    }
    close(original);
    // A folder under /tmp is entered again through the entry bound back.
    if (start.compare(0, 5, "/tmp/") == 0 && chdir(start.c_str()) != 0) return fail(why, "entering " + start);
    return true;
}
