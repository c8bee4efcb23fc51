// Shortening names that must fit a line so that they can still be told apart: the rules of the
// Windows failure box, kept apart from the Windows calls so that every build can test them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// How wide a text is on the box's line, in the unit its widths are given in: characters, or the
// pixels of the box's font. Must not throw.
using TextWidth = std::function<std::size_t(std::string_view text)>;

// The width of `text` in characters (UTF-8 code points). Never fails.
std::size_t CharacterWidth(std::string_view text);

// `text` within `width`: the text itself when it fits, else its beginning and end around "...",
// two fifths of the characters kept from the beginning and three from the end. Never cuts a
// character apart. Never fails.
std::string ShortenInTheMiddle(std::string_view text, std::size_t width,
                               const TextWidth& measure = CharacterWidth);

// `name` within `width`, told apart from every other of `names` (which may hold `name` itself):
// the name itself when it fits; else what stands where it differs from the others (past the
// start it shares with the most alike, up to the end it shares with the most alike) with as much
// around it as fits, then its end and its beginning, each cut marked with "...". Where even the
// part that differs does not fit, that part shortened in its middle. Never fails.
std::string ShortenApart(std::string_view name, const std::vector<std::string_view>& names,
                         std::size_t width, const TextWidth& measure = CharacterWidth);

}  // namespace tarnwick
