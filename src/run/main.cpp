// tarnwick: converts a four-port Touchstone file (.s4p) into a table of the differential
// insertion loss SDD21 in decibels, written beside it as a .csv file.
//
// Exit status:
//   0      the whole input was converted
//   2      no file name was given; the usage message was shown
//   10-19  the run stopped at a failure, whose number this is (see FailureCode)
#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) { return tarnwick::Main(tarnwick::RawArgumentText(argc, argv)); }
