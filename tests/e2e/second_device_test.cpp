// The second command family against the virtual printer's second device on the fake wire: a whole
// transaction, the record store, totals and status, the messages the device sends on its own,
// and the NAK path when its answers arrive damaged. Each test starts from a device just switched
// on (rates A 23.00, B 8.00, C 5.00, D 0.00, no operator).
#include "vprinter/second_device.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/wire.h"
#include "scripted_dialog.h"
#include "vprinter/wire_peer.h"
#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

using vprinter::SecondDevice;

class SecondDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wire.Attach(&peer);
    ASSERT_TRUE(Dialog::Install());
    ASSERT_EQ(Port_Open("COM1", 9600), 0);
  }
  void TearDown() override { (void)Port_Close(); }

  // The device sends a message of its own now.
  void DeviceSends(const std::string& code, const std::vector<std::string>& fields) {
    ASSERT_EQ(device.QueueMessage(code, fields), "");
    peer.SendUnsolicited(wire);
  }

  fake::Wire wire;  // first: the line and its clock outlive the device's answers
  SecondDevice device;
  vprinter::WirePeer peer{device};
};

TEST_F(SecondDeviceTest, WholeTransactionIsBookedByVatAndPrinted) {
  const I_TextArgs jan{"JAN"};
  const I_TextArgs header{"STOLIK 4"};
  ASSERT_EQ(I_LOGIN(&jan), 0);
  ASSERT_EQ(p_I_TRSHDR(&header), 0);
  I_CashRegisterStatus enq{};
  ASSERT_EQ(I_GetStatus_CashRegister(&enq), 0);
  EXPECT_EQ((std::vector<int32_t>{enq.Bit4, enq.Bit3, enq.Bit2}), (std::vector<int32_t>{1, 1, 1}))
      << "transaction open, operator logged in, last command accepted";

  // 2 x 2.50 less 10% on A, one item of 4.99 on B, then 0.49 off the whole.
  const I_LineArgs bread{1, 0, 1001, "CHLEB", Text("2.000"), Text("2.50"), 2, Text("10.00")};
  const I_ItemArgs butter{1, 1002, "MAS\x9CO", Text("4.99")};
  const I_DiscountArgs off{1, Text("0.49")};
  ASSERT_EQ(I_TRSLNE(&bread), 0);
  ASSERT_EQ(I_S_TRSITEM(&butter), 0);
  ASSERT_EQ(I_S_TRSDSC(&off), 0);

  const I_EndArgs short_{
      Text("9.00"), 1, {Text("5.00"), Text("0"), Text("0"), Text("0"), Text("0")}};
  EXPECT_EQ(I_TRSEND(&short_), PARAGON_ERR_DEVICE) << "payment short of the total";
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("*e", vprinter::second_err::kPayment));
  const I_EndArgs end{Text("9.00"), 1, {Text("10.00"), Text("0"), Text("0"), Text("0"), Text("0")}};
  ASSERT_EQ(I_TRSEND(&end), 0);

  I_TotalsRecord totals{};
  ASSERT_EQ(I_GETTOT(1, &totals), 0);
  // 4.50 and 4.99 less 0.49 shared in proportion (0.23 and 0.25, the grosz left over on A).
  EXPECT_EQ(std::vector<std::string>(totals.totals, totals.totals + 3),
            (std::vector<std::string>{"4.26", "4.74", "0.00"}));
  I_StatusRecord status{};
  ASSERT_EQ(I_GETSTS(&status), 0);
  EXPECT_STREQ(status.texts[0], "JAN");
  EXPECT_EQ(status.bytes[1], 0) << "no transaction open";
  EXPECT_EQ(int32_t{status.numbers[0]}, 1) << "transactions";
  EXPECT_EQ(int32_t{status.numbers[2]}, 2) << "lines sold";
  EXPECT_EQ(int32_t{status.numbers[5]}, 900) << "cash in the drawer";

  const std::string paper = device.paper().text();
  for (const char* text : {"STOLIK 4", "CHLEB", "2 x 2.50", "4.50 A", "MASŁO", "Rabat", "-0.49",
                           "SUMA", "9.00", "Reszta", "1.00"}) {
    EXPECT_TRUE(Has(paper, text)) << text << " not in:\n" << paper;
  }

  // Cancelling: the next transaction leaves no trace in the totals.
  ASSERT_EQ(I_TRSHDR(&header), 0);
  ASSERT_EQ(I_S_TRSITEM(&butter), 0);
  ASSERT_EQ(p_I_TRSEXIT(), 0);
  ASSERT_EQ(I_GETTOT(0, &totals), 0);
  EXPECT_STREQ(totals.totals[1], "474");
  EXPECT_EQ(device.state().cancelled, 1);
  ASSERT_EQ(I_LOGOUT(), 0);
  EXPECT_FALSE(device.state().op.has_value());
}

