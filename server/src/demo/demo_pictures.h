#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::server {

// Pictures for the demo, drawn with Cairo and encoded as baseline JPEGs.

// A 355 x 355 check-in portrait: the crew member's initials on a face, their name and
// the time as a camera would print them.
std::string checkin_picture(const std::string& name, const std::string& time_text, uint32_t colour);
// A 640 x 480 activity photo (times `scale` each way): a promotion booth with shelves of
// product, visitors and a caption banner; `variant` changes the layout and the light.
std::string activity_picture(const std::string& caption, uint32_t colour, int variant,
                             int scale = 1);

// `jpeg` with an Exif segment whose orientation tag is `orientation` (1 to 8), placed after
// its JFIF header as cameras write it.
std::string with_exif_orientation(const std::string& jpeg, int orientation);

// Photos as a phone keeps them, for trying the app's photo picker: a crew member's
// check-in portrait of 4000 x 3000 stored on its side with Exif orientation 6 (it stands
// 3000 x 4000 upright), a wide booth photo of 1920 x 1440 and a small one of 640 x 480.
struct SamplePhoto {
  std::string file;
  std::string jpeg;
};
std::vector<SamplePhoto> sample_photos();

// Encodes 32-bit Cairo pixels (premultiplied ARGB, native order) as JPEG; empty on failure.
std::string encode_jpeg(const unsigned char* pixels, int width, int height, int stride,
                        int quality);

}  // namespace kestrum::server
