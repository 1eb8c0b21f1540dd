#pragma once
#include <cstdint>
#include <string>

namespace kestrum::server {

// Pictures for the demo, drawn with Cairo and encoded as baseline JPEGs.

// A 355 x 355 check-in portrait: the crew member's initials on a face, their name and
// the time as a camera would print them.
std::string checkin_picture(const std::string& name, const std::string& time_text, uint32_t colour);
// A 640 x 480 activity photo: a promotion booth with shelves of product, visitors and a
// caption banner; `variant` changes the layout and the light.
std::string activity_picture(const std::string& caption, uint32_t colour, int variant);

// Encodes 32-bit Cairo pixels (premultiplied ARGB, native order) as JPEG; empty on failure.
std::string encode_jpeg(const unsigned char* pixels, int width, int height, int stride,
                        int quality);

}  // namespace kestrum::server
