#include "platform/display/fonts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/c_handles.h"

namespace kestrum {

namespace {

constexpr const char* kFallbacks[] = {"Roboto", "DejaVu Sans"};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

struct TextSetup {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  std::set<std::string> installed;  // lower-case family names
  std::map<std::string, std::string, std::less<>> resolved;

  TextSetup() {
    map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context, 72.0);
    const CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options.get());
    pango_context_set_round_glyph_positions(context, FALSE);

    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(map, &families, &n);
    for (int i = 0; i < n; ++i) installed.insert(lower(pango_font_family_get_name(families[i])));
    g_free(families);
  }
  ~TextSetup() {
    g_object_unref(context);
    g_object_unref(map);
  }
  TextSetup(const TextSetup&) = delete;
  TextSetup& operator=(const TextSetup&) = delete;
};

TextSetup& setup() {
  thread_local TextSetup s;
  return s;
}

}  // namespace

PangoContext* text_context() {
  return setup().context;
}

const std::string& resolve_families(std::string_view faces) {
  TextSetup& s = setup();
  if (auto it = s.resolved.find(faces); it != s.resolved.end()) return it->second;
  std::string list;
  std::set<std::string> used;
  auto add = [&](std::string_view face) {
    const std::string key = lower(face);
    if (face.empty() || used.count(key) || !s.installed.count(key)) return;
    used.insert(key);
    if (!list.empty()) list += ',';
    list += face;
  };
  std::string_view rest = faces;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    add(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  for (const char* f : kFallbacks) add(f);
  // Neither fallback installed: let fontconfig pick its own sans face.
  if (list.empty()) list = "sans-serif";
  return s.resolved.emplace(std::string(faces), std::move(list)).first->second;
}

}  // namespace kestrum
