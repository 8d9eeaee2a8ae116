/*
 * Offer and Answer pair each key with a serial under one mutex. Offer hands the key over outside
 * the lock, then waits on the condition variable until the matching Answer or a Close arrives, or
 * the patience runs out.
 */
#include "display/reader_keys.h"

bool KeyVerdicts::Offer(const std::function<void(std::uint64_t serial)>& hand_over) {
  std::uint64_t serial;
  {
    std::lock_guard guard(lock_);
    // Unequal serials mean the last offer never got its verdict.
    if (closed_ || answered_serial_ != offered_) return false;
    serial = ++offered_;
  }
  // Called unlocked, so `hand_over` may call Answer itself without deadlocking.
  hand_over(serial);
  std::unique_lock guard(lock_);
  const bool answered =
      answered_.wait_for(guard, patience_, [&] { return closed_ || answered_serial_ == serial; });
  return answered && !closed_ && consumed_;
}

void KeyVerdicts::Answer(std::uint64_t serial, bool consumed) {
  std::lock_guard guard(lock_);
  if (serial != offered_) return;
  answered_serial_ = serial;
  consumed_ = consumed;
  answered_.notify_all();
}

void KeyVerdicts::Close() {
  std::lock_guard guard(lock_);
  closed_ = true;
  answered_.notify_all();
}
