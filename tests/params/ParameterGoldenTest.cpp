/*
 * Renders each parameter the processor exposes as one tab-separated row of twelve columns and
 * compares the rows with a table file. builtRows walks processor.getParameters in index order, and
 * rowOf formats each ranged parameter. shortest prints floats in their shortest round-trip form so
 * the text stays stable. When goldenUpdateRequested is set, the test rewrites the file from the
 * built rows and skips. Otherwise it checks the header line, then compares row by row through
 * sameRow, which allows small numeric drift in the default column only.
 */
#include "processor/OrvaneProcessor.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iterator>

// The whole parameter set as a host sees it, row by row, against a table checked in beside this
// test. Any change to a row (order, ID, name, kind, range, step, skew, default, choices, version
// hint, automation) fails until the table is regenerated on purpose.
namespace
{
const juce::String goldenPath{"params/golden/parameters.tsv"};

const juce::StringArray columns{"order", "id",   "name",    "kind",    "min",     "max",
                                "step",  "skew", "default", "choices", "version", "automatable"};
// Position of "default" in columns; sameRow allows numeric slack in this column alone.
constexpr int defaultColumn = 8;

// The shortest decimal that reads back as the same float.
juce::String shortest (float value)
{
    char text[32]{};
    // The last byte is held back from to_chars so that the terminator written at result.ptr stays
    // inside the buffer.
    const auto result = std::to_chars (std::begin (text), std::end (text) - 1, value);
    *result.ptr = 0;
    return text;
}

juce::String kindOf (const juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr)
        return "float";
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return "int";
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";
    // A parameter of none of the four JUCE kinds is labelled "other", which still appears as a row
    // difference against the table.
    return "other";
}

juce::StringArray rowOf (int index, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // getDefaultValue is normalised 0 to 1, so it is converted back into plain units. That round
    // trip through the range is why the default may drift in its last digits.
    const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

    juce::String choices;

    // Only choice parameters fill the choices column, joined with | so the row stays
    // tab-separated.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        choices = choice->choices.joinIntoString ("|");

    auto skew = shortest (range.skew);

    // A symmetric skew gets a marker, so it differs in text from the same skew value applied
    // one-sided.
    if (range.symmetricSkew)
        skew << " symmetric";

    return {juce::String (index),
            parameter.getParameterID(),
            parameter.getName (1024),
            kindOf (parameter),
            shortest (range.start),
            shortest (range.end),
            shortest (range.interval),
            skew,
            shortest (defaultValue),
            choices,
            juce::String (parameter.getVersionHint()),
            parameter.isAutomatable() ? "yes" : "no"};
}

// The built set: what the processor hands a host, in its index order.
std::vector<juce::StringArray> builtRows()
{
    OrvaneProcessor processor;
    std::vector<juce::StringArray> rows;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // A non-ranged parameter fails here and gets no row, so every later row shifts against the
        // table.
        EXPECT_NE (ranged, nullptr) << "parameter " << parameter->getParameterIndex();

        if (ranged != nullptr)
            rows.push_back (rowOf (parameter->getParameterIndex(), *ranged));
    }

    return rows;
}

juce::String joined (const juce::StringArray& row)
{
    return row.joinIntoString ("\t");
}

// Rows agree when every column has the same text, except that a default may differ in its last
// digits (it is computed through the range and read back).
bool sameRow (const juce::StringArray& expected, const juce::StringArray& built)
{
    if (expected.size() != built.size())
        return false;

    for (int column = 0; column < expected.size(); ++column)
    {
        if (expected[column] == built[column])
            continue;

        if (column != defaultColumn)
            return false;

        const auto a = expected[column].getDoubleValue(), b = built[column].getDoubleValue();

        // Relative tolerance of 1e-6 with a floor of 1 on the scale. For example, table 20000 and
        // built 20000.01 differ by 0.01, under the allowed 0.02, so they match; near zero the
        // allowance is an absolute 1e-6.
        if (std::abs (a - b) > 1.0e-6 * std::max (1.0, std::abs (a)))
            return false;
    }

    return true;
}

void writeTable (const juce::File& file, const std::vector<juce::StringArray>& rows)
{
    juce::String text = columns.joinIntoString ("\t") + "\n";

    for (const auto& row : rows)
        text << joined (row) << "\n";

    file.getParentDirectory().createDirectory();
    // Writes plain text with \n line endings, so the file's content does not depend on the
    // platform.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
}
} // namespace

TEST (ParameterGoldenTest, BuiltSetMatchesTheCheckedInTable)
{
    const auto file = testing_support::goldenFile (goldenPath);
    const auto hint = testing_support::goldenUpdateHint (file, "ParameterGoldenTest.*");
    const auto built = builtRows();
    // Asserted before the update branch too, so the table can never be rewritten for a different
    // parameter count.
    ASSERT_EQ ((int)built.size(), 911);

    if (testing_support::goldenUpdateRequested())
    {
        writeTable (file, built);
        GTEST_SKIP() << "Rewrote " << file.getFullPathName() << "; review its diff.";
    }

    ASSERT_TRUE (file.existsAsFile()) << "Missing " << file.getFullPathName() << ".\n" << hint;

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    // Drops blank lines, so a trailing newline or blank lines between rows never count as rows.
    lines.removeEmptyStrings (false);
    ASSERT_FALSE (lines.isEmpty());
    ASSERT_EQ (lines[0], columns.joinIntoString ("\t")) << "The table's columns changed.\n" << hint;
    lines.remove (0);

    juce::String differences;
    int numDifferent = 0;

    // Runs to the longer of the two lists, so each surplus row on either side counts as one
    // difference.
    for (size_t i = 0; i < std::max (built.size(), (size_t)lines.size()); ++i)
    {
        // Past the table's end, lines[i] is an empty string, so a missing table row compares as an
        // empty array.
        const auto expected = juce::StringArray::fromTokens (lines[(int)i], "\t", {});
        const auto actual = i < built.size() ? built[i] : juce::StringArray();

        if (i < (size_t)lines.size() && i < built.size() && sameRow (expected, actual))
            continue;

        // Every difference is counted, but only the first 20 are printed, so the failure message
        // stays readable.
        if (++numDifferent <= 20)
            differences << "  table: " << lines[(int)i] << "\n  built: " << joined (actual) << "\n";
    }

    EXPECT_EQ (numDifferent, 0) << numDifferent << " of the " << built.size()
                                << " rows differ from the table (up to 20 shown):\n"
                                << differences << hint;
}
