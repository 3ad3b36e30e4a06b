/*
 * Turns command-line arguments into a RenderOptions and builds the help text from the same tables.
 * parseArguments looks each option up in a static table and hands its value to that row's
 * function, which writes into the options or returns an error text, and the first error ends the
 * parse. Rules that involve several arguments wait until the whole line has been read. Parameter
 * IDs and choice names pass through unchecked, because parsing has no processor at hand, whereas
 * helpText is given one and reads the ranges from it. A row added to the option or format table
 * reaches both the parser and the help.
 */
#include "render/RenderOptions.h"

#include "plugin/Parameters.h"
#include "presets/PresetBox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace render
{
namespace
{
juce::File pathFromArgument (const juce::String& text)
{
    // An absolute path replaces the working directory. An empty text resolves to the working
    // directory itself, not to juce::File(), so callers that need a file must test the text and
    // not the result.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

// Each option either fills in the options or returns what is wrong with its value.
struct Option
{
    const char* name;
    const char* valueName; // nullptr for a flag without a value
    const char* help;
    // A flag receives an empty value. An empty return means success; any other text becomes the
    // error of the whole parse.
    std::function<juce::String (RenderOptions&, const juce::String& value)> apply;
};

// Splits at the first '=', so the value may hold further ones. "FlushClock=Free" is not a number
// and is stored with the name "Free" and value 0.0; a numeric value is stored with an empty name.
juce::String parseSetting (RenderOptions& options, const juce::String& text)
{
    if (! text.containsChar ('='))
        return "--set expects ID=value, got '" + text + "'";

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();

    if (id.isEmpty())
        return "--set expects ID=value, got '" + text + "' (the ID is missing)";

    // Must come before the number test: parseFiniteNumber refuses an empty text too, and the
    // setting would then be stored as a choice with an empty name, which looks like the number 0.
    if (valueText.isEmpty())
        return "value '' for " + id + " is not a finite number";

    // A word may name a choice; the processor's parameters decide.
    if (const auto value = parseFiniteNumber (valueText))
        options.settings.push_back ({ id, *value, {} });
    else
        options.settings.push_back ({ id, 0.0, valueText });

    return {};
}

juce::String parseBlockSize (RenderOptions& options, const juce::String& text)
{
    const auto value = parseFiniteNumber (text);
    // The && keeps a missing number from being dereferenced, here and in the range test below.
    // "512.5" fails because its floor is 512, while "5.12e2" passes as 512.
    const auto isWhole = value && *value == std::floor (*value);

    if (! isWhole || *value < 1.0 || *value > RenderOptions::maximumBlockSize)
        return "block size '" + text + "' must be a whole number from 1 to "
               + juce::String (RenderOptions::maximumBlockSize);

    // The cast loses nothing, as the value is whole and at most 65536 by now.
    options.blockSize = (int) *value;
    return {};
}

juce::String parseBpm (RenderOptions& options, const juce::String& text)
{
    const auto value = parseFiniteNumber (text);

    // Both limits are accepted. When the option is absent, bpm stays empty, which is distinct from
    // a given tempo of 120.
    if (! value || *value < RenderOptions::minimumBpm || *value > RenderOptions::maximumBpm)
        return "tempo '" + text + "' must be a number of beats per minute from "
               + juce::String (RenderOptions::minimumBpm) + " to " + juce::String (RenderOptions::maximumBpm);

    options.bpm = *value;
    return {};
}

juce::String parseStartPpq (RenderOptions& options, const juce::String& text)
{
    const auto value = parseFiniteNumber (text);

    // The cast in the message prints the limit as a whole number, 1000000, without a fraction or
    // exponent.
    if (! value || *value < 0.0 || *value > RenderOptions::maximumStartPpq)
        return "start position '" + text + "' must be a number of quarter notes from 0 to "
               + juce::String ((juce::int64) RenderOptions::maximumStartPpq);

    options.startPpq = *value;
    return {};
}

// "NAME" or "FOLDER/NAME", each part a name that stays inside the preset folder.
bool isValidPresetPath (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, "/", {});
    // The count test also refuses an empty text, which splits into no parts and would satisfy
    // all_of. "a/b/c" fails with three parts.
    return (parts.size() == 1 || parts.size() == 2) && std::all_of (parts.begin(), parts.end(), PresetManager::isValidPresetName);
}

juce::String parsePresetName (RenderOptions& options, const juce::String& text)
{
    // True as soon as either preset option has been applied, so this refuses a repeated --preset
    // as well as a mix with --preset-file, in whichever order they come.
    if (options.loadsPreset())
        return "only one --preset or --preset-file can be given";

    if (! isValidPresetPath (text))
        return "'" + text + "' is not a valid preset name (NAME or FOLDER/NAME)";

    options.presetName = text;
    return {};
}

juce::String parsePresetFile (RenderOptions& options, const juce::String& text)
{
    if (options.loadsPreset())
        return "only one --preset or --preset-file can be given";

    if (text.isEmpty())
        return "--preset-file needs a file";

    options.presetFile = pathFromArgument (text);
    return {};
}

// Built on the first call and kept for the life of the program, which findOption relies on when it
// returns pointers into it. Row order is the order shown in the help.
const std::vector<Option>& optionTable()
{
    static const std::vector<Option> table {
        { "--preset", "NAME", "Load the preset NAME (or FOLDER/NAME) from the preset folder (before any --set).", parsePresetName },
        { "--preset-file", "PATH", "Load the preset file PATH (before any --set).", parsePresetFile },
        { "--set", "ID=VALUE", "Set a parameter (repeatable; see the list below).", parseSetting },
        { "--bpm", "BPM", "Host tempo (default 120 for files, 128 for the demo).", parseBpm },
        { "--start-ppq", "BEATS", "Song position at the start, in quarter notes (default 0).", parseStartPpq },
        { "--stopped", nullptr, "Report a stopped transport (a tempo-synced pump then rests, unless FlushClock is Free).",
          [] (RenderOptions& o, const juce::String&) { o.playing = false; return juce::String(); } },
        { "--sidechain", "FILE", "Feed FILE (mono or stereo, INPUT's sample rate) to the side-chain bus.",
          [] (RenderOptions& o, const juce::String& v) {
              // The field is assigned before the text is checked, so after an error it holds the
              // working directory. The options are meaningful only when the error is empty.
              o.sideChain = pathFromArgument (v);
              return v.isEmpty() ? juce::String ("--sidechain needs a file") : juce::String();
          } },
        { "--midi", "FILE", "Play the note-ons of the standard MIDI file FILE at their times (at --bpm).",
          [] (RenderOptions& o, const juce::String& v) {
              o.midiFile = pathFromArgument (v);
              return v.isEmpty() ? juce::String ("--midi needs a file") : juce::String();
          } },
        { "--align", nullptr, "Print where the kicks of INPUT (or of --sidechain) fall against the beats, as FlushOffset takes it; writes nothing.",
          [] (RenderOptions& o, const juce::String&) { o.align = true; return juce::String(); } },
        { "--block", "N", "Block size handed to the processor (default 512; the last block may be shorter).", parseBlockSize },
        { "--out-dir", "DIR", "Folder for the output when its name is not given (created if missing).",
          [] (RenderOptions& o, const juce::String& v) { o.outputFolder = pathFromArgument (v); return juce::String(); } },
        { "--list-presets", nullptr, "Print the names --preset takes, one a line, and exit.",
          [] (RenderOptions& o, const juce::String&) { o.listPresets = true; return juce::String(); } },
        { "--help", nullptr, "Show this text.",
          [] (RenderOptions& o, const juce::String&) { o.showHelp = true; return juce::String(); } },
    };
    return table;
}

// Compares the whole name, dashes included and case-sensitive; shortened names are not matched.
// Returns nullptr for an unknown name.
const Option* findOption (const juce::String& name)
{
    for (const auto& option : optionTable())
        if (name == option.name)
            return &option;

    return nullptr;
}

juce::String describeRange (const juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is normalised to 0..1, so it is converted to the parameter's own units, the
    // ones --set takes.
    const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

    // Switches and choices are ranged parameters too, so they are picked out before the general
    // case, which would print them as bare numbers.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "switch 0 or 1, default " + juce::String (juce::roundToInt (defaultValue));

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const auto& names = choice->choices;
        const auto defaultIndex = juce::roundToInt (defaultValue);
        return "index 0 to " + juce::String (names.size() - 1) + " of " + names.joinIntoString (" ")
               + ", default " + juce::String (defaultIndex) + " (" + names[defaultIndex] + ")";
    }

    const auto& range = parameter.getNormalisableRange();
    // --set takes numbers in the parameter's own units, not the texts hosts show ("50%").
    const auto decimals = range.interval > 0.0f && range.interval < 1.0f ? (int) std::ceil (-std::log10 (range.interval) - 1.0e-6) : 0;
    // The decimals follow the size of the step: 0.01 has a -log10 of 2 and prints two places. The
    // small subtraction stops float rounding from lifting a result just above 2 to 3. Steps of 1
    // or more, and an interval of 0, ask for no fixed places.
    auto text = [&] (float value) { return juce::String (value, decimals); };
    return text (range.start) + " to " + text (range.end) + ", default " + text (defaultValue);
}
} // namespace

