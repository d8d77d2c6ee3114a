/*
 * Defines the resource numbers of the host dialog and three controls.
 */
#pragma once
#define IDD_KIT_HOST 100
#define IDC_CHECK 1001
#define IDC_RADIO 1002
#define IDC_RADIO2 1003
