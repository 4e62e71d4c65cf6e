// Writes a slide deck as PNG page files 1.png .. N.png:
// quorvia-make-pages DIR COUNT WIDTH HEIGHT
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Draws every page from its number and the given size, so the same arguments give the same layout.
// Each pass creates its own surface and context and frees both before the next page starts. The
// first failed write ends the run with 1 and leaves earlier pages on disk.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s DIR COUNT WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int count = std::atoi(argv[2]);
  const int w = std::atoi(argv[3]);
  const int h = std::atoi(argv[4]);
  // atoi turns non-numeric text into 0, so "abc" is rejected here as well.
  if (count <= 0 || w <= 0 || h <= 0) return 2;
  for (int p = 1; p <= count; ++p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.97, 0.98, 1.0);
    cairo_paint(cr);
    // A title band, a few text lines as bars, and the page number.
    cairo_set_source_rgb(cr, 0.24, 0.55, 0.85);
    cairo_rectangle(cr, 0, 0, w, h * 0.14);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.4, 0.48);
    for (int line = 0; line < 8; ++line) {
      double lw = w * (0.5 + 0.4 * ((p * 7 + line * 3) % 10) / 10.0);
      cairo_rectangle(cr, w * 0.08, h * (0.24 + line * 0.08), lw * 0.8, h * 0.03);
      cairo_fill(cr);
    }
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.09);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, w * 0.05, h * 0.105);
    std::string title = "Page " + std::to_string(p);
    cairo_show_text(cr, title.c_str());
    cairo_destroy(cr);
    std::string path = dir + "/" + std::to_string(p) + ".png";
    // Also reports a failed surface creation, because cairo passes the error state along.
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
