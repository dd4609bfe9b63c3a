// Serial line on the Win32 communications API, one call per request of the port.
#include <windows.h>

#include "platform/device_name.h"
#include "platform/native.h"

namespace paragon::platform::native {
namespace {

// 8N1 with output XON/XOFF only; every member not named here stays zero (no input flow control,
// no hardware handshake, DTR and RTS disabled, no error or null-byte handling).
DCB LineSettings(uint32_t baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = baud;
  dcb.fBinary = 1;
  dcb.fOutX = 1;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

class Win32Line final : public SerialLine {
 public:
  explicit Win32Line(HANDLE handle) : handle_(handle) {}
  ~Win32Line() override { ::CloseHandle(handle_); }

  bool ApplySettings(uint32_t baud) override {
    DCB dcb = LineSettings(baud);
    return ::SetCommState(handle_, &dcb);
  }

  bool SetReadTimeouts(const ReadTimeouts& timeouts) override {
    COMMTIMEOUTS t{};  // write members 0: writes wait until done
    t.ReadIntervalTimeout = timeouts.interval;
    t.ReadTotalTimeoutMultiplier = timeouts.multiplier;
    t.ReadTotalTimeoutConstant = timeouts.constant;
    return ::SetCommTimeouts(handle_, &t);
  }

  bool WatchReceivedChars() override { return ::SetCommMask(handle_, EV_RXCHAR); }

  void Purge(enum Purge what) override {
    const DWORD flags = what == Purge::kInput
                            ? PURGE_RXCLEAR
                            : PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    (void)::PurgeComm(handle_, flags);
  }

  bool MaxReceiveQueue(uint32_t* bytes) override {
    COMMPROP properties{};
    if (!::GetCommProperties(handle_, &properties)) return false;
    *bytes = properties.dwMaxRxQueue;
    return true;
  }

  bool SetQueueSizes(uint32_t input, uint32_t output) override {
    return ::SetupComm(handle_, input, output);
  }

  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    DWORD got = 0;
    const bool ok = ::ReadFile(handle_, buffer, count, &got, nullptr);
    *received = got;
    return ok;
  }

  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    DWORD put = 0;
    const bool ok = ::WriteFile(handle_, data, count, &put, nullptr);
    *written = put;
    return ok;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenSerialLine(const char* name) {
  // No sharing: the line is ours alone while it is open.
  HANDLE handle = ::CreateFileA(Win32DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Line>(handle);
}

}  // namespace paragon::platform::native
