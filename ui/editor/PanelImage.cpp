#include "ui/editor/PanelImage.h"

#include <BinaryData.h>

namespace
{
struct Store
{
    const void* data = BinaryData::orvane_design_png;
    size_t size = (size_t)BinaryData::orvane_design_pngSize;
    int decodes = 0;
    juce::Image image = decode();

    juce::Image decode()
    {
        ++decodes;
        return juce::ImageFileFormat::loadFrom (data, size);
    }
};

// The first decode runs inside the static's own initialisation, so the framework's object
// counters for images are set up before it and outlive it at exit.
Store& store()
{
    static Store s;
    return s;
}
} // namespace

const juce::Image& PanelImage::get()
{
    auto& s = store();
    if (!s.image.isValid())
        s.image = s.decode();
    return s.image;
}

int PanelImage::decodeCount() noexcept
{
    return store().decodes;
}

void PanelImage::useSource (const void* data, size_t size)
{
    auto& s = store();
    s.data = data != nullptr ? data : BinaryData::orvane_design_png;
    s.size = data != nullptr ? size : (size_t)BinaryData::orvane_design_pngSize;
    s.image = {};
}
