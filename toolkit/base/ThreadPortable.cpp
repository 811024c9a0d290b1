// Threads without a window system: the main thread drains the queue with
// CheckSynchronize, and priorities are kept but not applied.
#include "toolkit/base/ThreadPlatform.h"

#include "toolkit/base/Thread.h"

namespace threadplatform {

void ThreadCreated() {}
void ThreadDestroyed() {}
void WakeMainThread() {}
void* OpenCurrentThread() { return nullptr; }
void CloseThread(void*) {}
void SetPriority(void*, TThreadPriority) {}

// No window system: the only messages are synchronised calls.
bool ProcessMessages() {
  CheckSynchronize();
  return false;
}

}  // namespace threadplatform
