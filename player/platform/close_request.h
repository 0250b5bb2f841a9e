// Whether the user has asked the program to end (closed its window) while the main thread is busy
// in a long call, such as music played to its end. The request stays queued for the window's own
// message handling.
#pragma once

namespace vespra::platform {

// Main thread only: takes in the system's waiting events and looks for a close or quit request
// among them without removing anything.
bool closeRequested();

}  // namespace vespra::platform
