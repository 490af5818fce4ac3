// The level read from the log file, and the level test of the writers.
#include <gtest/gtest.h>

#include <algorithm>

#include "log/Log.h"
#include "support/LogFileGuard.h"

namespace {

class LogLevel : public ::testing::Test {
    LogFileGuard log;
};

struct LevelCase {
    std::optional<std::string> content;
    std::int32_t level;
};

TEST_F(LogLevel, FirstIntegerOfTheFileSetsTheLevel) {
    const LevelCase cases[] = {
        {"3\n", 3}, {"-1", -1}, {"", 1}, {std::nullopt, 0}, {"  \n 42 7", 42}, {"bspline:\n", 1}, {"+2x", 2},
    };
    for (const LevelCase& c : cases) {
        removeLogFile();
        if (c.content) writeLogFile(*c.content);
        logLevel = 99;
        readLogLevel();
        EXPECT_EQ(logLevel.load(), c.level) << "file: " << c.content.value_or("(none)");
    }
}

TEST_F(LogLevel, MessagesAboveTheLevelAreDroppedAndLogAlwaysIgnoresIt) {
    writeLogFile("1\n");
    readLogLevel();
    logAtLevel(2, "too detailed %d", 2);
    logAtLevel(1, "level %d", 1);
    logAlways("always %s", "written");
    EXPECT_EQ(readLogFile(), std::optional<std::string>("1\n### log is active now ### \nlevel 1\nalways written\n"));
}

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
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
}

}  // namespace
