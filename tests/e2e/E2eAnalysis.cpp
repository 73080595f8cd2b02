// The measuring half of the end-to-end test (run_e2e.sh drives the application): it reads what
// the script recorded and photographed and says, in plain sentences, what it found.
//
//   orvane_e2e_analysis audio <recording.wav> <note>:<held seconds>...
//   orvane_e2e_analysis frame <window.png> <editor width> <editor height> <editor.png> [keyboard]
//   orvane_e2e_analysis compare <editor.png> <reference.png> <difference.png>
//   orvane_e2e_analysis held <idle editor.png> <held editor.png> <note>
//   orvane_e2e_analysis idle-cpu <pid> <seconds> <label>
//   orvane_e2e_analysis region <before.png> <after.png> <x> <y> <w> <h> same|differs <label>
//   orvane_e2e_analysis ink <editor.png> <x> <y> <w> <h> <RRGGBB> drawn|absent <label>
//
// Exit status 0 when every check holds, 1 when one fails, 2 when the input cannot be read.

#include "params/OrvaneParameters.h"
#include "support/AudioMeasure.h"
#include "support/GoldenFile.h"
#include "support/InkDistance.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace testing_support;

constexpr int passed = 0, failed = 1, unreadable = 2;

constexpr double designWidth = 1064.0, designHeight = 798.0;

// The keyboard printed on the panel picture, in pixels of the picture (twice the design unit):
// the edges of the 42 white keys, the left edges and widths of the 30 black keys.
constexpr double whiteKeyEdges[43]{216.0,  258.5,  302.5,  347.5,  391.5,  436.0,  481.5,  525.5,  569.5,
                                   614.0,  658.5,  702.0,  746.5,  792.0,  836.5,  880.0,  924.5,  968.5,
                                   1012.5, 1057.5, 1102.0, 1147.0, 1190.5, 1234.5, 1278.5, 1322.5, 1367.0,
                                   1411.5, 1456.5, 1500.5, 1544.5, 1588.0, 1631.5, 1676.0, 1721.0, 1766.5,
                                   1810.0, 1853.5, 1897.0, 1940.5, 1986.0, 2030.0, 2071.0};
constexpr double blackKeyLeft[30]{241,  291,  371,  421,  472,  551,  602,  682,  732,  783,
                                  862,  913,  993,  1043, 1094, 1172, 1224, 1303, 1353, 1403,
                                  1483, 1533, 1612, 1661, 1713, 1792, 1842, 1921, 1971, 2022};
constexpr double blackKeyWidth[30]{29, 30, 30, 30, 30, 30, 30, 30, 31, 30, 30, 30, 30, 30, 29,
                                   30, 29, 29, 30, 30, 29, 30, 30, 31, 29, 29, 30, 30, 31, 29};
constexpr int whiteInOctave[12]{0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr int blackInOctave[12]{-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
constexpr int lowestKey = 24, highestKey = 95;

// The part of a key that shows when it is held, in design units, kept 2 units inside its edges:
// a white key below the black keys (y 764 to 798), a black key over its length (y 725 to 764).
juce::Rectangle<double> keyArea (int note)
{
    const auto k = note - lowestKey, octave = k / 12, semitone = k % 12;

    if (whiteInOctave[semitone] >= 0)
    {
        const auto w = octave * 7 + whiteInOctave[semitone];
        const auto x0 = whiteKeyEdges[w] / 2.0, x1 = whiteKeyEdges[w + 1] / 2.0;
        return {x0 + 2.0, 766.0, x1 - x0 - 4.0, 30.0};
    }

    const auto b = octave * 5 + blackInOctave[semitone];
    return {blackKeyLeft[b] / 2.0 + 2.0, 727.0, blackKeyWidth[b] / 2.0 - 4.0, 35.0};
}

double designScaleOf (const juce::Image& editor)
{
    return std::min (editor.getWidth() / designWidth, editor.getHeight() / designHeight);
}

juce::Rectangle<int> toPixels (juce::Rectangle<double> design, double scale)
{
    return juce::Rectangle<double> (design.getX() * scale, design.getY() * scale, design.getWidth() * scale,
                                    design.getHeight() * scale)
        .toNearestInt();
}

double luminance (juce::Colour c)
{
    return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
}

double meanLuminance (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += luminance (image.getPixelAt (x, y));
    return area.isEmpty() ? 0.0 : sum / (area.getWidth() * area.getHeight());
}

juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0.0, g = 0.0, b = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    const auto n = std::max (1, area.getWidth() * area.getHeight());
    return juce::Colour ((juce::uint8)std::lround (r / n), (juce::uint8)std::lround (g / n),
                         (juce::uint8)std::lround (b / n));
}

juce::Image loadImage (const juce::String& path)
{
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (path));
    if (!image.isValid())
        std::printf ("cannot read the image %s\n", path.toRawUTF8());
    return image.convertedToFormat (juce::Image::RGB);
}

