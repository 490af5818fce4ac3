#pragma once

// Ardour's inline display, as its lv2_extensions.h declares it (Debian's LV2
// headers do not carry it): the host's request for a picture, and the
// picture, ARGB32 in memory the plug-in owns. Host-side code (the tests)
// uses the same declarations.
#include <lv2/core/lv2.h>

#include <cstdint>

#define MIRVANE_INLINE_DISPLAY_PREFIX "http://harrisonconsoles.com/lv2/inlinedisplay#"
inline constexpr const char* inlineDisplayInterfaceUri = MIRVANE_INLINE_DISPLAY_PREFIX "interface";
inline constexpr const char* inlineDisplayQueueDrawUri = MIRVANE_INLINE_DISPLAY_PREFIX "queue_draw";

extern "C" {
typedef struct {
    unsigned char* data;
    int width;
    int height;
    int stride;
} LV2_Inline_Display_Image_Surface;

typedef struct {
    void* handle;
    void (*queue_draw)(void* handle);
} LV2_Inline_Display;

typedef struct {
    LV2_Inline_Display_Image_Surface* (*render)(LV2_Handle instance, uint32_t width, uint32_t height);
} LV2_Inline_Display_Interface;
}
