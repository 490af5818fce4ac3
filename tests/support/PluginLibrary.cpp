#include "support/PluginLibrary.h"

#include <dlfcn.h>

#include <cstdio>

LV2_Descriptor_Function loadDescriptorFunction(bool hq) {
    // Kept open for the life of the process, as a host keeps a plug-in it uses.
    void* library = nullptr;
    if (hq) {
        static void* const hqEdition = dlopen(MIRVANE_TEST_HQ_BINARY, RTLD_NOW | RTLD_LOCAL);
        library = hqEdition;
    } else {
        static void* const original = dlopen(MIRVANE_TEST_BINARY, RTLD_NOW | RTLD_LOCAL);
        library = original;
    }
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
}

const LV2_Descriptor* loadPluginDescriptor(bool hq) {
    const LV2_Descriptor_Function descriptor = loadDescriptorFunction(hq);
    return descriptor == nullptr ? nullptr : descriptor(0);
}
