/*
 * Builds the sign-in form and carries a sign-in from the tap to its result. The login button
 * checks the fields and the guest link skips that check; both then go through loginStart, which
 * takes the input lock and hands it with the entries to the SignInController. The controller
 * answers through its signals, which lead to loginSuccess or loginError, and a network failure may
 * add an offer to open the account offline. signInName_ and signInPassword_ hold the running
 * attempt, while the last... fields keep the form to show again after a guest visit.
 */
#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"

#include <cmath>
#include <cstdlib>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/SendEvent.h"
#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"
#include "util/OfflineSync.h"
#include "util/SignInController.h"
#include "view/comp/Loading.h"
#include "view/comp/PressLook.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/ShowStatusStretchSprite.h"

namespace quorvia::loginPanel {

namespace {

constexpr uint32_t inkColor = 0x2E3A48;
constexpr uint32_t placeholderColor = 0xA3AFBC;
constexpr uint32_t labelColor = 0x5A6777;
constexpr uint32_t linkColor = 0x3D8BDA;
constexpr uint32_t errorColor = 0xE0606A;
// Where the text starts inside the field box: its left column holds the icons.
constexpr int fieldInset = 90;

std::shared_ptr<rt::TextField> makeText(double size, uint32_t color) {
  auto f = rt::make<rt::TextField>();
  f->format.size = size;
  f->format.color = color;
  f->format.kerning = true;
  f->format.leading = 2;
  return f;
}

// Sizes itself to its text, so layout and showMessage can measure width and height after the text
// is set.
std::shared_ptr<rt::TextField> makeLabel(const std::string& text, double size, uint32_t color) {
  auto f = makeText(size, color);
  f->text = text;
  f->autoSize = rt::AutoSize::Left;
  return f;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, SignInController& signInController_, int showWidth_,
                           int showHeight_)
    : activity(activity_),
      signInController(signInController_),
      showWidth(showWidth_),
      showHeight(showHeight_) {
  name = "loginContentPanel";
  // The order matters: layout positions the children that build creates, and listen attaches
  // handlers to them.
  build();
  layout();
  listen();

  // The form as the state stands, then the last account restored.
  auto& user = *activity.user;
  showName(user.name);
  showPassword(user.rememberPassword ? user.password : std::string());
  setTicked(user.rememberPassword);
  if (signInController.restoreLastUser()) setUI();
  // Copied after the restore, so that a restored account is what setUI can put back after a guest
  // visit.
  lastName = activity.user->name;
  lastPassword = activity.user->password;
  lastRememberPassword = activity.user->rememberPassword;
}

ContentPanel::~ContentPanel() = default;

void ContentPanel::build() {
  // A press anywhere in the form lands on it (and takes the focus from a field).
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, showWidth, showHeight);

  // Added before the two fields so that it is drawn beneath them.
  textBackground =
      rt::make<BitmapScale9Grid>(AssetsManager::titleTextBackgroundClass(), 15, 154, 80, 590);
  textBackground->setWidth(showWidth - 80);
  textBackground->setHeight(168);
  addChild(textBackground);

  for (auto* field : {&userNameTextField, &passwordTextField}) {
    *field = makeText(30, inkColor);
    (*field)->editable = true;
    (*field)->boxWidth = showWidth - 80 - fieldInset - 20;
    (*field)->boxHeight = 44;
    addChild(*field);
  }
  userNameTextField->name = "userNameTextField";
  passwordTextField->name = "passwordTextField";

