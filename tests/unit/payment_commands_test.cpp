// Transaction ends with payment forms, the single payment form and the card commands on the
// scripted printer.
#include <string>

#include "command_cases.h"

namespace paragon::testing {
namespace {

// Builds an amount given as text, with the other member left null.
AmountArg Text(const char* text) {
  return {nullptr, text};
}

class PaymentCommandsTest : public CommandCasesTest {
 protected:
  void SetUp() override {
    CommandCasesTest::SetUp();
    // Filled by position, so the order must follow the declaration of XEndArgs. The eleven numbers
    // come first and appear in the same order before "$x" in the expected frame; the texts and the
    // nine amounts follow. The amounts all differ, which makes a swapped or missing one visible in
    // the frame.
    xend = {2,
            7,
            8,
            1,
            0,
            2,
            1,
            0,
            0,
            0,
            1,
            "K1",
            twoLines,
            "TA",
            "TB",
            "TC",
            Text("10.00"),
            Text("2.00"),
            Text("3.00"),
            Text("4.00"),
            Text("5.00"),
            Text("6.00"),
            Text("7.00"),
            Text("8.00"),
            Text("9.00")};

    // Starting from zeros leaves the fields not named below at 0 or null. The counts must agree
    // with the arrays: formCount 3 goes with three types, three names and three amounts, and each
    // deposit count of 1 with one number, one quantity and one amount.
    xend1 = {};
    xend1.lineCount = 1;
    xend1.param3 = 1;
    xend1.depositPCount = 1;
    xend1.depositMCount = 1;
    xend1.formCount = 3;
    xend1.flag10 = 1;
    xend1.formTypes = formTypes;
    xend1.shortId = "AB";
    xend1.longId = "CD";
    xend1.code = "K1";
    xend1.lines = thanks;
    xend1.formNames = formNames;
    xend1.depositPNumbers = depositPNumbers;
    xend1.depositPQuantities = depositPQuantities;
    xend1.depositMNumbers = depositMNumbers;
    xend1.depositMQuantities = depositMQuantities;
    xend1.amount21 = Text("30.00");
    xend1.amount22 = Text("2.00");
    xend1.discount = Text("9.99");  // not sent: discountKind is 0
    xend1.amount24 = Text("4.00");  // not sent: flag11 is 0
    xend1.formAmounts = formAmounts;
    xend1.amount26 = Text("1.50");
    xend1.depositPAmounts = depositPAmounts;
    xend1.depositMAmounts = depositMAmounts;
  }

  // The records hold only pointers to these arrays, so the arrays are members of the fixture and
  // outlive each call made in a test.
  const char* twoLines[2] = {"A", "B"};
  XEndArgs xend{};

  const uint8_t formTypes[3] = {1, 3, 5};
  const char* thanks[1] = {"Dziekujemy"};
  const char* formNames[3] = {"Gotowka", "Karta", "Bon"};
  const char* depositPNumbers[1] = {"12"};
  const AmountArg depositPQuantities[1] = {Text("2 szt")};  // no digit check
  const char* depositMNumbers[1] = {"7"};
  const AmountArg depositMQuantities[1] = {Text("1")};
  const AmountArg formAmounts[3] = {Text("10.00"), Text("15.00"), Text("7.00")};
  const AmountArg depositPAmounts[1] = {Text("1.00")};
  const AmountArg depositMAmounts[1] = {Text("0.50")};
  XEnd1Args xend1{};

