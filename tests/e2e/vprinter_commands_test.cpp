// Every command function against the virtual printer on the fake wire: what the call returns,
// what it prints and what the printer then holds or answers. A case starts from a printer just
// switched on (rates A 22.00, B 7.00, C 0.00; clock 2024-05-23 14:30:00; error mode 3).
#include <functional>
#include <string>
#include <vector>

#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

using vprinter::DateTime;
using vprinter::PrinterState;

// The library on the fake wire, with room for the replies the requests decode.
class Session : public WireLink {
 public:
  using WireLink::WireLink;
  // A live reference into the virtual printer, so a check sees the state as the call left it.
  PrinterState& state() { return device().state(); }
  // Holds everything printed since the printer was switched on, the setup's printouts included;
  // the test body cuts out the part that belongs to the call.
  const std::string& roll() { return device().paper().text(); }

  std::string printed;  // what the call under test added to the paper roll
  // The reply records live in the session and not in the call's lambda, because the check that
  // reads them runs after the call has returned.
  ClockReading clock{};
  IdentityReply identity{};
  DbQueryReply query{};
  StatusRecord status{};
  StatusRecord24 status24{};
  StatusRecord27 status27{};
  OldStatusRecord old{};
  uint8_t variant = 0;
  // Starts with a value that no row expects, so a request that never stores the error number is
  // noticed.
  char number = 'x';
};

// One row of the tables below. The test body runs setup, then call, compares result and paper, and
// runs check last, all on one Session made for that row.
struct Case {
  const char* name;
  Generation generation;
  std::function<void(Session&)> setup;  // calls made first; each must be accepted
  std::function<int(Session&)> call;
  int result;
  std::vector<std::string> paper;  // texts the call prints; none: it prints nothing
  std::function<void(Session&)> check = nullptr;
};

// GoogleTest finds this overload through the namespace of Case and uses it to show the parameter;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

constexpr Generation kNew = Generation::kNew;
constexpr Generation kOld = Generation::kOld;

// Gives a line without a discount. A row that wants one sets discountKind and discount on the copy
// it gets back.
SaleLineArgs Line(const char* name, const char* quantity, char letter, const char* price,
                  const char* gross) {
  return {1, 0, name, Text(quantity), letter, Text(price), Text(gross), Text(nullptr)};
}
// 2 x 2.50 = 5.00 under A. Many expectations below rest on this line: 500 in the state, "5.00" on
// paper and in the status replies.
const SaleLineArgs kChleb = Line("CHLEB", "2", 'A', "2.50", "5.00");
const char kThanks[] = "Dzi\x91kujemy";  // "Dziękujemy" in Mazovia

// A failing ASSERT in a helper leaves only the helper. The test body therefore asks
// HasFatalFailure after the setup before it goes on.
void OpenReceipt(Session&) {
  ASSERT_EQ(LBTRSHDR(0), 0);
  ASSERT_EQ(LBTRSLN(&kChleb), 0);
}
// The older printer takes only its own form of the sale line, so setups for kOld must use this
// helper and not OpenReceipt.
void OpenOldReceipt(Session&) {
  ASSERT_EQ(LBTRSHDR(0), 0);
  ASSERT_EQ(O_LBTRSLN(&kChleb), 0);
}
// A receipt of 5.00 under A, paid exactly in cash.
void Sale(Session& s) {
  OpenReceipt(s);
  const ExitShortArgs exact{1, 0, "001", Text("0"), Text("5.00")};
  // Afterwards the day holds 500 under A, the drawer 500, and one receipt is counted. The rows for
  // status, VAT change and reports start from these values.
  ASSERT_EQ(LBTREXIT_A(&exact), 0);
}
void OldSale(Session& s) {
  OpenOldReceipt(s);
  const ExitShortArgs exact{1, 0, "001", Text("0"), Text("5.00")};
  ASSERT_EQ(LBTREXIT_A(&exact), 0);
}
// The report moves the 5.00 from the running day into the first fiscal record, which the periodic
// reports need in order to have something to list.
void DailyReport(Session& s) {
  Sale(s);
  const DayRepArgs today{0, 0, 0, 0, nullptr, nullptr};
  ASSERT_EQ(LBDAYREP(&today), 0);
}
// Only puts money into the drawer and opens no receipt, so rows can start from a known cash
// amount.
void CashIn(const char* amount) {
  const CashMoveArgs in{0, Text(amount), nullptr, nullptr};
  ASSERT_EQ(LBINCCSH(&in), 0);
}
// Refused by the printer with 21: no receipt is open.
void LineOutsideReceipt(Session&) {
  // As a setup this counts as done when the printer refuses. It leaves 21 as the last error for
  // the requests that report it.
  ASSERT_EQ(LBTRSLN(&kChleb), -25);
}

std::vector<int> Fields(const DateTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}
// The result -25 only says that the device refused; the command code and the number show which
// command it was and why.
void ExpectRefused(const char* code, int number) {
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf(code, number));
}
// Copies the bytes into a vector, so that one comparison covers them all and a failure prints the
// whole row.
std::vector<uint8_t> Bytes(const uint8_t* bytes, size_t count) {
  return {bytes, bytes + count};
}

// A complete card record that the printer accepts. The row with month 13 changes a single field in
// a copy, so the refusal can only come from that field.
const CardArgs kCard{0,      0,      "1",  "7",  "12",   "",           "T1",
                     "VISA", "1234", "12", "29", "A1B2", Text("10.00")};

