// The convenience layer's receipt functions on the scripted printer: the frames their plain
// arguments and amounts in hundredths make, and the arguments their tables refuse.
#include <string>

#include "command_cases.h"

namespace paragon::testing {
namespace {

using DfReceiptTest = CommandCasesTest;

// Passes one argument list to either card function, which works because DfTrsCard and DfStoCard
// share a signature. Only the card number can vary, so a refusal in the tests below is due to it.
// The amount 1999 is in hundredths and is sent as 19.99.
int32_t Card(decltype(&DfTrsCard) function, const char* cardNumber = "4111111111111111") {
  return function(1, 2, "01", "00001", "000000000123", "KLIENT", "T1", "VISA", cardNumber, "12",
                  "27", "AUTH1", 1999);
}

TEST_F(DfReceiptTest, EachFunctionSendsItsCommandAndReportsOne) {
  // The part that both card frames share: each text ends in CR and the amount in a slash. Only the
  // command code before it differs, #g or #h.
  const std::string cardFields =
      "01\r00001\r000000000123\rKLIENT\rT1\rVISA\r4111111111111111\r12\r27\rAUTH1\r19.99/";
  // Counts and kinds decide which arguments are sent. With one extra line DfTrsHdr sends L1 and
  // drops L2 and L3, and a discount of kind 0 is left out together with its slash. The letter is
  // taken from the low byte: 0x142 gives 0x42, which is B. Two frames are spelled out with their
  // checksums, so those rows do not depend on the Request helper: for 0$e, FF xor 30 xor 24 xor 65
  // is 8E.
  ExpectSent({
      {"DfTrsHdr one extra line of three",
       [] { return DfTrsHdr(2, 1, "L1", "L2", "L3"); },
       Request("2;1$hL1\r"),
       {},
       1},
      {"DfTrsHdr all extra lines",
       [] { return DfTrsHdr(10, 3, "L1", "L2", "L3"); },
       Request("10;3$hL1\rL2\rL3\r"),
       {},
       1},
      {"DfTrsHdr none", [] { return DfTrsHdr(0, 0, "L1", "L2", "L3"); }, Request("0;0$h"), {}, 1},
      {"DfTrsLnSmp",
       [] { return DfTrsLnSmp(1, "CHLEB", "1", 'A', 250, 250); },
       "\x1bP1;0$lCHLEB\r1\rA/2.50/2.50/92\x1b\\",
       {},
       1},
      {"DfTrsLnSmp letter in the low byte",
       [] { return DfTrsLnSmp(3, "SOK", "0.5", 0x142, 5, 3); },
       Request("3;0$lSOK\r0.5\rB/0.05/0.03/"),
       {},
       1},
      {"DfTrsLnExt",
       [] { return DfTrsLnExt(2, 2, "MASLO", "1", 'B', 500, 450, 50); },
       Request("2;2$lMASLO\r1\rB/5.00/4.50/0.50/"),
       {},
       1},
      {"DfTrsLnExt kind 0 drops the discount",
       [] { return DfTrsLnExt(2, 0, "MASLO", "1", 'B', 500, 500, 50); },
       Request("2;0$lMASLO\r1\rB/5.00/5.00/"),
       {},
       1},
      {"DfTrsExitCancel", [] { return DfTrsExitCancel(); }, "\x1bP0$e8E\x1b\\", {}, 1},
      {"DfTrsExitOkStd",
       [] { return DfTrsExitOkStd(0, "001", 1000, 1000); },
       Request("1;0$e001\r10.00/10.00/"),
       {},
       1},
      {"DfTrsExitOkExt one line",
       [] { return DfTrsExitOkExt(5, 1, 2, "001", "L1", "L2", "L3", 1000, 950); },
       Request("1;5;1;2$e001\rL1\r10.00/9.50/"),
       {},
       1},
      {"DfTrsExitOkExt three lines",
       [] { return DfTrsExitOkExt(5, 3, 2, "001", "L1", "L2", "L3", 1000, 950); },
       Request("1;5;3;2$e001\rL1\rL2\rL3\r10.00/9.50/"),
       {},
       1},
      {"DfTrsExitOkFull without lines or discount",
       [] { return DfTrsExitOkFull(0, 0, 0, 0, 0, "001", "L1", "L2", "L3", 1000, 1000, 500); },
       Request("1;0;0;0;0;0$e001\r10.00/10.00/"),
       {},
       1},
      {"DfTrsExitOkFull with both",
       [] { return DfTrsExitOkFull(0, 2, 1, 3, 7, "001", "L1", "L2", "L3", 2000, 1900, 1250); },
       Request("1;0;2;1;3;7$e001\rL1\rL2\r20.00/19.00/12.50/"),
       {},
       1},
      {"DfTrsXEnd",
       [] {
         // Unlike in the other receipt functions, unused fields keep their place here. With two
         // lines, c, d and e are sent as three empty texts, each still ended by CR, and an amount
         // whose gate is closed becomes 0/, as 300 does. The number of fields therefore stays the
         // same whatever the flags are.
         return DfTrsXEnd(2, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, "001", "a", "b", "c", "d", "e", "TA",
                          "TB", "TC", 100, 200, 300, 400, 500, 600, 700, 800, 900);
       },
       Request("2;1;0;1;0;1;0;0;0;0;0$x001\ra\rb\r\r\r\rTA\r\r\r1.00/2.00/0/4.00/0/0/0/0/0/"),
       {},
       1},
      {"DfTrsXEnd all gates open",
       [] {
         // The same texts and amounts with five lines and the gates open, so each value must now
         // appear at the position that an empty text or 0 held before.
         return DfTrsXEnd(5, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, "001", "a", "b", "c", "d", "e", "TA",
                          "TB", "TC", 100, 200, 300, 400, 500, 600, 700, 800, 900);
       },
       Request("5;0;0;1;1;1;1;1;1;1;1$x001\ra\rb\rc\rd\re\rTA\rTB\rTC\r"
               "1.00/2.00/3.00/4.00/5.00/6.00/7.00/8.00/9.00/"),
       {},
       1},
      {"DfTrsCard", [] { return Card(DfTrsCard); }, Request("1;2#g" + cardFields), {}, 1},
      {"DfStoCard", [] { return Card(DfStoCard); }, Request("1;2#h" + cardFields), {}, 1},
  });
}

TEST_F(DfReceiptTest, ArgumentsOutsideTheTablesGiveZeroAndSendNothing) {
  // Each row breaks one limit. Amounts are judged in their printed form: 100000000 hundredths is
  // 1000000.00, with seven digits before the point, and a discount of 10000 is 100.00. The null
  // texts of the 49-line row do no harm by themselves, since its count of extra lines is 0.
  ExpectRefused({
      {"DfTrsHdr 49 lines", [] { return DfTrsHdr(49, 0, nullptr, nullptr, nullptr); }, 0},
      {"DfTrsHdr 4 extra lines", [] { return DfTrsHdr(1, 4, "a", "b", "c"); }, 0},
      {"DfTrsLnSmp price of 7 digits",
       [] { return DfTrsLnSmp(1, "X", "1", 'A', 100000000, 100000000); }, 0},
      {"DfTrsLnExt kind 5", [] { return DfTrsLnExt(1, 5, "X", "1", 'A', 100, 100, 10); }, 0},
      {"DfTrsExitOkStd param2 100", [] { return DfTrsExitOkStd(100, "001", 100, 100); }, 0},
      {"DfTrsExitOkFull discount 100.00",
       [] { return DfTrsExitOkFull(0, 0, 0, 1, 0, "001", "", "", "", 20000, 10000, 10000); }, 0},
      {"DfTrsXEnd six lines",
       [] {
         // Six lines, while there are only five line texts to send.
         return DfTrsXEnd(6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "001", "a", "b", "c", "d", "e", "", "",
                          "", 100, 0, 0, 0, 0, 0, 0, 0, 0);
       },
       0},
      {"DfTrsCard card number of 21", [] { return Card(DfTrsCard, "411111111111111111111"); }, 0},
      {"DfStoCard card number of 21", [] { return Card(DfStoCard, "411111111111111111111"); }, 0},
  });
}

TEST_F(DfReceiptTest, ThePrintersRefusalGivesZeroWithItsNumberKept) {
  // The reply names error 18 and the refused command $l.
  wire.AnswerNextWrite(Frame("18#Z$l"), 20);
  EXPECT_EQ(DfTrsLnSmp(1, "SOK", "1", 'E', 300, 300), 0);
  // The truth value alone cannot tell why the call failed. The stored number packs the two command
  // characters into the upper bytes and the error below them: 0x24, 0x6C and 18 give 0x246C0012.
  EXPECT_EQ(GetDeviceError(), int32_t('$' << 24 | 'l' << 16 | 18));
}

}  // namespace
}  // namespace paragon::testing
