// Resource ids of the Windows 7 settings window module.
#pragma once

// Dialog templates.
#define IDD_SETTINGSHUB 9
#define IDD_POPUP_MESSAGE 7145
#define IDD_POPUP_WAIT 7506
#define IDD_POPUP_CONFIRM 7507
#define IDD_MENUBAR 7060

// Window icon (a group icon).
#define IDI_SETTINGSHUB 7001

// Settings window frame: caption band, sides, bottom, separator, logo.
#define IDP_BOTTOM_LEFT 7002
#define IDP_BOTTOM_EDGE 7003
#define IDP_BOTTOM_RIGHT 7004
#define IDP_SIDE_LEFT 7005
#define IDP_SIDE_RIGHT 7006
#define IDP_BAND_LEFT 7007
#define IDP_BAND_MIDDLE 7008
#define IDP_BAND_RIGHT 7009
#define IDP_LOGO 7010
#define IDP_SEPARATOR 7011
// Caption buttons: three faces each, from the first id on.
#define IDP_MINIMISE 7012
#define IDP_MAXIMISE 7015
#define IDP_CLOSE 7018
#define IDP_RESTORE 7056
// The root view's template (and its control id in the settings window).
#define IDD_ROOT_VIEW 7059

// Popup frame: shape, title line, bottom bar, warning icon, button faces.
#define IDB_POPUP_REGION 7160
#define IDB_POPUP_BTN_BLUE_DISABLED 7162
#define IDB_POPUP_BTN_BLUE 7163
#define IDB_POPUP_BTN_BLUE_HOVER 7164
#define IDB_POPUP_BTN_GREY_DISABLED 7165
#define IDB_POPUP_BTN_GREY 7166
#define IDB_POPUP_BTN_GREY_HOVER 7167
#define IDP_POPUP_BAR_MIDDLE 7200
#define IDP_POPUP_BAR_LEFT 7201
#define IDP_POPUP_BAR_RIGHT 7203
#define IDP_POPUP_TITLE_LINE 7303
#define IDP_POPUP_WARNING 7304

// Wait popup: eight frames of the turning arc and the backdrop.
#define IDP_WAIT_FRAME_FIRST 7528
#define IDP_WAIT_BACKGROUND 7536
