// tarnwick: converts a Touchstone file of 4 to 99 ports (.s4p, .s8p ...) into a table of the
// differential insertion loss SDD21 in decibels, or of the mixed-mode terms and pairings the
// switches ask for, written beside it as a .csv file.
//
// Exit status:
//   0      every input was converted (or help or the version was shown)
//   2      the usage message (no file name, or "-" named twice) or a usage failure (a switch
//          not known, given twice, a --ports value that is not four ports, or more columns
//          than a table holds) was shown
//   10-20  a run stopped at a failure; the number of the first file's failure (see FailureCode)
//   128+n  stopped by signal n (SIGINT, SIGTERM, SIGHUP and the others that end a process) on
//          Linux, leaving no result unless it stopped as the result was renamed into place
#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  tarnwick::PrepareProcess();
  return tarnwick::Main(tarnwick::ReadCommandLine(argc, argv));
}
