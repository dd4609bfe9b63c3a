// Raw protocol bytes for the device model: request frames as the library builds them, and the
// answers taken apart as the library reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame_bytes.h"
#include "vprinter/device.h"

namespace vprinter::testing {

inline uint8_t Sum(std::string_view body) {
  return paragon::testing::FrameSum(body);
}

// ESC 'P' body [checksum digits] ESC '\'.
inline std::string Frame(std::string_view body, bool checksum = true) {
  return paragon::testing::FrameBytes(body, checksum);
}

inline std::string Bytes(const std::vector<Emission>& emissions) {
  std::string out;
  for (const Emission& e : emissions) out += e.bytes;
  return out;
}

// A data reply taken apart: the leading number, the code and the fields, each ended by ';', '/',
// CR or 0xFF, the last one possibly by the frame's end.
struct DataReply {
  int lead = -1;
  std::string code;
  std::vector<std::string> fields;
  bool checksumOk = false;
};

inline DataReply ParseReply(const std::string& frame, bool withChecksum) {
  DataReply r;
  if (frame.size() < 4 || frame.compare(0, 2, "\x1BP") != 0 ||
      frame.compare(frame.size() - 2, 2, "\x1B\\") != 0) {
    ADD_FAILURE() << "not a frame: " << frame;
    return r;
  }
  std::string body = frame.substr(2, frame.size() - 4);
  if (withChecksum) {
    const std::string digits = body.substr(body.size() - 2);
    body.resize(body.size() - 2);
    r.checksumOk = std::strtol(digits.c_str(), nullptr, 16) == Sum(body);
  }
  size_t pos = 0;
  while (pos < 3 && pos < body.size() && isdigit(static_cast<unsigned char>(body[pos]))) ++pos;
  r.lead = std::atoi(body.substr(0, pos).c_str());
  r.code = body.substr(pos, 2);
  std::string field;
  for (char c : body.substr(pos + 2)) {
    if (c == ';' || c == '/' || c == '\r' || c == '\xFF') {
      r.fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) r.fields.push_back(field);
  return r;
}

// Sale line as the newer library sends it (with the zero discount field).
inline std::string SaleLine(int no, const std::string& name, const std::string& qty, char letter,
                            const std::string& price, const std::string& gross) {
  return std::to_string(no) + ";0$l" + name + "\r" + qty + "\r" + letter + "/" + price + "/" +
         gross + "/0/";
}

// Short accept: payment and total.
inline std::string Accept(const std::string& payment, const std::string& total) {
  return "1;0$e001\r" + payment + "/" + total + "/";
}

class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(Generation generation = Generation::kNew) : device(Options(generation), 0) {}
  static DeviceOptions Options(Generation generation) {
    DeviceOptions o;
    o.generation = generation;
    return o;
  }

  std::string Send(std::string_view raw) {
    last = device.Receive(raw, now);
    return Bytes(last);
  }
  // A command sent with a request checksum (flags 0x05).
  std::string Cmd(std::string_view body) { return Send(Frame(body, true)); }
  // A request sent without one (flags 0x04 and 0x06).
  std::string Ask(std::string_view body) { return Send(Frame(body, false)); }
  uint8_t Enq() {
    const std::string s = Send("\x05");
    EXPECT_EQ(s.size(), 1u);
    return s.empty() ? 0 : uint8_t(s[0]);
  }
  // The printer's last error number, as "#n" tells it.
  int LastError() {
    const DataReply r = ParseReply(Ask("0#n"), false);
    return r.fields.size() == 1 ? std::atoi(r.fields[0].c_str()) : -1;
  }
  static std::string Confirm(const std::string& code, int number = 0) {
    return Frame(std::to_string(number) + "#Z" + code, false);
  }

  Device device;
  PrinterState& s = device.state();
  std::vector<Emission> last;
  uint64_t now = 1000;
};

}  // namespace vprinter::testing
