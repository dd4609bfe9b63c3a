// What a result of the library means, in words for the user: the printer's own Polish text
// (from the library's table) where the printer refused, else the library's meaning of the code.
#pragma once

#include <paragon/paragon.h>

#include <string>

#include "errors/error.h"

namespace paragon::tools {

// A call the printer or the library refused, in words for the user, with the library's result
// where one caused it (PARAGON_OK otherwise), so that a tool can tell the kinds apart.
class Failure : public Error {
 public:
  explicit Failure(const std::string& what, ResultCode result = PARAGON_OK)
      : Error(what), result_(result) {}
  ResultCode result() const { return result_; }

 private:
  ResultCode result_;
};

// Throws a Failure "what: meaning" when result is not PARAGON_OK (GetDeviceError read now).
void Check(ResultCode result, const std::string& what);

// UTF-8. deviceError is GetDeviceError as it was right after the failure.
std::string DescribeResult(ResultCode result, int32_t deviceError);

}  // namespace paragon::tools
