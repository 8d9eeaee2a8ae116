#include "display/platform/screen_reader_link.h"

#include "display/key_stages.h"
#include "display/window_backend.h"

namespace {
constexpr std::size_t kMostStarting = 256;  // pages kept while the bridge starts
}

void ScreenReaderLink::Start(const std::string& title) {
  title_ = title;
  watch_.Start([this] { StartBridge(); });
}

void ScreenReaderLink::Show(const ScreenWords& words) {
  std::lock_guard guard(lock_);
  if (bridge_) {
    bridge_->Show(words);
  } else if (on_ && starting_.size() < kMostStarting) {
    starting_.push_back(words);
  }
}

void ScreenReaderLink::Focused(bool focused) {
  if (focused) watch_.LookAgain();
  std::lock_guard guard(lock_);
  focused_ = focused;
  if (bridge_) bridge_->Focused(focused);
}

void ScreenReaderLink::Placed(int left, int top, int scale) {
  std::lock_guard guard(lock_);
  place_ = {left, top, scale};
  if (bridge_) bridge_->Placed(left, top, scale);
}

bool ScreenReaderLink::OfferKey(const ReaderKey& key) {
  ScreenReaderBridge* bridge;
  {
    std::lock_guard guard(lock_);
    bridge = bridge_.get();
  }
  if (!bridge) return false;
  // Only the window's thread ends the bridge, so it outlives the offer; the lock is not
  // held meanwhile, since the game hands words over under it.
  MarkKeyStage(KeyStage::OfferedToReader);
  const bool taken = bridge->OfferKey(key);
  MarkKeyStage(KeyStage::ReaderAnswered);
  return taken;
}

void ScreenReaderLink::StartBridge() {
  if (on_) return;
  // The pages shown while the bridge starts are kept for it, in order.
  const ScreenWords shown = VisibleWords([this] {
    std::lock_guard guard(lock_);
    on_ = true;
  });
  std::unique_ptr<ScreenReaderBridge> bridge = StartScreenReaderBridge(title_, shown);
  std::lock_guard guard(lock_);
  if (bridge) {
    bridge->Focused(focused_);
    bridge->Placed(place_.left, place_.top, place_.scale);
    for (const ScreenWords& words : starting_) bridge->Show(words);
    bridge_ = std::move(bridge);
  }
  on_ = bridge_ != nullptr;
  starting_.clear();
}

void ScreenReaderLink::Stop() {
  // A watch stuck on a bus that does not answer is left to the end of the process.
  if (!watch_.Stop(std::chrono::seconds(1))) left_running_ = true;
  std::unique_ptr<ScreenReaderBridge> bridge;
  {
    std::lock_guard guard(lock_);
    bridge = std::move(bridge_);
    on_ = false;
  }
  // A bridge stuck on a bus that does not answer is left to the end of the process.
  if (bridge && !bridge->Stop(std::chrono::seconds(1))) {
    left_running_ = true;
    bridge.release();
  }
}
