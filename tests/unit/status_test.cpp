/*
 * Status queries and control bytes go over a fake line, `wire`, and the tests compare return
 * values, records and the bytes sent. An answer is queued with AnswerNextWrite before the call,
 * because the query's own write releases it. The QueryKind objects give the queries one shape, so
 * a single table can run them. Time is that of the fake clock, read with wire.Now().
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "port_fixture.h"

namespace paragon::testing {
namespace {

// Runs one of the four queries into a record viewed as its int32 fields.
struct QueryKind {
  const char* name;
  char sent;
  // Must match the record's size in int32 values: the table test allocates this many, and run()
  // writes through the cast pointer without being told a size.
  int fields;
  int (*run)(int32_t* fields);
};
const QueryKind kEnq{"GetStatus_CashRegister", 0x05, 4, [](int32_t* f) {
                       return GetStatus_CashRegister(reinterpret_cast<CashRegisterStatus*>(f));
                     }};
const QueryKind kEnqSecond{
    "I_GetStatus_CashRegister", 0x05, 5, [](int32_t* f) {
      return p_I_GetStatus_CashRegister(reinterpret_cast<I_CashRegisterStatus*>(f));
    }};
const QueryKind kDle{"GetStatus_Printer", 0x10, 3, [](int32_t* f) {
                       return p_GetStatus_Printer(reinterpret_cast<PrinterStatus*>(f));
                     }};
const QueryKind kDleSecond{"I_GetStatus_Printer", 0x10, 4, [](int32_t* f) {
                             return I_GetStatus_Printer(reinterpret_cast<I_PrinterStatus*>(f));
                           }};

using StatusTest = OpenPortTest;

TEST_F(StatusTest, AnswersAreAcceptedByPatternAndSplitIntoBits) {
  // Accepted bytes are split from the highest status bit down. 0x64 ends in binary 0100 and gives
  // {0, 1, 0, 0}; 0x74 has bit 4 set as well, which the first ENQ query refuses with -52 while the
  // second reports it as its leading 1.
  struct Case {
    const QueryKind& query;
    uint8_t answer;
    int result;
    std::vector<int32_t> fields;  // untouched fields stay at 7
  } cases[] = {
      {kEnq, 0x64, 0, {0, 1, 0, 0}},
      {kEnq, 0x6F, 0, {1, 1, 1, 1}},
      {kEnq, 0x74, -52, {7, 7, 7, 7}},
      {kEnq, 0x05, -52, {7, 7, 7, 7}},
      {kEnqSecond, 0x74, 0, {1, 0, 1, 0, 0}},
      {kEnqSecond, 0x80, -52, {7, 7, 7, 7, 7}},
      {kDle, 0x75, 0, {1, 0, 1}},
      {kDle, 0x78, -53, {7, 7, 7}},
      {kDle, 0x45, -53, {7, 7, 7}},
      {kDleSecond, 0x45, 0, {0, 1, 0, 1}},
      {kDleSecond, 0x75, -53, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    wire.ClearWritten();
    wire.AnswerNextWrite(std::string(1, char(c.answer)), 10);
    // No bit can give 7, so a refused answer that still wrote to the record would show.
    std::vector<int32_t> fields(size_t(c.query.fields), 7);
    EXPECT_EQ(c.query.run(fields.data()), c.result) << c.query.name << " " << int(c.answer);
    EXPECT_EQ(fields, c.fields) << c.query.name << " " << int(c.answer);
    EXPECT_EQ(wire.written, std::string(1, c.query.sent));
  }
}

TEST_F(StatusTest, SilenceGivesMinusTwentyAfterOneSecond) {
  CashRegisterStatus s{};
  const uint64_t start = wire.Now();
  EXPECT_EQ(GetStatus_CashRegister(&s), -20);
  EXPECT_EQ(wire.Now() - start, 1000u);
  EXPECT_EQ(DfENQ(), -1);
  EXPECT_EQ(DfDLE(), -1);
  EXPECT_EQ(DfLastCmdOk(), 0);
}

TEST_F(StatusTest, ConvenienceQueriesRebuildTheStatusByte) {
  wire.AnswerNextWrite("\x64");
  EXPECT_EQ(DfENQ(), 0x64);
  wire.AnswerNextWrite("\x77");
  EXPECT_EQ(DfDLE(), 0x77);
  // Bit 2 decides: it is set in 0x64 and clear in 0x60.
  wire.AnswerNextWrite("\x64");
  EXPECT_EQ(DfLastCmdOk(), 1);
  wire.AnswerNextWrite("\x60");
  EXPECT_EQ(DfLastCmdOk(), 0);
  wire.AnswerNextWrite("\x78");
  EXPECT_EQ(DfDLE(), -1);
}

TEST_F(StatusTest, ClosedPortOrNullRecordSendsNothing) {
  EXPECT_EQ(GetStatus_CashRegister(nullptr), -1);
  EXPECT_EQ(I_GetStatus_Printer(nullptr), -1);
  // The null checks come first, while the port is open, so their -1 cannot come from a closed
  // port.
  ASSERT_EQ(Port_Close(), 0);
  PrinterStatus s;
  EXPECT_EQ(GetStatus_Printer(&s), -1);
  EXPECT_EQ(Send_ACK(), -1);
  // These two return the same 1 and 0 on an open port, so it takes wire.written to show that
  // nothing was sent.
  EXPECT_EQ(DfBel(), 1);
  EXPECT_EQ(DfCAN(), 0);
  EXPECT_EQ(wire.written, "");
}

TEST_F(StatusTest, ControlBytesDiscardUnreadInputFirst) {
  wire.Deliver("stale");
  EXPECT_EQ(Send_ACK(), 0);
  EXPECT_EQ(p_Send_NACK(), 0);
  EXPECT_EQ(Send_BEL(), 0);
  EXPECT_EQ(p_Send_CAN(), 0);
  EXPECT_EQ(DfBel(), 1);
  EXPECT_EQ(DfCAN(), 0);
  EXPECT_EQ(wire.written, "\x06\x15\x07\x18\x07\x18");
  EXPECT_EQ(wire.PendingInbound(), 0u);
  wire.faults.write = true;
  EXPECT_EQ(Send_ACK(), -8);
}

// Windows keeps others out of the log file while it is open, so this one reads it only on POSIX.
#ifndef _WIN32
TEST_F(StatusTest, StandardQueriesWriteOutTheLogLineSecondFamilyLeavesItPending) {
  const std::string path = ::testing::TempDir() + "status_log.txt";
  ASSERT_EQ(Port_LoggingStart(path.c_str()), 0);
  auto log = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  wire.AnswerNextWrite("\x64");
  CashRegisterStatus s;
  ASSERT_EQ(GetStatus_CashRegister(&s), 0);
  // One byte leaves fifteen places of three characters empty, and three more spaces set off the
  // text: 45 + 3 = 48.
  EXPECT_EQ(log(), "\nWritten:\n05 " + std::string(48, ' ') + ".\n\nRead:\n64 " +
                       std::string(48, ' ') + "d\n");
  wire.AnswerNextWrite("\x41");
  I_PrinterStatus p;
  ASSERT_EQ(I_GetStatus_Printer(&p), 0);
  const std::string after = log();
  // Seven characters are the header with both its line feeds, so the log ends there and 0x41 has
  // not been written.
  EXPECT_EQ(after.substr(after.size() - 7), "\nRead:\n")
      << "the second-family answer is still pending";
  ASSERT_EQ(Port_LoggingStop(), 0);
  std::filesystem::remove(path);
}
#endif

TEST_F(StatusTest, DeviceErrorStartsAtZero) {
  EXPECT_EQ(GetDeviceError(), 0);
  EXPECT_EQ(p_GetDeviceError(), 0);
}

}  // namespace
}  // namespace paragon::testing
