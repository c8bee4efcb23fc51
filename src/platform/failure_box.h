// The text of the message box that shows a run's failures on Windows, kept apart from the
// Windows calls so that every build can test it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/names_apart.h"

namespace tarnwick {

// A file that did not convert: its name as given, how its run failed, and the rows of the table
// left in its result's place (the rows before a failure of the input), where one was left.
struct FailedFile {
  std::string name;
  RunFailure failure;
  std::optional<std::uint64_t> rowsLeft = std::nullopt;
};

// The widest line the box is given, in characters, where it is not measured: about what Wine's
// message box, the narrowest, shows unwrapped (Windows wraps at about 70). Longer lines are
// wrapped at spaces here, and a word longer than a line is shortened in the middle, so that the
// box's lines are the ones counted and none makes the box wider.
inline constexpr std::size_t kFailureBoxWidth = 52;
// About as many lines as a message box shows on any screen, title and button aside, where they
// are not measured.
inline constexpr std::size_t kFailureBoxLines = 25;

// The room of the box's text: how wide a text is on its line, the widest line in that unit, and
// the most lines. On Windows, the pixels of the box's font and what the screen's work area holds.
struct BoxRoom {
  TextWidth measure = CharacterWidth;
  std::size_t lineWidth = kFailureBoxWidth;
  std::size_t lines = kFailureBoxLines;
};

// The box's text for `failures` among `fileCount` files, in their order, and the notes of the
// files in theirs. A first line that counts the files that converted, those of them with a note
// (each once, however many notes it has), and those that did not ("6 files: 4 converted (1 with a
// note), 2 failed:", "None of the 2 files converted:", "1 file did not convert:"), then the folder
// once ("Folder: ...") where all the failed files share one, then a blank line and either, when
// they all fit in `room` with the notes, a paragraph for each file (its name less that folder,
// then its report, "failure N: DESCRIPTION: line L: DETAIL", which names its file only where that
// is another file (the result), its folder taken out of it, led by "R rows written, then " where a
// table was left), after a blank line, or else one line for each file, "NAME: N DESCRIPTION, line
// L" (", line L" only where the failure is at a line of that file; "...; R rows" after it where a
// table was left and the name can be read whole with it), as many as fit, then "and N more". Then,
// when there are notes, a blank line, "Notes:" and the notes, "FILE: TEXT" each, or where those do
// not fit, for each text the files one a line and the text once after them, as many as fit in a
// third of the lines (six at least), then "and N more notes". With notes and no failures: "N files
// converted, K of them with a note:" ("1 file converted, with a note:", "... with 2 notes:"), the
// folder once where all the noted files share one, a blank line and the notes as below the
// failures, as many as fit. A note text that names --ports is followed by a line on how dropped
// files take the switch. Names are Windows paths (separators \ and /); a name too long for its
// line keeps the part where it differs from the other names (ShortenApart), and folders and any
// word longer than a line are shortened in the middle with "...". Lines end in "\n", the last one
// without. Never fails; no failures and no notes give the first line alone.
std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<Note>& notes, const BoxRoom& room = {});

// The box's text for switches that are wrong, `problem` saying how: that nothing was converted,
// the problem, and where to mend it (a shortcut's target, a batch file), wrapped to `room`.
// Never fails.
std::string SwitchFailureBoxText(std::string_view problem, const BoxRoom& room = {});

}  // namespace tarnwick
