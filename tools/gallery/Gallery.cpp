// Draws one picture per preset: the pump's gain over two bars at 120 bpm, taken from
// the engine itself while it plays the demo loop, in front of that loop's input and
// output waveforms.
//
//   plindo2-gallery --fonts <folder with Lato-Regular.ttf, Lato-Bold.ttf> --out <folder> PRESET...
//
// Each picture is named after its preset file: "Quarter Pump Medium.preset" becomes
// quarter-pump-medium.png.

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "render/DemoLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <iostream>
#include <optional>

namespace
{
constexpr double bpm = 120.0;
constexpr double sampleRate = render::demo::sampleRate;
constexpr int blockSize = 512;
constexpr int beatsShown = 8;
constexpr int width = 480, height = 150;

// The last two of the loop's four bars: by then the depth has glided in and any
// change of rate has settled.
constexpr int firstBeatShown = render::demo::numBeats - beatsShown;

const juce::Colour background { 0xff1d1b22 };
const juce::Colour gridLine { 0xff34303d };
const juce::Colour barLine { 0xff4a4456 };
const juce::Colour caption { 0xffc9bfe6 };
const juce::Colour dimCaption { 0xff8a829e };
const juce::Colour inputWave { 0xff4b4757 };
const juce::Colour outputWave { 0xff7e63b8 };
const juce::Colour gainCurve { 0xffff4fd8 };

// Both faces are checked for null in main() before any drawing starts.
struct Fonts
{
    juce::Typeface::Ptr regular, bold;
};

// Everything draw() needs from a finished run, held as copies, since the processor is gone by the
// time the picture is drawn. The gain vector and both buffers cover the same samples, so one index
// means the same moment in all three.
struct PresetRun
{
    juce::String name;
    juce::AudioBuffer<float> input, output; // the two bars shown
    std::vector<float> gain;                // one value per sample of them
    juce::String rate;                      // "1/4 note", "1/8 dotted note, free clock", "6 Hz, +15 ms"
    float lowCut = 20.0f, highCut = 20000.0f;
};

// Stands in for a host's transport that is always playing. It doesn't move by itself: run()
// advances samplesElapsed after each block.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        // Position in quarter notes: one second of samples at 120 bpm gives 120 / 60 = 2.
        info.setPpqPosition ((double) samplesElapsed * bpm / (60.0 * sampleRate));
        info.setTimeInSamples (samplesElapsed);
        return info;
    }

    juce::int64 samplesElapsed = 0;
};

// Reads the parameter in its own units rather than as a 0 to 1 proportion. The id must belong to a
// registered parameter, because the pointer is used unchecked.
float parameterValue (BrevantAudioProcessor& processor, const juce::Identifier& id)
{
    return processor.parameters.getRawParameterValue (id.toString())->load();
}

// ", +15.0 ms" for a pump moved off the beat; nothing on it.
juce::String offsetText (BrevantAudioProcessor& processor)
{
    auto* offset = processor.parameters.getParameter (Parameters::offsetParam.toString());
    return parameterValue (processor, Parameters::offsetParam) == 0.0f ? juce::String() : ", " + offset->getCurrentValueAsText();
}

