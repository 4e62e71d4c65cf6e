#include "view/registerViewPanel/ContentPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/SendEvent.h"
#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"
#include "runtime/net/HttpClient.h"
#include "view/comp/Layout.h"
#include "view/comp/PressLook.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"
#include "view/registerViewPanel/RegisterRule.h"

namespace quorvia::registerViewPanel {

namespace {

constexpr int kGap = 30;
constexpr double kBottomMargin = 24;

rt::Application* application() {
  return rt::Application::exists() ? &rt::Application::current() : nullptr;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, int width, int height)
    : activity(activity_), showWidth(width), showHeight(height) {
  name = "registerContent";
  // Presses between the fields land here and take the focus off a field.
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, width, height);

  form = rt::make<rt::Sprite>();
  form->name = "registerForm";
  const int fieldWidth = width - 60;
  phoneText = rt::make<TextPanel>(fieldWidth, "请输入您的手机号", "请输入正确的手机号",
                                  &RegisterRule::phone);
  passwordText =
      rt::make<TextPanel>(fieldWidth, "请输入密码", "密码需大于6位", &RegisterRule::password, true);
  emailText =
      rt::make<TextPanel>(fieldWidth, "请输入您的邮箱", "请输入正确的邮箱", &RegisterRule::email);
  nameText = rt::make<TextPanel>(fieldWidth, "请输入您的英文名", "请输入正确的英文名",
                                 &RegisterRule::englishName);
  phoneText->name = "registerPhone";
  passwordText->name = "registerPassword";
  emailText->name = "registerEmail";
  nameText->name = "registerName";
  // The form is a column: the fields kGap apart, the button, the spinner and
  // the message below it.
  Layout::Stack column(kGap, kGap);
  for (auto& f : fields()) {
    f->x = 30;
    f->y = column.next(f->showHeight);
    form->addChild(f);
  }
  registerButton = rt::make<ShowStatusStretchSprite>(
      std::vector<PictureClass>{AssetsManager::loginBackgroundClass(),
                                AssetsManager::loginBackgroundDownClass()},
      fieldWidth, 81, rt::Rect{10, 10, 270, 61}, AssetsManager::registerTextWhiteClass());
  registerButton->name = "registerButton";
  registerButton->x = 30;
  registerButton->y = column.next(registerButton->showHeight, 15);
  form->addChild(registerButton);

  loading = rt::make<Loading>();
  loading->name = "registerLoading";
  const auto spinnerEntry = AssetsManager::loading1Class();
  loading->x = Layout::Anchor::centre().at(0, width, spinnerEntry.width());
  loading->y = column.next(spinnerEntry.height(), 10);
  loading->changeVisible(false);
  loading->visible = false;
  form->addChild(loading);

  messageField = rt::make<rt::TextField>();
  messageField->name = "registerMessage";
  messageField->format.size = 30;
  messageField->format.color = 0xE5484D;
  messageField->autoSize = rt::AutoSize::Left;
  messageField->mouseEnabled = false;
  messageY_ = column.position();
  messageField->y = messageY_;
  messageField->visible = false;
  form->addChild(messageField);
  addChild(form);

  successView = rt::make<rt::Sprite>();
  successView->name = "registerSuccess";
  auto flagPicture = AssetsManager::registerSuccessFlagClass().create();
  successView->addChild(flagPicture);
  auto successText = rt::make<rt::TextField>();
  successText->format.size = 35;
  successText->format.color = 0x2B3440;
  successText->autoSize = rt::AutoSize::Left;
  successText->text = "恭喜你注册成功！";
  successText->mouseEnabled = false;
  successText->x = flagPicture->width() + 20;
  Layout(0, flagPicture->height()).placeY(*successText, Layout::Anchor::centre());
  successView->addChild(successText);
  const double rowWidth = successText->x + successText->width();
  // Smaller screens get the row scaled to fit, never wider than the form.
  const double scale = std::min(1.0, (width - 40) / rowWidth);
  successView->scaleX = successView->scaleY = scale;
  successView->x = (width - rowWidth * scale) / 2;
  successView->y = height / 3.0 - flagPicture->height() * scale / 2;
  successView->visible = false;
  addChild(successView);

  // The way onward from the success view, where the register button stood.
  loginButton = rt::make<ShowStatusStretchSprite>(
      ShowStatusFixSprite::pixelsOf(
          {AssetsManager::loginBackgroundClass(), AssetsManager::loginBackgroundDownClass()}),
      fieldWidth, 81, rt::Rect{10, 10, 270, 61}, nullptr);
  loginButton->name = "registerLogin";
  auto loginText = rt::make<TextLabel>("去登录", 32, 0xFFFFFF);
  Layout(fieldWidth, 81)
      .place(*loginText, Layout::Anchor::centre(), Layout::Anchor::centre(),
             Layout::Rounding::Whole);
  loginButton->addChild(loginText);
  loginButton->x = 30;
  loginButton->y =
      std::min(successView->y + flagPicture->height() * scale + 80, height - 81.0 - kBottomMargin);
  loginButton->visible = false;
  addChild(loginButton);

