#pragma once

// Interrupt (SIGINT), hang-up (SIGHUP) and termination (SIGTERM) end the
// program, as they end any other, but not before it has kept its work: the
// handler only notes the signal, and the front ends' key polls and reads
// see the note and throw EndSignal, so that the save runs in the program's
// own thread, outside the handler, where anything may be done.

namespace tessery {

// Installs the handlers. Blocking calls interrupted by a signal are resumed
// (a file being written is written whole).
void catch_end_signals();

// A write that the system refuses fails like any other failed write,
// reported where the program reports it, instead of ending the program on
// the spot with the work unsaved: one past the file size limit (SIGXFSZ: the
// save fails, the old file stays and the work stays marked changed) and one
// to a pipe whose reader has gone (SIGPIPE: the text goes nowhere).
void survive_refused_writes();

// Notes that the connection to the display is lost, as a terminal's is when
// it closes: a hang-up that no signal brought. The next poll keeps the work
// and ends the program as a hang-up (SIGHUP) would.
void note_lost_display();

// Whether the hang-up pending is the lost display's.
bool display_lost();

// The signal that asked the program to end, or 0 while none has.
int pending_end_signal();

// Throws EndSignal when a signal asked the program to end.
void throw_if_end_signal();

// Ends the program by the signal's default action, so that whoever started
// it sees it ended by that signal.
[[noreturn]] void end_by_signal(int signal);

} // namespace tessery
