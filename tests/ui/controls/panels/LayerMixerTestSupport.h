#pragma once

#include "processor/OrvaneProcessor.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/panels/LayerMixerPanel.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace mixer_testing
{
// Counts the processor's reports of state changed outside the parameters.
class HostReportCounter : public juce::AudioProcessorListener
{
public:
    int nonParameterReports = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterReports;
    }
};

// Keeps ORVANE_METER_DEBUG unset (or set to a value) for one scope and restores it afterwards.
class ScopedMeterFeed
{
public:
    explicit ScopedMeterFeed (const char* value)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String (juce::CharPointer_UTF8 (old)), hadValue = true;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }
    ~ScopedMeterFeed()
    {
        if (hadValue)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    static constexpr const char* name = "ORVANE_METER_DEBUG";
    juce::String previous;
    bool hadValue = false;
};

// A real processor with a mixer panel of the editor's design size, the feed unset.
class MixerTest : public controls_testing::ProcessorTest
{
protected:
    MixerTest()
    {
        processor.addListener (&reports);
        panel.setSize (1064, 798);
    }
    ~MixerTest() override { processor.removeListener (&reports); }

    HostReportCounter reports;
    ScopedMeterFeed noFeed{nullptr};
    LayerMixerPanel panel{processor, nullptr};
};
} // namespace mixer_testing
