// OrvaneEditor: the choice captions. The filter type and the three EQ band frequencies have no
// control of their own: each shows in a neighbouring knob's caption, and a click on the caption
// opens a menu of the choices.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"

namespace
{
// The caption a knob shows while the pointer is not over it; a hovered knob keeps its value text
// and shows the new caption when the pointer leaves.
void setKnobCaption (OrvaneKnob& knob, const juce::String& caption)
{
    knob.caption = caption;
    if (!knob.hovered)
        knob.label.setText (caption, juce::dontSendNotification);
}

// One undoable write of a plain index.
void writeChoice (juce::RangedAudioParameter& parameter, int index)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float)index));
    parameter.endChangeGesture();
}
} // namespace

const juce::StringArray& OrvaneEditor::filterTypeNames()
{
    static const juce::StringArray names{"LP24", "LP12", "HP", "BP", "VOWEL"};
    return names;
}

int OrvaneEditor::currentFilterTypeIndex() const
{
    const auto* raw = processorRef.apvts.getRawParameterValue (layerParamId ("filter_type"));
    if (raw == nullptr)
        return 0;
    return juce::jlimit (0, 4, static_cast<int> (raw->load()));
}

juce::PopupMenu OrvaneEditor::makeFilterTypeMenu() const
{
    juce::PopupMenu menu;
    const int current = currentFilterTypeIndex();
    for (int i = 0; i < filterTypeNames().size(); ++i)
        menu.addItem (i + 1, filterTypeNames()[i], true, i == current);
    return menu;
}

juce::PopupMenu OrvaneEditor::makeEqBandMenu (const juce::String& paramId) const
{
    juce::PopupMenu menu;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
            processorRef.apvts.getParameter (layerParamId (paramId))))
        for (int i = 0; i < choice->choices.size(); ++i)
            menu.addItem (i + 1, choice->choices[i], true, i == choice->getIndex());
    return menu;
}

std::function<void (int)> OrvaneEditor::guardedMenuHandler (OrvaneKnob& knob,
                                                            std::function<void (int)> onChoice)
{
    // The answer may come after the knob (and with it the editor) is gone: then it does nothing.
    // A dismissed menu answers 0.
    juce::Component::SafePointer<OrvaneKnob> safeKnob (&knob);
    return [safeKnob, onChoice] (int result)
    {
        if (result >= 1 && safeKnob != nullptr)
            onChoice (result);
    };
}

void OrvaneEditor::showCaptionMenu (const juce::PopupMenu& menu, OrvaneKnob& knob,
                                    std::function<void (int)> handler)
{
    // Menus take no look from their target, so the editor's is set on the menu itself.
    auto shown = menu;
    shown.setLookAndFeel (&lookAndFeel);
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&knob), std::move (handler));
}

void OrvaneEditor::refreshFilterCaption()
{
    setKnobCaption (cutoffKnob, "CUTOFF " + filterTypeNames()[currentFilterTypeIndex()]);
}

std::function<void (int)> OrvaneEditor::filterMenuHandler()
{
    return guardedMenuHandler (cutoffKnob,
                               [this] (int result)
                               {
                                   // The layer edited when the answer comes, not when the menu opened.
                                   if (auto* parameter =
                                           processorRef.apvts.getParameter (layerParamId ("filter_type")))
                                       writeChoice (*parameter, result - 1);
                                   refreshFilterCaption();
                               });
}

void OrvaneEditor::setupFilterTypeMenu()
{
    refreshFilterCaption();
    captionRefreshers.push_back ([this] { refreshFilterCaption(); });

    cutoffKnob.label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    cutoffKnob.onLabelClick = [this]
    { showCaptionMenu (makeFilterTypeMenu(), cutoffKnob, filterMenuHandler()); };
}

void OrvaneEditor::setupEqBandFreqMenu (OrvaneKnob& knob, const juce::String& paramId,
                                        const juce::String& bandCaption)
{
    auto refresh = [this, &knob, paramId, bandCaption]
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
            processorRef.apvts.getParameter (layerParamId (paramId)));
        if (choice == nullptr)
            return;
        const auto shortName = choice->getCurrentChoiceName().replace (" kHz", "k").replace (" Hz", "");
        setKnobCaption (knob, bandCaption + " " + shortName);
    };
    refresh();
    captionRefreshers.push_back (refresh);

    knob.label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    knob.onLabelClick = [this, &knob, paramId, refresh]
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
            processorRef.apvts.getParameter (layerParamId (paramId)));
        if (choice == nullptr)
            return;
        showCaptionMenu (makeEqBandMenu (paramId), knob,
                         guardedMenuHandler (knob,
                                             [choice, refresh] (int result)
                                             {
                                                 writeChoice (*choice, result - 1);
                                                 refresh();
                                             }));
    };
}
