/*
 * Sorts the lines of an input into kinds and turns its option and keyword lines into the settings
 * its data are read with. The two halves meet in ReaderState: ApplyKeywordLine sets the marks in
 * `declared` that ClassifyLineInState consults, so each line must be classified and applied before
 * the next is classified. An option line is read by the meaning of its words first and by their
 * position second. A keyword line is split by ReadKeyword and acted on by ApplyKeyword, except
 * while a [Reference] list is open, when lines feed ReadReferences instead. Bad declarations throw
 * at once, but unequal reference impedances are only noted, for UnequalReferencesFailure to put
 * into words.
 */
#include "touchstone/line_kinds.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "decimal/number.h"
#include "failure/failure.h"
#include "text/fields.h"
#include "touchstone/element_order.h"

namespace tarnwick {
namespace {

// Where the first character other than a space or tab stands, or the line's length.
std::size_t FirstMark(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && IsSeparator(line[first])) ++first;
  return first;
}

// A line led by `mark`, after any spaces or tabs.
bool IsLedBy(std::string_view line, char mark) {
  const std::size_t first = FirstMark(line);
  // The length is tested first because FirstMark returns the line's size for an empty or blank
  // line, which is no valid index.
  return first < line.size() && line[first] == mark;
}

}  // namespace

// The result is a view into the caller's line, not a copy. A "#" is dropped only when it leads the
// line, so "  # GHz S MA ! note" gives " GHz S MA ".
std::string_view LineContent(std::string_view line) {
  if (IsLedBy(line, '#')) line.remove_prefix(FirstMark(line) + 1);
  const std::size_t comment = line.find('!');
  return comment == std::string_view::npos ? line : line.substr(0, comment);
}

namespace {

// Whether `field` spells a value that is no number: "nan", "inf" or "infinity", in any case
// and with an optional sign.
bool IsNonFinite(std::string_view field) {
  // Only one sign is taken off, so "-inf" matches below and "+-inf" does not.
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) field.remove_prefix(1);
  return EqualsLowerCase(field, "nan") || EqualsLowerCase(field, "inf") ||
         EqualsLowerCase(field, "infinity");
}

}  // namespace

// The order of the tests matters: "#" and "[" are looked for on the whole line, since LineContent
// would drop a leading "#". A comment line has empty content and ends up skipped.
LineKind ClassifyLine(std::string_view line) {
  if (IsLedBy(line, '#')) return LineKind::kOptionLine;
  if (IsLedBy(line, '[')) return LineKind::kKeywordLine;
  std::string_view content = LineContent(line);
  // A point anywhere before the comment is enough, so "abc 1.5" is a data line although its first
  // field is no number.
  if (content.find('.') != std::string_view::npos) return LineKind::kDataLine;
  const std::string_view first = NextField(content);
  if (first.empty()) return LineKind::kSkippedLine;
  // Any status but kNotANumber counts, not just kOk: a number that is written properly but cannot
  // be held still makes a data line, as do "nan" and "inf", instead of a foreign one.
  if (ReadNumber(first).status != NumberStatus::kNotANumber || IsNonFinite(first)) {
    return LineKind::kDataLine;
  }
  return LineKind::kForeignLine;
}

// The tests run from the strongest state to the weakest. Once the data have ended, nothing else on
// a line counts, not even a keyword.
LineKind ClassifyLineInState(const ReaderState& state, std::string_view line) {
  if (state.declared.dataEnded) return LineKind::kSkippedLine;
  const LineKind kind = ClassifyLine(line);
  if (state.declared.inInformation) {
    // Keyword lines must still get through, or [End Information] would never reach ApplyKeyword,
    // which ignores the other keywords of the block.
    return kind == LineKind::kKeywordLine ? kind : LineKind::kSkippedLine;
  }
  // A [Reference] list is open while referencesRead is 0 or more. Its values may stand on lines of
  // their own, which look like data, so every line with content goes to ApplyKeywordLine, which
  // continues the list or fails.
  if (state.declared.referencesRead >= 0 && kind != LineKind::kSkippedLine) {
    return LineKind::kKeywordLine;
  }
  return kind;
}

