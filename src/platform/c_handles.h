#pragma once
// Owning handles for the C libraries' objects: a unique_ptr whose deleter is the library's
// own release function. Include the library's header first; the handles of each library
// are defined once its header has been seen.
//
//   CairoContext cr(cairo_create(surface));     // cairo_destroy when cr goes
//   GObjectRef<PangoLayout> layout(pango_layout_new(context));
#include <memory>

namespace kestrum {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const noexcept {
    if (handle != nullptr) Release(handle);
  }
};

template <class T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

#ifdef CAIRO_H
using CairoContext = CHandle<cairo_t, cairo_destroy>;
using CairoSurface = CHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoRegion = CHandle<cairo_region_t, cairo_region_destroy>;
using CairoFontOptions = CHandle<cairo_font_options_t, cairo_font_options_destroy>;
#endif

#ifdef __G_OBJECT_H__
// Any GObject (a Pango font map, context or layout, a librsvg handle, a GCancellable).
template <class T>
using GObjectRef = CHandle<T, g_object_unref>;
#endif

#ifdef __G_ERROR_H__
using GErrorHandle = CHandle<GError, g_error_free>;
#endif

#ifdef __PANGO_H__
using PangoFontDescriptionHandle = CHandle<PangoFontDescription, pango_font_description_free>;
using PangoAttrListHandle = CHandle<PangoAttrList, pango_attr_list_unref>;
using PangoLayoutIterHandle = CHandle<PangoLayoutIter, pango_layout_iter_free>;
#endif

#ifdef SQLITE3_H
using SqliteDatabase = CHandle<sqlite3, sqlite3_close_v2>;
using SqliteStatement = CHandle<sqlite3_stmt, sqlite3_finalize>;
#endif

}  // namespace kestrum