const std::vector<Case> kConfigCases = {
    {"LBSETCK",
     kNew,
     nullptr,
     [](Session&) {
       // The year is given with two digits: 24 is read back as 2024.
       const ClockArgs at{24, 6, 1, 8, 15, 0, "1", "JAN"};
       return LBSETCK(&at);
     },
     0,
     {},
     [](Session& s) {
       // The printer's clock runs on the time of the fake wire, so it is read at the wire's
       // present moment and not at the computer's.
       EXPECT_EQ(Fields(s.state().clock.At(s.wire().Now())),
                 (std::vector<int>{2024, 6, 1, 8, 15, 0}));
     }},
    {"LBSETCK inside a receipt",
     kNew,
     OpenReceipt,
     [](Session&) {
       // Number 4 is also the answer to a second header and to a daily report while a receipt is
       // open.
       const ClockArgs at{24, 6, 1, 8, 15, 0, nullptr, nullptr};
       return LBSETCK(&at);
     },
     -25,
     {},
     [](Session&) { ExpectRefused("$c", 4); }},
    {"LBSETPTU with a date",
     kNew,
     nullptr,
     [](Session&) {
       static const AmountArg rates[] = {Text("23.00"), Text("8.00"), Text("5.00"), Text("101.00")};
       // Four rates, then a 1 and the date 24-06-01. The printer starts with three letters, so the
       // fourth rate defines D for the first time.
       const PtuArgs args{4, 1, 24, 6, 1, rates, nullptr, nullptr};
       return LBSETPTU(&args);
     },
     0,
     {"ZMIANA STAWEK PTU", "PTU A", "23.00%", "PTU D", "nieaktywna"},
     [](Session& s) {
       // The state keeps rates in hundredths: 23.00 becomes 2300, with A at index 0.
       EXPECT_EQ(s.state().vat[0].rate, 2300);
       EXPECT_EQ(s.state().vat[2].rate, 500);
       EXPECT_TRUE(s.state().vat[3].defined);
       EXPECT_FALSE(s.state().vat[3].Active()) << "above 100.00 switches the letter off";
     }},
    {"LBSETPTU after sales",
     kNew,
     Sale,
     [](Session&) {
       // The same kind of change is accepted in the row above; here the setup has sold under A
       // without a daily report, and the printer answers 8.
       static const AmountArg rate[] = {Text("23.00")};
       const PtuArgs args{1, 0, 0, 0, 0, rate, nullptr, nullptr};
       return LBSETPTU(&args);
     },
     -25,
     {},
     [](Session& s) {
       ExpectRefused("$p", 8);
       // The refused change must leave the old 22.00 in force.
       EXPECT_EQ(s.state().vat[0].rate, 2200);
     }},
    {"LBSETHDR",
     kNew,
     nullptr,
     [](Session&) { return LBSETHDR("SKLEP ABC\nul. Nowa 2", nullptr, nullptr); },
     0,
     {"ZMIANA NAGŁÓWKA", "SKLEP ABC", "ul. Nowa 2"},
     [](Session& s) { EXPECT_EQ(s.state().header, "SKLEP ABC\nul. Nowa 2"); }},
    {"LBDSP shows a text",
     kNew,
     nullptr,
     [](Session&) { return LBDSP(0, "Cena: 2,50 z\x92"); },
     0,
     {"[wyświetlacz: Cena: 2,50 zł]"},
     [](Session& s) {
       // The state keeps the Mazovia bytes as sent, while the paper roll is compared as UTF-8. The
       // first argument picks the action: 0 shows a text, 1 opens the drawer, 2 clears.
       EXPECT_EQ(s.state().display, "Cena: 2,50 z\x92");
       EXPECT_EQ(s.state().drawerOpened, 0);
     }},
    {"LBDSP opens the drawer",
     kNew,
     nullptr,
     [](Session&) { return LBDSP(1, "Szuflada otwarta"); },
     0,
     {"[szuflada otwarta]"},
     [](Session& s) { EXPECT_EQ(s.state().drawerOpened, 1); }},
    {"LBDSP clears",
     kNew,
     [](Session&) { ASSERT_EQ(LBDSP(0, "X"), 0); },
     [](Session&) { return LBDSP(2, ""); },
     0,
     {"[wyświetlacz: (pusty)]"},
     [](Session& s) { EXPECT_EQ(s.state().display, ""); }},
    {"LBFEED",
     kNew,
     nullptr,
     [](Session&) { return LBFEED(3); },
     0,
     {"\n\n\n~~~~"},
     [](Session& s) { EXPECT_EQ(s.printed, "\n\n\n" + std::string(40, '~') + "\n"); }},
    {"LBSERM",
     kNew,
     nullptr,
     [](Session&) { return LBSERM(1); },
     0,
     {},
     [](Session& s) { EXPECT_EQ(s.state().errorMode, 1); }},
    {"LBLOGIN",
     kNew,
     nullptr,
     [](Session&) {
       LoginArgs args{9, "JAN KOWALSKI", "1"};
       return LBLOGIN(&args);
     },
     0,
     {},
     [](Session& s) {
       // Fatal, because the next lines read through the optional, which must not be done when it
       // is empty.
       ASSERT_TRUE(s.state().op);
       EXPECT_EQ(s.state().op->name, "JAN KOWALSKI");
       EXPECT_EQ(s.state().op->id, "1");
       // Asks the same through the library, so the login is confirmed by the printer's status
       // answer and not only by its inner state.
       CashRegisterStatus enq{};
       ASSERT_EQ(GetStatus_CashRegister(&enq), 0);
       EXPECT_EQ(enq.Bit1, 1) << "operator logged in";
     }},
    {"LBLOGOUT",
     kNew,
     [](Session&) {
       LoginArgs args{0, "JAN", "1"};
       ASSERT_EQ(LBLOGIN(&args), 0);
     },
     [](Session&) {
       // A logout is accepted without name and number.
       LoginArgs args{0, nullptr, nullptr};
       return LBLOGOUT(&args);
     },
     0,
     {},
     [](Session& s) { EXPECT_FALSE(s.state().op); }},
    {"LBSNDMD",
     kNew,
     nullptr,
     [](Session&) { return LBSNDMD(1); },
     0,
     {},
     [](Session& s) { EXPECT_EQ(s.state().modeSwitch, 1); }},
    {"LBCASREP",
     kNew,
     Sale,
     [](Session&) { return LBCASREP(); },
     0,
     {"RAPORT KASY", "Sprzedaż A", "5.00"}},
};