// UTF-16 is known by its byte order mark in either order or, without one, by a zero byte between
// two letters, as in the bytes of "GHz" where a zero follows each letter.
void CheckFirstLine(std::string_view line) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  bool utf16 = line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF";
  // Starting at 1 and stopping one short of the end keeps both neighbours of line[i] inside the
  // line; a line under three bytes is not searched.
  for (std::size_t i = 1; !utf16 && i + 1 < line.size(); ++i) {
    utf16 = line[i] == '\0' && isLetter(line[i - 1]) && isLetter(line[i + 1]);
  }
  if (utf16) {
    Fail(FailureCode::kUnsupportedFile,
         "the file is UTF-16 text; save it as ASCII or UTF-8 and convert it again");
  }
}

namespace {

// The multiplier of a unit word; `otherwise` for any other word.
double UnitMultiplier(std::string_view unit, double otherwise) {
  if (EqualsLowerCase(unit, "hz")) return 1;
  if (EqualsLowerCase(unit, "khz")) return 1e3;
  if (EqualsLowerCase(unit, "mhz")) return 1e6;
  if (EqualsLowerCase(unit, "ghz")) return 1e9;
  return otherwise;
}

bool IsParameterLetter(std::string_view word) {
  for (const char* letter : {"s", "y", "z", "h", "g"}) {
    if (EqualsLowerCase(word, letter)) return true;
  }
  return false;
}

bool IsFormatWord(std::string_view word) { return ParseDataFormat(word) != DataFormat::kUnknown; }

void RequireSParameters(std::string_view parameter) {
  if (!EqualsLowerCase(parameter, "s")) {
    Fail(FailureCode::kNotSParameters, "the option line names " + QuoteText(parameter) +
                                           " data; only S-parameters can be converted");
  }
}

// The one place that stores an option line's results, reached only after every check has passed.
// The word is kept as written beside its parsed form, which is kUnknown for a format word that
// ParseDataFormat does not know; that is not a failure here.
void SetOptions(ReaderState& state, double multiplier, std::string_view format) {
  state.declared.formatWord.assign(format);
  state.declared.hasOptionLine = true;
  state.settings.format = ParseDataFormat(format);
  state.settings.frequencyMultiplier = multiplier;
}

// Reads an option line of known words only, in any order; false, having changed nothing, for
// any other line.
bool ApplyOptionsByValue(ReaderState& state, std::string_view rest) {
  // `rest` is this function's own copy, so words consumed here are still there for the caller when
  // the answer is false.
  std::string_view unit, parameter, format;
  bool resistance = false;
  for (std::string_view word = NextField(rest); !word.empty(); word = NextField(rest)) {
    std::string_view* slot = nullptr;
    // No unit has the multiplier 0, so 0 serves as the sign of a word that is no unit.
    if (UnitMultiplier(word, 0) != 0) {
      slot = &unit;
    } else if (IsParameterLetter(word)) {
      slot = &parameter;
    } else if (IsFormatWord(word)) {
      slot = &format;
    } else if (EqualsLowerCase(word, "r") && !resistance) {
      resistance = true;
      // The resistance must be a readable number but its value is not kept. A second "R" fails the
      // test above and ends in the last branch.
      if (ReadNumber(NextField(rest)).status != NumberStatus::kOk) return false;
      continue;
    } else {
      return false;
    }
    // A second word of the same kind, as in "MHz GHz", makes the line unreadable by value, instead
    // of letting the later word win.
    if (!slot->empty()) return false;
    *slot = word;
  }
  // This may throw, so it comes before SetOptions. With "# MHz S" the line gives 1e6 and MA; a
  // bare "#" gives 1e9 and MA.
  if (!parameter.empty()) RequireSParameters(parameter);
  // What the line leaves out takes the format's defaults.
  SetOptions(state, unit.empty() ? 1e9 : UnitMultiplier(unit, 1), format.empty() ? "MA" : format);
  return true;
}

}  // namespace

