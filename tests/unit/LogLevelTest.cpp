// The level read from the log file, and the level test of the writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "log/Log.h"
#include "support/LogFile.h"

namespace {

class LogLevel : public ::testing::Test {
    FreshLog log;
};

// No content means that there is no file, which gives level 0. An empty string is a file without
// an integer, which gives 1.
struct LevelCase {
    std::optional<std::string> content;
    std::int32_t level;
};

TEST_F(LogLevel, FirstIntegerOfTheFileSetsTheLevel) {
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t smallest = std::numeric_limits<std::int32_t>::min();
    const LevelCase cases[] = {
        {"3\n", 3},
        {"-1", -1},
        {"", 1},
        {std::nullopt, 0},
        {"  \n 42 7", 42},
        {"\t\v\f\r 8", 8},
        {"bspline:\n", 1},
        {"+2x", 2},
        {"-", 1},
        {"+ 3", 1},
        {"2147483647", largest},
        {"-2147483648", smallest},
        // Past the range of an int, the nearest limit.
        {"2147483648", largest},
        {"99999999999999999999", largest},
        {"-2147483649", smallest},
        {"-" + std::string(100000, '9'), smallest},
    };
    for (const LevelCase& c : cases) {
        // Removed first, so that the case without a file does not read the one left by the case
        // before.
        removeLogFile();
        if (c.content) writeLogFile(*c.content);
        // A value no case expects, so a case passes only if readLogLevel() really stores its
        // result.
        logLevel = 99;
        readLogLevel();
        EXPECT_EQ(logLevel.load(), c.level) << "file: " << c.content.value_or("(none)");
    }
}

// The file is used only when it is a regular file of this user with one
// name; anything else reads as no file.
TEST_F(LogLevel, AFileThatIsNotPlainlyOursReadsAsNone) {
    writeLogFile("4\n");
    if (giveLogFileToAnotherUser()) {  // where this process can
        logLevel = 99;
        readLogLevel();
        EXPECT_EQ(logLevel.load(), 0) << "a file of another user";
    }
    removeLogFile();

    const std::string elsewhere = besideTheLog("mirvane-other-name");
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the link is made.
    std::ofstream(elsewhere) << "4\n";
    std::string why;
    const bool linked = hardLinkTheLogTo(elsewhere, why);
    if (linked) {
        logLevel = 99;
        readLogLevel();
        EXPECT_EQ(logLevel.load(), 0) << "a hard link";
        removeLogFile();
    }
    // The second name is removed whether or not linking worked. Skipping comes last, after this
    // cleanup and the check for another user's file.
    unlink(elsewhere.c_str());
    if (!linked) GTEST_SKIP() << "a hard link: " << why;
}

// A message is written when its level is at most the one read: at level 1, 2 is dropped and 1 is
// kept. The messages follow the file's own content and the line announcing the log.
TEST_F(LogLevel, MessagesAboveTheLevelAreDroppedAndLogAlwaysIgnoresIt) {
    writeLogFile("1\n");
    readLogLevel();
    logAtLevel(2, "too detailed %d", 2);
    logAtLevel(1, "level %d", 1);
    logAlways("always %s", "written");
    EXPECT_EQ(readLogFile(), std::optional<std::string>("1\n### log is active now ### \nlevel 1\nalways written\n"));
}

// The second read replaces the -1 of the first, so a level 2 message gets through.
TEST_F(LogLevel, TheLastLevelReadHoldsForTheWholeProcess) {
    writeLogFile("-1\n");
    readLogLevel();
    writeLogFile("2\n");
    readLogLevel();
    logAtLevel(2, "seen");
    EXPECT_EQ(readLogFile(), std::optional<std::string>("2\n### log is active now ### \nseen\n"));
}

TEST_F(LogLevel, LongMessageIsCutButStillEndsItsLine) {
    writeLogFile("0\n");
    readLogLevel();
    const std::string longText(2000, 'x');
    logAlways("%s", longText.c_str());
    const std::string content = readLogFile().value();
    EXPECT_EQ(content.back(), '\n');
    // Three line ends: the level's own line, the announcement and the one long message.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
}

}  // namespace