const std::vector<Case> kReceiptCases = {
    {"LBTRSHDR",
     kNew,
     nullptr,
     [](Session&) { return LBTRSHDR(2); },
     0,
     {},
     [](Session& s) {
       // Stops here when no receipt exists, since the next line reads through the optional.
       ASSERT_TRUE(s.state().receipt);
       EXPECT_EQ(s.state().receipt->announced, 2);
       CashRegisterStatus enq{};
       ASSERT_EQ(GetStatus_CashRegister(&enq), 0);
       EXPECT_EQ(enq.Bit3, 1) << "receipt open";
     }},
    {"LBTRSHDR while a receipt is open",
     kNew,
     OpenReceipt,
     [](Session&) { return LBTRSHDR(0); },
     -25,
     {},
     [](Session&) { ExpectRefused("$h", 4); }},
    {"LBTRSLN",
     kNew,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) { return LBTRSLN(&kChleb); },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->lines.size(), 1u);
       const vprinter::SaleLine& l = s.state().receipt->lines[0];
       EXPECT_EQ(l.name, "CHLEB");
       EXPECT_EQ(l.letter, 'A');
       EXPECT_EQ(l.gross, 500);
       // The printer remembers the letter a name was sold under. The LBDBREPRS rows depend on this
       // memory.
       EXPECT_EQ(s.state().goods.at("CHLEB"), 'A');
     }},
    {"LBTRSLN with a percent discount",
     kNew,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) {
       SaleLineArgs kawa = Line("KAWA", "1", 'B', "10.00", "10.00");
       // Kind 2 is a percentage: 10.00 percent of 10.00 is 1.00, kept as an adjustment of -100.
       // The LBTREXIT row uses kind 1, where the discount is an amount.
       kawa.discountKind = 2;
       kawa.discount = Text("10.00");
       return LBTRSLN(&kawa);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->lines.size(), 1u);
       EXPECT_EQ(s.state().receipt->lines[0].adjustment, -100);
     }},
    {"LBTRSLN outside a receipt",
     kNew,
     nullptr,
     [](Session&) { return LBTRSLN(&kChleb); },
     -25,
     {},
     [](Session&) { ExpectRefused("$l", 21); }},
    {"O_LBTRSLN",
     kOld,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) { return O_LBTRSLN(&kChleb); },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->lines.size(), 1u);
       EXPECT_EQ(s.state().receipt->lines[0].gross, 500);
     }},
    {"LBDEP_P",
     kNew,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) {
       // 0.50 each, two pieces. The state keeps the single amount 50 and the quantity as text, not
       // their product.
       const DepositArgs d{Text("0.50"), "12", Text("2")};
       return LBDEP_P(&d);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->deposits.size(), 1u);
       const vprinter::Deposit& d = s.state().receipt->deposits[0];
       EXPECT_EQ(d.operation, 6);
       EXPECT_EQ(d.amount, 50);
       EXPECT_EQ(d.number, "12");
       EXPECT_EQ(d.quantity, "2");
     }},
    {"LBDEPSTR_P",
     kNew,
     [](Session&) {
       ASSERT_EQ(LBTRSHDR(0), 0);
       const DepositArgs d{Text("0.50"), "12", Text("2")};
       // The deposit to be taken back must already stand on the receipt; the same call without it
       // is refused with 22 in a later row.
       ASSERT_EQ(LBDEP_P(&d), 0);
     },
     [](Session&) {
       const DepositArgs d{Text("0.50"), "12", Text("2")};
       return LBDEPSTR_P(&d);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->deposits.size(), 2u);
       // The reversal is added as a second entry, 7 against the 6 of LBDEP_P, and the first one
       // stays. The two cancel out, which gives the balance 0.
       EXPECT_EQ(s.state().receipt->deposits[1].operation, 7);
       EXPECT_EQ(s.state().receipt->DepositBalance(), 0);
     }},
    {"LBDEPSTR_P of a deposit never taken",
     kNew,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) {
       // The receipt is open but holds no deposit, so the refusal comes from the missing entry and
       // not from a missing receipt.
       const DepositArgs d{Text("0.50"), nullptr, Text(nullptr)};
       return LBDEPSTR_P(&d);
     },
     -25,
     {},
     [](Session&) { ExpectRefused("$d", 22); }},
    {"LBDEP_M",
     kNew,
     [](Session&) { ASSERT_EQ(LBTRSHDR(0), 0); },
     [](Session&) {
       const DepositArgs d{Text("1.00"), nullptr, Text(nullptr)};
       return LBDEP_M(&d);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->deposits.size(), 1u);
       EXPECT_EQ(s.state().receipt->deposits[0].operation, 10);
       // LBDEP_M counts against the customer's bill: 1.00 gives a balance of -100.
       EXPECT_EQ(s.state().receipt->DepositBalance(), -100);
     }},
    {"LBDEPSTR_M",
     kNew,
     [](Session&) {
       ASSERT_EQ(LBTRSHDR(0), 0);
       const DepositArgs d{Text("1.00"), nullptr, Text(nullptr)};
       ASSERT_EQ(LBDEP_M(&d), 0);
     },
     [](Session&) {
       const DepositArgs d{Text("1.00"), nullptr, Text(nullptr)};
       return LBDEPSTR_M(&d);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->deposits.size(), 2u);
       EXPECT_EQ(s.state().receipt->deposits[1].operation, 11);
       // Operation 11 takes back the 10 of LBDEP_M, so the balance returns from -100 to 0.
       EXPECT_EQ(s.state().receipt->DepositBalance(), 0);
     }},
    {"LBTREXITCAN",
     kNew,
     OpenReceipt,
     [](Session&) { return LBTREXITCAN("1", "JAN"); },
     0,
     {"CHLEB", "PARAGON ANULOWANY"},
     [](Session& s) {
       EXPECT_FALSE(s.state().receipt);
       EXPECT_EQ(s.state().day.cancelled, 1);
       // The line was printed before the cancel, but nothing of it may reach the day's totals.
       EXPECT_EQ(s.state().day.Sum(), 0);
     }},
    {"LBTREXIT with a discount and a line",
     kNew,
     OpenReceipt,
     [](Session&) {
       ExitArgs end{};
       end.accept = 1;
       // Only line1 is announced. The other two are filled on purpose, and the check looks for
       // their text on the paper to show that they stay out.
       end.lineCount = 1;
       end.discountKind = 1;
       end.code = "001";
       end.line1 = kThanks;
       end.line2 = "not sent";
       end.line3 = "not sent";
       // The total is given before the discount: 5.00 - 1.00 = 4.00 to pay, and 10.00 handed over
       // leaves 6.00 change.
       end.payment = Text("10.00");
       end.total = Text("5.00");
       end.discount = Text("1.00");
       return LBTREXIT(&end);
     },
     0,
     {"PARAGON FISKALNY", "Rabat", "-1.00", "SUMA PLN", "4.00", "Reszta", "6.00", "Dziękujemy\n",
      "kasjer 001"},
     [](Session& s) {
       EXPECT_FALSE(Has(s.printed, "not sent")) << s.printed;
       EXPECT_FALSE(s.state().receipt);
       // The day and the drawer are booked with the discounted 4.00, not with the 5.00 of the
       // line.
       EXPECT_EQ(s.state().day.byLetter[0], 400);
       EXPECT_EQ(s.state().cash, 400);
     }},
    {"LBTREXIT_A",
     kNew,
     OpenReceipt,
     [](Session&) {
       // 20.00 handed over for 5.00 gives 15.00 change. The helper Sale passes 0 in the same place
       // for an exact payment.
       const ExitShortArgs end{1, 0, "001", Text("20.00"), Text("5.00")};
       return LBTREXIT_A(&end);
     },
     0,
     {"PARAGON FISKALNY", "SUMA PLN", "Gotówka", "20.00", "Reszta", "15.00"},
     [](Session& s) {
       EXPECT_FALSE(s.state().receipt);
       EXPECT_EQ(s.state().receiptNumber, 1);
       EXPECT_EQ(s.state().day.byLetter[0], 500);
       // The drawer grows by the total and not by the note handed over: 20.00 in, 15.00 out.
       EXPECT_EQ(s.state().cash, 500);
     }},
    {"LBTREXIT_A with a wrong total",
     kNew,
     OpenReceipt,
     [](Session&) {
       // One grosz less than the 5.00 of the line is enough for the refusal with 27.
       const ExitShortArgs end{1, 0, "001", Text("0"), Text("4.99")};
       return LBTREXIT_A(&end);
     },
     -25,
     {},
     [](Session& s) {
       ExpectRefused("$e", 27);
       EXPECT_TRUE(s.state().receipt) << "the receipt stays open for a correct end";
     }},
    {"O_LBTREXIT",
     kOld,
     OpenOldReceipt,
     [](Session&) { return O_LBTREXIT(); },
     0,
     {"PARAGON ANULOWANY"},
     [](Session& s) {
       EXPECT_FALSE(s.state().receipt);
       // On the older printer this call ends the receipt as a cancelled one, which the day counts.
       EXPECT_EQ(s.state().day.cancelled, 1);
     }},
};

