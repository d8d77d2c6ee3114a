// Export macro of OvelSettingsBase. Every exported class and function of the
// library is marked with OVELBASE_API; OvelBase.h includes the whole interface.
#pragma once

#if defined(OVELBASE_BUILDING)
#define OVELBASE_API __declspec(dllexport)
#else
#define OVELBASE_API __declspec(dllimport)
#endif
