// The whole interface of OvelSettingsBase.
#pragma once

#include <ovelbase/OvelBaseApi.h>

#include <ovelbase/Command.h>
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/Mutex.h>
#include <ovelbase/Observer.h>
#include <ovelbase/Property.h>
#include <ovelbase/Subject.h>
#include <ovelbase/Thread.h>
#include <ovelbase/ThreadException.h>
#include <ovelbase/Timer.h>
#include <ovelbase/View.h>

extern "C" {
// Starts the library once per process: creates the hidden timer window on
// the calling thread, which must pump messages. A second call does nothing.
OVELBASE_API void OVELBASE_Init() noexcept;
// Destroys the timer window and allows a new start. Does nothing when not started.
OVELBASE_API void OVELBASE_Exit() noexcept;
}
