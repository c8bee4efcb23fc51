/*
 * Checks how many cores the program counts as usable and how that number shapes the block
 * pipeline. The cgroup helpers take file contents as strings, so v1 and v2 layouts are tested
 * without such a system: a process's path and a mount lead to the quota, and the quota becomes a
 * number of cores. The last test works on the real process instead, narrowing its affinity and
 * reading back UsableCores and PipelineShapeFor.
 */
#include "platform/cores.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <string>

#include "platform/platform.h"
#include "run/block_pipeline.h"

namespace tarnwick {
namespace {

// The count is quota over period, rounded up and held between 1 and the cores given: 150000 over
// 100000 is 1.5 and gives 2, while 800000 over 100000 is 8 but gives 4 on four cores. Text that is
// not exactly a quota, one space and a nonzero period sets no limit, so a sign, an exponent, a
// third field or a second space leaves all the cores.
TEST(CoresUnderCpuMax, IsTheQuotaRoundedUpWithinTheCores) {
  struct Case {
    const char* text;
    unsigned cores;
    unsigned expected;
  };
  const Case cases[] = {
      {"max 100000\n", 8, 8},
      {"max 100000", 8, 8},
      {"200000 100000\n", 8, 2},
      {"200000 100000\n", 2, 2},
      {"150000 100000\n", 8, 2},  // a core and a half keeps two busy part of the time
      {"100001 100000\n", 8, 2},
      {"50000 100000\n", 8, 1},
      {"1000 100000\n", 8, 1},
      {"0 100000\n", 8, 1},  // never none
      {"800000 100000\n", 4, 4},
      {"1600000 200000\n", 16, 8},
      {"18446744073709551615 1\n", 8, 8},
      {"", 8, 8},  // no cpu.max file: the root cgroup, or no cgroup v2
      {"max", 8, 8},
      {"garbage\n", 8, 8},
      {"200000\n", 8, 8},
      {"200000 0\n", 8, 8},
      {"-100000 100000\n", 8, 8},
      {"200000 100000 1\n", 8, 8},
      {"200000  100000\n", 8, 8},
      {"2e5 100000\n", 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoresUnderCpuMax(c.text, c.cores), c.expected) << '"' << c.text << "\" " << c.cores;
  }
}

// The line must begin with "0::", so "10::/x" does not match although it contains that text. A
// ".." component makes the path unusable, but "..x" is an ordinary name. An empty result means
// there is no path to use.
TEST(CgroupV2Path, IsThePathOfTheUnifiedHierarchy) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"0::/\n", "/"},
      {"0::/system.slice/tarnwick.service\n", "/system.slice/tarnwick.service"},
      {"0::/user.slice", "/user.slice"},
      {"12:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n0::/docker/abc\n", "/docker/abc"},
      {"12:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n", ""},  // cgroup v1 only
      {"0::/../../system.slice/other.service\n", ""},                    // outside the namespace
      {"0::/..\n", ""},
      {"0::/..x\n", "/..x"},
      {"0::\n", ""},
      {"10::/x\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CgroupV2Path(c.text), c.expected) << c.text;
}

// Follows the v1 lookup in its order: the controller's path, the mount that carries it, the path
// below the mount's root, then the two CFS values rewritten in the form of cpu.max so that
// CoresUnderCpuMax serves both versions.
TEST(CgroupV1, TheCpuControllersPathMountAndQuotaReadAsCpuMax) {
  struct PathCase {
    const char* text;
    const char* expected;
  };
  const PathCase paths[] = {
      {"4:memory:/a\n2:cpuacct:/\n1:cpu:/user.slice\n0::/\n", "/user.slice"},
      {"12:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n", "/docker/abc"},
      {"3:cpuacct,cpu:/x\n", "/x"},
      {"2:cpuacct:/a\n3:cpuset:/b\n", ""},  // "cpuacct" and "cpuset" are other controllers
      {"0::/system.slice\n", ""},           // cgroup v2 only
      {"1:cpu:\n", ""},
      {"", ""},
  };
  for (const PathCase& c : paths) EXPECT_EQ(CgroupV1CpuPath(c.text), c.expected) << c.text;

  // The cpuacct mount comes first and must be passed over. The wanted line has an optional field,
  // shared:13, that the others lack, so the file system type has to be found from the lone "-" and
  // not by counting fields. In mountinfo \040 is an octal escape for a space, hence "cpu x" below.
  const char* const mountInfo =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
      "37 36 0:33 /docker/abc /sys/fs/cgroup/cpu\\040x rw,relatime shared:13 - cgroup cgroup "
      "rw,cpu,cpuacct\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  const CgroupMount mount = CgroupV1CpuMount(mountInfo);
  EXPECT_EQ(mount.root, "/docker/abc");
  EXPECT_EQ(mount.mountPoint, "/sys/fs/cgroup/cpu x");
  EXPECT_EQ(CgroupV1CpuMount("46 36 0:42 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n").mountPoint,
            "");
  EXPECT_EQ(CgroupV1CpuMount("").mountPoint, "");

  struct BelowCase {
    const char* root;
    const char* path;
    const char* expected;
  };
  // The root is removed only at a component boundary: /docker/abcd starts with the same letters as
  // /docker/abc but is not below it. A path equal to the root becomes "/", and an empty result
  // means the path is not reachable through the mount.
  const BelowCase below[] = {
      {"/", "/user.slice", "/user.slice"},
      {"/", "/", "/"},
      {"/docker/abc", "/docker/abc", "/"},
      {"/docker/abc", "/docker/abc/x", "/x"},
      {"/docker/abc", "/docker/abcd", ""},
      {"/docker/abc", "/other", ""},
      {"", "/x", ""},
  };
  for (const BelowCase& c : below) {
    EXPECT_EQ(CgroupBelowRoot({c.root, "/m"}, c.path), c.expected) << c.root << " " << c.path;
  }

  struct QuotaCase {
    const char* quota;
    const char* period;
    unsigned expected;  // of 8 cores
  };
  // A quota of -1 means no limit in v1. Other unusable values, such as -2 or a missing period,
  // also leave all 8 cores, and 1600000 over 100000 asks for 16 and is cut to 8.
  const QuotaCase quotas[] = {
      {"-1\n", "100000\n", 8},      {"100000\n", "100000\n", 1}, {"150000\n", "100000\n", 2},
      {"400000", "100000", 4},      {"1000\n", "100000\n", 1},   {"", "", 8},
      {"100000\n", "", 8},          {"-2\n", "100000\n", 8},     {"x\n", "100000\n", 8},
      {"1600000\n", "100000\n", 8},
  };
  for (const QuotaCase& c : quotas) {
    EXPECT_EQ(CoresUnderCpuMax(CpuMaxOfCfs(c.quota, c.period), 8), c.expected)
        << '"' << c.quota << "\" \"" << c.period << '"';
  }
  EXPECT_EQ(CpuMaxOfCfs("-1\n", "100000\n"), "max 100000");
  EXPECT_EQ(CpuMaxOfCfs("50000\n", "100000\n"), "50000 100000");
}

// Lets the process run on the first `count` cores it may run on now; false when it may run on
// fewer or the system refuses.
bool RunOnFirstCores(unsigned count) {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  DWORD_PTR chosen = 0;
  // Walks the mask from its lowest bit until enough are chosen or the bit is shifted out to 0.
  // With a mask of binary 1010 and a count of 1, binary 0010 is chosen.
  for (DWORD_PTR bit = 1; bit != 0 && count > 0; bit <<= 1) {
    if ((process & bit) != 0) {
      chosen |= bit;
      --count;
    }
  }
  // A count left above 0 means too few cores were allowed; the affinity is then left as it was.
  return count == 0 && SetProcessAffinityMask(GetCurrentProcess(), chosen);
#else
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t chosen;
  // The set starts out uninitialised, so it must be cleared before cores are added.
  CPU_ZERO(&chosen);
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      --count;
    }
  }
  return count == 0 && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
