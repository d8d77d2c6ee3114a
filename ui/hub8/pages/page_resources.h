// Resource ids of the feature sub-pages: dialog templates and pictures.
#pragma once

// Templates.
#define IDD_CHILD_GEN_UAC 8018
#define IDD_CHILD_GEN_KBD 8019
#define IDD_CHILD_GEN_SILENT 8020
#define IDD_CHILD_GEN_MAXPERF 8422
#define IDD_CHILD_GEN_DOCKSOUND 8423
#define IDD_CHILD_BOOT_EC 8022
#define IDD_CHILD_BOOT_IRST 8023
#define IDD_CHILD_PM_BLE 8027
#define IDD_CHILD_PM_USBCHARGE 8028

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
