// The game as it is, telling x_probe through descriptor 3 the moment a key reaches each
// stage of its way to the screen (bench/stage_record.h). Without descriptor 3 it is the
// game alone.
#include <unistd.h>

#include <chrono>

#include "bench/stage_record.h"
#include "display/key_stages.h"
#include "display/platform/screen_reader.h"
#include "display/platform/sdl_window.h"
#include "display/platform/wayland_window.h"
#include "flow/start_and_end.h"

namespace {

void Tell(KeyStage stage) {
  StageRecord record;
  record.stage = static_cast<std::int32_t>(stage);
  record.micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // The compositor's moment, on the same clock.
  if (stage == KeyStage::Shown) record.micros = last_page_shown_at / 1000;
  if (stage == KeyStage::WaitEnded) {
    // The game's thread set it in this wait.
    const XRetrace::Wait& wait = last_retrace_wait;
    record.by_clock = wait.by_clock;
    record.read_at = wait.read_at;
    record.aimed_at = wait.aimed_at;
    record.ended_at = wait.ended_at;
  }
  // A record is far smaller than a pipe's atomic write: the two threads' never mix.
  [[maybe_unused]] const ssize_t written = write(kStageDescriptor, &record, sizeof record);
}

}  // namespace

int main() {
  UseScreenReaderModule(ZW_SCREEN_READER_MODULE_PATH);
  ListenToKeyStages(&Tell);
  RunGame();
}
