#include "log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

std::atomic<std::int32_t> logLevel{0};

namespace {

// The log sits at a fixed name in a world-writable folder: never follow a link
// there, never block on a FIFO, and touch nothing but a regular file.
constexpr int safeOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

int openRegularFile(int flags) {
    // 0666 before the umask is what fopen gives a file it creates.
    const int fd = open(logFilePath, flags | safeOpenFlags, 0666);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

void appendLine(const char* format, va_list arguments) {
    // One write per line, from a fixed buffer: lines of several writers never
    // interleave, and the audio thread allocates nothing here.
    char line[512];
    int length = std::vsnprintf(line, sizeof line - 1, format, arguments);
    if (length < 0) return;
    if (length > static_cast<int>(sizeof line) - 2) length = sizeof line - 2;
    line[length] = '\n';

    const int fd = openRegularFile(O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return;
    const ssize_t written = write(fd, line, static_cast<size_t>(length) + 1);
    static_cast<void>(written);  // a message that cannot be written is dropped
    close(fd);
}

}  // namespace

void readLogLevel() {
    const int fd = openRegularFile(O_RDONLY);
    if (fd < 0) {
        logLevel = 0;
        return;
    }
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        logLevel = 0;
        return;
    }
    int level = 0;
    logLevel = std::fscanf(file, "%d", &level) == 1 ? level : 1;
    std::fclose(file);

    logAtLevel(0, "### log is active now ### ");
}

void logAtLevel(std::int32_t level, const char* format, ...) {
    if (level > logLevel.load()) return;
    va_list arguments;
    va_start(arguments, format);
    appendLine(format, arguments);
    va_end(arguments);
}

void logAlways(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendLine(format, arguments);
    va_end(arguments);
}
