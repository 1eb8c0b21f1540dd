#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/capture/media_source.h"
#include "platform/weak.h"

namespace kestrum {

class Loop;

// One scripted answer of a photo source.
struct MediaAnswer {
  enum class Result { kComplete, kCancel, kError };
  Result result = Result::kCancel;
  std::shared_ptr<MediaItem> item;  // kComplete
  std::string error;                // kError
};

// The test and driver double of the camera and the library. A launch with an answer
// scripted takes it; a launch with none waits until one is scripted. Answers are posted to
// the loop, as a real source's come later. With a fallback (the real picker under the
// driver), a launch with nothing scripted opens the fallback instead.
class ScriptedMediaSource final : public MediaSource {
 public:
  explicit ScriptedMediaSource(Loop& loop, bool supported = true);
  ~ScriptedMediaSource() override;

  bool supported() const override;
  void launch() override;

  // Answers the waiting launch, or else the next one.
  void script(MediaAnswer answer);
  void set_supported(bool yes) { supported_ = yes; }
  // Not owned; must outlive this double. nullptr removes it.
  void set_fallback(MediaSource* fallback);

  int launch_count() const { return launches_; }
  // A launch is open and no answer is on its way to it yet.
  bool waiting() const { return open_ && !answer_posted_ && !fallback_open_; }

 private:
  void answer(MediaAnswer answer);
  void emit(const MediaAnswer& answer);
  void fallback_answered();

  Loop& loop_;
  bool supported_;
  int launches_ = 0;
  // From a launch until its answer is delivered.
  bool open_ = false;
  bool answer_posted_ = false;
  bool fallback_open_ = false;
  std::deque<MediaAnswer> scripted_;
  MediaSource* fallback_ = nullptr;
  WeakPtrFactory<ScriptedMediaSource> weak_{this};  // last
};

}  // namespace kestrum
