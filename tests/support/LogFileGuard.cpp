/*
 * Saves what stands at the log path on construction and puts it back on destruction, a symlink as
 * its target text and a regular file as its bytes.
 */
#include "support/LogFileGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "log/Log.h"

void removeLogFile() { unlink(logFilePath); }

void writeLogFile(const std::string& content) {
    removeLogFile();
    std::ofstream(logFilePath, std::ios::binary) << content;
}

std::optional<std::string> readLogFile() {
    std::ifstream file(logFilePath, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

LogFileGuard::LogFileGuard() {
    struct stat status;
    // lstat looks at the link itself; stat would follow it, and the link would never be saved.
    if (lstat(logFilePath, &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(logFilePath, target, sizeof target);
            // readlink adds no terminating null, so the length it returns bounds the string.
            if (length > 0) savedLinkTarget = std::string(target, static_cast<std::size_t>(length));
        } else if (S_ISREG(status.st_mode)) {
            savedContent = readLogFile();
        }
    }
    removeLogFile();
}

LogFileGuard::~LogFileGuard() {
    removeLogFile();
    if (savedLinkTarget) {
        if (symlink(savedLinkTarget->c_str(), logFilePath) != 0) return;
    } else if (savedContent) {
        writeLogFile(*savedContent);
    }
}
