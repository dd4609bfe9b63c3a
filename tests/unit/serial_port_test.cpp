/*
 * Runs the serial port layer against a simulated line whose clock and driver the test controls, so
 * durations can be compared exactly. The exported Port_ functions and their p_ twins act on the
 * one port held by Lib(), which the tests also read and write directly. Setting a flag in
 * wire.faults makes a chosen driver step fail, and the test then checks both the result code and
 * the state left behind. A port has to be closed before it can be opened again.
 */
#include <gtest/gtest.h>

#include "port_fixture.h"

namespace paragon::testing {
namespace {

TEST_F(WireTest, OpenAppliesLineSettingsAndStandardTimeouts) {
  ASSERT_EQ(Port_Open("COM3", 19200), 0);
  EXPECT_EQ(wire.openedName, "COM3");
  EXPECT_EQ(wire.baud, 19200u);
  EXPECT_EQ(wire.timeouts.interval, 20u);
  EXPECT_EQ(wire.timeouts.multiplier, 20u);
  EXPECT_EQ(wire.timeouts.constant, 20u);
  EXPECT_EQ(wire.purgeAllCount, 1);
  EXPECT_EQ(wire.outputQueue, 0u);
  EXPECT_TRUE(Lib().link.port.IsOpen());
  EXPECT_NE(Lib().link.port.TxBuffer(), nullptr);
  EXPECT_NE(Lib().link.port.RxBuffer(), nullptr);
}

// A reported 0 means the driver names no maximum, so the cap of 1024 is used. Otherwise the
// smaller value wins: 4096 gives 1024, 512 gives 512.
TEST_F(WireTest, InputQueueIsTheDriverMaximumCappedAt1024) {
  for (auto [reported, expected] :
       {std::pair{0u, 1024u}, {4096u, 1024u}, {512u, 512u}, {1024u, 1024u}}) {
    wire.reportedMaxRxQueue = reported;
    ASSERT_EQ(Port_Open("COM1", 9600), 0);
    EXPECT_EQ(wire.inputQueue, expected) << "reported " << reported;
    // Without this close, the next round's open would be refused.
    ASSERT_EQ(Port_Close(), 0);
  }
}

// A failure to open gives -4. Every later step gives -9 and must also release the handle that is
// already open.
TEST_F(WireTest, FailedOpenLeavesThePortClosedAndReopenable) {
  struct Case {
    const char* what;
    // The pointer to member lets one loop switch each fault on and off by name.
    bool fake::Faults::*fault;
    int expected;
  } cases[] = {
      {"open", &fake::Faults::open, -4},
      {"settings", &fake::Faults::settings, -9},
      {"timeouts", &fake::Faults::timeouts, -9},
      {"event mask", &fake::Faults::watch, -9},
      {"properties", &fake::Faults::properties, -9},
      {"queue sizes", &fake::Faults::queueSizes, -9},
  };
  for (const Case& c : cases) {
    wire.faults.*c.fault = true;
    EXPECT_EQ(Port_Open("COM1", 9600), c.expected) << c.what;
    EXPECT_FALSE(Lib().link.port.IsOpen()) << c.what;
    EXPECT_FALSE(wire.isOpen) << c.what << ": the handle must be closed";
    EXPECT_EQ(Lib().link.port.TxBuffer(), nullptr) << c.what;
    wire.faults.*c.fault = false;
    // Opening again with the fault gone shows that the failed attempt left nothing behind, since a
    // port still marked open would answer -1.
    ASSERT_EQ(Port_Open("COM1", 9600), 0) << c.what;
    ASSERT_EQ(Port_Close(), 0);
  }
  EXPECT_EQ(Port_Open(nullptr, 9600), -1);
}

TEST_F(OpenPortTest, SecondOpenIsRefusedAndTheOpenPortKeepsWorking) {
  uint8_t* tx = port().TxBuffer();
  EXPECT_EQ(Port_Open("COM2", 9600), -1);
  // The same buffer address shows that the refused call did not reallocate anything.
  EXPECT_EQ(port().TxBuffer(), tx);
  EXPECT_EQ(Send_BEL(), 0);
  EXPECT_EQ(wire.written, "\x07");
}

TEST_F(OpenPortTest, CloseTwiceAndSpeedChanges) {
  EXPECT_EQ(Port_SetBaudRate(4800), 0);
  EXPECT_EQ(wire.baud, 4800u);
  wire.faults.settings = true;
  // A failed speed change is reported but does not close the port.
  EXPECT_EQ(p_Port_SetBaudRate(2400), -1);
  EXPECT_TRUE(port().IsOpen());
  wire.faults.settings = false;
  EXPECT_EQ(Port_Close(), 0);
  EXPECT_EQ(p_Port_Close(), -1);
  EXPECT_EQ(Port_SetBaudRate(9600), -1);
}

TEST_F(OpenPortTest, ReadByteWaitsItsLimitThenRestoresStandardTimeouts) {
  uint8_t byte = 0;
  const uint64_t start = wire.Now();
  // With no byte on the line the call waits out its whole limit and returns -20.
  EXPECT_EQ(port().ReadByte(1000, &byte), -20);
  EXPECT_EQ(wire.Now() - start, 1000u);
  EXPECT_EQ(wire.timeouts.constant, 20u);
  EXPECT_EQ(wire.timeouts.interval, 20u);

  wire.Deliver("\x64", 300);
  EXPECT_EQ(port().ReadByte(1000, &byte), 0);
  EXPECT_EQ(byte, 0x64);
  wire.Deliver("\x65");
  EXPECT_EQ(port().ReadByte(1000, nullptr), 0) << "the byte may be discarded";

  // A following plain read runs under the standard 20 ms time-outs again: 20 + 20 * 4 ms.
  uint8_t buf[4];
  // The 99 shows that Read stores the count even when nothing came. Getting no bytes is a success
  // with count 0, not an error.
  uint32_t got = 99;
  EXPECT_EQ(port().Read(4, &got, buf), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(wire.lastReadMs, 100u);
}

TEST_F(OpenPortTest, ReadByteFailures) {
  uint8_t byte;
  // ReadByte sets the time-outs twice, before and after its read. The number selects which of the
  // two calls fails.
  wire.faults.failTimeoutsCall = 1;  // applying the temporary time-outs
  EXPECT_EQ(port().ReadByte(50, &byte), -9);
  wire.faults.failTimeoutsCall = 2;  // restoring the standard ones
  wire.Deliver("A");
  // The byte did arrive, yet the result is -9, because the standard time-outs could not be
  // restored.
  EXPECT_EQ(port().ReadByte(50, &byte), -9);
  wire.faults.read = true;
  EXPECT_EQ(port().ReadByte(50, &byte), -6);
  wire.faults.read = false;
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(port().ReadByte(50, &byte), -9);
}

TEST_F(OpenPortTest, ReadEndsOnIntervalBetweenBytes) {
  // Nine bytes come 1 ms apart starting at 5 ms, so the last is there at 13 ms and the read ends
  // at 33 ms. It does not wait for the 16 bytes it asked for.
  wire.Deliver("123456789", 5, 1);
  uint8_t buf[16];
  uint32_t got = 0;
  const uint64_t start = wire.Now();
  EXPECT_EQ(port().Read(16, &got, buf), 0);
  EXPECT_EQ(got, 9u);
  EXPECT_EQ(wire.Now() - start, 5u + 8u + 20u) << "returns 20 ms after the last byte";
  EXPECT_EQ(port().Read(16, nullptr, buf), -1);
  wire.faults.read = true;
  EXPECT_EQ(port().Read(16, &got, buf), -6);
}

TEST_F(OpenPortTest, WriteFailures) {
  const uint8_t data[] = {1, 2, 3};
  // Two of the three bytes go out. A partial write counts as a failure, with the same -8 as a
  // write that fails outright.
  wire.faults.shortWriteBy = 1;
  EXPECT_EQ(port().Write(3, data), -8);
  wire.faults.shortWriteBy = 0;
  wire.faults.write = true;
  EXPECT_EQ(port().Write(3, data), -8);
  EXPECT_EQ(port().Write(3, nullptr), -1);
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(port().Write(3, data), -1);
}

TEST_F(WireTest, NoOpFunctionsLeaveThePortAlone) {
  for (bool open : {false, true}) {
    if (open) {
      ASSERT_EQ(Port_Open("COM1", 9600), 0);
    }
    // The count is taken after opening, because Port_Open itself purges once.
    const int purges = wire.purgeInputCount + wire.purgeAllCount;
    EXPECT_EQ(DfClearInBuff(), 0);
    EXPECT_EQ(DfClearOutBuff(), 0);
    EXPECT_EQ(DfSetRTimeouts(1, 2), 0);
    EXPECT_EQ(wire.purgeInputCount + wire.purgeAllCount, purges);
    EXPECT_EQ(Lib().link.port.IsOpen(), open);
  }
  // The last round left the port open, so this call closes it. The second call finds it closed and
  // still returns 1.
  EXPECT_EQ(DfDisconnect(), 1);
  EXPECT_FALSE(Lib().link.port.IsOpen());
  EXPECT_EQ(DfDisconnect(), 1);
}

}  // namespace
}  // namespace paragon::testing
