// What a file declares about the order of its elements: the Touchstone 2 keyword
// [Mixed-Mode Order], and the block "Measurements: <...>, <...>, <...>, <...>:" that network
// analysers write in the comments before the option line. Mixed-mode data make the file's
// own SDD21 element the one read.
#pragma once

#include <cstddef>
#include <string_view>

#include "touchstone/reader_state.h"

namespace tarnwick {

// How much of a comment line the Measurements block is looked for in, after its "!": the same
// whether or not the input's blocks cut the line.
inline constexpr std::size_t kDeclaringCommentBytes = 1024;

// Takes the descriptors of [Mixed-Mode Order] (one for each of the file's ports, of Dx,y, Cx,y
// and Sx): SDD21 becomes the element whose row is the differential mode of the output pair
// asked for and whose column is that of the input pair, either polarity; in a file of more
// than four ports the table then holds the ports of the elements taken. Throws RunFailure
// unsupported file when the descriptors are malformed, not as many as the ports, or hold no
// such element, or when the keyword comes after data.
void ApplyMixedModeOrder(ReaderState& state, std::string_view descriptors);

// Reads a comment line before the first option line, `comment` being its text after the "!":
// the Measurements block begins at "Measurements:" followed by "<", and may go on over later
// comment lines up to its closing ":". Mixed-mode names (Sdd, Sdc, Scd, Scc with two logical
// port digits) make the element named Sdd21 SDD21; S11 to S44 in their usual order change
// nothing. A file of N ports other than four has N groups of N single-ended names in the usual
// order ("S18", or "S1_10" where a port has two digits), which change nothing. Throws
// RunFailure unsupported file, once the block is closed, when it cannot be read, names elements
// of another kind or order (in a file of other than four ports, any mixed-mode name), or is
// mixed-mode without Sdd21. Only the first block counts.
void ReadDeclaringComment(ReaderState& state, std::string_view comment);

// Ends the comments before the first option line. Throws RunFailure unsupported file when a
// Measurements block is still open there.
void EndDeclaringComments(ReaderState& state);

}  // namespace tarnwick