TEST_F(SecondDeviceTest, RecordStoreGivesBackWhatWasWritten) {
  const I_Record0Args article{{0, 1, 1001},
                              "CHLEB",
                              {Text("2.50"), Text("2.40")},
                              {0, 1, 2, 3},
                              {Text("10.000"), Text("1.000")}};
  const I_Record5Args cashier{
      {5, 0, 7}, {"JAN", "KOWALSKI"}, {Text("100.00"), Text("0")}, {1, 2, 3, 4, 5}};
  const I_Record6Args footer{{6, 0, 1}, "DZI\x91KUJEMY"};
  ASSERT_EQ(I_RECADD(&article), 0);
  ASSERT_EQ(p_I_RECADD(&cashier), 0);
  ASSERT_EQ(I_RECADD(&footer), 0);

  I_Record0 r0{};
  ASSERT_EQ(I_RECGET(0, 1001, &r0), 0);
  EXPECT_STREQ(r0.text, "CHLEB");
  EXPECT_STREQ(r0.amounts1[0], "250");
  EXPECT_STREQ(r0.amounts1[1], "240");
  EXPECT_EQ(std::vector<uint8_t>(r0.bytes, r0.bytes + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_STREQ(r0.amounts2[0], "10000");
  I_Record5 r5{};
  ASSERT_EQ(I_RECGET(5, 7, &r5), 0);
  EXPECT_STREQ(r5.texts[1], "KOWALSKI");
  EXPECT_STREQ(r5.amounts[0], "10000");
  EXPECT_EQ(r5.bytes[4], 5);
  I_Record6 r6{};
  ASSERT_EQ(p_I_RECGET(6, 1, &r6), 0);
  EXPECT_STREQ(r6.text, "DZI\x91KUJEMY");

  EXPECT_EQ(I_RECGET(6, 2, &r6), PARAGON_ERR_DEVICE);
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$r", vprinter::second_err::kNoRecord));
  I_StatusRecord status{};
  ASSERT_EQ(I_GETSTS(&status), 0);
  EXPECT_EQ(int32_t{status.numbers[3]}, 3) << "records stored";
}

TEST_F(SecondDeviceTest, EveryMessageKindArrivesThroughTheListenForm) {
  // Texts point into the reply storage: each record is read before the next message.
  struct Case {
    std::string code;
    std::vector<std::string> fields;
    uint8_t kind;
    std::function<void(void*)> check;
  } cases[] = {
      {"*H", {"3"}, I_MESSAGE_H, [](void* r) { EXPECT_EQ(static_cast<I_MessageH*>(r)->value, 3); }},
      {"*B",
       {"5901234123457"},
       I_MESSAGE_B,
       [](void* r) { EXPECT_STREQ(static_cast<I_MessageB*>(r)->text, "5901234123457"); }},
      {"*S",
       {"1", "0", "1001", "250", "1500"},
       I_MESSAGE_S,
       [](void* r) {
         const auto* sale = static_cast<I_MessageS*>(r);
         EXPECT_EQ(int32_t{sale->number}, 1001);
         EXPECT_STREQ(sale->amount, "2.50");
         EXPECT_STREQ(sale->quantity, "1.500");
       }},
      {"*C",
       {"1", "2000"},
       I_MESSAGE_C,
       [](void* r) { EXPECT_STREQ(static_cast<I_MessageC*>(r)->amount, "20.00"); }},
      {"*E",
       {"900", "100", "1", "1000", "0", "0", "0", "0"},
       I_MESSAGE_E,
       [](void* r) {
         const auto* end = static_cast<I_MessageE*>(r);
         EXPECT_STREQ(end->amounts[1], "1.00");
         EXPECT_STREQ(end->payments[0], "10.00");
       }},
      {"*X", {}, I_MESSAGE_X, [](void* r) { EXPECT_EQ(r, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DeviceSends(c.code, c.fields);
    uint8_t kind = 99;
    void* record = nullptr;
    ASSERT_EQ(I_Get_Message(1, &kind, &record), 0);
    EXPECT_EQ(kind, c.kind);
    c.check(record);
  }
  EXPECT_EQ(device.state().messagesSent, 6);
}

TEST_F(SecondDeviceTest, DamagedAnswersAreAskedForAgain) {
  const I_TextArgs jan{"JAN"};
  // Two answers with a wrong checksum: the library says NAK twice, the device sends it again.
  device.faults().badChecksums = 2;
  ASSERT_EQ(I_LOGIN(&jan), 0);
  EXPECT_EQ(device.counters().resent, 2u);
  EXPECT_TRUE(device.state().op.has_value());

  // A message trickling in with a stray byte in front is asked for again as well.
  device.faults().garbageFirstByte = 1;
  DeviceSends("*B", {"123"});
  uint8_t kind = 0;
  void* record = nullptr;
  ASSERT_EQ(I_Get_Message(0, &kind, &record), 0);
  EXPECT_STREQ(static_cast<I_MessageB*>(record)->text, "123");

  // Ten damaged answers in a row: -23 after the tenth NAK, and no command ran twice.
  wire.ClearWritten();
  device.faults().badChecksums = 10;
  EXPECT_EQ(I_LOGOUT(), PARAGON_ERR_ATTEMPTS);
  EXPECT_EQ(std::count(wire.written.begin(), wire.written.end(), '\x15'), 10);
  EXPECT_EQ(device.counters().frames, 2u);

  // The device stays usable: its next answer comes whole.
  device.faults().Clear();
  const I_TextArgs header{"X"};
  EXPECT_EQ(I_TRSHDR(&header), PARAGON_ERR_DEVICE);
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("*t", vprinter::second_err::kNoOperator))
      << "the logout was carried out once";
}

TEST_F(SecondDeviceTest, SilenceAsksTheDialogAndGarbageEndsInTenAttempts) {
  const I_TextArgs jan{"JAN"};
  device.faults().silentFrames = 1;
  Dialog::answers = {7};  // send the frame again
  ASSERT_EQ(I_LOGIN(&jan), 0);
  EXPECT_EQ(Dialog::asked, 1);

  device.faults().garbageFirstByte = 11;
  EXPECT_EQ(I_LOGOUT(), PARAGON_ERR_ATTEMPTS);
}

}  // namespace
}  // namespace paragon::e2e
