// The rules by which Linux limits the cores a process may use, kept apart from the system calls
// so that every build can test them.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The cores that a cgroup v2 "cpu.max" text leaves of `cores`. The text is "QUOTA PERIOD" in
// microseconds, or "max PERIOD" for no quota, with an optional line end: QUOTA / PERIOD rounded
// up, at least 1 and at most `cores`. `cores` for "max" and for any text not of that form.
// Never fails.
unsigned CoresUnderCpuMax(std::string_view cpuMax, unsigned cores);

// The cgroup v2 path of a process from the text of /proc/PID/cgroup: what follows "0::" on its
// line, such as "/" or "/system.slice/x.service". Empty when there is no such line, or when the
// path does not begin with "/" or lies outside this process's cgroup namespace (the kernel then
// leads it with "/.."). Never fails.
std::string CgroupV2Path(std::string_view procCgroup);

// The cgroup v1 path of a process's cpu controller from the text of /proc/PID/cgroup: the path
// on the line whose controllers ("cpu,cpuacct") include "cpu", such as "/user.slice". Empty when
// there is no such line or the path does not begin with "/". Never fails.
std::string CgroupV1CpuPath(std::string_view procCgroup);

// A mounted cgroup v1 hierarchy: the cgroup that is its root, and where it is mounted.
struct CgroupMount {
  std::string root;
  std::string mountPoint;
};

// The first mount of the cgroup v1 hierarchy that holds the cpu controller, from the text of
// /proc/PID/mountinfo, its octal escapes (\040) decoded; both texts empty when there is none.
// Never fails.
CgroupMount CgroupV1CpuMount(std::string_view mountInfo);

// The path of cgroup `path` below the root of `mount`, as "/" or "/a/b": empty when `path`
// lies outside it. Never fails.
std::string CgroupBelowRoot(const CgroupMount& mount, std::string_view path);

// The cgroup v2 "cpu.max" text that the cgroup v1 texts of cpu.cfs_quota_us and
// cpu.cfs_period_us mean: "QUOTA PERIOD", or "max PERIOD" for a quota of -1, each without its
// line end; a text that is no number stays as it is, for CoresUnderCpuMax to refuse. Never
// fails.
std::string CpuMaxOfCfs(std::string_view quota, std::string_view period);

}  // namespace tarnwick
