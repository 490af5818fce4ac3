// A host-level run for valgrind: lilv loads the bundle, two instances run the
// busy workload (curve and filter changes every few blocks) and are freed.
#include <lilv/lilv.h>

#include <cstdio>
#include <cstdlib>

#include "Workload.h"
#include "support/LogFileGuard.h"

int main() {
    const LogFileGuard log;
    setenv("LV2_PATH", MIRVANE_TEST_LV2_PATH, 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, MIRVANE_PLUGIN_URI);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == nullptr) return 1;
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
    if (instance == nullptr) return 1;
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(instance);
    std::size_t frames = 0;
    for (int seed = 0; seed < 2; ++seed) frames += runWorkload(descriptor, 48000.0, seed, 200).size();
    lilv_instance_free(instance);
    lilv_node_free(uri);
    lilv_world_free(world);
    std::printf("ran %zu frames\n", frames);
    return frames > 0 ? 0 : 1;
}
