#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// Builds a plain settings struct with every field named once, so that a fill cannot leave a
// field at its default or write one field twice without failing to compile:
//
//     using S = OrvaneChorus::Settings;
//     return namedfields::build<S> (namedfields::field<&S::on> (isOn (v[chorusOn])),
//                                   namedfields::field<&S::rate> (v[chorusRate]), ...);
//
// build checks at compile time that every field belongs to S, that none is named twice and that
// their number is S's number of fields. S is an aggregate of plain fields (no arrays or nested
// structs, which the count would see through).
namespace namedfields
{
template <typename> struct MemberOf;
template <typename Class, typename Type> struct MemberOf<Type Class::*>
{
    using ClassType = Class;
    using FieldType = Type;
};

// One field's value, tagged with the field.
template <auto Member> struct Field
{
    typename MemberOf<decltype (Member)>::FieldType value;
};

template <auto Member>
constexpr Field<Member> field (typename MemberOf<decltype (Member)>::FieldType value) noexcept
{
    return {value};
}

namespace detail
{
// Converts to any field type; used only in unevaluated brace-initialisations to count fields.
struct AnyValue
{
    template <typename T> operator T() const noexcept;
};

template <typename Aggregate, typename... Values>
constexpr auto initialisableWith (int) -> decltype (Aggregate{std::declval<Values>()...}, true)
{
    return true;
}
template <typename Aggregate, typename... Values> constexpr bool initialisableWith (...)
{
    return false;
}

template <auto A, auto B> constexpr bool sameMember()
{
    if constexpr (std::is_same_v<decltype (A), decltype (B)>)
        return A == B;
    else
        return false;
}
} // namespace detail

// The number of fields of the aggregate S.
template <typename S, typename... Counted> constexpr std::size_t fieldCount()
{
    if constexpr (detail::initialisableWith<S, Counted..., detail::AnyValue> (0))
        return fieldCount<S, Counted..., detail::AnyValue>();
    else
        return sizeof...(Counted);
}

// True when no member appears twice in the list.
template <auto First, auto... Rest> constexpr bool distinctList()
{
    if constexpr (sizeof...(Rest) == 0)
        return true;
    else
        return (!detail::sameMember<First, Rest>() && ...) && distinctList<Rest...>();
}

// True when the members name each field of S exactly once.
template <typename S, auto... Members> constexpr bool namesEveryFieldOnce()
{
    if constexpr (sizeof...(Members) == 0)
        return fieldCount<S>() == 0;
    else
        return (std::is_same_v<typename MemberOf<decltype (Members)>::ClassType, S> && ...) &&
               distinctList<Members...>() && sizeof...(Members) == fieldCount<S>();
}

template <typename S, auto... Members> S build (Field<Members>... fields) noexcept
{
    static_assert (std::is_aggregate_v<S>, "a settings struct is a plain aggregate");
    static_assert ((std::is_same_v<typename MemberOf<decltype (Members)>::ClassType, S> && ...),
                   "a field of another struct");
    static_assert (distinctList<Members...>(), "a field named twice");
    static_assert (sizeof...(Members) == fieldCount<S>(), "a field left out");
    S settings;
    ((settings.*Members = fields.value), ...);
    return settings;
}
} // namespace namedfields