const std::vector<Case> kPaymentCases = {
    {"O_LBTRXEND with cash and a named form",
     kOld,
     OpenOldReceipt,
     [](Session&) {
       static const char* const lines[] = {kThanks};
       // flag4: cash handed over (amount2); flag6: form textA (amount4).
       XEndArgs end{};
       end.lineCount = 1;
       end.flag4 = 1;
       end.flag6 = 1;
       end.code = "001";
       end.lines = lines;
       end.textA = "KARTA";
       end.amount1 = Text("5.00");
       end.amount2 = Text("10.00");
       // Filled although flag5 stays 0, so that an amount sent without its flag would show up as a
       // discount on the paper.
       end.amount3 = Text("9.99");
       end.amount4 = Text("2.00");
       return O_LBTRXEND(&end);
     },
     0,
     {"PARAGON FISKALNY", "Gotówka", "10.00", "KARTA", "2.00", "Reszta", "7.00", "Dziękujemy\n"},
     [](Session& s) {
       EXPECT_FALSE(Has(s.printed, "Rabat")) << "amount3 goes unsent without flag5";
       EXPECT_FALSE(s.state().receipt);
       EXPECT_EQ(s.state().day.byLetter[0], 500);
       // 10.00 in cash and 2.00 by card against 5.00 give 7.00 change, all from the drawer: 10.00
       // - 7.00 = 3.00, kept as 300.
       EXPECT_EQ(s.state().cash, 300);
     }},
    {"LBTRXEND1 with a form and a deposit group",
     kNew,
     OpenReceipt,
     [](Session&) {
       // The arrays go together by index: type, name and amount of a form, and number, quantity
       // and amount of a deposit. The counts set below tell how many entries are read.
       static const uint8_t types[] = {2};
       static const char* const lines[] = {kThanks};
       static const char* const forms[] = {"KARTA"};
       static const AmountArg formAmounts[] = {Text("2.00")};
       static const char* const numbers[] = {"12"};
       static const AmountArg quantities[] = {Text("1")};
       static const AmountArg deposits[] = {Text("0.50")};
       // Total 5.00, due 5.50 with the deposit, 2.00 by card and 5.00 in cash.
       XEnd1Args end{};
       end.lineCount = 1;
       end.depositPCount = 1;
       end.formCount = 1;
       end.flag11 = 1;
       end.formTypes = types;
       end.code = "001";
       end.lines = lines;
       end.formNames = forms;
       end.depositPNumbers = numbers;
       end.depositPQuantities = quantities;
       end.amount21 = Text("5.00");
       // The amount due includes the deposit: 5.00 + 1 x 0.50 = 5.50.
       end.amount22 = Text("5.50");
       end.discount = Text("0");
       end.amount24 = Text("5.00");
       end.formAmounts = formAmounts;
       end.amount26 = Text("0");
       end.depositPAmounts = deposits;
       return LBTRXEND1(&end);
     },
     0,
     {"SUMA PLN", "DO ZAPŁATY", "5.50", "KARTA", "2.00", "Reszta", "1.50", "Dziękujemy\n"},
     [](Session& s) {
       EXPECT_FALSE(s.state().receipt);
       EXPECT_EQ(s.state().day.deposits, 50);
       // 2.00 by card and 5.00 in cash against 5.50 give 1.50 change, so the drawer keeps 5.00 -
       // 1.50 = 3.50.
       EXPECT_EQ(s.state().cash, 350);
     }},
    {"LBTRXEND1 with the wrong amount due",
     kNew,
     OpenReceipt,
     [](Session&) {
       XEnd1Args end{};
       end.code = "001";
       end.amount21 = Text("5.00");
       // 5.50 is due only with a deposit of 0.50, and this call announces none, so the printer
       // counts 5.00 and refuses.
       end.amount22 = Text("5.50");
       end.discount = Text("0");
       end.amount24 = Text("0");
       end.amount26 = Text("0");
       return LBTRXEND1(&end);
     },
     -25,
     {},
     [](Session&) { ExpectRefused("$y", 27); }},
    {"LBTRFORMPLAT",
     kNew,
     OpenReceipt,
     [](Session&) {
       // Sent while the receipt is open. The payment is noted on the receipt and nothing is
       // printed until the receipt ends.
       const PaymentFormArgs form{1, 2, Text("3.00"), "KARTA", {}};
       return LBTRFORMPLAT(&form);
     },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.state().receipt->payments.size(), 1u);
       const vprinter::Payment& p = s.state().receipt->payments[0];
       EXPECT_EQ(p.type, 2);
       EXPECT_EQ(p.name, "KARTA");
       EXPECT_EQ(p.amount, 300);
     }},
    {"LBTRSCARD",
     kNew,
     nullptr,
     [](Session&) { return LBTRSCARD(&kCard); },
     0,
     {"TRANSAKCJA KARTĄ", "VISA", "1234", "A1B2", "10.00"}},
    {"LBSTOCARD",
     kNew,
     nullptr,
     [](Session&) { return LBSTOCARD(&kCard); },
     0,
     {"ZWROT NA KARTĘ", "VISA", "10.00"}},
    {"LBTRSCARD with month 13",
     kNew,
     nullptr,
     [](Session&) {
       CardArgs card = kCard;
       // Twelve is the last month the printer can accept; 13 brings number 48.
       card.data_m = "13";
       return LBTRSCARD(&card);
     },
     -25,
     {},
     [](Session&) { ExpectRefused("#g", 48); }},
};

