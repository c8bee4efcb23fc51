// Writes a large Touchstone file for the benchmark: a comment, an option line, and per frequency
// point the rows of the matrix, four pairs to a CR LF line, each row beginning a line; values
// written like -1.234567e-01 and 0.123456789. Four ports unless PORTS is given (a .sNp of N
// ports, its rows on lines of four pairs and the rest); with "one-line", four ports with each
// point on one line, its rows joined by a space.
//   tarnwick_generate RI|MA|DB MEGABYTES OUTPUT [one-line | PORTS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  const bool oneLine = argc == 5 && std::string(argv[4]) == "one-line";
  const int ports = argc == 5 && !oneLine ? std::atoi(argv[4]) : 4;
  if ((argc != 4 && argc != 5) || ports < 1 || ports > 99) {
    std::fprintf(stderr, "usage: tarnwick_generate RI|MA|DB MEGABYTES OUTPUT [one-line | PORTS]\n");
    return 2;
  }
  const std::string format = argv[1];
  const double target = std::atof(argv[2]) * 1e6;
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::fprintf(out, "! benchmark data\r\n# GHz S %s R 50\r\n", format.c_str());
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
