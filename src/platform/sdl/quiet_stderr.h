#pragma once

// Standard error put aside for a while. The sound and display libraries SDL
// loads print their own complaints there while SDL looks for a device
// (dozens of lines when a machine has no sound card); the front end says
// what it found in one line of its own instead.

namespace tessery {

class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&)            = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1; // the real standard error, while it is put aside
};

} // namespace tessery