  // The order of the pictures fixes the states: 0 is unticked and 1 is ticked, which setTicked and
  // rememberPasswordTicked rely on.
  rememberPasswordButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::unSelectedClass(), AssetsManager::selectedClass()});
  rememberPasswordButton->name = "rememberPasswordButton";
  addChild(rememberPasswordButton);
  rememberPasswordTextField = makeLabel("记住密码", 30, labelColor);
  rememberPasswordTextField->name = "rememberPasswordTextField";
  addChild(rememberPasswordTextField);

  errorBitmap = AssetsManager::loginErrorClass().create();
  errorBitmap->visible = false;
  addChild(errorBitmap);
  errorTextField = makeLabel("", 24, errorColor);
  errorTextField->name = "errorTextField";
  errorTextField->visible = false;
  errorTextField->mouseEnabled = false;
  addChild(errorTextField);

  loading = rt::make<Loading>();
  loading->name = "loading";
  loading->mouseEnabled = false;
  loading->changeVisible(false);
  addChild(loading);

  // On a 640-wide panel each button is 260 wide: register spans 40 to 300 and login 340 to 600,
  // leaving 40 at both sides and between them.
  const int buttonWidth = showWidth / 2 - 60;
  const rt::Rect centre{10, 10, 270, 61};
  registerButton = rt::make<ShowStatusStretchSprite>(
      std::vector<PictureClass>{AssetsManager::registerBackgroundClass(),
                                AssetsManager::registerBackgroundDownClass()},
      buttonWidth, 81, centre, AssetsManager::registerTextClass());
  registerButton->name = "registerButton";
  addChild(registerButton);
  loginButton = rt::make<ShowStatusStretchSprite>(
      std::vector<PictureClass>{AssetsManager::loginBackgroundClass(),
                                AssetsManager::loginBackgroundDownClass()},
      buttonWidth, 81, centre, AssetsManager::loginTextClass());
  loginButton->name = "loginButton";
  addChild(loginButton);

  offlineButton = makeLabel(offlineOffer, 30, linkColor);
  offlineButton->format.underline = true;
  offlineButton->name = "offlineButton";
  // Hidden until showOffer(true); layout reserves a line for it only while it is visible.
  offlineButton->visible = false;
  addChild(offlineButton);

  probationTextField = makeLabel("我是游客，体验一下", 30, linkColor);
  probationTextField->format.underline = true;
  probationTextField->name = "probationTextField";
  addChild(probationTextField);

  logo = AssetsManager::backgroundLogoClass().create();
  logo->smoothing = true;
  logo->name = "logo";
  addChild(logo);
}

// Runs again whenever the offline link appears or goes, so each position is worked out from
// scratch or, for the spinner, as a correction that is zero once it is in place.
void ContentPanel::layout() {
  const double boxX = 40, boxY = 45, boxH = 168;
  textBackground->x = boxX;
  textBackground->y = boxY;
  // Each field centred on its line of the box (30 and 102 below its top, 40 high).
  userNameTextField->x = boxX + fieldInset;
  // The field is 44 high on a 40-high line, so it starts 2 above the line: 45 + 30 - 2 = 73, and
  // the password field 45 + 102 - 2 = 145.
  userNameTextField->y = boxY + 30 + (40 - userNameTextField->boxHeight) / 2;
  passwordTextField->x = boxX + fieldInset;
  passwordTextField->y = boxY + 102 + (40 - passwordTextField->boxHeight) / 2;

  const double checkY = boxY + boxH + 40;
  rememberPasswordButton->x = boxX;
  rememberPasswordButton->y = checkY;
  const double checkH = rememberPasswordButton->height();
  rememberPasswordTextField->x = boxX + rememberPasswordButton->width() + 12;
  rememberPasswordTextField->y =
      std::round(checkY + (checkH - rememberPasswordTextField->height()) / 2);

  // The offline offer takes a line under the error message.
  const double offerRoom = offlineButton->visible ? offlineButton->height() + 8 : 0;
  // With a checkbox 40 high the buttons stand at 253 + 40 + 60 = 353; a link 36 high adds 44 and
  // moves them to 397.
  const double buttonsY = checkY + checkH + 60 + offerRoom;
  registerButton->x = 40;
  registerButton->y = buttonsY;
  loginButton->x = showWidth / 2.0 + 20;
  loginButton->y = buttonsY;

  // The spinner in the middle of the gap between the box and the buttons.
  const double gapMid = (checkY + checkH + buttonsY - offerRoom) / 2;
  // The spinner's origin need not be its corner, so it is moved by the distance between its
  // measured centre and the target. gapMid takes offerRoom off again, so the spinner keeps its
  // height whether or not the link is shown.
  rt::Rect lb = loading->getBounds(this);
  loading->x = std::round(loading->x + showWidth / 2.0 - (lb.x + lb.width / 2));
  loading->y = std::round(loading->y + gapMid - (lb.y + lb.height / 2));

  probationTextField->x = showWidth - 40 - probationTextField->width();
  probationTextField->y = buttonsY + 81 + 20;

  // The logo in the space below the guest link: at its natural size a little
  // above the middle when it fits, scaled down to the space when it does not,
  // left out when there is none.
  const double linkBottom = probationTextField->y + probationTextField->height();
  const double free = showHeight - linkBottom - 40;
  // The natural size comes from the picture class, so a scale set by an earlier layout does not
  // count.
  const double logoW = AssetsManager::backgroundLogoClass().width();
  const double logoH = AssetsManager::backgroundLogoClass().height();
  if (logoH <= free) {
    logo->scaleX = logo->scaleY = 1;
    logo->visible = true;
    logo->x = std::round((showWidth - logoW) / 2);
    // With 300 free and a logo 200 high, about 38 of the spare 100 go above it and 62 below.
    logo->y = std::round(linkBottom + 40 + 0.382 * (free - logoH));
  } else if (free > 0) {
    // A logo 200 high with 150 free gets scale 0.75 and fills the height exactly.
    double s = free / logoH;
    logo->scaleX = logo->scaleY = s;
    logo->visible = true;
    logo->x = std::round((showWidth - logoW * s) / 2);
    logo->y = std::round(linkBottom + 40);
  } else {
    logo->visible = false;
  }
}

