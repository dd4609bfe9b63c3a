/*
 * Turns typed fault switches into the settings that the virtual printer consults while it handles
 * frames, and decides whether a frame's answer is to be lost. ApplyFault splits the text into
 * words and tries the known forms in turn; a text that fits none changes nothing and comes back as
 * an error. Most settings are countdowns, so repeating a switch replaces what was left of it
 * instead of adding to it.
 */
#include "vprinter/faults.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

namespace vprinter {
namespace {

bool Number(const std::string& text, long max, long* out) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test refuses trailing characters such as "12x", and ec catches values too large for
  // long. The output is written only on success.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return false;
  *out = v;
  return true;
}

// A command's code as frames name it: "$l", "#s".
bool CommandCode(const std::string& text) {
  return text.size() == 2 && (text[0] == '$' || text[0] == '#');
}

}  // namespace

// Changes the counters, so it must be called exactly once per frame. Device calls it after the
// silent-frame test, so unheard frames do not count.
bool Faults::LoseAnswer(const std::string& code) {
  bool lose = false;
  // Set to 3, it lets two answers through and loses the third. Zero means off, and the first test
  // keeps it from going negative.
  if (unansweredFrame > 0 && --unansweredFrame == 0) lose = true;
  // Device passes an empty code for a frame it cannot split; the first test keeps that from
  // matching a switch that is off. A match works once.
  if (!unansweredCode.empty() && unansweredCode == code) {
    unansweredCode.clear();
    lose = true;
  }
  return lose;
}

const char* FaultHelp() {
  return "    silence N          the next N frames go unheard (no answer, no effect)\n"
         "    checksum N         the next N answers with a checksum carry a wrong one\n"
         "    garbage N          the next N answers start with a stray byte\n"
         "    status N           the next answer is preceded by N printer-status bytes\n"
         "    trickle N [MS]     the next N answers trickle out over MS ms (default 6000)\n"
         "    delay N MS         the next N answers start MS ms late\n"
         "    xoff MS            after the next answer: XOFF, and XON MS ms later\n"
         "    hangup N           the next answer stops after N bytes and the line hangs up\n"
         "    fail CODE NUMBER   refuse the command CODE (e.g. $l) with NUMBER until unfail\n"
         "    unfail CODE        stop refusing CODE\n"
         "    noanswer N|CODE    carry out the N-th frame from now (1: the next), or the next\n"
         "                       one with CODE, and send no answer to it\n"
         "    paperout N         the paper runs out after N more printed lines (0: now)\n"
         "    paperout N CODE    the paper runs out after N more commands CODE (3 $l: after\n"
         "                       the third sale line)\n"
         "    refill             a fresh paper roll\n"
         "    clear              switch every fault off\n";
}

std::string ApplyFault(Faults& f, std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return "no fault named";
  const std::string& name = w[0];
  long a = 0, b = 0;
  // Counts the words after the name. It stands first in each condition because w[1] and w[2] may
  // be read only once the count is known to fit.
  auto args = [&](size_t min, size_t max) { return w.size() >= min + 1 && w.size() <= max + 1; };
  if (name == "clear" && args(0, 0)) {
    f.Clear();
  } else if (name == "silence" && args(1, 1) && Number(w[1], 1000000, &a)) {
    f.silentFrames = int(a);
  } else if (name == "checksum" && args(1, 1) && Number(w[1], 1000000, &a)) {
    f.badChecksums = int(a);
  } else if (name == "garbage" && args(1, 1) && Number(w[1], 1000000, &a)) {
    f.garbageFirstByte = int(a);
  } else if (name == "status" && args(1, 1) && Number(w[1], 100, &a)) {
    f.statusBytes = int(a);
  } else if (name == "trickle" && args(1, 2) && Number(w[1], 1000000, &a) &&
             (w.size() == 2 || Number(w[2], 600000, &b))) {
    f.trickles = int(a);
    if (w.size() == 3) f.trickleMs = uint32_t(b);
  } else if (name == "delay" && args(2, 2) && Number(w[1], 1000000, &a) &&
             Number(w[2], 600000, &b)) {
    f.delayedAnswers = int(a);
    f.delayMs = uint32_t(b);
  } else if (name == "xoff" && args(1, 1) && Number(w[1], 600000, &a)) {
    f.xoffMs = uint32_t(a);
  } else if (name == "hangup" && args(1, 1) && Number(w[1], 1000000, &a)) {
    f.hangUpAfter = int(a);
  } else if (name == "fail" && args(2, 2) && w[1].size() == 2 && Number(w[2], 255, &a)) {
    // Several codes can be set at once, and repeating one replaces its number. Device looks here
    // after its handler and checksum tests, so those errors win.
    f.forcedErrors[w[1]] = int(a);
  } else if (name == "unfail" && args(1, 1) && w[1].size() == 2) {
    f.forcedErrors.erase(w[1]);
  } else if (name == "noanswer" && args(1, 1) && Number(w[1], 1000000, &a) && a > 0) {
    f.unansweredFrame = int(a);
  } else if (name == "noanswer" && args(1, 1) && w[1].size() == 2 &&
             !std::isdigit(static_cast<unsigned char>(w[1][0]))) {
    // Reached when the word was not a positive number. The digit test keeps "00" from being stored
    // as a code; the cast is needed because isdigit is undefined for negative char values.
    f.unansweredCode = w[1];
  } else if (name == "paperout" && args(1, 1) && Number(w[1], 1000000, &a)) {
    f.paperLines = int(a);
    // A line count replaces a pending command count, which could otherwise end the paper at
    // another moment.
    f.paperOutAfter = 0;
  } else if (name == "paperout" && args(2, 2) && Number(w[1], 1000000, &a) && a > 0 &&
             CommandCode(w[2])) {
    // Device counts only commands that were not refused and ends the paper after the last one has
    // run, so with "3 $l" the third sale line still prints.
    f.paperOutAfter = int(a);
    f.paperOutCode = w[2];
  } else if (name == "refill" && args(0, 0)) {
    // Zero would mean the paper is already out; -1 is a roll that Device does not count down.
    f.paperLines = -1;
    f.paperOutAfter = 0;
  } else {
    return "bad fault switch: " + std::string(text);
  }
  // An empty text tells the caller the switch was applied.
  return {};
}

}  // namespace vprinter
