#include "touchstone/element_order.h"

#include <algorithm>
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
  // For mode 's', `minus` stays 0, which is no port, so comparing two single-ended descriptors
  // comes down to their one port.
  char mode = 0;
  int plus = 0;
  int minus = 0;
  bool operator==(const Descriptor&) const = default;
};

// A port 1 to `ports` written in one or two digits without a leading zero, or 0.
int PortOf(std::string_view digits, int ports) {
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= ports ? port : 0;
}

// Reads "Dx,y", "Cx,y" or "Sx" of ports 1 to `ports`; false for anything else.
bool ReadDescriptor(std::string_view text, Descriptor& descriptor, int ports) {
  if (text.empty()) return false;
  descriptor.mode = LowerCase(text[0]);
  if (descriptor.mode == 's') {
    descriptor.plus = PortOf(text.substr(1), ports);
    return descriptor.plus != 0;
  }
  const std::size_t comma = text.find(',');
  if ((descriptor.mode != 'd' && descriptor.mode != 'c') || comma == std::string_view::npos) {
    return false;
  }
  descriptor.plus = PortOf(text.substr(1, comma - 1), ports);
  descriptor.minus = PortOf(text.substr(comma + 1), ports);
  return descriptor.plus != 0 && descriptor.minus != 0 && descriptor.plus != descriptor.minus;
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
  // Pairs that share a port, such as D1,2 and D2,3, give no suggestion, as the switch takes four
  // different ports.
  if (in.plus == out.plus || in.plus == out.minus || in.minus == out.plus ||
      in.minus == out.minus) {
    return {};
  }
  // Each pair is written with its lower port first: D3,1 and D4,2 become the ports 1,3,2,4.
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
  // Both flags stay false for a name of neither form, and the caller must test for that before
  // using the other fields.
  bool singleEnded = false;
  bool mixedMode = false;
  std::string modes;  // mixed-mode: "dd", "dc", "cd" or "cc"
  int row = 0;        // the name's two port digits
  int column = 0;
};

