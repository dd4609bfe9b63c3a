/*
 * Serves the agent's HTTP interface: the status page, the printer's status, the jobs and a stream
 * of events. Each request first passes the origin and token checks, then reaches a handler set up
 * in Routes. A new job is written to the journal, published as an event and handed over by waking
 * the worker; the answer does not wait for printing. Bind must succeed before Serve, which runs
 * until Stop. Errors go out as a JSON object with an "error" text.
 */
#include "server.h"

#include <cstdio>

#include "check.h"
#include "decimal.h"
#include "job_json.h"
#include "page.h"
#include "printer_text.h"
#include "receipt.h"
#include "security.h"

namespace paragon::agent {

namespace {

using Json = nlohmann::ordered_json;
using Request = httplib::Request;
using Response = httplib::Response;

void Reply(Response& res, int status, const Json& body) {
  res.status = status;
  // A message may quote what a client sent; whatever it holds, the answer stays valid JSON.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void Fail(Response& res, int status, const std::string& message) {
  Reply(res, status, Json{{"error", message}});
}

// The request's JSON object, or nothing with the answer already given.
std::optional<nlohmann::json> BodyObject(const Request& req, Response& res) {
  if (const size_t bad = tools::FirstInvalidUtf8(req.body); bad != std::string::npos) {
    Fail(res, 400, "the body is not UTF-8 (byte " + std::to_string(bad) + ")");
    return std::nullopt;
  }
  nlohmann::json body;
  try {
    // Throws on malformed text; caught here, the parser's message reaches the client with a 400
    // rather than a 500.
    body = nlohmann::json::parse(req.body);
  } catch (const nlohmann::json::parse_error& e) {
    Fail(res, 400, std::string("malformed JSON: ") + e.what());
    return std::nullopt;
  }
  if (!body.is_object()) {
    Fail(res, 400, "the body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

// A client's id for its job: the same id again is the same job.
std::optional<std::string> ClientId(const nlohmann::json& body, Response& res) {
  auto it = body.find("client_id");
  // The type is checked before the value is read as a string, since get would throw on a number.
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > 200) {
    Fail(res, 400, "\"client_id\": a string of 1 to 200 characters is required");
    return std::nullopt;
  }
  const std::string id = it->get<std::string>();
  for (char c : id) {
    // Without the cast, the bytes of a non-ASCII character would be negative where char is signed,
    // and be refused as control characters.
    if (uint8_t(c) < 0x20 || c == 0x7F) {
      Fail(res, 400, "\"client_id\": no control characters");
      return std::nullopt;
    }
  }
  return id;
}

// The same client id again is the same job only for the same request; compared as JSON values,
// so the order of the keys and the spelling of the JSON do not matter.
bool SameRequest(const Job& job, const std::string& kind, const Json& request) {
  // Both sides are parsed into the type that sorts its keys: {"a":1,"b":2} equals {"b":2,"a":1}.
  // The kind is compared first, so a daily report never matches a receipt.
  return job.kind == kind &&
         nlohmann::json::parse(job.body) == nlohmann::json::parse(request.dump());
}

int64_t JobId(const Request& req) {
  // The routes let through 1 to 18 digits, which always fit an int64_t, so stoll cannot overflow
  // here.
  return std::stoll(req.matches[1].str());
}

}  // namespace

Server::Server(ServerOptions options, Journal& journal, Worker& worker, Events& events)
    : options_(std::move(options)), journal_(journal), worker_(worker), events_(events) {
  http_.set_payload_max_length(options_.maxBody);
  http_.set_logger([](const Request& req, const Response& res) {
    // The path only: the token travels in a header, and no header is written down.
    std::fprintf(stderr, "paragond: %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
  });
  // Runs before any route. The order matters: a browser's preflight (OPTIONS) carries no token, so
  // it has to be answered before the token is checked. A request without an Origin header goes
  // straight on to the token.
  http_.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (!OriginAllowed(origin)) {
        Fail(res, 403, "this origin is not allowed");
        return httplib::Server::HandlerResponse::Handled;
      }
      // A page of an allowed origin may read the answers, and send the token in its header.
      res.set_header("Access-Control-Allow-Origin", origin);
      // Tells caches that the answer depends on the origin, so that one origin's copy is not given
      // to another.
      res.set_header("Vary", "Origin");
      if (req.method == "OPTIONS") {
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    // The page holds no data: it asks for the token and sends it with every call.
    if (req.method == "GET" && req.path == "/") return httplib::Server::HandlerResponse::Unhandled;
    if (!SameSecret(BearerToken(req.get_header_value("Authorization")), options_.token)) {
      res.set_header("WWW-Authenticate", "Bearer");
      Fail(res, 401, "a valid token is required (Authorization: Bearer TOKEN; paragond --token)");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // What the HTTP library refuses by itself comes without a body: say what it was.
  http_.set_error_handler([this](const Request&, Response& res) {
    // Also called for errors a route has answered itself; those keep their own message.
    if (!res.body.empty()) return;
    switch (res.status) {
      case 400:
        return Fail(res, 400, "bad request (a POST without a body needs Content-Length: 0)");
      case 404:
        return Fail(res, 404, "no such endpoint");
      case 413:
        return Fail(res, 413, "the body is over " + std::to_string(options_.maxBody) + " bytes");
      default:
        return Fail(res, res.status, "refused");
    }
  });
  // What a handler lets escape, such as an error from the journal, becomes a 500 here.
  http_.set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
    std::string what = "internal error";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    Fail(res, 500, what);
  });
  Routes();
}

bool Server::OriginAllowed(const std::string& origin) const {
  // Compared as whole strings, so scheme, host and port must all be the same.
  for (const std::string& allowed : options_.origins) {
    if (origin == allowed) return true;
  }
  return false;
}

// Returns the port in use, or -1 when it cannot be bound. Port 0 lets the system choose a free
// one, so the page's own origins can be added only after binding; the pre-routing handler reads
// the list at each request and finds them.
int Server::Bind() {
  const int port = options_.port == 0
                       ? http_.bind_to_any_port(options_.bind)
                       : (http_.bind_to_port(options_.bind, options_.port) ? options_.port : -1);
  if (port < 0) return -1;
  // The agent's own page.
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    options_.origins.push_back(std::string("http://") + host + ":" + std::to_string(port));
  }
  if (options_.bind != "127.0.0.1") {
    options_.origins.push_back("http://" + options_.bind + ":" + std::to_string(port));
  }
  return port;
}

// Blocks the calling thread until Stop is called from another one.
void Server::Serve() {
  http_.listen_after_bind();
}

void Server::Stop() {
  // Closed first, so that event streams waiting in After let go of their threads; otherwise each
  // could hold up the stop until its wait of 15 seconds ran out.
  events_.Close();
  http_.stop();
}

void Server::Routes() {
  http_.Get("/", [](const Request&, Response& res) {
    // The page may run its inline script and style and call this server, and load nothing else.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(kStatusPage, "text/html; charset=utf-8");
  });

  http_.Get("/status", [this](const Request&, Response& res) {
    const StatusReading s = worker_.Status();
    Json out = {{"ok", s.ok}, {"printing", s.printing}};
    // No reading yet: null, so that a client does not take it for a reading 0 ms old.
    if (s.atUtc.empty()) {
      out["age_ms"] = nullptr;
      out["read_at"] = nullptr;
    } else {
      // Measured on the steady clock, so setting the system's time does not change the age.
      out["age_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - s.at)
                          .count();
      out["read_at"] = s.atUtc;
    }
    out["error"] = s.error;
    out["printer"] = s.printer;
    Reply(res, 200, out);
  });

  // The common path of the POSTs that make a job: check the body and client id, let `request`
  // check the rest and return what to store, then add it to the journal. The handlers copy this
  // lambda, because they outlive Routes.
  const auto submit =
      [this](const std::string& kind, const Request& req, Response& res,
             const std::function<std::optional<Json>(const nlohmann::json&)>& request) {
        auto body = BodyObject(req, res);
        if (!body) return;
        auto clientId = ClientId(*body, res);
        if (!clientId) return;
        std::optional<Json> stored;
        try {
          stored = request(*body);
        } catch (const std::exception& e) {
          // Whatever `request` throws is the client's mistake and answered with 400; nothing has
          // been stored by then.
          Fail(res, 400, e.what());
          return;
        }
        if (!stored) return;
        bool created = false;
        // Gives back the new job, or the one already under this client id; `created` tells which.
        const Job job = journal_.Add(*clientId, kind, stored->dump(), &created);
        if (!created && !SameRequest(job, kind, *stored)) {
          return Reply(
              res, 409,
              Json{{"error", "this client_id names another request: job " + std::to_string(job.id)},
                   {"job", JobJson(job)}});
        }
        // A repeated request announces nothing and wakes nobody: the client gets the job as it now
        // stands, with 200 instead of 201. So a client that lost the answer can send the same
        // request again without printing twice.
        if (created) {
          events_.Publish("job", JobJson(job).dump());
          worker_.Wake();
        }
        Reply(res, created ? 201 : 200, JobJson(job));
      };

  http_.Post("/receipts", [this, submit](const Request& req, Response& res) {
    submit("receipt", req, res, [this](const nlohmann::json& body) -> std::optional<Json> {
      auto it = body.find("receipt");
      if (it == body.end()) throw tools::ReceiptError("\"receipt\" is missing");
      // Refused here, before it is queued, as far as the last reading of the printer tells; the
      // worker checks the rates again before the receipt opens.
      const tools::Receipt receipt = tools::ParseReceipt(it->dump());
      const StatusReading status = worker_.Status();
      // Without a good reading that has fiscal data, the receipt is queued without this check.
      if (status.ok && status.printer.contains("fiscal")) {
        if (auto facts = tools::FactsFromStatus(status.printer["fiscal"])) {
          tools::CheckAgainstPrinter(receipt, *facts);
        }
      }
      // Only the receipt is stored, so other keys beside it in the body play no part when a repeat
      // is compared.
      return Json{{"receipt", Json::parse(it->dump())}};
    });
  });
  http_.Post("/reports/daily", [submit](const Request& req, Response& res) {
    // Nothing but the client id is used from the body; the job's own request is an empty object.
    submit("daily_report", req, res,
           [](const nlohmann::json&) -> std::optional<Json> { return Json::object(); });
  });
  for (const char* direction : {"in", "out"}) {
    http_.Post(
        std::string("/cash/") + direction, [submit, direction](const Request& req, Response& res) {
          submit(std::string("cash_") + direction, req, res,
                 [](const nlohmann::json& body) -> std::optional<Json> {
                   auto it = body.find("amount");
                   std::optional<int64_t> amount;
                   // Only a string is accepted: the JSON number 100.00 leaves `amount` empty and
                   // is refused below.
                   if (it != body.end() && it->is_string()) {
                     amount = tools::ParseDecimal(it->get<std::string>(), 2);
                   }
                   if (!amount || *amount == 0) {
                     throw tools::ReceiptError(
                         "\"amount\": a decimal in a string above 0 is required, e.g. \"100.00\"");
                   }
                   if (*amount > tools::kMaxAmount) {
                     throw tools::ReceiptError("\"amount\": at most 9999999.99");
                   }
                   // Stored as written back from the parsed number, so two spellings of one amount
                   // count as the same request.
                   return Json{{"amount", tools::FormatDecimal(*amount, 2)}};
                 });
        });
  }

  http_.Get("/jobs", [this](const Request&, Response& res) {
    Json jobs = Json::array();
    for (const Job& job : journal_.List()) jobs.push_back(JobJson(job));
    Reply(res, 200, Json{{"jobs", jobs}});
  });
  http_.Get(R"(/jobs/(\d{1,18}))", [this](const Request& req, Response& res) {
    if (auto job = journal_.Find(JobId(req))) return Reply(res, 200, JobJson(*job));
    Fail(res, 404, "no such job");
  });
  // Makes the handler for one order on a job from the journal method that carries it out. Looking
  // the job up first tells an unknown id (404) from a job whose state does not allow the order
  // (409), for which the method returns false.
  const auto order = [this](bool (Journal::*act)(int64_t), const char* allowed) {
    return [this, act, allowed](const Request& req, Response& res) {
      const int64_t id = JobId(req);
      if (!journal_.Find(id)) return Fail(res, 404, "no such job");
      if (!(journal_.*act)(id)) return Fail(res, 409, std::string("only a job ") + allowed);
      // Read again, because the order has changed the job and both the event and the answer must
      // show its new state.
      const Job job = *journal_.Find(id);
      events_.Publish("job", JobJson(job).dump());
      worker_.Wake();
      Reply(res, 200, JobJson(job));
    };
  };
  http_.Post(R"(/jobs/(\d{1,18})/retry)", order(&Journal::Retry, "held can be retried"));
  http_.Post(R"(/jobs/(\d{1,18})/printed)",
             order(&Journal::MarkPrinted, "held can be marked printed"));
  http_.Post(R"(/jobs/(\d{1,18})/discard)",
             order(&Journal::Discard, "queued or held can be discarded"));

  http_.Get("/events", [this](const Request& req, Response& res) {
    // A new client gets just the events from now on. One that reconnects names the last event it
    // saw and continues after it; a header that is not a number leaves the start at now.
    uint64_t from = events_.Last();
    if (req.has_header("Last-Event-ID")) {
      try {
        from = std::stoull(req.get_header_value("Last-Event-ID"));
      } catch (const std::exception&) {
      }
    }
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [this, from](size_t, httplib::DataSink& sink) mutable {
          // Waits up to 15 seconds. With no event in that time an idle comment goes out, which
          // event-stream readers skip, and a write to a client that has gone can fail and end the
          // stream.
          const auto events = events_.After(from, std::chrono::seconds(15));
          if (!events) return false;  // the agent stops
          std::string chunk = events->empty() ? ": idle\n\n" : "";
          for (const Event& e : *events) {
            // The id is what a browser sends back as Last-Event-ID. The data must be a single
            // line, as a line break would end the field; JSON dumped without indentation has none.
            chunk += "id: " + std::to_string(e.sequence) + "\nevent: " + e.type +
                     "\ndata: " + e.data + "\n\n";
            // Kept between calls of this mutable lambda, so the next call asks only for later
            // events.
            from = e.sequence;
          }
          return sink.write(chunk.data(), chunk.size());
        });
  });
}

}  // namespace paragon::agent
