#include "platform/failure_box.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr std::size_t kNameWidth = kFailureBoxWidth;
constexpr std::string_view kFolderLabel = "Folder: ";
constexpr std::size_t kMaxNoteLines = 6;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

// The byte offset of the character `count` characters into `text` (its size when past the end).
std::size_t OffsetOf(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    if (!IsContinuation(text[at]) && count-- == 0) break;
  }
  return at;
}

// The folder part of a Windows name, with its last separator: "" for a bare file name.
std::string_view FolderOf(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? std::string_view() : name.substr(0, separator + 1);
}

// A folder as a person writes it: without its last separator, unless that makes it another
// folder ("C:\" is not "C:").
std::string_view FolderShown(std::string_view folder) {
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
      folder[folder.size() - 2] != ':') {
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

// The report under the file's name: the name taken out where the report begins its place with
// it, and the file's folder taken out of every other name in it (a result lies beside its input).
std::string ReportUnderName(const FailedFile& file) {
  std::string report = file.report;
  const std::string named = ": " + file.name;
  if (const std::size_t at = report.find(named + ": "); at != std::string::npos) {
    report.erase(at + 2, file.name.size() + 2);
  } else if (const std::size_t line = report.find(named + " line "); line != std::string::npos) {
    report.erase(line + 2, file.name.size() + 1);
  } else if (report.size() >= named.size() &&
             report.compare(report.size() - named.size(), named.size(), named) == 0) {
    report.erase(report.size() - named.size());
  }
  RemoveAll(report, FolderOf(file.name));
  return report;
}

// `text` cut at spaces into lines of at most `width` characters; a word longer than that
// stands alone on its line.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    if (line.empty()) {
      line = word;
    } else if (Characters(line) + 1 + Characters(word) <= width) {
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

}  // namespace

std::string ShortenInTheMiddle(std::string_view text, std::size_t width) {
  constexpr std::string_view kEllipsis = "...";
  const std::size_t characters = Characters(text);
  if (characters <= width) return std::string(text);
  if (width <= kEllipsis.size()) return std::string(kEllipsis.substr(0, width));
  // More of the end than of the beginning: it holds the file's name and its extension.
  const std::size_t kept = width - kEllipsis.size();
  const std::size_t head = kept * 2 / 5;
  const std::size_t tail = kept - head;
  return std::string(text.substr(0, OffsetOf(text, head))) + std::string(kEllipsis) +
         std::string(text.substr(OffsetOf(text, characters - tail)));
}

std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<std::string>& notes) {
  std::string text = std::to_string(failures.size()) + " of " + std::to_string(fileCount) +
                     (fileCount == 1 ? " file" : " files") + " did not convert:";
  std::size_t used = 1;

  // The folder once, where every failed file lies in the same one.
  std::string_view shared = failures.empty() ? std::string_view() : FolderOf(failures[0].name);
  for (const FailedFile& file : failures) {
    if (FolderOf(file.name) != shared) shared = {};
  }
  if (!shared.empty()) {
    text += '\n';
    text += kFolderLabel;
    text += ShortenInTheMiddle(FolderShown(shared), kFailureBoxWidth - kFolderLabel.size());
    ++used;
  }

  // The notes' lines, kept first: the failures take what is left.
  std::vector<std::string> noteLines;
  std::size_t notesShown = 0;
  for (const std::string& note : notes) {
    std::string trimmed = note;
    RemoveAll(trimmed, shared);
    const std::vector<std::string> lines = Wrap(trimmed, kFailureBoxWidth);
    if (notesShown > 0 && noteLines.size() + lines.size() > kMaxNoteLines) break;
    noteLines.insert(noteLines.end(), lines.begin(), lines.end());
    ++notesShown;
  }
  if (notesShown < notes.size()) {
    const std::size_t more = notes.size() - notesShown;
    noteLines.push_back("and " + std::to_string(more) + (more == 1 ? " more note" : " more notes"));
  }
  const std::size_t notesPart = notes.empty() ? 0 : 2 + noteLines.size();
  const std::size_t budget = kFailureBoxLines > notesPart ? kFailureBoxLines - notesPart : 0;

  for (std::size_t i = 0; i < failures.size(); ++i) {
    const FailedFile& file = failures[i];
    std::vector<std::string> block = {
        "", ShortenInTheMiddle(std::string_view(file.name).substr(shared.size()), kNameWidth)};
    const std::vector<std::string> report = Wrap(ReportUnderName(file), kFailureBoxWidth);
    block.insert(block.end(), report.begin(), report.end());
    const std::size_t more = i + 1 < failures.size() ? 2 : 0;  // a blank line and "and N more"
    if (i > 0 && used + block.size() + more > budget) {
      text += "\n\nand " + std::to_string(failures.size() - i) + " more";
      break;
    }
    AppendLines(text, block);
    used += block.size();
  }

  if (!notes.empty()) {
    text += "\n\nNotes:";
    AppendLines(text, noteLines);
  }
  return text;
}

}  // namespace tarnwick
