// What the sale functions put on the line, on the fake wire with the virtual printer: the
// header's line count, the line numbers, the code page of names, the receipt ends of each
// generation, texts too long to send, the state bits, the VAT table and the clock.
#include <string>
#include <vector>

#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

// Each test calls Open first, which builds a fresh wire and virtual printer of one generation,
// reopens the port through ZebDF_Open and clears the record of writes. A test then calls a sale
// function, usually through Sent, and compares the frame left on the wire or the printer's state.
class SaleFrames : public ::testing::Test {
 protected:
  void Open(Generation generation) {
    // make_unique would build the new link before the assignment destroyed the old one, so two
    // devices would exist for a moment. Tests that call Open in a loop depend on this reset.
    link_.reset();  // one port, one device at a time
    link_ = std::make_unique<WireLink>(generation);
    // The port has to be closed first, because the sale functions need the opening done by
    // ZebDF_Open, which also reads the printer's status and VAT rates.
    ASSERT_EQ(Port_Close(), 0);
    ASSERT_EQ(ZebDF_Open("COM7"), 0);
    // Drops the frames of the opening, so that a test finds only what its own calls wrote.
    wire().ClearWritten();
  }
  void TearDown() override { link_.reset(); }

  fake::Wire& wire() { return link_->wire(); }
  Device& device() { return link_->device(); }
  // The frames written since the last ClearWritten, each from ESC P to ESC backslash.
  std::vector<std::string> Frames() {
    std::vector<std::string> frames;
    for (const std::string& w : wire().writes) {
      // rfind with position 0 is a prefix test, so writes that do not start with ESC P are passed
      // over. The 4 bytes taken off are the two of ESC P and the two of the closing ESC backslash.
      if (w.rfind("\x1bP", 0) == 0) frames.push_back(w.substr(2, w.size() - 4));
    }
    return frames;
  }
  // The one frame a call wrote, without its checksum digits when it carries them.
  std::string Sent(const std::function<int()>& call, int expected = 1) {
    wire().ClearWritten();
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
    // void. The frame is therefore still examined when the result is wrong.
    EXPECT_EQ(call(), expected);
    const std::vector<std::string> frames = Frames();
    EXPECT_EQ(frames.size(), 1u);
    // The guard keeps front() from being called on an empty vector. What comes back is everything
    // between the two ESC sequences, so callers compare a prefix or cut the last two characters.
    return frames.empty() ? "" : frames.front();
  }

  // Null until Open has run, so wire() and device() may only be used after it.
  std::unique_ptr<WireLink> link_;
};

TEST_F(SaleFrames, HeaderAnnouncesAtMost78Lines) {
  Open(Generation::kNew);
  // 78 is the largest count sent as it is; 79 and 80 go out as 0, the same as an explicit 0.
  for (const auto& [count, sent] : std::vector<std::pair<int, std::string>>{
           {78, "78$h"}, {79, "0$h"}, {80, "0$h"}, {0, "0$h"}}) {
    const uint8_t lines = uint8_t(count);  // clang 14 lambdas cannot capture structured bindings
    EXPECT_EQ(Sent([&] { return ZebDF_Transaction_Begin(lines); }).substr(0, sent.size()), sent)
        << count;
    // Ends the receipt, so that the Begin of the next round finds none open.
    EXPECT_EQ(ZebDF_Transaction_Cancel("", ""), 1);
  }
}