// Builds the caption from the parameter values as they stand, so it has to be called after the
// preset has loaded. With sync on it names a note length or bars, plus feel, clock and trigger;
// otherwise it gives a rate in hertz. Either form ends with the offset, if there is one.
juce::String describeRate (BrevantAudioProcessor& processor)
{
    if (parameterValue (processor, Parameters::syncOnParam) >= 0.5f)
    {
        // Choice parameters are read as floats, so they are rounded to an index and clamped to the
        // list before use.
        const auto index = juce::jlimit (0, Parameters::choices.size() - 1, juce::roundToInt (parameterValue (processor, Parameters::timeParamSync)));
        const auto& note = Parameters::choices[index];
        const auto feel = juce::jlimit (0, Parameters::noteFeels.size() - 1, juce::roundToInt (parameterValue (processor, Parameters::noteFeelParam)));
        const auto clock = juce::jlimit (0, Parameters::clockModes.size() - 1, juce::roundToInt (parameterValue (processor, Parameters::clockParam)));
        const auto feelText = feel == 0 ? juce::String() : " " + Parameters::noteFeels[feel].toLowerCase();
        // A slash marks a fraction of a bar: "1/4" becomes "1/4 note", while "1" becomes "1 bar"
        // and "2" becomes "2 bars". The first feel in the list adds no word.
        auto text = note.containsChar ('/') ? note + feelText + " note" : note + feelText + (note == "1" ? " bar" : " bars");

        if (clock != 0)
            text << ", " << Parameters::clockModes[clock].toLowerCase() << " clock";

        // A pump played by triggers says what plays it: "1/8 note on side-chain kicks".
        const auto trigger = (Parameters::TriggerMode) juce::roundToInt (parameterValue (processor, Parameters::triggerParam));

        if (trigger == Parameters::TriggerMode::midi)
            text << " on MIDI notes";
        else if (trigger == Parameters::TriggerMode::sideChain)
            text << " on side-chain kicks";
        else if (trigger == Parameters::TriggerMode::input)
            text << " on the input's kicks";

        return text + offsetText (processor);
    }

    // Zeros go first and the point after them: "2.50" becomes "2.5" and "10.00" becomes "10",
    // since trimming stops at the point and spares the zero before it.
    return juce::String (parameterValue (processor, Parameters::rateParam), 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " Hz" + offsetText (processor);
}

// Copies the samples into a buffer of its own; first + length must lie within the audio.
juce::AudioBuffer<float> excerpt (const juce::AudioBuffer<float>& audio, int first, int length)
{
    juce::AudioBuffer<float> part (audio.getNumChannels(), length);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, audio, channel, first, length);

    return part;
}

// Plays the demo loop through the processor with the preset loaded and keeps what the
// picture shows.
std::optional<PresetRun> run (const juce::File& presetFile)
{
    // A new processor for each preset, so nothing carries over from the one before. The play head
    // is declared after it and therefore destroyed first, which is why both ways out of this
    // function detach it.
    BrevantAudioProcessor processor;
    FixedTempoPlayHead playHead;
    processor.setPlayHead (&playHead);

    // A side-chain for the presets that listen to one; the others never read it.
    auto layout = processor.getBusesLayout();
    // Has to be set before prepareToPlay(), so that the processor is prepared with the channels it
    // will be given.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);

    if (! processor.presetManager->loadPresetFile (presetFile))
    {
        processor.setPlayHead (nullptr);
        return std::nullopt;
    }

    // The loop is overwritten block by block with the processed sound; the copy keeps the input
    // for the picture and for comparison.
    auto loop = render::demo::createLoop (bpm);
    const auto dry = loop;
    auto& history = processor.pumper.history;
    std::vector<float> gains;
    gains.reserve ((size_t) loop.getNumSamples());

    // The presets that pump on triggers get some: the loop's own kicks on the side-chain,
    // and for MIDI a syncopated figure whose off-beat notes are softer.
    const auto beat = loop.getNumSamples() / render::demo::numBeats;
    juce::MidiBuffer notes;

    // Times are in beats from the start of the bar: 2.5 in the second bar is beat 6.5, which is
    // then turned into samples.
    for (int bar = 0; bar < render::demo::numBeats / 4; ++bar)
        for (const auto& [beatInBar, velocity] : { std::pair { 0.0, 127 }, { 1.5, 70 }, { 2.5, 127 }, { 3.25, 70 } })
            notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) velocity), (int) ((bar * 4 + beatInBar) * beat));

    // The loop's own channels come first, then as many again for the side-chain. Allocated once
    // and refilled for each block.
    juce::AudioBuffer<float> sideChainedBlock (2 * loop.getNumChannels(), blockSize);

    for (int start = 0; start < loop.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, loop.getNumSamples() - start);
        // Both buffers only refer to existing memory. Writing to this one changes the loop itself,
        // and the one below is cut to the block's length, so a short last block carries no
        // leftovers.
        juce::AudioBuffer<float> block (loop.getArrayOfWritePointers(), loop.getNumChannels(), start, length);
        juce::AudioBuffer<float> withSideChain (sideChainedBlock.getArrayOfWritePointers(), sideChainedBlock.getNumChannels(), length);

        for (int channel = 0; channel < loop.getNumChannels(); ++channel)
        {
            // Both halves are filled before processing, so the side-chain hears the dry loop, not
            // the pumped one.
            withSideChain.copyFrom (channel, 0, block, channel, 0, length);
            withSideChain.copyFrom (loop.getNumChannels() + channel, 0, block, channel, 0, length);
        }

        juce::MidiBuffer midi;
        // Takes the notes that fall in this block and makes their times relative to its start:
        // with a start of 1024, a note at 1100 arrives at 76.
        midi.addEvents (notes, start, length, -start);
        // Must be read before processBlock(), which moves it; the difference afterwards tells how
        // many gains were added.
        const auto writeIndexBefore = history.writeIndex;
        processor.processBlock (withSideChain, midi);

        for (int channel = 0; channel < loop.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, withSideChain, channel, 0, length);

        // Moved on only after processing, so the processor sees the position of the block's first
        // sample, beginning with 0.
        playHead.samplesElapsed += length;

        // Nothing else reads the history here, so every gain of the block is in the ring.
        const auto written = (history.writeIndex - writeIndexBefore + GainHistory::ringSize) % GainHistory::ringSize;

        // Samples without a recorded gain count as 1, which keeps one entry per loop sample, so
        // the excerpt below lines up with the audio.
        for (int i = 0; i < length; ++i)
            gains.push_back (i < written ? history.ring[(size_t) ((writeIndexBefore + i) % GainHistory::ringSize)] : 1.0f);
    }

    processor.setPlayHead (nullptr);

    const auto first = firstBeatShown * beat, length = beatsShown * beat;

    PresetRun result;
    result.name = presetFile.getFileNameWithoutExtension();
    result.input = excerpt (dry, first, length);
    result.output = excerpt (loop, first, length);
    result.gain.assign (gains.begin() + first, gains.begin() + first + length);
    result.rate = describeRate (processor);
    result.lowCut = parameterValue (processor, Parameters::lowMidParam);
    result.highCut = parameterValue (processor, Parameters::midHighParam);
    return result;
}