bool writePng (const juce::Image& image, const juce::String& path)
{
    const juce::File file (path);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

//==============================================================================
// The recording: the notes found by their level, each measured for pitch, level and its end.

constexpr double windowSeconds = 0.01;
constexpr double soundDb = -60.0;    // a window louder than this belongs to a note
constexpr double noteDb = -40.0;     // a run of sound is a note when some window reaches this
constexpr double silenceDb = -90.0;  // before the first note
constexpr double releasedDb = -60.0; // after a release
constexpr double pitchTolerance = 0.001;

// What the Init patch sounds for a key. Its only oscillator, VCO 1, stands at the footage of its
// default octave setting (4', an octave above the key); its pitch also carries the analogue
// detune the patch asks for by design: a fixed offset per voice of up to 0.05 x character
// semitones, a random walk of up to 3 x analog drift x (0.0425 x character + 0.0075) and a slow
// sine of 0.25 x analog drift x character. The test allows that detune beyond its own 0.1 %.
struct InitPitch
{
    double footage = 1.0;         // frequency multiplier of VCO 1
    double detuneSemitones = 0.0; // largest designed detune

    static InitPitch read()
    {
        constexpr double footageByOctave[6]{0.5, 1.0, 2.0, 4.0, 8.0, 0.125};
        const auto octave = juce::jlimit (0, 5, (int)defaultPlainValueOf ("vco1_oct"));
        const auto character = (double)defaultPlainValueOf ("character");
        const auto drift = (double)defaultPlainValueOf ("analog_drift");
        return {footageByOctave[octave], 0.05 * character + 3.0 * drift * (0.0425 * character + 0.0075) +
                                             (character > 0.05 ? 0.25 * drift * character : 0.0)};
    }
};
constexpr double heldLowDb = -40.0, heldHighDb = -3.0;
constexpr float fullScale = 0.999f;

struct PlayedNote
{
    int note = 0;
    double heldSeconds = 0.0;
};

struct SoundRun
{
    int start = 0, end = 0; // samples; end is one past the last loud window
    double loudestDb = -300.0;
};

int runAudio (const juce::String& path, const std::vector<PlayedNote>& played)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 2)
    {
        std::printf ("cannot read a stereo recording from %s (a recorder stopped by a signal leaves no "
                     "samples)\n",
                     path.toRawUTF8());
        return unreadable;
    }

    const auto rate = reader->sampleRate;
    const auto length = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, length);
    reader->read (&audio, 0, length, 0, true, true);
    std::printf ("recording: %.2f s at %.0f Hz\n", length / rate, rate);

    // Runs of 10 ms windows louder than -60 dBFS on either channel; runs less than 0.2 s apart
    // are one sound.
    const auto window = (int)std::lround (rate * windowSeconds);
    std::vector<SoundRun> runs;
    for (int start = 0; start + window <= length; start += window)
    {
        const auto level = std::max (decibels (rms (Samples (audio, 0).part (start, window))),
                                     decibels (rms (Samples (audio, 1).part (start, window))));
        if (level <= soundDb)
            continue;
        if (runs.empty() || start - runs.back().end > (int)(0.2 * rate))
            runs.push_back ({start, start + window, level});
        runs.back().end = start + window;
        runs.back().loudestDb = std::max (runs.back().loudestDb, level);
    }

    std::vector<SoundRun> notes;
    for (const auto& run : runs)
        if (run.loudestDb > noteDb)
            notes.push_back (run);

    if (notes.size() != played.size())
    {
        std::printf ("FAIL: %d notes played, %d found by level (louder than %.0f dBFS):", (int)played.size(),
                     (int)notes.size(), noteDb);
        for (const auto& run : notes)
            std::printf (" %.2f-%.2f s", run.start / rate, run.end / rate);
        std::printf ("\n");
        return failed;
    }

    const auto releaseMs = (double)defaultPlainValueOf ("aeg_release");
    const auto init = InitPitch::read();
    const auto tolerance = std::pow (2.0, init.detuneSemitones / 12.0) * (1.0 + pitchTolerance) - 1.0;
    std::printf (
        "Init patch: VCO 1 sounds at %.3g times the key's frequency; pitch within %.3f %% (0.1 %% beyond "
        "its designed analogue detune of up to %.4f semitones)\n",
        init.footage, tolerance * 100.0, init.detuneSemitones);
    const auto releaseAllowance = releaseMs / 1000.0 + 0.5;
    bool ok = true;

    // Before the first note: nothing but silence.
    const auto firstOnset = std::max (0, firstNonZero (Samples (audio, 0).part (notes[0].start), 0.0f));
    const auto leadIn = notes[0].start + firstOnset;
    const auto leadInPeak =
        std::max (peak (Samples (audio, 0).part (0, leadIn)), peak (Samples (audio, 1).part (0, leadIn)));
    std::printf ("before the first note: %.2f s, peak %.1f dBFS\n", leadIn / rate, decibels (leadInPeak));
    if (leadIn < (int)(0.2 * rate) || decibels (leadInPeak) >= silenceDb)
    {
        std::printf ("FAIL: the recording must open with at least 0.2 s below %.0f dBFS\n", silenceDb);
        ok = false;
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& run = notes[i];
        const auto [note, held] = played[i];
        const auto expected = 440.0 * std::pow (2.0, (note - 69) / 12.0) * init.footage;

        // The onset: the first sample of the run louder than -60 dBFS.
        const auto threshold = (float)juce::Decibels::decibelsToGain (soundDb);
        auto onset = run.start;
        for (int s = run.start; s < run.end; ++s)
            if (std::abs (audio.getSample (0, s)) > threshold ||
                std::abs (audio.getSample (1, s)) > threshold)
            {
                onset = s;
                break;
            }

        const auto middle = onset + (int)(0.25 * rate), middleLength = (int)(0.5 * rate);
        std::printf ("note %d (sounds at %.2f Hz) at %.3f s, held %.2f s:\n", note, expected, onset / rate,
                     held);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto steady = Samples (audio, channel).part (middle, middleLength);
            const auto pitch = pitchByAutocorrelation (steady, rate, expected / 3.0, expected * 3.0);
            const auto deviation = pitch / expected - 1.0;
            const auto level = decibels (rms (steady));
            const auto loudest = peak (Samples (audio, channel).part (run.start, run.end - run.start));
            const bool pitchOk = std::abs (deviation) <= tolerance;
            const bool levelOk = level > heldLowDb && level < heldHighDb;
            const bool peakOk = loudest < fullScale;
            std::printf ("  %s: pitch %.3f Hz (%+.4f %%)%s, level %.1f dBFS%s, peak %.2f dBFS%s\n",
                         channel == 0 ? "left " : "right", pitch, deviation * 100.0,
                         pitchOk ? "" : " FAIL: out of tune", level,
                         levelOk ? "" : " FAIL: outside -40 to -3 dBFS", decibels (loudest),
                         peakOk ? "" : " FAIL: at full scale");
            ok = ok && pitchOk && levelOk && peakOk;
        }

        // After the release: below -60 dBFS from the release time plus 0.5 s on, up to the next
        // note or the end of the recording.
        const auto quietFrom = onset + (int)((held + releaseAllowance) * rate);
        const auto quietTo = i + 1 < notes.size() ? notes[i + 1].start : length;
        double loudestAfter = -300.0;
        for (int s = quietFrom; s + window <= quietTo; s += window)
            loudestAfter = std::max ({loudestAfter, decibels (rms (Samples (audio, 0).part (s, window))),
                                      decibels (rms (Samples (audio, 1).part (s, window)))});
        const bool endOk = quietTo - quietFrom >= window && loudestAfter < releasedDb;
        std::printf ("  ends: sound until %.3f s; from %.3f s (release %.1f ms + 0.5 s after the key's "
                     "release) the loudest 10 ms reads %.1f dBFS%s\n",
                     run.end / rate, quietFrom / rate, releaseMs, loudestAfter,
                     endOk ? "" : " FAIL: the note does not end (or the next one follows too soon)");
        ok = ok && endOk;
    }

    return ok ? passed : failed;
}

