#include "platform/names_apart.h"

#include <algorithm>
#include <array>

namespace tarnwick {
namespace {

constexpr std::string_view kEllipsis = "...";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The byte offset of each character of `text`, and its size last.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!IsContinuation(text[at])) starts.push_back(at);
  }
  starts.push_back(text.size());
  return starts;
}

// How many characters two texts share at their start, and at their end.
std::size_t SharedStart(const std::vector<std::size_t>& starts, std::string_view text,
                        std::string_view other) {
  std::size_t bytes = 0;
  while (bytes < text.size() && bytes < other.size() && text[bytes] == other[bytes]) ++bytes;
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), bytes) -
                                  starts.begin()) -
         1;
}

std::size_t SharedEnd(const std::vector<std::size_t>& starts, std::string_view text,
                      std::string_view other) {
  std::size_t bytes = 0;
  while (bytes < text.size() && bytes < other.size() &&
         text[text.size() - 1 - bytes] == other[other.size() - 1 - bytes]) {
    ++bytes;
  }
  // Whole characters only: the first one wholly inside the shared bytes.
  const std::size_t from = text.size() - bytes;
  return static_cast<std::size_t>(starts.end() - 1 -
                                  std::lower_bound(starts.begin(), starts.end(), from));
}

// The characters [from, to) of the text whose characters begin at `starts`.
std::string_view Characters(std::string_view text, const std::vector<std::size_t>& starts,
                            std::size_t from, std::size_t to) {
  return text.substr(starts[from], starts[to] - starts[from]);
}

// The kept parts of a name, in characters: its beginning [0, head), the part [from, to) and its
// end [tail, count), head <= from and to <= tail, written with "..." where they do not meet.
struct Kept {
  std::size_t head;
  std::size_t from;
  std::size_t to;
  std::size_t tail;
};

std::string Join(std::string_view text, const std::vector<std::size_t>& starts, Kept kept) {
  const std::size_t count = starts.size() - 1;
  std::string joined(Characters(text, starts, 0, kept.head));
  if (kept.head < kept.from) joined += kEllipsis;
  joined += Characters(text, starts, kept.from, kept.to);
  if (kept.to < kept.tail) joined += kEllipsis;
  joined += Characters(text, starts, kept.tail, count);
  return joined;
}

}  // namespace

std::size_t CharacterWidth(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

std::string ShortenInTheMiddle(std::string_view text, std::size_t width, const TextWidth& measure) {
  if (measure(text) <= width) return std::string(text);
  const std::vector<std::size_t> starts = CharacterStarts(text);
  const std::size_t count = starts.size() - 1;
  // More of the end than of the beginning: it holds the file's name and its extension.
  auto shortened = [&](std::size_t kept) {
    const std::size_t head = kept * 2 / 5;
    return std::string(Characters(text, starts, 0, head)) + std::string(kEllipsis) +
           std::string(Characters(text, starts, count - (kept - head), count));
  };
  if (measure(shortened(0)) > width) {
    std::string dots(kEllipsis);
    while (!dots.empty() && measure(dots) > width) dots.pop_back();
    return dots;
  }
  std::size_t kept = 0;
  while (kept + 1 < count && measure(shortened(kept + 1)) <= width) ++kept;
  return shortened(kept);
}

std::string ShortenApart(std::string_view name, const std::vector<std::string_view>& names,
                         std::size_t width, const TextWidth& measure) {
  if (measure(name) <= width) return std::string(name);
  const std::vector<std::size_t> starts = CharacterStarts(name);
  const std::size_t count = starts.size() - 1;
  // Against each other name, the name differs somewhere from the first character it does not
  // share at the start to the last it does not share at the end. The least run of characters
  // that meets each of those spans runs from the nearest of their last characters to the
  // farthest of their first ones.
  std::size_t lastOfSpans = count;
  std::size_t firstOfSpans = 0;
  bool other = false;
  for (const std::string_view each : names) {
    if (each == name) continue;
    other = true;
    const std::size_t first = std::min(SharedStart(starts, name, each), count - 1);
    const std::size_t end = SharedEnd(starts, name, each);
    const std::size_t last = std::max(first, count - 1 - std::min(end, count - 1));
    lastOfSpans = std::min(lastOfSpans, last);
    firstOfSpans = std::max(firstOfSpans, first);
  }
  if (!other) return ShortenInTheMiddle(name, width, measure);
  const std::size_t from = std::min(lastOfSpans, firstOfSpans);
  const std::size_t to = std::max(lastOfSpans, firstOfSpans) + 1;
  Kept kept{0, from, to, count};
  if (measure(Join(name, starts, kept)) > width) {
    // Too much differs to show it whole: it is shortened in its middle, with the name's end
    // where it begins the name.
    if (from == 0) return ShortenInTheMiddle(name, width, measure);
    const std::size_t dots = measure(kEllipsis);
    const std::size_t end = to < count ? dots : 0;
    const std::string middle = ShortenInTheMiddle(
        Characters(name, starts, from, to), width > dots + end ? width - dots - end : 0, measure);
    return std::string(kEllipsis) + middle + std::string(to < count ? kEllipsis : "");
  }
  // Then as much as fits, a character at a time: first what stands around the part that differs,
  // which tells what it is, up to a dozen characters; then also the name's end (its extension)
  // and its beginning.
  constexpr std::size_t kContext = 12;
  std::array<bool, 4> open = {false, true, true, false};
  for (bool around = true;; around = false) {
    while (std::count(open.begin(), open.end(), true) > 0) {
      for (const std::size_t side :
           {std::size_t{1}, std::size_t{2}, std::size_t{0}, std::size_t{3}}) {
        if (!open[side]) continue;
        Kept wider = kept;
        if (side == 0 && wider.tail > wider.to) --wider.tail;
        if (side == 1 && wider.to < wider.tail) ++wider.to;
        if (side == 2 && wider.from > wider.head) --wider.from;
        if (side == 3 && wider.head < wider.from) ++wider.head;
        const bool grew = wider.tail != kept.tail || wider.to != kept.to ||
                          wider.from != kept.from || wider.head != kept.head;
        if (!grew || measure(Join(name, starts, wider)) > width) {
          open[side] = false;
          continue;
        }
        kept = wider;
      }
      if (around && (kept.to - to) + (from - kept.from) >= kContext) break;
    }
    if (!around) break;
    open = {true, true, true, true};
  }
  return Join(name, starts, kept);
}

}  // namespace tarnwick
