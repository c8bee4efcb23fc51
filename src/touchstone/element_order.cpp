#include "touchstone/element_order.h"

#include <string>
#include <vector>

#include "failure/failure.h"
#include "record/pairing.h"
#include "text/fields.h"

namespace tarnwick {
namespace {

[[noreturn]] void FailUnsupported(std::string detail) {
  throw RunFailure{FailureCode::kUnsupportedFile, std::move(detail), {}};
}

bool IsPortDigit(char c, char highest) { return c >= '1' && c <= highest; }

std::string PairText(int plus, int minus) { return PortName(plus) + "," + PortName(minus); }

// A descriptor of [Mixed-Mode Order]: the mode ('d', 'c' or 's') and its ports.
struct Descriptor {
  char mode = 0;
  int plus = 0;
  int minus = 0;
  bool operator==(const Descriptor&) const = default;
};

// Reads "Dx,y", "Cx,y" or "Sx"; false for anything else.
bool ReadDescriptor(std::string_view text, Descriptor& descriptor) {
  if (text.empty()) return false;
  descriptor.mode = LowerCase(text[0]);
  if (descriptor.mode == 's') {
    if (text.size() != 2 || !IsPortDigit(text[1], '4')) return false;
    descriptor.plus = text[1] - '0';
    return true;
  }
  if ((descriptor.mode != 'd' && descriptor.mode != 'c') || text.size() != 4 ||
      !IsPortDigit(text[1], '4') || text[2] != ',' || !IsPortDigit(text[3], '4') ||
      text[1] == text[3]) {
    return false;
  }
  descriptor.plus = text[1] - '0';
  descriptor.minus = text[3] - '0';
  return true;
}

// Whether `descriptor` is the differential mode of the pair `plus`, `minus`, either polarity.
bool IsDifferentialOf(const Descriptor& descriptor, int plus, int minus) {
  return descriptor.mode == 'd' && ((descriptor.plus == plus && descriptor.minus == minus) ||
                                    (descriptor.plus == minus && descriptor.minus == plus));
}

// The switch that reads a file by its differential modes, the first as the input pair; empty
// unless there are exactly two, on four different ports.
std::string SuggestedSwitch(const std::vector<Descriptor>& descriptors) {
  std::vector<Descriptor> differential;
  for (const Descriptor& d : descriptors) {
    if (d.mode == 'd') differential.push_back(d);
  }
  if (differential.size() != 2) return {};
  const Descriptor& in = differential[0];
  const Descriptor& out = differential[1];
  if (in.plus == out.plus || in.plus == out.minus || in.minus == out.plus ||
      in.minus == out.minus) {
    return {};
  }
  const auto low = [](const Descriptor& d) { return d.plus < d.minus ? d.plus : d.minus; };
  const auto high = [](const Descriptor& d) { return d.plus < d.minus ? d.minus : d.plus; };
  return PortsSwitch({low(in), high(in), low(out), high(out)});
}

// Where a name of the Measurements block stands, and what it is.
struct ElementName {
  bool singleEnded = false;
  bool mixedMode = false;
  std::string modes;  // mixed-mode: "dd", "dc", "cd" or "cc"
  int row = 0;        // the name's two port digits
  int column = 0;
};

ElementName ReadElementName(std::string_view name) {
  ElementName element;
  if (name.size() == 3 && LowerCase(name[0]) == 's' && IsPortDigit(name[1], '4') &&
      IsPortDigit(name[2], '4')) {
    element.singleEnded = true;
    element.row = name[1] - '0';
    element.column = name[2] - '0';
  } else if (name.size() == 5 && LowerCase(name[0]) == 's' &&
             (LowerCase(name[1]) == 'd' || LowerCase(name[1]) == 'c') &&
             (LowerCase(name[2]) == 'd' || LowerCase(name[2]) == 'c') &&
             IsPortDigit(name[3], '2') && IsPortDigit(name[4], '2')) {
    element.mixedMode = true;
    element.modes = {LowerCase(name[1]), LowerCase(name[2])};
    element.row = name[3] - '0';
    element.column = name[4] - '0';
  }
  return element;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void FailUnreadable(std::string_view block) {
  FailUnsupported("the comments' Measurements block " + QuoteText(block) +
                  " cannot be read; it names the 16 elements row by row, as <S11,S12,S13,S14>, "
                  "and so on to a closing \":\"");
}

// The names of a closed block, `block` running from its first "<" to before its ":", row by
// row; fails when they are not four rows of four.
std::vector<std::string_view> BlockNames(std::string_view block) {
  std::vector<std::string_view> names;
  std::string_view rest = block;
  for (int row = 0; row < 4; ++row) {
    rest = Trimmed(rest);
    if (row > 0) {
      if (rest.empty() || rest.front() != ',') FailUnreadable(block);
      rest = Trimmed(rest.substr(1));
    }
    if (rest.empty() || rest.front() != '<') FailUnreadable(block);
    const std::size_t close = rest.find('>');
    if (close == std::string_view::npos) FailUnreadable(block);
    std::string_view inside = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    for (int column = 0; column < 4; ++column) {
      const std::size_t comma = inside.find(',');
      if ((column < 3) != (comma != std::string_view::npos)) FailUnreadable(block);
      names.push_back(Trimmed(inside.substr(0, comma)));
      inside = column < 3 ? inside.substr(comma + 1) : std::string_view();
    }
  }
  if (!Trimmed(rest).empty()) FailUnreadable(block);
  return names;
}

// Takes the closed block `block`: mixed-mode names make their Sdd21 SDD21.
void ApplyMeasurements(ReaderState& state, std::string_view block) {
  const std::vector<std::string_view> names = BlockNames(block);
  bool usualOrder = true;
  bool allMixedMode = true;
  int sdd21 = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ElementName element = ReadElementName(names[i]);
    if (!element.singleEnded && !element.mixedMode) {
      FailUnsupported("the comments' Measurements block names " + QuoteText(names[i]) +
                      ", which is neither a single-ended element S11 to S44 nor a mixed-mode "
                      "one (Sdd, Sdc, Scd or Scc with logical ports 1 and 2)");
    }
    const int row = static_cast<int>(i / 4) + 1;
    const int column = static_cast<int>(i % 4) + 1;
    usualOrder =
        usualOrder && element.singleEnded && element.row == row && element.column == column;
    allMixedMode = allMixedMode && element.mixedMode;
    if (element.mixedMode && element.modes == "dd" && element.row == 2 && element.column == 1) {
      if (sdd21 >= 0) FailUnsupported("the comments' Measurements block names Sdd21 twice");
      sdd21 = static_cast<int>(i);
    }
  }
  if (usualOrder) return;
  if (!allMixedMode) {
    FailUnsupported(
        "the comments' Measurements block names its elements in another order or of several "
        "kinds, from " +
        QuoteText(block) +
        "; only S11 to S44 row by row, or mixed-mode elements alone, can be read");
  }
  if (sdd21 < 0) {
    FailUnsupported("the comments' Measurements block declares mixed-mode data without Sdd21: " +
                    QuoteText(block));
  }
  state.settings.pairing =
      MixedModePairing(sdd21 / 4 + 1, sdd21 % 4 + 1, state.settings.pairing.ports);
  state.declared.commentsDeclareMixedMode = true;
}

// Where "Measurements:" stands in `text`, in any case; npos when nowhere.
std::size_t FindMeasurements(std::string_view text) {
  constexpr std::string_view kWord = "measurements:";
  for (std::size_t at = 0; at + kWord.size() <= text.size(); ++at) {
    if (EqualsLowerCase(text.substr(at, kWord.size()), kWord)) return at;
  }
  return std::string_view::npos;
}

// The most a block may hold: four rows of names with room for spaces.
constexpr std::size_t kMaxBlockBytes = 4096;

}  // namespace

void ApplyMixedModeOrder(ReaderState& state, std::string_view argument) {
  std::vector<Descriptor> descriptors;
  std::string written;
  std::string_view rest = argument;
  bool wellFormed = true;
  for (std::string_view field = NextField(rest); !field.empty(); field = NextField(rest)) {
    written.append(written.empty() ? "" : " ").append(field);
    Descriptor descriptor;
    wellFormed = wellFormed && ReadDescriptor(field, descriptor);
    for (const Descriptor& earlier : descriptors) wellFormed = wellFormed && earlier != descriptor;
    descriptors.push_back(descriptor);
  }
  if (!wellFormed || descriptors.size() != 4) {
    FailUnsupported("[Mixed-Mode Order] " + QuoteText(written) +
                    " is not four different descriptors Dx,y, Cx,y or Sx of ports 1 to 4");
  }
  if (state.records != 0 || !AtRecordStart(state.record)) {
    FailUnsupported("[Mixed-Mode Order] comes after data; it must come before them");
  }
  const Ports ports = state.settings.pairing.ports;
  int input = -1;
  int output = -1;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (IsDifferentialOf(descriptors[i], ports.a, ports.b)) input = static_cast<int>(i);
    if (IsDifferentialOf(descriptors[i], ports.c, ports.d)) output = static_cast<int>(i);
  }
  if (input < 0 || output < 0) {
    std::string detail = "[Mixed-Mode Order] " + QuoteText(written) +
                         " holds no differential mode of the pairs asked for, " +
                         PairText(ports.a, ports.b) + " in and " + PairText(ports.c, ports.d) +
                         " out";
    const std::string suggested = SuggestedSwitch(descriptors);
    if (!suggested.empty()) detail += "; convert again with " + suggested;
    FailUnsupported(std::move(detail));
  }
  state.settings.pairing = MixedModePairing(output + 1, input + 1, ports);
  state.declared.commentsDeclareMixedMode = false;
}

