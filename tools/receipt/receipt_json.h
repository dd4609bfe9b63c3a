// A receipt from the JSON a point-of-sale program writes: parsed field by field, then checked
// (check.h), so that every front end takes the same receipts and refuses the same ones.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "receipt/receipt.h"

namespace paragon::tools {

// Parsed and checked against every limit that does not depend on the printer (check.h). Throws
// EngineError kInvalid naming the field ("lines[1].price").
Receipt ParseReceipt(std::string_view json);
Receipt ReceiptFromJson(const nlohmann::json& receipt);

}  // namespace paragon::tools
