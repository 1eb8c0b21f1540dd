#include "photos/photo_sweep.h"

#include <chrono>
#include <unordered_set>

#include "util/wall_clock.h"

namespace kestrum::server {

SweepOutcome sweep_stray_photos(Store& store, const PhotoStore& photos, int64_t now_ms,
                                int64_t grace_ms, const LogLine& log) {
  SweepOutcome outcome;
  // The folder first: a file listed here that is old enough had its record, if it ever
  // gets one, written before the records are read below.
  const auto entries = photos.entries();
  const auto recorded = entries ? store.photo_files() : std::nullopt;
  if (!entries || !recorded) {
    if (log) log("photo sweep: cannot read the photo folder or its records; nothing removed");
    return outcome;
  }
  const std::unordered_set<std::string> kept(recorded->begin(), recorded->end());
  int unfinished = 0;
  for (const auto& entry : *entries) {
    if (entry.modified_ms > now_ms - grace_ms) continue;
    if (!entry.unfinished && kept.count(entry.name) != 0) continue;
    photos.remove(entry);
    ++outcome.removed;
    if (entry.unfinished) ++unfinished;
  }
  outcome.completed = true;
  if (outcome.removed > 0 && log) {
    log("photo sweep: removed " + std::to_string(outcome.removed) + " stray photo files (" +
        std::to_string(unfinished) + " unfinished)");
  }
  return outcome;
}

PhotoSweeper::PhotoSweeper(Store& store, const PhotoStore& photos, LogLine log, int64_t interval_ms)
    : store_(store),
      photos_(photos),
      log_(std::move(log)),
      interval_ms_(interval_ms),
      thread_([this] { run(); }) {}

PhotoSweeper::~PhotoSweeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PhotoSweeper::run() {
  // File times are the system's, whatever clock the service runs on.
  const SystemWallClock clock;
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(interval_ms_),
                         [this] { return stopping_; })) {
    lock.unlock();
    sweep_stray_photos(store_, photos_, clock.now_ms(), interval_ms_, log_);
    lock.lock();
  }
}

}  // namespace kestrum::server
