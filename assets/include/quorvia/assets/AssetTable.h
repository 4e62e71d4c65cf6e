#pragma once

// The catalogue of embedded media: every entry name with the file it embeds.
// One list for the artwork generator (which draws the files) and for the
// application's AssetsManager (which hands out instances), so the two can
// never disagree. X(entry, file) for every picture, grouped by the screen that
// first uses it; the one sound is QUORVIA_SOUND_ENTRIES.

#define QUORVIA_PICTURE_ENTRIES(X)                                                     \
  /* root panel */                                                                     \
  X(appBackgroundClass, "appBackground.png")                                           \
  X(appIconClass, "appIcon.png")                                                       \
  /* main panel and tab bar */                                                         \
  X(colorLineClass, "colorLine.png")                                                   \
  X(navigatorBackgroundClass, "navigatorBackground.png")                               \
  X(tabbedBackgroundClass, "tabbedBackground.png")                                     \
  X(tabbedLessonArrangementClass, "tabbedLessonArrangement.png")                       \
  X(tabbedLessonArrangement_selectedClass, "tabbedLessonArrangement_selected.png")     \
  X(tabbedLessonReviewClass, "tabbedLessonReview.png")                                 \
  X(tabbedLessonReviewSelectedClass, "tabbedLessonReview_selected.png")                \
  X(tabbedDownLoadArrangementClass, "tabbedDownLoadArrangement.png")                   \
  X(tabbedDownLoadArrangement_selectedClass, "tabbedDownLoadArrangement_selected.png") \
  X(tabbedMoreClass, "tabbedMore.png")                                                 \
  X(tabbedMore_selectedClass, "tabbedMore_selected.png")                               \
  /* exit confirmation */                                                              \
  X(exitBackgroundClass, "exitBackground.png")                                         \
  X(exitConfirmClass, "exitConfirm.png")                                               \
  X(exitConfirmHoverClass, "exitConfirm_hover.png")                                    \
  X(exitCancelClass, "exitCancel.png")                                                 \
  X(exitCancelHoverClass, "exitCancel_hover.png")                                      \
  /* update notice */                                                                  \
  X(yesClass, "yes.png")                                                               \
  X(yesHoverClass, "yes_hover.png")                                                    \
  X(noClass, "no.png")                                                                 \
  X(noHoverClass, "no_hover.png")                                                      \
  X(okClass, "ok.png")                                                                 \
  X(okHoverClass, "ok_hover.png")                                                      \
  /* download on mobile data */                                                        \
  X(continueClass, "continue.png")                                                     \
  X(continueHoverClass, "continue_hover.png")                                          \
  /* first-run introduction */                                                         \
  X(introduce0Class, "introduce0.jpg")                                                 \
  X(introduce1Class, "introduce1.jpg")                                                 \
  X(introduce2Class, "introduce2.jpg")                                                 \
  X(introduce3Class, "introduce3.jpg")                                                 \
  X(introduceBackground0Class, "introduceBackground0.jpg")                             \
  X(introduceBackground1Class, "introduceBackground1.jpg")                             \
  X(introduceIconClass, "introduceIcon.png")                                           \
  X(introduceIconSelectedClass, "introduceIconSelected.png")                           \
  X(startBackgroundClass, "startBackground.png")                                       \
  X(startBackgroundDownClass, "startBackgroundDown.png")                               \
  X(startTextClass, "startText.png")                                                   \
  /* login view */                                                                     \
  X(titleBackgroundClass, "titleBackground.png")                                       \
  X(titleLoginClass, "titleLogin.png")                                                 \
  X(backgroundLogoClass, "backgroundLogo.png")                                         \
  X(titleTextBackgroundClass, "titleTextBackground.png")                               \
  X(selectedClass, "selected.png")                                                     \
  X(unSelectedClass, "unSelected.png")                                                 \
  X(loginBackgroundClass, "loginBackground.png")                                       \
  X(loginBackgroundDownClass, "loginBackground_down.png")                              \
  X(loginTextClass, "loginText.png")                                                   \
  X(registerBackgroundClass, "registerBackground.png")                                 \
  X(registerBackgroundDownClass, "registerBackground_down.png")                        \
  X(registerTextClass, "registerText.png")                                             \
  X(loginErrorClass, "loginError.png")                                                 \
  /* upcoming lessons */                                                               \
  X(titleLessonArrangementClass, "titleLessonArrangement.png")                         \
  X(logoutClass, "logout.png")                                                         \
  X(logoutMouseDownClass, "logout_mouse_down.png")                                     \
  X(lessonArrangementTitleBackgroundClass, "lessonArrangementTitleBackground.png")     \
  X(calendarClass, "calendar.png")                                                     \
  X(lessonCardPanelsSpriteBackgroundClass, "lessonCardPanelsSpriteBackground.png")     \
  X(lessonArrangementPanelBackgroundSelectedClass,                                     \
    "lessonArrangementPanelBackground_selected.png")                                   \
  X(calendarBackgroundClass, "calendarBackground.png")                                 \
  X(calendarBackground_selectedClass, "calendarBackground_selected.png")               \
  X(enterClass, "enter.png")                                                           \
  X(enter_selectedClass, "enter_selected.png")                                         \
  X(enterTodayClass, "enterToday.png")                                                 \
  X(lineClass, "line.png")                                                             \
  X(noArrangementLessonClass, "noArrangementLesson.png")                               \
  /* lesson review */                                                                  \
  X(titleLessonReviewClass, "titleLessonReview.png")                                   \
  X(monthlyGatherTitleBackgroundClass, "monthlyGatherTitleBackground.png")             \
  X(lessonCountBackgroundClass, "lessonCountBackground.png")                           \
  X(lessonCardBackgroundClass, "LessonCardBackground.png")                             \
  X(lessonCardBackgroundSelectedClass, "LessonCardBackground_selected.png")            \
  X(lessonStatePassClass, "lessonStatePass.png")                                       \
  X(lessonStateAbsentClass, "lessonStateAbsent.png")                                   \
  X(lessonStateUnknownClass, "lessonStateUnknown.png")                                 \
  X(noReviewLessonClass, "noReviewLesson.png")                                         \
  /* lesson detail */                                                                  \
  X(durationBackgroundClass, "durationBackground.png")                                 \
  X(lessonIntroduceBackgroundClass, "lessonIntroduceBackground.png")                   \
  X(teacherPicBackgroundClass, "teacherPicBackground.png")                             \
  X(detailCalendarBackgroundClass, "detailCalendarBackground.png")                     \
  X(detailResourceTitleBackgroundClass, "detailResourceTitleBackground.png")           \
  X(detailResourceBackgroundClass, "detailResourceBackground.png")                     \
  X(detailResourceBackgroundSelectedClass, "detailResourceBackground_selected.png")    \
  X(resourceUpBackgroundClass, "resourceUpBackground.png")                             \
  X(resourceDownBackgroundClass, "resourceDownBackground.png")                         \
  X(backClass, "back.png")                                                             \
  X(backClickClass, "back_click.png")                                                  \
  X(pdfIconClass, "pdfIcon.png")                                                       \
  X(soundIconClass, "soundIcon.png")                                                   \
  X(resourceEnterClass, "resourceEnter.png")                                           \
  X(hornClass, "horn.png")                                                             \
  X(resourceStateMouseUpClass, "resourceState_mouse_up.png")                           \
  X(resourceStateInvalidClass, "resourceState_invalid.png")                            \
  /* lesson reminders */                                                               \
  X(clockBackgroundClass, "clockBackground.png")                                       \
  X(clockIconClass, "clock.png")                                                       \
  X(clockDelayClass, "clockDelay.png")                                                 \
  X(clockDelayClickClass, "clockDelay_click.png")                                      \
  X(clockCanelClass, "clockCanel.png")                                                 \
  X(clockCanelClickClass, "clockCanel_click.png")                                      \
  /* courseware manager */                                                             \
  X(titleResourceManageClass, "titleResourceManage.png")                               \
  X(mobileTipClass, "mobileTip.png")                                                   \
  X(wifiTipClass, "wifiTip.png")                                                       \
  X(subheadPanelBackgroundClass, "subheadPanelBackground.png")                         \
  X(subheadPanelArrowsClass, "subheadPanelArrows.png")                                 \
  X(noResourceClass, "noResource.png")                                                 \
  X(loadingState1Class, "loadingState_1.png")                                          \
  X(loadingState2Class, "loadingState_2.png")                                          \
  X(loadingState3Class, "loadingState_3.png")                                          \
  /* courseware editing and deletion */                                                \
  X(editMouseUpClass, "edit_mouse_up.png")                                             \
  X(editMouseDownClass, "edit_mouse_down.png")                                         \
  X(cancelMouseUpClass, "cancel_mouse_up.png")                                         \
  X(cancelMouseDownClass, "cancel_mouse_down.png")                                     \
  X(resourceSelectedClass, "resourceSelected.png")                                     \
  X(resourceUnSelectedClass, "resourceUnSelected.png")                                 \
  X(deleteBackgroundMouseUpClass, "deleteBackground_mouse_up.png")                     \
  X(deleteBackgroundMouseDownClass, "deleteBackground_mouse_down.png")                 \
  X(deleteIconClass, "deleteIcon.png")                                                 \
  X(deleteIconInvalidClass, "deleteIcon_invalid.png")                                  \
  /* page viewer */                                                                    \
  X(resourceTitleBackgroundClass, "resourceTitleBackground.png")                       \
  X(pdfBackClass, "pdfBack.png")                                                       \
  X(pdfBackClickClass, "pdfBack_click.png")                                            \
  X(zoomInClass, "zoomIn.png")                                                         \
  X(zoomInClickClass, "zoomIn_click.png")                                              \
  X(zoomInInvalidClass, "zoomIn_invalid.png")                                          \
  X(zoomOutClass, "zoomOut.png")                                                       \
  X(zoomOutClickClass, "zoomOut_click.png")                                            \
  X(zoomOutInvalidClass, "zoomOut_invalid.png")                                        \
  X(pdfPageBackgroundClass, "pdfPageBackground.png")                                   \
  X(pdfPageScrollbarBackgroundClass, "pdfPageScrollbarBackground.png")                 \
  X(sliderClass, "slider.png")                                                         \
  /* audio player */                                                                   \
  X(soundViewBackgroundClass, "soundViewBackground.jpg")                               \
  X(waveBackgroundClass, "waveBackground.jpg")                                         \
  X(tableClass, "table.png")                                                           \
  X(playerIconClass, "playerIcon.png")                                                 \
  X(playerIconInvalidClass, "playerIcon_invalid.png")                                  \
  X(playClass, "play.png")                                                             \
  X(playClickClass, "play_click.png")                                                  \
  X(playShadowClass, "playShadow.png")                                                 \
  X(pauseClass, "pause.png")                                                           \
  X(pauseClickClass, "pause_click.png")                                                \
  X(stopClass, "stop.png")                                                             \
  X(stopClickClass, "stop_click.png")                                                  \
  X(stopInvalidClass, "stop_invalid.png")                                              \
  X(stopShadowClass, "stopShadow.png")                                                 \
  X(timeLineClass, "timeLine.png")                                                     \
  X(timeLineBackgroundClass, "timeLineBackground.png")                                 \
  /* settings */                                                                       \
  X(titleMoreClass, "titleMore.png")                                                   \
  X(moreArrangeBackgroundClass, "moreArrangeBackground.png")                           \
  X(moreShowBackgroundClass, "moreShowBackground.png")                                 \
  X(moreAboutBackgroundClass, "moreAboutBackground.png")                               \
  X(selectedBackgroundClass, "selectedBackground.png")                                 \
  X(onIconClass, "onIcon.png")                                                         \
  X(offIconClass, "offIcon.png")                                                       \
  X(leftIconClass, "leftIcon.png")                                                     \
  X(leftIconClickClass, "leftIcon_click.png")                                          \
  X(rightIconClass, "rightIcon.png")                                                   \
  X(rightIconClickClass, "rightIcon_click.png")                                        \
  /* registration */                                                                   \
  X(titleRegisterClass, "titleRegister.png")                                           \
  X(registerTextFieldBackgroundClass, "registerTextFieldBackground.png")               \
  X(registerTextWhiteClass, "registerTextWhite.png")                                   \
  X(registerSuccessFlagClass, "registerSuccessFlag.png")                               \
  /* small widgets */                                                                  \
  X(loading1Class, "loading1.png")                                                     \
  X(loading2Class, "loading2.png")                                                     \
  X(loading3Class, "loading3.png")                                                     \
  X(loading4Class, "loading4.png")                                                     \
  X(loading5Class, "loading5.png")                                                     \
  X(loading6Class, "loading6.png")                                                     \
  X(loading7Class, "loading7.png")                                                     \
  X(loading8Class, "loading8.png")                                                     \
  X(progressBarBackgroundClass, "progressBarBackground.png")                           \
  X(progressBarClass, "progressBar.png")

// The reminder alarm.
#define QUORVIA_SOUND_ENTRIES(X) X(clockClass, "clock.mp3")
