// Indirection between the library and the backend in force: the native one unless a test
// installed a fake.
#include "platform/native.h"
#include "platform/platform.h"

namespace paragon::platform {
namespace {
LineFactory* g_lineFactory = nullptr;
Clock* g_clock = nullptr;
}  // namespace

void SetLineFactory(LineFactory* factory) {
  g_lineFactory = factory;
}
void SetClock(Clock* clock) {
  g_clock = clock;
}

std::unique_ptr<SerialLine> OpenSerialLine(const char* name) {
  return g_lineFactory ? g_lineFactory->Open(name) : native::OpenSerialLine(name);
}
uint32_t TickMs() {
  return g_clock ? g_clock->TickMs() : native::TickMs();
}
void SleepMs(uint32_t ms) {
  g_clock ? g_clock->SleepMs(ms) : native::SleepMs(ms);
}

}  // namespace paragon::platform
