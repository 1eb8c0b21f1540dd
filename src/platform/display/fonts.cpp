/*
 * Prepares Pango's font map and context for a set-up and turns the face names a text asks for into
 * lists of installed families. The constructor configures the context and records the installed
 * names; resolve_families filters requested names against that record and caches the result, and
 * resolve_families_in applies it to a layout's attributes. Separately, a thread-local stack of
 * lent set-ups decides what off_stage_text_setup returns, so an OffStageText must be destroyed on
 * the thread that made it.
 */
#include "platform/display/fonts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <set>

#include "platform/c_handles.h"

namespace kestrum {

namespace {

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

// Ids start at 1. The counter is atomic because set-ups on different threads draw from it.
uint64_t next_setup_id() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// The set-ups lent to boxes on no stage, newest last.
std::vector<TextSetup*>& lent_setups() {
  thread_local std::vector<TextSetup*> lent;
  return lent;
}

}  // namespace

struct TextSetup::Pango {
  // The map is declared before the context because members are initialised in this order and the
  // context is created from the map.
  GObjectRef<PangoFontMap> map{pango_cairo_font_map_new()};
  GObjectRef<PangoContext> context{pango_font_map_create_context(map.get())};
  std::set<std::string> installed;  // lower-case family names
  // Keyed by the request exactly as written; the transparent comparison lets a string_view be
  // looked up without building a string.
  std::map<std::string, std::string, std::less<>> resolved;
};

TextSetup::TextSetup(FontFallbacks fallbacks)
    : fallbacks_(std::move(fallbacks)), id_(next_setup_id()), pango_(std::make_unique<Pango>()) {
  PangoContext* context = pango_->context.get();
  pango_cairo_context_set_resolution(context, 72.0);
  const CairoFontOptions options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options.get());
  pango_context_set_round_glyph_positions(context, FALSE);

  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(pango_->map.get(), &families, &n);
  for (int i = 0; i < n; ++i)
    pango_->installed.insert(lower(pango_font_family_get_name(families[i])));
  // Only the array is freed: the families in it still belong to the font map.
  g_free(families);
}

TextSetup::~TextSetup() = default;

PangoContext* TextSetup::context() const {
  return pango_->context.get();
}

const std::string& TextSetup::resolve_families(std::string_view faces) {
  auto& resolved = pango_->resolved;
  // The returned reference survives later insertions, since a std::map does not move its entries.
  if (auto it = resolved.find(faces); it != resolved.end()) return it->second;
  std::string list;
  std::set<std::string> used;
  auto add = [&](std::string_view face) {
    const std::string key = lower(face);
    // Comparison ignores case, but the first spelling is kept: with both fonts installed, "Inter,
    // arial, INTER" becomes "Inter,arial".
    if (face.empty() || used.count(key) || !pango_->installed.count(key)) return;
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
  for (const std::string& f : fallbacks_) add(f);
  // Nothing named is installed: let fontconfig pick its own sans face.
  if (list.empty()) list = "sans-serif";
  return resolved.emplace(std::string(faces), std::move(list)).first->second;
}

void TextSetup::resolve_families_in(PangoLayout* layout) {
  PangoAttrList* attrs = pango_layout_get_attributes(layout);
  if (attrs == nullptr) return;
  // Copies of the attributes, in the list's order.
  GSList* copies = pango_attr_list_get_attributes(attrs);
  const PangoAttrListHandle resolved(pango_attr_list_new());
  bool changed = false;
  for (GSList* l = copies; l != nullptr; l = l->next) {
    auto* attr = static_cast<PangoAttribute*>(l->data);
    if (attr->klass->type == PANGO_ATTR_FAMILY) {
      const char* named = reinterpret_cast<PangoAttrString*>(attr)->value;
      PangoAttribute* family = pango_attr_family_new(resolve_families(named).c_str());
      family->start_index = attr->start_index;
      family->end_index = attr->end_index;
      // The replacement has taken over the byte range, so this copy, which will not enter the new
      // list, must be freed here.
      pango_attribute_destroy(attr);
      attr = family;
      changed = true;
    }
    pango_attr_list_insert(resolved.get(), attr);  // the list takes the attribute
  }
  // Frees only the list cells; the attributes now belong to the new list.
  g_slist_free(copies);
  if (changed) pango_layout_set_attributes(layout, resolved.get());
}

OffStageText::OffStageText(TextSetup& setup) : setup_(setup) {
  lent_setups().push_back(&setup_);
}

OffStageText::~OffStageText() {
  // The search runs from the newest end and removes one entry, so a set-up lent twice stays lent
  // until both objects are gone.
  std::vector<TextSetup*>& lent = lent_setups();
  // Normally the newest; any order of destruction is allowed.
  if (auto it = std::find(lent.rbegin(), lent.rend(), &setup_); it != lent.rend())
    lent.erase(std::next(it).base());
}

TextSetup& off_stage_text_setup() {
  if (!lent_setups().empty()) return *lent_setups().back();
  thread_local TextSetup plain{FontFallbacks{}};
  return plain;
}

}  // namespace kestrum