namespace
{
struct OutputFormat
{
    const char* extension;
    // Makes a new format object on each call, owned by the caller.
    std::function<std::unique_ptr<juce::AudioFormat>()> create;
};

const std::vector<OutputFormat>& outputFormats()
{
    static const std::vector<OutputFormat> table {
        { ".wav", [] { return std::make_unique<juce::WavAudioFormat>(); } },
        { ".aif", [] { return std::make_unique<juce::AiffAudioFormat>(); } },
        { ".aiff", [] { return std::make_unique<juce::AiffAudioFormat>(); } },
        { ".flac", [] { return std::make_unique<juce::FlacAudioFormat>(); } },
    };
    return table;
}

juce::String describeOutputFormats()
{
    juce::StringArray extensions;

    for (const auto& format : outputFormats())
        extensions.add (format.extension);

    return extensions.joinIntoString (", ");
}

// Empty when the tool can write the format OUTPUT's name asks for. A folder given as
// OUTPUT is reported as such when the render starts.
juce::String checkOutputName (const juce::File& output)
{
    // The format object is made just to see whether one exists and is dropped at once. An existing
    // folder passes here whatever its name.
    if (createOutputFormat (output) != nullptr || output.isDirectory())
        return {};

    const auto extension = output.getFileExtension();
    const auto name = "OUTPUT '" + output.getFileName() + "'";

    if (extension.isEmpty())
        return name + " has no extension; end it in one of " + describeOutputFormats();

    return name + ": cannot write '" + extension + "' files; the format follows the extension, one of " + describeOutputFormats();
}
} // namespace

