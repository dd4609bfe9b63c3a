// Faults a test or a developer switches on to see how the library copes with a misbehaving
// printer. Counts apply to the next answers to frames (not to ENQ/DLE) and run down as used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vprinter {

struct Faults {
  int silentFrames = 0;      // the next N frames are not heard at all: no answer, no effect
  int badChecksums = 0;      // the next N answers that carry a checksum carry a wrong one
  int garbageFirstByte = 0;  // the next N answers start with a stray byte before ESC
  int statusBytes = 0;       // the next answer is preceded by this many DLE-status bytes
  int trickles = 0;          // the next N answers trickle out over trickleMs
  uint32_t trickleMs = 6000;
  int delayedAnswers = 0;  // the next N answers start only after delayMs
  uint32_t delayMs = 0;
  uint32_t xoffMs = 0;  // after the next answer, XOFF for this long, then XON
  // The next answer stops after this many bytes (0: before it) and the line is hung up: the
  // pseudo-terminal closes, as when a cable is pulled. -1: off. The fake wire never hangs up.
  int hangUpAfter = -1;
  std::map<std::string, int> forcedErrors;  // command code -> error number, until cleared
  // A command carried out whose answer is lost on the way, as when the line drops it: the N-th
  // frame from now (1: the next), or the next frame with the code `unansweredCode`.
  int unansweredFrame = 0;
  std::string unansweredCode;
  // Lines left on the paper roll: once that many have been printed the paper is out, and every
  // command that would print is refused until the roll is refilled. -1: it never runs out.
  int paperLines = -1;
  // Or: the paper runs out once this many more commands `paperOutCode` have been carried out
  // (3 "$l": after the third sale line). 0: not counting.
  int paperOutAfter = 0;
  std::string paperOutCode;

  bool PaperOut() const { return paperLines == 0; }
  // Whether the answer to this frame (the code it named; empty when none) is to be lost. Counts
  // the frame.
  bool LoseAnswer(const std::string& code);

  void Clear() { *this = Faults(); }
};

// Switches one fault from text, as the program's options and console give it:
//   silence N | checksum N | garbage N | status N | trickle N [MS] | delay N MS | xoff MS |
//   hangup N | fail CODE NUMBER | unfail CODE | noanswer N|CODE | paperout N [CODE] | refill |
//   clear
// Returns an empty string, or what is wrong with the words.
std::string ApplyFault(Faults& faults, std::string_view words);

// The switches, one line each, for --help and the README.
const char* FaultHelp();

}  // namespace vprinter
