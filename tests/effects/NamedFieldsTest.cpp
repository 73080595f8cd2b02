/*
 * Compile-time and runtime checks of namedfields: static_asserts pin member counts and show which
 * member-pointer lists namesEveryFieldOnce accepts, and a runtime test builds a Sample from values
 * given out of order.
 */
#include "effects/NamedFields.h"
#include "effects/units/OrvaneDelay.h"

#include <gtest/gtest.h>

namespace
{
struct Sample
{
    bool on = false;
    float first = 1.0f;
    float second = 2.0f;
    int count = 3;
};
struct Other
{
    float first = 0.0f;
};
} // namespace

// The checks that make a fill fail to compile, each held against a list that breaks it.
static_assert (namedfields::fieldCount<Sample>() == 4);
// Adding or removing a member of OrvaneDelay::Settings stops this file compiling until this count
// changes.
static_assert (namedfields::fieldCount<OrvaneDelay::Settings>() == 12);
static_assert (
    namedfields::namesEveryFieldOnce<Sample, &Sample::on, &Sample::first, &Sample::second, &Sample::count>());
// The same four members in another order still pass, so order is not part of the check.
static_assert (
    namedfields::namesEveryFieldOnce<Sample, &Sample::count, &Sample::second, &Sample::on, &Sample::first>());
static_assert (!namedfields::namesEveryFieldOnce<Sample, &Sample::on, &Sample::first, &Sample::second>(),
               "a field left out");
static_assert (
    !namedfields::namesEveryFieldOnce<Sample, &Sample::on, &Sample::first, &Sample::first, &Sample::count>(),
    "a field named twice");
// &Other::first has the same name and type but points into Other, so it does not count as
// Sample::first.
static_assert (
    !namedfields::namesEveryFieldOnce<Sample, &Sample::on, &Other::first, &Sample::second, &Sample::count>(),
    "a field of another struct");

TEST (NamedFieldsTest, BuildWritesEachValueIntoItsField)
{
    using namedfields::field;
    // Every value differs from Sample's defaults, so a member that build left unset fails its
    // expectation.
    const auto built = namedfields::build<Sample> (field<&Sample::second> (20.0f), field<&Sample::count> (7),
                                                   field<&Sample::on> (true), field<&Sample::first> (10.0f));
    EXPECT_TRUE (built.on);
    EXPECT_EQ (10.0f, built.first);
    EXPECT_EQ (20.0f, built.second);
    EXPECT_EQ (7, built.count);
}
