// What a file declares about the order of its elements: the Touchstone 2 keyword
// [Mixed-Mode Order], and the block "Measurements: <...>, <...>, <...>, <...>:" that network
// analysers write in the comments before the option line. Mixed-mode data make the file's
// own element of each term asked, SDD21's among them, the one read.
#pragma once

#include <cstddef>
#include <string_view>

#include "touchstone/reader_state.h"

namespace tarnwick {

// How much of a comment line the Measurements block is looked for in, after its "!": the same
// whether or not the input's blocks cut the line.
inline constexpr std::size_t kDeclaringCommentBytes = 1024;

// Takes the descriptors of [Mixed-Mode Order] (one for each of the file's ports, of Dx,y, Cx,y
// and Sx): each term asked becomes the element whose row is the descriptor of its row's mode
// and pair and whose column is that of its column's, a differential mode of either polarity
// (the other one turns the element's sign), so SDD21 is the element of the output pair's and
// the input pair's differential modes; in a file of more than four ports the table then holds the
// ports of the elements taken. Throws RunFailure unsupported file when the descriptors are
// malformed, not as many as the ports, or hold no element of a term asked, or when the keyword
// comes after data.
void ApplyMixedModeOrder(ReaderState& state, std::string_view descriptors);

// Reads a comment line before the first option line, `comment` being its text after the "!":
// the Measurements block begins at "Measurements:" followed by "<", and may go on over later
// comment lines up to its closing ":". Mixed-mode names (Sdd, Sdc, Scd, Scc with two logical
// port digits) make the element named Sdd21 SDD21, and so for each term asked; S11 to S44 in
// their usual order change nothing. A file of N ports other than four has N groups of N names:
// single-ended in the usual order ("S18", or "S1_10" where a port has two digits), or mixed-mode
// ones of its N/2 logical ports. Throws RunFailure unsupported file, once the block is closed,
// when it cannot be read, names elements of another kind or order, or is mixed-mode without the
// name of a term asked (Sdd21 by default). Only the first block counts.
void ReadDeclaringComment(ReaderState& state, std::string_view comment);

// Ends the comments before the first option line. Throws RunFailure unsupported file when a
// Measurements block is still open there.
void EndDeclaringComments(ReaderState& state);

}  // namespace tarnwick
