// quorvia-assets: draws every picture and the alarm sound of the catalogue.
//
//   quorvia-assets --list                 one line per entry: name, file, size
//   quorvia-assets --out DIR --source F   writes every file into DIR and the
//                                         C++ source that embeds them into F
//   quorvia-assets --sheet PNG [WORD...]  a contact sheet of every picture
//                                         (or of those whose entry contains a WORD)
//   quorvia-assets --mockups PREFIX       sample screens put together from the
//                                         pictures, PREFIX-NAME.png
//   quorvia-assets --icons DIR            the app's icon for the hicolor theme:
//                                         DIR/NxN/apps/quorvia.png (48 to 512)
//                                         and DIR/scalable/apps/quorvia.svg
#include <SDL_image.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Artwork.h"
#include "Canvas.h"
#include "Chime.h"
#include "Kit.h"
#include "Mockups.h"
#include "Palette.h"
#include "quorvia/assets/AssetTable.h"

namespace fs = std::filesystem;
using namespace quorvia::art;

namespace {

struct Entry {
  const char* entry;
  const char* file;
  bool sound;
};

#define QUORVIA_PICTURE_ROW(entry, file) {#entry, file, false},
#define QUORVIA_SOUND_ROW(entry, file) {#entry, file, true},
const Entry kCatalogue[] = {QUORVIA_PICTURE_ENTRIES(QUORVIA_PICTURE_ROW)
                                QUORVIA_SOUND_ENTRIES(QUORVIA_SOUND_ROW)};
#undef QUORVIA_PICTURE_ROW
#undef QUORVIA_SOUND_ROW

bool isJpeg(std::string_view file) { return file.ends_with(".jpg"); }

// The artwork table joined with the catalogue; false if they disagree.
bool joinArtwork(std::map<std::string_view, Picture>& out) {
  bool ok = true;
  for (Picture& p : pictures()) {
    if (!out.emplace(p.entry, p).second) {
      std::fprintf(stderr, "quorvia-assets: %.*s is drawn twice\n",
                   static_cast<int>(p.entry.size()), p.entry.data());
      ok = false;
    }
  }
  size_t used = 0;
  for (const Entry& e : kCatalogue) {
    if (e.sound) continue;
    if (out.count(e.entry)) {
      ++used;
    } else {
      std::fprintf(stderr, "quorvia-assets: no artwork for %s\n", e.entry);
      ok = false;
    }
  }
  if (used != out.size()) {
    std::fprintf(stderr, "quorvia-assets: artwork for entries that are not in the catalogue\n");
    ok = false;
  }
  return ok;
}

bool render(const Picture& p, Canvas& c) {
  p.draw(c);
  cairo_surface_flush(c.surface());
  for (const std::string& problem : c.problems()) {
    std::fprintf(stderr, "quorvia-assets: %.*s: %s\n", static_cast<int>(p.entry.size()),
                 p.entry.data(), problem.c_str());
  }
  return c.problems().empty();
}

bool writeJpeg(Canvas& c, const fs::path& path) {
  // JPEG has no transparency: the picture is laid on white first.
  Canvas flat(c.width() * c.scale(), c.height() * c.scale());
  flat.clear(palette::paper);
  cairo_set_source_surface(flat.cr(), c.surface(), 0, 0);
  cairo_paint(flat.cr());
  cairo_surface_flush(flat.surface());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(flat.surface()), flat.width(), flat.height(), 32,
      cairo_image_surface_get_stride(flat.surface()), SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  bool ok = IMG_SaveJPG(s, path.c_str(), 90) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string escapePath(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\\' || ch == '"') out += '\\';
    out += ch;
  }
  return out;
}

// The file of a picture drawn at a scale: "name.png", "name@2x.png", "name@3x.png".
std::string scaledName(std::string_view file, int scale) {
  std::string name(file);
  if (scale > 1) name.insert(name.rfind('.'), "@" + std::to_string(scale) + "x");
  return name;
}

constexpr int kScales[] = {1, 2, 3};

// The embedding source: the assembler pulls each file in whole (.incbin), so
// the build neither converts nor copies the bytes, and the table names them
// (every picture at each scale; the size is the picture's in units).
bool writeSource(const fs::path& path, const fs::path& dir,
                 const std::map<std::string_view, Picture>& art) {
  struct Row {
    std::string file;
    const Entry* entry;
  };
  std::vector<Row> rows;
  for (const Entry& e : kCatalogue) {
    for (int scale : kScales) {
      if (e.sound && scale > 1) continue;
      rows.push_back({scaledName(e.file, scale), &e});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.file < b.file; });
  std::vector<const Row*> sorted;
  for (const Row& r : rows) sorted.push_back(&r);
  std::string s;
  s += "// Generated by quorvia-assets. Do not edit.\n";
  s += "#include <cstddef>\n#include <span>\n\n#include \"quorvia/assets/EmbeddedAssets.h\"\n\n";
  s += "__asm__(\n    \".pushsection .rodata.quorvia_assets,\\\"a\\\"\\n\"\n";
  for (size_t i = 0; i < sorted.size(); ++i) {
    std::string sym = "quorvia_asset_" + std::to_string(i);
    s += "    \".balign 16\\n.globl " + sym + "\\n.hidden " + sym + "\\n" + sym + ":\\n\"\n";
    s += "    \".incbin \\\"" +
         escapePath(escapePath(fs::absolute(dir / sorted[i]->file).string())) + "\\\"\\n\"\n";
  }
  s += "    \".popsection\\n\");\n\n";
  s += "extern \"C\" {\n";
  for (size_t i = 0; i < sorted.size(); ++i) {
    s += "__attribute__((visibility(\"hidden\"))) extern const unsigned char quorvia_asset_" +
         std::to_string(i) + "[];\n";
  }
  s += "}\n\nnamespace quorvia::assets::detail {\n\nnamespace {\nconst EmbeddedFile kFiles[] = {\n";
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Entry& e = *sorted[i]->entry;
    const std::string& fileName = sorted[i]->file;
    std::error_code ec;
    auto size = fs::file_size(dir / fileName, ec);
    if (ec) return false;
    int w = 0, h = 0;
    if (!e.sound) {
      const Picture& p = art.at(e.entry);
      w = p.width;
      h = p.height;
    }
    s += "    {\"" + fileName + "\", quorvia_asset_" + std::to_string(i) + ", " +
         std::to_string(size) + ", " + std::to_string(w) + ", " + std::to_string(h) + "},\n";
  }
  s += "};\n}  // namespace\n\nstd::span<const EmbeddedFile> generatedFiles() { return kFiles; "
       "}\n\n";
  s += "}  // namespace quorvia::assets::detail\n";
  return writeFile(path, std::vector<unsigned char>(s.begin(), s.end()));
}

