#pragma once

#include <juce_graphics/juce_graphics.h>

// The front-panel picture (resources/orvane_design.png, 2128 x 1596, twice the design size),
// decoded once for the whole process and shared by every editor. Message thread only.
class PanelImage
{
public:
    // The decoded picture. While it is invalid (not yet decoded, or the bytes did not decode)
    // every call decodes it again.
    static const juce::Image& get();

    // How many decodes have run in this process.
    static int decodeCount() noexcept;

    // Points the decoder at other bytes and drops the decoded picture; null restores the
    // embedded picture. For tests of a picture that does not decode.
    static void useSource (const void* data, size_t size);

    PanelImage() = delete;
};
