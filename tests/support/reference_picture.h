#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/display/picture.h"

namespace kestrum::testing {

// Holds a render to the reference PNG kept in the tree at `reference_path`. Pixels may
// differ a little (anti-aliasing, a library's rounding): the render matches when at most
// 0.2 % of its pixels differ by more than 16 in some channel. A screen that moved fails and
// says how much; the render is then in `render_path` for a look.
//
// With KESTRUM_UPDATE_REFERENCES=1 in the environment (scripts/update-references) the render
// is written as the new reference instead, on purpose, to be reviewed with the change.
::testing::AssertionResult matches_reference(const Picture& render,
                                             const std::string& reference_path,
                                             const std::string& render_path);

}  // namespace kestrum::testing
