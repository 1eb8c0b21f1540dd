/*
 * Runs the desktop window on one thread: each turn runs the loop's due work, draws, then sleeps
 * until an event arrives or the next work is due. Mouse positions go from window points to
 * drawable pixels, finger positions from fractions to pixels, and both then pass through mapping_
 * to the stage. draw() stores that mapping, so input is read against the layout last drawn. Work
 * posted to the loop ends the sleep through a user event, with wake_pending_ keeping the queue to
 * one such event at a time.
 */
#include "app/desktop/desktop_app.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "app/desktop/desktop_keys.h"
#include "platform/display/stage.h"
#include "platform/display/text_input.h"

namespace kestrum {

DesktopApp::DesktopApp(DesktopScene scene, SdlWindow& window)
    : scene_(std::move(scene)), window_(window), wake_event_(SDL_RegisterEvents(1)) {
  // Many posts between two turns need one wake-up only.
  auto pending = wake_pending_;
  // The waker captures copies instead of this, so it never reads the members of a DesktopApp that
  // is going away.
  const Uint32 type = wake_event_;
  scene_.loop.set_waker([pending, type] {
    // exchange returns the old value: of three posts in a row the first pushes an event and the
    // other two return here, until handle() clears the flag.
    if (pending->exchange(true)) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  });
  // The phone's keyboard shows while a field has the focus.
  SDL_StopTextInput();
  scene_.stage.focus_changed.add({this, nullptr},
                                 [this](TextInput* input) { focus_changed(input); });
}

// The loop and stage are only referenced and may live on, so both callbacks are detached. The key
// must equal the one used in the constructor.
DesktopApp::~DesktopApp() {
  scene_.stage.focus_changed.remove({this, nullptr});
  scene_.loop.set_waker(nullptr);
}

int DesktopApp::run() {
  while (running_) {
    // Due work runs before drawing, so what it changes on the stage can show in the same turn.
    scene_.loop.run_due();
    draw();
    if (!running_) break;
    wait_for_work();
  }
  return 0;
}

void DesktopApp::wait_for_work() {
  SDL_Event event;
  int got = 0;
  if (const auto next = scene_.loop.next_due_ms()) {
    // Work overdue by 5 ms gives -5, clamped to 0, which polls without sleeping. A very distant
    // time is cut to INT_MAX, and waking early only means the wait is worked out again.
    const int64_t wait = std::clamp<int64_t>(*next - scene_.loop.now_ms(), 0, INT_MAX);
    got = wait == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, static_cast<int>(wait));
  } else {
    got = SDL_WaitEvent(&event);
  }
  // Nothing arrived before the timeout, so run() goes on to the work that is now due.
  if (got == 0) return;
  // The rest of the queue is drained too, so a burst of motion events costs one draw and not one
  // each.
  handle(event);
  while (running_ && SDL_PollEvent(&event) != 0) handle(event);
}

