/*
 * Acts on logFilePath itself with plain file calls, so a test can arrange what is there before the
 * plug-in's logging runs and read it back afterwards.
 */
#include "support/LogFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "log/Log.h"

FreshLog::FreshLog() { removeLogFile(); }

void removeLogFile() { unlink(logFilePath); }

void writeLogFile(const std::string& content) {
    // Unlinking first gives a new file; opening the old one would truncate whatever a link there
    // leads to.
    removeLogFile();
    std::ofstream(logFilePath, std::ios::binary) << content;
}

std::string besideTheLog(const char* name) {
    const std::string log = logFilePath;
    return log.substr(0, log.rfind('/') + 1) + name;
}

bool hardLinkTheLogTo(const std::string& target, std::string& why) {
    // link() fails with EEXIST while anything is at the log path, so remove the log first.
    if (link(target.c_str(), logFilePath) == 0) return true;
    why = std::string("no hard link can be made beside the log (") + std::strerror(errno) + ")";
    return false;
}

bool giveLogFileToAnotherUser() { return chown(logFilePath, 65534, 65534) == 0; }

std::optional<std::string> readLogFile() {
    std::ifstream file(logFilePath, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