//==============================================================================
// A screenshot of the window: where the editor lies in it, its size, and the editor cut out.

// JUCE's window frame and title bar are grey-blue; the editor's edges (wood, the dark top bar,
// the keys or the step screen's cover) are not.
bool isFrame (juce::Colour c)
{
    return c.getBlue() >= c.getRed() + 8 && c.getBlue() >= c.getGreen();
}

int runFrame (const juce::String& windowPath, int editorWidth, int editorHeight,
              const juce::String& editorPath, bool keyboardShown)
{
    const auto window = loadImage (windowPath);
    if (!window.isValid())
        return unreadable;

    // JUCE's own title bar lies at the top, equal borders on the other sides.
    const auto border = (window.getWidth() - editorWidth) / 2;
    const juce::Rectangle<int> expected (border, window.getHeight() - border - editorHeight, editorWidth,
                                         editorHeight);
    std::printf ("window %d x %d: editor expected at (%d, %d), %d x %d\n", window.getWidth(),
                 window.getHeight(), expected.getX(), expected.getY(), editorWidth, editorHeight);
    if (border < 0 || expected.getY() < border)
    {
        std::printf ("FAIL: the window is smaller than the editor\n");
        return failed;
    }

    // The editor's extent as the screenshot shows it: from the frame inwards along the middle row
    // and along a column clear of the title bar's buttons and caption.
    const auto row = expected.getCentreY(), column = expected.getX() + editorWidth * 3 / 10;
    int left = 0, right = window.getWidth() - 1, top = 0, bottom = window.getHeight() - 1;
    while (left < right && isFrame (window.getPixelAt (left, row)))
        ++left;
    while (right > left && isFrame (window.getPixelAt (right, row)))
        --right;
    while (top < bottom && isFrame (window.getPixelAt (column, top)))
        ++top;
    while (bottom > top && isFrame (window.getPixelAt (column, bottom)))
        --bottom;
    const juce::Rectangle<int> measured (left, top, right - left + 1, bottom - top + 1);
    std::printf ("editor seen at (%d, %d), %d x %d\n", measured.getX(), measured.getY(), measured.getWidth(),
                 measured.getHeight());

    bool ok = true;
    if (measured != expected)
    {
        std::printf ("FAIL: the editor does not have the expected place and size\n");
        ok = false;
    }

    const auto editor = window.getClippedImage (expected).createCopy().convertedToFormat (juce::Image::RGB);

    // The landmark: the printed keyboard where the layout puts it (dark black keys, light white
    // keys at both ends and in the middle).
    if (keyboardShown)
    {
        const auto scale = designScaleOf (editor);
        for (const auto note : {25, 60, 61, 94, 24, 95})
        {
            const auto centre = toPixels (keyArea (note), scale).getCentre();
            const auto level = luminance (editor.getPixelAt (centre.x, centre.y));
            const bool black = whiteInOctave[(note - lowestKey) % 12] < 0;
            if (black ? level > 80.0 : level < 170.0)
            {
                std::printf (
                    "FAIL: landmark: the %s key of note %d at (%d, %d) of the editor has luminance %.0f\n",
                    black ? "black" : "white", note, centre.x, centre.y, level);
                ok = false;
            }
        }
    }

    if (!writePng (editor, editorPath))
    {
        std::printf ("cannot write %s\n", editorPath.toRawUTF8());
        return unreadable;
    }
    return ok ? passed : failed;
}

