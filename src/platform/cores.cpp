#include "platform/cores.h"

#include <charconv>
#include <cstdint>

namespace tarnwick {
namespace {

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

}  // namespace tarnwick