juce::String describeBand (const PresetRun& run)
{
    // 2500 reads "2.5 kHz", 1000 reads "1 kHz" and 120 reads "120 Hz".
    const auto hertz = [] (float f) { return f >= 1000.0f ? juce::String (f / 1000.0f, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz"
                                                          : juce::String (juce::roundToInt (f)) + " Hz"; };
    // The half hertz of tolerance lets a value that is not exactly at the end of its range still
    // count as open. The case with both ends open must be tested first, or it would be described
    // as "below".
    const auto fromBottom = run.lowCut <= 20.5f, toTop = run.highCut >= 19999.5f;

    if (fromBottom && toTop)
        return "full range";

    if (fromBottom)
        return "below " + hertz (run.highCut);

    if (toTop)
        return "above " + hertz (run.lowCut);

    return hertz (run.lowCut) + " to " + hertz (run.highCut);
}

// Each pixel column shows the lowest and highest sample it covers.
void drawWave (juce::Graphics& g, const juce::AudioBuffer<float>& audio, juce::Rectangle<float> area, float scale, juce::Colour colour)
{
    const auto numSamples = audio.getNumSamples();
    const auto columns = (int) area.getWidth();
    juce::Path wave;

    for (int x = 0; x < columns; ++x)
    {
        // The end of one column is the start of the next, so no sample is skipped or counted
        // twice: 1000 samples over 428 columns give 0 to 2, then 2 to 4. The 64-bit product can't
        // overflow with long audio.
        const auto start = (int) ((juce::int64) numSamples * x / columns);
        const auto end = (int) ((juce::int64) numSamples * (x + 1) / columns);
        auto range = audio.findMinMax (0, start, end - start);

        for (int channel = 1; channel < audio.getNumChannels(); ++channel)
            range = range.getUnionWith (audio.findMinMax (channel, start, end - start));

        // y grows downwards, so the highest sample gives the top edge. The minimum height of one
        // pixel keeps silence visible as a line.
        const auto top = area.getCentreY() - range.getEnd() * scale;
        const auto bottom = area.getCentreY() - range.getStart() * scale;
        wave.addRectangle (area.getX() + (float) x, top, 1.0f, juce::jmax (1.0f, bottom - top));
    }

    g.setColour (colour);
    g.fillPath (wave);
}

juce::Font font (const juce::Typeface::Ptr& face, float size)
{
    return juce::Font (face).withHeight (size);
}

// Paints from back to front: grid, waveforms, dashed levels, gain curve, then text. The run must
// hold at least one gain, since the sample count is a divisor and the minimum is read without a
// check.
juce::Image draw (const PresetRun& run, const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // Comes to 428 x 106 pixels, leaving 26 above for the title, 18 below for the beat labels and
    // 44 on the right for the decibels.
    const auto plot = juce::Rectangle<float> (8.0f, 26.0f, (float) width - 52.0f, (float) height - 44.0f);
    const auto numSamples = (int) run.gain.size();

    // A gain of 1 sits a little below the top, so a curve that overshoots stays visible.
    constexpr float topGain = 1.12f;
    // A gain of 1 lies at 1 / 1.12, about 89% of the plot's height; anything above 1.12 is held at
    // the top edge.
    const auto yForGain = [&] (float gain) { return plot.getBottom() - juce::jlimit (0.0f, topGain, gain) / topGain * plot.getHeight(); };
    const auto xForSample = [&] (double sample) { return plot.getX() + (float) (sample / numSamples) * plot.getWidth(); };

    // Beats and bars.
    for (int beat = 0; beat <= beatsShown; ++beat)
    {
        const auto x = xForSample ((double) beat * numSamples / beatsShown);
        const auto isBar = beat % 4 == 0;
        g.setColour (isBar ? barLine : gridLine);
        g.drawVerticalLine (juce::roundToInt (x), plot.getY(), plot.getBottom());

        if (beat < beatsShown)
        {
            g.setColour (isBar ? caption : dimCaption);
            g.setFont (font (fonts.regular, 10.0f));
            // Beat 4 is labelled "bar 2" and beat 5 is labelled "2", its place within the bar.
            g.drawText (isBar ? "bar " + juce::String (beat / 4 + 1) : juce::String (beat % 4 + 1),
                        juce::Rectangle<float> (x + 3.0f, plot.getBottom() + 2.0f, 40.0f, 12.0f), juce::Justification::centredLeft);
        }
    }

    // The loop behind: what goes in, and over it what comes out.
    const auto input = run.input.getMagnitude (0, run.input.getNumSamples());
    // Both waves share the scale taken from the input's peak, so the difference in their heights
    // is the processor's doing. The peak fills 47% of the plot on its side of the centre, and a
    // silent input avoids the division by zero.
    const auto scale = input > 0.0f ? plot.getHeight() * 0.47f / input : 1.0f;
    drawWave (g, run.input, plot, scale, inputWave);
    drawWave (g, run.output, plot, scale, outputWave.withAlpha (0.85f));

    // Unity gain, and the deepest point of the dip.
    const auto lowest = *std::min_element (run.gain.begin(), run.gain.end());
    // A gain of 0.25 reads as -12.0; the floor keeps a gain of 0 from becoming minus infinity.
    const auto lowestDecibels = juce::Decibels::gainToDecibels (lowest, -60.0f);
    g.setColour (dimCaption);
    const float dashes[] { 3.0f, 3.0f };
    g.drawDashedLine (juce::Line<float> (plot.getX(), yForGain (1.0f), plot.getRight(), yForGain (1.0f)), dashes, 2);
    g.drawDashedLine (juce::Line<float> (plot.getX(), yForGain (lowest), plot.getRight(), yForGain (lowest)), dashes, 2);
    g.setFont (font (fonts.regular, 10.0f));
    g.drawText ("0 dB", juce::Rectangle<float> (plot.getRight() + 4.0f, yForGain (1.0f) - 6.0f, 44.0f, 12.0f), juce::Justification::centredLeft);
    g.drawText (juce::String (lowestDecibels, 1).replace ("-", juce::String::fromUTF8 ("\xe2\x88\x92")) + " dB",
                juce::Rectangle<float> (plot.getRight() + 4.0f, yForGain (lowest) - 6.0f, 44.0f, 12.0f), juce::Justification::centredLeft);

    // The gain itself, four points per pixel: enough for the fastest cycles to keep
    // their tops and bottoms.
    juce::Path curve;
    const auto numPoints = 4 * (int) plot.getWidth();

    for (int i = 0; i <= numPoints; ++i)
    {
        // The last point works out at numSamples, one past the end, so it is held at the final
        // sample.
        const auto sample = juce::jmin (numSamples - 1, (int) ((juce::int64) numSamples * i / numPoints));
        const auto point = juce::Point<float> (xForSample (sample), yForGain (run.gain[(size_t) sample]));

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (gainCurve);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // What it is: name, rate and the band it works on.
    g.setColour (caption);
    g.setFont (font (fonts.bold, 14.0f));
    g.drawText (run.name, juce::Rectangle<float> (8.0f, 4.0f, (float) width - 16.0f, 18.0f), juce::Justification::centredLeft);
    g.setColour (dimCaption);
    g.setFont (font (fonts.regular, 11.0f));
    // Shares the name's rectangle but is aligned to the right, so a long name and a long
    // description would meet in the middle.
    g.drawText (run.rate + juce::String::fromUTF8 (" \xc2\xb7 ") + describeBand (run), juce::Rectangle<float> (8.0f, 4.0f, (float) width - 16.0f, 18.0f),
                juce::Justification::centredRight);

    return image;
}

// Letters and digits are kept in lower case, and any run of other characters becomes a single
// dash, with none at either end: "6 Hz (Fast)" gives "6-hz-fast.png".
juce::String pictureName (const juce::String& presetName)
{
    juce::String name;

    for (auto c : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            name += juce::String::charToString (c);
        else if (name.isNotEmpty() && ! name.endsWithChar ('-'))
            name += "-";
    }

    return name.trimCharactersAtEnd ("-") + ".png";
}

// Returns null for a file that can't be read or is empty, which main() reports.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Gives an empty string both when the option is absent and when nothing follows it, so the caller
// needs just one check.
juce::String argumentAfter (const juce::StringArray& args, const juce::String& option)
{
    const auto index = args.indexOf (option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}
} // namespace

// Exits with 2 for missing options, 1 for the first thing that fails and 0 otherwise. A failing
// preset ends the run, but pictures already written stay.
int main (int argc, char* argv[])
{
    // The processor's parameter state expects the framework's message machinery.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fontFolder = argumentAfter (args, "--fonts");
    const auto outFolder = argumentAfter (args, "--out");

    if (fontFolder.isEmpty() || outFolder.isEmpty())
    {
        std::cerr << "usage: plindo2-gallery --fonts <folder> --out <folder> PRESET...\n";
        return 2;
    }

    const Fonts fonts { loadTypeface (cwd.getChildFile (fontFolder).getChildFile ("Lato-Regular.ttf")),
                        loadTypeface (cwd.getChildFile (fontFolder).getChildFile ("Lato-Bold.ttf")) };

    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "plindo2-gallery: cannot load Lato-Regular.ttf and Lato-Bold.ttf from " << fontFolder << "\n";
        return 1;
    }

    const auto out = cwd.getChildFile (outFolder);

    // Succeeds as well when the folder already exists.
    if (out.createDirectory().failed())
    {
        std::cerr << "plindo2-gallery: cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    // Whatever isn't an option or its value is taken as a preset, so options may stand anywhere
    // among them.
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--fonts" || args[i] == "--out")
        {
            ++i;
            continue;
        }

        const auto presetFile = cwd.getChildFile (args[i]);
        const auto result = run (presetFile);

        if (! result)
        {
            std::cerr << "plindo2-gallery: cannot load " << presetFile.getFullPathName() << "\n";
            return 1;
        }

        const auto target = out.getChildFile (pictureName (result->name));
        juce::MemoryOutputStream png;

        // Encodes into memory first, so a failed encoding never touches an existing picture.
        if (! juce::PNGImageFormat().writeImageToStream (draw (*result, fonts), png) || ! target.replaceWithData (png.getData(), png.getDataSize()))
        {
            std::cerr << "plindo2-gallery: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }

        std::cout << target.getFileName() << "\n";
    }

    return 0;
}