  PaymentFormArgs form{1, 3, Text("15.00"), "Karta", {}};
  // One record serves both card commands: their expected frames differ only in the code, "#g" for
  // LBTRSCARD and "#h" for LBSTOCARD.
  CardArgs card{
      1,    2,    "01",    "00005",      "PAR123", "KLIENT", "T1", "VISA", "4111111111111111",
      "12", "27", "AUTH1", Text("15.00")};
};

TEST_F(PaymentCommandsTest, EachCommandSendsItsFrame) {
  // Five lines is the largest count accepted. The frame has five line slots in any case: with two
  // lines three slots stay empty, with none all five do, so the texts after them keep their place.
  XEndArgs fiveLines = xend;
  const char* five[5] = {"1", "2", "3", "4", "5"};
  fiveLines.lineCount = 5;
  fiveLines.lines = five;
  XEndArgs noLines = xend;
  noLines.lineCount = 0;
  noLines.lines = nullptr;  // not read when there are no lines

  // The counterpart of xend1: the discount and amount24 are sent because discountKind and flag11
  // are set, while amount26 becomes 0. With the counts at 0 the groups vanish from the frame, and
  // so do the two ids, separators included; only the code is left in front of the amounts.
  XEnd1Args plain{};
  plain.discountKind = 3;
  plain.flag11 = 1;
  plain.code = "K1";
  plain.amount21 = Text("30.00");
  plain.amount22 = Text("2.00");
  plain.discount = Text("1.00");
  plain.amount24 = Text("4.00");
  plain.amount26 = Text("1.50");  // not sent: flag10 is 0

  // An amount that isn't sent is written as 0 rather than dropped, so the frame always carries
  // nine of them. Here the third, fourth, sixth, seventh and eighth of the record are replaced.
  const std::string amountsOfX = "10.00/2.00/0/0/5.00/0/0/0/9.00/";
  ExpectSent({
      // flag6 is 2, not 1: textA is empty and amount4 is 0.
      {"O_LBTRXEND", [&] { return O_LBTRXEND(&xend); },
       Request("2;7;8;1;0;2;1;0;0;0;1$xK1\rA\rB\r\r\r\r\rTB\r\r" + amountsOfX),
       [&] { return p_O_LBTRXEND(&xend); }},
      {"O_LBTRXEND five lines", [&] { return O_LBTRXEND(&fiveLines); },
       Request("5;7;8;1;0;2;1;0;0;0;1$xK1\r1\r2\r3\r4\r5\r\rTB\r\r" + amountsOfX)},
      {"O_LBTRXEND no lines", [&] { return O_LBTRXEND(&noLines); },
       Request("0;7;8;1;0;2;1;0;0;0;1$xK1\r\r\r\r\r\r\rTB\r\r" + amountsOfX)},

      {"LBTRXEND1", [&] { return LBTRXEND1(&xend1); },
       Request("1;0;1;0;0;1;1;0;3;1;0;1;3;5$yAB\rCD\rK1\rDziekujemy\rGotowka\rKarta\rBon\r"
               "12\r2 szt\r7\r1\r30.00/2.00/0/0/10.00/15.00/7.00/1.50/1.00/0.50/"),
       [&] { return p_LBTRXEND1(&xend1); }},
      {"LBTRXEND1 without groups", [&] { return LBTRXEND1(&plain); },
       Request("0;0;0;0;3;0;0;0;0;0;1$yK1\r30.00/2.00/1.00/4.00/0/")},

      {"LBTRFORMPLAT", [&] { return LBTRFORMPLAT(&form); }, Request("1;3$b15.00/Karta\r"),
       [&] { return p_LBTRFORMPLAT(&form); }},
      {"LBTRSCARD", [&] { return LBTRSCARD(&card); },
       Request("1;2#g01\r00005\rPAR123\rKLIENT\rT1\rVISA\r4111111111111111\r12\r27\rAUTH1\r"
               "15.00/"),
       [&] { return p_LBTRSCARD(&card); }},
      {"LBSTOCARD", [&] { return LBSTOCARD(&card); },
       Request("1;2#h01\r00005\rPAR123\rKLIENT\rT1\rVISA\r4111111111111111\r12\r27\rAUTH1\r"
               "15.00/"),
       [&] { return p_LBSTOCARD(&card); }},
  });
}

// The limit is checked per command code, so a command given a different waiting time shows up
// under its own name.
TEST_F(PaymentCommandsTest, EveryCommandWaitsSevenSeconds) {
  ExpectLimit([&] { return O_LBTRXEND(&xend); }, "$x", 7000);
  ExpectLimit([&] { return LBTRXEND1(&xend1); }, "$y", 7000);
  ExpectLimit([&] { return LBTRFORMPLAT(&form); }, "$b", 7000);
  ExpectLimit([&] { return LBTRSCARD(&card); }, "#g", 7000);
  ExpectLimit([&] { return LBSTOCARD(&card); }, "#h", 7000);
}

// Each expected result joins the kind of error with the index of the parameter, counted from 0:
// lineCount is 0, discountKind is 4 and amount22 is 22. A null record is reported with the access
// kind alone.
TEST_F(PaymentCommandsTest, RefusalsSendNothing) {
  // Returns a call that copies the valid record, spoils one thing in the copy and sends it, so the
  // refusal can only come from that change. The change is captured by value because the call runs
  // after xendWith has returned.
  auto xendWith = [this](auto change) {
    return [this, change] {
      XEndArgs a = xend;
      change(a);
      return O_LBTRXEND(&a);
    };
  };
  auto xend1With = [this](auto change) {
    return [this, change] {
      XEnd1Args a = xend1;
      change(a);
      return LBTRXEND1(&a);
    };
  };
  auto formWith = [this](auto change) {
    return [this, change] {
      PaymentFormArgs a = form;
      change(a);
      return LBTRFORMPLAT(&a);
    };
  };
  // The changes below capture these arrays by reference or point the records at them, so they must
  // live until ExpectRefused has finished.
  const char* six[6] = {"1", "2", "3", "4", "5", "6"};
  // Form types 1 to 5 are the accepted range; the 6 sits in the middle to show that entries after
  // the first are checked too.
  const uint8_t badTypes[3] = {1, 6, 5};
  const uint8_t zeroType[1] = {0};
  // The second name has 17 characters. LBTRFORMPLAT is stricter and refuses a name of 16 already.
  const char* longName[3] = {"Gotowka", "12345678901234567", "Bon"};
  const AmountArg longQuantity[1] = {Text("12345678901")};
  ExpectRefused({
      {"O_LBTRXEND 6 lines", xendWith([&](XEndArgs& a) {
         // The array really holds six lines, so the refusal comes from the count and not from an
         // unreadable entry.
         a.lineCount = 6;
         a.lines = six;
       }),
       PARAM_ERR_RANGE | 0},
      {"O_LBTRXEND lines missing", xendWith([](XEndArgs& a) { a.lines = nullptr; }),
       PARAM_ERR_ACCESS | 12},
      {"O_LBTRXEND null record", [] { return p_O_LBTRXEND(nullptr); }, PARAM_ERR_ACCESS},

      {"LBTRXEND1 4 lines", xend1With([](XEnd1Args& a) { a.lineCount = 4; }), PARAM_ERR_RANGE | 0},
      {"LBTRXEND1 discount kind 5", xend1With([](XEnd1Args& a) { a.discountKind = 5; }),
       PARAM_ERR_RANGE | 4},
      {"LBTRXEND1 form type 6", xend1With([&](XEnd1Args& a) { a.formTypes = badTypes; }),
       PARAM_ERR_RANGE | 11},
      {"LBTRXEND1 form type 0", xend1With([&](XEnd1Args& a) {
         // The count must drop to 1 along with the array, since zeroType has a single entry.
         a.formCount = 1;
         a.formTypes = zeroType;
       }),
       PARAM_ERR_RANGE | 11},
      {"LBTRXEND1 form name of 17", xend1With([&](XEnd1Args& a) { a.formNames = longName; }),
       PARAM_ERR_LENGTH | 16},
      {"LBTRXEND1 deposit quantity of 11",
       xend1With([&](XEnd1Args& a) { a.depositPQuantities = longQuantity; }),
       PARAM_ERR_LENGTH | 18},
      {"LBTRXEND1 amount 1,00", xend1With([](XEnd1Args& a) { a.amount22 = Text("1,00"); }),
       PARAM_ERR_FORMAT | 22},
      {"LBTRXEND1 form amounts missing", xend1With([](XEnd1Args& a) { a.formAmounts = nullptr; }),
       PARAM_ERR_ACCESS | 25},

      {"LBTRFORMPLAT param1 0", formWith([](PaymentFormArgs& a) { a.param1 = 0; }),
       PARAM_ERR_RANGE | 0},
      {"LBTRFORMPLAT form type 6", formWith([](PaymentFormArgs& a) { a.formType = 6; }),
       PARAM_ERR_RANGE | 1},
      {"LBTRFORMPLAT amount 1,00", formWith([](PaymentFormArgs& a) { a.amount = Text("1,00"); }),
       PARAM_ERR_FORMAT | 2},
      {"LBTRFORMPLAT name of 16",
       formWith([](PaymentFormArgs& a) { a.formName = "1234567890123456"; }), PARAM_ERR_LENGTH | 3},

      {"LBTRSCARD card number of 21",
       [this] {
         CardArgs a = card;
         // 21 characters in the ninth parameter, index 8.
         a.numer_karty = "123456789012345678901";
         return LBTRSCARD(&a);
       },
       PARAM_ERR_LENGTH | 8},
      {"LBSTOCARD param2 3",
       [this] {
         CardArgs a = card;
         // The valid record uses 2, so this is the first value above it.
         a.param2 = 3;
         return LBSTOCARD(&a);
       },
       PARAM_ERR_RANGE | 1},
  });
}

}  // namespace
}  // namespace paragon::testing
