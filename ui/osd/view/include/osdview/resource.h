// Dialog templates of the OSD window (osd_view.rc, which each OSD module
// compiles into its own resources).
#pragma once

#define IDD_OSD_WINDOW_WIN7 6000
#define IDD_OSD_WINDOW_WIN8 9000
#define IDD_DISPLAY_MSGBOX 6001
