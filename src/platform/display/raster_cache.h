#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>

namespace kestrum {

class RasterCache;

// How many bytes of kept pixels one renderer may hold; the least recently used caches go
// first when a new one would pass it. Owned by the renderer, so two stages drawn in one
// process never evict each other's pixels. Destroying it frees every cache it still counts.
class RasterBudget {
 public:
  static constexpr size_t kDefaultBytes = 64u << 20;

  explicit RasterBudget(size_t bytes = kDefaultBytes) : limit_(bytes) {}
  ~RasterBudget();
  RasterBudget(const RasterBudget&) = delete;
  RasterBudget& operator=(const RasterBudget&) = delete;

  size_t bytes_in_use() const { return bytes_; }
  size_t limit() const { return limit_; }

 private:
  friend class RasterCache;
  std::list<RasterCache*> order_;  // least recently used first
  size_t bytes_ = 0;
  size_t limit_;
};

// A subtree drawn once into pixels at one device scale and sub-pixel offset, so that while
// it does not change it costs one blit per frame (a row that scrolls, a page that slides).
class RasterCache {
 public:
  RasterCache() = default;
  ~RasterCache();
  RasterCache(const RasterCache&) = delete;
  RasterCache& operator=(const RasterCache&) = delete;

  // Makes an empty w × h surface counted in `budget`, evicting its least recently used
  // caches when the budget would be exceeded. False when the cache cannot be made.
  bool allocate(RasterBudget& budget, int w, int h);
  void release();
  bool ready() const { return surface_ != nullptr; }
  cairo_surface_t* surface() const { return surface_; }
  // Marks the cache as used in the current frame.
  void touch();

  // Where it was drawn: device scale, the sub-pixel part of the device origin, and the
  // surface's top-left relative to the whole-pixel origin.
  double scale_x = 0, scale_y = 0, frac_x = 0, frac_y = 0;
  int left = 0, top = 0;

  static constexpr size_t kMaxBytes = 12u << 20;  // one cache at most

 private:
  cairo_surface_t* surface_ = nullptr;
  size_t bytes_ = 0;
  RasterBudget* budget_ = nullptr;  // set while the surface exists
  std::list<RasterCache*>::iterator where_;
};

// What the renderer remembers of a node between frames to decide whether caching pays.
struct DrawMemo {
  double scale_x = 0, scale_y = 0, frac_x = 0, frac_y = 0;
  int stable_draws = 0;  // consecutive draws with the same scale and sub-pixel offset
};

}  // namespace kestrum
