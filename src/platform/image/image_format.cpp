/*
 * Tells image formats apart by comparing fixed signatures with the first bytes.
 */
#include "platform/image/image_format.h"

#include <algorithm>
#include <array>

namespace kestrum {

namespace {

template <size_t N>
bool starts_with(std::span<const uint8_t> bytes, size_t at, const std::array<uint8_t, N>& sig) {
  // The length is tested first, so short or empty input is never read past its end and comes out
  // as kUnknown.
  return bytes.size() >= at + N && std::equal(sig.begin(), sig.end(), bytes.begin() + at);
}

constexpr std::array<uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 4> kRiff = {'R', 'I', 'F', 'F'};
constexpr std::array<uint8_t, 4> kWebp = {'W', 'E', 'B', 'P'};

}  // namespace

ImageFormat sniff_image_format(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, 0, kJpeg)) return ImageFormat::kJpeg;
  if (starts_with(bytes, 0, kPng)) return ImageFormat::kPng;
  // RIFF is a container that other formats such as WAV use too, so the type at byte 8, after the
  // four-byte size, must match as well.
  if (starts_with(bytes, 0, kRiff) && starts_with(bytes, 8, kWebp)) return ImageFormat::kWebp;
  return ImageFormat::kUnknown;
}

}  // namespace kestrum
