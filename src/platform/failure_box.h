// The text of the message box that shows a run's failures on Windows, kept apart from the
// Windows calls so that every build can test it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/names_apart.h"

namespace tarnwick {

// A file that did not convert: its name as given, and how its run failed.
struct FailedFile {
  std::string name;
  RunFailure failure;
};

// The widest line the box is given, in characters: about what Wine's message box, the narrowest,
// shows unwrapped (Windows wraps at about 70), and well within any screen. Longer lines are
// wrapped at spaces here, and a word longer than a line is shortened in the middle, so that the
// box's lines are the ones counted and none makes the box wider.
inline constexpr std::size_t kFailureBoxWidth = 52;
// About as many lines as a message box shows on any screen, title and button aside.
inline constexpr std::size_t kFailureBoxLines = 25;

// The box's text for `failures` among `fileCount` files, in their order, and the notes of the
// files that converted. "N of M files did not convert:" ("1 of 1 file"), then the folder once
// ("Folder: ...") where all the failed files share one, then a blank line and either, when they
// all fit in kFailureBoxLines with the notes, a paragraph for each file (its name less that
// folder, then its report, "failure N: DESCRIPTION: line L: DETAIL", which names its file only
// where that is another file (the result), its folder taken out of it, after a blank line), or
// else one line for each file, "NAME: N DESCRIPTION, line L" (", line L" only where the failure
// is at a line of that file), as many as fit, then "and N more". Then, when there are notes, a
// blank line, "Notes:" and the notes, "FILE: TEXT", at most six lines of them, then "and N more
// notes". With notes and no failures: "N of M files converted with a note:", the folder once
// where all those files share one, a blank line and the notes, as many as fit, then "and N more
// notes". Names are Windows paths (separators \ and /); names, folders
// and any word longer than a line are shortened in the middle with "...". Lines end in "\n", the
// last one without. Never fails; no failures and no notes give the first line alone.
std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<Note>& notes);

}  // namespace tarnwick