void ReadDeclaringComment(ReaderState& state, std::string_view comment) {
  Declarations& declared = state.declared;
  if (declared.measurementsRead) return;
  if (!declared.inMeasurements) {
    const std::size_t at = FindMeasurements(comment);
    if (at == std::string_view::npos) return;
    std::string_view after = comment.substr(at + std::string_view("measurements:").size());
    while (!after.empty() && IsSeparator(after.front())) after.remove_prefix(1);
    // Only a list of names begins a block: other comments may use the word too.
    if (after.empty() || after.front() != '<') return;
    declared.inMeasurements = true;
    comment = after;
  }
  const std::size_t close = comment.find(':');
  declared.measurements.append(comment.substr(0, close));
  if (declared.measurements.size() > kMaxBlockBytes) FailUnreadable(declared.measurements);
  if (close == std::string_view::npos) return;
  declared.inMeasurements = false;
  declared.measurementsRead = true;
  const std::string block = std::move(declared.measurements);
  declared.measurements.clear();
  ApplyMeasurements(state, block);
}

void EndDeclaringComments(ReaderState& state) {
  if (!state.declared.inMeasurements) return;
  FailUnsupported("the comments' Measurements block " + QuoteText(state.declared.measurements) +
                  " has no closing \":\" before the option line");
}

}  // namespace tarnwick
