// Waiting for another thread: a lock and the conditions waited for under it. On Windows the
// system's slim lock and condition variable, which wait in the process itself; the C++ library's
// there (winpthreads) waits on kernel objects, a round trip to the system for every wake-up.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace tarnwick {

#ifdef _WIN32

// A lock that one thread holds at a time, and a condition that threads wait on under it.
struct WaitLock {
  SRWLOCK native = SRWLOCK_INIT;
};
struct WaitCondition {
  CONDITION_VARIABLE native = CONDITION_VARIABLE_INIT;
};

// Holds `lock` for the guard's scope. Never fails.
struct Locked {
  WaitLock& lock;
  explicit Locked(WaitLock& held) : lock(held) { AcquireSRWLockExclusive(&lock.native); }
  ~Locked() { ReleaseSRWLockExclusive(&lock.native); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Waits, holding `held`'s lock again on return, until `ready()` is true. Never fails.
template <typename Ready>
void WaitUntil(WaitCondition& condition, Locked& held, Ready ready) {
  while (!ready()) SleepConditionVariableSRW(&condition.native, &held.lock.native, INFINITE, 0);
}

// Wakes one, or every, thread waiting on `condition`. Never fails.
inline void WakeOne(WaitCondition& condition) { WakeConditionVariable(&condition.native); }
inline void WakeAll(WaitCondition& condition) { WakeAllConditionVariable(&condition.native); }

#else

// A lock that one thread holds at a time, and a condition that threads wait on under it.
struct WaitLock {
  std::mutex native;
};
struct WaitCondition {
  std::condition_variable native;
};

// Holds `lock` for the guard's scope. Never fails.
struct Locked {
  std::unique_lock<std::mutex> lock;
  explicit Locked(WaitLock& held) : lock(held.native) {}
};

// Waits, holding `held`'s lock again on return, until `ready()` is true. Never fails.
template <typename Ready>
void WaitUntil(WaitCondition& condition, Locked& held, Ready ready) {
  condition.native.wait(held.lock, ready);
}

// Wakes one, or every, thread waiting on `condition`. Never fails.
inline void WakeOne(WaitCondition& condition) { condition.native.notify_one(); }
inline void WakeAll(WaitCondition& condition) { condition.native.notify_all(); }

#endif

}  // namespace tarnwick
