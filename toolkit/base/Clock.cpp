/*
 * Provides the process-wide clock switch, a real clock built on steady_clock and condition
 * variables, a fake clock that only Advance moves, and a replaceable message pump. Clock() falls
 * back to the real clock while the atomic pointer is null. A fake clock and every event it makes
 * share one TState, so one mutex and one condition variable serve all their waits. Advance,
 * SetEvent and each newly blocking waiter notify it, and every blocked wait then rechecks its own
 * condition.
 */
#include "toolkit/base/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "toolkit/base/ThreadPlatform.h"

namespace {

// What both kinds of event share: the flag, and who resets it.
class TEventFlag {
public:
  TEventFlag(bool manualReset, bool initiallySet) : FManual(manualReset), FSet(initiallySet) {}
  bool IsSet() const { return FSet; }
  void Set(bool v) { FSet = v; }
  // A wait that saw the flag set lets itself through.
  TWaitResult Pass() {
    // The flag is cleared under the same lock the waiter woke with. So when notify_all wakes
    // several waiters of an automatic-reset event, only the first one passes; the rest see the
    // flag clear and go on waiting.
    if (!FManual) FSet = false;
    return wrSignaled;
  }

private:
  bool FManual, FSet;
};

class TRealEvent : public TClockEvent {
public:
  TRealEvent(bool manualReset, bool initiallySet) : FFlag(manualReset, initiallySet) {}
  void SetEvent() override {
    std::lock_guard<std::mutex> lock(FLock);
    FFlag.Set(true);
    FChanged.notify_all();
  }
  void ResetEvent() override {
    std::lock_guard<std::mutex> lock(FLock);
    FFlag.Set(false);
  }
  TWaitResult WaitFor(std::uint32_t timeout) override {
    std::unique_lock<std::mutex> lock(FLock);
    auto set = [this] { return FFlag.IsSet(); };
    // The predicate form rechecks the flag after each wake. wait_for returns the predicate's
    // value, which is false only when time ran out with the flag still clear; timeout 0 checks
    // once without blocking.
    if (timeout == WaitForever) FChanged.wait(lock, set);
    else if (!FChanged.wait_for(lock, std::chrono::milliseconds(timeout), set)) return wrTimeout;
    return FFlag.Pass();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  TEventFlag FFlag;
};

class TRealClock : public TClock {
public:
  std::uint32_t Now() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Only the low 32 bits of the millisecond count are kept, which gives the wraparound the
    // header describes.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void Sleep(std::uint32_t ms) override {
    if (ms == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::unique_ptr<TClockEvent> NewEvent(bool manualReset, bool initiallySet) override {
    return std::make_unique<TRealEvent>(manualReset, initiallySet);
  }
};

TRealClock gRealClock;
std::atomic<TClock*> gClock{nullptr};

std::mutex gPumpLock;
TMessagePump gPump;

}  // namespace

TClock& Clock() {
  TClock* c = gClock.load();
  return c ? *c : gRealClock;
}

TClock* SetClock(TClock* clock) { return gClock.exchange(clock); }

// --- the fake clock ------------------------------------------------------------

// Time in 64 bits, so deadlines do not wrap; every wait on the clock and its
// events sleeps on Changed.
struct TFakeClock::TState {
  std::mutex Lock;
  std::condition_variable Changed;
  std::uint64_t Now = 0;
  int Waiting = 0;

  // Waits, holding lock, until done() or the clock reaches the deadline;
  // true when done() ended it.
  template <class Done>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint32_t timeout, Done done) {
    // Example: Now 100 and timeout 50 give deadline 150. Advance(30) wakes the wait at 130, which
    // is not yet due, so it sleeps again; Advance(20) reaches 150 and ends it. With WaitForever
    // only done() can end the wait.
    std::uint64_t deadline = Now + timeout;
    auto due = [&] { return done() || (timeout != WaitForever && Now >= deadline); };
    if (!due()) {
      // A wait is counted only when it really blocks, so a wait that is already due never shows in
      // Waiting().
      Waiting++;
      Changed.notify_all();  // for WaitForWaiters
      Changed.wait(lock, due);
      Waiting--;
    }
    // Rechecked after waking, so an event that is set just as the deadline arrives counts as
    // signaled.
    return done();
  }
};

namespace {

class TFakeEvent : public TClockEvent {
public:
  TFakeEvent(std::shared_ptr<TFakeClock::TState> state, bool manualReset, bool initiallySet)
      : FState(std::move(state)), FFlag(manualReset, initiallySet) {}
  void SetEvent() override {
    std::lock_guard<std::mutex> lock(FState->Lock);
    FFlag.Set(true);
    FState->Changed.notify_all();
  }
  void ResetEvent() override {
    std::lock_guard<std::mutex> lock(FState->Lock);
    FFlag.Set(false);
  }
  TWaitResult WaitFor(std::uint32_t timeout) override {
    std::unique_lock<std::mutex> lock(FState->Lock);
    if (!FState->WaitUntil(lock, timeout, [this] { return FFlag.IsSet(); })) return wrTimeout;
    return FFlag.Pass();
  }

private:
  std::shared_ptr<TFakeClock::TState> FState;
  TEventFlag FFlag;
};

}  // namespace

TFakeClock::TFakeClock(std::uint32_t start) : FState(std::make_shared<TState>()) { FState->Now = start; }

TFakeClock::~TFakeClock() = default;

std::uint32_t TFakeClock::Now() {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return static_cast<std::uint32_t>(FState->Now);
}

void TFakeClock::Sleep(std::uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lock(FState->Lock);
  FState->WaitUntil(lock, ms, [] { return false; });
}

std::unique_ptr<TClockEvent> TFakeClock::NewEvent(bool manualReset, bool initiallySet) {
  return std::make_unique<TFakeEvent>(FState, manualReset, initiallySet);
}

void TFakeClock::Advance(std::uint32_t ms) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  FState->Now += ms;
  FState->Changed.notify_all();
}

int TFakeClock::Waiting() {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->Waiting;
}

bool TFakeClock::WaitForWaiters(int count, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(FState->Lock);
  // Woken by the notify in WaitUntil each time a thread starts to block; the time limit here is
  // real time, not the fake clock's.
  return FState->Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return FState->Waiting >= count; });
}

// --- message pump --------------------------------------------------------------

bool ProcessMessages() {
  TMessagePump pump;
  {
    std::lock_guard<std::mutex> lock(gPumpLock);
    // The pump is called after the lock is released, so a pump may call SetMessagePump itself
    // without deadlocking on the mutex.
    pump = gPump;
  }
  return pump ? pump() : threadplatform::ProcessMessages();
}

TMessagePump SetMessagePump(TMessagePump pump) {
  std::lock_guard<std::mutex> lock(gPumpLock);
  // After the swap the old pump is in the parameter, and that is what is returned.
  std::swap(gPump, pump);
  return pump;
}