  PressLook::attach(
      *registerButton, [this] { registerClick(); }, connections_);
  PressLook::attach(
      *loginButton, [this] { loginClick(); }, connections_);
  // Return moves on to the next field, and in the last one registers (the
  // field is left first, so it is checked as the button's press checks it).
  auto all = fields();
  for (size_t i = 0; i < all.size(); ++i) {
    rt::TextField* field = all[i]->inputField.get();
    rt::TextField* next = i + 1 < all.size() ? all[i + 1]->inputField.get() : nullptr;
    connections_.push_back(field->on(rt::EventType::KeyEnter, [this, field, next](rt::Event&) {
      rt::Stage* stage = field->stage();
      if (!stage) return;
      stage->setFocus(next);
      if (!next) registerClick();
    }));
  }
}

ContentPanel::~ContentPanel() {
  if (request_) request_->cancel();
}

std::vector<std::shared_ptr<TextPanel>> ContentPanel::fields() const {
  return {phoneText, passwordText, emailText, nameText};
}

void ContentPanel::reset() {
  for (auto& f : fields()) f->setClear();
  form->visible = true;
  successView->visible = false;
  loginButton->visible = false;
  registeredPhone.clear();
}

void ContentPanel::loginClick() {
  if (activity.nowBusy || !successView->visible) return;
  // The login view takes the number first, then the panel slides out as by
  // its back button.
  SendEvent registered(RegisteredLogin, registeredPhone, true);
  dispatchEvent(registered);
  busy = activity.nowBusy.take();
  activity.panelOrder = PanelOrder::Main;
  activity.fromPanelOrder = PanelOrder::Main;
  SendEvent e(EventManager::PanelChange, true);
  dispatchEvent(e);
}

void ContentPanel::registerClick() {
  // The press on the button has already taken the focus off the field being
  // typed in, so that field has been checked too.
  if (activity.nowBusy || activity.gestureName != GestureTypeManager::None) return;
  for (auto& f : fields()) {
    if (!f->flag) return;
  }
  auto* app = application();
  if (!app) return;
  busy = activity.nowBusy.take();
  loading->changeVisible(true);
  answerStatus_ = 0;
  request_ = app->http().post(app->settings().registrationUrl + "/save?fromid=11&projectid=18",
                              {{"action", "register"},
                               {"telphone", phoneText->getContent()},
                               {"password", passwordText->getContent()},
                               {"email", emailText->getContent()},
                               {"ename", nameText->getContent()}},
                              {.onComplete =
                                   [this](std::vector<uint8_t> body) {
                                     registerComplete(std::string(body.begin(), body.end()));
                                   },
                               .onError = [this](std::string reason) { registerError(reason); },
                               .onStatus = [this](int status) { answerStatus_ = status; }});
}

bool ContentPanel::plainAnswer(const std::string& answer) {
  const std::string code = RegisterRule::trimmed(answer);
  if (code.empty() || code.size() > MaxAnswerBytes) return false;
  // A service page (an error page of a proxy, a login portal) is no answer.
  if (code.find_first_of("\r\n") != std::string::npos) return false;
  if (code.front() == '<') return false;
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* tag : {"<html", "<!doctype", "<body", "<head", "<?xml"}) {
    if (lower.find(tag) != std::string::npos) return false;
  }
  return true;
}

std::string ContentPanel::messageFor(const std::string& answer) {
  if (!plainAnswer(answer)) return FailedMessage;
  const std::string code = RegisterRule::trimmed(answer);
  if (code == "0") return "";
  if (code == "-1") return "您已经注册过，可以直接登录。";
  if (code == "-3") return "你是从哪里访问本页的呀？";
  if (code == "-4") return "授权已经过期。请退出页面后重新进入!";
  if (code == "-5") return "提交数据有误!";
  return code;
}

void ContentPanel::registerComplete(const std::string& body) {
  if (answerStatus_ != 0 && answerStatus_ != 200) {
    registerError("the answer has status " + std::to_string(answerStatus_));
    return;
  }
  request_.reset();
  activity.nowBusy.release();
  loading->changeVisible(false);
  if (!plainAnswer(body)) {
    // Only the trace sees what came; the student gets a plain message.
    rt::trace("registration: unexpected answer (" + std::to_string(body.size()) +
              " bytes): " + body.substr(0, 2000));
    showMessage(FailedMessage);
    return;
  }
  const std::string code = RegisterRule::trimmed(body);
  if (code == "0") {
    registeredPhone = phoneText->getContent();
    form->visible = false;
    successView->visible = true;
    loginButton->visible = true;
    // The follow-up; its answer and its failure are of no interest.
    if (auto* app = application())
      app->http().send(app->settings().registrationUrl + "/save", {{"action", "sendCRM"}});
    return;
  }
  if (code == "-1") phoneText->setClear();
  showMessage(messageFor(code));
}

void ContentPanel::registerError(const std::string& reason) {
  request_.reset();
  rt::trace("registration failed: " + reason);
  activity.nowBusy.release();
  loading->changeVisible(false);
  showMessage(answerStatus_ == 429 ? TooManyAttempts : NetworkError);
}

void ContentPanel::showMessage(const std::string& text) {
  messageField->text = text;
  messageField->scaleX = messageField->scaleY = 1;
  // A long answer is drawn smaller rather than wider than the fields.
  const double room = showWidth - 60;
  if (messageField->width() > room && messageField->width() > 0) {
    const double s = room / messageField->width();
    messageField->scaleX = messageField->scaleY = s;
  }
  messageField->x = (showWidth - messageField->width()) / 2;
  // Below the spinner's place, but on a short screen lifted so that it keeps
  // a margin above the bottom edge (the spinner is hidden while it shows).
  messageField->y =
      std::max(0.0, std::min(messageY_, showHeight - messageField->height() - kBottomMargin));
  messageField->visible = true;
  messageTimer_.disconnect();
  if (auto* app = application()) {
    messageTimer_ = app->clock().setTimeout(MessageMs, [this] { messageField->visible = false; });
  }
}

}  // namespace quorvia::registerViewPanel
