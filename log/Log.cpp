#include "log/Log.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <limits>

std::atomic<std::int32_t> logLevel{0};

namespace {

// The process's file-size limit (RLIMIT_FSIZE), read by every readLogLevel: a
// write past it would raise SIGXFSZ, which ends the host.
std::atomic<std::uint64_t> fileSizeLimit{std::numeric_limits<std::uint64_t>::max()};

void readFileSizeLimit() {
    struct rlimit limit;
    const bool limited = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    fileSizeLimit = limited ? static_cast<std::uint64_t>(limit.rlim_cur) : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

namespace {

// The log sits at a fixed name in a folder every user may write to. It is used
// only when it is plainly this process's own: a regular file (never a link
// followed, never a FIFO blocked on), with one name, belonging to the
// effective user. A new one is made without following anything and with no
// write permission for anybody else.
constexpr int safeOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t newFileMode = 0644;

// The open file, and its size in `size`; -1 when it is not plainly ours.
int openOwnFile(int flags, std::uint64_t& size) {
    const int fd = open(logFilePath, flags | safeOpenFlags, newFileMode);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return fd;
}

// One record from a format, in a fixed buffer: the audio thread allocates
// nothing here. Its length with the newline, or 0.
std::size_t formatRecord(char (&line)[512], const char* format, va_list arguments) {
    int length = std::vsnprintf(line, sizeof line - 1, format, arguments);
    if (length < 0) return 0;
    if (length > static_cast<int>(sizeof line) - 2) length = sizeof line - 2;
    line[length] = '\n';
    return static_cast<std::size_t>(length) + 1;
}

void appendLine(const LogSink* sink, const char* format, va_list arguments) {
    char line[512];
    const std::size_t record = formatRecord(line, format, arguments);
    if (record == 0) return;
    if (sink != nullptr) {
        sink->send(sink->context, line, record);
    } else {
        writeLogRecord(line, record);
    }
}

// The level is read from the file's first bytes only. Leading white space,
// a sign and ten digits fit many times over.
constexpr std::size_t levelReadBytes = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first integer of `text` as formatted input reads "%d": white space, an
// optional sign, digits. A number past the range of an int holds at the
// nearest limit. False when the text does not begin with an integer.
bool parseLevel(const char* text, std::size_t length, std::int32_t& level) {
    std::size_t at = 0;
    while (at < length && isSpace(text[at])) ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == length || !isDigit(text[at])) return false;
    // Accumulated toward the sign, stopping at the limit it would pass.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t limit = negative ? largest + 1 : largest;
    std::int64_t magnitude = 0;
    for (; at < length && isDigit(text[at]); ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    level = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

void readLogLevel() {
    readFileSizeLimit();
    std::uint64_t size = 0;
    const int fd = openOwnFile(O_RDONLY, size);
    if (fd < 0) {
        logLevel = 0;
        return;
    }
    // One bounded read, whatever the file holds: anyone on the machine may
    // write it, and every host that loads the plug-in reads it.
    char text[levelReadBytes];
    const ssize_t length = read(fd, text, sizeof text);
    close(fd);
    std::int32_t level = 0;
    logLevel = length > 0 && parseLevel(text, static_cast<std::size_t>(length), level) ? level : 1;

    logAtLevel(0, "### log is active now ### ");
}

void logAtLevel(std::int32_t level, const char* format, ...) {
    if (level > logLevel.load()) return;
    va_list arguments;
    va_start(arguments, format);
    appendLine(nullptr, format, arguments);
    va_end(arguments);
}

void logAlways(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendLine(nullptr, format, arguments);
    va_end(arguments);
}

namespace {
void dropRecord(void*, const char*, std::size_t) {}
}  // namespace

const LogSink droppedLogRecords{dropRecord, nullptr};

void logAlwaysTo(const LogSink* sink, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendLine(sink, format, arguments);
    va_end(arguments);
}

void writeLogRecord(const char* record, std::size_t length) {
    // One write per record: a record of several lines stays whole between
    // other writers' records. One that cannot be written is dropped whole:
    // past the file-size limit it is not begun, and a short write (a full
    // disk) is taken back to the record's start, so the file only ever holds
    // whole records.
    std::uint64_t size = 0;
    const int fd = openOwnFile(O_WRONLY | O_APPEND | O_CREAT, size);
    if (fd < 0) return;
    if (length > fileSizeLimit.load() || size > fileSizeLimit.load() - length) {
        close(fd);
        return;
    }
    const ssize_t written = write(fd, record, length);
    if (written > 0 && static_cast<std::size_t>(written) < length) {
        // Appending leaves the offset at the end of what this write added.
        const off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= written) {
            const int undone = ftruncate(fd, end - written);
            static_cast<void>(undone);  // should that fail too, nothing more can be done
        }
    }
    close(fd);
}
