#pragma once

#include <atomic>
#include <cstdint>

// The diagnostic log: a plain text file whose first integer sets the level.
constexpr const char* logFilePath = "/tmp/mirvane.log";

// Shared by every instance in the process; the last instantiate wins.
extern std::atomic<std::int32_t> logLevel;

// Sets logLevel from the first integer of the log file and announces an
// active log; a file that is missing or not plainly ours means level 0. It
// also takes the process's file-size limit, which no message may pass.
void readLogLevel();

// Appends the message and a newline, in one write, when level <= logLevel.
// A message of several lines stays whole among other writers' messages; one
// that cannot be written whole (past the file-size limit, a full disk) is
// dropped whole.
void logAtLevel(std::int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same whatever the level.
void logAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
