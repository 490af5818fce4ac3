#pragma once

// Draws the whole UI with cairo: the curve view, the EQ view, the knobs in
// their groups and, when open, the curve picker.
#include <cairo.h>

#include "ui/Editor.h"
#include "ui/Plots.h"

// sampleRate: the rate the EQ responses are designed at, the host's when it
// says so.
void paintUi(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate);
