// SPDX-License-Identifier: MIT
// What a field list says of one field for people and editors (internal).
//
// The last argument of every step of a field list is an About: at least
// the help text (a plain string literal converts to an About), and, by the
// builders below, the field's plain label, its unit, the names of its
// choices, the format of a text, whether it is a secret, the layout of an
// area mask and, where the step kind does not tell it, the widget an editor
// draws for it. The exchange visitors read only the help text (an About
// converts back to it); the catalogue's schemas carry the rest as
// annotations (src/catalog/schema.h).
//
//   v.text("BondIPv4", &ZEBCFG_NETWORK::BondIPv4, "192.168.1.9",
//          Label("Bond IPv4 address", "IPv4 address of the bond").Format(Fmt::IPv4));
#ifndef ZEB_FRAMEWORK_ABOUT_H
#define ZEB_FRAMEWORK_ABOUT_H

#include <cstddef>

namespace zeb {

// Formats of texts. The values are the names of the schemas' "x-zeb-format".
enum class Fmt : unsigned char { None, IPv4, IPv6, MAC, Hostname, URI, Port };

// One named value of a number.
struct Choice {
    long long value;
    const char* title;
};

struct About {
    const char* text = nullptr;    // help text: the schema's "description"
    const char* title = nullptr;   // plain label; none: the help text's first words
    const char* unit = nullptr;    // unit of a number ("s", "kbit/s", ...)
    const char* widget = nullptr;  // an editor widget other than the step's own
    Fmt format = Fmt::None;
    bool secret = false;
    const Choice* choices = nullptr;  // named values, in value order
    std::size_t choiceCount = 0;
    unsigned rows = 0, cols = 0;  // an area mask's grid

    constexpr About() = default;
    constexpr About(const char* help) : text(help) {}  // NOLINT: a literal is an About
    constexpr operator const char*() const { return text; }  // NOLINT: the help text

    constexpr About Title(const char* t) const {
        About a = *this;
        a.title = t;
        return a;
    }
    constexpr About Unit(const char* u) const {
        About a = *this;
        a.unit = u;
        return a;
    }
    constexpr About Widget(const char* w) const {
        About a = *this;
        a.widget = w;
        return a;
    }
    constexpr About Format(Fmt f) const {
        About a = *this;
        a.format = f;
        return a;
    }
    constexpr About Secret() const {
        About a = *this;
        a.secret = true;
        return a;
    }
    template <std::size_t N>
    constexpr About Choices(const Choice (&list)[N]) const {
        About a = *this;
        a.choices = list;
        a.choiceCount = N;
        return a;
    }
    constexpr About Grid(unsigned r, unsigned c) const {
        About a = *this;
        a.rows = r;
        a.cols = c;
        return a;
    }
    // A 0/1 number that is a switch.
    constexpr About Flag() const { return Widget("flag"); }
};

// The usual start of a field's About: its plain label and its help text.
constexpr About Label(const char* title, const char* help) { return About(help).Title(title); }

}  // namespace zeb

#endif  // ZEB_FRAMEWORK_ABOUT_H
