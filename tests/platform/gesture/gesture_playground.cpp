// A desktop window with a photo under the real transform-gesture recognizer, for trying it
// by hand: drag it with the mouse or a finger, wheel to scale about the pointer, shift and
// wheel to turn about it, and on a touch screen pinch and turn with two fingers. Each report
// is applied as the camera page applies it: the offset, then scale and turn about the
// fingers' centre. Prints every report on stderr.
//
//   gesture_playground [photo.jpg|png|webp|-] [shot.png]
// (a drawn test photo unless told, or with "-"; the stage is written to shot.png at the end)
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "app/desktop/desktop_app.h"
#include "app/desktop/sdl_window.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/gesture/transform_gesture.h"
#include "platform/loop.h"
#include "playground_photo.h"

namespace kestrum {
namespace {

// Applies each report to the holder's matrix: the offset first, then scale and turn about
// the fingers' centre (in the holder's parent space, the stage here).
void apply(Node& holder, const GestureReport& r) {
  const char* phase = r.phase == GestureReport::Phase::kBegin ? "begin" : "change";
  std::fprintf(stderr, "%s dx %.1f dy %.1f scale %.3f rotation %.2f° at %.0f,%.0f\n", phase,
               r.offset.x, r.offset.y, r.scale, r.rotation * 180 / std::numbers::pi, r.location.x,
               r.location.y);
  Matrix m = holder.matrix();
  m.translate(r.offset.x, r.offset.y);
  if (r.scale != 1 || r.rotation != 0) {
    m.translate(-r.location.x, -r.location.y);
    m.rotate(r.rotation);
    m.scale(r.scale);
    m.translate(r.location.x, r.location.y);
  }
  if (m.invertible()) holder.set_matrix(m);
}

int run(const char* path, const char* shot) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "gesture_playground: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  int status = 1;
  {
    std::string error;
    auto window = SdlWindow::open("Gesture playground", 480, 800, error);
    if (window == nullptr) {
      std::fprintf(stderr, "gesture_playground: cannot open a window: %s\n", error.c_str());
    } else {
      SystemClock clock;
      Loop loop(clock);
      Stage stage;
      auto* holder = stage.emplace_child<Container>("image");
      auto* photo = holder->emplace_child<Bitmap>(load_playground_photo(path));
      photo->set_smoothing(true);
      const double s =
          std::min(480.0 / photo->picture().width(), 800.0 / photo->picture().height());
      photo->set_scale(s);
      holder->set_position((480 - photo->width()) / 2, (800 - photo->height()) / 2);
      auto* hint = stage.emplace_child<TextBox>(
          "drag · wheel scales · shift + wheel turns · pinch and turn with two fingers",
          TextFormat{.size = 14, .color = theme::kLightGrey});
      hint->set_auto_size(AutoSize::kLeft);
      hint->set_position(16, 770);
      hint->set_touchable(false);
      GestureHub hub(stage);
      auto gesture = hub.attach(*holder);
      gesture->reported.add({nullptr, nullptr},
                            [holder](const GestureReport& r) { apply(*holder, r); });
      DesktopApp app({loop, stage, [] { return ScaleMode::kShowAll; }}, *window);
      status = app.run();
      if (shot != nullptr && !render_stage(stage).write_png(shot))
        std::fprintf(stderr, "gesture_playground: cannot write %s\n", shot);
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  const char* path = argc > 1 && std::string_view(argv[1]) != "-" ? argv[1] : nullptr;
  return kestrum::run(path, argc > 2 ? argv[2] : nullptr);
}
