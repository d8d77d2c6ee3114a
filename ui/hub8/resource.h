// Resource ids of the Windows 8 settings window module.
#pragma once

// Dialog templates: the settings window, its frame and menu bar, the
// category pages.
#define IDD_SETTINGSHUB2 8000
#define IDD_MAIN_FRAME 8002
#define IDD_MENUBAR 9
#define IDD_PAGE_GENERAL 8010
#define IDD_PAGE_BOOT 8011
#define IDD_PAGE_POWER 8012
#define IDD_PAGE_NETWORK 8013
#define IDD_PAGE_DISPLAY 8014
#define IDD_PAGE_SOUND 8015
#define IDD_PAGE_INPUT 8016

// Popups: the dimming layer, the warning popup's content, the warning
// popup, the wait popup.
#define IDD_POPUP_BG_SHADOW 8041
#define IDD_CONFIRM_CONTENT 8048
#define IDD_POPUP_CONFIRM 8049
#define IDD_POPUP_WAIT 8050

// Window class icon (a group icon).
#define IDI_SETTINGSHUB2 8053

// Frame: the top band over menu bar and page.
#define IDP_TOP_BAND 8366
// Menu bar: button faces, category icons, the divider at its right edge.
#define IDP_MENU_NORMAL 8063
#define IDP_MENU_HOVER 8064
#define IDP_MENU_PRESSED 8065
#define IDP_MENU_SELECTED 8066
#define IDP_MENU_BOOT 8055
#define IDP_MENU_DISPLAY 8056
#define IDP_MENU_GENERAL 8057
#define IDP_MENU_INPUT 8058
#define IDP_MENU_NETWORK 8059
#define IDP_MENU_POWER 8060
#define IDP_MENU_SOUND 8061
#define IDP_MENU_DIVIDER 8070
// Category pages: the band behind the tabs.
#define IDP_TAB_BAND 8414

// Frame scroll bars: vertical and horizontal backgrounds, then start,
// middle and end of the thumb in the normal, pressed and hover states.
#define IDP_VSCROLL_BACKGROUND 8241
#define IDP_VSCROLL_NORMAL_START 8262
#define IDP_VSCROLL_NORMAL_MIDDLE 8250
#define IDP_VSCROLL_NORMAL_END 8243
#define IDP_VSCROLL_PRESSED_START 8264
#define IDP_VSCROLL_PRESSED_MIDDLE 8252
#define IDP_VSCROLL_PRESSED_END 8247
#define IDP_VSCROLL_HOVER_START 8263
#define IDP_VSCROLL_HOVER_MIDDLE 8251
#define IDP_VSCROLL_HOVER_END 8245
#define IDP_HSCROLL_BACKGROUND 8240
#define IDP_HSCROLL_NORMAL_START 8357
#define IDP_HSCROLL_NORMAL_MIDDLE 8358
#define IDP_HSCROLL_NORMAL_END 8359
#define IDP_HSCROLL_PRESSED_START 8363
#define IDP_HSCROLL_PRESSED_MIDDLE 8364
#define IDP_HSCROLL_PRESSED_END 8365
#define IDP_HSCROLL_HOVER_START 8360
#define IDP_HSCROLL_HOVER_MIDDLE 8361
#define IDP_HSCROLL_HOVER_END 8362