// Reads the count from a name's ending, in either case: "x.s4p" gives 4. For "x.s12p" the
// one-digit try sees "s12p", which has no leading point, and the two-digit try sees ".s12p" and
// gives 12. The result is 0 for any other ending and for a count led by 0, such as ".s04p"; the
// upper limit kMaxPorts is not applied here.
int PortCountOfName(std::string_view name) {
  for (const std::size_t digits : {1u, 2u}) {
    if (name.size() < digits + 3) continue;
    const std::string_view end = name.substr(name.size() - digits - 3);
    if (end[0] != '.' || LowerCase(end[1]) != 's' || LowerCase(end.back()) != 'p') continue;
    int count = 0;
    for (const char c : end.substr(2, digits)) {
      if (c < '0' || c > '9') return 0;
      count = count * 10 + (c - '0');
    }
    return end[2] == '0' ? 0 : count;
  }
  return 0;
}

// The count and the placing of the table's ports belong together: setting settings.ports alone
// would leave the pairing laid out for the former count.
void SetPortCount(ReaderState& state, int ports) {
  state.settings.ports = ports;
  PlaceTablePorts(state.settings.pairing, ports);
}

void ApplyOptionLine(ReaderState& state, std::string_view line) {
  // Only the first option line ends the declaring comments. hasOptionLine is set later, by
  // SetOptions, so the test has to stand before the options are applied.
  if (!state.declared.hasOptionLine) EndDeclaringComments(state);
  std::string_view rest = LineContent(line);
  if (ApplyOptionsByValue(state, rest)) return;
  // Reading by position: unit, kind, format, with later fields ignored. It takes lines holding a
  // word the first reading does not know, so "# abc S MA" is accepted with the multiplier 1.
  const std::string_view unit = NextField(rest);
  const std::string_view kind = NextField(rest);
  const std::string_view format = NextField(rest);
  // NextField gives an empty field once the line is used up, so testing the third field covers a
  // missing unit or kind too.
  if (format.empty()) {
    Fail(FailureCode::kIndexOutOfRange, "option line " + QuoteText(line.substr(0, line.find('!'))) +
                                            " needs a unit, a parameter kind and a format");
  }
  RequireSParameters(kind);
  // An unknown unit counts as hertz.
  SetOptions(state, UnitMultiplier(unit, 1), format);
}

namespace {

// The keyword of a keyword line, with its runs of spaces and tabs as one space, and the content
// after its "]". Keywords are compared without regard to case.
struct Keyword {
  std::string name;
  // A view into the line that was read, so a Keyword must not outlive that line.
  std::string_view argument;
};

// "[Number  of Ports] 4" gives the name "Number of Ports" and the argument " 4". Without a "]" the
// whole rest of the line becomes the name and the argument stays empty.
Keyword ReadKeyword(std::string_view line) {
  std::string_view content = LineContent(line);
  content.remove_prefix(content.find('[') + 1);
  const std::size_t close = content.find(']');
  Keyword keyword;
  if (close != std::string_view::npos) keyword.argument = content.substr(close + 1);
  std::string_view inside = content.substr(0, close);
  for (std::string_view word = NextField(inside); !word.empty(); word = NextField(inside)) {
    if (!keyword.name.empty()) keyword.name += ' ';
    keyword.name += word;
  }
  return keyword;
}

// The first field of a keyword's argument as a count.
std::int64_t ReadCount(std::string_view argument, std::string_view keyword) {
  const std::string_view field = NextField(argument);
  std::int64_t count = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  // The whole field must be used up, so "4.0" and "4x" are refused along with an empty field, a
  // negative count and one too large for 64 bits.
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || count < 0) {
    Fail(FailureCode::kTypeMismatch,
         "[" + std::string(keyword) + "] " + QuoteText(field) + " is not a count");
  }
  return count;
}