std::unique_ptr<juce::AudioFormat> createOutputFormat (const juce::File& output)
{
    // getFileExtension includes the dot, as the table entries do, and covers just the last part:
    // "mix.WAV" matches ".wav", "mix.wav.bak" matches nothing.
    for (const auto& format : outputFormats())
        if (output.getFileExtension().equalsIgnoreCase (format.extension))
            return format.create();

    return nullptr;
}

std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return std::nullopt;

    // The copy has to stay alive until the end check below, because strtod leaves `end` pointing
    // into its buffer.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    // Three separate refusals: "1x" stops short of the end, "1e999" overflows with ERANGE, and
    // "nan" or "inf" are read in full by strtod but are not finite.
    if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Reads the arguments once, left to right, applying options as they are met and collecting the
// rest as INPUT and OUTPUT. On an error the returned options hold whatever was applied before it.
ParseResult parseArguments (const juce::StringArray& args)
{
    ParseResult result;
    auto& options = result.options;
    juce::StringArray positional;
    auto optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // A file whose name starts with a dash has to follow "--", or it is looked up as an
        // option. A lone "-" is also treated as an option and refused as unknown.
        if (optionsEnded || ! arg.startsWith ("-"))
        {
            positional.add (arg);
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" and "--name value" both work.
        const auto hasInlineValue = arg.containsChar ('=');
        const auto name = hasInlineValue ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const auto* option = findOption (name);

        if (option == nullptr)
        {
            result.error = "unknown option '" + name + "'";
            return result;
        }

        juce::String value;

        if (option->valueName == nullptr)
        {
            if (hasInlineValue)
            {
                result.error = name + " takes no value";
                return result;
            }
        }
        else if (hasInlineValue)
        {
            // Cutting at the first '=' keeps later ones in the value: "--set=FlushClock=Free"
            // hands "FlushClock=Free" to parseSetting.
            value = arg.fromFirstOccurrenceOf ("=", false, false);
        }
        else if (i + 1 < args.size())
        {
            // Takes the next argument even if it starts with a dash, so "--start-ppq -1" gets the
            // range message instead of an unknown option. Advancing i keeps the value from being
            // read again as a positional argument.
            value = args[++i];
        }
        else
        {
            result.error = name + " needs a value (" + option->valueName + ")";
            return result;
        }

        // Applied at once, so a repeated option overwrites the earlier one: "--bpm 120 --bpm 128"
        // leaves 128. Settings are appended instead, and a second preset is refused.
        if (const auto problem = option->apply (options, value); problem.isNotEmpty())
        {
            result.error = problem;
            return result;
        }
    }

    // Returns before the INPUT and OUTPUT rules, so those cannot block the help or the list. A bad
    // option anywhere on the line has already been reported by the loop.
    if (options.showHelp || options.listPresets)
        return result;

    if (positional.size() > 2)
    {
        result.error = "too many arguments: '" + positional[2] + "' (expected at most INPUT and OUTPUT)";
        return result;
    }

    if (positional.size() > 0)
        options.input = pathFromArgument (positional[0]);

    if (positional.size() > 1)
        options.output = pathFromArgument (positional[1]);

    // The first broken rule is the one reported. An output implies an input, since it is the
    // second positional argument. The extension is checked last, and its empty result leaves the
    // parse successful.
    if (options.align && options.rendersDemo())
        result.error = "--align needs INPUT";
    else if (options.align && options.output != juce::File())
        result.error = "--align writes no OUTPUT";
    else if (options.output != juce::File() && options.outputFolder != juce::File())
        result.error = "--out-dir cannot be combined with an explicit OUTPUT";
    else if (options.output != juce::File())
        result.error = checkOutputName (options.output);

    return result;
}

