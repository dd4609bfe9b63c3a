// Placeholder until the serializer lands: every setup is refused.
#include "protocol/request_frame.h"

namespace paragon {
int RequestFrame::Setup(uint8_t, const char*, uint32_t, const ParamDesc*, const void*) { return -1; }
int RequestFrame::Build(uint32_t, uint8_t*, uint32_t*) const { return -29; }
int RequestFrame::Send() { return -10; }
int PARAGON_CDECL AmountToText(const void*, char*) { return 0; }
}  // namespace paragon
