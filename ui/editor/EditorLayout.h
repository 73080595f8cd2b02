#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The front panel's geometry in design units (1064 x 798, x to the right, y downwards): every
// position the editor's layout sets, the keyboard art and the look constants the panel art must
// agree with. The editor's resized(), its layout test and the panel-image generator all read this
// one table, so the picture and the controls over it cannot drift apart.
namespace EditorLayout
{
struct Box
{
    int x, y, w, h;

    constexpr int right() const noexcept { return x + w; }
    constexpr int bottom() const noexcept { return y + h; }
    constexpr Box withY (int newY) const noexcept { return {x, newY, w, h}; }
    juce::Rectangle<int> rect() const noexcept { return {x, y, w, h}; }
    juce::Rectangle<float> rectF() const noexcept { return rect().toFloat(); }
};

constexpr int designWidth = 1064;
constexpr int designHeight = 798;

// The window's limits and its fixed 4:3 aspect.
constexpr int minWidth = 851, minHeight = 638, maxWidth = 1383, maxHeight = 1037;
constexpr int cornerSize = 10; // the resizable corner, in window pixels

//==============================================================================================
// Top bar

constexpr Box volKnob{974, 4, 58, 38};
constexpr Box tuneKnob{924, 4, 58, 38};
// Inside a top knob: its slider and its name label, the label nudged left by a fraction.
constexpr Box topKnobSlider{11, 0, 36, 26};
constexpr Box topKnobLabel{3, 27, 58, 8};
constexpr float topKnobLabelFont = 7.2f;
constexpr float topKnobLabelShift = -0.5f;
constexpr float tuneKnobLabelShift = -0.8f;

constexpr Box voicesLabel{852, 12, 76, 20};
constexpr Box panicButton{808, 13, 42, 18};
constexpr Box redoButton{768, 13, 36, 18};
constexpr Box undoButton{728, 13, 36, 18};
constexpr Box loadButton{392, 13, 36, 18};
constexpr Box prevPresetButton{430, 13, 18, 18};
constexpr Box presetNameLabel{450, 13, 130, 18};
constexpr Box nextPresetButton{582, 13, 18, 18};
constexpr Box saveButton{602, 13, 36, 18};
constexpr Box initButton{640, 13, 28, 18};
constexpr Box transposeLabel{33, 15, 16, 12};
constexpr Box transposeBox{52, 14, 21, 16};
constexpr Box bendRangeLabel{86, 15, 27, 12};
constexpr Box bendRangeBox{117, 14, 21, 16};
constexpr Box modDestLabel{150, 14, 24, 12};
constexpr Box modDestPicker{179, 12, 60, 18};
constexpr Box mtxButton{252, 12, 40, 18};
constexpr std::array<int, 4> layerTabX{301, 318, 335, 352};
constexpr int layerTabY = 12, layerTabW = 16, layerTabH = 18;
constexpr Box layersButton{371, 12, 16, 18};

// The output meter the overlay draws: ten segments from x 676.5, 3.6 apart, each 2.6 x 13 at y 15.
constexpr int meterSegments = 10;
constexpr float meterX = 676.5f, meterY = 15.0f, meterPitch = 3.6f, meterSegmentW = 2.6f, meterH = 13.0f;
constexpr float meterW = meterPitch * (float)(meterSegments - 1) + meterSegmentW;

// The strip the top bar occupies in the art.
constexpr int topBarHeight = 47;

//==============================================================================================
// Sections, the update area and the dark display

// "VCO + MIXER", "MODULATION / FILTER", "ENVELOPE / LFO".
constexpr std::array<Box, 3> sectionHeaders{{{28, 49, 378, 530}, {408, 49, 356, 530}, {766, 49, 270, 530}}};
constexpr Box updateHitArea{938, 52, 90, 13};
// The notice that no audio device plays, in the right part of the "VCO + MIXER" header band, the
// band nearest the window's Options button.
constexpr Box noAudioNotice{124, 52, 276, 13};
constexpr Box darkArea{28, 579, 1008, 142};
constexpr Box darkAreaEdit{28, 579, 1008, 219}; // with EDIT on: down to the bottom edge

//==============================================================================================
// Oscillators, rows at y = r, with the offsets inside a row

constexpr std::array<int, 3> vcoRowY{80, 208, 337};
constexpr Box vcoTitle{41, 0, 38, 14};
constexpr Box vcoOn{92, 0, 26, 14};
constexpr Box vcoWave{124, -1, 116, 16};
constexpr Box vcoPw{43, 25, 52, 62};
constexpr Box vcoTune{102, 25, 52, 62};
constexpr Box vcoShape{161, 25, 52, 62};
constexpr Box vcoLevel{220, 25, 52, 62};
constexpr Box vcoOct{283, 25, 52, 62};
constexpr Box oscSyncButton{246, 79, 36, 16};

constexpr Box inRow (Box b, int rowY) noexcept
{
    return {b.x, rowY + b.y, b.w, b.h};
}

//==============================================================================================
// Mixer sources

constexpr Box subTitleLabel{41, 462, 26, 13};
constexpr Box subOnButton{67, 464, 24, 13};
constexpr Box subLevelKnob{41, 486, 52, 62};
constexpr Box noiseTitleLabel{101, 462, 34, 13};
constexpr Box noiseTypePicker{137, 464, 44, 13};
constexpr Box noiseLevelKnob{101, 486, 52, 62};
constexpr Box noisePitchLabel{183, 463, 18, 13};
constexpr Box noisePitchBox{203, 464, 24, 13};
constexpr Box noiseTrackLabel{230, 463, 20, 13};
constexpr Box noiseTrackBox{252, 464, 24, 13};

//==============================================================================================
// Modulation and filter column

constexpr Box characterKnob{491, 229, 190, 201};
constexpr Box characterLabel{0, 0, 190, 12};    // inside the knob
constexpr Box characterSlider{0, 23, 190, 178}; // inside the knob
constexpr std::array<int, 5> columnX{413, 482, 551, 620, 689};
constexpr int fmRowY = 84, egRowY = 160, filterRowY = 501;
constexpr int columnKnobW = 69, columnKnobH = 62, egKnobH = 48;
constexpr Box ringOnButton{630, 168, 48, 16};

constexpr Box fmKnob (int i) noexcept
{
    return {columnX[(size_t)i], fmRowY, columnKnobW, columnKnobH};
}
constexpr Box egKnob (int i) noexcept
{
    return {columnX[(size_t)i], egRowY, columnKnobW, egKnobH};
}
constexpr Box filterKnob (int i) noexcept
{
    return {columnX[(size_t)i], filterRowY, columnKnobW, columnKnobH};
}

//==============================================================================================
// Envelopes (FILTER EG, AMP EG, MOD EG) and LFOs

constexpr std::array<int, 3> envRowY{80, 191, 305};
constexpr Box envTitle{770, 0, 76, 13};
constexpr std::array<int, 4> envFaderX{820, 868, 916, 964};
constexpr int envFaderDy = 11, envFaderW = 34, envFaderH = 94;
constexpr int faderLabelStrip = 11; // the name strip above a fader's slider

constexpr Box envFader (int env, int stage) noexcept
{
    return {envFaderX[(size_t)stage], envRowY[(size_t)env] + envFaderDy, envFaderW, envFaderH};
}

constexpr std::array<int, 2> lfoRowY{413, 493};
constexpr Box lfoTitle{770, 0, 42, 13};
constexpr std::array<int, 3> lfoKnobX{778, 839, 900};
constexpr int lfoKnobDy = 14, lfoKnobW = 54, lfoKnobH = 64;
constexpr Box lfoNote{970, 13, 52, 15};
constexpr Box lfoSync{970, 32, 52, 15};
constexpr Box lfoWave{970, 54, 52, 16};

constexpr Box lfoKnob (int lfo, int i) noexcept
{
    return {lfoKnobX[(size_t)i], lfoRowY[(size_t)lfo] + lfoKnobDy, lfoKnobW, lfoKnobH};
}

//==============================================================================================
// Performance row

constexpr Box voiceModeLabel{39, 600, 36, 16};
constexpr Box voiceModeSelector{77, 598, 188, 22};
constexpr Box unisonVoicesLabel{273, 597, 30, 10};
constexpr Box unisonVoicesBox{273, 607, 30, 12};
constexpr Box detuneKnob{307, 596, 40, 34};
constexpr Box spreadKnob{349, 596, 40, 34};
constexpr Box glideToggle{397, 599, 48, 20};
constexpr Box glideTimeKnob{449, 596, 40, 34};
constexpr Box glideModeSelector{493, 599, 58, 20};
constexpr Box velocityToggle{555, 599, 38, 20};
constexpr Box aftertouchToggle{595, 599, 36, 20};
constexpr Box bpmLabel{639, 602, 24, 14};
constexpr Box bpmBox{665, 600, 48, 18};
constexpr Box tapButton{715, 599, 28, 20};
constexpr Box arpOnToggle{753, 599, 30, 20};
constexpr Box arpEditToggle{785, 599, 34, 20};
constexpr Box arpPatternPicker{821, 599, 44, 20};
constexpr Box arpRatePicker{867, 599, 46, 20};
constexpr Box arpOctavePicker{915, 599, 40, 20};
constexpr Box arpLatchToggle{957, 599, 40, 20};
// STEP ARP spans from its x to the LATCH toggle's right edge, whatever that toggle's width.
constexpr int stepArpX = 753, stepArpY = 588, stepArpH = 10;

//==============================================================================================
// Effect tabs and the page row

constexpr int fxTabX = 39, fxTabY = 629, fxTabPitch = 123, fxTabHeight = 20;
constexpr Box masterButton{900, 629, 121, 20};
// The master effects panel: its page row and its frame's x and width (tabs as the effect tabs).
constexpr int masterPanelPageX = 39, masterPanelPageY = 656, masterPanelBoxX = 31, masterPanelBoxWidth = 1002;
constexpr Box fxPageOnToggle{39, 676, 36, 20};
constexpr int fxPageFirstX = 81; // after the ON toggle and a 6-unit gap
constexpr int fxKnobY = 659, fxKnobW = 52, fxKnobH = 62, fxKnobStep = 54;
constexpr int fxPickerY = 676, fxPickerW = 72, fxPickerH = 20, fxPickerStep = 76;
constexpr int fxToggleY = 676, fxToggleW = 56, fxToggleH = 20, fxToggleStep = 60;

//==============================================================================================
// The step screen, placed only while EDIT is on

constexpr Box stepGrid{39, 632, 986, 108};
constexpr Box patternSectionLabel{39, 744, 190, 12};
constexpr Box cycleLabel{39, 764, 36, 14};
constexpr Box cycleSlider{77, 762, 94, 18};
constexpr Box randomizeStepsButton{174, 761, 28, 20};
constexpr Box clearStepsButton{205, 761, 28, 20};
constexpr Box timingSectionLabel{245, 744, 112, 12};
constexpr Box arpNoteLengthKnob{245, 756, 54, 38};
constexpr Box arpLengthRandomKnob{302, 756, 54, 38};
constexpr Box velocitySectionLabel{368, 744, 270, 12};
constexpr Box arpVelocityRangeKnob{368, 756, 54, 38};
constexpr Box arpVelocityBaseKnob{425, 756, 54, 38};
constexpr Box arpVelocityAmountKnob{482, 756, 54, 38};
constexpr Box arpVelocityModeLabel{543, 757, 84, 9};
constexpr Box arpVelocityModePicker{543, 767, 84, 16};
constexpr Box latchSectionLabel{639, 744, 110, 12};
constexpr Box arpLatchModeLabel{639, 757, 84, 9};
constexpr Box arpLatchModePicker{639, 767, 84, 16};

//==============================================================================================
// Wheels and keyboard

constexpr Box pitchWheelLabel{36, 727, 32, 14};
constexpr Box pitchWheel{44, 741, 16, 50};
constexpr Box modWheelLabel{68, 727, 32, 14};
constexpr Box modWheel{76, 741, 16, 50};
constexpr Box keyboard{108, 725, 928, 73};
constexpr int whiteKeyCount = 42;
constexpr float keyboardKeyWidth = 928.0f / (float)whiteKeyCount; // 22.095238

// The keyboard art, in pixels of the panel image (twice the design unit).
namespace kbArt
{
// The edges of the 42 white keys: white key w spans from entry w to entry w + 1.
constexpr std::array<float, 43> kWhiteX{
    216.0f,  258.5f,  302.5f,  347.5f,  391.5f,  436.0f,  481.5f,  525.5f,  569.5f,  614.0f,  658.5f,
    702.0f,  746.5f,  792.0f,  836.5f,  880.0f,  924.5f,  968.5f,  1012.5f, 1057.5f, 1102.0f, 1147.0f,
    1190.5f, 1234.5f, 1278.5f, 1322.5f, 1367.0f, 1411.5f, 1456.5f, 1500.5f, 1544.5f, 1588.0f, 1631.5f,
    1676.0f, 1721.0f, 1766.5f, 1810.0f, 1853.5f, 1897.0f, 1940.5f, 1986.0f, 2030.0f, 2071.0f};
// The left edges and widths of the 30 black keys.
constexpr std::array<int, 30> kBlackX{241,  291,  371,  421,  472,  551,  602,  682,  732,  783,
                                      862,  913,  993,  1043, 1094, 1172, 1224, 1303, 1353, 1403,
                                      1483, 1533, 1612, 1661, 1713, 1792, 1842, 1921, 1971, 2022};
constexpr std::array<int, 30> kBlackW{29, 30, 30, 30, 30, 30, 30, 30, 31, 30, 30, 30, 30, 30, 29,
                                      30, 29, 29, 30, 30, 29, 30, 30, 31, 29, 29, 30, 30, 31, 29};
constexpr float keysTop = 725.0f, blackKeysBottom = 764.0f, keysBottom = 798.0f; // design units
// For each semitone from C: the index of its white key within the octave (-1 for a black key),
// and the index of its black key within the octave (-1 for a white key).
constexpr std::array<int, 12> kWhiteInOctave{0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr std::array<int, 12> kBlackInOctave{-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
// A semitone is white when its bit is set: 0, 2, 4, 5, 7, 9 and 11.
constexpr int kWhiteMask = 0xAB5;
} // namespace kbArt

//==============================================================================================
// Knobs whose bodies are panel art: the look-and-feel draws only their indicator, turning around
// the slider area's centre shifted by the indicator offset. The art puts each body there.

enum class KnobKind
{
    panel,     // a name strip of 12 over the slider, the knob area inset by 10
    column,    // the same, in the modulation and filter column
    top,       // VOL and TUNE: slider at topKnobSlider
    character, // the large ring knob
};

struct ArtKnob
{
    Box bounds;
    KnobKind kind;
    float indicatorX, indicatorY; // the knob's indicator offset
};

// The point the indicator of a panel-art knob turns around, in design units, and the radius the
// look-and-feel gives the knob. Mirrors the look-and-feel's geometry: the slider area inset by
// 10 (14 for the character knob), its centre, then the indicator's pivot shift and the offset.
struct KnobPivot
{
    float x, y, radius;
};

inline KnobPivot knobPivot (const ArtKnob& k) noexcept
{
    Box slider{};
    int margin = 10;
    if (k.kind == KnobKind::top)
        slider = {k.bounds.x + topKnobSlider.x, k.bounds.y + topKnobSlider.y, topKnobSlider.w,
                  topKnobSlider.h};
    else if (k.kind == KnobKind::character)
    {
        slider = {k.bounds.x + characterSlider.x, k.bounds.y + characterSlider.y, characterSlider.w,
                  characterSlider.h};
        margin = 14;
    }
    else
    {
        const int strip = k.bounds.h >= 60 ? 12 : (k.bounds.h >= 24 ? 10 : 0);
        slider = {k.bounds.x, k.bounds.y + strip, k.bounds.w, k.bounds.h - strip};
    }

    const bool tallOrCharacter = slider.h >= 40 || k.kind == KnobKind::character;
    float ax, ay, aw, ah;
    if (tallOrCharacter)
    {
        ax = (float)(slider.x + margin), ay = (float)(slider.y + margin);
        aw = (float)juce::jmax (0, slider.w - 2 * margin), ah = (float)juce::jmax (0, slider.h - 2 * margin);
    }
    else
    {
        ax = (float)slider.x + 2.0f, ay = (float)slider.y + 2.0f;
        aw = (float)juce::jmax (0, slider.w - 4), ah = (float)juce::jmax (0, slider.h - 8);
    }
    const float radius = juce::jmin (aw, ah) / 2.0f;
    const float shiftX = k.kind == KnobKind::character ? -1.0f : -2.2f;
    const float shiftY = k.kind == KnobKind::character ? 0.0f : -0.6f;
    return {ax + aw / 2.0f + shiftX + k.indicatorX, ay + ah / 2.0f + shiftY + k.indicatorY, radius};
}

// The indicator offsets of the panel-art knobs ("renderedIndicatorOffsetX"/"Y" on their
// sliders). VCO rows: PW, TUNE, SHAPE, LEVEL, OCT.
constexpr std::array<std::array<float, 5>, 3> vcoIndicatorX{
    {{-1.0f, 0.3f, 0.4f, 1.2f, 1.2f}, {-1.0f, -0.2f, 0.4f, 1.3f, 1.2f}, {-1.2f, 0.3f, 0.8f, 0.7f, 1.2f}}};
constexpr float subLevelIndicatorX = -0.9f, noiseLevelIndicatorX = 0.0f;
// 2>1, 3>1, 3>2, ring LEVEL, PWM; EG>FRQ, EG>PW, O2>FRQ; CUTOFF, RESO, AMOUNT, DRIVE, VEL.
constexpr std::array<float, 5> fmRowIndicatorX{1.4f, 1.8f, 3.3f, 2.5f, 2.3f};
constexpr std::array<float, 3> egRowIndicatorX{2.0f, 2.0f, 3.0f};
constexpr std::array<float, 5> filterRowIndicatorX{2.3f, 2.8f, 2.2f, 3.2f, 3.5f};
// LFO rows: RATE, DEPTH, DELAY.
constexpr std::array<std::array<float, 3>, 2> lfoIndicatorX{{{3.5f, 4.4f, 5.7f}, {3.7f, 4.1f, 5.2f}}};
constexpr float volIndicatorX = 4.3f, tuneIndicatorX = 4.0f, topIndicatorY = 6.7f;

// Every panel-art knob: the three VCO rows (PW, TUNE, SHAPE, LEVEL, OCT), SUB and NOISE LEVEL,
// the column's three rows, the character knob, the LFO knobs, TUNE and VOL.
inline std::vector<ArtKnob> artKnobs()
{
    std::vector<ArtKnob> knobs;
    const Box vcoKnobs[] = {vcoPw, vcoTune, vcoShape, vcoLevel, vcoOct};
    for (size_t row = 0; row < 3; ++row)
        for (size_t i = 0; i < 5; ++i)
            knobs.push_back (
                {inRow (vcoKnobs[i], vcoRowY[row]), KnobKind::panel, vcoIndicatorX[row][i], 0.0f});
    knobs.push_back ({subLevelKnob, KnobKind::panel, subLevelIndicatorX, 0.0f});
    knobs.push_back ({noiseLevelKnob, KnobKind::panel, noiseLevelIndicatorX, 0.0f});
    for (int i = 0; i < 5; ++i)
        knobs.push_back ({fmKnob (i), KnobKind::column, fmRowIndicatorX[(size_t)i], 0.0f});
    for (int i = 0; i < 3; ++i)
        knobs.push_back ({egKnob (i), KnobKind::column, egRowIndicatorX[(size_t)i], 0.0f});
    for (int i = 0; i < 5; ++i)
        knobs.push_back ({filterKnob (i), KnobKind::column, filterRowIndicatorX[(size_t)i], 0.0f});
    knobs.push_back ({characterKnob, KnobKind::character, 0.0f, 0.0f});
    for (int lfo = 0; lfo < 2; ++lfo)
        for (int i = 0; i < 3; ++i)
            knobs.push_back (
                {lfoKnob (lfo, i), KnobKind::panel, lfoIndicatorX[(size_t)lfo][(size_t)i], 0.0f});
    knobs.push_back ({tuneKnob, KnobKind::top, tuneIndicatorX, topIndicatorY});
    knobs.push_back ({volKnob, KnobKind::top, volIndicatorX, topIndicatorY});
    return knobs;
}

// The toggles and pickers drawn as lamps over the art ("renderedDesignButton"): each sits in a
// well of the art. The three wave selectors are four lamps each.
inline std::vector<Box> lampWells()
{
    std::vector<Box> wells;
    for (const int r : vcoRowY)
    {
        wells.push_back (inRow (vcoOn, r));
        const auto wave = inRow (vcoWave, r);
        for (int i = 0; i < 4; ++i)
            wells.push_back ({wave.x + i * wave.w / 4, wave.y, wave.w / 4, wave.h});
    }
    wells.push_back (oscSyncButton);
    wells.push_back (subOnButton);
    wells.push_back (noiseTypePicker);
    wells.push_back (ringOnButton);
    for (const int t : lfoRowY)
    {
        wells.push_back (lfoNote.withY (t + lfoNote.y));
        wells.push_back (lfoSync.withY (t + lfoSync.y));
        wells.push_back (lfoWave.withY (t + lfoWave.y));
    }
    return wells;
}
} // namespace EditorLayout
