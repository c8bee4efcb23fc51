// Writes a large four-port Touchstone file for the benchmark: a comment, an option line, and
// four CR LF lines per frequency point, values written like -1.234567e-01 and 0.123456789; with
// "one-line", the same points and values with each point on one line, its rows joined by a
// space; with "short-runs", the file that makes the read-ahead hold the most: one-line points of
// single digits with a one-letter frequency, a keyword line after every second point, and a blank
// line of a mebibyte less one space every 1.2 MB; with a port count PORTS, a file of that many
// ports, each matrix row beginning a line, four pairs to a line.
//   tarnwick_generate RI|MA|DB MEGABYTES OUTPUT [one-line|short-runs|PORTS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// The short-runs file: its points' SDD21 elements are fixed so that none is zero.
void WriteShortRuns(std::FILE* out, double target, std::mt19937_64& random) {
  std::uniform_int_distribution<int> digit(1, 9);
  double written = 0;
  double sinceBlank = 0;
  for (long point = 0; written < target; ++point) {
    std::string line = std::to_string(digit(random));
    for (int value = 0; value < 32; ++value) {
      // S21 is (2, 1), S23, S41 and S43 are (1, 1).
      const bool sdd21 = value == 8 || value == 12 || value == 24 || value == 28;
      const bool other = value == 9 || value == 13 || value == 25 || value == 29;
      line += ' ';
      line += std::to_string(value == 8 ? 2 : sdd21 || other ? 1 : digit(random));
    }
    line += "\r\n";
    if (point % 2 == 1) line += "[Network Data]\r\n";
    sinceBlank += static_cast<double>(line.size());
    if (sinceBlank >= 1.2e6) {
      line += std::string((1 << 20) - 1, ' ') + "\r\n";
      sinceBlank = 0;
    }
    std::fwrite(line.data(), 1, line.size(), out);
    written += static_cast<double>(line.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string layout = argc == 5 ? argv[4] : "";
  const int ports = layout.empty() || layout == "one-line" || layout == "short-runs"
                        ? 4
                        : std::atoi(layout.c_str());
  if (argc != 4 && !(argc == 5 && ports >= 1 && ports <= 99)) {
    std::fprintf(
        stderr, "usage: tarnwick_generate RI|MA|DB MEGABYTES OUTPUT [one-line|short-runs|PORTS]\n");
    return 2;
  }
  const std::string format = argv[1];
  const bool oneLine = layout == "one-line";
  const double target = std::atof(argv[2]) * 1e6;
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::fprintf(out, "! benchmark data\r\n# GHz S %s R 50\r\n", format.c_str());
  if (layout == "short-runs") {
    WriteShortRuns(out, target, random);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  double written = 40;
  double frequency = 0;
  char line[512];
  while (written < target) {
    frequency += 0.01;
    for (int row = 1; row <= ports; ++row) {
      for (int first = 0; first < ports; first += 4) {
        std::size_t at = 0;
        const auto put = [&](int count) { at += static_cast<std::size_t>(count); };
        if (row == 1 && first == 0) put(std::snprintf(line, sizeof line, "%.6f", frequency));
        for (int pair = 0; pair < 4 && first + pair < ports; ++pair) {
          double a = unit(random);
          double b = unit(random);
          if (format == "MA") a = std::abs(a), b *= 180;
          if (format == "DB") a = -60 * std::abs(a), b *= 180;
          put(std::snprintf(line + at, sizeof line - at,
                            pair % 2 == 0 ? " %.6e %.9f" : " %.9f %.6e", a, b));
        }
        put(std::snprintf(line + at, sizeof line - at, "\r\n"));
        // The same number of points either way: the size counts the four-line layout.
        written += static_cast<double>(at);
        if (oneLine && row != 4) at -= 2;
        std::fwrite(line, 1, at, out);
      }
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
