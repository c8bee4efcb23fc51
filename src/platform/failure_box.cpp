#include "platform/failure_box.h"

#include <algorithm>
#include <set>

#include "platform/windows_text.h"

namespace tarnwick {
namespace {

constexpr std::string_view kFolderLabel = "Folder: ";
// The fewest lines the notes keep below failures, where they need them: a third of the box else.
constexpr std::size_t kMinNoteLines = 6;
// The least of a name that a line of the list keeps, however long its failure's words: about
// twelve characters.
constexpr std::string_view kLeastName = "nnnnnnnnnnnn";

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

// "1 row", "4 rows".
std::string Rows(std::uint64_t rows) {
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// The report under the file's name: its place names the line alone, or nothing, where it is the
// file itself, and the file's folder is taken out of every other name in it (a result lies
// beside its input). Led by the rows of the table left, where one was.
std::string ReportUnderName(const FailedFile& file) {
  const RunFailure& failure = file.failure;
  const std::string_view folder = WindowsFolderOf(file.name);
  std::string report = file.rowsLeft ? Rows(*file.rowsLeft) + " written, then " : std::string();
  report += "failure " + std::to_string(static_cast<int>(failure.code)) + ": " +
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

// `text` cut at spaces into lines that fit `room`; a word longer than a line (a long name or
// folder) stands alone on its line, shortened in the middle.
std::vector<std::string> Wrap(std::string_view text, const BoxRoom& room) {
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    const std::size_t space = text.find(' ');
    const std::string word =
        ShortenInTheMiddle(text.substr(0, space), room.lineWidth, room.measure);
    if (line.empty()) {
      line = word;
    } else if (room.measure(line + ' ' + word) <= room.lineWidth) {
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

// "4 files", "1 file".
std::string Files(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The first line of a box with failures: how many files converted, with a note among them, and
// did not, so that a count cannot be read as another.
std::string FailureCountLine(std::size_t fileCount, std::size_t failed, std::size_t noted) {
  if (fileCount == 1) return "1 file did not convert:";
  const std::size_t converted = fileCount - std::min(failed, fileCount);
  if (converted == 0) return "None of the " + Files(fileCount) + " converted:";
  return Files(fileCount) + ": " + std::to_string(converted) + " converted" +
         (noted == 0 ? std::string() : " (" + std::to_string(noted) + " with a note)") + ", " +
         std::to_string(failed) + " failed:";
}

// The first line of a box with `notes` alone, of `noted` files.
std::string NoteCountLine(std::size_t fileCount, std::size_t noted, std::size_t notes) {
  if (fileCount == 1) {
    return notes == 1 ? "1 file converted, with a note:"
                      : "1 file converted, with " + std::to_string(notes) + " notes:";
  }
  return Files(fileCount) + " converted, " + std::to_string(noted) + " of them with a note:";
}

// The folder that all of `names` share, with its last separator; "" when they share none.
std::string_view SharedFolder(const std::vector<std::string_view>& names) {
  std::string_view shared = names.empty() ? std::string_view() : WindowsFolderOf(names[0]);
  for (const std::string_view name : names) {
    if (WindowsFolderOf(name) != shared) shared = {};
  }
  return shared;
}

// The first line, wrapped, and the line that names the shared folder, if any.
std::vector<std::string> Heading(const std::string& count, std::string_view shared,
                                 const BoxRoom& room) {
  std::vector<std::string> lines = Wrap(count, room);
  if (!shared.empty()) {
    const std::size_t label = room.measure(kFolderLabel);
    lines.push_back(std::string(kFolderLabel) +
                    ShortenInTheMiddle(FolderShown(shared),
                                       room.lineWidth > label ? room.lineWidth - label : 0,
                                       room.measure));
  }
  return lines;
}

// "and 3 more notes", "and 1 more note".
std::string MoreNotes(std::size_t more) {
  return "and " + std::to_string(more) + (more == 1 ? " more note" : " more notes");
}

// A failed file on one line: "NAME: N DESCRIPTION, line L; R rows", its name shortened to leave
// room, told apart from `names`; the rows left only where the name keeps room to be read whole.
std::string FailureLine(const FailedFile& file, std::string_view shared,
                        const std::vector<std::string_view>& names, const BoxRoom& room) {
  const RunFailure& failure = file.failure;
  std::string tail = ": " + std::to_string(static_cast<int>(failure.code)) + " " +
                     std::string(FailureDescription(failure.code));
  if (failure.file == file.name && failure.line != 0) {
    tail += ", line " + std::to_string(failure.line);
  }
  const std::string_view name = std::string_view(file.name).substr(shared.size());
  if (file.rowsLeft) {
    const std::string withRows = tail + "; " + Rows(*file.rowsLeft);
    if (room.measure(std::string(name) + withRows) <= room.lineWidth) tail = withRows;
  }
  const std::size_t tailWidth = room.measure(tail);
  const std::size_t least = room.measure(kLeastName);
  const std::size_t nameWidth =
      room.lineWidth > tailWidth + least ? room.lineWidth - tailWidth : least;
  return ShortenInTheMiddle(ShortenApart(name, names, nameWidth, room.measure) + tail,
                            room.lineWidth, room.measure);
}

// How dropped files are given the switch that `text` names, where it names --ports: a line of
// its own after the note, as no switch can be typed after a drop.
std::string DropAdvice(std::string_view text) {
  constexpr std::string_view kSwitch = "--ports ";
  const std::size_t at = text.find(kSwitch);
  if (at == std::string_view::npos) return {};
  const std::size_t end = text.find_first_of(" ;", at + kSwitch.size());
  return "For a drop: " +
         std::string(text.substr(at, end == std::string_view::npos ? end : end - at)) +
         " at the end of a shortcut's target, or in a batch file.";
}

// The lines of `notes`, its folder `shared` taken out, in at most `budget` lines: each note with
// its file, as many as fit so, or where that names fewer files, for each text its files one a
// line and the text once after them (with the advice of a drop); then "and N more notes" for
// those left out.
struct NoteList {
  std::vector<std::string> lines;
  std::size_t shown = 0;  // the notes named
};

NoteList NoteLines(const std::vector<Note>& notes, std::string_view shared, std::size_t budget,
                   const BoxRoom& room) {
  std::vector<std::string> whole;
  std::size_t wholeShown = 0;
  for (const Note& note : notes) {
    const std::vector<std::string> lines = Wrap(NoteText(note, shared), room);
    // Room for "and N more notes" unless this is the last.
    const std::size_t after = wholeShown + 1 < notes.size() ? 1 : 0;
    if (wholeShown > 0 && whole.size() + lines.size() + after > budget) break;
    whole.insert(whole.end(), lines.begin(), lines.end());
    ++wholeShown;
  }
  std::vector<std::string> shownNames;
  for (const Note& note : notes) shownNames.push_back(Without(ShowControls(note.file), shared));
  const std::vector<std::string_view> names(shownNames.begin(), shownNames.end());
  // The texts in the order they first come, each with its notes.
  std::vector<std::vector<const Note*>> groups;
  for (const Note& note : notes) {
    auto same = std::find_if(groups.begin(), groups.end(),
                             [&](const auto& group) { return group.front()->text == note.text; });
    if (same == groups.end()) {
      groups.push_back({&note});
    } else {
      same->push_back(&note);
    }
  }
  std::vector<std::string> advice;
  for (const auto& group : groups) {
    const std::string line = DropAdvice(group.front()->text);
    if (!line.empty() && std::find(advice.begin(), advice.end(), line) == advice.end()) {
      advice.push_back(line);
    }
  }
  std::vector<std::string> adviceLines;
  for (const std::string& line : advice) {
    const std::vector<std::string> wrapped = Wrap(line, room);
    adviceLines.insert(adviceLines.end(), wrapped.begin(), wrapped.end());
  }
  if (wholeShown == notes.size() && whole.size() + adviceLines.size() <= budget) {
    whole.insert(whole.end(), adviceLines.begin(), adviceLines.end());
    return {whole, wholeShown};
  }
  std::vector<std::string> lines;
  std::size_t shown = 0;
  for (const auto& group : groups) {
    std::vector<std::string> text = Wrap(Without(ShowControls(group.front()->text), shared), room);
    if (const std::string line = DropAdvice(group.front()->text); !line.empty()) {
      const std::vector<std::string> wrapped = Wrap(line, room);
      text.insert(text.end(), wrapped.begin(), wrapped.end());
    }
    std::vector<std::string> files;
    for (const Note* note : group) {
      const std::size_t index = static_cast<std::size_t>(note - notes.data());
      // Room for the text and for "and N more notes" unless this is the last note.
      const std::size_t after = shown + files.size() + 1 < notes.size() ? 1 : 0;
      if (lines.size() + files.size() + 1 + text.size() + after > budget &&
          shown + files.size() > 0) {
        break;
      }
      files.push_back(ShortenApart(names[index], names, room.lineWidth, room.measure));
    }
    if (files.empty()) break;
    lines.insert(lines.end(), files.begin(), files.end());
    lines.insert(lines.end(), text.begin(), text.end());
    shown += files.size();
    if (files.size() < group.size()) break;
  }
  if (shown < wholeShown) {
    lines = whole;
    shown = wholeShown;
    if (lines.size() + adviceLines.size() + (shown < notes.size() ? 1 : 0) <= budget) {
      lines.insert(lines.end(), adviceLines.begin(), adviceLines.end());
    }
  }
  if (shown < notes.size()) lines.push_back(MoreNotes(notes.size() - shown));
  return {lines, shown};
}

// The files that converted with a note, each once however many notes it has.
std::size_t NotedAmongConverted(const std::vector<FailedFile>& failures,
                                const std::vector<Note>& notes) {
  std::set<std::string_view> noted;
  for (const Note& note : notes) noted.insert(note.file);
  for (const FailedFile& file : failures) noted.erase(file.name);
  return noted.size();
}

// The box of a run whose files all converted, some with a note.
std::string NotesBoxText(std::size_t fileCount, const std::vector<Note>& notes,
                         const BoxRoom& room) {
  std::vector<std::string_view> names;
  for (const Note& note : notes) names.push_back(note.file);
  const std::string_view shared = SharedFolder(names);
  std::vector<std::string> lines =
      Heading(NoteCountLine(fileCount, NotedAmongConverted({}, notes), notes.size()), shared, room);
  lines.emplace_back();
  const std::size_t budget = room.lines > lines.size() ? room.lines - lines.size() : 1;
  const std::vector<std::string> noteLines = NoteLines(notes, shared, budget, room).lines;
  lines.insert(lines.end(), noteLines.begin(), noteLines.end());
  std::string text = lines.front();
  AppendLines(text, std::vector<std::string>(lines.begin() + 1, lines.end()));
  return text;
}

}  // namespace

std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<Note>& notes, const BoxRoom& room) {
  if (failures.empty() && !notes.empty()) return NotesBoxText(fileCount, notes, room);
  std::vector<std::string_view> names;
  for (const FailedFile& file : failures) names.push_back(file.name);
  const std::string_view shared = SharedFolder(names);
  // The names as the box shows them, less the folder they share: told apart from each other.
  for (std::string_view& name : names) name.remove_prefix(shared.size());
  const std::vector<std::string> heading =
      Heading(FailureCountLine(fileCount, failures.size(), NotedAmongConverted(failures, notes)),
              shared, room);
  std::string text = heading.front();
  AppendLines(text, std::vector<std::string>(heading.begin() + 1, heading.end()));
  const std::size_t used = heading.size();

  // A paragraph a file where all of them fit; else a line a file.
  std::vector<std::string> paragraphs;
  for (const FailedFile& file : failures) {
    paragraphs.emplace_back();
    paragraphs.push_back(ShortenApart(std::string_view(file.name).substr(shared.size()), names,
                                      room.lineWidth, room.measure));
    const std::vector<std::string> report = Wrap(ReportUnderName(file), room);
    paragraphs.insert(paragraphs.end(), report.begin(), report.end());
  }

  // The notes' lines, kept first: all of them beside the failures' paragraphs, or else beside a
  // line a failure, where they fit; else a third of the box at least, and what the failures
  // leave. The failures take the rest.
  const std::size_t least = std::max(kMinNoteLines, room.lines / 3);
  const std::size_t free = room.lines > used + 2 ? room.lines - used - 2 : 0;
  const std::size_t list = 1 + failures.size();
  std::vector<std::string> noteLines;
  if (!notes.empty()) {
    bool allBeside = false;
    for (const std::size_t failuresNeed : {paragraphs.size(), list}) {
      if (failuresNeed >= free) continue;
      NoteList beside = NoteLines(notes, shared, free - failuresNeed, room);
      // The first note is named whatever the room: it must fit as well.
      allBeside = beside.shown == notes.size() && beside.lines.size() <= free - failuresNeed;
      if (allBeside) {
        noteLines = std::move(beside.lines);
        break;
      }
    }
    if (!allBeside) {
      noteLines =
          NoteLines(notes, shared, free > list ? std::max(least, free - list) : least, room).lines;
    }
  }
  const std::size_t notesPart = notes.empty() ? 0 : 2 + noteLines.size();
  const std::size_t budget = room.lines > notesPart ? room.lines - notesPart : 0;
  if (used + paragraphs.size() <= budget) {
    AppendLines(text, paragraphs);
  } else if (!failures.empty()) {
    std::vector<std::string> lines = {""};
    const std::size_t free = budget > used + 1 ? budget - used - 1 : 1;
    const std::size_t shown =
        failures.size() <= free ? failures.size() : std::max<std::size_t>(free - 1, 1);
    for (std::size_t i = 0; i < shown; ++i) {
      lines.push_back(FailureLine(failures[i], shared, names, room));
    }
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

std::string SwitchFailureBoxText(std::string_view problem, const BoxRoom& room) {
  std::string text = "Nothing was converted: a switch is wrong.\n";
  // Given in a shortcut's target or a batch file, the switch is mended there.
  AppendLines(text, Wrap(problem, room));
  text += '\n';
  AppendLines(text, Wrap("Mend it where it is given (a shortcut's target, a batch file) and "
                         "convert again.",
                         room));
  return text;
}

}  // namespace tarnwick
