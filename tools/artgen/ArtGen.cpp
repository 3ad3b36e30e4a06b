// Renders the editor's artwork into PNG files.
//
//   plindo2_artgen --fonts <folder with the Lato faces> --out <folder>
//                  [--preview <window.png>] [--sheet <contact-sheet.png>]
//
// --out receives every image under the file name the plug-in embeds it by. The
// optional images show the composed window and an overview of every strip.

#include "Artwork.h"

#include <iostream>

using namespace juce;

namespace
{
// Gives nullptr for a missing, unreadable or empty file, so the caller can test all four faces in
// one condition.
Typeface::Ptr loadTypeface (const File& file)
{
    MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Encodes the whole image in memory before touching the disk, so a failed encoding leaves an
// existing file as it was.
bool writePng (const Image& image, const File& file)
{
    MemoryOutputStream png;
    if (! PNGImageFormat().writeImageToStream (image, png))
        return false;

    return file.replaceWithData (png.getData(), png.getDataSize());
}

// An absent option and one with nothing after it both give an empty string: in { "--fonts",
// "lato", "--out" } the last has index 2, and 2 + 1 < 3 fails, so main prints the usage.
String argumentAfter (const StringArray& args, const String& option)
{
    const int index = args.indexOf (option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : String();
}
} // namespace

int main (int argc, char* argv[])
{
    StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (String::fromUTF8 (argv[i]));

    const auto fontFolder = argumentAfter (args, "--fonts");
    const auto outFolder = argumentAfter (args, "--out");
    if (fontFolder.isEmpty() || outFolder.isEmpty())
    {
        std::cerr << "usage: plindo2_artgen --fonts <folder> --out <folder> [--preview <png>] [--sheet <png>]\n";
        // Wrong usage exits with 2, a failure to load or write with 1, so a build script can tell
        // them apart.
        return 2;
    }

    // getChildFile returns an absolute path unchanged, so the option takes both absolute paths and
    // ones relative to the working directory.
    const File fonts (File::getCurrentWorkingDirectory().getChildFile (fontFolder));
    ArtFonts faces { loadTypeface (fonts.getChildFile ("Lato-Light.ttf")),
                     loadTypeface (fonts.getChildFile ("Lato-Regular.ttf")),
                     loadTypeface (fonts.getChildFile ("Lato-Bold.ttf")),
                     loadTypeface (fonts.getChildFile ("Lato-Black.ttf")) };
    if (faces.light == nullptr || faces.regular == nullptr || faces.bold == nullptr || faces.black == nullptr)
    {
        std::cerr << "plindo2_artgen: cannot load the Lato faces from " << fonts.getFullPathName() << "\n";
        return 1;
    }

    const File out (File::getCurrentWorkingDirectory().getChildFile (outFolder));
    // Also succeeds when the folder already exists, so repeated runs overwrite their images in
    // place.
    if (! out.createDirectory())
    {
        std::cerr << "plindo2_artgen: cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    const auto art = renderAllArtwork (faces);
    // Stops at the first failure; images written before it stay in the folder.
    for (auto& image : art)
    {
        if (! writePng (image.image, out.getChildFile (image.fileName)))
        {
            std::cerr << "plindo2_artgen: cannot write " << image.fileName << "\n";
            return 1;
        }
    }

    const std::pair<String, Image (*) (const std::vector<ArtImage>&, const ArtFonts&)> extras[] {
        { "--preview", renderWindowPreview }, { "--sheet", renderContactSheet } };
    for (auto& [option, render] : extras)
    {
        const auto path = argumentAfter (args, option);
        // The path is tested first, so an extra image is rendered only when its option was given.
        if (path.isNotEmpty() && ! writePng (render (art, faces), File::getCurrentWorkingDirectory().getChildFile (path)))
        {
            std::cerr << "plindo2_artgen: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
