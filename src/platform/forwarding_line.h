// A serial line that hands every call on to another line: the base of wrappers that watch or
// change only some calls (counting the traffic, injecting a fault), overriding just those.
#pragma once

#include <memory>
#include <utility>

#include "platform/platform.h"

namespace paragon::platform {

class ForwardingLine : public SerialLine {
 public:
  explicit ForwardingLine(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}
  bool ApplySettings(uint32_t baud) override { return line_->ApplySettings(baud); }
  bool SetReadTimeouts(const ReadTimeouts& timeouts) override {
    return line_->SetReadTimeouts(timeouts);
  }
  bool WatchReceivedChars() override { return line_->WatchReceivedChars(); }
  void Purge(platform::Purge what) override { line_->Purge(what); }
  bool MaxReceiveQueue(uint32_t* bytes) override { return line_->MaxReceiveQueue(bytes); }
  bool SetQueueSizes(uint32_t input, uint32_t output) override {
    return line_->SetQueueSizes(input, output);
  }
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    return line_->Read(buffer, count, received);
  }
  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    return line_->Write(data, count, written);
  }

 private:
  std::unique_ptr<SerialLine> line_;
};

}  // namespace paragon::platform
