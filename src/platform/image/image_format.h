#pragma once
#include <cstdint>
#include <span>

namespace kestrum {

enum class ImageFormat { kUnknown, kJpeg, kPng, kWebp };

// The format the bytes say they are by their signature; a name or content type never counts.
ImageFormat sniff_image_format(std::span<const uint8_t> bytes);

}  // namespace kestrum
