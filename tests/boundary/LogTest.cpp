// The diagnostic log file as instances see it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "log/Log.h"
#include "support/LogFileGuard.h"
#include "support/PedalHost.h"

namespace {

constexpr const char* announcement = "### log is active now ### \n";

class LogFile : public ::testing::Test {
    LogFileGuard log;
};

struct InstantiateCase {
    const char* before;
    const char* after;
};

TEST_F(LogFile, InstantiateAnnouncesAnActiveLogUnlessTheLevelIsNegative) {
    const InstantiateCase cases[] = {
        {"3\n", "3\n### log is active now ### \n"},
        {"", announcement},
        {"linear:\n", "linear:\n### log is active now ### \n"},
        {"-1", "-1"},
        {"  -7 trailing words\n", "  -7 trailing words\n"},
    };
    for (const InstantiateCase& c : cases) {
        writeLogFile(c.before);
        { PedalHost host; }
        EXPECT_EQ(readLogFile(), std::optional<std::string>(c.after)) << "log held \"" << c.before << '"';
    }
}

TEST_F(LogFile, NoFileMeansNothingAtInstantiateAndTheFirstCurveCreatesIt) {
    PedalHost host;
    EXPECT_EQ(readLogFile(), std::nullopt);
    host.run(16);
    EXPECT_EQ(readLogFile(), std::optional<std::string>("linear:\ncontrol points: 5 delta:0.500000\n"));
}

TEST_F(LogFile, CurveLinesAreAppendedWhateverTheLevel) {
    writeLogFile("-1\n");
    PedalHost host;
    host.control(Port::curve) = 1;
    host.run(16);
    EXPECT_EQ(readLogFile(), std::optional<std::string>("-1\nbspline:\ncontrol points: 5 delta:0.400000\n"));
}

TEST_F(LogFile, SymbolicLinkAtTheLogPathIsNeverFollowed) {
    const std::string target = std::string(testing::TempDir()) + "mirvane-link-target";
    std::ofstream(target) << "5\n";
    ASSERT_EQ(symlink(target.c_str(), logFilePath), 0);
    {
        PedalHost host;
        host.run(16);
    }
    std::ifstream file(target);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "5\n");
    unlink(target.c_str());
}

TEST_F(LogFile, FifoAtTheLogPathIsNeitherBlockedOnNorWritten) {
    ASSERT_EQ(mkfifo(logFilePath, 0600), 0);
    PedalHost host;  // would hang here on a blocking open
    host.run(16);
    struct stat status;
    ASSERT_EQ(lstat(logFilePath, &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
