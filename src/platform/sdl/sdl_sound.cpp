#include "platform/sdl/sdl_sound.h"

#include "platform/sdl/quiet_stderr.h"

#include <cstring>

namespace tessery {

namespace {

constexpr int k_requested_rate    = 44100;
constexpr Uint16 k_buffer_samples = 512;  // about 12 ms at 44.1 kHz
constexpr int16_t k_amplitude     = 2500; // a quiet tone, under a tenth of full scale
// Silence long enough that the device is closed until the next sound.
constexpr double k_silence_before_rest_seconds = 3.0;

} // namespace

bool SdlSound::open(std::string& reason) {
    if (available_) {
        return true;
    }
    // The sound library's own complaints about a missing device would fill
    // the terminal; SDL's error says the same in one line.
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (!open_device()) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    available_ = true;
    return true;
}

bool SdlSound::open_device() {
    SDL_AudioSpec wanted{};
    wanted.freq     = k_requested_rate;
    wanted.format   = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples  = k_buffer_samples;
    wanted.callback = &SdlSound::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        return false;
    }
    sample_rate_ = obtained.freq > 0 ? obtained.freq : k_requested_rate;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSound::close() {
    if (available_) {
        QuietStandardError quiet;
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        available_ = false;
    }
}

void SdlSound::reopen_device() {
    // A device that cannot be had again leaves the speaker silent from here
    // on, as one missing at the start would.
    QuietStandardError quiet;
    if (!open_device()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        available_ = false;
    }
}

void SdlSound::rest(double now_seconds) {
    if (heard_) {
        last_sound_ = now_seconds;
        heard_      = false;
    }
    // A click switched on and off again waits for the audio thread to play
    // it; the device stays open until it has.
    if (device_ == 0 || sounding_.load(std::memory_order_relaxed) ||
        switched_on_.load(std::memory_order_relaxed) ||
        now_seconds - last_sound_ < k_silence_before_rest_seconds) {
        return;
    }
    QuietStandardError quiet;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SDLCALL SdlSound::fill(void* self_pointer, Uint8* stream, int length_bytes) {
    auto* self      = static_cast<SdlSound*>(self_pointer);
    auto* samples   = reinterpret_cast<int16_t*>(stream);
    const int count = length_bytes / static_cast<int>(sizeof(int16_t));

    const bool play = self->switched_on_.exchange(false, std::memory_order_relaxed) ||
                      self->sounding_.load(std::memory_order_relaxed);
    const double frequency =
        Speaker::k_timer_hz / static_cast<double>(self->divisor_.load(std::memory_order_relaxed));
    // A tone above half the sample rate cannot be made; the real speaker
    // would not have been heard at such a rate either.
    if (!play || frequency * 2.0 >= self->sample_rate_) {
        std::memset(stream, 0, static_cast<size_t>(length_bytes));
        return;
    }
    const double step = frequency / self->sample_rate_;
    double phase      = self->phase_;
    for (int i = 0; i < count; ++i) {
        samples[i] = phase < 0.5 ? k_amplitude : static_cast<int16_t>(-k_amplitude);
        phase += step;
        if (phase >= 1.0) {
            phase -= 1.0;
        }
    }
    self->phase_ = phase;
}

} // namespace tessery
