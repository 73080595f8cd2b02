#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Records every area a component invalidates, in the component's own coordinates. It installs a
// cached image on the component (the component owns it), which the framework hands every repaint;
// a repaint of the whole component arrives as its local bounds. The component must be visible, or
// the framework drops its repaints before they get here. While recording, the component paints
// nothing; the recorder removes its image when it goes, if the component is still there.
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& componentToWatch)
        : component (&componentToWatch), log (std::make_shared<Log>())
    {
        componentToWatch.setCachedComponentImage (new RecordingImage (componentToWatch, log));
        clear(); // installing repaints the whole component once
    }

    ~RepaintRecorder()
    {
        if (component != nullptr)
            component->setCachedComponentImage (nullptr);
    }

    const std::vector<juce::Rectangle<int>>& areas() const { return log->areas; }
    void clear() { log->areas.clear(); }

    // The smallest rectangle holding every recorded area; empty when nothing was recorded.
    juce::Rectangle<int> unionOfAreas() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : log->areas)
            all = all.isEmpty() ? a : all.getUnion (a);
        return all;
    }

private:
    struct Log
    {
        std::vector<juce::Rectangle<int>> areas;
    };

    class RecordingImage final : public juce::CachedComponentImage
    {
    public:
        RecordingImage (juce::Component& c, std::shared_ptr<Log> l) : owner (c), sink (std::move (l)) {}

        void paint (juce::Graphics&) override {}
        void releaseResources() override {}

        bool invalidateAll() override
        {
            sink->areas.push_back (owner.getLocalBounds());
            return false;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            sink->areas.push_back (area);
            return false;
        }

    private:
        juce::Component& owner;
        std::shared_ptr<Log> sink;
    };

    juce::Component::SafePointer<juce::Component> component;
    std::shared_ptr<Log> log;

    JUCE_DECLARE_NON_COPYABLE (RepaintRecorder)
};
