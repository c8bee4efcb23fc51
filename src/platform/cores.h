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

}  // namespace tarnwick
