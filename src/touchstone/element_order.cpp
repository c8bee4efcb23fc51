#include "touchstone/element_order.h"

#include <string>
#include <vector>

#include "failure/failure.h"
#include "record/pairing.h"
#include "text/fields.h"

namespace tarnwick {
namespace {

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

// The index of the descriptor of the common mode (where `common`) or the differential mode of
// the pair `plus`, `minus`, either polarity, the last where both are declared; -1 when there is
// none.
int ModeOf(const std::vector<Descriptor>& descriptors, bool common, int plus, int minus) {
  int found = -1;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const Descriptor& d = descriptors[i];
    if (d.mode != (common ? 'c' : 'd')) continue;
    if ((d.plus == plus && d.minus == minus) || (d.plus == minus && d.minus == plus)) {
      found = static_cast<int>(i);
    }
  }
  return found;
}

// [Mixed-Mode Order], as `written`, holds no differential mode of one of the pairs `ports`.
[[noreturn]] void FailNoDifferentialModes(const std::string& written,
                                          const std::vector<Descriptor>& descriptors, Ports ports) {
  std::string detail = "[Mixed-Mode Order] " + QuoteText(written) +
                       " holds no differential mode of the pairs asked for, " +
                       PairText(ports.a, ports.b) + " in and " + PairText(ports.c, ports.d) +
                       " out";
  const std::string suggested = SuggestedSwitch(descriptors);
  if (!suggested.empty()) detail += "; convert again with " + suggested;
  Fail(FailureCode::kUnsupportedFile, std::move(detail));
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
  Fail(FailureCode::kUnsupportedFile,
       "the comments' Measurements block " + QuoteText(block) +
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

// The modes of a term as ReadElementName gives them: "dd", "dc", "cd" or "cc".
std::string ModesOf(Term term) {
  return {term.rowCommon ? 'c' : 'd', term.columnCommon ? 'c' : 'd'};
}

// Takes the closed block `block`: mixed-mode names make each term asked the element of its
// name, whatever the pairs asked, the analyser's logical ports being its own.
void ApplyMeasurements(ReaderState& state, std::string_view block) {
  const std::vector<std::string_view> names = BlockNames(block);
  const Pairing& asked = state.settings.pairing;
  bool usualOrder = true;
  bool allMixedMode = true;
  std::vector<int> found(asked.columns.size(), -1);  // the name each column's term has
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ElementName element = ReadElementName(names[i]);
    if (!element.singleEnded && !element.mixedMode) {
      Fail(FailureCode::kUnsupportedFile,
           "the comments' Measurements block names " + QuoteText(names[i]) +
               ", which is neither a single-ended element S11 to S44 nor a mixed-mode "
               "one (Sdd, Sdc, Scd or Scc with logical ports 1 and 2)");
    }
    const int row = static_cast<int>(i / 4) + 1;
    const int column = static_cast<int>(i % 4) + 1;
    usualOrder =
        usualOrder && element.singleEnded && element.row == row && element.column == column;
    allMixedMode = allMixedMode && element.mixedMode;
    for (std::size_t k = 0; k < found.size(); ++k) {
      const Term term = asked.columns[k].term;
      if (!element.mixedMode || element.modes != ModesOf(term) || element.row != term.rowPair ||
          element.column != term.columnPair) {
        continue;
      }
      if (found[k] >= 0) {
        Fail(FailureCode::kUnsupportedFile,
             "the comments' Measurements block names " + AnalyserTermName(term) + " twice");
      }
      found[k] = static_cast<int>(i);
    }
  }
  if (usualOrder) return;
  if (!allMixedMode) {
    Fail(FailureCode::kUnsupportedFile,
         "the comments' Measurements block names its elements in another order or of several "
         "kinds, from " +
             QuoteText(block) +
             "; only S11 to S44 row by row, or mixed-mode elements alone, can be read");
  }
  std::vector<Element> taken;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (found[k] < 0) {
      Fail(FailureCode::kUnsupportedFile,
           "the comments' Measurements block declares mixed-mode data without " +
               AnalyserTermName(asked.columns[k].term) + ": " + QuoteText(block));
    }
    taken.push_back(ElementOf(found[k] / 4 + 1, found[k] % 4 + 1));
  }
  state.settings.pairing = MixedModePairing(asked, taken, std::vector<bool>(taken.size(), false));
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
    Fail(FailureCode::kUnsupportedFile,
         "[Mixed-Mode Order] " + QuoteText(written) +
             " is not four different descriptors Dx,y, Cx,y or Sx of ports 1 to 4");
  }
  if (state.records != 0 || !AtRecordStart(state.record)) {
    Fail(FailureCode::kUnsupportedFile,
         "[Mixed-Mode Order] comes after data; it must come before them");
  }
  const Pairing& asked = state.settings.pairing;
  std::vector<Element> taken;
  std::vector<bool> negative;
  for (const TermColumn& column : asked.columns) {
    const Ports ports = column.ports;
    const Term term = column.term;
    const int rowPlus = term.rowPair == 1 ? ports.a : ports.c;
    const int rowMinus = term.rowPair == 1 ? ports.b : ports.d;
    const int columnPlus = term.columnPair == 1 ? ports.a : ports.c;
    const int columnMinus = term.columnPair == 1 ? ports.b : ports.d;
    const int row = ModeOf(descriptors, term.rowCommon, rowPlus, rowMinus);
    const int col = ModeOf(descriptors, term.columnCommon, columnPlus, columnMinus);
    if (row < 0 || col < 0) {
      if (term == kSdd21) FailNoDifferentialModes(written, descriptors, ports);
      const bool rowMissing = row < 0;
      Fail(FailureCode::kUnsupportedFile,
           "[Mixed-Mode Order] " + QuoteText(written) + " holds no " +
               ((rowMissing ? term.rowCommon : term.columnCommon) ? "common" : "differential") +
               " mode of the pair " +
               (rowMissing ? PairText(rowPlus, rowMinus) : PairText(columnPlus, columnMinus)) +
               ", which " + TermName(term) + " of the pairs " + PairText(ports.a, ports.b) +
               " in and " + PairText(ports.c, ports.d) + " out needs");
    }
    const auto index = [](int i) { return static_cast<std::size_t>(i); };
    // A differential mode of the other polarity is the negated one: its minus port leads.
    const bool rowTurned = !term.rowCommon && descriptors[index(row)].plus != rowPlus;
    const bool columnTurned = !term.columnCommon && descriptors[index(col)].plus != columnPlus;
    taken.push_back(ElementOf(row + 1, col + 1));
    negative.push_back(rowTurned != columnTurned);
  }
  state.settings.pairing = MixedModePairing(asked, taken, negative);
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
  Fail(FailureCode::kUnsupportedFile, "the comments' Measurements block " +
                                          QuoteText(state.declared.measurements) +
                                          " has no closing \":\" before the option line");
}

}  // namespace tarnwick
