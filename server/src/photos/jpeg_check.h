#pragma once
#include <cstddef>
#include <string_view>

namespace kestrum::server {

enum class JpegVerdict { kValid, kNotJpeg, kTooLarge };

// Limits of an accepted photo: the body and the decoded picture.
inline constexpr size_t kMaxPhotoBytes = 10 * 1024 * 1024;
inline constexpr long kMaxPhotoPixels = 50L * 1000 * 1000;
// How many checks decode at once; the others wait for a turn.
inline constexpr int kJpegCheckSlots = 4;

// Decodes the whole picture with TurboJPEG; only a picture that decodes without error or
// warning passes. The dimensions are checked before any pixel memory is taken.
JpegVerdict check_jpeg(std::string_view bytes);

class WorkSlots;
// The slots the checks share, so tests can see how many ran at once.
WorkSlots& jpeg_check_slots_for_testing();

}  // namespace kestrum::server