// The handlers capture this, and their connections are collected in the panel's own connections_.
void ContentPanel::listen() {
  auto& c = connections_;
  c.push_back(userNameTextField->on(rt::EventType::FocusIn, [this](rt::Event&) {
    // The placeholder is ordinary text in the field, so it has to be taken out before the user
    // types.
    if (userNameTextField->text == namePlaceholder) {
      userNameTextField->text.clear();
      userNameTextField->format.color = inkColor;
    }
    // This also withdraws an offline offer, which was made for the entries of the failed attempt
    // and not for what may be typed now.
    hideMessage();
  }));
  c.push_back(userNameTextField->on(rt::EventType::FocusOut, [this](rt::Event&) {
    if (userNameTextField->text.empty()) showName("");
  }));
  c.push_back(passwordTextField->on(rt::EventType::FocusIn, [this](rt::Event&) {
    // Text and flag are tested together: a real password that happens to equal the placeholder is
    // masked and therefore kept.
    if (!passwordTextField->displayAsPassword && passwordTextField->text == passwordPlaceholder) {
      passwordTextField->text.clear();
      passwordTextField->displayAsPassword = true;
      passwordTextField->format.color = inkColor;
    }
    hideMessage();
  }));
  c.push_back(passwordTextField->on(rt::EventType::FocusOut, [this](rt::Event&) {
    if (passwordTextField->text.empty()) showPassword("");
  }));

  auto toggle = [this](rt::Event&) { setTicked(!rememberPasswordTicked()); };
  c.push_back(rememberPasswordButton->on(rt::EventType::Tap, toggle));
  c.push_back(rememberPasswordTextField->on(rt::EventType::Tap, toggle));

  PressLook::attach(
      *loginButton, [this] { loginButtonClick(); }, c);
  PressLook::attach(
      *registerButton,
      [this] {
        // Ignored while the lock is held or a gesture is under way. The lock is then kept in busy,
        // beyond the end of this handler.
        if (activity.nowBusy || activity.gestureName != GestureTypeManager::None) return;
        busy = activity.nowBusy.take();
        // Set before the event goes out, so its listeners already find the target panel.
        activity.panelOrder = PanelOrder::RegisterView;
        SendEvent e(EventManager::PanelChange, true);
        dispatchEvent(e);
      },
      c);
  c.push_back(probationTextField->on(rt::EventType::Tap,
                                     [this](rt::Event&) { probationTextFieldClick(); }));
  c.push_back(offlineButton->on(rt::EventType::Tap, [this](rt::Event&) { offlineButtonClick(); }));

  c.push_back(signInController.accountStored.connect([this] {
    // A guest visit leaves the copies alone, since they are what the form returns to. Otherwise
    // they take the name and password that were sent, not what the fields show now.
    if (activity.probation) return;
    lastName = signInName_;
    lastPassword = signInPassword_;
    lastRememberPassword = rememberPasswordTicked();
  }));
  c.push_back(signInController.succeeded.connect([this] {
    // Wiped before the listeners of loginSuccess run. The accountStored handler copies this
    // password, so that signal has to come before this one.
    signInPassword_.clear();
    loginSuccess();
  }));
  c.push_back(signInController.failed.connect([this](const std::string& message) {
    // Must come before the offer: showMessage calls showOffer(false), which would withdraw an
    // offer already made, and the link is placed under the message.
    loginError(message);
    // Without the service, an account of this device that allows it may be
    // opened from storage.
    OfflineSync* offline = signInController.offlineSync;
    if (message == SignInController::networkMessage && offline &&
        offline->offer(signInName_, signInPassword_, activity.probation)) {
      showOffer(true);
    }
    // Cleared only here, because the offer above still needs it.
    signInPassword_.clear();
  }));
  // Return in the name field moves on to the password, in the password field
  // signs in as the login button does.
  c.push_back(userNameTextField->on(rt::EventType::KeyEnter, [this](rt::Event&) {
    // The field has no stage while it is not on display, hence the test.
    if (rt::Stage* stage = userNameTextField->stage()) stage->setFocus(passwordTextField.get());
  }));
  c.push_back(passwordTextField->on(rt::EventType::KeyEnter, [this](rt::Event&) {
    // Leaving an empty field may bring its placeholder back; loginButtonClick treats both as a
    // missing password.
    if (rt::Stage* stage = passwordTextField->stage()) stage->setFocus(nullptr);
    loginButtonClick();
  }));
}

