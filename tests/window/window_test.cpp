// The app in its real SDL window, on an X server of its own (Xvfb), fed the
// events that an input method, the keyboard and the mouse send.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "AppMain.h"
#include "object/Activity.h"
#include "runtime/app/LocalDateTime.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/headless/ScriptRunner.h"
#include "runtime/sdl/SdlBackend.h"
#include "runtime/testing/Harness.h"
#include "service/Service.h"
#include "util/DataBaseControl.h"

extern char** environ;

namespace {

// An X server for this process: Xvfb on a display number it picks itself.
class XServer {
 public:
  XServer() {
    // No sound card is needed here, nor a GL driver (the frame is drawn in
    // software anyway; a driver loaded and unloaded again also leaves
    // allocations the leak checker cannot attribute).
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // SDL loads the X11 and D-Bus libraries itself and unloads them at its
    // end, before the leak checker names what their process-wide caches
    // hold; kept loaded, their allocations carry their names (tests/lsan.supp).
    for (const char* lib :
         {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
          "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libdbus-1.so.3"}) {
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server writes its display number into the pipe's write end, which
    // it inherits; the read end stays here.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    // -terminate: the server ends with its last client, also when this
    // process dies before it could end the server; its output goes nowhere,
    // so it never holds the test runner's pipe.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",    "0",
                          "1280x1024x24", "-nolisten",  "tcp",      "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
      display = ":" + number;
      setenv("DISPLAY", display.c_str(), 1);
    }
  }
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::string display;

 private:
  pid_t pid_ = -1;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    dataDir = rt::testing::makeTempDir("quorvia-window-");
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "小明"},
           {"password", "xm-2026-pass"},
           {"lessons", {{{"id", 101}, {"startsIn", 4000}, {"updatedAgo", 600}}}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    quorvia::service::ServiceOptions o;
    o.port = 0;
    o.dataDir = dataDir + "/data";
    o.fixture = dataDir + "/fixture.json";
    o.prewarm = false;
    o.renderThreads = 1;
    o.now = static_cast<std::time_t>(now / 1000);
    service = std::make_unique<quorvia::service::Service>(o);
    std::string err;
    ASSERT_TRUE(service->start(err)) << err;

    rt::testing::HarnessOptions h;
    h.window = true;
    h.networkType = "mobile";
    const std::string base = service->baseUrl();
    h.settings = {{"serviceBaseUrl", base},
                  {"startLogUrl", base + "/phoneApp/startLog"},
                  {"registrationUrl", base + "/register"}};
    harness = std::make_unique<rt::testing::Harness>(h);
    harness->clock().setEpochMs(now);
    backend = dynamic_cast<rt::SdlBackend*>(&harness->app().backend());
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(backend->ok());
    // The first run is behind us: straight to the login view.
    quorvia::DataBaseControl::getInstance().replaceVersion(quorvia::Activity().version);
    quorvia::startApp(harness->app());
    runner = std::make_unique<rt::ScriptRunner>(harness->app(), harness->clock());
    ASSERT_TRUE(run("wait-for 请输入您的用户名 200\nwait 20"));
  }
  void TearDown() override {
    runner.reset();
    if (harness) quorvia::stopApp(harness->app());
    harness.reset();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }

  bool run(const std::string& script) {
    std::ostringstream err;
    bool ok = runner->run(script, "window", err);
    if (!ok) ADD_FAILURE() << err.str();
    return ok;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runner->step();
  }
  // A left click at a stage point, as the mouse sends it to the window.
  void click(double sx, double sy) {
    const double s = backend->frameScale();
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(sx * s);
      e.button.y = static_cast<int>(sy * s);
      e.button.windowID = SDL_GetWindowID(backend->window());
      SDL_PushEvent(&e);
      step();
    }
  }
  void clickField(const std::string& name) {
    rt::Node* n = harness->find(name);
    ASSERT_NE(n, nullptr) << name;
    rt::Point c = harness->centre(*n);
    click(c.x, c.y);
  }
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void keyUp(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  }
  // What an input method sends: the whole composition, then the commit.
  void composing(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.text = SDL_strdup(text.c_str());
    e.editExt.start = 0;
    e.editExt.length = 0;
    SDL_PushEvent(&e);
  }
  void commit(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  rt::TextField* field(const std::string& name) {
    return dynamic_cast<rt::TextField*>(harness->find(name));
  }

  XServer x;
  int64_t now = rt::LocalDateTime{2026, 3, 4, 9, 30}.toEpochMs();
  std::string dataDir;
  std::unique_ptr<quorvia::service::Service> service;
  std::unique_ptr<rt::testing::Harness> harness;
  std::unique_ptr<rt::ScriptRunner> runner;
  rt::SdlBackend* backend = nullptr;
};

