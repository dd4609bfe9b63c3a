// What the tool does when the printer stays silent past the library's limit. The library would
// ask the user a question of its own; the tool answers it by its policy instead: wait again
// while the --wait time lasts, then give up.
#pragma once

namespace paragon::cli {

// Installs the answer; seconds: how long to keep waiting after the first silence (0: give up
// at once).
void AnswerSilenceBy(int seconds);

}  // namespace paragon::cli
