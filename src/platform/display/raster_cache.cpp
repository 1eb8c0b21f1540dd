/*
 * Ties each cache's surface to an entry in its budget's list, so that allocating, releasing and
 * touching keep the byte count and the order of use in step.
 */
#include "platform/display/raster_cache.h"

namespace kestrum {

// Each release() removes the front entry, which ends the loop and leaves the cache objects alive
// but without pixels.
RasterBudget::~RasterBudget() {
  while (!order_.empty()) order_.front()->release();
}

RasterCache::~RasterCache() {
  release();
}

bool RasterCache::allocate(RasterBudget& budget, int w, int h) {
  release();
  if (w <= 0 || h <= 0) return false;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (bytes > kMaxBytes) return false;
  // The list can run empty with the limit still exceeded; the surface is then made anyway.
  while (budget.bytes_ + bytes > budget.limit_ && !budget.order_.empty())
    budget.order_.front()->release();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  surface_ = s;
  bytes_ = bytes;
  budget_ = &budget;
  budget.bytes_ += bytes;
  where_ = budget.order_.insert(budget.order_.end(), this);
  return true;
}

void RasterCache::release() {
  if (!surface_) return;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  budget_->bytes_ -= bytes_;
  budget_->order_.erase(where_);
  budget_ = nullptr;
  bytes_ = 0;
}

// Splicing moves the entry without invalidating where_.
void RasterCache::touch() {
  if (budget_ != nullptr) budget_->order_.splice(budget_->order_.end(), budget_->order_, where_);
}

}  // namespace kestrum
