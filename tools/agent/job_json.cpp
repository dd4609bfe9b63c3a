#include "job_json.h"

#include "decimal.h"
#include "receipt.h"

namespace paragon::agent {

namespace {

// A receipt's texts as the paper shows them, after the conversion to the printer's characters,
// and its total, from one reading of the request.
void ReceiptFields(const nlohmann::ordered_json& request, nlohmann::ordered_json& out) {
  try {
    const tools::Receipt receipt = tools::ParseReceipt(request.at("receipt").dump());
    out["amount"] = tools::FormatDecimal(tools::Due(receipt), 2);  // what the customer pays
    nlohmann::ordered_json names = {{"lines", nlohmann::ordered_json::array()},
                                    {"payments", nlohmann::ordered_json::array()}};
    for (const tools::SaleLine& line : receipt.lines)
      names["lines"].push_back(line.printed.printed);
    for (const tools::Payment& p : receipt.payments) names["payments"].push_back(p.printed.printed);
    // The end's texts only where the receipt has them, so a plain receipt's names stay as they
    // were.
    for (const tools::ReceiptText& line : receipt.footer)
      names["footer"].push_back(line.printed.printed);
    if (receipt.cashier) {
      names["cashier"] = {{"number", receipt.cashier->first.printed.printed},
                          {"name", receipt.cashier->second.printed.printed}};
    }
    for (const tools::Deposit& d : receipt.deposits) {
      names["deposits"].push_back(
          {{"number", d.number.printed.printed}, {"quantity", d.quantity.printed.printed}});
    }
    if (!receipt.code.given.empty()) names["code"] = receipt.code.printed.printed;
    out["printed_names"] = names;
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
                                {"created", job.created}, {"updated", job.updated}};
  // Stored by the agent itself, so it parses; the client's own request, as it was queued.
  out["request"] = nlohmann::ordered_json::parse(job.body);
  out["result"] =
      job.result.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(job.result);
  if (job.state == JobState::kHeld) out["held_reason"] = HeldReasonName(job.heldReason);
  if (job.kind == "receipt") {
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