TEST_F(SaleFrames, LinesAreNumberedFromEachBegin) {
  Open(Generation::kNew);
  ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
  for (const char* number : {"1", "2", "3"}) {
    const std::string frame =
        Sent([] { return ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"); });
    // The part before the dollar sign is the line number and a 0, so the second line gives "2;0".
    EXPECT_EQ(frame.substr(0, frame.find('$')), std::string(number) + ";0");
  }
  // A cancelled receipt must not carry its count over: three lines were sent, yet the first line
  // after the next Begin is numbered 1 again.
  ASSERT_EQ(ZebDF_Transaction_Cancel("", ""), 1);
  ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
  EXPECT_EQ(
      Sent([] { return ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"); }).substr(0, 4),
      "1;0$");
}

TEST_F(SaleFrames, EachGenerationGetsItsSaleLine) {
  // Śledź in CP1250 goes out in Mazovia (Ś 0x98, ź 0xA6); the letter b is sent as given. The
  // newer printer's line carries the discount 0, the older one's none.
  const std::string name = "\x8Cled\x9F";
  for (const auto& [generation, fields] : std::vector<std::pair<Generation, std::string>>{
           {Generation::kNew, "\x98led\xA6\r1\rb/2.00/2.00/0/"},
           {Generation::kOld, "\x98led\xA6\r1\rb/2.00/2.00/"}}) {
    Open(generation);
    ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
    const std::string frame =
        Sent([&] { return ZebDF_Transaction_AddLine(name.c_str(), "1", "b", "2.00", "2.00"); }, 0);
    // Skips the number in front of "$l" and compares only the length of the expected fields. The
    // call itself returns 0 here, but its frame has been written all the same.
    EXPECT_EQ(frame.substr(frame.find("$l") + 2, fields.size()), fields);
    // The conversion to Mazovia must work on a copy and leave the caller's CP1250 buffer alone.
    EXPECT_EQ(name, "\x8Cled\x9F");
  }
  // Each generation takes only its own form of the line (the older printer's receipt is open).
  const SaleLineArgs newer{1, 0, "Sok", Text("1"), 'B', Text("3.00"), Text("3.00"), Text("0")};
  // Relies on the old generation being the last row of the table above. The refused line leaves
  // the receipt open, so the older form is accepted right after it.
  EXPECT_EQ(LBTRSLN(&newer), PARAGON_ERR_DEVICE);
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$l", 3));
  EXPECT_EQ(O_LBTRSLN(&newer), 0);
}

TEST_F(SaleFrames, EndsOfEachGeneration) {
  // Each case pairs an end call with the start of the frame it must produce. The receipt is the
  // same for all: one line of 3.00.
  struct Case {
    Generation generation;
    std::function<int()> end;
    std::string frame;
  } cases[] = {
      {Generation::kNew, [] { return ZebDF_Transaction_End("Dzi\xEAki", "3.00", "1", "JAN"); },
       "1;0;1;0;0;0;0;0;0;0;1$y1\rJAN\r0\rDzi\x91ki\r3.00/3.00/0/3.00/0/"},
      {Generation::kNew,
       [] {
         // The four payment amounts add up to the total: 1.00 + 0.50 + 0.50 + 1.00 = 3.00. They
         // reappear in the frame in the same order.
         return ZebDF_Transaction_End_FP("", "3.00", "1.00", "0.50", "0.50", "1.00", "1", "JAN");
       },
       "1;0;1;0;0;0;0;0;3;0;1;1;3;5$y1\rJAN\r0\r\r\r\r/ przelew\r3.00/3.00/0/1.00/0.50/0.50/1.00/"
       "0/"},
      // The older end: the cashier code from the identification texts; the payment forms and
      // amount24 of End_FP are not sent.
      {Generation::kOld, [] { return ZebDF_Transaction_End("Dzi\xEAki", "3.00", "1", "JAN"); },
       "1;0;1;0;0;0;0;0;0;0;0$x1JA\rDzi\x91ki\r\r\r\r\r\r\r\r3.00/0/0/0/0/0/0/0/0/"},
      {Generation::kOld,
       [] {
         // The four amounts of 9.00 do not fit a total of 3.00, yet the expected frame equals that
         // of the plain End, which shows that none of them is sent.
         return ZebDF_Transaction_End_FP("Dzi\xEAki", "3.00", "9.00", "9.00", "9.00", "9.00", "1",
                                         "JAN");
       },
       "1;0;1;0;0;0;0;0;0;0;0$x1JA\rDzi\x91ki\r\r\r\r\r\r\r\r3.00/0/0/0/0/0/0/0/0/"},
  };
  for (const Case& c : cases) {
    Open(c.generation);
    ASSERT_EQ(ZebDF_Transaction_Begin(1), 1);
    ASSERT_EQ(ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"), 1);
    const std::string frame = Sent(c.end);
    // Compared as hex so that a mismatch in control or Mazovia bytes is readable, and only up to
    // the expected length, which leaves out the checksum.
    EXPECT_EQ(fake::ToHex(frame.substr(0, c.frame.size())), fake::ToHex(c.frame));
    EXPECT_FALSE(device().state().receipt) << "the printer closed the receipt";
  }
}

TEST_F(SaleFrames, EndReportsThePrintersRefusal) {
  Open(Generation::kNew);
  ASSERT_EQ(ZebDF_Transaction_Begin(1), 1);
  ASSERT_EQ(ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"), 1);
  EXPECT_EQ(ZebDF_Transaction_End("", "2.00", "1", "JAN"), 0) << "not the sum of the lines";
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$y", 27));
  // The refusal leaves the receipt open with its line, so a second End with the right sum of 3.00
  // closes it.
  EXPECT_EQ(ZebDF_Transaction_End("", "3.00", "1", "JAN"), 1);
}

TEST_F(SaleFrames, TextsTooLongAreRefusedBeforeAnythingIsSent) {
  Open(Generation::kNew);
  ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
  // Names and receipt lines of 41 are one over the limit of 40 that the last check of this test
  // confirms; 600 tries a length far beyond it.
  const std::string name41(41, 'N'), text600(600, 'T'), id9(9, '1'), id33(33, 'J');
  const std::string name40(40, 'N');
  struct Case {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"name of 41",
       [&] { return ZebDF_Transaction_AddLine(name41.c_str(), "1", "B", "1.00", "1.00"); }},
      {"name of 600",
       [&] { return ZebDF_Transaction_AddLine(text600.c_str(), "1", "B", "1.00", "1.00"); }},
      {"cancel shortId of 9", [&] { return ZebDF_Transaction_Cancel(id9.c_str(), ""); }},
      {"cancel longId of 33", [&] { return ZebDF_Transaction_Cancel("", id33.c_str()); }},
      {"receipt line of 41", [&] { return ZebDF_Transaction_End(name41.c_str(), "1.00", "", ""); }},
      {"receipt line of 600",
       [&] {
         return ZebDF_Transaction_End_FP(text600.c_str(), "1.00", "1.00", "0", "0", "0", "", "");
       }},
      {"article query of 41", [&] { return int(ZebDF_CanBeSell(name41.c_str(), "A")); }},
  };
  for (const Case& c : cases) {
    wire().ClearWritten();
    EXPECT_EQ(c.call(), 0) << c.what;
    // Looks at all writes and not only at frames, so not even a single control byte may go out for
    // a refused text.
    EXPECT_TRUE(wire().writes.empty()) << c.what;
  }
  // A name of exactly 40 passes. It also shows that the refused Cancel and End calls left the
  // receipt open.
  EXPECT_EQ(ZebDF_Transaction_AddLine(name40.c_str(), "1", "B", "1.00", "1.00"), 1);
}

TEST_F(SaleFrames, StateBits) {
  Open(Generation::kNew);
  ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
  device().state().fiscalMode = false;
  device().state().blocked = true;
  device().state().printerFlags = 0;
  EXPECT_EQ(ZebDF_GetState(), 0x38) << "status bytes 0, 1, 1, 0 and DLE 0x70";
  device().state().printerFlags = 5;
  // 0x38 + 0x05 = 0x3D. The flags 5 have bits 2 and 0 set, and since these two change places the
  // value added is again 5.
  EXPECT_EQ(ZebDF_GetState(), 0x3D) << "DLE bits 2 and 0 become state bits 0 and 2";

  ASSERT_EQ(ZebDF_Transaction_Cancel("", ""), 1);
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(ZebDF_Open("COM7"), 2) << "state bit 0x20 stops the opening";
  // Closing succeeds, so an opening that returned 2 has still left the port open and the caller
  // has to close it.
  ASSERT_EQ(Port_Close(), 0);
  device().faults().forcedErrors["#s"] = 4;
  EXPECT_EQ(ZebDF_Open("COM7"), 1);
  EXPECT_EQ(ZebDF_GetState(), 0x05) << "no printer type: the DLE bits alone";
  ASSERT_EQ(Port_Close(), 0);
  device().state().blocked = false;
  // Assigning the whole map also removes the "#s" fault, so the opening gets past the status query
  // and fails at "#e" instead.
  device().faults().forcedErrors = {{"#e", 4}};
  wire().ClearWritten();
  EXPECT_EQ(ZebDF_Open("COM7"), 4);
  EXPECT_EQ(Frames().back().substr(0, 3), "3#e") << "the VAT rates are not read";
}

TEST_F(SaleFrames, VatTable) {
  Open(Generation::kNew);
  EXPECT_EQ(ZebDF_GetPTUValue("A"), 2200);
  EXPECT_EQ(ZebDF_GetPTUValue("C"), 0);
  EXPECT_STREQ(ZebDF_GetPTUSymbol(700), "B");
  EXPECT_STREQ(ZebDF_GetPTUSymbol(0), "C");
  EXPECT_STREQ(ZebDF_GetPTUSymbol(500), "");
  EXPECT_EQ(ZebDF_GetPTUValue("D"), 0) << "added with 0";
  EXPECT_STREQ(ZebDF_GetPTUSymbol(0), "C") << "the first in key order";
  EXPECT_EQ(ZebDF_GetPTUValue("a"), 0) << "lookups are exact";
  EXPECT_TRUE(wire().writes.empty()) << "the table answers without the printer";

  // Rates are in hundredths of a percent, so 2300 is 23.00. DfSetPTU gives them to the printer;
  // the checks look at the library's table after ZebDF_GetPTUList has read it again.
  const uint32_t rates[] = {2300, 800, 500};
  ASSERT_EQ(DfSetPTU(3, rates), 1);
  ASSERT_EQ(ZebDF_GetPTUList(), 1);
  EXPECT_STREQ(ZebDF_GetPTUSymbol(800), "B");
  // Has to come before a value query for an unknown letter, which would add an entry with 0 and
  // make this lookup find it.
  EXPECT_STREQ(ZebDF_GetPTUSymbol(0), "") << "C changed and D went with the refresh";

  device().faults().forcedErrors["#s"] = 4;
  EXPECT_EQ(ZebDF_GetPTUList(), 0);
  EXPECT_EQ(ZebDF_GetPTUValue("A"), 0) << "a failed refresh leaves the table empty";
}

TEST_F(SaleFrames, ArticleQueries) {
  Open(Generation::kNew);
  const std::string name = "\x8Cled\x9F";  // Śledź
  const std::string asked = Sent([&] { return int(ZebDF_CanBeSell(name.c_str(), "a")); });
  // The two characters cut off are the checksum digits at the end of the frame.
  EXPECT_EQ(fake::ToHex(asked.substr(0, asked.size() - 2)), fake::ToHex("$g\x98led\xA6\rA/"))
      << "Mazovia name, upper-case letter";
  const std::string vat = Sent([&] { return int(ZebDF_GetVat(name.c_str())); }, 0);
  EXPECT_EQ(fake::ToHex(vat.substr(0, vat.size() - 2)), fake::ToHex("$g" + name + "\r/"))
      << "the name as given, no letter";
  device().state().goods["Sok"] = 'B';
  EXPECT_EQ(ZebDF_GetVat("Sok"), 'B');
  // The query's letter is raised to B before it is sent, so it matches the stored one, while A in
  // the next check does not.
  EXPECT_EQ(ZebDF_CanBeSell("Sok", "b"), 1);
  EXPECT_EQ(ZebDF_CanBeSell("Sok", "A"), 0);
  device().faults().forcedErrors["$g"] = 39;
  EXPECT_EQ(ZebDF_CanBeSell("Sok", "A"), 0);
  // A printer error gives 0, the same value as a name the printer does not know, so the result
  // alone cannot tell the two apart.
  EXPECT_EQ(ZebDF_GetVat("Sok"), 0);
}

TEST_F(SaleFrames, PrinterInfoAndClock) {
  Open(Generation::kOld);
  const char* first = ZebDF_GetPrinterInfo();
  EXPECT_STREQ(first, "VIRTUAL, ver. 1.03");
  device().faults().forcedErrors["#v"] = 4;
  // Compares addresses, not texts: both calls return the same storage, so the second call changes
  // what the first pointer shows.
  EXPECT_EQ(ZebDF_GetPrinterInfo(), first);
  EXPECT_STREQ(first, "") << "a failed query leaves the text empty";

  device().state().clock.Set({2008, 5, 23, 14, 30, 0}, wire().Now());
  const SYSTEMTIME* t = ZebDF_GetPrinterTime();
  EXPECT_EQ(std::vector<int>({t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute}),
            (std::vector<int>{2008, 5, 23, 14, 30}));
  device().faults().forcedErrors["#c"] = 4;
  // 2008 was chosen for the printer's clock because it lies in the past, so the computer's own
  // year cannot equal it.
  EXPECT_NE(ZebDF_GetPrinterTime()->wYear, 2008) << "the computer's time when the printer fails";
}

TEST_F(SaleFrames, DrawerAndCancelTexts) {
  Open(Generation::kNew);
  // 19 characters are the "1$d" and the 16 of the drawer text, without the checksum.
  EXPECT_EQ(Sent([] { return int(ZebDF_OpenDrawer()); }).substr(0, 19), "1$dSzuflada otwarta");
  ASSERT_EQ(ZebDF_Transaction_Begin(0), 1);
  const std::string cancel = Sent([] { return ZebDF_Transaction_Cancel("", "\xA3ukasz"); });
  EXPECT_EQ(fake::ToHex(cancel.substr(0, cancel.size() - 2)), fake::ToHex("0$e\r\x9Cukasz\r"))
      << "an empty shortId is sent empty; Łukasz in Mazovia";
}

}  // namespace
}  // namespace paragon::e2e