void DesktopApp::handle(const SDL_Event& event) {
  // The type is registered at run time, so it cannot be a case label. The flag is cleared before
  // the next run_due, so a post made during that turn pushes a new event and is not slept through.
  if (event.type == wake_event_) {
    wake_pending_->store(false);  // the loop's next turn runs what was posted
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_WINDOWEVENT:
      handle_window_event(event.window);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches come as finger events; SDL's mouse copies of them are skipped.
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
        pointer(event.type, points_to_pixels(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      // A finger only moves while it touches: hovering is not a move.
      if ((event.motion.state & SDL_BUTTON_LMASK) != 0 && event.motion.which != SDL_TOUCH_MOUSEID)
        pointer(event.type, points_to_pixels(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      wheel(event.wheel);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(event.type, event.tfinger);
      break;
    case SDL_TEXTINPUT:
      scene_.stage.key_text(event.text.text);
      break;
    case SDL_KEYDOWN:
      press_desktop_key(scene_.stage, event.key.keysym);
      break;
    default:
      break;
  }
}

void DesktopApp::handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      frame_.reset();  // the next draw makes a surface of the new size
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The picture itself is still good, so draw() only has to present it again, even with
      // nothing redrawn.
      present_again_ = true;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      running_ = false;
      break;
    default:
      break;
  }
}

// Takes drawable pixels, not window points. A type other than button down or up is treated as a
// move.
void DesktopApp::pointer(Uint32 type, Point window_pixels) {
  const Point p = mapping_.window_to_stage(window_pixels);
  Stage& stage = scene_.stage;
  if (type == SDL_MOUSEBUTTONDOWN) {
    stage.press(p.x, p.y);
  } else if (type == SDL_MOUSEBUTTONUP) {
    stage.release(p.x, p.y);
  } else {
    stage.move(p.x, p.y);
  }
}

void DesktopApp::finger(Uint32 type, const SDL_TouchFingerEvent& f) {
  // Every finger goes to the stage's multi-touch feed; the stage lets the first one drive
  // the pointer.
  const PixelSize px = window_.pixel_size();
  // SDL gives finger positions as fractions of the window, so they skip points_to_pixels: 0.5
  // across 960 pixels is pixel 480.
  const Point p = mapping_.window_to_stage(
      {static_cast<double>(f.x) * px.width, static_cast<double>(f.y) * px.height});
  const auto id = static_cast<int64_t>(f.fingerId);
  Stage& stage = scene_.stage;
  if (type == SDL_FINGERDOWN) {
    stage.touch_down(id, p.x, p.y);
  } else if (type == SDL_FINGERUP) {
    stage.touch_up(id, p.x, p.y);
  } else {
    stage.touch_move(id, p.x, p.y);
  }
}

void DesktopApp::wheel(const SDL_MouseWheelEvent& event) {
  if (event.which == SDL_TOUCH_MOUSEID) return;
  const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
  // SDL counts notches away from the user as positive; the stage counts scrolling down.
  // Some systems turn a shifted wheel into a sideways one: that counts as the same wheel.
  double notches = event.preciseY;
  // A sideways value is used only when the vertical one is zero, so a shifted wheel is never
  // counted twice.
  if (shift && notches == 0) notches = -event.preciseX;
  double dy = -static_cast<double>(notches);
  // A flipped direction means the system has already reversed the values, so the sign is turned
  // back. Unflipped, one notch towards the user is preciseY -1 and gives dy 1.
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
  const Point p = mapping_.window_to_stage(points_to_pixels(event.mouseX, event.mouseY));
  scene_.stage.roll_wheel(p.x, p.y, dy, shift);
}

// Scales each axis by its own ratio: in a window 480 points and 960 pixels wide, x 100 becomes
// 200. A window without size returns the input unchanged, which avoids dividing by zero.
Point DesktopApp::points_to_pixels(double x, double y) const {
  const PixelSize px = window_.pixel_size();
  const PixelSize pt = window_.point_size();
  if (pt.width <= 0 || pt.height <= 0) return {x, y};
  return {x * px.width / pt.width, y * px.height / pt.height};
}

void DesktopApp::focus_changed(TextInput* input) {
  if (input == nullptr) {
    SDL_StopTextInput();
    return;
  }
  // Tell the input method where the field is, in window points.
  const Rect box = input->stage_bounds();
  const Point top_left = mapping_.stage_to_window({box.x, box.y});
  const PixelSize px = window_.pixel_size();
  const PixelSize pt = window_.point_size();
  // The width's ratio serves both axes. With 960 pixels over 480 points it is 0.5, so a field 100
  // stage pixels wide at scale 2 covers 200 pixels, or 100 points.
  const double to_points = px.width > 0 ? static_cast<double>(pt.width) / px.width : 1.0;
  SDL_Rect rect{static_cast<int>(top_left.x * to_points), static_cast<int>(top_left.y * to_points),
                static_cast<int>(box.width * mapping_.scale * to_points),
                static_cast<int>(box.height * mapping_.scale * to_points)};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

void DesktopApp::draw() {
  const PixelSize size = window_.pixel_size();
  // A window without area cannot have a surface; the old frame and mapping stay until it has a
  // size again.
  if (size.width <= 0 || size.height <= 0) return;
  const StageMapping mapping = map_stage(scene_.scale_mode(), size.width, size.height);
  const bool new_frame = !frame_;
  // frame_ is empty on the first draw and after a size change. The renderer is reset along with
  // it, since the new surface holds none of the pixels drawn before.
  if (new_frame) {
    frame_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
    renderer_.reset();
  }
  // A shifted or rescaled stage puts everything in a new place, so partial updates cannot build on
  // the old picture.
  if (mapping.scale != mapping_.scale || mapping.offset_x != mapping_.offset_x ||
      mapping.offset_y != mapping_.offset_y)
    renderer_.reset();
  // A new frame reports the scale even when it is unchanged, so the first draw tells it too.
  if ((new_frame || mapping.scale != mapping_.scale) && scene_.render_scale_changed)
    scene_.render_scale_changed(mapping.scale);
  // Stored before the early returns below, so input uses the current mapping even when nothing is
  // drawn.
  mapping_ = mapping;
  Stage& stage = scene_.stage;
  if (!new_frame && !stage.needs_redraw() && !present_again_) return;
  const std::vector<IntRect> drawn = renderer_.render(stage, frame_.get(), mapping_);
  // A redraw that touched no pixels needs no upload, unless the surface is new or the window was
  // exposed.
  if (drawn.empty() && !new_frame && !present_again_) return;
  present_again_ = false;
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(frame_.get());
  std::vector<SDL_Rect> changed;
  changed.reserve(drawn.size());
  for (const IntRect& r : drawn) changed.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
  window_.present(cairo_image_surface_get_data(frame_.get()), size.width, size.height,
                  cairo_image_surface_get_stride(frame_.get()), changed);
  if (!first_frame_shown_) {
    first_frame_shown_ = true;
    std::fprintf(stderr, "kestrum: first frame drawn (%dx%d)\n", size.width, size.height);
  }
}

}  // namespace kestrum
