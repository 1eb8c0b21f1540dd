/*
 * Stands in for a photo source by feeding queued answers through the usual signals. launch() takes
 * the front answer, or opens the fallback, or stays open until script() supplies one. open_,
 * answer_posted_ and fallback_open_ track the one launch under way, and both routes for an answer,
 * emit() and the fallback's receivers, end that launch before signalling.
 */
#include "platform/capture/scripted_media_source.h"

#include "platform/loop.h"

namespace kestrum {

ScriptedMediaSource::ScriptedMediaSource(Loop& loop, bool supported)
    : loop_(loop), supported_(supported) {}

ScriptedMediaSource::~ScriptedMediaSource() {
  // The receivers added to the fallback capture this, so they have to go before this object does.
  set_fallback(nullptr);
}

bool ScriptedMediaSource::supported() const {
  return supported_ || (fallback_ != nullptr && fallback_->supported());
}

void ScriptedMediaSource::launch() {
  if (open_) return;
  open_ = true;
  ++launches_;
  if (!scripted_.empty()) {
    MediaAnswer next = std::move(scripted_.front());
    scripted_.pop_front();
    answer(std::move(next));
    return;
  }
  if (fallback_ != nullptr && fallback_->supported()) {
    fallback_open_ = true;
    fallback_->launch();
  }
}

void ScriptedMediaSource::script(MediaAnswer answer_now) {
  if (!waiting()) {
    scripted_.push_back(std::move(answer_now));
    return;
  }
  answer(std::move(answer_now));
}

void ScriptedMediaSource::answer(MediaAnswer answer) {
  // Once this is set waiting() is false, so a further script() call before the delivery is queued
  // for a later launch.
  answer_posted_ = true;
  loop_.post(bind_weak(weak_.get_weak_ptr(), &ScriptedMediaSource::emit, std::move(answer)));
}

void ScriptedMediaSource::emit(const MediaAnswer& answer) {
  // Cleared before signalling so that a receiver can launch again from inside its handler.
  open_ = false;
  answer_posted_ = false;
  switch (answer.result) {
    case MediaAnswer::Result::kComplete:
      completed.emit(answer.item);
      break;
    case MediaAnswer::Result::kCancel:
      cancelled.emit();
      break;
    case MediaAnswer::Result::kError:
      failed.emit(answer.error);
      break;
  }
}

void ScriptedMediaSource::fallback_answered() {
  fallback_open_ = false;
  open_ = false;
}

void ScriptedMediaSource::set_fallback(MediaSource* fallback) {
  if (fallback_ != nullptr) {
    fallback_->completed.remove_receiver(this);
    fallback_->cancelled.remove_receiver(this);
    fallback_->failed.remove_receiver(this);
  }
  fallback_ = fallback;
  // The old fallback can no longer answer here, so a launch it had open would block later ones; it
  // ends without a signal.
  if (fallback_open_) open_ = false;
  fallback_open_ = false;
  if (fallback_ == nullptr) return;
  // The fallback's answers are passed on as this source's own.
  fallback_->completed.add({this, nullptr}, [this](const std::shared_ptr<MediaItem>& item) {
    fallback_answered();
    completed.emit(item);
  });
  fallback_->cancelled.add({this, nullptr}, [this] {
    fallback_answered();
    cancelled.emit();
  });
  fallback_->failed.add({this, nullptr}, [this](const std::string& error) {
    fallback_answered();
    failed.emit(error);
  });
}

}  // namespace kestrum
