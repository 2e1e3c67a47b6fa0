#pragma once

// The mouse wheel scrolls the page, not the value under the pointer. A combo box or spin box
// takes the wheel only while it has the keyboard focus; otherwise the wheel passes on to the
// scroll area around it, so scrolling a long form never changes a choice on the way.
namespace WheelGuard {

// Starts guarding every combo box and spin box of the application; once per run.
void install();

}  // namespace WheelGuard