// Reads a name of a file of `ports` ports: a single-ended element, "S31", or where a port has
// two digits "S3_12"; in a four-port file also a mixed-mode one, "Sdd21".
ElementName ReadElementName(std::string_view name, int ports) {
  ElementName element;
  const std::size_t split = name.find('_');
  const bool twoParts = split != std::string_view::npos;
  if (name.size() >= 3 && LowerCase(name[0]) == 's' && (ports > 9 || name.size() == 3) &&
      (twoParts || ports <= 9)) {
    const std::string_view rowText = twoParts ? name.substr(1, split - 1) : name.substr(1, 1);
    const std::string_view columnText = twoParts ? name.substr(split + 1) : name.substr(2, 1);
    element.row = PortOf(rowText, ports);
    element.column = PortOf(columnText, ports);
    element.singleEnded = element.row != 0 && element.column != 0;
    if (element.singleEnded) return element;
    element = {};
  }
  // The logical ports of mixed-mode data are the pairs, half as many as the ports.
  const int logical = ports / 2;
  if (ports % 2 == 0 && logical <= 9 && name.size() == 5 && LowerCase(name[0]) == 's' &&
      (LowerCase(name[1]) == 'd' || LowerCase(name[1]) == 'c') &&
      (LowerCase(name[2]) == 'd' || LowerCase(name[2]) == 'c') &&
      IsPortDigit(name[3], static_cast<char>('0' + logical)) &&
      IsPortDigit(name[4], static_cast<char>('0' + logical))) {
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

[[noreturn]] void FailUnreadable(std::string_view block, int ports) {
  const std::string n = std::to_string(ports);
  Fail(FailureCode::kUnsupportedFile,
       "the comments' Measurements block " + QuoteText(block) + " cannot be read; it names the " +
           std::to_string(ports * ports) + " elements row by row, as " +
           (ports == 4 ? std::string("<S11,S12,S13,S14>")
                       : "<S11,S12,...,S1" + std::string(ports > 9 ? "_" : "") + n + ">") +
           ", and so on to a closing \":\"");
}

// The names of a closed block of a file of `ports` ports, `block` running from its first "<"
// to before its ":", row by row; fails when they are not `ports` rows of `ports`.
std::vector<std::string_view> BlockNames(std::string_view block, int ports) {
  std::vector<std::string_view> names;
  std::string_view rest = block;
  for (int row = 0; row < ports; ++row) {
    rest = Trimmed(rest);
    if (row > 0) {
      if (rest.empty() || rest.front() != ',') FailUnreadable(block, ports);
      rest = Trimmed(rest.substr(1));
    }
    if (rest.empty() || rest.front() != '<') FailUnreadable(block, ports);
    const std::size_t close = rest.find('>');
    if (close == std::string_view::npos) FailUnreadable(block, ports);
    std::string_view inside = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    for (int column = 0; column < ports; ++column) {
      const bool last = column == ports - 1;
      const std::size_t comma = inside.find(',');
      if (!last != (comma != std::string_view::npos)) FailUnreadable(block, ports);
      names.push_back(Trimmed(inside.substr(0, comma)));
      inside = !last ? inside.substr(comma + 1) : std::string_view();
    }
  }
  if (!Trimmed(rest).empty()) FailUnreadable(block, ports);
  return names;
}

// The modes of a term as ReadElementName gives them: "dd", "dc", "cd" or "cc".
std::string ModesOf(Term term) {
  return {term.rowCommon ? 'c' : 'd', term.columnCommon ? 'c' : 'd'};
}

// Takes the closed block `block`: mixed-mode names make each term asked the element of its
// name, whatever the pairs asked, the analyser's logical ports being its own.
void ApplyMeasurements(ReaderState& state, std::string_view block) {
  const int ports = state.settings.ports;
  const std::vector<std::string_view> names = BlockNames(block, ports);
  const Pairing& asked = state.settings.pairing;
  bool usualOrder = true;
  bool allMixedMode = true;
  std::vector<int> found(asked.columns.size(), -1);  // the name each column's term has
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ElementName element = ReadElementName(names[i], ports);
    if (!element.singleEnded && !element.mixedMode && ports != 4) {
      Fail(FailureCode::kUnsupportedFile,
           "the comments' Measurements block names " + QuoteText(names[i]) +
               ", which is neither a single-ended element of " + PortsFile(ports) +
               " nor a mixed-mode one of its logical ports 1 to " + std::to_string(ports / 2));
    }
    if (!element.singleEnded && !element.mixedMode) {
      Fail(FailureCode::kUnsupportedFile,
           "the comments' Measurements block names " + QuoteText(names[i]) +
               ", which is neither a single-ended element S11 to S44 nor a mixed-mode "
               "one (Sdd, Sdc, Scd or Scc with logical ports 1 and 2)");
    }
    const int row = static_cast<int>(i / std::size_t(ports)) + 1;
    const int column = static_cast<int>(i % std::size_t(ports)) + 1;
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
  if (!allMixedMode && ports != 4) {
    Fail(FailureCode::kUnsupportedFile,
         "the comments' Measurements block names the elements of " + PortsFile(ports) +
             " in another order or of several kinds, from " + QuoteText(block) +
             "; only single-ended ones row by row, or mixed-mode ones alone, can be read");
  }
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
    taken.push_back(ElementOf(found[k] / ports + 1, found[k] % ports + 1));
  }
  state.settings.pairing = MixedModePairing(asked, taken, std::vector<bool>(taken.size(), false));
  if (ports != 4) {
    // The elements are the file's: the table takes the ports they are of.
    Pairing& pairing = state.settings.pairing;
    pairing.portOfSlot = pairing.slotOfPort = kEveryPortInPlace;
    PlaceTablePorts(pairing, ports);
  }
  state.declared.commentsDeclareMixedMode = true;
}

// Where "Measurements:" stands in `text`, in any case; npos when nowhere.
std::size_t FindMeasurements(std::string_view text) {
  constexpr std::string_view kWord = "measurements:";
  // Adding to `at`, rather than subtracting from the unsigned size, keeps a text shorter than the
  // word from wrapping round; the loop then does not run.
  for (std::size_t at = 0; at + kWord.size() <= text.size(); ++at) {
    if (EqualsLowerCase(text.substr(at, kWord.size()), kWord)) return at;
  }
  return std::string_view::npos;
}

// The most a block of a file of `ports` ports may hold: its rows of names with room for spaces.
std::size_t MaxBlockBytes(int ports) {
  return std::max<std::size_t>(4096, 16 * std::size_t(ports * ports));
}

}  // namespace

void ApplyMixedModeOrder(ReaderState& state, std::string_view argument) {
  std::vector<Descriptor> descriptors;
  std::string written;
  std::string_view rest = argument;
  bool wellFormed = true;
  for (std::string_view field = NextField(rest); !field.empty(); field = NextField(rest)) {
    written.append(written.empty() ? "" : " ").append(field);
    Descriptor descriptor;
    wellFormed = wellFormed && ReadDescriptor(field, descriptor, state.settings.ports);
    for (const Descriptor& earlier : descriptors) wellFormed = wellFormed && earlier != descriptor;
    descriptors.push_back(descriptor);
  }
  const int filePorts = state.settings.ports;
  if (!wellFormed || descriptors.size() != std::size_t(filePorts)) {
    Fail(FailureCode::kUnsupportedFile,
         "[Mixed-Mode Order] " + QuoteText(written) +
             (filePorts == 4 ? std::string(" is not four different descriptors Dx,y, Cx,y or Sx of "
                                           "ports 1 to 4")
                             : " is not " + std::to_string(filePorts) +
                                   " different descriptors Dx,y, Cx,y or Sx of ports 1 to " +
                                   std::to_string(filePorts)));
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
  Pairing pairing = MixedModePairing(asked, taken, negative);
  if (filePorts != 4) {
    // The elements are the file's: the table takes the ports they are of.
    pairing.portOfSlot = pairing.slotOfPort = kEveryPortInPlace;
    PlaceTablePorts(pairing, filePorts);
  }
  state.settings.pairing = pairing;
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
  if (declared.measurements.size() > MaxBlockBytes(state.settings.ports)) {
    FailUnreadable(declared.measurements, state.settings.ports);
  }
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
