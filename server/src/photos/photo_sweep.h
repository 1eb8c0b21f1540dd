#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "photos/photo_store.h"
#include "store/store.h"
#include "util/log_line.h"

namespace kestrum::server {

struct SweepOutcome {
  int removed = 0;
  bool completed = false;  // false when the folder or the records could not be read
};

// Removes what a crash between a photo's file and its record leaves behind: unfinished
// ".part" files and photo files that no record names. A record is only written once its
// file is complete, so the file of every record stays. Files changed within `grace_ms`
// before `now_ms` are left alone, because an upload in flight may still record them; at
// start, before the server takes requests, the grace is 0. Logs a line when it removed
// something or could not look.
SweepOutcome sweep_stray_photos(Store& store, const PhotoStore& photos, int64_t now_ms,
                                int64_t grace_ms, const LogLine& log);

// Runs the sweep in the background every `interval_ms` until destroyed, with the same
// interval as its grace.
class PhotoSweeper {
 public:
  static constexpr int64_t kIntervalMs = 15 * 60 * 1000;

  PhotoSweeper(Store& store, const PhotoStore& photos, LogLine log,
               int64_t interval_ms = kIntervalMs);
  ~PhotoSweeper();
  PhotoSweeper(const PhotoSweeper&) = delete;
  PhotoSweeper& operator=(const PhotoSweeper&) = delete;

 private:
  void run();

  Store& store_;
  const PhotoStore& photos_;
  LogLine log_;
  int64_t interval_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kestrum::server