// Reads reference values from `rest` until one for each port is read; then all must be equal.
void ReadReferences(ReaderState& state, std::string_view rest) {
  // referencesRead is both the number of values stored and the sign that the list is open, which
  // lets a list go on over several calls, one for each line.
  const int kPorts = state.settings.ports;
  for (std::string_view field = NextField(rest); !field.empty(); field = NextField(rest)) {
    // Tested before the value is stored, so the index used below stays under the port count.
    if (state.declared.referencesRead == kPorts) {
      Fail(FailureCode::kIndexOutOfRange,
           kPorts == 4
               ? QuoteText(field) + " is a fifth [Reference] value; a four-port file has four"
               : QuoteText(field) + " is [Reference] value " + std::to_string(kPorts + 1) + "; " +
                     PortsFile(kPorts) + " has " + std::to_string(kPorts));
    }
    const NumberResult number = ReadNumber(field);
    if (number.status != NumberStatus::kOk) FailBadNumber(number.status, field);
    state.declared.references[state.declared.referencesRead++] = number.value;
  }
  // Too few values is no failure yet: the list stays open for the next line, and ApplyKeywordLine
  // fails if a keyword or option line comes first.
  if (state.declared.referencesRead < kPorts) return;
  const double* const r = state.declared.references;
  bool equal = true;
  // The comparison is of exact values, not of spelling, so "50" and "50.0" agree while 50 and
  // 50.001 do not.
  for (int i = 1; i < kPorts; ++i) equal = equal && r[i] == r[0];
  if (!equal) {
    std::string values;
    for (int i = 0; i < kPorts; ++i) {
      char text[32];
      const auto written = std::to_chars(text, text + sizeof text, r[i]);
      values.append(i == 0 ? "" : ", ").append(text, written.ptr);
    }
    // Recorded, not thrown. A text here makes ApplyKeywordLine clear plainLinesAreData.
    state.declared.unequalReferences = values;
  }
  // Closes the list, so ClassifyLineInState judges the following lines by their own content again.
  state.declared.referencesRead = -1;
}

void ApplyKeyword(ReaderState& state, const Keyword& keyword) {
  const auto is = [&](std::string_view lower) { return EqualsLowerCase(keyword.name, lower); };
  // Inside an information block nothing but its end is heeded, so a [Version] or [Reference]
  // quoted there changes no setting.
  if (state.declared.inInformation) {
    if (is("end information")) state.declared.inInformation = false;
    return;
  }
  std::string_view argument = keyword.argument;
  if (is("version")) {
    const std::string_view version = NextField(argument);
    if (version != "2.0" && version != "2.1") {
      Fail(FailureCode::kUnsupportedFile, "Touchstone version " + QuoteText(version) +
                                              " cannot be read; versions 1, 2.0 and 2.1 can");
    }
    state.settings.rowsFlow = true;
  } else if (is("number of ports")) {
    const std::int64_t ports = ReadCount(argument, "Number of Ports");
    if (ports >= 1 && ports < 4) {
      // As a name's ".s2p" is refused: "a one-port file".
      Fail(FailureCode::kUnsupportedFile,
           PortsFile(static_cast<int>(ports)) + "; Tarnwick needs four ports or more");
    }
    // Counts 1 to 3 have failed above, so on the low side this catches 0. The upper limit is
    // checked while the count is still 64 bits wide, before it is narrowed to int.
    if (ports < 4 || ports > kMaxPorts) {
      Fail(FailureCode::kUnsupportedFile, "the file describes " + std::to_string(ports) +
                                              " ports; Tarnwick needs " +
                                              (ports < 4 ? std::string("four ports or more")
                                                         : "at most " + std::to_string(kMaxPorts)));
    }
    // Stating the same count again after data is harmless and accepted; a different one would
    // change the layout of records already begun or read.
    if (ports != state.settings.ports && (!AtRecordStart(state.record) || state.records != 0)) {
      Fail(FailureCode::kUnsupportedFile,
           "[Number of Ports] comes after data; it must come before them");
    }
    state.declared.portsOfKeyword = static_cast<int>(ports);
    SetPortCount(state, static_cast<int>(ports));
  } else if (is("number of frequencies")) {
    state.declared.expectedRecords = ReadCount(argument, "Number of Frequencies");
  } else if (is("reference")) {
    // Opens the list before the values on the keyword's own line are read; there may be none, with
    // all of them on the lines after it.
    state.declared.referencesRead = 0;
    ReadReferences(state, argument);
  } else if (is("matrix format")) {
    const std::string_view format = NextField(argument);
    MatrixFormat matrix = MatrixFormat::kFull;
    if (EqualsLowerCase(format, "full")) {
      matrix = MatrixFormat::kFull;
    } else if (EqualsLowerCase(format, "lower")) {
      matrix = MatrixFormat::kLower;
    } else if (EqualsLowerCase(format, "upper")) {
      matrix = MatrixFormat::kUpper;
    } else {
      Fail(FailureCode::kUnsupportedFile,
           "matrix format " + QuoteText(format) + " is not Full, Lower or Upper");
    }
    // Which elements a record's rows hold, and so which of them SDD21 reads, is settled by the
    // layout its first line was read in: another layout halfway would mix the two.
    if (matrix != state.settings.matrix && !AtRecordStart(state.record)) {
      // lineInRecord numbers the line still to come, so 3 means that 2 lines have been read.
      const std::string linesRead = std::to_string(state.record.lineInRecord - 1);
      Fail(FailureCode::kTooFewValues,
           state.settings.ports == 4
               ? "[Matrix Format] changes after " + linesRead +
                     " of the 4 lines of a record; it must come before the data"
               : "[Matrix Format] changes inside a record; it must come before the data");
    }
    state.settings.matrix = matrix;
  } else if (is("mixed-mode order")) {
    // The descriptors are counted and their ports checked against settings.ports, so the port
    // count has to be settled before this keyword.
    ApplyMixedModeOrder(state, argument);
  } else if (is("begin information")) {
    state.declared.inInformation = true;
  } else if (is("noise data") || is("end")) {
    state.declared.dataEnded = true;
  }
  // [Network Data] only marks where the data begin; no other keyword says anything that SDD21
  // depends on.
}

}  // namespace

