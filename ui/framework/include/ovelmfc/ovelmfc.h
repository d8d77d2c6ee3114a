// The window framework of the suite's window modules and tool programs.
#pragma once

#include <ovelmfc/types.h>
#include <ovelmfc/cstring.h>
#include <ovelmfc/gdi.h>
#include <ovelmfc/wnd.h>
#include <ovelmfc/dialog.h>
#include <ovelmfc/controls.h>
#include <ovelmfc/app.h>
#include <ovelmfc/commdlg.h>
#include <ovelmfc/thread.h>
#include <ovelmfc/handoff.h>
