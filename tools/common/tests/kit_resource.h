/*
 * Resource ids shared by the kit tests' dialogs and check box.
 */
#pragma once
#define IDD_KIT_HOST 100
#define IDD_KIT_POPUP 101
#define IDC_CHECK 1001
