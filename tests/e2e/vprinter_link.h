// The library's port connected to the virtual printer: on the fake wire (virtual clock, the
// device answers inside the library's write) or on a pseudo-terminal served by a thread of this
// process (real time, the POSIX backend). Both give the device through WithDevice, so a scenario
// can be written once for either line. On both, a port opened by number ("COM7", as the Df
// functions name ports) is the line to the device.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "paragon/paragon.h"
#include "platform/device_name.h"
#include "platform/fake/wire.h"
#include "platform/native.h"
#include "scripted_dialog.h"
#include "vprinter/device.h"
#include "vprinter/pty_server.h"
#include "vprinter/wire_peer.h"

namespace paragon::e2e {

using vprinter::Device;
using vprinter::Generation;

inline AmountArg Text(const char* text) {
  return {nullptr, text};
}

inline vprinter::DeviceOptions Options(Generation generation) {
  vprinter::DeviceOptions o;
  o.generation = generation;
  return o;
}

using Dialog = paragon::testing::ScriptedDialog;

class WireLink {
 public:
  static constexpr const char* kName = "fake wire";
  explicit WireLink(Generation generation = Generation::kNew)
      : device_(Options(generation), 0), peer_(device_) {
    wire_.Attach(&peer_);
    EXPECT_TRUE(Dialog::Install());
    opened_ = Port_Open("COM1", 9600);
  }
  ~WireLink() { (void)Port_Close(); }
  WireLink(const WireLink&) = delete;
  WireLink& operator=(const WireLink&) = delete;

  int opened() const { return opened_; }
  template <class F>
  auto WithDevice(F&& f) {
    return f(device_);
  }
  Device& device() { return device_; }
  fake::Wire& wire() { return wire_; }

 private:
  fake::Wire wire_;  // first: the device's clock starts at the wire's time 0
  Device device_;
  vprinter::WirePeer peer_;
  int opened_ = -1;
};

// Every "COMn" is the pseudo-terminal, opened by the POSIX backend like any other path.
class ComPortsToPty final : public platform::LineFactory {
 public:
  explicit ComPortsToPty(std::string path) : path_(std::move(path)) {
    platform::SetLineFactory(this);
  }
  ~ComPortsToPty() override { platform::SetLineFactory(nullptr); }
  ComPortsToPty(const ComPortsToPty&) = delete;
  ComPortsToPty& operator=(const ComPortsToPty&) = delete;

  std::unique_ptr<platform::SerialLine> Open(const char* name) override {
    return platform::native::OpenSerialLine(platform::ComPortNumber(name) ? path_.c_str() : name);
  }

 private:
  std::string path_;
};

class PtyLink {
 public:
  static constexpr const char* kName = "pseudo-terminal";
  explicit PtyLink(Generation generation = Generation::kNew)
      : device_(Options(generation), 0),
        server_(device_),
        comPorts_(server_.path()),
        serving_([this] { server_.Run(stop_); }) {
    EXPECT_TRUE(Dialog::Install());
    opened_ = Port_Open(server_.path().c_str(), 9600);
  }
  ~PtyLink() {
    (void)Port_Close();
    stop_ = true;
    serving_.join();
  }
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  int opened() const { return opened_; }
  const std::string& path() const { return server_.path(); }
  size_t Unsent() const { return server_.Unsent(); }
  // The server thread does not touch the device meanwhile.
  template <class F>
  auto WithDevice(F&& f) {
    return server_.WithDevice(std::forward<F>(f));
  }

 private:
  Device device_;
  vprinter::PtyServer server_;
  ComPortsToPty comPorts_;
  std::atomic<bool> stop_{false};
  std::thread serving_;
  int opened_ = -1;
};

// Typed tests run their scenario on both lines.
using Links = ::testing::Types<WireLink, PtyLink>;
class LinkNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::kName[0] == 'f' ? "FakeWire" : "Pty";
  }
};

// GetDeviceError's value for a refusal of `code` with `number`.
inline int32_t DeviceErrorOf(const char* code, int number) {
  return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                 uint32_t(number));
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace paragon::e2e
