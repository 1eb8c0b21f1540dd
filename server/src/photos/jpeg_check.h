#pragma once
#include <cstddef>
#include <string_view>

namespace kestrum::server {

enum class JpegVerdict { kValid, kNotJpeg, kTooLarge };

// Limits of an accepted photo: the body and the decoded picture.
inline constexpr size_t kMaxPhotoBytes = 10 * 1024 * 1024;
inline constexpr long kMaxPhotoPixels = 50L * 1000 * 1000;
// Cameras write one scan (baseline) or about ten (progressive); every scan of a
// progressive picture is another pass over all its coefficients, so a small file of
// thousands of scans costs seconds of a core. Past this many it is refused undecoded.
inline constexpr int kMaxJpegScans = 32;
// How many checks decode at once; the others wait for a turn.
inline constexpr int kJpegCheckSlots = 4;

// Decodes the whole picture with TurboJPEG; only a picture that decodes without error or
// warning passes. The dimensions and the number of scans are checked before any pixel
// memory is taken (too many scans count as too large).
JpegVerdict check_jpeg(std::string_view bytes);

class WorkSlots;
// The slots the checks share, so tests can see how many ran at once.
WorkSlots& jpeg_check_slots_for_testing();

}  // namespace kestrum::server
