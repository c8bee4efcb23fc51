// Writes CHANGELOG.md as a Debian changelog, which the changelog.gz of a native package must be:
// one entry per "## VERSION — YYYY-MM-DD" heading, one "  * " item per "- " item or paragraph,
// re-wrapped within 80 columns, without Markdown's backticks. The headings give dates only, and
// each entry must be later than the one below it: entries of one day are given the hours 12,
// 11, 10 and so on, newest first.
//   debian_changelog CHANGELOG.md OUTPUT "Name <address>"
#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: debian_changelog CHANGELOG.md OUTPUT MAINTAINER\n";
    return 2;
  }
  std::ifstream input(argv[1]);
  const std::regex heading(R"(^## ([0-9.]+) .* ([0-9]{4})-([0-9]{2})-([0-9]{2})$)");
  std::string out;
  std::string item;
  std::string trailer;
  std::string lastDate;
  int hour = 12;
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
    std::smatch match;
    if (std::regex_match(line, match, heading)) {
      flushEntry();
      out += "tarnwick (" + match[1].str() + ") unstable; urgency=medium\n\n";
      const std::string date = match[2].str() + match[3].str() + match[4].str();
      hour = date == lastDate && hour > 0 ? hour - 1 : 12;
      lastDate = date;
      trailer = std::string(" -- ") + argv[3] + "  " +
                Date(std::stoi(match[2]), static_cast<unsigned>(std::stoi(match[3])),
                     static_cast<unsigned>(std::stoi(match[4])), hour);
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
