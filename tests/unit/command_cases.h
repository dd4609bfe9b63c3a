// Tables of command calls against the scripted printer: the frame each call sends, the time
// limit it waits with, and the calls refused before anything reaches the line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace paragon::testing {

struct SentCase {
  const char* name;
  std::function<int()> call;
  std::string frame;  // as the library writes it, checksum included
  // The stdcall twin with the same record, when the command has one: it must send the same.
  std::function<int()> twin = nullptr;
  // What the call returns when the printer accepts it: 0, or 1 for the Df functions.
  int32_t accepted = 0;
};

struct RefusedCase {
  const char* name;
  std::function<int()> call;
  int32_t result;
};

class CommandCasesTest : public CommandTest {
 protected:
  // The two code characters of a frame built by Request(): after the leading parameters.
  static std::string CodeOf(const std::string& frame) {
    const size_t at = frame.find_first_not_of("0123456789;", 2);
    return frame.substr(at, 2);
  }

  // Each call is accepted and sends its frame followed by the ENQ confirmation.
  void ExpectSent(const std::vector<SentCase>& cases) {
    for (const SentCase& c : cases) {
      SCOPED_TRACE(c.name);
      for (const auto& call : {c.call, c.twin}) {
        if (!call) continue;
        wire.ClearWritten();
        AcceptNext(CodeOf(c.frame).c_str());
        EXPECT_EQ(call(), c.accepted);
        EXPECT_EQ(fake::ToHex(FirstFrame()), fake::ToHex(c.frame));
        EXPECT_EQ(wire.writes, (std::vector<std::string>{c.frame, "\x05"}));
      }
    }
  }

  // The first byte of the answer may come `limitMs` after the frame and no later: one more
  // millisecond asks the timeout dialog.
  void ExpectLimit(const std::function<int()>& call, const std::string& code, uint32_t limitMs,
                   int32_t accepted = 0) {
    ScriptedDialog::asked = 0;
    wire.AnswerNextWrite(Frame("0#Z" + code), limitMs);
    wire.AnswerNextWrite("\x64", 5);
    EXPECT_EQ(call(), accepted);
    EXPECT_EQ(ScriptedDialog::asked, 0) << "answer after exactly " << limitMs << " ms";

    ScriptedDialog::answers = {6};  // wait again
    wire.AnswerNextWrite(Frame("0#Z" + code), limitMs + 1);
    wire.AnswerNextWrite("\x64", 5);
    EXPECT_EQ(call(), accepted);
    EXPECT_EQ(ScriptedDialog::asked, 1) << "answer after " << limitMs + 1 << " ms";
  }

  // Each call is refused with its code and nothing is written.
  void ExpectRefused(const std::vector<RefusedCase>& cases) {
    for (const RefusedCase& c : cases) {
      wire.ClearWritten();
      EXPECT_EQ(c.call(), c.result) << c.name;
      EXPECT_TRUE(wire.written.empty()) << c.name;
    }
  }
};

}  // namespace paragon::testing
