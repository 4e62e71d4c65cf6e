#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "object/NetworkTypeManager.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/Tween.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TitleBar.h"
#include "view/comp/TitleButton.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::resourceManagePanel {

// The courseware manager's title bar: the title, the edit and cancel buttons
// at the right edge and, where the network interfaces can be listed, the
// notice that names the active network while downloads are pending. The
// notice rests just above the view and slides down over the title bar for
// 10 seconds; a change of network brings it back for another 10 seconds.
// It follows what it hears: the network's and the view's changes (Activity),
// the manager's lists (prepareListChanged, from the view) and a timer; it
// goes when another view takes the screen or nothing is pending any more.
class TitlePanel : public rt::Sprite {
 public:
  Activity& activity;
  static constexpr int Height = 92;
  static constexpr int64_t NoticeMs = 10000;

  TitlePanel(Activity& activity, int showWidth, int showHeight);

  int showWidth;
  int showHeight;
  // The title background with the title picture.
  std::shared_ptr<TitleBar> bar;
  std::shared_ptr<TitleButton> editButton;
  std::shared_ptr<TitleButton> cancelButton;
  // Picture 0 mobile data, 1 Wi-Fi; null where interfaces cannot be listed.
  std::shared_ptr<ShowStatusFixSprite> notice;
  // The network type the notice shows.
  NetworkTypeManager nowDownLoadType = NetworkTypeManager::Unknown;
  // Clock reading when the notice last slid in.
  int64_t startTime = 0;

  // The edit button again, and the notice slides in if anything is pending.
  void setUI();
  // The edit button again (a list switch ended edit mode).
  void resourcePanelChange();
  // The edit button outside edit mode, the cancel button in it.
  void changeEditState();
  // An item joined or left the manager's lists.
  void prepareListChanged();

  // Where the notice rests (above the view) and where it shows.
  double noticeHiddenY() const;
  double noticeShownY() const { return 0; }
  bool noticeWatching() const { return viewWatch_.connected(); }

 private:
  void placeNotice();
  void setNoticeY(double y);
  void showNotice();
  void hideNotice();
  void slideNotice(double to);
  void networkChanged(NetworkTypeManager type);
  void startNoticeTime();
  void endNoticeWatch();
  // The edit (or cancel) button at the right end.
  std::shared_ptr<TitleButton> addButton(const PictureClass& normal, const PictureClass& pressed,
                                         bool edit);
  static int noticePicture(NetworkTypeManager type);

  std::shared_ptr<Tween> noticeTween_;
  // While the notice is in use: the view and the network it follows, and its 10 seconds.
  rt::Connection viewWatch_;
  rt::Connection networkWatch_;
  rt::Connection noticeTime_;
};

}  // namespace quorvia::resourceManagePanel
