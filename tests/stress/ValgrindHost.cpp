// A host-level run for valgrind: lilv loads the bundle, two instances run the
// busy workload (curve and filter changes every few blocks) and are freed.
#include <cstdio>

#include "Workload.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

int main() {
    const FreshLog log;
    LilvInstance* instance = lilv_plugin_instantiate(LoadedBundle::get().plugin, 48000.0, nullptr);
    if (instance == nullptr) return 1;
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(instance);
    std::size_t frames = 0;
    for (int seed = 0; seed < 2; ++seed) frames += runWorkload(descriptor, 48000.0, seed, 200).size();
    lilv_instance_free(instance);
    std::printf("ran %zu frames\n", frames);
    return frames > 0 ? 0 : 1;
}