TEST_F(Window, AHeldEscapeGoesBackOnce) {
  // The registration form, then Escape held down: the first press goes back
  // to the login view, the repeats that follow are not presses (a second
  // Back there would ask whether to leave the app).
  ASSERT_TRUE(run("tap 170 485\nwait-for 请输入您的手机号 100\nwait 10"));
  key(SDLK_ESCAPE);
  step(12);
  for (int i = 0; i < 6; ++i) {
    key(SDLK_ESCAPE, KMOD_NONE, true);
    step(3);
  }
  keyUp(SDLK_ESCAPE);
  step(10);
  EXPECT_TRUE(run("expect-not 请输入您的手机号\nexpect 请输入您的用户名\nexpect-not 您是否要退出"));
  // A new press is a new Back.
  key(SDLK_ESCAPE);
  keyUp(SDLK_ESCAPE);
  EXPECT_TRUE(run("wait-for 您是否要退出 50"));
}

TEST_F(Window, AComposedNameAPastedPasswordAndReturnSignIn) {
  ASSERT_NE(backend->window(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(backend->window()), "岚栖语坊");

  clickField("userNameTextField");
  rt::TextField* name = field("userNameTextField");
  rt::TextField* password = field("passwordTextField");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(password, nullptr);
  ASSERT_EQ(harness->stage().focus(), name);
  EXPECT_TRUE(SDL_IsTextInputActive());

  // While composing, the composition shows in the field (and nothing is typed
  // yet); keys the input method uses meanwhile do not reach the form.
  composing("xiao");
  step();
  composing("小明");
  step();
  EXPECT_EQ(name->text, "");
  EXPECT_EQ(name->shownText(), "小明");
  key(SDLK_RETURN);
  step();
  EXPECT_EQ(harness->stage().focus(), name);
  if (const char* dir = std::getenv("QUORVIA_SCREEN_DIR")) {
    harness->screenshot(std::string(dir) + "/window-composing.png");
  }
  commit("小明");
  composing("");
  step();
  EXPECT_EQ(name->text, "小明");
  EXPECT_EQ(name->composition, "");

  // Return moves on to the password; Ctrl+V pastes the clipboard there.
  key(SDLK_RETURN);
  step();
  ASSERT_EQ(harness->stage().focus(), password);
  SDL_SetClipboardText("xm-2026-pass");
  key(SDLK_v, KMOD_LCTRL);
  step();
  EXPECT_EQ(password->text, "xm-2026-pass");
  EXPECT_EQ(password->displayText(), "************");

  // An on-screen keyboard takes the lower part of the window: nothing is
  // rebuilt, and the field being edited stays in view above it.
  int w = 0, h = 0;
  SDL_GetWindowSize(backend->window(), &w, &h);
  SDL_SetWindowSize(backend->window(), w, h / 5);
  SDL_PumpEvents();
  step(3);
  int shortH = 0;
  SDL_GetWindowSize(backend->window(), &w, &shortH);
  EXPECT_LT(shortH, 200);
  EXPECT_EQ(harness->stage().stageWidth(), 640);
  EXPECT_EQ(harness->stage().stageHeight(), 1136);
  rt::Rect box = password->contentToGlobal().apply(password->contentBounds());
  const double s = backend->frameScale();
  EXPECT_GT(backend->frameOffsetY(), 0);
  EXPECT_GE((box.y - backend->frameOffsetY()) * s, 0);
  EXPECT_LE((box.bottom() - backend->frameOffsetY()) * s, shortH);
  SDL_SetWindowSize(backend->window(), w, h);
  SDL_PumpEvents();
  step(3);
  EXPECT_EQ(backend->frameOffsetY(), 0);

  // Return in the password field signs in; the keyboard goes.
  key(SDLK_RETURN);
  step();
  EXPECT_FALSE(SDL_IsTextInputActive());
  EXPECT_TRUE(run("wait-for-not 我是游客 1500\nwait 20\nexpect-not 请输入您的用户名"));
  if (const char* dir = std::getenv("QUORVIA_SCREEN_DIR")) {
    harness->screenshot(std::string(dir) + "/window-signed-in.png");
  }
}

}  // namespace