void ApplyKeywordLine(ReaderState& state, std::string_view line) {
  if (state.declared.referencesRead >= 0) {
    // ClassifyLine is asked, not ClassifyLineInState, which while the list is open would call
    // every line with content a keyword line.
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::kKeywordLine || kind == LineKind::kOptionLine) {
      Fail(FailureCode::kTooFewValues,
           "[Reference] holds " + std::to_string(state.declared.referencesRead) +
               (state.declared.referencesRead == 1 ? " value" : " values") + " before this line; " +
               PortsFile(state.settings.ports) + " needs " + std::to_string(state.settings.ports));
    }
    ReadReferences(state, LineContent(line));
  } else {
    ApplyKeyword(state, ReadKeyword(line));
  }
  const Declarations& declared = state.declared;
  // Worked out afresh after every keyword line, because any of these states may have just changed.
  // Plain lines count as data only outside an information block, before the data's end, with no
  // [Reference] list open and no unequal impedances noted.
  state.settings.plainLinesAreData = !declared.inInformation && !declared.dataEnded &&
                                     declared.referencesRead < 0 &&
                                     declared.unequalReferences.empty();
}

// Builds the failure and returns it; throwing is left to the caller. It is meant for a state whose
// unequalReferences is filled, as that text goes into the message.
RunFailure UnequalReferencesFailure(const ReaderState& state) {
  const Pairing& pairing = state.settings.pairing;
  const bool holdsSdd21 =
      std::any_of(pairing.columns.begin(), pairing.columns.end(),
                  [&](const TermColumn& column) { return ZeroFails(pairing, column); });
  std::string read;
  // The test for no columns also guards the other branch, where front() needs at least one.
  if (holdsSdd21 || pairing.columns.empty()) {
    read = Sdd21Words(pairing) + " is the differential insertion loss";
  } else {
    // Only the first column is named; any others are covered by the words that follow, so the
    // message stays short however many terms were asked for.
    read = ColumnName(pairing.columns.front(), pairing.severalPairings) +
           (pairing.columns.size() == 1 ? " is a mixed-mode term"
                                        : " and the other terms asked for are mixed-mode terms");
  }
  return {
      FailureCode::kUnsupportedFile,
      "the ports' reference impedances differ (" + state.declared.unequalReferences + " ohms); " +
          read + " only when all " +
          (state.settings.ports == 4 ? std::string("four") : std::to_string(state.settings.ports)) +
          " ports share one reference impedance",
      {}};
}

}  // namespace tarnwick
