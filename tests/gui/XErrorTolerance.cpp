// Test programs are not standalone apps, so the framework leaves Xlib's default error
// handler in place, and that one ends the process on any error. Under a bare virtual
// display without a window manager, creating a top-level window (an alert window, for
// one) sets a property whose atom only a window manager defines, which is such an
// error. Hosts and standalone apps install a tolerant handler; so does this program.

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
int ignoreXError (void*, void*)
{
    return 0;
}

class XErrorTolerance : public testing::Environment
{
public:
    void SetUp() override
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return;

        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler (ignoreXError);
    }

    void TearDown() override
    {
        // The handler stays installed: windows are closed while the framework shuts down.
    }

private:
    void* library = nullptr;
};

[[maybe_unused]] testing::Environment* const tolerance = testing::AddGlobalTestEnvironment (new XErrorTolerance);
} // namespace
