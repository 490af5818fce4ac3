/*
 * Creates, reads, removes and gives away the file at logFilePath for tests.
 */
#include "support/LogFile.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "log/Log.h"

FreshLog::FreshLog() { removeLogFile(); }

void removeLogFile() { unlink(logFilePath); }

void writeLogFile(const std::string& content) {
    // Unlinking first means a symlink at the path is replaced, not written through to its target.
    removeLogFile();
    std::ofstream(logFilePath, std::ios::binary) << content;
}

bool giveLogFileToAnotherUser() { return chown(logFilePath, 65534, 65534) == 0; }

std::optional<std::string> readLogFile() {
    std::ifstream file(logFilePath, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
