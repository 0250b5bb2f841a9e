// The console's sound: tones (sound), tunes in the music language (play) and speech (say).
//
// Tones and tunes are sine waves made by one tone worker thread, which mixes every tune playing at
// the moment onto the device's tones stream a little ahead of time. Speech goes through one speech
// worker with a queue, as the synthesiser is not re-entrant. A waiting call blocks the main thread
// until its sound has been heard, or until the user closes the window.
#pragma once
#include <string_view>

namespace vespra {

// Stops every tone, tune and speech and ends both workers (at the end of the player, and between
// tests); later calls start them again.
void stopConsoleSound();

// With pacing off nothing sounds and nothing waits: tunes are still read (their commands change the
// music state) and speech is skipped. For runs that must not take real time, such as fuzzing.
void setConsoleSoundPaced(bool paced);

}  // namespace vespra
