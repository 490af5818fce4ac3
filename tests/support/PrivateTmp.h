#pragma once

#include <string>

// Gives the calling process a /tmp of its own: a private mount namespace with
// an empty tmpfs there (as root, or as any user through a user namespace).
// The plug-in's log lives at a fixed path in /tmp, shared by everything on the
// machine that loads the plug-in; a test that writes, replaces or removes it
// does so only in its own /tmp. Must run before any other thread starts.
// Returns false, with the reason in `why`, when the system refuses.
bool enterPrivateTmp(std::string& why);
