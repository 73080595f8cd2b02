/*
 * Upgrades a saved parameter tree in place to today's parameter meanings. Each parameter is a
 * child with an "id" attribute and its value as text in "value". The steps look parameters up by
 * id, rewrite values or create missing parameters. migrateLegacyState runs every step whose
 * version bound the given version meets, in a fixed order.
 */
#include "processor/state/LegacyStateMigration.h"

#include "processor/state/StateNumbers.h"

#include <array>

namespace
{
const juce::Identifier idAttribute{"id"};
const juce::Identifier valueAttribute{"value"};

// The first prefix is empty, so layer 1 parameters have no prefix; layers 2 to 4 use "l2_" to
// "l4_".
const std::array<const char*, 4> layerPrefixes{"", "l2_", "l3_", "l4_"};

// Old arpeggiator rate index to the index in today's rate list.
constexpr std::array<int, 8> arpRateRemap{0, 1, 4, 2, 3, 5, 6, 8};

// 10/3 as the nearest 32-bit float, the factor of the old reverb modulation depth.
constexpr float modDepthScale = 3.3333333f;

juce::XmlElement* findParameter (juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute (idAttribute) && child->getStringAttribute (idAttribute) == id)
            return child;

    return nullptr;
}

template <typename Function>
void forEachParameter (juce::XmlElement& root, const juce::String& id, Function&& function)
{
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute (idAttribute) && child->getStringAttribute (idAttribute) == id)
            function (*child);
}

bool hasValue (const juce::XmlElement& element)
{
    return element.hasAttribute (valueAttribute);
}

int intValue (const juce::XmlElement& element)
{
    return StateNumbers::leadingInt (element.getStringAttribute (valueAttribute));
}

double doubleValue (const juce::XmlElement& element)
{
    return StateNumbers::toDouble (element.getStringAttribute (valueAttribute));
}

float floatValue (const juce::XmlElement& element)
{
    return StateNumbers::toFloat (doubleValue (element));
}

void setDouble (juce::XmlElement& element, double value)
{
    element.setAttribute (valueAttribute, StateNumbers::doubleText (value));
}

// NaN passes through both bounds unchanged, so a value that was not a number stays one and is
// replaced by the default in the repair step.
template <typename T> T clampKeepingNaN (T value, T low, T high)
{
    if (value > high)
        return high;

    if (value < low)
        return low;

    return value;
}

struct ReverbModel
{
    bool oldReverb = false;
};

ReverbModel detectReverbModel (juce::XmlElement& root)
{
    const bool newReverbPresent = findParameter (root, "reverb_diffusion") != nullptr ||
                                  findParameter (root, "reverb_mod_depth") != nullptr;
    const bool legacyReverbPresent = findParameter (root, "reverb_freeze") != nullptr ||
                                     findParameter (root, "reverb_mod") != nullptr ||
                                     findParameter (root, "reverb_width") != nullptr;
    // The reverb counts as old only when a legacy reverb parameter is present and no new one is,
    // so a state holding both kinds is not converted.
    return {legacyReverbPresent && !newReverbPresent};
}

void addArpPatternModeOff (juce::XmlElement& root)
{
    if (findParameter (root, "arp_pattern_mode") == nullptr)
        ensureSavedParameter (root, "arp_pattern_mode")->setAttribute (valueAttribute, "0");
}

void remapArpRate (juce::XmlElement& root)
{
    forEachParameter (root, "arp_rate",
                      [] (juce::XmlElement& element)
                      {
                          // A parameter without a value counts as old index 5, which maps to 5. An
                          // index outside 0..7 is left as it is. Example: old 2 becomes 4, old 7
                          // becomes 8.
                          const int oldIndex = hasValue (element) ? intValue (element) : 5;

                          if (oldIndex >= 0 && oldIndex < (int)arpRateRemap.size())
                              element.setAttribute (valueAttribute, arpRateRemap[(size_t)oldIndex]);
                      });
}

// Old cut frequencies ran the other way round: 21000 - v, limited to 1000..20000 in float.
void invertCutFrequencies (juce::XmlElement& root, bool oldReverb)
{
    const auto invert = [] (juce::XmlElement& element)
    {
        const float v = hasValue (element) ? floatValue (element) : 1000.0f;
        // Example: 3000 becomes 18000, and 500 gives 20500, which is limited to 20000. A missing
        // value counts as 1000 and gives 20000.
        setDouble (element, (double)clampKeepingNaN (21000.0f - v, 1000.0f, 20000.0f));
    };

    for (auto* child : root.getChildIterator())
    {
        if (!child->hasAttribute (idAttribute))
            continue;

        const auto id = child->getStringAttribute (idAttribute);

        // Every child is checked, not just the first with the id, so repeated parameters are all
        // inverted.
        if (id == "delay_hicut" || id == "eq_hicut" || (oldReverb && id == "reverb_damping"))
            invert (*child);
    }
}

