// The diagnostic log file as instances see it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "curves/CurvePresets.h"
#include "log/Log.h"
#include "support/ChildProcess.h"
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
    const std::string target = besideTheLog("mirvane-link-target");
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
    const std::string target = besideTheLog("mirvane-private-file");
    std::ofstream(target) << "5\n";
    chmod(target.c_str(), 0600);
    std::string why;
    if (!hardLinkTheLogTo(target, why)) {
        unlink(target.c_str());
        GTEST_SKIP() << why;
    }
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

// The record each curve change writes, by curve index.
std::string curveRecord(std::size_t curve) {
    static const char* const kinds[] = {"linear:", "bspline:", "hermite:"};
    const CurvePreset& preset = curvePresets[curve];
    char points[64];
    std::snprintf(points, sizeof points, "control points: %zu delta:%f\n", preset.pointCount,
                  static_cast<double>(preset.delta));
    return std::string(kinds[static_cast<int>(preset.kind)]) + "\n" + points;
}

// A process may not write a file past its size limit (RLIMIT_FSIZE): the
// system ends it with SIGXFSZ. A record that would pass it is dropped whole;
// one that fits is written.
TEST_F(LogFile, NoRecordPassesTheFileSizeLimit) {
    struct LimitCase {
        const char* level;
        int roomLeft;  // bytes below the limit
        bool oneRecordFits;
    };
    const std::size_t record = curveRecord(1).size();
    for (const LimitCase& c : {LimitCase{"0", 0, false}, LimitCase{"-1", 0, false}, LimitCase{"-1", 10, false},
                               LimitCase{"-1", static_cast<int>(record), true}}) {
        std::string before = std::string(c.level) + "\n";
        before.resize(4096, '#');
        const ChildEnd end = inChild([&] {
            writeLogFile(before);
            const rlim_t size = static_cast<rlim_t>(before.size()) + static_cast<rlim_t>(c.roomLeft);
            const struct rlimit limit = {size, size};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return childCannotRun;
            PedalHost host;  // level 0 announces an active log here
            host.control(Port::curve) = 1;
            host.run(16);
            host.control(Port::curve) = 2;
            host.run(16);
            return 0;
        });
        ASSERT_TRUE(end.cleanly()) << "level " << c.level << ", " << c.roomLeft << " bytes left: " << end.described();
        EXPECT_EQ(readLogFile(), std::optional<std::string>(before + (c.oneRecordFits ? curveRecord(1) : "")))
            << "level " << c.level << ", " << c.roomLeft << " bytes left";
    }
}

// On a full disk a write may end inside a record: what it wrote is taken
// back, so the file holds whole records only, as many as there was room for.
TEST_F(LogFile, AFullDiskLeavesOnlyWholeRecords) {
    constexpr int changes = 300;  // about 12 kB of records
    const ChildEnd end = inChild([] {
        PedalHost host;  // the library loaded before /tmp is covered
        // A /tmp of one page, in a mount namespace of this child's own.
        if (unshare(CLONE_NEWNS) != 0 || mount("tmpfs", "/tmp", "tmpfs", 0, "size=4k") != 0) return childCannotRun;
        for (int change = 0; change < changes; ++change) {
            host.control(Port::curve) = static_cast<float>(change % curvePresetCount);
            host.run(16);
        }
        std::string expected;
        for (int change = 0; change < changes; ++change) expected += curveRecord(change % curvePresetCount);
        const std::string written = readLogFile().value_or("");
        if (written.empty() || written.size() >= expected.size()) {
            std::fprintf(stderr, "the disk did not fill: %zu bytes written\n", written.size());
            return 2;
        }
        // Whole records from the first on: the text up to a record's end.
        std::size_t wholeRecords = 0;
        for (std::size_t at = 0; at < written.size(); ++wholeRecords)
            at += curveRecord(wholeRecords % curvePresetCount).size();
        std::string prefix;
        for (std::size_t r = 0; r < wholeRecords; ++r) prefix += curveRecord(r % curvePresetCount);
        if (written != prefix) {
            std::fprintf(stderr, "not whole records: ...%s\n", written.substr(written.size() - 60).c_str());
            return 2;
        }
        return 0;
    });
    if (end.status == childCannotRun) GTEST_SKIP() << "no tmpfs could be mounted over /tmp here";
    EXPECT_TRUE(end.cleanly()) << end.described();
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