int generate(const fs::path& dir, const fs::path& source) {
  std::map<std::string_view, Picture> art;
  if (!joinArtwork(art)) return 1;
  if ((IMG_Init(IMG_INIT_JPG) & IMG_INIT_JPG) == 0) {
    std::fprintf(stderr, "quorvia-assets: no JPEG support: %s\n", IMG_GetError());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "quorvia-assets: cannot create %s\n", dir.c_str());
    return 1;
  }
  bool ok = true;
  for (const Entry& e : kCatalogue) {
    const fs::path path = dir / e.file;
    if (e.sound) {
      std::vector<unsigned char> mp3 = chimeMp3();
      if (mp3.empty() || !writeFile(path, mp3)) {
        std::fprintf(stderr, "quorvia-assets: cannot write %s\n", path.c_str());
        ok = false;
      }
      continue;
    }
    const Picture& p = art.at(e.entry);
    for (int scale : kScales) {
      const fs::path scaled = dir / scaledName(e.file, scale);
      Canvas c(p.width, p.height, scale);
      if (!render(p, c)) {
        ok = false;
        break;
      }
      bool written = isJpeg(e.file) ? writeJpeg(c, scaled)
                                    : cairo_surface_write_to_png(c.surface(), scaled.c_str()) ==
                                          CAIRO_STATUS_SUCCESS;
      if (!written) {
        std::fprintf(stderr, "quorvia-assets: cannot write %s\n", scaled.c_str());
        ok = false;
      }
    }
  }
  IMG_Quit();
  if (ok && !source.empty() && !writeSource(source, dir, art)) {
    std::fprintf(stderr, "quorvia-assets: cannot write %s\n", source.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}

int list() {
  std::map<std::string_view, Picture> art;
  if (!joinArtwork(art)) return 1;
  for (const Entry& e : kCatalogue) {
    if (e.sound) {
      std::printf("%s %s sound %dms\n", e.entry, e.file, chimeLengthMs());
    } else {
      const Picture& p = art.at(e.entry);
      std::printf("%s %s %dx%d\n", e.entry, e.file, p.width, p.height);
    }
  }
  return 0;
}

// Every picture on a checkerboard (so transparency shows), scaled down to fit
// its cell, with its entry name and natural size underneath.
int sheet(const fs::path& path, const std::vector<std::string>& words) {
  std::map<std::string_view, Picture> art;
  if (!joinArtwork(art)) return 1;
  std::vector<const Picture*> chosen;
  for (const Entry& e : kCatalogue) {
    if (e.sound) continue;
    bool match = words.empty();
    for (const std::string& w : words) match = match || std::strstr(e.entry, w.c_str());
    if (match) chosen.push_back(&art.at(e.entry));
  }
  if (chosen.empty()) return 1;
  // A few pictures are shown at their natural size, for a close look.
  const bool close = chosen.size() <= 4;
  const int thumbW = close ? 640 : 310, thumbH = close ? 1136 : 240;
  const int cellW = thumbW + 20, cellH = thumbH + 50;
  const int columns = std::min<int>(close ? 4 : 6, static_cast<int>(chosen.size()));
  const int rows = (static_cast<int>(chosen.size()) + columns - 1) / columns;
  Canvas out(columns * cellW, rows * cellH);
  out.clear(Color(0xFAFBFC));
  bool ok = true;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Picture& p = *chosen[i];
    const double x0 = (i % columns) * cellW + 10, y0 = (i / columns) * cellH + 10;
    const double scale = std::min(
        {1.0, thumbW / static_cast<double>(p.width), thumbH / static_cast<double>(p.height)});
    const double w = p.width * scale, h = p.height * scale;
    const double tx = x0 + (thumbW - w) / 2, ty = y0 + (thumbH - h) / 2;
    cairo_t* cr = out.cr();
    cairo_save(cr);
    cairo_rectangle(cr, tx, ty, w, h);
    cairo_clip(cr);
    for (int cy = 0; p.backdrop.a == 0 && cy * 10 < h + 10; ++cy) {
      for (int cx = 0; cx * 10 < w + 10; ++cx) {
        cairo_rectangle(cr, tx + cx * 10, ty + cy * 10, 10, 10);
        cairo_set_source_rgb(cr, (cx + cy) % 2 ? 0.86 : 0.95, (cx + cy) % 2 ? 0.87 : 0.95,
                             (cx + cy) % 2 ? 0.89 : 0.96);
        cairo_fill(cr);
      }
    }
    if (p.backdrop.a > 0) {
      cairo_rectangle(cr, tx, ty, w, h);
      out.fill(p.backdrop);
    }
    Canvas c(p.width, p.height);
    ok = render(p, c) && ok;
    cairo_translate(cr, tx, ty);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, c.surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, tx - 0.5, ty - 0.5, w + 1, h + 1);
    cairo_set_source_rgba(cr, 0.8, 0.2, 0.5, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const std::string name(p.entry);
    const std::string size = std::to_string(p.width) + " x " + std::to_string(p.height);
    out.text(name, 15, Weight::Bold, palette::ink, x0 + thumbW / 2.0, y0 + thumbH + 14);
    out.text(size, 13, Weight::Regular, palette::muted, x0 + thumbW / 2.0, y0 + thumbH + 33);
  }
  cairo_surface_flush(out.surface());
  if (cairo_surface_write_to_png(out.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "quorvia-assets: cannot write %s\n", path.c_str());
    return 1;
  }
  return ok ? 0 : 1;
}

