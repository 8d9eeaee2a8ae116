// What the staged game tells x_probe of each stage of a key's way to the screen, one
// record a stage, written whole to descriptor 3.
#pragma once

#include <cstdint>

struct StageRecord {
  std::int32_t stage = 0;     // a KeyStage
  std::int32_t by_clock = 0;  // WaitEnded: the wait ended at the retrace's time by the clock
  std::int64_t micros = 0;    // when, on the monotonic clock (the clock of the display's UST)
  // WaitEnded: the retrace counter as the wait read it, the retrace it aimed at and the one
  // it ended at (all 0 when no retrace was awaited).
  std::uint64_t read_at = 0, aimed_at = 0, ended_at = 0;
};

constexpr int kStageDescriptor = 3;
