// The general reader of data lines: every layout, every written form, every failure.
#pragma once

#include <string>
#include <string_view>

#include "touchstone/reader_state.h"

namespace tarnwick {

// Stores a data line's numbers at row lineInRecord and moves lineInRecord on; returns true when
// the line completed a record. The first line of a record is led by the frequency; in the full
// matrix it holds eight values, or all 32 of the record. A lower or upper triangle's rows hold
// 1 to 4 or 4 to 1 pairs, and completing the record copies the elements the terms read from
// their symmetric twins, the other elements left out becoming 0. Throws RunFailure: type
// mismatch or overflow on the frequency or a value, index out of range on a value past the
// row's last, too few values when the line holds fewer than its row needs.
// In a file of other than four ports (settings.ports) a row of N pairs goes on over as many
// lines as it takes, and lineInRecord and valuesInRow say where the next value goes: in
// Touchstone 1 every row begins a line, in Touchstone 2 (rowsFlow) values run on into the next
// row, and a frequency may stand alone. Only the elements among the table's ports
// (Pairing::slotOfPort) are stored, as a four-port file's are; every other value is only
// checked. A file of more than four ports without pairs named keeps its first record's values
// in declared.firstPoint. Throws RunFailure: type mismatch or overflow on any value, index out
// of range on a value past its row's last in Touchstone 1 or past the record's last.
bool FeedDataLine(ReaderState& state, std::string_view line);

// FeedDataLine for the conversion: the same checks, results and failures, but the cells that
// no term asked reads hold 0 unless their magnitude may reach kSmallBelow (within kHarmlessBelow),
// when they hold the value itself, so every term gives the same result and failures.
bool FeedDataLineForSdd21(ReaderState& state, std::string_view line);

// What the input holds of the record of a file of other than four ports that it ends inside,
// for the message: how many of the record's values. Never fails.
std::string IncompleteRecordDetail(const ReaderState& state);

}  // namespace tarnwick
