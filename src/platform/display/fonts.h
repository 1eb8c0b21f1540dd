#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace kestrum {

// Families tried, in order, after the installed faces a text names (the app's setting).
using FontFallbacks = std::vector<std::string>;

// What text is laid out with: a font map, and a Pango context on it at 72 dpi (so point
// sizes in markup are stage pixels) with unhinted metrics and unrounded glyph positions, so
// a layout is the same at every scale and only the glyph rasterising follows the device
// resolution; and how a face name becomes the family list Pango is given. Each stage owns
// one, so two stages in one process share no Pango state. Pango's objects are not
// thread-safe: a set-up is used on the thread that made it.
class TextSetup {
 public:
  explicit TextSetup(FontFallbacks fallbacks);
  ~TextSetup();
  TextSetup(const TextSetup&) = delete;
  TextSetup& operator=(const TextSetup&) = delete;

  PangoContext* context() const;
  const FontFallbacks& fallbacks() const { return fallbacks_; }
  // Tells set-ups apart for as long as the process runs (an address may be reused).
  uint64_t id() const { return id_; }

  // The family list for a face name or comma-separated list: the faces that are installed,
  // then the installed fall-backs; fontconfig's own sans face when none of them is.
  const std::string& resolve_families(std::string_view faces);
  // The same for every family a layout's markup names (markup carries the faces as written).
  void resolve_families_in(PangoLayout* layout);

 private:
  struct Pango;  // the font map, the context, what is installed, what was resolved
  FontFallbacks fallbacks_;
  uint64_t id_;
  std::unique_ptr<Pango> pango_;
};

// While one lives, text boxes that are on no stage lay out with its set-up on this thread
// (the newest one wins). Pages build and measure their boxes before these join the stage,
// so the program lends its stage's set-up to them; a box re-lays out if it then joins a
// stage with another set-up.
class OffStageText {
 public:
  explicit OffStageText(TextSetup& setup);
  ~OffStageText();
  OffStageText(const OffStageText&) = delete;
  OffStageText& operator=(const OffStageText&) = delete;

 private:
  TextSetup& setup_;
};

// The set-up for a box on no stage: the newest OffStageText's, else one of this thread with
// no fall-backs (a box measured on its own, as in a test of the box).
TextSetup& off_stage_text_setup();

}  // namespace kestrum
