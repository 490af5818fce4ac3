#pragma once

// The record behind a handle of the built library, read with the layout the
// library was built with: for what a host cannot see through the ports (the
// processor's states, the selected curve).
#include <lv2/core/lv2.h>

#include "plugin/PedalInstance.h"

inline const PedalInstance& instanceBehind(LV2_Handle handle) { return *static_cast<const PedalInstance*>(handle); }

inline const DistortionPedal& processorBehind(LV2_Handle handle) { return *instanceBehind(handle).processor; }
