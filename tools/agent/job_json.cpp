#include "job_json.h"

#include <numeric>

#include "decimal.h"
#include "receipt.h"

namespace paragon::agent {

namespace {

// The texts as the paper shows them, after the conversion to the printer's characters.
nlohmann::ordered_json PrintedNames(const nlohmann::ordered_json& request) {
  nlohmann::ordered_json names = {{"lines", nlohmann::ordered_json::array()},
                                  {"payments", nlohmann::ordered_json::array()}};
  try {
    const tools::Receipt receipt = tools::ParseReceipt(request.at("receipt").dump());
    for (const tools::SaleLine& line : receipt.lines)
      names["lines"].push_back(line.printed.printed);
    for (const tools::Payment& p : receipt.payments) names["payments"].push_back(p.printed.printed);
  } catch (const std::exception&) {
    return nullptr;  // stored by an earlier version and no longer printable as it is
  }
  return names;
}

// What the job moves, in PLN: a receipt's total, a cash movement's amount, the day's total of a
// daily report once printed; null where nothing tells it.
nlohmann::ordered_json Amount(const std::string& kind, const nlohmann::ordered_json& request,
                              const nlohmann::ordered_json& result) {
  if (kind == "receipt") {
    try {
      const std::vector<int64_t> totals =
          tools::TotalsByLetter(tools::ParseReceipt(request.at("receipt").dump()));
      return tools::FormatDecimal(std::accumulate(totals.begin(), totals.end(), int64_t{0}), 2);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  if (request.contains("amount")) return request["amount"];
  if (result.is_object() && result.contains("day_total")) return result["day_total"];
  return nullptr;
}

}  // namespace

nlohmann::ordered_json JobJson(const Job& job) {
  nlohmann::ordered_json out = {{"id", job.id},           {"client_id", job.clientId},
                                {"kind", job.kind},       {"state", StateName(job.state)},
                                {"message", job.message}, {"attempts", job.attempts},
                                {"created", job.created}, {"updated", job.updated}};
  // Stored by the agent itself, so it parses; the client's own request, as it was queued.
  out["request"] = nlohmann::ordered_json::parse(job.body);
  out["result"] =
      job.result.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(job.result);
  out["amount"] = Amount(job.kind, out["request"], out["result"]);
  if (job.state == JobState::kHeld) out["held_reason"] = HeldReasonName(job.heldReason);
  if (job.kind == "receipt") out["printed_names"] = PrintedNames(out["request"]);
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