const std::vector<Case> kReportCases = {
    {"LBDAYREP",
     kNew,
     Sale,
     [](Session&) {
       // The leading 0 says that no date is given, so the 99s behind it must be ignored and the
       // report accepted.
       const DayRepArgs today{0, 99, 99, 99, nullptr, nullptr};
       return LBDAYREP(&today);
     },
     0,
     {"RAPORT FISKALNY DOBOWY", "PTU A 22.00%", "5.00", "Paragony"},
     [](Session& s) {
       ASSERT_EQ(s.state().fiscal.size(), 1u);
       EXPECT_EQ(s.state().fiscal[0].totals.byLetter[0], 500);
       // The totals have moved into the fiscal record and the running day starts again from
       // nothing.
       EXPECT_TRUE(s.state().day.Empty());
     }},
    {"LBDAYREP with a date and ids",
     kNew,
     nullptr,
     [](Session&) {
       // With the leading 1 the date counts, and it is the day the printer's clock shows. The row
       // also has no sales, so a report of an empty day still makes a record.
       const DayRepArgs day{1, 24, 5, 23, "1", "JAN"};
       return LBDAYREP(&day);
     },
     0,
     {"RAPORT FISKALNY DOBOWY", "2024-05-23"},
     [](Session& s) {
       ASSERT_EQ(s.state().fiscal.size(), 1u);
       const DateTime& d = s.state().fiscal[0].date;
       EXPECT_EQ((std::vector<int>{d.year, d.month, d.day}), (std::vector<int>{2024, 5, 23}));
     }},
    {"LBDAYREP inside a receipt",
     kNew,
     OpenReceipt,
     [](Session&) {
       const DayRepArgs today{0, 0, 0, 0, nullptr, nullptr};
       return LBDAYREP(&today);
     },
     -25,
     {},
     [](Session& s) {
       ExpectRefused("#r", 4);
       // A refused report must not leave a record behind.
       EXPECT_TRUE(s.state().fiscal.empty());
     }},
    {"LBFSKREP_D",
     kNew,
     DailyReport,
     [](Session&) {
       // The range covers the whole of 2024, so it contains the one record that the setup made on
       // 2024-05-23.
       const FskRepDateArgs range{24, 1, 1, 24, 12, 31, 0, nullptr, nullptr};
       return LBFSKREP_D(&range);
     },
     0,
     {"RAPORT FISKALNY OKRESOWY", "2024-01-01 - 2024-12-31", "0001  2024-05-23", "5.00"}},
    {"LBFSKREP_R",
     kNew,
     DailyReport,
     [](Session&) {
       // Selects by record number, from 1 to 1, where the row above selects by date.
       const FskRepNumArgs range{16, 1, 1, "1", "JAN"};
       return LBFSKREP_R(&range);
     },
     0,
     {"RAPORT FISKALNY OKRESOWY", "rekordy 1 - 1", "0001  2024-05-23"}},
    {"LBCSHREP",
     kNew,
     nullptr,
     [](Session&) {
       const CashRepArgs args{0, "1", "JAN", nullptr};
       return LBCSHREP(&args);
     },
     0,
     {"RAPORT KASOWY", "Gotówka w kasie", "JAN\n"}},
    {"LBCSHREP2",
     kNew,
     nullptr,
     [](Session&) {
       static const uint8_t types[] = {2};
       static const char* const forms[] = {"KARTA"};
       static const char* const groupA[] = {"NAPIWKI"};
       static const AmountArg formAmounts[] = {Text("20.00")};
       static const AmountArg groupAAmounts[] = {Text("5.00")};
       // The braces set the whole structure to zero first, so a count or pointer not assigned
       // below is 0 or null.
       CashRep2Args args{};
       args.groupACount = 1;
       args.formCount = 1;
       args.formTypes = types;
       args.text1 = "1";
       args.text2 = "2";
       args.text3 = "JAN";
       args.text4 = "";
       args.text5 = "";
       args.formNames = forms;
       args.groupANames = groupA;
       args.amount13 = Text("1.00");
       args.amount14 = Text("2.00");
       args.amount15 = Text("3.00");
       args.amount16 = Text("4.00");
       args.amount17 = Text("5.00");
       args.formAmounts = formAmounts;
       args.amount19 = Text("6.00");
       args.groupAAmounts = groupAAmounts;
       args.amount21 = Text("7.00");
       args.amount23 = Text("8.00");
       args.int24 = 24;
       args.int25 = 25;
       // The report is sent with these values filled in; the paper is checked for the named form,
       // the named group entry, the 20.00 and the cashier.
       args.int26 = 26;
       return LBCSHREP2(&args);
     },
     0,
     {"RAPORT KASOWY", "KARTA\n", "NAPIWKI\n", "20.00", "JAN\n"}},
    {"LBCSHSTS",
     kNew,
     [](Session&) { CashIn("12.34"); },
     [](Session&) { return LBCSHSTS(nullptr, nullptr); },
     0,
     {"STAN KASY", "12.34"}},
    {"LBINCCSH",
     kNew,
     nullptr,
     [](Session&) {
       const CashMoveArgs in{0, Text("100.00"), "1", "JAN"};
       return LBINCCSH(&in);
     },
     0,
     {"WPŁATA DO KASY", "100.00"},
     [](Session& s) {
       EXPECT_EQ(s.state().cash, 10000);
       EXPECT_EQ(s.state().day.cashIn, 10000);
     }},
    {"LBDECCSH",
     kNew,
     [](Session&) { CashIn("100.00"); },
     [](Session&) {
       // 100.00 - 30.50 = 69.50, which the check finds as 6950.
       const CashMoveArgs out{0, Text("30.50"), nullptr, nullptr};
       return LBDECCSH(&out);
     },
     0,
     {"WYPŁATA Z KASY", "30.50", "69.50"},
     [](Session& s) { EXPECT_EQ(s.state().cash, 6950); }},
    {"LBDECCSH of more than the drawer holds",
     kNew,
     [](Session&) { CashIn("1.00"); },
     [](Session&) {
       // One grosz more than the 1.00 in the drawer. The refusal has number 32 and the cash stays
       // at 100.
       const CashMoveArgs out{0, Text("1.01"), nullptr, nullptr};
       return LBDECCSH(&out);
     },
     -25,
     {},
     [](Session& s) {
       ExpectRefused("#d", 32);
       EXPECT_EQ(s.state().cash, 100);
     }},
};

