// The main of every test program: each runs in a /tmp of its own, or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/PrivateTmp.h"

// The exit status that ctest counts as skipped (SKIP_RETURN_CODE).
constexpr int skipped = 77;

int main(int argc, char** argv) {
    std::string why;
    // The program itself, the bundle it loads, the sources it reads and the X
    // server's sockets (for the UI's tests) stay visible.
    if (!enterPrivateTmp({"/proc/self/exe", MIRVANE_TEST_LV2_PATH, MIRVANE_SOURCE_DIR, "/tmp/.X11-unix"}, why)) {
        std::fprintf(stderr, "SKIP: no private /tmp for the log file (%s); the tests would write the shared one\n",
                     why.c_str());
        return skipped;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
