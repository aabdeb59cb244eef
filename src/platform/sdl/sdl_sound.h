#pragma once

// The PC speaker through SDL audio: a quiet square wave at the tone the
// interval timer's channel 2 was given, while the gate bits let it through.
//
// An open audio device keeps a thread of SDL's waking for every buffer, some
// 90 times a second, silent or not (a paused device is fed silence the same
// way). So once the speaker has been silent for a few seconds the device is
// closed, and opened again when the speaker next sounds: an idle editor then
// costs the machine nothing for its sound.

#include "platform/speaker.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace tessery {

class SdlSound {
  public:
    // Opens the audio device. Without one the speaker is silent, which is
    // never an error: false, with the reason in `reason`, for the caller to
    // say once.
    bool open(std::string& reason);
    void close();
    ~SdlSound() { close(); }

    // Called after every port write, with the speaker as it is now. It reads
    // no clock and, but for opening the device again, takes its steps here:
    // the speaker may be switched a million times a second.
    void update(const Speaker& speaker) {
        divisor_.store(speaker.divisor(), std::memory_order_relaxed);
        const bool on = speaker.sounding();
        if (on) {
            heard_ = true;
            if (available_ && device_ == 0) {
                reopen_device();
            }
            if (!sounding_.load(std::memory_order_relaxed)) {
                switched_on_.store(true, std::memory_order_relaxed);
            }
        }
        sounding_.store(on, std::memory_order_relaxed);
    }

    // Called while the editor waits, with the seconds since the program
    // started: closes the device after enough silence. A sound since the
    // last call counts as heard now.
    void rest(double now_seconds);

  private:
    static void SDLCALL fill(void* self, Uint8* stream, int length_bytes);

    bool open_device();
    // The device closed for silence, opened again as the speaker sounds.
    void reopen_device();

    SDL_AudioDeviceID device_ = 0;
    // Opened once at the start, the device may since be closed for silence.
    bool available_    = false;
    double last_sound_ = 0.0;
    bool heard_        = false; // the speaker sounded since the last rest()
    int sample_rate_   = 0;
    double phase_      = 0.0; // position in the wave, 0 to 1; the audio thread's alone
    std::atomic<uint32_t> divisor_{65536};
    std::atomic<bool> sounding_{false};
    // Set whenever the speaker is switched on, cleared by the audio thread:
    // the editor sounds it for a few microseconds around each pixel copy,
    // far less than one audio buffer, and those clicks should still be heard.
    std::atomic<bool> switched_on_{false};
};

} // namespace tessery
