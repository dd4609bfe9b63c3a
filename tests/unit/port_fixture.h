// A port opened on the fake wire; each test starts from a closed port with logging off.
#pragma once

#include <gtest/gtest.h>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "platform/fake/wire.h"

namespace paragon::testing {

class WireTest : public ::testing::Test {
 protected:
  void TearDown() override {
    (void)Port_Close();
    (void)Port_LoggingStop();
  }
  fake::Wire wire;
};

class OpenPortTest : public WireTest {
 protected:
  void SetUp() override { ASSERT_EQ(Port_Open("COM1", 9600), 0); }
  SerialPort& port() { return Lib().link.port; }
};

}  // namespace paragon::testing
