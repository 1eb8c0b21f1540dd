#pragma once
#include <benchmark/benchmark.h>

#include <cmath>

#include "bare_drawing.h"
#include "platform/display/renderer.h"
#include "platform/display/stage.h"
#include "platform/scroll/touch_scroller.h"

namespace kestrum::bench {

// One frame a benchmark iteration, the content scrolled a little further each time, in a
// window at the scale the benchmark's argument names.
inline void render_while_scrolling(benchmark::State& state, Stage& stage, TouchScroller& scroller) {
  Window win(static_cast<double>(state.range(0)));
  Renderer renderer;
  renderer.render(stage, win.surface, win.mapping);
  int frame = 0;
  for (auto _ : state) {
    scroller.scroll_to(std::fmod(++frame * 7.0, scroller.max_offset()));
    renderer.render(stage, win.surface, win.mapping);
  }
}

}  // namespace kestrum::bench