void raiseArpBaseVelocity (juce::XmlElement& root)
{
    if (auto* element = findParameter (root, "arp_vel_base"))
    {
        // A present value of 1 or less becomes 100. A parameter without a value attribute is left
        // as it is, and a missing parameter is created with 100.
        if (hasValue (*element) && intValue (*element) <= 1)
            element->setAttribute (valueAttribute, "100");
    }
    else
    {
        ensureSavedParameter (root, "arp_vel_base")->setAttribute (valueAttribute, "100");
    }
}

void convertOldReverb (juce::XmlElement& root)
{
    if (auto* mode = findParameter (root, "reverb_mode"))
    {
        const int m = hasValue (*mode) ? intValue (*mode) : 2;

        // Modes 0 and 2 swap places and any other mode is kept. A mode without a value counts as 2
        // and so becomes 0.
        if (m == 0 || m == 2)
            mode->setAttribute (valueAttribute, 2 - m);
    }

    if (auto* width = findParameter (root, "reverb_width"))
    {
        // Example: width 0.4 gives a modulation rate of 0.8. Width 1.5 gives 3.0, which is limited
        // to 2.0. No value gives 1.0.
        const float w = hasValue (*width) ? 2.0f * floatValue (*width) : 1.0f;
        setDouble (*ensureSavedParameter (root, "reverb_mod_rate"), (double)clampKeepingNaN (w, 0.0f, 2.0f));
    }

    if (auto* mod = findParameter (root, "reverb_mod"))
    {
        // Example: reverb_mod 0.6 gives about 2.0, limited to 0..10. No value gives 1.0.
        const float d = hasValue (*mod) ? floatValue (*mod) * modDepthScale : 1.0f;
        setDouble (*ensureSavedParameter (root, "reverb_mod_depth"),
                   (double)clampKeepingNaN (d, 0.0f, 10.0f));
    }

    if (auto* freeze = findParameter (root, "reverb_freeze"))
        if (hasValue (*freeze) && intValue (*freeze) != 0)
            ensureSavedParameter (root, "reverb_decay")->setAttribute (valueAttribute, "35.0");
}

void chorusModeFromVibrato (juce::XmlElement& root)
{
    for (const juce::String prefix : layerPrefixes)
    {
        if (auto* vibrato = findParameter (root, prefix + "chorus_vibrato"))
        {
            // A vibrato of 0.5 or more sets the same layer's chorus mode to 1; a missing value
            // counts as 0 and gives 0.
            const double v = hasValue (*vibrato) ? doubleValue (*vibrato) : 0.0;
            ensureSavedParameter (root, prefix + "chorus_mode")
                ->setAttribute (valueAttribute, v >= 0.5 ? 1 : 0);
        }
    }
}

void scaleFilterEnvelopeAmount (juce::XmlElement& root)
{
    for (const juce::String prefix : layerPrefixes)
    {
        if (auto* amount = findParameter (root, prefix + "filter_eg_amt"))
        {
            const double v = hasValue (*amount) ? doubleValue (*amount) : 0.0;
            // Example: 0.5 becomes 0.3, and 2.0 becomes 1.2, which is limited to 1.0.
            setDouble (*amount, clampKeepingNaN (v * 0.6, 0.0, 1.0));
        }
    }
}
} // namespace

int LegacyState::readVersion (const juce::XmlElement& root)
{
    static const juce::Identifier versionAttribute{"orvaneVersion"};

    // A root without the version attribute counts as version 1 and so goes through every step.
    if (!root.hasAttribute (versionAttribute))
        return 1;

    return StateNumbers::leadingInt (root.getStringAttribute (versionAttribute));
}

// Returns the first parameter with that id. Otherwise it appends a "PARAM" child that carries only
// the id and leaves its value for the caller to set.
juce::XmlElement* ensureSavedParameter (juce::XmlElement& root, const juce::String& id)
{
    if (auto* existing = findParameter (root, id))
        return existing;

    auto* created = root.createNewChildElement ("PARAM");
    created->setAttribute (idAttribute, id);
    return created;
}

void migrateLegacyState (juce::XmlElement& root, int version)
{
    // Detected before any step runs, because convertOldReverb creates reverb_mod_depth, which
    // would make a later check see the new reverb.
    const auto reverb = detectReverbModel (root);

    if (version <= 4)
        addArpPatternModeOff (root);

    if (version <= 1)
        remapArpRate (root);

    if (version <= 2)
        invertCutFrequencies (root, reverb.oldReverb);

    if (version <= 3)
        raiseArpBaseVelocity (root);

    if (version <= 4 && reverb.oldReverb)
        convertOldReverb (root);

    if (version <= 5)
        chorusModeFromVibrato (root);

    // Not bound to any version: it runs on every call.
    scaleFilterEnvelopeAmount (root);
}
