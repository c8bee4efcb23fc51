/*
 * Builds the failure that ends a run and renders failures and notes as single lines of text. Fail
 * throws its RunFailure, while NoResultFailure returns one to its caller. Both store their strings
 * as given; control characters are escaped when FormatFailure, FormatPlace or FormatNote passes
 * them through ShowControls. QuoteText escapes earlier, and its output is printable ASCII, so a
 * later ShowControls leaves it unchanged.
 */
#include "failure/failure.h"

#include <utility>

namespace tarnwick {
namespace {

// Appends `byte` as \xNN.
void AppendEscaped(std::string& text, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += "\\x";
  text += kHex[byte >> 4];
  text += kHex[byte & 0xf];
}

}  // namespace

void Fail(FailureCode code, std::string detail, std::string file, std::uint64_t line) {
  throw RunFailure{code, std::move(detail), std::move(file), line};
}

RunFailure NoResultFailure(std::string file, std::string_view reason) {
  return {FailureCode::kReadOrWriteError, std::string(reason) + kNoResultWritten, std::move(file)};
}

std::string_view FailureDescription(FailureCode code) {
  switch (code) {
    case FailureCode::kCannotOpenInput:
      return "cannot open input";
    case FailureCode::kCannotCreateResult:
      return "cannot create result";
    case FailureCode::kTypeMismatch:
      return "type mismatch";
    case FailureCode::kIndexOutOfRange:
      return "index out of range";
    case FailureCode::kOverflow:
      return "overflow";
    case FailureCode::kInvalidArgument:
      return "invalid argument";
    case FailureCode::kNotSParameters:
      return "not S-parameters";
    case FailureCode::kTooFewValues:
      return "too few values";
    case FailureCode::kIncompleteRecord:
      return "incomplete record";
    case FailureCode::kReadOrWriteError:
      return "read or write error";
    case FailureCode::kUnsupportedFile:
      return "unsupported file";
  }
  // Reached only for a number that is no enumerator, which a cast can produce.
  return "unknown failure";
}

std::string ShowControls(std::string_view text) {
  // A name may hold control characters (a newline, an escape sequence): shown as they are,
  // they would break the one line of the report or drive the terminal.
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped; as
    // unsigned they pass, so UTF-8 names stay readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      AppendEscaped(shown, byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string FormatPlace(std::string_view file, std::uint64_t line) {
  std::string place = ShowControls(file);
  // A line number without a file is dropped, so the place is then empty and FormatFailure skips
  // it.
  if (!file.empty() && line != 0) place += " line " + std::to_string(line);
  return place;
}

std::string FormatFailure(const RunFailure& failure) {
  std::string text = "failure ";
  text += std::to_string(static_cast<int>(failure.code));
  text += ": ";
  text += FailureDescription(failure.code);
  for (const std::string& part :
       {FormatPlace(failure.file, failure.line), ShowControls(failure.detail)}) {
    if (part.empty()) continue;
    text += ": ";
    text += part;
  }
  return text;
}

std::string FormatNote(const Note& note) {
  return "note: " + ShowControls(note.file) + ": " + ShowControls(note.text);
}

std::string QuoteText(std::string_view text) {
  // A binary file or a runaway line must still give a short, single-line message.
  constexpr std::size_t kMaxShown = 60;
  std::string quoted = "\"";
  // The limit counts bytes of the input: sixty escaped bytes give 240 characters, plus the quotes
  // and dots.
  for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The quote and backslash are escaped too, as \x22 and \x5c, so neither can be mistaken for
    // the closing quote or the start of an escape.
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
      quoted += static_cast<char>(byte);
    } else {
      AppendEscaped(quoted, byte);
    }
  }
  if (text.size() > kMaxShown) quoted += "...";
  quoted += '"';
  return quoted;
}

}  // namespace tarnwick
