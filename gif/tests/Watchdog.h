// Ends the test program when a test does not finish in time: a deadlock
// would otherwise hold the whole run until ctest gives up on it, and say
// nothing of where it stuck.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class TWatchdog {
public:
  explicit TWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(20))
      : FWhat(std::move(what)), FThread([this, limit] {
          std::unique_lock<std::mutex> lock(FLock);
          if (FDone.wait_for(lock, limit, [this] { return FDisarmed; })) return;
          std::fprintf(stderr, "hung: %s\n", FWhat.c_str());
          std::fflush(stderr);
          std::abort();
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDisarmed = true;
    }
    FDone.notify_all();
    FThread.join();
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

private:
  std::string FWhat;
  std::mutex FLock;
  std::condition_variable FDone;
  bool FDisarmed = false;
  std::thread FThread;
};
