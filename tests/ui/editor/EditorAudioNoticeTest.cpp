#include "processor/presets/PresetTestFolder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The standalone application without an audio device: the panel says so, where the refresh tick
// does not write over it, and points to the window's Options button; the notice goes when a
// device plays and comes back when it closes. Driven in the framework's own standalone window.

namespace audio_notice_testing
{
// An output device that plays nothing: open and started, it only says so.
class SilentDevice : public juce::AudioIODevice
{
public:
    SilentDevice() : juce::AudioIODevice ("Silent", "Test") {}
    juce::StringArray getOutputChannelNames() override { return {"L", "R"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { stop(), opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = true;
        current = callback;
    }
    void stop() override
    {
        if (playing && current != nullptr)
            current->audioDeviceStopped();
        playing = false;
        current = nullptr;
    }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened = false, playing = false;
    juce::AudioIODeviceCallback* current = nullptr;
};

class SilentDeviceType : public juce::AudioIODeviceType
{
public:
    SilentDeviceType() : juce::AudioIODeviceType ("Test") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Silent");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Silent" ? new SilentDevice() : nullptr;
    }
};

// Whether the notice's red text stands in its place on the painted panel (the editor at 1064 x 798).
bool noticePainted (OrvaneEditor& editor)
{
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const float s = (float)editor.getWidth() / 1064.0f;
    int red = 0;
    for (int y = (int)(52 * s); y < (int)(65 * s); ++y)
        for (int x = (int)(124 * s); x < (int)(400 * s); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            red += c.getRed() > 140 && c.getGreen() < 110 && c.getBlue() < 100 ? 1 : 0;
        }
    return red > 30;
}
} // namespace audio_notice_testing

TEST (EditorAudioNotice, TheStandaloneWindowSaysSoWhileNoDevicePlays)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    preset_testing::ScopedHome home;
    setenv ("JACK_NO_START_SERVER", "1", 1); // no JACK server of ours may be started for the test

    // The window makes the framework take this process for the standalone application; the next
    // test in the same process must not.
    const juce::ScopeGuard notStandaloneAfterwards{[]
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }};
    juce::StandaloneFilterWindow window ("ORVANE", juce::Colours::black, nullptr, false);
    auto& devices = window.getDeviceManager();
    devices.closeAudioDevice(); // whatever this machine offers: start from no device
    auto* editor = dynamic_cast<OrvaneEditor*> (window.getAudioProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    EditorTestAccess a{*editor};
    auto& notice = a.noAudioNotice();

    editor->timerTick();
    EXPECT_TRUE (audio_notice_testing::noticePainted (*editor));
    EXPECT_TRUE (notice.getText().contains ("No audio device"));
    EXPECT_TRUE (notice.getText().contains ("Options"));
    const auto text = notice.getText();
    editor->timerTick(); // the tick's own text stays its own, the notice stays
    EXPECT_TRUE (a.voicesLabel().getText().startsWith ("Voices: "));
    EXPECT_EQ (notice.getText(), text);
    EXPECT_TRUE (audio_notice_testing::noticePainted (*editor));

    devices.addAudioDeviceType (std::make_unique<audio_notice_testing::SilentDeviceType>());
    devices.setCurrentAudioDeviceType ("Test", true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    editor->timerTick();
    EXPECT_FALSE (audio_notice_testing::noticePainted (*editor));

    devices.closeAudioDevice();
    editor->timerTick();
    EXPECT_TRUE (audio_notice_testing::noticePainted (*editor));
    EXPECT_EQ (notice.getText(), text);
}

TEST (EditorAudioNotice, NeverShowsOutsideTheStandaloneWindow)
{
    EditorRig rig;
    rig.editor->timerTick();
    EXPECT_FALSE (rig.access.noAudioNotice().isVisible());
    EXPECT_FALSE (audio_notice_testing::noticePainted (*rig.editor));
}
