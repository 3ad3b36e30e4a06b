#pragma once

// Programs that are not standalone apps keep Xlib's default error handler, and that one
// ends the process on any error. Under a bare virtual display without a window manager,
// creating a top-level window (an alert window, for one) sets a property whose atom only
// a window manager defines, which is such an error. Hosts and standalone apps install a
// tolerant handler; test and benchmark programs call this to do the same.

#include <dlfcn.h>

inline void tolerateXErrors()
{
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY);

    if (library == nullptr)
        return;

    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
        setHandler ([] (void*, void*) { return 0; });
}
