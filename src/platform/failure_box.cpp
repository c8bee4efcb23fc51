#include "platform/failure_box.h"

#include <algorithm>

#include "platform/windows_text.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNameWidth = kFailureBoxWidth;
constexpr std::string_view kFolderLabel = "Folder: ";
constexpr std::size_t kMaxNoteLines = 6;
// The least of a name that a line of the list keeps, however long its failure's words.
constexpr std::size_t kMinNameWidth = 12;

// A folder as a person writes it (WindowsFolderOf gives it): without its last separator,
// unless that is a drive's colon or makes it another folder ("C:\" is not "C:").
std::string_view FolderShown(std::string_view folder) {
  if (folder.size() > 1 && folder.back() != ':' && folder[folder.size() - 2] != ':') {
    folder.remove_suffix(1);
  }
  return folder;
}

void RemoveAll(std::string& text, std::string_view part) {
  if (part.empty()) return;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
}

// `text` less every occurrence of `folder`.
std::string Without(std::string text, std::string_view folder) {
  RemoveAll(text, folder);
  return text;
}

// The report under the file's name: its place names the line alone, or nothing, where it is the
// file itself, and the file's folder is taken out of every other name in it (a result lies
// beside its input).
std::string ReportUnderName(const FailedFile& file) {
  const RunFailure& failure = file.failure;
  const std::string_view folder = WindowsFolderOf(file.name);
  std::string report = "failure " + std::to_string(static_cast<int>(failure.code)) + ": " +
                       std::string(FailureDescription(failure.code));
  std::string place;
  if (failure.file != file.name) {
    place = Without(FormatPlace(failure.file, failure.line), folder);
  } else if (failure.line != 0) {
    place = "line " + std::to_string(failure.line);
  }
  for (const std::string& part : {place, Without(ShowControls(failure.detail), folder)}) {
    if (part.empty()) continue;
    report += ": ";
    report += part;
  }
  return report;
}

// A note as the box shows it, its folder `shared` taken out.
std::string NoteText(const Note& note, std::string_view shared) {
  return Without(ShowControls(note.file), shared) + ": " + Without(ShowControls(note.text), shared);
}

// `text` cut at spaces into lines of at most `width` characters; a word longer than that (a
// long name or folder) stands alone on its line, shortened in the middle.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    const std::size_t space = text.find(' ');
    const std::string word = ShortenInTheMiddle(text.substr(0, space), width);
    if (line.empty()) {
      line = word;
    } else if (CharacterWidth(line) + 1 + CharacterWidth(word) <= width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(line);
      line = word;
    }
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  lines.push_back(line);
  return lines;
}

void AppendLines(std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    text += '\n';
    text += line;
  }
}

// "N of M files WORDS", "1 of 1 file WORDS".
std::string CountLine(std::size_t count, std::size_t fileCount, std::string_view words) {
  return std::to_string(count) + " of " + std::to_string(fileCount) +
         (fileCount == 1 ? " file " : " files ") + std::string(words);
}

// The folder that all of `names` share, with its last separator; "" when they share none.
std::string_view SharedFolder(const std::vector<std::string_view>& names) {
  std::string_view shared = names.empty() ? std::string_view() : WindowsFolderOf(names[0]);
  for (const std::string_view name : names) {
    if (WindowsFolderOf(name) != shared) shared = {};
  }
  return shared;
}

// Appends the line that names the shared folder, if any; returns how many lines it took.
std::size_t AppendFolder(std::string& text, std::string_view shared) {
  if (shared.empty()) return 0;
  text += '\n';
  text += kFolderLabel;
  text += ShortenInTheMiddle(FolderShown(shared), kFailureBoxWidth - kFolderLabel.size());
  return 1;
}

void AppendMoreNotes(std::vector<std::string>& lines, std::size_t more) {
  if (more > 0) {
    lines.push_back("and " + std::to_string(more) + (more == 1 ? " more note" : " more notes"));
  }
}

