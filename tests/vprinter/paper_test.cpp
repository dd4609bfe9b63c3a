// The paper roll: documents as readable UTF-8 text, Polish letters decoded from Mazovia.
#include "device_fixture.h"
#include "vprinter/mazovia.h"

namespace vprinter::testing {
namespace {

using PaperRollTest = DeviceTest;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PaperMazoviaTest, EveryPolishLetterIsDecoded) {
  // The bytes stand in the same order as the letters in the UTF-8 text below, lower case first, so
  // one string checks the conversion both ways.
  const std::string mazovia(
      "\x86\x8D\x91\x92\xA4\xA2\x9E\xA7\xA6\x8F\x95\x90\x9C\xA5\xA3\x98\xA1\xA0");
  EXPECT_EQ(MazoviaToUtf8(mazovia), "ąćęłńóśżźĄĆĘŁŃÓŚŻŹ");
  EXPECT_EQ(Utf8ToMazovia("ąćęłńóśżźĄĆĘŁŃÓŚŻŹ"), mazovia);
  EXPECT_EQ(MazoviaToUtf8("A1 /x"), "A1 /x");
  // A high byte outside the table becomes the Unicode replacement character, written here as its
  // three UTF-8 bytes, and a control byte becomes a question mark.
  EXPECT_EQ(MazoviaToUtf8("\xB3\x01"), "\xEF\xBF\xBD?")
      << "other high bytes and controls stand out";
}

TEST_F(PaperRollTest, ReceiptIsPrintedWithItsLinesTotalsAndPolishNames) {
  std::vector<std::string> documents;
  // The sink is called once for each finished document, so the vector shows how many documents a
  // run of commands produced.
  device.paper().SetSink([&](std::string_view d) { documents.emplace_back(d); });
  Cmd("0$h");
  // Śledź, Mazovia
  Cmd(SaleLine(1,
               "\x98"
               "led\xA6",
               "2", 'A', "3.10", "6.20"));
  Cmd(SaleLine(2,
               "MAS\x9C"
               "O",
               "1", 'B', "4.99", "4.99"));
  Cmd("1;0;1;0$e001\rDzi\x91kujemy\r20.00/11.19/");
  // The header and lines print nothing by themselves; the receipt reaches the sink as one document
  // at its end.
  ASSERT_EQ(documents.size(), 1u);
  const std::string& d = documents[0];
  EXPECT_TRUE(Has(d, "PARAGON FISKALNY"));
  EXPECT_TRUE(Has(d, "Śledź\n"));
  EXPECT_TRUE(Has(d, "MASŁO\n"));
  EXPECT_TRUE(Has(d, "2 x 3.10"));
  EXPECT_TRUE(Has(d, "Dziękujemy"));
  EXPECT_TRUE(Has(d, "2024-05-23 14:30"));
  // Columns line up at the roll's width, counted in letters, not bytes.
  for (const char* label : {"SUMA PLN", "Reszta", "PTU A 22.00%"}) {
    const size_t at = d.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    // The row is cut from the label to the line break, so its length equals the roll's width only
    // if the label starts at the left edge and the amount ends at the right one.
    const std::string row = d.substr(at, d.find('\n', at) - at);
    EXPECT_EQ(Utf8Length(row), PaperRoll::kWidth) << row;
  }
  // 6.20 + 4.99 = 11.19.
  EXPECT_TRUE(Has(d, "11.19\n"));
  EXPECT_TRUE(Has(d, " 8.81\n")) << "change from 20.00";
  // The tax is contained in the gross price: 6.20 x 22 / 122 = 1.118, rounded to 1.12.
  EXPECT_TRUE(Has(d, " 1.12\n")) << "VAT in 6.20 at 22%";
  EXPECT_EQ(device.paper().text(), d) << "the roll keeps what the sink got";
}

TEST_F(PaperRollTest, EveryKindOfDocumentReachesTheRoll) {
  // `checksum` chooses between Cmd and Ask for sending the body, and a null `expect` marks a step
  // that only prepares the next one.
  struct Step {
    std::string body;
    bool checksum;
    const char* expect;
  };
  // The steps share one device, so their order matters. The receipt has to be cancelled before the
  // cash moves and the daily report, because those are refused while it is open.
  const Step steps[] = {
      {"0$h", true, nullptr},
      {SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"), true, nullptr},
      {"0$e", true, "PARAGON ANULOWANY"},
      {"0#i50.00/", true, "WPŁATA DO KASY"},
      {"0#d20.00/", true, "WYPŁATA Z KASY"},
      {"0#t", true, "STAN KASY"},
      {"0#k", true, "RAPORT KASOWY"},
      {"1$dSzuflada otwarta\r", false, "[szuflada otwarta]"},
      {"0$dCena: 2,50 z\x92\r", false, "[wyświetlacz: Cena: 2,50 zł]"},
      {"0#r0;0;", true, "RAPORT FISKALNY DOBOWY"},
      {"24;1;1;24;12;31;0#o", true, "RAPORT FISKALNY OKRESOWY"},
      {"2$p23.00/8.00/", true, "ZMIANA STAWEK PTU"},
      {"0;0#g1\r1\r1\r\r\rVISA\r1234\r12\r29\r\r10.00/", true, "TRANSAKCJA KARTĄ"},
      {"#j", true, "RAPORT KASY"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.body);
    const std::string answer = st.checksum ? Cmd(st.body) : Ask(st.body);
    // After the two opening bytes, "0#" is error number 0 followed directly by the start of the
    // confirmation.
    EXPECT_EQ(answer.substr(2, 2), "0#");
    if (st.expect) {
      // The roll keeps growing, so this searches everything printed so far and not just the last
      // document.
      EXPECT_TRUE(Has(device.paper().text(), st.expect)) << device.paper().text();
    }
  }
  const std::string& roll = device.paper().text();
  EXPECT_TRUE(Has(roll, "PTU A 22.00%")) << "the daily report shows the rates of its day";
  EXPECT_TRUE(Has(roll, "Wpłaty do kasy"));
}

}  // namespace
}  // namespace vprinter::testing
