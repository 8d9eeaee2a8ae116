#include "display/key_queue.h"

#include <chrono>
#include <thread>

#include "display/cp437.h"
#include "display/display_state.h"
#include "display/key_stages.h"

namespace {

int Count(const DisplayState& d) {
  return (d.key_tail - d.key_head + KeySlots) % KeySlots;
}

// Tells the backend whether the run is closing, when that changed: the close was
// requested, or the close request waits in the queue. The caller holds the lock.
void FollowClosing(DisplayState& d) {
  bool closing = d.close_requested;
  for (int i = d.key_head; i != d.key_tail && !closing; i = (i + 1) % KeySlots)
    closing = d.keys[i] == CloseRequest;
  if (closing == d.closing) return;
  d.closing = closing;
  if (d.backend) d.backend->Closing(closing);
}

// Takes the oldest key, or returns 0 when there is none; every read clears the arrival
// flag. A close request is never taken. The caller holds the lock.
int TakeKey(DisplayState& d) {
  d.arrival = false;
  if (d.close_requested) return CloseRequest;
  if (Count(d) == 0) return 0;
  const int code = d.keys[d.key_head];
  d.key_head = (d.key_head + 1) % KeySlots;
  if (code == CloseRequest) FollowClosing(d);
  MarkKeyStage(KeyStage::Taken);
  return code;
}

bool KeyWaiting(const DisplayState& d) {
  return Count(d) > 0;
}

bool KeyArrived(const DisplayState& d) {
  return d.arrival;
}

// Sleeps until `ready` holds, the close request stands, or `timeout` passes. Before each
// sleep the backend hears that a key is wanted; it may ask to be asked again. Returns
// whether `ready` or the close request held.
bool SleepUntil(bool (*ready)(const DisplayState&), std::chrono::milliseconds timeout) {
  DisplayState& d = Display();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const bool forever = timeout.count() < 0;
  const auto woken = [&] { return d.close_requested || ready(d); };
  for (;;) {
    {
      std::lock_guard guard(d.lock);
      if (woken()) return true;
    }
    // Outside the lock: a test's backend answers by pushing a key.
    const int again_ms = d.window_open ? d.backend->KeyWanted() : 0;
    std::unique_lock guard(d.lock);
    auto until = deadline;
    if (again_ms > 0) {
      const auto again = std::chrono::steady_clock::now() + std::chrono::milliseconds(again_ms);
      if (forever || again < until) until = again;
    } else if (forever) {
      d.key_arrived.wait(guard, woken);
      return true;
    }
    if (d.key_arrived.wait_until(guard, until, woken)) return true;
    if (!forever && std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace

void PushKey(int code) {
  DisplayState& d = Display();
  {
    std::lock_guard guard(d.lock);
    if (Count(d) == KeySlots - 1) d.key_head = (d.key_head + 1) % KeySlots;
    d.keys[d.key_tail] = code;
    d.key_tail = (d.key_tail + 1) % KeySlots;
    d.arrival = true;
    FollowClosing(d);
    MarkKeyStage(KeyStage::Queued);  // before the game's thread can take it
  }
  d.key_arrived.notify_all();
}

void PushTypedText(std::string_view text) {
  for (const char32_t character : DecodeUtf8(text)) {
    if (character < 0x20 || character == 0x7F) continue;
    const int code = UnicodeToCp437(character);
    PushKey(code > 0 ? code : OtherKey);
  }
}

std::string KeyString(int code) {
  if (code < NonCharacterKey) return std::string(1, static_cast<char>(code));
  return std::string{static_cast<char>(255), static_cast<char>(code - NonCharacterKey)};
}

std::string PollKey() {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  const int code = TakeKey(d);
  return code ? KeyString(code) : std::string();
}

int WaitKey() {
  DisplayState& d = Display();
  for (;;) {
    int code;
    {
      std::lock_guard guard(d.lock);
      code = TakeKey(d);
    }
    if (code) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return code;
    }
    SleepUntil(KeyWaiting, std::chrono::milliseconds(-1));
  }
}

void SleepUntilKey() {
  DisplayState& d = Display();
  SleepUntil(KeyArrived, std::chrono::milliseconds(-1));
  std::lock_guard guard(d.lock);
  d.arrival = false;
}

bool WaitForKey(int timeout_ms) {
  return SleepUntil(KeyWaiting, std::chrono::milliseconds(timeout_ms));
}

void RequestClose() {
  DisplayState& d = Display();
  {
    std::lock_guard guard(d.lock);
    d.close_requested = true;
    FollowClosing(d);
  }
  d.key_arrived.notify_all();
}

bool CloseRequested() {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  return d.close_requested;
}

void ClearKeys() {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  d.key_head = d.key_tail = 0;
  d.arrival = false;
  d.close_requested = false;
  FollowClosing(d);
}

bool Closing() {
  DisplayState& d = Display();
  std::lock_guard guard(d.lock);
  return d.closing;
}

void SleepUnlessClosing(std::chrono::microseconds time) {
  DisplayState& d = Display();
  std::unique_lock guard(d.lock);
  d.key_arrived.wait_for(guard, time, [&] { return d.closing; });
}
