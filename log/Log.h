#pragma once

#include <atomic>
#include <cstddef>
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

// Somewhere other than the file for one writer's records: a plug-in on a
// real-time thread hands them to its host's worker, which writes each with
// writeLogRecord, in the order given. A record holds its newline.
struct LogSink {
    void (*send)(void* context, const char* record, std::size_t length);
    void* context;
};

// Where the records of a writer that may not write the file go when nothing
// else takes them (a real-time thread without a host worker): nowhere, as
// the log is a diagnostic one.
extern const LogSink droppedLogRecords;

// logAlways, to `sink` when one is given.
void logAlwaysTo(const LogSink* sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends one record as the writers above do, whole or not at all.
void writeLogRecord(const char* record, std::size_t length);
