#pragma once

#include <optional>
#include <string>

// The log file as the tests see it. Every test program runs in a /tmp of its
// own (TestMain.cpp), so what they do here never reaches the machine's log.

// Starts a test from no log file.
class FreshLog {
public:
    FreshLog();
};

// Removes whatever is at the log path.
void removeLogFile();
void writeLogFile(const std::string& content);
// The file's content, or nullopt when there is none.
std::optional<std::string> readLogFile();
// Gives the log file to another user (nobody); false where this process
// cannot: not root, or root of a user namespace that maps no other user.
bool giveLogFileToAnotherUser();

// A path beside the log file, on its file system (the test's own /tmp),
// whatever TMPDIR says: a hard link to the log path can be made only there.
std::string besideTheLog(const char* name);
// Makes the log path a hard link to `target`; false, with the reason, where
// the file system holds no hard links (the caller skips then).
bool hardLinkTheLogTo(const std::string& target, std::string& why);
