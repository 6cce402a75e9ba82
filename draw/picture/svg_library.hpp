// librsvg, opened with dlopen when the first SVG is drawn rather than linked: it and the libraries only it
// brings (pango, gio, gdk-pixbuf, libxml2 and others) would otherwise be loaded and relocated before
// the program's first line runs, and they only serve the icons and drawings. Callers take its entries by
// name and cast them to the types of librsvg's own header.
#pragma once

namespace draw {

// The entry `name` of the system's librsvg, the library opened on the first call on any thread (later
// callers wait for it); null when the library is not installed or lacks the entry.
void* svg_entry(const char* name);

// The entry as a function of librsvg's own type F (`decltype(&rsvg_handle_new_from_data)`).
template <typename F>
F svg_function(const char* name) {
  return reinterpret_cast<F>(svg_entry(name));
}

// Opens the library on a thread of its own, so that the first SVG drawn finds it loaded.
void preload_svg_library();

}  // namespace draw
