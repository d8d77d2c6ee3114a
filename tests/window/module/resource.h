// Resource ids of the test window module.
#pragma once

#define IDD_TESTWINDOW 9100
#define IDD_TESTPOPUP 9101

#define IDC_STATUS 9110
#define IDC_NAME_LABEL 9111
#define IDC_NAME 9112
#define IDC_ECHO 9113
#define IDC_APPLY 9114
#define IDC_POPUP 9115
#define IDC_WORK 9116
#define IDC_RESULT 9117
#define IDC_EVENT 9118
#define IDC_POPUP_TEXT 9120

// Pictures (art.table).
#define IDP_BAND 9201
#define IDP_LOGO 9202
#define IDP_APPLY 9203  // normal, pressed, disabled: 9203 to 9205
#define IDP_POPUP 9206  // 9206 to 9208
#define IDP_WORK 9209   // 9209 to 9211
#define IDP_STATUS_ICON 9212
#define IDP_WARNING 9213
#define IDP_SPINNER 9220  // ten frames, 9220 to 9229
#define IDB_POPUP_SHAPE 9230
