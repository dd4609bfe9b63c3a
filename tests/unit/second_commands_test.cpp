// The second command family on the scripted line: the frames each function sends in the
// alternate framing, the answers that confirm or refuse them, and every reply form decoded.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace paragon::testing {
namespace {

// The null first member means there is no converter, so the text itself is taken as the amount.
AmountArg Amount(const char* text) {
  return {nullptr, text};
}

// ESC P body checksum ESC \, the alternate framing's field ends spelled out.
std::string Alt(const std::string& body) {
  // The checksum is the XOR of the body's bytes and 0xFF, written as two upper-case hex digits.
  // For the body *iAB LF, 2A^69^41^42^0A gives 4A, and 4A^FF gives B5, the two digits that close
  // the first worked frame below.
  return Frame(body, true);
}

// Answers are scripted in two ways. AnswerNext ties one to the next write, so it has to be queued
// before the call that sends the command. DeviceSends depends on no write, which suits the
// functions that just listen.
class SecondCommandsTest : public CommandTest {
 protected:
  // The device's answer to the next frame: a frame of its own with a checksum.
  void AnswerNext(const std::string& body) { wire.AnswerNextWrite(Alt(body), 20); }
  // A confirmation names the command's code and then an error number. Zero means accepted: for *q
  // the body is #Z*q0. Another number is a refusal, as #Z*t7 is further down.
  void AcceptNext(const std::string& code) { AnswerNext("#Z" + code + "0"); }
  // A frame the device sends on its own, some time after now.
  void DeviceSends(const std::string& body) { wire.Deliver(Alt(body), 500); }
};

// Each row must put exactly the expected bytes on the line in a single write and return 0 once the
// matching confirmation arrives.
TEST_F(SecondCommandsTest, EachCommandSendsItsFrameAndTakesTheAnswerAsConfirmation) {
  const I_TextArgs login{"AB"};
  // A null text is an absent field: the frame is the bare code *i, without even the LF that would
  // end an empty text.
  const I_TextArgs noText{nullptr};
  const I_OptionArgs option{3, 1};
  // The rates not listed here are zero-initialised, so their texts are null and they add nothing
  // to the frame: it carries 2300 and 800 alone.
  const I_VatArgs twoRates{{Amount("23.00"), Amount("8.00")}};
  // Removing the point does not scale the number: 0.50 goes out as 050, but 7 stays 7 and does not
  // become 700. The empty seventh text is present, unlike a null one, so its TAB is still sent.
  const I_VatArgs rates{{Amount("5.00"), Amount("8.00"), Amount("23.00"), Amount("0.00"),
                         Amount("0.50"), Amount("7"), Amount("")}};
  const I_TextArgs header{"NR 12"};
  // Each kind of field has its own end mark: bytes end in 0xFE, integers and amounts in TAB, texts
  // in LF. The quantity 2.000 goes out as 2000 and the price 2.50 as 250.
  const I_LineArgs line{1, 0, 1001, "CHLEB", Amount("2.000"), Amount("2.50"), 1, Amount("0.10")};
  // The -5 is an integer field, which keeps its sign on the line and ends in TAB.
  const I_ItemArgs item{1, -5, "WODA", Amount("1.99")};
  const I_DiscountArgs discount{2, Amount("5.00")};
  const I_EndArgs end{
      Amount("6.89"), 1, {Amount("10.00"), Amount("0"), Amount("0"), Amount("0"), Amount("0")}};
  // The first byte of the inner braces is the record's kind. It is sent as the first field and
  // decides which fields follow the 12.
  const I_Record6Args record6{{6, 0, 12}, "STOPKA"};
  const I_Record3Args record3{{3, 1, 2}, "KARTA", 4, Amount("100.00")};
  // This kind has the longest body: after the text come two amounts, four single bytes and two
  // more amounts, in that order. I_RECGET gets the same order back for kind 0.
  const I_Record0Args record0{{0, 0, 1001},
                              "CHLEB",
                              {Amount("2.50"), Amount("2.40")},
                              {0, 1, 2, 3},
                              {Amount("10.000"), Amount("1.000")}};
  struct Case {
    const char* name;
    // The twin is the p_ form of the same function and must behave identically. It is null in the
    // rows that just try another argument shape.
    std::function<int()> call, twin;
    // Expected frames are split after \xFE wherever a digit follows, because a hex escape takes in
    // every hex digit after it: "\xFE1" would be read as one oversized character.
    std::string frame;
  } cases[] = {
      // The worked frames: the code right after ESC P, a text ended by LF, decimals without
      // their point ended by TAB, the checksum always.
      {"I_LOGIN", [&] { return I_LOGIN(&login); }, [&] { return p_I_LOGIN(&login); },
       fake::Hex("1B 50 2A 69 41 42 0A 42 35 1B 5C")},
      {"I_SETVAT two rates", [&] { return I_SETVAT(&twoRates); },
       [&] { return p_I_SETVAT(&twoRates); },
       fake::Hex("1B 50 23 76 32 33 30 30 09 38 30 30 09 39 33 1B 5C")},
      {"I_LOGIN without a text", [&] { return I_LOGIN(&noText); }, nullptr, Alt("*i")},
      {"I_LOGOUT", [] { return I_LOGOUT(); }, [] { return p_I_LOGOUT(); }, Alt("*q")},
      {"I_SETOPT", [&] { return I_SETOPT(&option); }, [&] { return p_I_SETOPT(&option); },
       Alt("#y3\xFE"
           "1\xFE")},
      {"I_SETVAT", [&] { return I_SETVAT(&rates); }, nullptr,
       Alt("#v500\t800\t2300\t000\t050\t7\t\t")},
      {"I_TRSHDR", [&] { return I_TRSHDR(&header); }, [&] { return p_I_TRSHDR(&header); },
       Alt("*tNR 12\n")},
      {"I_TRSLNE", [&] { return I_TRSLNE(&line); }, [&] { return p_I_TRSLNE(&line); },
       Alt("*l1\xFE"
           "0\xFE"
           "1001\tCHLEB\n2000\t250\t1\xFE"
           "010\t")},
      {"I_S_TRSITEM", [&] { return I_S_TRSITEM(&item); }, [&] { return p_I_S_TRSITEM(&item); },
       Alt("*b1\xFE-5\tWODA\n199\t")},
      {"I_S_TRSDSC", [&] { return I_S_TRSDSC(&discount); }, [&] { return p_I_S_TRSDSC(&discount); },
       Alt("*s2\xFE"
           "500\t")},
      {"I_TRSEND", [&] { return I_TRSEND(&end); }, [&] { return p_I_TRSEND(&end); },
       Alt("*e689\t1\xFE"
           "1000\t0\t0\t0\t0\t")},
      {"I_TRSEXIT", [] { return I_TRSEXIT(); }, [] { return p_I_TRSEXIT(); }, Alt("*x")},
      {"I_RECADD kind 6", [&] { return I_RECADD(&record6); }, [&] { return p_I_RECADD(&record6); },
       Alt("#r6\xFE"
           "0\xFE"
           "12\tSTOPKA\n")},
      {"I_RECADD kind 3", [&] { return I_RECADD(&record3); }, nullptr,
       Alt("#r3\xFE"
           "1\xFE"
           "2\tKARTA\n4\xFE"
           "10000\t")},
      {"I_RECADD kind 0", [&] { return I_RECADD(&record0); }, nullptr,
       Alt("#r0\xFE"
           "0\xFE"
           "1001\tCHLEB\n250\t240\t0\xFE"
           "1\xFE"
           "2\xFE"
           "3\xFE"
           "10000\t1000\t")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty std::function converts to false. It has to be skipped, since calling it would throw
    // std::bad_function_call.
    for (const auto& call : {c.call, c.twin}) {
      if (!call) continue;
      wire.ClearWritten();
      // Positions 0 and 1 hold ESC P, so the two characters from position 2 are the command code
      // that the confirmation must name.
      AcceptNext(c.frame.substr(2, 2));
      EXPECT_EQ(call(), 0);
      // Comparing hex dumps keeps ESC, TAB and 0xFE readable when a row fails.
      EXPECT_EQ(fake::ToHex(FirstFrame()), fake::ToHex(c.frame));
      EXPECT_EQ(wire.writes.size(), 1u) << "no ENQ follows";
    }
  }
}

TEST_F(SecondCommandsTest, RefusalsAndUnknownRecordKinds) {
  AnswerNext("#Z*t7");
  const I_TextArgs header{"X"};
  EXPECT_EQ(I_TRSHDR(&header), PARAGON_ERR_DEVICE);
  // The device error packs the code and the number: '*' is 0x2A and 't' is 0x74, which fill the
  // high half, and the refusal's 7 fills the low half.
  EXPECT_EQ(uint32_t(GetDeviceError()), 0x2A740007u);

  // Kinds outside the store are refused before anything is sent.
  const I_Record6Args kind2{{2, 0, 1}, "X"};
  // No reply is decoded into this record; it gives the calls a valid pointer, so that the kind
  // alone is the reason for the refusal.
  I_Record6 out{};
  for (const auto& call : std::vector<std::function<int()>>{
           [&] { return I_RECADD(&kind2); },
           [&] { return I_RECGET(2, 1, &out); },
           [&] { return I_RECGET(7, 1, &out); },
           [&] { return p_I_RECGET(0x101, 1, &out); },  // the low byte counts: kind 1
           [&] { return I_GETSTS(nullptr); },
       }) {
    wire.ClearWritten();
    EXPECT_EQ(call(), PARAGON_ERR_ARGUMENT);
    // The empty line shows that the check comes before the send. No answer is scripted for these
    // calls either.
    EXPECT_EQ(wire.written, "");
  }
  // A null argument record is reported by the parameter reader as an access error on descriptor 0,
  // hence the bare code. I_GETSTS above has no argument record, and its null output pointer is an
  // argument error instead.
  EXPECT_EQ(I_RECADD(nullptr), PARAM_ERR_ACCESS);
  EXPECT_EQ(I_SETOPT(nullptr), PARAM_ERR_ACCESS);
}

TEST_F(SecondCommandsTest, BadAnswersAreAskedForAgainTenTimes) {
  // A wrong checksum, then the device's second sending.
  wire.AnswerNextWrite(Alt("#Z*q0").replace(7, 2, "00"), 20);
  // This answer belongs to the second write, the NAK that the first, damaged answer provokes.
  wire.AnswerNextWrite(Alt("#Z*q0"), 20);
  EXPECT_EQ(I_LOGOUT(), 0);
  // The repeat is requested with a single NAK (0x15). The command itself is not sent again, so the
  // device does not carry it out twice.
  EXPECT_EQ(wire.writes, (std::vector<std::string>{Alt("*q"), "\x15"}));

  wire.ClearWritten();
  // ESC must be followed by P to open a frame, so ESC Q is a bad answer from its second byte on.
  wire.AnswerNextWrite("\x1bQ", 20);
  // One bad answer goes to the command and ten to the NAKs, eleven in all. After the one to the
  // tenth NAK the call gives up.
  for (int i = 0; i < 10; ++i) wire.AnswerNextWrite("\x1bQ", 20);
  EXPECT_EQ(I_LOGOUT(), PARAGON_ERR_ATTEMPTS);
  EXPECT_EQ(wire.written, Alt("*q") + std::string(10, '\x15'));
}

TEST_F(SecondCommandsTest, RecordsComeBackInTheShapeOfTheirKind) {
  // The list of writes has to start empty, because both requests sent below are compared with it
  // as a whole.
  wire.ClearWritten();
  // The reply repeats the code $r but neither the kind nor the record number. The fields are
  // therefore decoded by the kind the caller asked for.
  AnswerNext(
      "$rCHLEB\n250\t240\t0\xFE"
      "1\xFE"
      "2\xFE"
      "3\xFE"
      "10000\t1000\t");
  I_Record0 r0{};
  ASSERT_EQ(I_RECGET(0, 5, &r0), 0);
  EXPECT_STREQ(r0.text, "CHLEB");
  // Amounts in records stay as the device's digits: 240 is not turned back into 2.40, unlike in
  // I_GETTOT with its flag set.
  EXPECT_STREQ(r0.amounts1[1], "240");
  EXPECT_EQ(std::vector<uint8_t>(r0.bytes, r0.bytes + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_STREQ(r0.amounts2[0], "10000");

  AnswerNext(
      "$rKARTA\n4\xFE"
      "10000\t");
  I_Record3 r3{};
  ASSERT_EQ(p_I_RECGET(3, 9, &r3), 0);
  EXPECT_STREQ(r3.text, "KARTA");
  EXPECT_EQ(r3.byte, 4);
  EXPECT_STREQ(r3.amount, "10000");
  // A request carries the kind as a byte and the record number as an integer, which is why 0 ends
  // in 0xFE and 5 in TAB.
  EXPECT_EQ(wire.writes, (std::vector<std::string>{Alt("$r0\xFE"
                                                       "5\t"),
                                                   Alt("$r3\xFE"
                                                       "9\t")}));

  AnswerNext("$rRABAT\n500\t2\xFE");
  I_Record4 r4{};
  ASSERT_EQ(I_RECGET(4, 1, &r4), 0);
  EXPECT_STREQ(r4.amount, "500");
  EXPECT_EQ(r4.byte, 2);

  // Kind 5 has two texts, two TAB-ended fields and five bytes.
  AnswerNext(
      "$rJAN\nKOWALSKI\n100\t0\t1\xFE"
      "2\xFE"
      "3\xFE"
      "4\xFE"
      "5\xFE");
  I_Record5 r5{};
  ASSERT_EQ(I_RECGET(5, 1, &r5), 0);
  EXPECT_STREQ(r5.texts[1], "KOWALSKI");
  EXPECT_EQ(r5.bytes[4], 5);

  AnswerNext("$rDZIEKUJEMY\n");
  I_Record6 r6{};
  ASSERT_EQ(I_RECGET(6, 1, &r6), 0);
  EXPECT_STREQ(r6.text, "DZIEKUJEMY");

  // One field too many is refused just as a missing one would be: the count must match the kind
  // exactly.
  AnswerNext("$rDZIEKUJEMY\nX\n");
  EXPECT_EQ(I_RECGET(6, 1, &r6), PARAGON_ERR_REPLY_FIELDS);
  // A refusal can arrive in place of the record. It is recognised by its #Z code and reported as a
  // device error, not as a malformed record.
  AnswerNext("#Z$r8");
  EXPECT_EQ(I_RECGET(6, 2, &r6), PARAGON_ERR_DEVICE);
}

TEST_F(SecondCommandsTest, StatusAndTotals) {
  // The reply holds six bytes, four texts and seven integers. The third text, 1.00, is a text
  // despite its look and keeps its point.
  AnswerNext(
      "$s1\xFE"
      "0\xFE"
      "2\xFE"
      "3\xFE"
      "4\xFE"
      "5\xFE"
      "JAN\nVIRTUAL\n1.00\nVP1\n10\t-2\t30\t40\t50\t60\t70\t");
  I_StatusRecord status{};
  ASSERT_EQ(I_GETSTS(&status), 0);
  EXPECT_EQ(wire.writes.back(), Alt("$s"));
  EXPECT_EQ(std::vector<uint8_t>(status.bytes, status.bytes + 6),
            (std::vector<uint8_t>{1, 0, 2, 3, 4, 5}));
  EXPECT_STREQ(status.texts[0], "JAN");
  EXPECT_STREQ(status.texts[3], "VP1");
  // The integers are signed, so -2 must come back as -2.
  EXPECT_EQ(int32_t{status.numbers[1]}, -2);
  EXPECT_EQ(int32_t{status.numbers[6]}, 70);

  // Totals as digits, or with the point put back: the reformatting rule on each length.
  const std::string totals = "$t1234\t123\t5\t12\t\t0\t100000\t";
  I_TotalsRecord out{};
  AnswerNext(totals);
  ASSERT_EQ(I_GETTOT(0, &out), 0);
  // The flag is not sent. It affects how the reply is written into the record, so both calls can
  // use the same scripted answer.
  EXPECT_EQ(wire.writes.back(), Alt("$t"));
  EXPECT_EQ(std::vector<std::string>(out.totals, out.totals + 7),
            (std::vector<std::string>{"1234", "123", "5", "12", "", "0", "100000"}));
  AnswerNext(totals);
  ASSERT_EQ(p_I_GETTOT(1, &out), 0);
  // With the flag set, short values are padded to three digits before the point goes in: 5 becomes
  // 005 and then 0.05. An empty total stays empty.
  EXPECT_EQ(std::vector<std::string>(out.totals, out.totals + 7),
            (std::vector<std::string>{"12.34", "1.23", "0.05", "0.12", "", "0.00", "1000.00"}));

  // Three totals instead of seven are refused.
  AnswerNext("$t1\t2\t3\t");
  EXPECT_EQ(I_GETTOT(1, &out), PARAGON_ERR_REPLY_FIELDS);
}

TEST_F(SecondCommandsTest, EveryMessageKindIsReadWithItsRecord) {
  struct Case {
    std::string body;
    // A non-zero format puts the point back into amounts, as the flag of I_GETTOT does.
    int32_t format;
    uint8_t kind;
    std::function<void(void*)> check;
  } cases[] = {
      {"*H7\xFE", 0, I_MESSAGE_H,
       [](void* r) { EXPECT_EQ(static_cast<I_MessageH*>(r)->value, 7); }},
      {"*B5901234123457\n", 1, I_MESSAGE_B,
       [](void* r) { EXPECT_STREQ(static_cast<I_MessageB*>(r)->text, "5901234123457"); }},
      {"*S1\xFE"
       "2\xFE"
       "1001\t250\t1500\t",
       0, I_MESSAGE_S,
       [](void* r) {
         const auto* s = static_cast<I_MessageS*>(r);
         EXPECT_EQ(s->bytes[1], 2);
         EXPECT_EQ(int32_t{s->number}, 1001);
         EXPECT_STREQ(s->amount, "250");
         EXPECT_STREQ(s->quantity, "1.500") << "three decimals whatever the flag";
       }},
      {"*S1\xFE"
       "2\xFE"
       "7\t5\t5\t",
       1, I_MESSAGE_S,
       [](void* r) {
         // The same digit 5 gives 0.05 as an amount and 0.005 as a quantity, because the two have
         // two and three decimals.
         EXPECT_STREQ(static_cast<I_MessageS*>(r)->amount, "0.05");
         EXPECT_STREQ(static_cast<I_MessageS*>(r)->quantity, "0.005");
       }},
      {"*C1\xFE"
       "12345\t",
       1, I_MESSAGE_C,
       [](void* r) {
         EXPECT_EQ(static_cast<I_MessageC*>(r)->byte, 1);
         EXPECT_STREQ(static_cast<I_MessageC*>(r)->amount, "123.45");
       }},
      {"*E689\t311\t1\xFE"
       "1000\t0\t0\t0\t0\t",
       1, I_MESSAGE_E,
       [](void* r) {
         // The order on the line is two amounts, one byte and five payments, each with the point
         // restored: 689 becomes 6.89 and the payment 0 becomes 0.00.
         const auto* e = static_cast<I_MessageE*>(r);
         EXPECT_STREQ(e->amounts[0], "6.89");
         EXPECT_STREQ(e->amounts[1], "3.11");
         EXPECT_EQ(e->byte, 1);
         EXPECT_STREQ(e->payments[0], "10.00");
         EXPECT_STREQ(e->payments[4], "0.00");
       }},
      {"*X", 1, I_MESSAGE_X, [](void* r) { EXPECT_EQ(r, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    wire.ClearWritten();
    DeviceSends(c.body);
    uint8_t kind = 99;
    // The pointer starts out non-null so that the *X row, which has no record, proves that the
    // call sets it to null.
    void* record = &kind;
    ASSERT_EQ(I_Get_Message(c.format, &kind, &record), 0);
    EXPECT_EQ(kind, c.kind);
    // The check casts the record to the type that belongs to the expected kind.
    c.check(record);
    EXPECT_EQ(wire.written, "") << "listening sends nothing";
  }
}

TEST_F(SecondCommandsTest, MessagesOfOtherShapesAreRefused) {
  uint8_t kind = 99;
  void* record = nullptr;
  // A good message is read first, so that an earlier record exists which the refused ones below
  // could wrongly hand out again.
  DeviceSends("*H1\xFE");
  ASSERT_EQ(I_Get_Message(0, &kind, &record), 0);
  kind = 99;
  // The last two rows have a known code but bad contents: *C lacks its amount, and the x in *H is
  // no number.
  struct Case {
    std::string sent;
    int result;
  } cases[] = {
      // A confirmation is no message, nor a repeat of the one before.
      {Alt("#Z*i0"), PARAGON_ERR_ARGUMENT},
      {Alt("*Q1\xFE"), PARAGON_ERR_ARGUMENT},  // no such message
      {Alt("*C1\xFE"), PARAGON_ERR_REPLY_FIELDS},
      {Alt("*Hx\xFE"), PARAGON_ERR_REPLY_NUMBER},
  };
  for (const Case& c : cases) {
    wire.Deliver(c.sent, 100);
    EXPECT_EQ(p_I_Get_Message(1, &kind, &record), c.result) << fake::ToHex(c.sent);
    EXPECT_EQ(kind, 99) << "the out parameters stay as they were";
  }
  // A bad message is asked for again, as often as it takes.
  wire.Deliver(Alt("*X").replace(4, 2, "00"), 100);
  // The message delivered above and these eleven make twelve bad ones, more than the ten repeats
  // after which a command gives up.
  for (int i = 0; i < 11; ++i) wire.AnswerNextWrite(Alt("*X").replace(4, 2, "00"), 20);
  wire.AnswerNextWrite(Alt("*X"), 20);
  EXPECT_EQ(I_Get_Message(0, &kind, &record), 0);
  EXPECT_EQ(kind, I_MESSAGE_X);
  // One NAK answers each of the twelve bad messages. The log was not cleared before, so this also
  // shows that the four refused messages, whose checksums were right, caused no write.
  EXPECT_EQ(wire.written, std::string(12, '\x15'));

  wire.ClearWritten();
  EXPECT_EQ(I_Get_Message(0, nullptr, &record), PARAGON_ERR_ARGUMENT);
  EXPECT_EQ(I_Get_Message(0, &kind, nullptr), PARAGON_ERR_ARGUMENT);
  EXPECT_EQ(ScriptedDialog::asked, 0) << "nothing was waited for";
}

}  // namespace
}  // namespace paragon::testing