int writeIcons(const fs::path& dir) {
  bool ok = true;
  for (int size : {48, 64, 128, 256, 512}) {
    const std::string n = std::to_string(size);
    const fs::path folder = dir / (n + "x" + n) / "apps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    Canvas c(size, size);
    kit::appIcon(c, size);
    cairo_surface_flush(c.surface());
    const fs::path path = folder / "quorvia.png";
    if (ec || cairo_surface_write_to_png(c.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "quorvia-assets: cannot write %s\n", path.c_str());
      ok = false;
    }
  }
  const fs::path folder = dir / "scalable" / "apps";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path path = folder / "quorvia.svg";
  {
    Canvas c(cairo_svg_surface_create(path.c_str(), 256, 256), 256, 256);
    kit::appIcon(c, 256);
    cairo_surface_finish(c.surface());
    if (ec || cairo_surface_status(c.surface()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "quorvia-assets: cannot write %s\n", path.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: quorvia-assets --list\n"
               "       quorvia-assets --out DIR [--source FILE]\n"
               "       quorvia-assets --sheet PNG [WORD...]\n"
               "       quorvia-assets --mockups PREFIX\n"
               "       quorvia-assets --icons DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--list") return list();
  if (args.size() >= 2 && args[0] == "--sheet") {
    return sheet(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (args.size() == 2 && args[0] == "--mockups") {
    std::vector<std::string> written;
    bool ok = writeMockups(args[1], &written);
    for (const std::string& path : written) std::printf("%s\n", path.c_str());
    return ok ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "--icons") return writeIcons(args[1]);
  if ((args.size() == 2 || args.size() == 4) && args[0] == "--out") {
    fs::path source;
    if (args.size() == 4) {
      if (args[2] != "--source") return usage();
      source = args[3];
    }
    return generate(args[1], source);
  }
  return usage();
}
