/*
 * Checks that the editor's look is an OrvaneLookAndFeel other than the framework default, reached
 * by every descendant through the parent chain, and that the editor paints an opaque frame.
 */
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Every component below `root` that finds its look through the parent chain.
void expectDrawsThrough (juce::Component& root, juce::LookAndFeel& expected, int& checked)
{
    // Recurses depth first and counts each descendant, so the caller can tell the tree was not
    // empty.
    for (auto* child : root.getChildren())
    {
        EXPECT_EQ (&child->getLookAndFeel(), &expected);
        ++checked;
        expectDrawsThrough (*child, expected, checked);
    }
}
} // namespace

TEST (OrvaneEditorLookTest, EditorInstallsItsLookOnEveryChildAndRemovesItOnTheWayOut)
{
    OrvaneProcessor processor;

    // Built and destroyed repeatedly: the sanitizer build catches a component outliving its look.
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);

        auto* look = dynamic_cast<OrvaneLookAndFeel*> (&editor->getLookAndFeel());
        ASSERT_NE (look, nullptr);
        EXPECT_NE (look, &juce::LookAndFeel::getDefaultLookAndFeel()) << "never the framework's default";

        int checked = 0;
        expectDrawsThrough (*editor, *look, checked);
        EXPECT_GT (checked, 0);

        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        // The image starts cleared to transparent, so an opaque pixel at 1, 1 shows that something
        // was painted there.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0xFF) << "painted";
    }
}
