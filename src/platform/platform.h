// The only interface between the library and the operating system. Shaped by what the serial
// port, the traffic log and the protocol engine need, not by any one OS. Backends: posix/,
// win32/ (native) and fake/ (tests: a scripted line with a virtual clock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace paragon::platform {

// Read time-outs in the form the port uses, with the meaning of the Win32 COMMTIMEOUTS read
// members: a read of n bytes returns when n bytes arrived, when `interval` ms passed between two
// bytes (0: no interval limit), or when multiplier * n + constant ms passed in total (both 0: no
// total limit).
struct ReadTimeouts {
  uint32_t interval = 0;
  uint32_t multiplier = 0;
  uint32_t constant = 0;
};

enum class Purge { kInput, kAll };

// One open serial line. Each call corresponds to one driver request; false means the driver
// refused it.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // 8 data bits, no parity, one stop bit, output XON/XOFF, at `baud`.
  virtual bool ApplySettings(uint32_t baud) = 0;
  virtual bool SetReadTimeouts(const ReadTimeouts& timeouts) = 0;
  // Asks to be told about received characters (the only line event the port watches).
  virtual bool WatchReceivedChars() = 0;
  virtual void Purge(Purge what) = 0;
  // The driver's maximum receive queue; 0 where the driver has none to report.
  virtual bool MaxReceiveQueue(uint32_t* bytes) = 0;
  virtual bool SetQueueSizes(uint32_t input, uint32_t output) = 0;
  // Reads up to `count` bytes under the current time-outs.
  virtual bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) = 0;
  // Writes the whole block, waiting until it is done.
  virtual bool Write(const uint8_t* data, uint32_t count, uint32_t* written) = 0;
};

class LineFactory {
 public:
  virtual ~LineFactory() = default;
  // Null when the name cannot be opened.
  virtual std::unique_ptr<SerialLine> Open(const char* name) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t TickMs() = 0;  // wraps like GetTickCount
  virtual void SleepMs(uint32_t ms) = 0;
};

// The native backends; tests install fakes. Passing null restores the native one.
void SetLineFactory(LineFactory* factory);
void SetClock(Clock* clock);
std::unique_ptr<SerialLine> OpenSerialLine(const char* name);
uint32_t TickMs();
void SleepMs(uint32_t ms);

struct LocalTime {
  int year, month, day, hour, minute, second, milliseconds, dayOfWeek;
};
LocalTime GetLocalTime();

// A file written byte for byte (the traffic log). Opening empties an existing file.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // True only when every byte was written.
  virtual bool Write(const void* data, size_t count) = 0;
};
std::unique_ptr<OutputFile> CreateOutputFile(const char* path);

// The live-log channel: a client of the viewer's mailslot. Null when no viewer listens.
class LiveLogClient {
 public:
  virtual ~LiveLogClient() = default;
  // One message. False when the viewer is gone (it stopped, or a new one took the channel's
  // name): this client will reach nobody again. A message the viewer had no room for is lost
  // and counts as sent.
  virtual bool Send(const void* data, size_t count) = 0;
};
std::unique_ptr<LiveLogClient> ConnectLiveLog();
// Where the live-log channel lives on this system (for viewers and tests).
std::string LiveLogAddress();

// Dialog answers, as the Win32 message box returns them.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
// Yes/No/Cancel question with the question icon; texts are CP1250.
int AskYesNoCancel(const char* caption, const char* text);
// Error box with a single OK button; 0 when it cannot be shown.
int ShowError(const char* caption, const char* text);

// Whether the environment variable `name` is set to "1": the few switches a caller sets before
// the library is loaded.
bool EnvironmentSwitchOn(const char* name);

// Memory probes: whether `count` bytes at `address` can be read, or written, by this process,
// without a fault and without changing them. No signal handler is involved.
bool CanRead(const void* address, size_t count);
bool CanWrite(void* address, size_t count);

}  // namespace paragon::platform