// A failed file on one line: "NAME: N DESCRIPTION, line L", its name shortened to leave room,
// told apart from `names`.
std::string FailureLine(const FailedFile& file, std::string_view shared,
                        const std::vector<std::string_view>& names) {
  const RunFailure& failure = file.failure;
  std::string tail = ": " + std::to_string(static_cast<int>(failure.code)) + " " +
                     std::string(FailureDescription(failure.code));
  if (failure.file == file.name && failure.line != 0) {
    tail += ", line " + std::to_string(failure.line);
  }
  const std::size_t tailWidth = CharacterWidth(tail);
  const std::size_t nameWidth =
      kFailureBoxWidth > tailWidth + kMinNameWidth ? kFailureBoxWidth - tailWidth : kMinNameWidth;
  return ShortenInTheMiddle(
      ShortenApart(std::string_view(file.name).substr(shared.size()), names, nameWidth) + tail,
      kFailureBoxWidth);
}

// The box of a run whose files all converted, some with a note.
std::string NotesBoxText(std::size_t fileCount, const std::vector<Note>& notes) {
  std::string text = CountLine(notes.size(), fileCount, "converted with a note:");
  std::vector<std::string_view> names;
  for (const Note& note : notes) names.push_back(note.file);
  const std::string_view shared = SharedFolder(names);
  const std::size_t used = 1 + AppendFolder(text, shared);
  std::vector<std::string> lines = {""};
  std::size_t shown = 0;
  for (const Note& note : notes) {
    const std::vector<std::string> noteLines = Wrap(NoteText(note, shared), kFailureBoxWidth);
    // Room for "and N more notes" unless this is the last.
    const std::size_t after = shown + 1 < notes.size() ? 1 : 0;
    if (shown > 0 && used + lines.size() + noteLines.size() + after > kFailureBoxLines) break;
    lines.insert(lines.end(), noteLines.begin(), noteLines.end());
    ++shown;
  }
  AppendMoreNotes(lines, notes.size() - shown);
  AppendLines(text, lines);
  return text;
}

}  // namespace

std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<Note>& notes) {
  if (failures.empty() && !notes.empty()) return NotesBoxText(fileCount, notes);
  std::string text = CountLine(failures.size(), fileCount, "did not convert:");
  std::vector<std::string_view> names;
  for (const FailedFile& file : failures) names.push_back(file.name);
  const std::string_view shared = SharedFolder(names);
  // The names as the box shows them, less the folder they share: told apart from each other.
  for (std::string_view& name : names) name.remove_prefix(shared.size());
  const std::size_t used = 1 + AppendFolder(text, shared);

  // The notes' lines, kept first: the failures take what is left.
  std::vector<std::string> noteLines;
  std::size_t notesShown = 0;
  for (const Note& note : notes) {
    const std::vector<std::string> lines = Wrap(NoteText(note, shared), kFailureBoxWidth);
    if (notesShown > 0 && noteLines.size() + lines.size() > kMaxNoteLines) break;
    noteLines.insert(noteLines.end(), lines.begin(), lines.end());
    ++notesShown;
  }
  AppendMoreNotes(noteLines, notes.size() - notesShown);
  const std::size_t notesPart = notes.empty() ? 0 : 2 + noteLines.size();
  const std::size_t budget = kFailureBoxLines > notesPart ? kFailureBoxLines - notesPart : 0;

  // A paragraph a file where all of them fit; else a line a file.
  std::vector<std::string> paragraphs;
  for (const FailedFile& file : failures) {
    paragraphs.emplace_back();
    paragraphs.push_back(
        ShortenApart(std::string_view(file.name).substr(shared.size()), names, kNameWidth));
    const std::vector<std::string> report = Wrap(ReportUnderName(file), kFailureBoxWidth);
    paragraphs.insert(paragraphs.end(), report.begin(), report.end());
  }
  if (used + paragraphs.size() <= budget) {
    AppendLines(text, paragraphs);
  } else if (!failures.empty()) {
    std::vector<std::string> lines = {""};
    const std::size_t room = budget > used + 1 ? budget - used - 1 : 1;
    const std::size_t shown =
        failures.size() <= room ? failures.size() : std::max<std::size_t>(room - 1, 1);
    for (std::size_t i = 0; i < shown; ++i)
      lines.push_back(FailureLine(failures[i], shared, names));
    if (shown < failures.size()) {
      lines.push_back("and " + std::to_string(failures.size() - shown) + " more");
    }
    AppendLines(text, lines);
  }

  if (!notes.empty()) {
    text += "\n\nNotes:";
    AppendLines(text, noteLines);
  }
  return text;
}

}  // namespace tarnwick
