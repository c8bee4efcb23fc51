// Writes CHANGELOG.md as a Debian changelog, which the changelog.gz of a native package must be:
// one entry per "## VERSION — YYYY-MM-DD" heading, one "  * " item per "- " item or paragraph,
// re-wrapped within 80 columns, without Markdown's backticks. The headings give dates only, and
// each entry must be later than the one below it: entries of one day are given the hours 12,
// 11, 10 and so on, newest first. A section under any other "## " heading, such as
// "## Unreleased", belongs to no release yet and is left out.
//   debian_changelog CHANGELOG.md OUTPUT "Name <address>"
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Wrapped(const std::string& item) {
  std::istringstream words(item);
  std::string out;
  std::string line = "  *";
  for (std::string word; words >> word;) {
    if (line.size() + 1 + word.size() > 79 && line != "  *" && line != "   ") {
      out += line + "\n";
      line = "   ";
    }
    line += " " + word;
  }
  return out + line + "\n";
}

std::string Date(int year, unsigned month, unsigned day, int hour) {
  using namespace std::chrono;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const weekday weekday{
      sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}};
  return std::string(kDays[weekday.c_encoding()]) + ", " + std::to_string(day) + " " +
         kMonths[month - 1] + " " + std::to_string(year) + " " + (hour < 10 ? "0" : "") +
         std::to_string(hour) + ":00:00 +0000";
}

// "## VERSION ... YYYY-MM-DD".
bool IsHeading(const std::string& line) {
  if (line.rfind("## ", 0) != 0 || line.size() < 3 + 1 + 1 + 10) return false;
  const std::string date = line.substr(line.size() - 10);
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? date[i] != '-' : (date[i] < '0' || date[i] > '9')) return false;
  }
  return line[3] >= '0' && line[3] <= '9';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: debian_changelog CHANGELOG.md OUTPUT MAINTAINER\n";
    return 2;
  }
  std::ifstream input(argv[1]);
  std::string out;
  std::string item;
  std::string trailer;
  std::string lastDate;
  int hour = 12;
  bool inRelease = false;
  const auto flushItem = [&] {
    if (!item.empty()) out += Wrapped(item);
    item.clear();
  };
  const auto flushEntry = [&] {
    flushItem();
    if (!trailer.empty()) out += "\n" + trailer + "\n\n";
    trailer.clear();
  };
  for (std::string line; std::getline(input, line);) {
    std::erase(line, '`');
    if (IsHeading(line)) {
      flushEntry();
      inRelease = true;
      const std::string version = line.substr(3, line.find(' ', 3) - 3);
      const std::string date = line.substr(line.size() - 10);
      out += "tarnwick (" + version + ") unstable; urgency=medium\n\n";
      hour = date == lastDate && hour > 0 ? hour - 1 : 12;
      lastDate = date;
      trailer =
          std::string(" -- ") + argv[3] + "  " +
          Date(std::stoi(date.substr(0, 4)), static_cast<unsigned>(std::stoi(date.substr(5, 2))),
               static_cast<unsigned>(std::stoi(date.substr(8, 2))), hour);
    } else if (line.rfind("## ", 0) == 0) {
      flushEntry();
      inRelease = false;
    } else if (!inRelease) {
      continue;
    } else if (line.rfind("- ", 0) == 0) {
      flushItem();
      item = line.substr(2);
    } else if (line.rfind("  ", 0) == 0 && !item.empty()) {
      item += " " + line;
    } else if (!line.empty() && line[0] != '#' && !trailer.empty()) {
      flushItem();
      item = line;
    } else if (line.empty()) {
      flushItem();
    }
  }
  flushEntry();
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