//==============================================================================
// Comparison with a committed reference.

constexpr int levelTolerance = 16;       // per channel
constexpr double pixelTolerance = 0.005; // share of the pixels allowed beyond it

int runCompare (const juce::String& actualPath, const juce::String& referencePath,
                const juce::String& differencePath)
{
    const auto actual = loadImage (actualPath);
    if (!actual.isValid())
        return unreadable;

    if (goldenUpdateRequested())
    {
        if (!writePng (actual, referencePath))
            return unreadable;
        std::printf ("%s regenerated (%s=1): review it before committing\n", referencePath.toRawUTF8(),
                     goldenUpdateSwitch);
        return passed;
    }

    const auto reference = loadImage (referencePath);
    if (!reference.isValid())
    {
        std::printf ("FAIL: no reference %s; run with %s=1 to write it\n", referencePath.toRawUTF8(),
                     goldenUpdateSwitch);
        return failed;
    }
    if (reference.getBounds() != actual.getBounds())
    {
        std::printf ("FAIL: %d x %d against a reference of %d x %d\n", actual.getWidth(), actual.getHeight(),
                     reference.getWidth(), reference.getHeight());
        return failed;
    }

    juce::Image difference (juce::Image::RGB, actual.getWidth(), actual.getHeight(), true);
    int differing = 0, largest = 0;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            const auto distance =
                std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue())});
            largest = std::max (largest, distance);
            if (distance > levelTolerance)
            {
                ++differing;
                difference.setPixelAt (
                    x, y, juce::Colours::red.withBrightness (0.4f + std::min (0.6f, distance / 160.0f)));
            }
            else
            {
                difference.setPixelAt (x, y, juce::Colour::greyLevel (luminance (a) / 255.0f * 0.3f));
            }
        }

    const auto share = differing / (double)(actual.getWidth() * actual.getHeight());
    std::printf (
        "%.3f %% of the pixels differ by more than %d levels (at most %.1f %% may), the most by %d\n",
        share * 100.0, levelTolerance, pixelTolerance * 100.0, largest);
    if (share <= pixelTolerance)
        return passed;

    writePng (difference, differencePath);
    std::printf ("FAIL: differs from %s; difference image %s. If the change is intended, run the test with "
                 "%s=1 and review the new image before committing.\n",
                 referencePath.toRawUTF8(), differencePath.toRawUTF8(), goldenUpdateSwitch);
    return failed;
}