// An empty value stands for no name and shows the placeholder in its own colour.
void ContentPanel::showName(const std::string& value) {
  bool placeholder = value.empty();
  userNameTextField->text = placeholder ? namePlaceholder : value;
  userNameTextField->format.color = placeholder ? placeholderColor : inkColor;
}

// The placeholder is shown unmasked to be readable. The masking flag thereby also tells a real
// password from the placeholder, which the focus handler and loginButtonClick depend on.
void ContentPanel::showPassword(const std::string& value) {
  bool placeholder = value.empty();
  passwordTextField->text = placeholder ? passwordPlaceholder : value;
  passwordTextField->displayAsPassword = !placeholder;
  passwordTextField->format.color = placeholder ? placeholderColor : inkColor;
}

// The new account's name is filled in, and its password is left for the user to type.
void ContentPanel::showRegistered(const std::string& phone) {
  showName(phone);
  showPassword("");
}

void ContentPanel::setTicked(bool ticked) { rememberPasswordButton->changeShowState(ticked); }

bool ContentPanel::rememberPasswordTicked() const { return rememberPasswordButton->showState == 1; }

// After a guest visit the form comes from the last... copies, otherwise from activity.user. Either
// way an old message, an offer and the spinner are removed.
void ContentPanel::setUI() {
  if (activity.probation) {
    // Back from a guest visit: the form the student left. A password its
    // owner chose not to remember is not shown again.
    setTicked(lastRememberPassword);
    const bool passwordShown = lastRememberPassword && lastPassword != passwordPlaceholder;
    passwordTextField->text = passwordShown ? lastPassword : passwordPlaceholder;
    passwordTextField->displayAsPassword = passwordShown;
    passwordTextField->format.color = passwordShown ? inkColor : placeholderColor;
    userNameTextField->text = lastName;
    userNameTextField->format.color = lastName == namePlaceholder ? placeholderColor : inkColor;
  } else {
    const auto& user = *activity.user;
    // A remembered but empty password counts as not remembered, so the box is unticked and the
    // placeholder shown.
    const bool remembered = user.rememberPassword && !user.password.empty();
    showPassword(remembered ? user.password : std::string());
    setTicked(remembered);
    showName(user.name);
  }
  hideMessage();
  loading->changeVisible(false);
}

void ContentPanel::hideLoadingIndicator() { loading->changeVisible(false); }

