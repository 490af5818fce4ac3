#pragma once

#include <optional>
#include <string>

// The log file's path is fixed and shared: a test that looks at it saves what
// was there, starts from no file, and puts the original back afterwards.
class LogFileGuard {
public:
    LogFileGuard();
    ~LogFileGuard();
    LogFileGuard(const LogFileGuard&) = delete;
    LogFileGuard& operator=(const LogFileGuard&) = delete;

private:
    std::optional<std::string> savedContent;
    std::optional<std::string> savedLinkTarget;
};

// Removes whatever is at the log path.
void removeLogFile();
void writeLogFile(const std::string& content);
// The file's content, or nullopt when there is none.
std::optional<std::string> readLogFile();