//==============================================================================
// The held key and the output meter, by comparison with the idle screenshot.

constexpr double heldDarkerBy = 12.0;   // mean luminance of the held key's area, in levels
constexpr double otherKeysWithin = 3.0; // any other key's change

int runHeld (const juce::String& idlePath, const juce::String& heldPath, int heldNote)
{
    const auto idle = loadImage (idlePath), held = loadImage (heldPath);
    if (!idle.isValid() || !held.isValid())
        return unreadable;
    if (idle.getBounds() != held.getBounds())
    {
        std::printf ("FAIL: screenshots of different sizes\n");
        return failed;
    }

    const auto scale = designScaleOf (held);
    bool ok = true;
    std::vector<int> changedKeys;

    for (int note = lowestKey; note <= highestKey; ++note)
    {
        const auto area = toPixels (keyArea (note), scale);
        const auto darker = meanLuminance (idle, area) - meanLuminance (held, area);
        if (note == heldNote)
        {
            std::printf ("held key %d: %.1f levels darker than at rest (at least %.0f)\n", note, darker,
                         heldDarkerBy);
            if (darker < heldDarkerBy)
            {
                std::printf ("FAIL: the held key is not shaded. The editor's rendered overlay draws the held "
                             "keys (the on-screen keyboard itself is transparent); a build without that "
                             "drawing shades no key.\n");
                ok = false;
            }
        }
        else if (std::abs (darker) > otherKeysWithin)
        {
            changedKeys.push_back (note);
            std::printf ("FAIL: key %d changed by %.1f levels while only key %d is held\n", note, darker,
                         heldNote);
            ok = false;
        }
    }
    if (changedKeys.empty())
        std::printf ("no other key changed by more than %.0f levels\n", otherKeysWithin);

    // The output meter's first segment (design 676.5, 15, 2.6 x 13): green 0xFF7FC356 when lit,
    // the same at alpha 0x21 over the dark top bar when not.
    const auto segment = toPixels ({677.0, 17.0, 1.6, 9.0}, scale);
    const auto atRest = meanColour (idle, segment), playing = meanColour (held, segment);
    const auto lit = [] (juce::Colour c) { return c.getGreen() >= 150 && c.getGreen() >= c.getRed() + 40; };
    std::printf ("meter's first segment: %s at rest, %s while the note sounds\n",
                 atRest.toDisplayString (false).toRawUTF8(), playing.toDisplayString (false).toRawUTF8());
    if (lit (atRest))
    {
        std::printf ("FAIL: the meter is lit before any sound\n");
        ok = false;
    }
    if (!lit (playing))
    {
        std::printf ("FAIL: the meter's first segment is not lit while a note sounds. The editor's rendered "
                     "overlay draws the meter from the output level that its refresh tick smooths; a build "
                     "without either lights no segment.\n");
        ok = false;
    }
    return ok ? passed : failed;
}

