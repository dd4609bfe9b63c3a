#include "job_json.h"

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
  } catch (const std::exception&) {
    return nullptr;  // stored by an earlier version and no longer printable as it is
  }
  return names;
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
