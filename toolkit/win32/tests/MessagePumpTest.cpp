// The Windows message pump behind ProcessMessages: it dispatches what was
// posted and leaves a quit request pending for the program's loop.
#include <gtest/gtest.h>

#include <windows.h>

#include "toolkit/base/Clock.h"

namespace {

constexpr UINT kPing = WM_APP + 5;
int gPings = 0;

LRESULT CALLBACK PingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPing) {
    gPings++;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND MakePingWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MessagePumpTestPing";
  RegisterClassA(&wc);
  // A message-only window is enough to receive posted messages.
  return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

TEST(MessagePumpWin32, DispatchesPostedMessagesAndLeavesQuitPending) {
  HWND window = MakePingWindow();
  ASSERT_NE(window, nullptr);
  gPings = 0;
  PostMessageA(window, kPing, 0, 0);
  PostMessageA(window, kPing, 0, 0);
  EXPECT_FALSE(ProcessMessages());
  EXPECT_EQ(gPings, 2);

  // The quit request is posted before the ping, yet the ping is still dispatched, because the
  // queue hands out WM_QUIT only when it is otherwise empty.
  PostQuitMessage(7);
  PostMessageA(window, kPing, 0, 0);
  EXPECT_TRUE(ProcessMessages());
  EXPECT_EQ(gPings, 3);
  EXPECT_TRUE(ProcessMessages());  // still pending

  MSG msg;
  // Removing WM_QUIT here clears the request, so the next call finds nothing, and its exit code 7
  // has survived the reposting.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(ProcessMessages());
  DestroyWindow(window);
}

}  // namespace
