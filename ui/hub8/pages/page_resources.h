// Resource ids of the feature sub-pages: dialog templates and pictures.
#pragma once

// Templates.
#define IDD_CHILD_GEN_KLAUNCHER 8017
#define IDD_CHILD_GEN_UAC 8018
#define IDD_CHILD_BOOT_SFB 8021
#define IDD_CHILD_BOOT_HBP 8024
#define IDD_CHILD_IN_KPEN 8039
#define IDD_CHILD_GEN_KBD 8019
#define IDD_CHILD_GEN_SILENT 8020
#define IDD_CHILD_GEN_MAXPERF 8422
#define IDD_CHILD_GEN_DOCKSOUND 8423
#define IDD_CHILD_BOOT_EC 8022
#define IDD_CHILD_BOOT_IRST 8023
#define IDD_CHILD_PM_BLE 8027
#define IDD_CHILD_PM_USBCHARGE 8028
#define IDD_CHILD_NET_AIRPLANE 8029
#define IDD_CHILD_IN_TOUCHPAD 8037
#define IDD_CHILD_PM_PM 8025
#define IDD_CHILD_PM_ECO 8026
#define IDD_CHILD_PM_PM_DT 8054
#define IDD_CHILD_PM_PM_TESSVIK 8415

// Header icons (38 x 30).
#define IDP_ICON_UAC 8164
#define IDP_ICON_KBD 8151
#define IDP_ICON_SILENT 8159
#define IDP_ICON_MAXPERF 8417
#define IDP_ICON_DOCKSOUND 8339
#define IDP_ICON_EXPRESS_CACHE 8405
#define IDP_ICON_RAPID_START 8406
#define IDP_ICON_BLE 8071
#define IDP_ICON_USBCHARGE 8086
#define IDP_ICON_AIRPLANE 8171
#define IDP_ICON_TOUCHPAD 8386
#define IDP_ICON_POWER_PLAN 8081
#define IDP_ICON_ECO 8076

// Power plans: the timeout panel's column icons (34 x 30) and its left
// edge, middle and right edge (5, 1 and 5 x 220).
#define IDP_PLAN_BATTERY 8301
#define IDP_PLAN_MAINS 8302
#define IDP_PLAN_PANEL_LEFT 8201
#define IDP_PLAN_PANEL_MIDDLE 8202
#define IDP_PLAN_PANEL_RIGHT 8203
// Eco mode: the readout box's left cap, middle and right cap (5, 1 and
// 5 x 42).
#define IDP_ECO_BOX_LEFT 8236
#define IDP_ECO_BOX_MIDDLE 8237
#define IDP_ECO_BOX_RIGHT 8238
