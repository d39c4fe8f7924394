#pragma once

#include "DesignValue.h"
#include "SameText.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace forms {

template <class E, std::size_t N> using DesignNames = std::array<std::pair<std::string_view, E>, N>;

// The value of an enumerated property named by an identifier, such as taCenter.
template <class E, std::size_t N>
E EnumFromDesign(const DesignValue& value, const DesignNames<E, N>& names, std::string_view what) {
    const std::string& name = value.AsIdentifier();
    for (const auto& [known, e] : names) {
        if (SameText(known, name))
            return e;
    }
    value.Fail("unknown " + std::string(what) + " " + name);
}

// A set property such as [biSystemMenu, biMinimize], as bits.
template <class E, std::size_t N>
unsigned SetFromDesign(const DesignValue& value, const DesignNames<E, N>& names, std::string_view what) {
    unsigned bits = 0;
    for (const std::string& member : value.AsSet()) {
        bool found = false;
        for (const auto& [known, e] : names) {
            if (SameText(known, member)) {
                bits |= static_cast<unsigned>(e);
                found = true;
            }
        }
        if (!found)
            value.Fail("unknown " + std::string(what) + " " + member);
    }
    return bits;
}

} // namespace forms
