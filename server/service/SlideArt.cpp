/*
 * Draws slide pages, teacher portraits and flat filler pages as PNG bytes in memory. A slide takes
 * its words from a built-in vocabulary table by theme key, and hashes of the input texts choose
 * colours and shapes, so equal input leads to equal choices. Drawing is serialised by one
 * process-wide mutex, held from creating the surface until it is encoded; the helpers for text and
 * PNG output take no lock and rely on their caller holding it. Flat pages are cached behind a
 * second mutex, taken before the drawing mutex, so code that holds the drawing mutex must not ask
 * for one.
 */
#include "service/SlideArt.h"
#include "runtime/display/RoundedRect.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace quorvia::service {
namespace {

// The pointers refer to string literals, so a Word can be copied freely and nobody has to free its
// texts.
struct Word {
  const char* english;
  const char* chinese;
  const char* sentence;
  const char* sentenceChinese;
};

struct ThemeWords {
  SlideTheme theme;
  std::vector<Word> words;
};

// Built on the first call and unchanged afterwards, so pointers and references into it stay valid
// while the service runs. The order of the rows is also the order of SlideArt::themes(). Each
// theme needs at least one word, because renderSlide takes a remainder by the number of words.
const std::vector<ThemeWords>& themeTable() {
  static const std::vector<ThemeWords> table = {
      {{"family", "My Family", "我的家庭"},
       {{"mother", "妈妈", "This is my mother.", "这是我的妈妈。"},
        {"father", "爸爸", "My father is tall.", "我的爸爸很高。"},
        {"sister", "姐姐 / 妹妹", "I have a little sister.", "我有一个妹妹。"},
        {"brother", "哥哥 / 弟弟", "My brother likes football.", "我的哥哥喜欢足球。"},
        {"grandma", "奶奶 / 外婆", "Grandma tells stories.", "奶奶会讲故事。"},
        {"grandpa", "爷爷 / 外公", "Grandpa reads the newspaper.", "爷爷在看报纸。"},
        {"family", "家庭", "We are a happy family.", "我们是幸福的一家。"}}},
      {{"animals", "Animals at the Zoo", "动物园里的动物"},
       {{"panda", "熊猫", "The panda eats bamboo.", "熊猫吃竹子。"},
        {"monkey", "猴子", "The monkey can climb trees.", "猴子会爬树。"},
        {"elephant", "大象", "The elephant has a long nose.", "大象有长长的鼻子。"},
        {"tiger", "老虎", "The tiger is strong.", "老虎很强壮。"},
        {"rabbit", "兔子", "The rabbit likes carrots.", "兔子喜欢胡萝卜。"},
        {"giraffe", "长颈鹿", "The giraffe is very tall.", "长颈鹿非常高。"}}},
      {{"colors", "Colors Around Us", "身边的颜色"},
       {{"red", "红色", "The apple is red.", "苹果是红色的。"},
        {"blue", "蓝色", "The sky is blue.", "天空是蓝色的。"},
        {"green", "绿色", "The grass is green.", "草是绿色的。"},
        {"yellow", "黄色", "The banana is yellow.", "香蕉是黄色的。"},
        {"purple", "紫色", "I like purple flowers.", "我喜欢紫色的花。"},
        {"orange", "橙色", "The orange is orange.", "橙子是橙色的。"}}},
      {{"food", "Food and Drinks", "食物和饮料"},
       {{"rice", "米饭", "I eat rice for lunch.", "我午饭吃米饭。"},
        {"noodles", "面条", "Noodles are delicious.", "面条很好吃。"},
        {"milk", "牛奶", "I drink milk every morning.", "我每天早上喝牛奶。"},
        {"bread", "面包", "May I have some bread?", "我可以吃点面包吗？"},
        {"juice", "果汁", "Orange juice, please.", "请给我橙汁。"},
        {"dumplings", "饺子", "We make dumplings together.", "我们一起包饺子。"}}},
      {{"school", "At School", "在学校"},
       {{"teacher", "老师", "Our teacher is kind.", "我们的老师很和蔼。"},
        {"classroom", "教室", "The classroom is clean.", "教室很干净。"},
        {"book", "书", "Open your book, please.", "请打开你的书。"},
        {"pencil", "铅笔", "I write with a pencil.", "我用铅笔写字。"},
        {"desk", "书桌", "My bag is on the desk.", "我的书包在书桌上。"},
        {"friend", "朋友", "She is my best friend.", "她是我最好的朋友。"}}},
      {{"weather", "How Is the Weather?", "天气怎么样？"},
       {{"sunny", "晴朗的", "It is sunny today.", "今天天气晴朗。"},
        {"rainy", "下雨的", "Take an umbrella, it is rainy.", "下雨了，带上雨伞。"},
        {"windy", "有风的", "It is windy in spring.", "春天风很大。"},
        {"snowy", "下雪的", "We make a snowman on snowy days.", "下雪天我们堆雪人。"},
        {"cloudy", "多云的", "It is cloudy and cool.", "多云，很凉快。"},
        {"hot", "炎热的", "Summer is hot.", "夏天很热。"}}},
      {{"travel", "Going on a Trip", "去旅行"},
       {{"train", "火车", "We go to Beijing by train.", "我们坐火车去北京。"},
        {"plane", "飞机", "The plane is in the sky.", "飞机在天上。"},
        {"ticket", "票", "Here is my ticket.", "这是我的票。"},
        {"map", "地图", "Let's look at the map.", "我们看看地图吧。"},
        {"hotel", "酒店", "The hotel is near the sea.", "酒店在海边。"},
        {"camera", "相机", "I take photos with my camera.", "我用相机拍照。"}}},
      {{"sports", "Sports Day", "运动会"},
       {{"run", "跑步", "I can run fast.", "我能跑得很快。"},
        {"swim", "游泳", "Can you swim?", "你会游泳吗？"},
        {"jump", "跳", "Jump high, jump far!", "跳得高，跳得远！"},
        {"basketball", "篮球", "Let's play basketball.", "我们打篮球吧。"},
        {"skate", "滑冰", "We skate in winter.", "我们冬天滑冰。"},
        {"team", "队伍", "Our team wins!", "我们队赢了！"}}},
      {{"time", "What Time Is It?", "现在几点了？"},
       {{"clock", "时钟", "Look at the clock.", "看看时钟。"},
        {"morning", "早上", "I get up at seven in the morning.", "我早上七点起床。"},
        {"noon", "中午", "We have lunch at noon.", "我们中午吃午饭。"},
        {"evening", "傍晚", "I do homework in the evening.", "我傍晚做作业。"},
        {"minute", "分钟", "Wait a minute, please.", "请稍等一分钟。"},
        {"hour", "小时", "The film is two hours long.", "电影有两个小时长。"}}},
      {{"shopping", "Let's Go Shopping", "我们去购物"},
       {{"shop", "商店", "The shop opens at nine.", "商店九点开门。"},
        {"money", "钱", "How much money do you have?", "你有多少钱？"},
        {"price", "价格", "What is the price?", "价格是多少？"},
        {"cheap", "便宜的", "This hat is cheap.", "这顶帽子很便宜。"},
        {"buy", "买", "I want to buy a T-shirt.", "我想买一件T恤。"},
        {"bag", "袋子", "Can I have a bag, please?", "请给我一个袋子好吗？"}}},
  };
  return table;
}

// Used when the theme key is empty or unknown. This list must not become empty either, for the
// same remainder.
const std::vector<Word>& genericWords() {
  static const std::vector<Word> words = {
      {"hello", "你好", "Hello, nice to meet you!", "你好，很高兴见到你！"},
      {"thank you", "谢谢", "Thank you very much.", "非常感谢。"},
      {"listen", "听", "Listen and repeat.", "听并跟读。"},
      {"read", "读", "Read after me.", "跟我读。"},
      {"write", "写", "Write the word three times.", "把单词写三遍。"},
      {"practice", "练习", "Practice makes perfect.", "熟能生巧。"}};
  return words;
}

// Compares keys exactly, case included, and returns null when none matches: "animals" is found,
// "Animals" is not.
const ThemeWords* findTheme(const std::string& key) {
  for (const auto& t : themeTable()) {
    if (t.theme.key == key) return &t;
  }
  return nullptr;
}

// FNV-1a over the bytes; the 32-bit wrap-around belongs to the method. Reading the bytes as
// unsigned char gives Chinese text the same hash whether plain char is signed or not. The text "a"
// hashes to 0xE40C292C, whose remainder by 8 is 4, so it picks the fifth palette colour.
uint32_t hashText(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

struct Rgb {
  double r, g, b;
};

// Channels run from 0 to 1, as cairo takes them. Callers index by a remainder of size(), so
// adding, removing or moving a colour changes which one existing titles and teachers get.
constexpr std::array<Rgb, 8> kPalette = {{{0.20, 0.47, 0.70},
                                          {0.84, 0.38, 0.29},
                                          {0.25, 0.60, 0.43},
                                          {0.55, 0.38, 0.70},
                                          {0.91, 0.62, 0.18},
                                          {0.18, 0.58, 0.62},
                                          {0.78, 0.33, 0.52},
                                          {0.40, 0.45, 0.55}}};

// One picture is drawn at a time: the service's workers ask for pictures at
// once, and cairo's and pango's font caches do not take drawing from several
// threads (an assertion inside cairo aborted the service once). Each picture
// is drawn once and kept, so the wait is short and rare.
std::mutex& drawingMutex() {
  // The mutex is not recursive: flatPng, renderSlide and renderPortrait each lock it themselves,
  // so none of them may call another while holding it.
  static std::mutex mutex;
  return mutex;
}

// Write callback for cairo's PNG encoder, which may call it several times for one picture; each
// piece is added to the string behind `closure`. An error status returned here would make cairo
// stop writing.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The flush makes cairo finish pending drawing before the pixels are read. The caller still owns
// the surface and destroys it afterwards.
std::string toPng(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_flush(surface);
  cairo_surface_write_to_png_stream(surface, appendToString, &out);
  return out;
}

enum class Align { Left, Centre, Right };

// One block of text; returns its height in pixels.
int drawText(cairo_t* cr, const std::string& text, const char* font, double x, double y, int width,
             Align align, Rgb colour) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  // Pango measures in 1/1024 of a pixel, so 760 pixels become 778240 units. Without a width there
  // would be no wrapping and nothing to centre or right-align within.
  pango_layout_set_width(layout, width * PANGO_SCALE);
  // Breaks between words where possible, and inside a word only when it does not fit on a line by
  // itself.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, align == Align::Centre  ? PANGO_ALIGN_CENTER
                                     : align == Align::Right ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
  pango_layout_set_text(layout, text.c_str(), -1);
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
  // This point is the top left corner of the block, not the baseline, so wrapped lines grow
  // downwards from y.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  pango_font_description_free(desc);
  g_object_unref(layout);
  return h;
}

// The CRC that PNG chunks carry, one table lookup per byte. Because the value is inverted on entry
// and again on return, the result for one piece can be passed as `crc` to continue with the next.
// The four bytes "IEND" give 0xAE426082, the checksum at the end of every PNG.
uint32_t crc32(const unsigned char* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// PNG stores numbers with the high byte first: 258 becomes the bytes 0, 0, 1, 2.
void putBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Inserts a private ancillary chunk of `dataLength` zero bytes before IEND.
std::string withPadChunk(const std::string& png, size_t dataLength) {
  // IEND carries no data, so it is 12 bytes long: length, type and checksum of 4 bytes each. `png`
  // must therefore be a complete PNG with nothing after IEND.
  const size_t iendAt = png.size() - 12;
  std::string chunk;
  putBigEndian(chunk, static_cast<uint32_t>(dataLength));
  // The case of each letter is a flag for PNG readers: the small q lets them skip the chunk, the
  // small p marks it private, the capital A is required, and the small d allows it to be copied
  // along unchanged.
  chunk += "qpAd";
  chunk.append(dataLength, '\0');
  // The checksum covers type and data but not the length field, hence the start at byte 4. The
  // whole chunk adds dataLength + 12 bytes to the file.
  uint32_t crc = crc32(reinterpret_cast<const unsigned char*>(chunk.data() + 4), dataLength + 4);
  putBigEndian(chunk, crc);
  return png.substr(0, iendAt) + chunk + png.substr(iendAt);
}

std::string flatPng(int width, int height, Rgb colour) {
  std::lock_guard<std::mutex> lock(drawingMutex());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png = toPng(s);
  cairo_surface_destroy(s);
  return png;
}

// Lightens a colour by mapping each channel from 0..1 to 0.55..1, so 0.20 becomes 0.64.
Rgb pastel(Rgb c) { return {0.55 + 0.45 * c.r, 0.55 + 0.45 * c.g, 0.55 + 0.45 * c.b}; }

}  // namespace

// Has to contain everything renderSlide reads from the spec; a new field that changes the drawing
// but not the key would let a cache return the wrong page.
std::string SlideSpec::key() const {
  return theme + "|" + title + "|" + std::to_string(index) + "/" + std::to_string(count);
}

const std::vector<SlideTheme>& SlideArt::themes() {
  static const std::vector<SlideTheme> list = [] {
    std::vector<SlideTheme> v;
    for (const auto& t : themeTable()) v.push_back(t.theme);
    return v;
  }();
  return list;
}

std::string SlideArt::renderSlide(const SlideSpec& spec) {
  std::lock_guard<std::mutex> lock(drawingMutex());
  const ThemeWords* theme = findTheme(spec.theme);
  const std::vector<Word>& words = theme ? theme->words : genericWords();
  // Hashes theme and title but not the page index, so a deck keeps one accent colour throughout.
  const Rgb accent = kPalette[hashText(spec.theme + spec.title) % kPalette.size()];
  const Rgb ink{0.13, 0.15, 0.18};
  const Rgb grey{0.45, 0.47, 0.50};
  const Rgb white{1, 1, 1};

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.98, 0.97, 0.94);
  cairo_paint(cr);

