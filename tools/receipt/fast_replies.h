// The library chooses when a printer's reply ends as it loads, before main, from
// PARAGON_FAST_REPLIES. By default a reply ends after 20 ms of silence and a data reply costs one
// more read of up to 340 ms: the status, clock and result reads around a receipt made that most
// of its one and a half seconds. The tools take each reply as soon as its closing bytes (and
// checksum) have arrived.
#pragma once

namespace paragon::tools {

// Started without the variable, the program sets it to 1 before the library reads it (on
// Linux by starting itself again, in the same process; on Windows, where the library is loaded
// at its first call, in the process's environment); a value the caller set stays as it is.
// Returns only when nothing is to be done, the variable is set, or the new start failed (the
// program then runs on with replies ending as by default).
void StartWithFastReplies(char** argv);

}  // namespace paragon::tools
