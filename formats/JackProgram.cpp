// The JACK program's entry: --help and --version here, everything else to
// DPF's JACK program (renamed distrhoJackMain in the copy the build makes),
// which opens the client, its ports and the UI's window.
#include <cstdio>
#include <cstring>

int distrhoJackMain(int argc, char* argv[]);

namespace {

constexpr const char* usage =
    "Usage: mirvane-skelt-hq [--help] [--version]\n"
    "\n"
    "The mirvane-skelt HQ distortion as a JACK program, with its window: a mono\n"
    "input port \"in\" and output port \"out\" on a JACK client named\n"
    "\"mirvane-skelt HQ\". Start a JACK server first (or PipeWire's JACK\n"
    "layer), then connect the ports, for example:\n"
    "\n"
    "  jack_connect system:capture_1 'mirvane-skelt HQ:in'\n"
    "  jack_connect 'mirvane-skelt HQ:out' system:playback_1\n"
    "\n"
    "The output is late by the latency of the chosen quality, 0 for the\n"
    "original, a few frames for anti-aliased and more for oversampled; the\n"
    "ports report it to JACK (jack_lsp -l). Closing the window ends the program.\n";

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("mirvane-skelt-hq " MIRVANE_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "embed") != 0 && std::strcmp(argv[1], "selftest") != 0) {
        std::fprintf(stderr, "mirvane-skelt-hq: unknown argument '%s'\n\n%s", argv[1], usage);
        return 2;
    }
    return distrhoJackMain(argc, argv);
}