const std::vector<Case> kRequestCases = {
    {"LBSENDCK",
     kNew,
     nullptr,
     [](Session& s) { return LBSENDCK(&s.clock); },
     0,
     {},
     [](Session& s) {
       // Compares a copy of the reading. The year arrives as two digits, 24, and the time is the
       // one the printer is switched on with.
       const ClockReading c = s.clock;
       EXPECT_EQ((std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second}),
                 (std::vector<int>{24, 5, 23, 14, 30, 0}));
     }},
    {"LBIDRQ",
     kNew,
     nullptr,
     [](Session& s) { return LBIDRQ(&s.identity); },
     0,
     {},
     [](Session& s) {
       EXPECT_STREQ(s.identity.name, "VIRTUAL");
       EXPECT_STREQ(s.identity.version, "2.01");
     }},
    {"LBIDRQ old generation",
     kOld,
     nullptr,
     [](Session& s) { return LBIDRQ(&s.identity); },
     0,
     {},
     [](Session& s) { EXPECT_STREQ(s.identity.version, "1.03"); }},
    {"LBERNRQ after a refusal",
     kNew,
     LineOutsideReceipt,
     [](Session& s) { return LBERNRQ(&s.number); },
     0,
     {},
     [](Session& s) { EXPECT_EQ(s.number, 21); }},
    {"LBDBREPRS of a name sold under another letter",
     kNew,
     Sale,
     [](Session& s) { return LBDBREPRS("CHLEB", 'b', &s.query); },
     0,
     {},
     [](Session& s) {
       // The sale stored CHLEB under A. Asked about b, the printer answers 1 and names the letter
       // it has.
       EXPECT_EQ(s.query.result, 1);
       EXPECT_STREQ(s.query.vatText, "A");
     }},
    {"LBDBREPRS of a new name",
     kNew,
     Sale,
     [](Session& s) { return LBDBREPRS("MLEKO", 'b', &s.query); },
     0,
     {},
     [](Session& s) {
       EXPECT_EQ(s.query.result, 0);
       // Nothing is stored for this name, so the result is 0 and the letter asked for comes back
       // in upper case.
       EXPECT_STREQ(s.query.vatText, "B");
     }},
    {"LBFSTRQ",
     kNew,
     Sale,
     [](Session& s) { return LBFSTRQ(&s.status); },
     0,
     {},
     [](Session& s) {
       const StatusRecord& r = s.status;
       // fiscal, no receipt, no fault, report due, error mode 3, no error, no operator, 0 lines
       EXPECT_EQ(Bytes(r.status, 8), (std::vector<uint8_t>{1, 0, 0, 1, 3, 0, 0, 0}));
       EXPECT_EQ(uint8_t{r.ninthByte}, 3);
       EXPECT_STREQ(r.vatRates[0], "22.00");
       EXPECT_STREQ(r.vatRates[2], "0.00");
       // A letter that was never defined gives an empty text, while C, defined with rate 0, gives
       // "0.00".
       EXPECT_STREQ(r.vatRates[3], "");
       EXPECT_EQ(int32_t{r.value}, 1) << "receipts printed";
       EXPECT_STREQ(r.amounts[0], "5.00");
       EXPECT_STREQ(r.amounts[1], "0.00");
       EXPECT_STREQ(r.amounts[7], "5.00") << "drawer";
       EXPECT_STREQ(r.closing, "VPR00012345");
     }},
    {"LBFSTRQ old generation",
     kOld,
     nullptr,
     [](Session& s) { return LBFSTRQ(&s.status); },
     -25,
     {},
     [](Session&) { ExpectRefused("#s", 4); }},
    {"LBFSTRQ22",
     kNew,
     [](Session& s) {
       // The report has to come before the cash movement, since the check wants both a last report
       // to read and money moved after it.
       DailyReport(s);
       CashIn("1.00");
     },
     [](Session& s) { return LBFSTRQ22(&s.status); },
     0,
     {},
     [](Session& s) {
       EXPECT_EQ(s.status.status[3], 1) << "cash moved since the report";
       EXPECT_STREQ(s.status.amounts[0], "5.00") << "the last daily report's totals";
       // 5.00 from the sale and 1.00 paid in: the drawer is not emptied by the daily report.
       EXPECT_STREQ(s.status.amounts[7], "6.00");
     }},
    {"LBFSTRQ24",
     kNew,
     [](Session&) {
       // Announces two lines but sells one, so that the announced number and the lines on the
       // receipt can be told apart in the reply.
       ASSERT_EQ(LBTRSHDR(2), 0);
       ASSERT_EQ(LBTRSLN(&kChleb), 0);
     },
     [](Session& s) { return LBFSTRQ24(&s.status24); },
     0,
     {},
     [](Session& s) {
       const StatusRecord24& r = s.status24;
       EXPECT_EQ(int32_t{r.first}, 1) << "number of the receipt being made";
       EXPECT_EQ(Bytes(r.bytes, 2), (std::vector<uint8_t>{1, 1}));
       const int32_t announced = r.numbers[0], deposits = r.numbers[1], forms = r.numbers[2];
       EXPECT_EQ((std::vector<int32_t>{announced, deposits, forms}),
                 (std::vector<int32_t>{2, 0, 0}));
       EXPECT_STREQ(r.amounts[0], "5.00");
     }},
    {"LBFSTRQ25",
     kNew,
     nullptr,
     [](Session&) {
       StatusDateArgs at{0, 24, 6, 1, 8, 0, 5};
       return LBFSTRQ25(&at);
     },
     0,
     {},
     [](Session& s) {
       // The two-digit year 24 becomes 2024 here as well.
       EXPECT_EQ(Fields(s.state().statusDate), (std::vector<int>{2024, 6, 1, 8, 0, 5}));
     }},
    {"LBFSTRQ26",
     kNew,
     nullptr,
     [](Session&) { return LBFSTRQ26(-7); },
     0,
     {},
     [](Session& s) { EXPECT_EQ(s.state().statusValue, -7); }},
    {"LBFSTRQ27 after a refusal",
     kNew,
     [](Session& s) {
       Sale(s);
       // Runs after the sale, so that 21 is the last error when the status is asked for, while the
       // sale still gives one receipt and one known name.
       LineOutsideReceipt(s);
     },
     [](Session& s) { return LBFSTRQ27(&s.status27, &s.number); },
     0,
     {},
     [](Session& s) {
       const StatusRecord27& r = s.status27;
       EXPECT_EQ(s.number, 21) << "the reply leads with the last error";
       EXPECT_EQ(int32_t{r.first}, 1) << "receipts of the day";
       // fiscal, no receipt, error mode 3, no operator, DLE flags 0
       EXPECT_EQ(Bytes(r.bytes, 5), (std::vector<uint8_t>{1, 0, 3, 0, 0}));
       const int32_t goods = r.numbers[2];
       EXPECT_EQ(goods, 1);
       EXPECT_STREQ(r.amounts[0], "5.00");
       EXPECT_STREQ(r.amounts[7], "5.00");
     }},
    {"O_LBFSTRQ",
     kOld,
     OldSale,
     [](Session& s) { return O_LBFSTRQ(&s.variant, &s.old); },
     0,
     {},
     [](Session& s) {
       // The variant says which member of the reply was filled, so the check must stop here if it
       // is not 3.
       ASSERT_EQ(s.variant, 3) << "three letters defined";
       const OldStatusRecord3& r = s.old.variant3;
       EXPECT_EQ(Bytes(r.status, 8), (std::vector<uint8_t>{1, 0, 0, 1, 3, 0, 0, 0}));
       EXPECT_STREQ(r.vatRates[0], "22.00");
       EXPECT_STREQ(r.vatRates[2], "0.00");
       EXPECT_EQ(int32_t{r.value}, 1);
       EXPECT_STREQ(r.amounts[0], "5.00");
       // The amounts depend on the number of letters: with three, indexes 0 to 2 belong to A, B
       // and C, then come the day total and the drawer.
       EXPECT_STREQ(r.amounts[3], "5.00") << "day total";
       EXPECT_STREQ(r.amounts[4], "5.00") << "drawer";
       EXPECT_STREQ(r.closing, "VPR00012345");
     }},
    {"O_LBFSTRQ with six rates",
     kOld,
     [](Session&) {
       // Six letters lead to the other reply layout. The last rate, above 100.00, switches its
       // letter off, yet it is still counted and reported as 101.00.
       static const AmountArg rates[] = {Text("23"), Text("8"), Text("5"),
                                         Text("0"),  Text("4"), Text("101")};
       const PtuArgs args{6, 0, 0, 0, 0, rates, nullptr, nullptr};
       ASSERT_EQ(LBSETPTU(&args), 0);
     },
     [](Session& s) { return O_LBFSTRQ(&s.variant, &s.old); },
     0,
     {},
     [](Session& s) {
       ASSERT_EQ(s.variant, 6);
       EXPECT_STREQ(s.old.variant6.vatRates[4], "4.00");
       EXPECT_STREQ(s.old.variant6.vatRates[5], "101.00");
       EXPECT_STREQ(s.old.variant6.closing, "VPR00012345");
     }},
};

