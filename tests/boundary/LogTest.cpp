// The diagnostic log file as instances see it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "curves/CurvePresets.h"
#include "log/Log.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

namespace {

constexpr const char* announcement = "### log is active now ### \n";

class LogFile : public ::testing::Test {
    FreshLog log;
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
        // Past the range of an int the level holds at the nearest limit.
        {"99999999999999999999\n", "99999999999999999999\n### log is active now ### \n"},
        {"2147483648", "2147483648### log is active now ### \n"},
        {"-2147483649", "-2147483649"},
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

std::string fileContent(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A hard link at the log path would let the plug-in append to a file that
// lives elsewhere, under another name and maybe another owner.
TEST_F(LogFile, HardLinkAtTheLogPathIsNeitherReadNorWritten) {
    const std::string target = std::string(testing::TempDir()) + "mirvane-private-file";
    std::ofstream(target) << "5\n";
    chmod(target.c_str(), 0600);
    ASSERT_EQ(link(target.c_str(), logFilePath), 0);
    {
        PedalHost host;
        host.run(16);
    }
    EXPECT_EQ(fileContent(target), "5\n");
    unlink(target.c_str());
}

// A log file made by another user: its level would govern this process and
// this process's lines would land in a file that user controls.
TEST_F(LogFile, FileOfAnotherUserIsNeitherReadNorWritten) {
    writeLogFile("3\n");
    if (!giveLogFileToAnotherUser()) GTEST_SKIP() << "this process cannot give a file to another user";
    chmod(logFilePath, 0666);
    {
        PedalHost host;
        host.run(16);
    }
    EXPECT_EQ(readLogFile(), std::optional<std::string>("3\n"));
}

// Whatever the process's umask, nobody but its owner may write the log.
TEST_F(LogFile, NewLogFileIsWritableByItsOwnerOnly) {
    const mode_t previous = umask(0);
    {
        PedalHost host;
        host.run(16);
    }
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat(logFilePath, &status), 0);
    EXPECT_EQ(status.st_mode & 0022, 0u) << std::oct << status.st_mode;
    EXPECT_EQ(status.st_uid, geteuid());
}

// A NaN differs from itself: without care a curve port held at NaN would
// reload its curve, and log it, at every block.
TEST_F(LogFile, CurvePortHeldAtNotANumberLoadsItsCurveOnce) {
    PedalHost host;
    host.control(Port::curve) = std::nanf("");
    for (int block = 0; block < 10; ++block) host.run(64);
    EXPECT_EQ(readLogFile(), std::optional<std::string>("linear:\ncontrol points: 5 delta:0.500000\n"));
}

// Each curve change is one record of two lines; with instances on many
// threads changing curves at once, no record is split by another's line.
TEST_F(LogFile, RecordsOfInstancesOnManyThreadsStayWhole) {
    constexpr int threads = 8;
    constexpr int changes = 400;
    // Made on this thread, as hosts do: lilv loads plug-ins on one thread.
    std::vector<std::unique_ptr<PedalHost>> hosts;
    for (int t = 0; t < threads; ++t) hosts.push_back(std::make_unique<PedalHost>(48000.0, 16));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &host = *hosts[static_cast<std::size_t>(t)]] {
            for (int change = 0; change < changes; ++change) {
                host.control(Port::curve) = static_cast<float>((change + t) % curvePresetCount);
                host.run(16);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::istringstream lines(readLogFile().value_or(""));
    std::string kind, points;
    int records = 0;
    while (std::getline(lines, kind)) {
        ASSERT_TRUE(kind == "linear:" || kind == "bspline:" || kind == "hermite:")
            << "record " << records << ": " << kind;
        ASSERT_TRUE(std::getline(lines, points));
        ASSERT_EQ(points.rfind("control points: ", 0), 0u) << "record " << records << ": " << points;
        ++records;
    }
    EXPECT_EQ(records, threads * changes);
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
