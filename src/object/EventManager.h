#pragma once

namespace quorvia {

// Names of the application's own events. Sent as plain rt::Event or as SendEvent;
// whether an event bubbles is decided by its sender.
struct EventManager {
  static constexpr const char* MaskChange = "maskChange";
  static constexpr const char* NavigatorTabbedChange = "navigatorTabbedChange";
  static constexpr const char* NavigatorTabbedChangeStart = "navigatorTabbedChangeStart";
  static constexpr const char* NavigatorTabbedChangeEnd = "navigatorTabbedChangeEnd";
  static constexpr const char* PanelChange = "panelChange";
  static constexpr const char* PanelChangeStart = "panelChangeStart";
  static constexpr const char* ResourceEditChange = "resourceEditChange";
  static constexpr const char* ResourcePanelChange = "resourcePanelChange";
  static constexpr const char* ResourceSelectedChange = "resourceSelectedChange";
  static constexpr const char* ResourceRefresh = "resourceRefresh";
  static constexpr const char* ClockStart = "clockStart";
  static constexpr const char* LoginStart = "loginStart";
  static constexpr const char* LoginEnd = "loginEnd";
  static constexpr const char* LoginOut = "loginOut";
  static constexpr const char* IntroduceEnd = "introduceEnd";
};

}  // namespace quorvia
