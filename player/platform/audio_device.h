// The player's one audio device, shared by everything that makes sound: the system sounds of the
// global functions, the console's tones and speech, and the audio class's sound files.
//
// The device is SDL audio driven by SDL_mixer, opened on first use as 16-bit stereo at 44.1 kHz.
// Two kinds of sound reach it:
//   - streams: generated samples (a beep, a tone, speech) queued on one of a few named streams and
//     mixed on top of everything else; each stream plays its queue in order and can be cleared;
//   - clips: sound files (wave, MP3, MIDI) decoded whole into memory, each on a mixer channel of its
//     own, so that any number of them play, pause, stop and seek independently.
// Without a sound card the device falls back to SDL's silent "dummy" driver, which consumes samples in
// real time, so lengths, positions and waiting behave the same and nothing fails; only when not even
// that opens does every call do nothing. The audio libraries' own diagnostics (ALSA's complaints about
// a missing card, SDL's audio log) are silenced: standard error carries only the player's messages.
// Tests use SDL's "disk" driver (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path), which writes the mixed
// output to a file as signed 16-bit stereo at 44100 frames per second.
//
// Everything here is called from the player's main thread (stream functions may also be called from a
// worker thread, such as background music or speech); mixing runs on SDL's audio thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vespra::platform::audio {

constexpr int kRate = 44100;    // device frames per second
constexpr int kChannels = 2;    // device samples per frame

// Opens the device on first call; false when there is none at all.
bool ready();

// --- streams ---------------------------------------------------------------------------------
enum class Stream { System, Tones, Speech };
constexpr int kStreamCount = 3;

// Appends signed 16-bit samples (channels 1 or 2, any rate; converted to the device's) to a stream.
void queue(Stream s, const int16_t* samples, size_t frames, int channels, int rate);
// Appends audio in any SDL sample format (as SDL_LoadWAV describes it: format, channels, rate).
void queueRaw(Stream s, const uint8_t* data, size_t bytes, uint16_t format, int channels, int rate);
void clear(Stream s);
// Milliseconds of the stream's queue still to be played.
uint32_t queuedMs(Stream s);

// --- clips -----------------------------------------------------------------------------------
// Clip numbers are positive; 0 is "no clip".
using Clip = int32_t;

// Decodes a sound file (wave, MP3, MIDI, and what else the mixer knows, by its content). 0 when the
// file cannot be read or decoded, or there is no device.
Clip loadClip(const std::string& path);
void freeClip(Clip c);  // stops it first

uint32_t lengthMs(Clip c);
uint32_t positionMs(Clip c);  // where playing stands or would go on from
// Plays from the current position (from the start when the position is at the end).
void play(Clip c);
void pause(Clip c);      // keeps the position; play or resume goes on from it
void resume(Clip c);
void stop(Clip c);       // keeps the position
void seek(Clip c, uint32_t ms);  // clamped to the length; a playing clip goes on from there
bool sounding(Clip c);   // started, not paused, not stopped, not yet at its end
// Blocks until the clip is no longer sounding (bounded by its remaining length and a margin).
void waitUntilDone(Clip c);

}  // namespace vespra::platform::audio
