// The moments on a key's way to the screen, marked as they happen for the bench that
// times them. Nothing is marked while no listener is set, as in the game.
#pragma once

enum class KeyStage {
  Queued,     // a key reached the key queue (the window's thread)
  Taken,      // the game took a key from the queue (the game's thread)
  WaitBegun,  // the game began to wait for the retrace
  WaitEnded,  // the wait ended
  Copied,     // the drawn page was copied to the visible page
  Put,        // the window's thread put the visible page on the display
  // Where a screen reader listens to keys: the window's thread offered a key to it, and
  // the offer ended (its verdict came, or the patience ran out).
  OfferedToReader,
  ReaderAnswered,
  // Where the compositor tells when a commit reached the screen (Wayland's presentation
  // times): it told that of the last page put. The moment is the compositor's, in
  // `last_page_shown_at`, not the time the stage is marked.
  Shown,
};

// Called on the thread that reached the stage, at once; it takes the time itself. A test
// seam: only the bench sets one.
using KeyStageListener = void (*)(KeyStage stage);
void ListenToKeyStages(KeyStageListener listener);

void MarkKeyStage(KeyStage stage);
