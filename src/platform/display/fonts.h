#pragma once
#include <pango/pango.h>

#include <string>
#include <string_view>

namespace kestrum {

// The one Pango context every layout on this thread is made in: 72 dpi (so point sizes in
// markup are stage pixels), unhinted metrics and unrounded glyph positions, so a layout is
// the same at every scale and only the glyph rasterising follows the device resolution.
PangoContext* text_context();

// The family list for a face name or comma-separated list: the faces that are installed,
// then Roboto, then DejaVu Sans.
const std::string& resolve_families(std::string_view faces);

}  // namespace kestrum
