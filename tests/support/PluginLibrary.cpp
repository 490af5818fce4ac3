#include "support/PluginLibrary.h"

#include <dlfcn.h>

#include <cstdio>

LV2_Descriptor_Function loadDescriptorFunction() {
    // Kept open for the life of the process, as a host keeps a plug-in it uses.
    static void* const library = dlopen(MIRVANE_TEST_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
}

const LV2_Descriptor* loadPluginDescriptor() {
    const LV2_Descriptor_Function descriptor = loadDescriptorFunction();
    return descriptor == nullptr ? nullptr : descriptor(0);
}