// Holds nothing of its own: all state is in the Session that the test body creates, so the rows
// cannot influence one another.
class CommandOnPrinterTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandOnPrinterTest, GivesItsResultPrintoutAndPrinterState) {
  const Case& c = GetParam();
  Session s(c.generation);
  ASSERT_EQ(s.opened(), 0);
  if (c.setup) c.setup(s);
  // Without this stop a failed setup would go on to the call and report misleading errors.
  ASSERT_FALSE(HasFatalFailure()) << "setup";
  // Remembers the length of the roll, so that receipts and reports printed by the setup are not
  // taken for output of the call.
  const size_t before = s.roll().size();

  EXPECT_EQ(c.call(s), c.result);
  s.printed = s.roll().substr(before);
  if (c.result == 0) {
    // A successful call must leave no device error, even where the setup has just provoked one, as
    // in the LBERNRQ row.
    EXPECT_EQ(GetDeviceError(), 0);
  }
  // An empty list is a check of its own: the call, refused or not, must not print anything.
  if (c.paper.empty()) {
    EXPECT_EQ(s.printed, "");
  }
  for (const std::string& text : c.paper) {
    EXPECT_TRUE(Has(s.printed, text)) << "'" << text << "' not in:\n" << s.printed;
  }
  // Calling an empty std::function would throw, and rows without a check have one.
  if (c.check) c.check(s);
  // No row makes the printer fall silent, so the library must never have had to ask the user how
  // to go on.
  EXPECT_EQ(Dialog::asked, 0);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest allows only letters, digits and underscores here and wants names that are unique
  // within a suite. "LBFSTRQ old generation" becomes "LBFSTRQ_old_generation", so two rows of a
  // table must not differ in punctuation alone.
  std::string name = info.param.name;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char& ch : name) ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

// Each table gets its own prefix, so a group can be run by a filter. Rows in a new table run only
// once it has a line like these.
INSTANTIATE_TEST_SUITE_P(Config, CommandOnPrinterTest, ::testing::ValuesIn(kConfigCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Receipt, CommandOnPrinterTest, ::testing::ValuesIn(kReceiptCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Payment, CommandOnPrinterTest, ::testing::ValuesIn(kPaymentCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Report, CommandOnPrinterTest, ::testing::ValuesIn(kReportCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Request, CommandOnPrinterTest, ::testing::ValuesIn(kRequestCases),
                         CaseName);

}  // namespace
}  // namespace paragon::e2e
