// The key queue: up to 15 keys, oldest first, filled by the window's thread and read by the
// game's thread. A key is a character of code page 437 (1 to 255) or a non-character key,
// coded as 256 + its extended code in the PC keyboard convention.
//
// The waits below sleep on a condition variable beside the queue and never poll: a key,
// the close request and RequestClose wake them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

inline constexpr int NonCharacterKey = 256;
inline constexpr int CloseRequest = NonCharacterKey + 'k';  // close button, Alt+F4
// Every other key that has no extended code of its own (Pause, Menu, Print, F13 to F24,
// media keys, the keypad's 5 with Num Lock off aside) and every typed character that
// code page 437 lacks ("€"): extended code 255, which no key of the convention gives.
inline constexpr int OtherKey = NonCharacterKey + 255;

// Adds a key; when 15 wait already, the oldest is pushed out. Sets the arrival flag.
// Safe to call from any thread.
void PushKey(int code);

// Adds one key for every character of typed UTF-8 text: its code page 437 code, or
// OtherKey when the code page lacks it. Control characters (they come as keys) and
// malformed bytes add nothing.
void PushTypedText(std::string_view text);

// The key as the game sees it: a character as a one-character string, a non-character key
// as the character 255 followed by its extended code.
std::string KeyString(int code);

// Takes the oldest key as a string, or returns "" at once when the queue is empty.
std::string PollKey();

// Takes the oldest key, sleeping until one comes when the queue is empty, and then sleeps
// 20 ms. Returns the key's code.
int WaitKey();

// Returns once a key has arrived since the last read of the queue; clears the arrival flag
// and leaves the queue untouched.
void SleepUntilKey();

// Sleeps until a key is waiting or `timeout_ms` have passed (a negative timeout: for as
// long as it takes). Returns true when a key is waiting. Takes no key.
bool WaitForKey(int timeout_ms = -1);

// The run is to end (a termination signal, a lost display): from now on every read yields
// the close request without taking a key, and no wait blocks. Safe to call from any thread.
void RequestClose();

// Whether the close has been requested (RequestClose, a lost display).
bool CloseRequested();

// Empties the queue, clears the arrival flag and forgets a close request.
void ClearKeys();

// Whether the run is closing: the close was requested, or the close request waits in the
// queue. A retrace wait then ends at once.
bool Closing();

// Sleeps for `time`, or until the run is closing.
void SleepUnlessClosing(std::chrono::microseconds time);
