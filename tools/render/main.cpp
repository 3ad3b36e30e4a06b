#include "render/ConsoleStream.h"
#include "render/Render.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    // The processor's parameter state expects the framework's message machinery.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    render::ConsoleStream out (stdout), err (stderr);
    return render::runRender (args, out, err);
}