juce::String helpText (const juce::AudioProcessor& processor)
{
    juce::String text;
    text << "Usage: plindo2-render [options] [INPUT [OUTPUT]]\n"
         << "\n"
         << "Runs the Plindo2 pump over an audio file (WAV, AIFF, FLAC, ...; mono or stereo) and\n"
         << "writes a 24-bit file at the input's rate and channel count, in the format OUTPUT's\n"
         << "extension names (" << describeOutputFormats() << "). OUTPUT defaults to INPUT's name with\n"
         << "\"-pumped\" added, as a WAV beside INPUT (song.flac -> song-pumped.wav).\n"
         << "Without INPUT it renders a built-in drum-and-chord loop and writes both\n"
         << "plindo2-demo-dry.wav and plindo2-demo-pumped.wav into the current folder.\n"
         << "\n"
         << "Options:\n";

    for (const auto& option : optionTable())
    {
        auto left = juce::String (option.name);

        if (option.valueName != nullptr)
            left << " " << option.valueName;

        // paddedRight does not shorten a longer text, so the extra space keeps the description
        // apart from it even when the column overflows.
        text << "  " << left.paddedRight (' ', 20) << " " << option.help << "\n";
    }

    text << "\n"
         << "Presets for --preset are looked up, ignoring letter case, in\n"
         << "  " << PresetManager::defaultDirectory.getFullPathName() << "\n"
         << "A plain NAME is found at any depth, as the plug-in finds it; FOLDER/NAME only in that\n"
         << "sub-folder (the factory presets are \"Factory/...\"; --list-presets shows them all).\n"
         << "The preset named \"default\" there, if any, is loaded first, as the plug-in does.\n";

    text << "\n"
         << "Parameters for --set, in their own units (hertz, decibels, 0..1 amounts); switches take\n"
         << "0 or 1, choices an index into their list or a name from it (FlushNoteFeel=Triplet);\n"
         << "values snap to the parameter's step:\n";

    // Parameters without a range and ID of this type are left out, as describeRange needs both the
    // range and the unit conversion.
    for (auto* base : processor.getParameters())
        if (auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (base))
            text << "  " << parameter->getParameterID().paddedRight (' ', 24) << " " << describeRange (*parameter) << "\n";

    // The IDs come from the Parameters constants, so this note follows a renamed ID.
    text << Parameters::timeParamSync.toString() << " sets the cycle when " << Parameters::syncOnParam.toString() << " is 1; "
         << Parameters::rateParamSync.toString() << " only mirrors it in the editor.\n";

    return text;
}
} // namespace render
