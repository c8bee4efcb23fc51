// The text of the message box that shows a run's failures on Windows, kept apart from the
// Windows calls so that every build can test it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A file that did not convert: its name as given, and its one-line report ("failure N: ...").
struct FailedFile {
  std::string name;
  std::string report;
};

// The widest line the box is given, in characters: about what Wine's message box, the narrowest,
// shows unwrapped (Windows wraps at about 70). Longer lines are wrapped at spaces here, so that
// the box's lines are the ones counted.
inline constexpr std::size_t kFailureBoxWidth = 52;
// About as many lines as a message box shows on any screen, title and button aside.
inline constexpr std::size_t kFailureBoxLines = 25;

// The box's text for `failures` among `fileCount` files, in their order: "N of M files did not
// convert:" ("1 of 1 file"), then the folder once ("Folder: ...") where all the failed files share
// one; then for each file a blank line, its name (less that folder) and its report, with the file's
// name and folder taken out of the report; at most as many files as fit in kFailureBoxLines, then
// "and N more"; then, when there are notes, a blank line, "Notes:" and the notes, at most
// six lines of them, then "and N more notes". Names are Windows paths (separators \ and /);
// names and folders longer than a line are shortened in the middle with "...". Lines end in
// "\n", the last one without. Never fails; an empty `failures` gives the first line alone.
std::string FailureBoxText(std::size_t fileCount, const std::vector<FailedFile>& failures,
                           const std::vector<std::string>& notes);

// `text` of at most `width` characters (UTF-8 code points): the text itself when it fits, else
// its beginning and end around "...". Never cuts a character apart. Never fails.
std::string ShortenInTheMiddle(std::string_view text, std::size_t width);

}  // namespace tarnwick
