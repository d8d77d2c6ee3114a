// The restart call as the tests see it: recorded, never made.
#pragma once

#include <windows.h>

#include <vector>

std::vector<UINT>& RecordedRestarts();
