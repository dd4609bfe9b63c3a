// What a result of the library means, in words for the user: the printer's own Polish text
// (from the library's table) where the printer refused, else the library's meaning of the code.
#pragma once

#include <paragon/paragon.h>

#include <string>

namespace paragon::tools {

// UTF-8. deviceError is GetDeviceError as it was right after the failure.
std::string DescribeResult(ResultCode result, int32_t deviceError);

}  // namespace paragon::tools
