#pragma once

#include <lv2/core/lv2.h>

// The built library opened with dlopen, as a host opens it, without lilv.

// Its lv2_descriptor function, or null (with the reason on stderr): of the
// original, or of the HQ edition's library.
LV2_Descriptor_Function loadDescriptorFunction(bool hq = false);

// Its descriptor 0, or null.
const LV2_Descriptor* loadPluginDescriptor(bool hq = false);
