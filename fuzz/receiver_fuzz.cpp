// Any bytes from the line, in any timing, into the response receiver, the splitter and the reply
// decoder, in both framings and the listening form. Besides what the sanitizers catch (nothing
// read or written outside the receive buffer and the output record), every reception must keep
// the receiver's promises, checked here with __builtin_trap so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "platform/fake/wire.h"

namespace {

int PARAGON_CDECL GiveUp() {
  return 2;
}

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

bool OneOf(int result, std::initializer_list<int> documented) {
  for (int r : documented) {
    if (r == result) return true;
  }
  return false;
}

// The separator that ended a field of `fieldClass`, in the framing in use.
bool EndsWith(uint8_t separator, uint8_t fieldClass, bool alternate) {
  static constexpr uint8_t kStandard[] = {';', 0, '/', 0, 0, 0, '\r', 0, 0xFF, 0, 0x1B};
  static constexpr uint8_t kAlternate[] = {0xFE, 0, '\t', 0, 0, 0, '\n', 0, 0xFF};
  if (alternate) return fieldClass < sizeof kAlternate && kAlternate[fieldClass] == separator;
  return fieldClass < sizeof kStandard && kStandard[fieldClass] == separator && separator != 0;
}

// The fields lie inside the receive buffer, each one the bytes of the data up to a separator of
// the framing that matches its class, one after another, together covering the data.
void CheckFields(const paragon::ResponseFrame& response, const uint8_t* rx, bool alternate) {
  const uint8_t* data = response.Data();
  const uint32_t length = response.DataLength();
  const uint8_t* rxEnd = rx + paragon::SerialPort::kRxBufferSize;
  Require(data >= rx && data <= rxEnd && length <= uint32_t(rxEnd - data));
  Require(std::strlen(response.ReplyCode()) <= 2);
  uint32_t at = 0;
  for (uint32_t i = 0; i < response.FieldCount(); ++i) {
    Require(at < length);  // no field starts past the data
    const char* text = response.FieldText(i);
    const size_t n = std::strlen(text);
    Require(data + at + n < rxEnd);
    Require(std::memcmp(text, data + at, n) == 0);
    Require(EndsWith(data[at + n], response.FieldClass(i), alternate));
    at += uint32_t(n) + 1;
  }
  Require(at >= length);  // the fields add up to the data
}

size_t StoredBytes(uint8_t type) {
  switch (type & 0x0F) {
    case 0:
      return 1;
    case 2:
      return 4;
    case 4:
    case 6:
    case 8:
      return sizeof(void*);
    default:
      return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static constexpr uint8_t kFlags[] = {0x04, 0x05, 0x06, 0x07, 0x84, 0x86, 0x87, 0xC6, 0xC7};
  const uint8_t flags = kFlags[data[0] % sizeof kFlags];
  const bool replyExpected = data[0] & 0x80;
  const bool alternate = flags & 0x80;
  const uint32_t spacingMs = data[1] % 64;
  paragon::fake::Wire wire;
  SetTimeoutDialogFunc(GiveUp);
  if (Port_Open("COM1", 9600) != 0) return 0;
  wire.Deliver(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), 0, spacingMs);

  paragon::ResponseFrame& response = paragon::Lib().link.response;
  const uint8_t* rx = paragon::Lib().link.port.RxBuffer();
  const int received = response.Receive(flags, replyExpected, 1000);
  Require(OneOf(received,
                {PARAGON_OK, PARAGON_ERR_NO_ANSWER, PARAGON_ERR_INCOMPLETE, PARAGON_ERR_ATTEMPTS,
                 PARAGON_ERR_CHECKSUM, PARAGON_ERR_DEVICE, PARAGON_ERR_UNEXPECTED_DATA,
                 PARAGON_ERR_NOT_CONFIRMED, PARAGON_ERR_OVERFLOW, PARAGON_ERR_BAD_START,
                 PARAGON_ERR_NO_LEADING_NUMBER, PARAGON_ERR_CHECKSUM_DIGITS, PARAM_ERR_FORMAT}));
  if (received == PARAGON_OK && replyExpected && response.ReplyCode()[0] != '\0') {
    CheckFields(response, rx, alternate);
    // Describe the reply with arbitrary type bytes taken from the input; the output record is
    // exactly as large as they say, so a write past it is caught.
    const uint32_t count = response.FieldCount();
    std::vector<uint8_t> types(count);
    size_t outBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
      types[i] = data[i % size];
      outBytes += StoredBytes(types[i]);
    }
    std::vector<uint8_t> out(outBytes + 1);
    const paragon::ReplyDescription description{types.data(), count, out.data() + 1};
    const int decoded = response.Decode(flags, &description);
    Require(OneOf(decoded, {PARAGON_OK, PARAGON_ERR_REPLY_NUMBER, PARAM_ERR_FORMAT}));
  }
  (void)Port_Close();
  return 0;
}
