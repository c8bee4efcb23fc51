/*
 * Checks that a thread from StartThread begins its work with the stop signals already blocked,
 * while the calling thread's own signal mask ends up unchanged.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include "platform/platform.h"

namespace tarnwick {
namespace {

TEST(StartThread, RunsTheWorkWithTheStopSignalsHeldOffFromItsStart) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no signals";
#else
  sigset_t before;
  // With a null set, pthread_sigmask changes nothing and only reports the calling thread's mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  sigset_t mask;
  sigemptyset(&mask);
  std::thread thread = StartThread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &mask); });
  // The join orders the thread's write to mask before the checks that read it.
  thread.join();
  for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGRTMIN, SIGRTMAX}) {
    EXPECT_EQ(sigismember(&mask, stop), 1) << stop;
  }
  // The thread that started it meets them as before.
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (int signal = 1; signal < NSIG; ++signal) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
#endif
}

}  // namespace
}  // namespace tarnwick
