// Time, timed waits and message pumping for portable code.
//
// Code that plays things in time (animations) asks the current clock for
// the time in milliseconds, sleeps and waits on events through it, so a
// test can put in a fake clock and move time by hand. While it waits on the
// main thread it lets the window system's messages through with
// ProcessMessages, which the Windows half of the toolkit fills in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A wait without a time limit.
constexpr std::uint32_t WaitForever = 0xFFFFFFFF;

enum TWaitResult { wrSignaled, wrTimeout };

// An event as the platform has it: set or reset; a wait returns once it is
// set. An automatic-reset event lets one waiter through per set and resets
// itself; a manual one stays set until reset.
class TClockEvent {
public:
  virtual ~TClockEvent() = default;
  virtual void SetEvent() = 0;
  virtual void ResetEvent() = 0;
  // Waits until the event is set (wrSignaled) or timeout milliseconds of
  // the clock's time have passed (wrTimeout); timeout 0 only looks.
  virtual TWaitResult WaitFor(std::uint32_t timeout) = 0;
};

class TClock {
public:
  virtual ~TClock() = default;
  // Milliseconds since some start; wraps around after about 49 days, so
  // compare times by their difference.
  virtual std::uint32_t Now() = 0;
  // Waits ms milliseconds of the clock's time; 0 yields the processor.
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual std::unique_ptr<TClockEvent> NewEvent(bool manualReset, bool initiallySet) = 0;
};

// The clock in use: the real one unless a test set another.
TClock& Clock();
// Puts clock in place (nullptr: the real one again); returns the one before
// (nullptr when that was the real one). The caller keeps clock alive while
// it is in place; set it before threads that use it start.
TClock* SetClock(TClock* clock);

// A clock that moves only when told. Waits on it (Sleep, events' WaitFor,
// from any thread) return when the event is set or when Advance carries
// the time to their deadline.
class TFakeClock : public TClock {
public:
  explicit TFakeClock(std::uint32_t start = 0);
  ~TFakeClock() override;
  std::uint32_t Now() override;
  void Sleep(std::uint32_t ms) override;
  std::unique_ptr<TClockEvent> NewEvent(bool manualReset, bool initiallySet) override;

  // Moves the time on by ms and wakes the waits that are due.
  void Advance(std::uint32_t ms);
  // How many threads wait on this clock now; a test waits for a worker to
  // be waiting before it advances.
  int Waiting();
  // Blocks until at least count threads wait; false after timeoutMs of
  // real time.
  bool WaitForWaiters(int count, std::uint32_t timeoutMs);

  struct TState;

private:
  std::shared_ptr<TState> FState;
};

// Dispatches the messages waiting for the calling thread without taking a
// quit request away: one that is seen is left pending for the program's
// own loop. True when a quit request is pending. On Windows this is the
// window system's queue; elsewhere it runs waiting synchronised calls on
// the main thread (CheckSynchronize) and returns false.
bool ProcessMessages();

using TMessagePump = std::function<bool()>;
// Replaces what ProcessMessages does (an empty pump: the default again);
// returns the pump before it.
TMessagePump SetMessagePump(TMessagePump pump);
