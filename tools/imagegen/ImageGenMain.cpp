// Draws the embedded pictures. With --out it writes them into a folder (the regenerate target
// points it at resources/); with --check it also compares them, pixel for pixel, with the files in
// another folder (the committed ones), so a drawing change without regenerated files, or a file
// edited by hand, is caught; with --sheet it writes a review sheet.

#include "ImageDrawings.h"

#include <cstdlib>
#include <iostream>

namespace
{
constexpr const char* kRegenerateHint =
    "regenerate the pictures with the CMake target regenerate_images "
    "(cmake --build build --target regenerate_images) and commit resources/";

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

juce::Image readPng (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return {};
    juce::PNGImageFormat png;
    return png.decodeImage (in);
}

// Empty when the two decoded pictures agree within 1 in every channel, alpha included; otherwise
// what differs.
juce::String compare (const juce::Image& drawn, const juce::Image& committed)
{
    if (!committed.isValid())
        return "missing or not a PNG";
    if (drawn.getBounds() != committed.getBounds() || drawn.getFormat() != committed.getFormat())
        return "size or pixel format differs";

    const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (committed, juce::Image::BitmapData::readOnly);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            const auto* pa = a.getPixelPointer (x, y);
            const auto* pb = b.getPixelPointer (x, y);
            for (int c = 0; c < a.pixelStride; ++c)
                if (std::abs ((int)pa[c] - (int)pb[c]) > 1)
                {
                    if (differing++ == 0)
                        firstX = x, firstY = y;
                    break;
                }
        }
    if (differing == 0)
        return {};
    return juce::String (differing) + " pixels differ, the first at (" + juce::String (firstX) + ", " +
           juce::String (firstY) + ")";
}

int usage()
{
    std::cerr << "usage: orvane_imagegen --out DIR [--check DIR] [--sheet FILE]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::File outDir, checkDir, sheetFile;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (i + 1 >= argc)
            return usage();
        const auto value = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[++i]));
        if (arg == "--out")
            outDir = value;
        else if (arg == "--check")
            checkDir = value;
        else if (arg == "--sheet")
            sheetFile = value;
        else
            return usage();
    }
    if (outDir == juce::File())
        return usage();

    if (!outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    juce::HashMap<juce::String, juce::Image> drawn;
    for (const auto& drawing : imagegen::kDrawings)
    {
        const auto image = drawing.draw();
        drawn.set (drawing.fileName, image);
        const auto file = outDir.getChildFile (drawing.fileName);
        if (!writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }

        if (checkDir != juce::File())
        {
            // Both sides go through the same PNG writer and reader, so only a drawing change or a
            // changed file makes them differ.
            const auto problem = compare (readPng (file), readPng (checkDir.getChildFile (drawing.fileName)));
            if (problem.isNotEmpty())
            {
                std::cerr << checkDir.getChildFile (drawing.fileName).getFullPathName() << " does not match"
                          << " the generator's drawing: " << problem << "\n";
                ++failures;
            }
        }
    }

    if (sheetFile != juce::File())
    {
        const auto sheet = imagegen::drawReviewSheet (drawn["dark_knob.png"], drawn["panel_metal.png"],
                                                      drawn["env_fader_cap.png"]);
        if (!sheetFile.getParentDirectory().createDirectory() || !writePng (sheet, sheetFile))
        {
            std::cerr << "cannot write " << sheetFile.getFullPathName() << "\n";
            ++failures;
        }
        else
            std::cout << "review sheet: " << sheetFile.getFullPathName() << "\n";
    }

    if (failures > 0 && checkDir != juce::File())
        std::cerr << kRegenerateHint << "\n";
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
