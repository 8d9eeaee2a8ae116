/*
 * Keeps one stage listener in an atomic, so any thread may mark a stage while another sets it.
 */
#include "display/key_stages.h"

#include <atomic>

namespace {

std::atomic<KeyStageListener> listener{nullptr};

}  // namespace

void ListenToKeyStages(KeyStageListener new_listener) {
  listener = new_listener;
}

void MarkKeyStage(KeyStage stage) {
  if (const KeyStageListener heard = listener.load(std::memory_order_relaxed)) heard(stage);
}
