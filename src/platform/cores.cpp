#include "platform/cores.h"

#include <charconv>
#include <cstdint>

namespace tarnwick {
namespace {

std::string_view WithoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// Whether `list`, words separated by commas, holds `word`.
bool ListHolds(std::string_view list, std::string_view word) {
  for (;;) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == word) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// The next line of `text`, taken from it.
std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The next field of `line`, up to a space, taken from it.
std::string_view TakeField(std::string_view& line) {
  const std::size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return field;
}

// A mountinfo path with its octal escapes (\040 for a space) decoded.
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      plain += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                 (text[i + 3] - '0'));
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

bool ReadWhole(std::string_view text, std::uint64_t& value) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

}  // namespace

unsigned CoresUnderCpuMax(std::string_view cpuMax, unsigned cores) {
  if (!cpuMax.empty() && cpuMax.back() == '\n') cpuMax.remove_suffix(1);
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return cores;
  const std::string_view quotaText = cpuMax.substr(0, space);
  std::uint64_t quota = 0;
  std::uint64_t period = 0;
  if (!ReadWhole(cpuMax.substr(space + 1), period) || period == 0) return cores;
  if (quotaText == "max" || !ReadWhole(quotaText, quota)) return cores;
  // Rounded up: a quota of one and a half cores keeps two busy part of the time.
  const std::uint64_t allowed = quota / period + (quota % period != 0 ? 1 : 0);
  if (allowed >= cores) return cores;
  return allowed == 0 ? 1 : static_cast<unsigned>(allowed);
}

std::string CgroupV2Path(std::string_view procCgroup) {
  while (!procCgroup.empty()) {
    const std::size_t end = procCgroup.find('\n');
    const std::string_view line = procCgroup.substr(0, end);
    if (line.substr(0, 3) == "0::") {
      const std::string_view path = line.substr(3);
      // A cgroup outside the namespace is shown as a path from its root, led by "/..".
      const bool outside = path == "/.." || path.substr(0, 4) == "/../";
      return !path.empty() && path.front() == '/' && !outside ? std::string(path) : std::string();
    }
    if (end == std::string_view::npos) break;
    procCgroup.remove_prefix(end + 1);
  }
  return {};
}

std::string CgroupV1CpuPath(std::string_view procCgroup) {
  while (!procCgroup.empty()) {
    std::string_view line = TakeLine(procCgroup);
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    if (!ListHolds(line.substr(first + 1, second - first - 1), "cpu")) continue;
    const std::string_view path = line.substr(second + 1);
    return !path.empty() && path.front() == '/' ? std::string(path) : std::string();
  }
  return {};
}

CgroupMount CgroupV1CpuMount(std::string_view mountInfo) {
  while (!mountInfo.empty()) {
    std::string_view line = TakeLine(mountInfo);
    // ID, parent ID, device, root, mount point, options, optional fields up to "-", then the
    // file system type, the source and the super block's options.
    std::string_view fields[5];
    for (std::string_view& field : fields) field = TakeField(line);
    std::string_view field;
    do {
      field = TakeField(line);
    } while (!line.empty() && field != "-");
    if (field != "-") continue;
    const std::string_view type = TakeField(line);
    TakeField(line);
    if (type == "cgroup" && ListHolds(TakeField(line), "cpu")) {
      return {Unescaped(fields[3]), Unescaped(fields[4])};
    }
  }
  return {};
}

std::string CgroupBelowRoot(const CgroupMount& mount, std::string_view path) {
  const std::string_view root = mount.root;
  if (root.empty() || path.empty()) return {};
  if (root == "/") return std::string(path);
  if (path == root) return "/";
  if (path.substr(0, root.size()) == root && path.size() > root.size() &&
      path[root.size()] == '/') {
    return std::string(path.substr(root.size()));
  }
  return {};
}

std::string CpuMaxOfCfs(std::string_view quota, std::string_view period) {
  quota = WithoutLineEnd(quota);
  return std::string(quota == "-1" ? "max" : quota) + " " + std::string(WithoutLineEnd(period));
}

}  // namespace tarnwick