#endif
}

// The affinity goes from two cores to one in that order, because RunOnFirstCores picks from the
// cores allowed at the time and so can narrow the set but not widen it again.
TEST(UsableCores, FollowTheAffinityAndStartNoWorkersOnOneCore) {
  constexpr std::uint64_t kLarge = std::uint64_t{100} << 20;
  if (!RunOnFirstCores(2)) GTEST_SKIP() << "the process may not run on two cores";
  // A container's quota may leave one of them.
  EXPECT_GE(UsableCores(), 1u);
  EXPECT_LE(UsableCores(), 2u);
  // With one usable core there are no workers.
  EXPECT_EQ(PipelineShapeFor(kLarge).workers, UsableCores() == 2 ? 2 : 0);
  // Records of 400 KiB: two workers' blocks of 1 MiB would hold two, one worker's hold three.
  const PipelineShape large = PipelineShapeFor(kLarge, 1, std::size_t{400} << 10);
  EXPECT_EQ(large.workers, UsableCores() == 2 ? 1 : 0);
  if (large.workers == 1) {
    EXPECT_GE(large.blockBytes, std::size_t{1200} << 10);
  }
  // Asserted, since the two checks after it mean nothing unless the process is really on one core.
  ASSERT_TRUE(RunOnFirstCores(1));
  EXPECT_EQ(UsableCores(), 1u);
  EXPECT_EQ(PipelineShapeFor(kLarge).workers, 0);
}

}  // namespace
}  // namespace tarnwick
