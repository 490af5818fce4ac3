#pragma once

// What DPF builds the HQ edition as, for VST3, CLAP and the JACK program:
// one mono input, one output (the driven signal the LV2 edition also sends
// out is a meter's business, and a second output would make a mono track a
// stereo one), the controls of the port table, the factory presets as
// programs, the latency of the current quality, and the UI in cairo.
#define DISTRHO_PLUGIN_BRAND "mirvane"
#define DISTRHO_PLUGIN_NAME "mirvane-skelt HQ"
#define DISTRHO_PLUGIN_URI "https://mirvane.org/plugins/mirvane-skelt-hq"
#define DISTRHO_PLUGIN_CLAP_ID "org.mirvane.skelt-hq"

#define DISTRHO_PLUGIN_NUM_INPUTS 1
#define DISTRHO_PLUGIN_NUM_OUTPUTS 1
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_WANT_LATENCY 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
// No states of its own: this is what gives CLAP hosts a state to save, with
// every parameter's value in it.
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
// The UI reads the running processor's levels, as the LV2 UI does with
// instance-access.
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1

#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_CAIRO 1
#define DISTRHO_UI_USER_RESIZABLE 1
// The layout's size at scale 1 (ui/Layout.h).
#define DISTRHO_UI_DEFAULT_WIDTH 960
#define DISTRHO_UI_DEFAULT_HEIGHT 600

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Distortion|Mono"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "distortion", "mono"
