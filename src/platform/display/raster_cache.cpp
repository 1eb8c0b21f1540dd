#include "platform/display/raster_cache.h"

namespace kestrum {

namespace {

// Least recently used first.
struct Budget {
  std::list<RasterCache*> order;
  size_t bytes = 0;
};

Budget& budget() {
  thread_local Budget b;
  return b;
}

}  // namespace

RasterCache::~RasterCache() {
  release();
}

size_t RasterCache::bytes_in_use() {
  return budget().bytes;
}

bool RasterCache::allocate(int w, int h) {
  release();
  if (w <= 0 || h <= 0) return false;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (bytes > kMaxBytes) return false;
  Budget& b = budget();
  while (b.bytes + bytes > kBudgetBytes && !b.order.empty()) b.order.front()->release();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  surface_ = s;
  bytes_ = bytes;
  b.bytes += bytes;
  where_ = b.order.insert(b.order.end(), this);
  listed_ = true;
  return true;
}

void RasterCache::release() {
  if (!surface_) return;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  Budget& b = budget();
  b.bytes -= bytes_;
  bytes_ = 0;
  if (listed_) b.order.erase(where_);
  listed_ = false;
}

void RasterCache::touch() {
  if (!listed_) return;
  Budget& b = budget();
  b.order.splice(b.order.end(), b.order, where_);
}

}  // namespace kestrum
