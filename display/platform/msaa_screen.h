// The window's client area as screen readers on Windows see it, through Microsoft Active
// Accessibility: an IAccessible named as the window whose children are the nine cells, a
// notification that carries what is said unasked, and every text on the screen. NVDA
// reads it directly, Narrator through Windows' bridge from MSAA to UI Automation.
//
// Everything here runs on the window's thread: the window answers WM_GETOBJECT there,
// and calls from readers in other processes reach the object through that thread's
// messages.
#pragma once

#include <windows.h>

#include <string>

#include "display/screen_words.h"

class ScreenAccessible;

class MsaaScreen {
 public:
  // For a window with the caption `title` that shows `shown`, which the notification
  // carries until the next words.
  MsaaScreen(HWND window, const std::string& title, const ScreenWords& shown);
  ~MsaaScreen();  // cuts the readers' references: their calls then fail
  MsaaScreen(const MsaaScreen&) = delete;
  MsaaScreen& operator=(const MsaaScreen&) = delete;

  // The answer to WM_GETOBJECT for the client area.
  LRESULT Answer(WPARAM flags);
  // The words of the page just shown: names that changed, children that came or went,
  // and what is said unasked, each raised as a WinEvent.
  void Show(const ScreenWords& words);
  // Raises the notification again: what it carries is said.
  void Say();
  // The window gained the keyboard focus: the notification, which carries the news, has it.
  void Focused();

 private:
  HWND window_;
  ScreenAccessible* accessible_;
  ScreenWords shown_;
};
