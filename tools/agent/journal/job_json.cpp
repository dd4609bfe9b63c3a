#include "agent/journal/job_json.h"

#include "receipt/decimal.h"
#include "receipt/job.h"
#include "receipt/receipt.h"
#include "receipt/receipt_json.h"

namespace paragon::agent {

namespace {

// A receipt's texts as the paper shows them, after the conversion to the printer's characters,
// and its total, from one reading of the request.
void ReceiptFields(const nlohmann::ordered_json& request, nlohmann::ordered_json& out) {
  try {
    const tools::Receipt receipt =
        tools::ReceiptFromJson(nlohmann::json::parse(request.at("receipt").dump()));
    out["amount"] = tools::FormatDecimal(tools::Due(receipt), 2);  // what the customer pays
    out["printed_names"] = tools::PrintedTexts(receipt);
  } catch (const std::exception&) {
    // Stored by an earlier version and no longer printable as it is.
    out["amount"] = nullptr;
    out["printed_names"] = nullptr;
  }
}

// What a report or a cash movement moves, in PLN: the cash movement's amount, the day's total of
// a daily report once printed; null where nothing tells it.
nlohmann::ordered_json Amount(const nlohmann::ordered_json& request,
                              const nlohmann::ordered_json& result) {
  if (request.contains("amount")) return request["amount"];
  if (result.is_object() && result.contains("day_total")) return result["day_total"];
  return nullptr;
}

}  // namespace

nlohmann::ordered_json JobJson(const Job& job) {
  nlohmann::ordered_json out = {{"id", job.id},           {"client_id", job.clientId},
                                {"kind", job.kind},       {"state", StateName(job.state)},
                                {"message", job.message}, {"attempts", job.attempts},
                                {"created", job.created}, {"updated", job.updated},
                                {"revision", job.revision}};
  // Stored by the agent itself, so it parses; the client's own request, as it was queued.
  out["request"] = nlohmann::ordered_json::parse(job.body);
  out["result"] =
      job.result.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(job.result);
  if (job.state == JobState::kHeld) out["held_reason"] = HeldReasonName(job.heldReason);
  // Stored by the agent itself from the engine's error, so it parses.
  if (!job.error.empty()) out["error"] = nlohmann::ordered_json::parse(job.error);
  if (tools::KindNamed(job.kind) == tools::JobKind::kReceipt) {
    ReceiptFields(out["request"], out);
  } else {
    out["amount"] = Amount(out["request"], out["result"]);
  }
  if (job.counterBefore) {
    // An attempt whose outcome is not settled; an outdated snapshot can no longer settle it.
    out["snapshot"] = {{"receipt_counter", *job.counterBefore}, {"outdated", job.snapshotOutdated}};
  }
  return out;
}

std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace paragon::agent
