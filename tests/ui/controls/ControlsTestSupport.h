#pragma once

#include "processor/OrvaneProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <map>
#include <memory>
#include <optional>

namespace controls_testing
{
// A mouse event as the framework would deliver it to `component` (the component it happened on):
// position and press position in that component's coordinates.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1, std::optional<juce::Point<float>> pressedAt = {},
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, pressedAt.value_or (position), now, clicks, dragged);
}

inline juce::MouseEvent dragEvent (juce::Component& component, juce::Point<float> pressedAt,
                                   juce::Point<float> position)
{
    return mouseEvent (component, position, juce::ModifierKeys::leftButtonModifier, 1, pressedAt,
                       position != pressedAt);
}

// A press and release in the middle of a button, as the framework delivers them (the handlers
// are reached through Component, where they are public).
inline void clickButton (juce::Button& button)
{
    juce::Component& target = button;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseEvent (button, centre));
    target.mouseUp (mouseEvent (button, centre));
}

// Counts the change gestures the processor reports, per parameter index; independent of the
// processor's own undo recording.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    std::map<int, int> begins, ends;

    int beginsOf (juce::AudioProcessorParameter* p) const { return countOf (begins, p); }
    int endsOf (juce::AudioProcessorParameter* p) const { return countOf (ends, p); }
    int totalBegins() const { return total (begins); }
    int totalEnds() const { return total (ends); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
    }

private:
    static int countOf (const std::map<int, int>& m, juce::AudioProcessorParameter* p)
    {
        const auto it = m.find (p->getParameterIndex());
        return it == m.end() ? 0 : it->second;
    }
    static int total (const std::map<int, int>& m)
    {
        int sum = 0;
        for (const auto& [index, count] : m)
            sum += count;
        return sum;
    }
};

// A real processor whose gestures are counted.
class ProcessorTest : public ::testing::Test
{
protected:
    ProcessorTest() { processor.addListener (&gestures); }
    ~ProcessorTest() override { processor.removeListener (&gestures); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.apvts.getParameter (id);
    }
    float plainValue (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void setPlainValue (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    OrvaneProcessor processor;
    GestureCounter gestures;
};

// The framework installs its forgiving X error handler only in a standalone application. On a
// bare X server (no window manager has created the WM_PROTOCOLS atoms) its first window then
// makes Xlib's default handler end the test process. The same handler the framework installs
// for applications (ignore and go on) is installed here, in the same libX11 the framework loads.
inline void ignoreXErrors()
{
    [[maybe_unused]] static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
}

// Interface tests that open windows, menus or call-out boxes need an X server (Xvfb in CI).
inline ::testing::AssertionResult haveDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return ::testing::AssertionFailure() << "needs an X server: run under xvfb-run";

    ignoreXErrors();
    return ::testing::AssertionSuccess();
}
} // namespace controls_testing
