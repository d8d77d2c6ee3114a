// The popups' drop shadow, shared with the tool programs' kit.
#pragma once

#include <ovelui/wnd_shadow.h>
