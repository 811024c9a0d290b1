// The clock, timed waits on events and the message pump hook: the fake
// clock lets waits end only when the test moves time or sets the event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "toolkit/base/Clock.h"
#include "toolkit/base/Thread.h"

namespace {

using namespace std::chrono_literals;

// Runs body on a worker once the fake clock has one waiter more, so that
// the test's next step happens while the worker waits.
template <class F>
auto StartWaiting(TFakeClock& clock, F body) {
  int before = clock.Waiting();
  auto result = std::async(std::launch::async, body);
  EXPECT_TRUE(clock.WaitForWaiters(before + 1, 20000));
  return result;
}

// A wait still running after a moment of real time; used to show that a
// step did not end it.
template <class R>
bool StillWaiting(std::future<R>& f) {
  return f.wait_for(30ms) == std::future_status::timeout;
}

TEST(FakeClock, TimedWaitEndsWhenTimeReachesItsDeadline) {
  TFakeClock clock(1000);
  auto event = clock.NewEvent(false, false);
  auto wait = StartWaiting(clock, [&] { return event->WaitFor(100); });
  clock.Advance(99);
  EXPECT_TRUE(StillWaiting(wait));
  clock.Advance(1);
  EXPECT_EQ(wait.get(), wrTimeout);
  EXPECT_EQ(clock.Now(), 1100u);

  auto sleep = StartWaiting(clock, [&] { clock.Sleep(50); return 0; });
  clock.Advance(30);
  EXPECT_TRUE(StillWaiting(sleep));
  clock.Advance(30);
  sleep.get();
  EXPECT_EQ(clock.Waiting(), 0);
}

TEST(FakeClock, SettingTheEventEndsAWait) {
  TFakeClock clock;
  for (std::uint32_t timeout : {WaitForever, 500u}) {
    SCOPED_TRACE(timeout);
    auto event = clock.NewEvent(false, false);
    auto wait = StartWaiting(clock, [&] { return event->WaitFor(timeout); });
    event->SetEvent();
    EXPECT_EQ(wait.get(), wrSignaled);
    // An automatic-reset event let that one waiter through and reset.
    EXPECT_EQ(event->WaitFor(0), wrTimeout);
  }
  auto manual = clock.NewEvent(true, true);
  EXPECT_EQ(manual->WaitFor(0), wrSignaled);
  EXPECT_EQ(manual->WaitFor(WaitForever), wrSignaled);
  manual->ResetEvent();
  EXPECT_EQ(manual->WaitFor(0), wrTimeout);
}

// The millisecond count wraps like the platform's; deadlines do not.
TEST(FakeClock, TimeWrapsAround) {
  TFakeClock clock(0xFFFFFFF0u);
  auto event = clock.NewEvent(false, false);
  auto wait = StartWaiting(clock, [&] { return event->WaitFor(0x20); });
  clock.Advance(0x18);
  EXPECT_EQ(clock.Now(), 8u);
  EXPECT_TRUE(StillWaiting(wait));
  clock.Advance(0x08);
  EXPECT_EQ(wait.get(), wrTimeout);
}

TEST(Clock, RealClockAndEvents) {
  TClock& clock = Clock();
  std::uint32_t start = clock.Now();
  clock.Sleep(20);
  EXPECT_GE(clock.Now() - start, 19u);
  auto event = clock.NewEvent(false, false);
  EXPECT_EQ(event->WaitFor(10), wrTimeout);
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    event->SetEvent();
  });
  EXPECT_EQ(event->WaitFor(WaitForever), wrSignaled);
  setter.join();
  EXPECT_EQ(event->WaitFor(0), wrTimeout);
}

TEST(Clock, ATestPutsInItsOwnClock) {
  TFakeClock fake(42);
  EXPECT_EQ(SetClock(&fake), nullptr);
  EXPECT_EQ(Clock().Now(), 42u);
  fake.Advance(8);
  EXPECT_EQ(Clock().Now(), 50u);
  EXPECT_EQ(SetClock(nullptr), &fake);
  EXPECT_NE(&Clock(), &fake);
}

TEST(MessagePump, AHookStandsInForTheDefault) {
  int pumped = 0;
  TMessagePump before = SetMessagePump([&] {
    pumped++;
    return true;  // as if a quit request were pending
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(ProcessMessages());
  EXPECT_EQ(pumped, 1);
  SetMessagePump(nullptr);
  EXPECT_FALSE(ProcessMessages());
  EXPECT_EQ(pumped, 1);
}

#ifndef _WIN32
// Without a window system the waiting messages are synchronised calls.
TEST(MessagePump, DefaultRunsWaitingSynchronisedCalls) {
  std::atomic<bool> ran{false};
  std::thread worker([&] { TThread::Synchronize(nullptr, [&] { ran = true; }); });
  auto end = std::chrono::steady_clock::now() + 20s;
  while (!ran && std::chrono::steady_clock::now() < end) {
    EXPECT_FALSE(ProcessMessages());
    std::this_thread::sleep_for(1ms);
  }
  worker.join();
  EXPECT_TRUE(ran);
}
#endif

}  // namespace