  // Soft circles in the corner, the same on every page of a deck.
  uint32_t h = hashText(spec.title);
  for (int i = 0; i < 4; ++i) {
    Rgb p = pastel(kPalette[(h + i) % kPalette.size()]);
    cairo_set_source_rgba(cr, p.r, p.g, p.b, 0.55);
    // The shift is done before the mask, so each circle moves right by 0 to 31 pixels taken from
    // other bits of the hash. The first has its centre at x 900 to 931, y 640 and radius 60, the
    // last at x 690 to 721, y 535 and radius 114.
    cairo_arc(cr, 900 - i * 70 + (h >> (i * 3) & 31), 640 - i * 35, 60 + i * 18, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  // Header band with the deck title and the page number.
  cairo_set_source_rgb(cr, accent.r, accent.g, accent.b);
  cairo_rectangle(cr, 0, 0, kWidth, 110);
  cairo_fill(cr);
  drawText(cr, spec.title, "Noto Sans CJK SC Bold 30", 40, 30, 760, Align::Left, white);
  drawText(cr, std::to_string(spec.index + 1) + " / " + std::to_string(spec.count),
           "Noto Sans CJK SC 26", kWidth - 240, 36, 200, Align::Right, white);

  // The index alone decides the kind of page. A deck of 6 has a title page, word pages at index 1
  // to 4 and a review at index 5; a deck of 2 has a title page and one word page, without a
  // review.
  const bool titlePage = spec.index == 0;
  const bool reviewPage = spec.count >= 3 && spec.index == spec.count - 1;
  if (titlePage) {
    // The big heading is the theme's own name; the deck title already stands in the header.
    // Without a known theme the title appears in both places.
    std::string english = theme ? theme->theme.english : spec.title;
    std::string chinese = theme ? theme->theme.chinese : "课件";
    drawText(cr, english, "Noto Sans CJK SC Bold 64", 60, 230, kWidth - 120, Align::Centre, ink);
    drawText(cr, chinese, "Noto Sans CJK SC Bold 52", 60, 350, kWidth - 120, Align::Centre, accent);
    drawText(cr, "岚栖语坊 Quorvia · 课前预习与课后复习", "Noto Sans CJK SC 26", 60, 470,
             kWidth - 120, Align::Centre, grey);
  } else if (reviewPage) {
    drawText(cr, "Review 复习", "Noto Sans CJK SC Bold 48", 60, 150, kWidth - 120, Align::Left,
             accent);
    double y = 250;
    // Six rows fill the page: they start at y 250 to 600 in steps of 70, and the footer begins at
    // 724. The family theme has seven words, so its last one is left out here.
    for (size_t i = 0; i < words.size() && i < 6; ++i) {
      drawText(cr, std::string(words[i].english) + "  —  " + words[i].chinese,
               "Noto Sans CJK SC 34", 100, y, kWidth - 200, Align::Left, ink);
      y += 70;
    }
  } else {
    // Page 0 is the title, so index 1 shows the first word. Longer decks start over: with six
    // words, index 7 shows the first word again.
    const Word& w = words[static_cast<size_t>(spec.index - 1) % words.size()];
    // A card with the word in both languages, the example sentence below it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    rt::RoundedRect::addPath(cr, 80, 160, kWidth - 160, 300, 28);
    // Keeps the path, so that the stroke below outlines the same card; a plain fill would clear
    // it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, accent.r, accent.g, accent.b);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    drawText(cr, w.english, "Noto Sans CJK SC Bold 80", 100, 190, kWidth - 200, Align::Centre, ink);
    drawText(cr, w.chinese, "Noto Sans CJK SC 56", 100, 330, kWidth - 200, Align::Centre, accent);
    drawText(cr, w.sentence, "Noto Sans CJK SC 34", 80, 500, kWidth - 160, Align::Left, ink);
    drawText(cr, w.sentenceChinese, "Noto Sans CJK SC 30", 80, 560, kWidth - 160, Align::Left,
             grey);
  }
  drawText(cr, "Quorvia English · 岚栖语坊", "Noto Sans CJK SC 18", 40, kHeight - 44, 500,
           Align::Left, grey);

  cairo_destroy(cr);
  std::string png = toPng(s);
  cairo_surface_destroy(s);
  return png;
}

// The look comes from a hash of id and name together, so a teacher keeps the same face until one
// of them changes. Shapes are painted from back to front, and each later one covers part of those
// before it.
std::string SlideArt::renderPortrait(int teacherId, const std::string& name) {
  std::lock_guard<std::mutex> lock(drawingMutex());
  const int size = 240;
  const uint32_t h = hashText(std::to_string(teacherId) + name);
  const Rgb back = pastel(kPalette[h % kPalette.size()]);
  const std::array<Rgb, 3> skins = {{{0.98, 0.86, 0.74}, {0.93, 0.78, 0.62}, {0.86, 0.68, 0.52}}};
  const std::array<Rgb, 3> hairs = {{{0.15, 0.11, 0.09}, {0.40, 0.25, 0.13}, {0.62, 0.45, 0.22}}};
  // Each feature shifts the hash by a different amount, so that skin, hair and shirt do not simply
  // follow the background colour.
  const Rgb skin = skins[(h >> 4) % skins.size()];
  const Rgb hair = hairs[(h >> 8) % hairs.size()];
  const Rgb shirt = kPalette[(h >> 12) % kPalette.size()];

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, back.r, back.g, back.b);
  cairo_paint(cr);
  // Shoulders.
  cairo_set_source_rgb(cr, shirt.r, shirt.g, shirt.b);
  // With y growing downwards, the angles from pi to 2 pi are the upper half of the circle. Its
  // centre lies 40 pixels below the picture, so the shoulders peak at y 170.
  cairo_arc(cr, size / 2.0, size + 40, 110, M_PI, 2 * M_PI);
  cairo_fill(cr);
  // Hair behind the head, then the face.
  cairo_set_source_rgb(cr, hair.r, hair.g, hair.b);
  cairo_arc(cr, size / 2.0, 104, 66, 0, 2 * M_PI);
  cairo_fill(cr);
  if ((h >> 16) & 1) {  // long hair
    // As wide as the hair circle and starting at its middle, so the sides run straight down; the
    // face drawn next leaves only the edges visible.
    cairo_rectangle(cr, size / 2.0 - 66, 104, 132, 70);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, skin.r, skin.g, skin.b);
  cairo_arc(cr, size / 2.0, 114, 54, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, hair.r, hair.g, hair.b);
  // Filling an open arc closes it with a straight line, which gives a fringe from y 40 to about
  // 87, clear of the eyes at 116.
  cairo_arc(cr, size / 2.0, 96, 56, M_PI * 1.05, M_PI * 1.95);
  cairo_fill(cr);
  // Eyes and smile.
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
  cairo_arc(cr, size / 2.0 - 20, 116, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, size / 2.0 + 20, 116, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // These angles lie below the centre, so the mouth curves down in the middle and reads as a
  // smile.
  cairo_arc(cr, size / 2.0, 128, 20, M_PI * 0.2, M_PI * 0.8);
  cairo_stroke(cr);
  // Name tag.
  if (!name.empty()) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    rt::RoundedRect::addPath(cr, 30, 196, size - 60, 34, 12);
    cairo_fill(cr);
    drawText(cr, name, "Noto Sans CJK SC Bold 15", 30, 200, size - 60, Align::Centre,
             {0.2, 0.2, 0.25});
  }
  cairo_destroy(cr);
  std::string png = toPng(s);
  cairo_surface_destroy(s);
  return png;
}

// Tries the full-size page first, then a one-pixel PNG, and pads whichever can reach `size`
// exactly. A negative size counts as 0.
std::string SlideArt::plainPage(int64_t size, int colourIndex) {
  // Flat pages are the same for every size, so they are made once per colour.
  static std::mutex mutex;
  static std::array<std::string, kPalette.size()> large;
  static std::string tiny;
  // Negative indexes use the first colour and large ones wrap around: 10 gives slot 2.
  const size_t slot = static_cast<size_t>(colourIndex < 0 ? 0 : colourIndex) % kPalette.size();
  std::string big;
  std::string small;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (large[slot].empty()) large[slot] = flatPng(kWidth, kHeight, pastel(kPalette[slot]));
    if (tiny.empty()) tiny = flatPng(1, 1, {1, 1, 1});
    // Copied while the lock is held, so the padding below can run without blocking other callers.
    big = large[slot];
    small = tiny;
  }
  const auto n = static_cast<size_t>(size < 0 ? 0 : size);
  for (const std::string* base : {&big, &small}) {
    if (n == base->size()) return *base;
    // A pad chunk costs at least 12 bytes, so sizes 1 to 11 above a base cannot be made from it
    // and fall through to the next choice. With a base of 3000 bytes and a size of 3020, the chunk
    // holds 8 zero bytes.
    if (n >= base->size() + 12) return withPadChunk(*base, n - base->size() - 12);
  }
  return std::string(n, '\0');
}

}  // namespace quorvia::service