//==============================================================================
// Processor time of a resting application, from procfs.

struct ThreadTimes
{
    juce::String name;
    long long ticks = 0;    // user + system
    long long switches = 0; // context switches: how often it ran
    bool realtime = false;
};

std::map<int, ThreadTimes> readThreads (int pid)
{
    std::map<int, ThreadTimes> threads;
    for (const auto& entry : juce::RangedDirectoryIterator (
             juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto close = stat.lastIndexOfChar (')');
        if (close < 0)
            continue;
        // After the name: state, then fields 4 onwards; utime and stime are fields 14 and 15,
        // the scheduling policy field 41.
        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 2), " ", "");
        if (fields.size() < 39)
            continue;
        ThreadTimes t;
        t.name = stat.substring (stat.indexOfChar ('(') + 1, close);
        t.ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        t.realtime = fields[38].getIntValue() != 0;
        for (const auto& line :
             juce::StringArray::fromLines (entry.getFile().getChildFile ("status").loadFileAsString()))
            if (line.contains ("ctxt_switches:"))
                t.switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        threads[entry.getFile().getFileName().getIntValue()] = t;
    }
    return threads;
}

int runIdleCpu (int pid, double seconds, const juce::String& label)
{
    const auto ticksPerSecond = (double)sysconf (_SC_CLK_TCK);
    const auto before = readThreads (pid);
    if (before.empty())
    {
        std::printf ("cannot read the threads of process %d\n", pid);
        return unreadable;
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto after = readThreads (pid);
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    const auto share = [&] (long long ticks) { return 100.0 * ticks / ticksPerSecond / elapsed; };
    long long whole = 0, message = 0, audio = 0, rest = 0;
    juce::StringArray restNames, perThread;
    for (const auto& [tid, now] : after)
    {
        const auto was = before.count (tid) ? before.at (tid).ticks : 0;
        const auto used = now.ticks - was;
        const auto wakes = now.switches - (before.count (tid) ? before.at (tid).switches : 0);
        whole += used;
        if (used > 0 || wakes > 0)
            perThread.add (juce::String (tid) + " \"" + now.name + "\"" +
                           (now.realtime ? " (real-time)" : "") + " " + juce::String (share (used), 2) +
                           " %, " + juce::String (juce::roundToInt (wakes / elapsed)) + " runs/s");
        if (tid == pid)
            message += used;
        else if (now.realtime)
            audio += used;
        else
        {
            rest += used;
            restNames.addIfNotAlreadyThere (now.name);
        }
    }

    juce::String rss = "unknown";
    for (const auto& line : juce::StringArray::fromLines (
             juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString()))
        if (line.startsWith ("VmRSS:"))
            rss = line.fromFirstOccurrenceOf (":", false, false).trim();

    std::printf ("idle CPU, %s, over %.1f s: %.2f %% of one core (main, the message thread, %.2f %%; "
                 "real-time, the audio callback, %.2f %%; "
                 "the rest %.2f %%: %s); resident memory %s\n",
                 label.toRawUTF8(), elapsed, share (whole), share (message), share (audio), share (rest),
                 restNames.joinIntoString (", ").toRawUTF8(), rss.toRawUTF8());
    std::printf ("  threads that ran: %s\n", perThread.joinIntoString ("; ").toRawUTF8());
    auto load = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    load.removeRange (3, load.size());
    std::printf ("  the machine's load average at the end (1, 5 and 15 minutes): %s\n",
                 load.joinIntoString (", ").toRawUTF8());
    return passed;
}

//==============================================================================
// One part of two screenshots of the editor (design units): unchanged, or changed. An overlay
// shown over it, a control's new look, a caption rewritten. Same: at most 0.5 % of its pixels
// differ by more than 16 levels; differs: at least 20 pixels do.

constexpr int regionChangedPixels = 20;

int runRegion (const juce::String& beforePath, const juce::String& afterPath, juce::Rectangle<double> design,
               bool expectSame, const juce::String& label)
{
    const auto before = loadImage (beforePath), after = loadImage (afterPath);
    if (!before.isValid() || !after.isValid() || before.getBounds() != after.getBounds())
        return unreadable;

    const auto area = toPixels (design, designScaleOf (after)).getIntersection (after.getBounds());
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
            if (std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue())}) > levelTolerance)
                ++differing;
        }
    const auto size = std::max (1, area.getWidth() * area.getHeight());
    const bool ok = expectSame ? differing <= size * pixelTolerance : differing >= regionChangedPixels;
    std::printf ("%s%s: %d of %d pixels changed in %s (%s)\n", ok ? "" : "FAIL: ", label.toRawUTF8(), differing,
                 size, area.toString().toRawUTF8(), expectSame ? "expected unchanged" : "expected changed");
    return ok ? passed : failed;
}

