#pragma once

#include "effects/PackedFxOrder.h"
#include "ui/controls/knobs/OrvaneFader.h"
#include "ui/controls/knobs/OrvaneKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class OrvaneProcessor;

// The mixing desk of the four layers and the master stage, shown by the editor over its whole
// area. A box of 848 x 600 pixels in the middle holds four layer strips (PAN, WIDTH, effect list,
// LEVEL fader with a stereo meter, ON, solo "S", the sounding oscillators' wave symbols) and the
// master strip (effect list, LEVEL with its meter, MONO, LIMIT). Every control works through a
// parameter except solo, which flips a bit of the processor's solo mask, and the effect orders,
// which the effect lists write through the processor.
//
// Members are destroyed in reverse declaration order: a strip's attachments go before its
// controls, the master attachments before the master controls, so no attachment outlives its
// control. Keep that order when adding members.
class LayerMixerPanel : public juce::Component, public juce::Timer
{
public:
    // The box and its columns, in pixels relative to the box's top-left corner.
    static constexpr int boxWidth = 848, boxHeight = 600;
    static constexpr int columnWidth = 152, columnHeight = 544, columnTop = 40;
    static constexpr int firstColumnLeft = 16, columnPitch = 160, masterColumnLeft = 668;
    // A meter pair's corner relative to its column's corner, and the area it draws.
    static constexpr int meterOffsetX = 78, meterOffsetY = 344, meterWidth = 50, meterHeight = 144;
    // The meter tick's period; the tick runs only while the panel is shown.
    static constexpr int meterTickMs = 41;

    // One stereo meter's display state, advanced on the panel's tick.
    struct MeterDisp
    {
        float level[2]{0.0f, 0.0f};        // shown level, linear amplitude (1 = full scale)
        float peakDb[2]{-120.0f, -120.0f}; // peak-hold marker in decibels
        int peakHold[2]{0, 0};             // ticks left before the marker falls
        int clipHold[2]{0, 0};             // ticks left with the clip lamp lit
    };

    // The seven units of one effect chain in play order: a click switches a unit (one undoable
    // gesture), a vertical drag moves it within the chain, a double click also asks to open the
    // unit's page. Layer 0 to 3, or -1 for the master chain.
    class FxList : public juce::Component
    {
    public:
        static constexpr int rowPitch = 26, rowHeight = 23, dragThreshold = 7;

        // The row captions, indexed by unit.
        static constexpr std::array<const char*, PackedFxOrder::numUnits> names{"EQ",  "OD",  "DST", "CHO",
                                                                               "VIN", "DLY", "REV"};

        FxList (OrvaneProcessor& processor, int layer);
        ~FxList() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // The order the processor holds now (an invalid word reads as 0..6).
        PackedFxOrder::Order currentOrder() const;

        std::function<void (int layer, int unit)> onOpen;
        OrvaneProcessor& processor;
        const int layer;
        std::array<juce::RangedAudioParameter*, PackedFxOrder::numUnits> onParams{}; // null when missing
        PackedFxOrder::Order order = PackedFxOrder::identity(); // the order shown while dragging
        int pressRow = 0;
        int pressUnit = 0;
        bool dragging = false;

    private:
        // Switches the pressed unit as one complete gesture; false when it has no switch.
        bool switchPressedUnit();
        void commitOrder();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxList)
    };

    // One layer's controls. A plain holder: the panel builds and places them.
    struct Strip
    {
        juce::ToggleButton onButton;
        juce::TextButton soloButton;
        std::unique_ptr<OrvaneKnob> pan, width;
        std::unique_ptr<OrvaneFader> level;
        std::unique_ptr<FxList> fx;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment, panAttachment,
            widthAttachment;
        // Raw values read by paint; null when the parameter does not exist.
        std::atomic<float>*vco1On = nullptr, *vco2On = nullptr, *vco3On = nullptr, *noiseOn = nullptr;
        std::atomic<float>*vco1Wave = nullptr, *vco2Wave = nullptr, *vco3Wave = nullptr;
    };

    // The undo manager is not used: every control writes through the parameter tree's own.
    LayerMixerPanel (OrvaneProcessor& processor, juce::UndoManager* undoManager);
    ~LayerMixerPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // The meter tick, every 41 ms while the panel is shown; stopped while it is hidden.
    void timerCallback() override;

    // Recolours the four "S" buttons from the solo mask.
    void refreshSoloButtons();
    // The "S" button's action: flips layer's bit of the solo mask (layer limited to 0..3).
    void toggleSolo (int layer);

    // The box's top-left corner and the columns' corners, in panel pixels.
    juce::Point<int> boxOrigin() const;
    juce::Rectangle<int> layerColumn (int layer) const;
    juce::Rectangle<int> masterColumn() const;
    // Meter 0 to 3 for the layers, 4 for the master.
    juce::Point<int> meterCorner (int meter) const;
    juce::Rectangle<float> meterArea (int meter) const; // the corner and the 50 x 144 drawn

    // The mixer's value texts on a bound slider, installed after its attachment: value x 100 to
    // the nearest integer (halves away from zero), "%" after it when asked; typed text's leading
    // number / 100.
    static void applyMixerTextFunctions (juce::Slider& slider, bool withPercent);

    // Position 0 to 1 of a level in decibels on the meter scale.
    static float meterNorm (float dB);
    // One channel's update with a new linear reading (non-finite readings count as 0).
    static void updateMeterChannel (MeterDisp& meter, int channel, float reading);
    // A meter pair with its scale, 50 x 144 from the area's top-left corner.
    void drawMeterPair (juce::Graphics& g, juce::Rectangle<float> area, const MeterDisp& m) const;
    // One wave symbol, 14 x 8 from (x, y): 1 triangle, 2 square, 9 noise, any other sawtooth.
    static void drawWaveGlyph (juce::Graphics& g, int code, float x, float y);

    // The development feed: fixed meter levels from a text such as "-6;-12,-3;;clip;0" (decibels
    // per meter, "left,right" or one value for both, "clip" lights the master clip lamp).
    // readMeterFeed takes it from ORVANE_METER_DEBUG; an unset variable leaves the real meters.
    void readMeterFeed();
    void applyMeterFeed (const juce::String& feed);
    // The bytes of a C string as Latin-1 characters.
    static juce::String latin1Text (const char* bytes);

    std::function<void (int layer)> onSelectLayer;
    std::function<int()> getActiveLayer;
    std::function<void (int layer, int unit)> onOpenFx; // layer -1: the master chain

    OrvaneProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    Strip strips[4];
    juce::TextButton closeButton;
    std::unique_ptr<FxList> masterFx;
    std::unique_ptr<OrvaneFader> masterLevel;
    juce::ToggleButton monoButton;
    juce::ToggleButton limitButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterLevelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment, limitAttachment;

    MeterDisp meters[5];
    bool meterDebug = false;
    bool meterDebugClip = false;
    float debugLevels[5][2]{};
    int tickCount = 0;

private:
    void buildStrip (int layer);
    void buildMasterStrip();
    std::unique_ptr<OrvaneKnob> makeMixerKnob (const juce::String& caption);
    std::unique_ptr<OrvaneFader> makeMixerFader();
    void paintLayerColumn (juce::Graphics& g, int layer, bool hot) const;
    void paintMasterColumn (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerMixerPanel)
};
