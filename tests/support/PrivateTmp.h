#pragma once

#include <string>
#include <vector>

// Gives the calling process a /tmp of its own: a private mount namespace with
// an empty tmpfs there (as root, or as any user through a user namespace).
// The plug-in's log lives at a fixed path in /tmp, shared by everything on the
// machine that loads the plug-in; a test that writes, replaces or removes it
// does so only in its own /tmp.
//
// What the process needs of the /tmp it started in stays visible: each
// top-level entry of that /tmp holding the current folder, a folder of
// LV2_PATH or one of `needed` is bound back from the original, never the log
// path itself (the same rule as tests/private_tmp.sh). Every call makes a new
// /tmp, also inside another one's. Must run before any other thread starts.
// Returns false, with the reason in `why`, when the system refuses.
bool enterPrivateTmp(const std::vector<std::string>& needed, std::string& why);