// A colour drawn (some pixel within 40 levels of it) or absent (none within 20) in a part of the
// editor (design units): a caption's colour, a lamp's face.
int runInk (const juce::String& path, juce::Rectangle<double> design, juce::Colour ink, bool expectDrawn,
            const juce::String& label)
{
    const auto image = loadImage (path);
    if (!image.isValid())
        return unreadable;

    const auto area = toPixels (design, designScaleOf (image)).getIntersection (image.getBounds());
    const auto best = inkDistance (image, area, ink);
    const bool ok = expectDrawn ? best <= 40 : best >= 20;
    std::printf ("%s%s: the closest pixel to %s in %s is %d levels off (%s)\n", ok ? "" : "FAIL: ",
                 label.toRawUTF8(), ink.toDisplayString (false).toRawUTF8(), area.toString().toRawUTF8(), best,
                 expectDrawn ? "expected drawn" : "expected absent");
    return ok ? passed : failed;
}

int usage()
{
    std::printf ("usage: orvane_e2e_analysis audio <wav> <note>:<held s>... | frame <window.png> <w> <h> "
                 "<editor.png> [keyboard] | compare <png> <reference.png> <difference.png> | held <idle.png> "
                 "<held.png> <note> | idle-cpu <pid> <seconds> <label> | region <a.png> <b.png> <x> <y> <w> <h> "
                 "same|differs <label> | ink <png> <x> <y> <w> <h> <RRGGBB> drawn|absent <label>\n");
    return unreadable;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int result = -1;
    if (args[0] == "audio" && args.size() >= 3)
    {
        std::vector<PlayedNote> played;
        for (int i = 2; i < args.size(); ++i)
            played.push_back ({args[i].upToFirstOccurrenceOf (":", false, false).getIntValue(),
                               args[i].fromFirstOccurrenceOf (":", false, false).getDoubleValue()});
        result = runAudio (args[1], played);
    }
    else if (args[0] == "frame" && (args.size() == 5 || args.size() == 6))
        result =
            runFrame (args[1], args[2].getIntValue(), args[3].getIntValue(), args[4], args[5] == "keyboard");
    else if (args[0] == "compare" && args.size() == 4)
        result = runCompare (args[1], args[2], args[3]);
    else if (args[0] == "held" && args.size() == 4)
        result = runHeld (args[1], args[2], args[3].getIntValue());
    else if (args[0] == "idle-cpu" && args.size() == 4)
        result = runIdleCpu (args[1].getIntValue(), args[2].getDoubleValue(), args[3]);
    else if (args[0] == "region" && args.size() == 9 && (args[7] == "same" || args[7] == "differs"))
        result = runRegion (args[1], args[2],
                            {args[3].getDoubleValue(), args[4].getDoubleValue(), args[5].getDoubleValue(),
                             args[6].getDoubleValue()},
                            args[7] == "same", args[8]);
    else if (args[0] == "ink" && args.size() == 9 && (args[7] == "drawn" || args[7] == "absent"))
        result = runInk (args[1],
                         {args[2].getDoubleValue(), args[3].getDoubleValue(), args[4].getDoubleValue(),
                          args[5].getDoubleValue()},
                         juce::Colour ((juce::uint32)(0xFF000000u | (juce::uint32)args[6].getHexValue32())),
                         args[7] == "drawn", args[8]);
    else
        result = usage();

    std::fflush (stdout);
    return result;
}