void ContentPanel::showMessage(const std::string& message) {
  // Comes first because hiding the link moves the buttons back up, and the message is centred
  // between the checkbox and the buttons.
  showOffer(false);
  errorTextField->text = message;
  const double gap = 10;
  // Icon and text are centred as one piece: an icon 30 wide and a text 200 wide take 240, so on a
  // 640-wide panel the icon starts at 200 and the text at 240.
  const double w = errorBitmap->width() + gap + errorTextField->width();
  const double checkBottom = rememberPasswordButton->y + rememberPasswordButton->height();
  const double mid = (checkBottom + registerButton->y) / 2;
  errorBitmap->x = std::round((showWidth - w) / 2);
  errorBitmap->y = std::round(mid - errorBitmap->height() / 2);
  errorTextField->x = errorBitmap->x + errorBitmap->width() + gap;
  errorTextField->y = std::round(mid - errorTextField->height() / 2);
  errorBitmap->visible = errorTextField->visible = true;
}

void ContentPanel::loginButtonClick() {
  if (activity.nowBusy) return;
  const auto& name = userNameTextField->text;
  const auto& password = passwordTextField->text;
  const bool passwordPlaceholderShown =
      !passwordTextField->displayAsPassword && password == passwordPlaceholder;
  // Empty fields are tested as well as placeholders, because a field that still has the focus may
  // be empty without its placeholder.
  if (name.empty() || password.empty() || name == namePlaceholder || passwordPlaceholderShown) {
    showMessage(emptyFieldsMessage);
    return;
  }
  loginStart(false);
}

// A guest needs no name or password, so the fields are not checked.
void ContentPanel::probationTextFieldClick() {
  if (activity.nowBusy) return;
  loginStart(true);
}

void ContentPanel::hideMessage() {
  errorBitmap->visible = errorTextField->visible = false;
  showOffer(false);
}

void ContentPanel::showOffer(bool shown) {
  // Runs before the early return, so the offer is withdrawn even when the link is already hidden.
  if (!shown && signInController.offlineSync) signInController.offlineSync->withdraw();
  if (offlineButton->visible == shown) return;
  offlineButton->visible = shown;
  layout();
  if (!shown) return;
  // layout only makes room for the link; it is placed here, 8 below the message. A message from
  // 308 to 338 puts it at 346.
  offlineButton->x = std::round((showWidth - offlineButton->width()) / 2);
  offlineButton->y = std::round(errorTextField->y + errorTextField->height() + 8);
}

void ContentPanel::offlineButtonClick() {
  OfflineSync* offline = signInController.offlineSync;
  if (activity.nowBusy || !offline || !offline->offered()) return;
  auto token = activity.nowBusy.take();
  errorBitmap->visible = errorTextField->visible = false;
  // Hidden directly and not through showOffer(false), which would withdraw the offer that open is
  // about to use. That is why layout has to be called here too.
  offlineButton->visible = false;
  layout();
  loading->changeVisible(true);
  if (stage()) stage()->setFocus(nullptr);
  // On success the sign-in's end follows as after an answer of the service.
  if (!offline->open(std::move(token), rememberPasswordTicked())) {
    loading->changeVisible(false);
    // Showing the message also withdraws the offer, so the link does not come back with it.
    showMessage(SignInController::networkMessage);
  }
}

void ContentPanel::loginStart(bool guest) {
  // Both callers have checked that the lock is free. The token goes to the controller, so the lock
  // can outlast this call.
  auto token = activity.nowBusy.take();
  hideMessage();
  loading->changeVisible(true);
  if (stage()) stage()->setFocus(nullptr);
  // Kept as members because the signal handlers need the entries that were sent, even if the
  // fields have changed since.
  signInName_ = userNameTextField->text;
  signInPassword_ = passwordTextField->text;
  signInController.signIn(std::move(token), signInName_, signInPassword_, rememberPasswordTicked(),
                          guest);
}

void ContentPanel::loginSuccess() {
  // The lock and the spinner stay: the main panel ends them when the lesson
  // views are in place.
  SendEvent e(EventManager::LoginStart, true);
  dispatchEvent(e);
}

void ContentPanel::loginError(const std::string& message) {
  loading->changeVisible(false);
  showMessage(message);
}

}  // namespace quorvia::loginPanel
