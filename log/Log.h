#pragma once

#include <atomic>
#include <cstdint>

// The diagnostic log: a plain text file whose first integer sets the level.
constexpr const char* logFilePath = "/tmp/mirvane.log";

// Shared by every instance in the process; the last instantiate wins.
extern std::atomic<std::int32_t> logLevel;

// Sets logLevel from the log file and announces an active log.
void readLogLevel();

// Appends one line when level <= logLevel.
void logAtLevel(std::int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends one line whatever the level.
void logAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
