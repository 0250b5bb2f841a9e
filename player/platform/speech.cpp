#include "platform/speech.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <string>

namespace vespra::platform::speech {

namespace {

bool started = false;
bool failed = false;
int rate = 0;
const SampleSink* currentSink = nullptr;
bool stopped = false;

int onSamples(short* samples, int count, espeak_EVENT*) {
  if (!currentSink || stopped) return 1;
  if (samples && count > 0 && !(*currentSink)(reinterpret_cast<const int16_t*>(samples), static_cast<size_t>(count))) {
    stopped = true;
    return 1;
  }
  return 0;
}

bool start() {
  if (started) return true;
  if (failed) return false;
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  // The error context keeps what went wrong instead of printing it.
  if (espeak_ng_Initialize(&context) != ENS_OK) {
    espeak_ng_ClearErrorContext(&context);
    failed = true;
    return false;
  }
  if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK ||
      espeak_ng_SetVoiceByName("en") != ENS_OK) {
    failed = true;
    return false;
  }
  espeak_ng_SetParameter(espeakRATE, espeakRATE_NORMAL, 0);
  espeak_SetSynthCallback(onSamples);
  rate = espeak_ng_GetSampleRate();
  started = true;
  return true;
}

}  // namespace

bool speak(std::string_view text, const SampleSink& sink) {
  if (!start()) return false;
  // A zero byte would end the text early: it counts as a blank.
  std::string copy(text);
  for (char& c : copy)
    if (c == '\0') c = ' ';
  // Every text starts from the default voice: what one text leaves behind does not colour the next.
  espeak_ng_SetVoiceByName("en");
  espeak_ng_SetParameter(espeakRATE, espeakRATE_NORMAL, 0);
  currentSink = &sink;
  stopped = false;
  espeak_ng_Synthesize(copy.c_str(), copy.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO | espeakENDPAUSE,
                       nullptr, nullptr);
  // Speech cut short leaves the rest of the text inside the synthesiser: drop it, so that the next
  // text starts afresh.
  if (stopped) espeak_ng_Cancel();
  currentSink = nullptr;
  return true;
}

int sampleRate() { return start() ? rate : 0; }

}  // namespace vespra::platform::speech
