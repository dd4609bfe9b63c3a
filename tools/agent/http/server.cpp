#include "agent/http/server.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "agent/jobs/status_json.h"
#include "agent/journal/job_json.h"
#include "agent/page/page.h"
#include "agent/setup/security.h"
#include "receipt/job.h"
#include "system/sockets.h"

namespace paragon::agent {

namespace {

using Json = nlohmann::ordered_json;
using Request = httplib::Request;
using Response = httplib::Response;

void Reply(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(JsonText(body), "application/json");
}

// The submission path's result as HTTP says it.
int HttpStatus(Verdict verdict) {
  switch (verdict) {
    case Verdict::kAdded:
      return 201;
    case Verdict::kAlreadyAdded:
      return 200;
    case Verdict::kOtherRequest:
      return 409;
    case Verdict::kInvalid:
      break;
  }
  return 400;
}

void Fail(Response& res, int status, const std::string& message) {
  Reply(res, status, Json{{"error", message}});
}

struct PageRequest {
  size_t limit = 50;
  std::optional<int64_t> before;
  std::optional<JobState> state;
};

// GET /jobs?limit=N&before=ID&state=NAME, or nothing with the answer already given.
std::optional<PageRequest> PageAsked(const Request& req, Response& res) {
  PageRequest page;
  const auto number = [&](const char* name, int64_t max) -> std::optional<int64_t> {
    const std::string text = req.get_param_value(name);
    int64_t value = 0;
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        (value = std::stoll(text)) < 1 || value > max) {
      Fail(res, 400,
           std::string("\"") + name + "\": a whole number from 1 to " + std::to_string(max) +
               " is expected");
      return std::nullopt;
    }
    return value;
  };
  if (req.has_param("limit")) {
    const auto limit = number("limit", 500);
    if (!limit) return std::nullopt;
    page.limit = size_t(*limit);
  }
  if (req.has_param("before")) {
    page.before = number("before", INT64_MAX);
    if (!page.before) return std::nullopt;
  }
  if (req.has_param("state")) {
    page.state = StateNamed(req.get_param_value("state"));
    if (!page.state) {
      Fail(res, 400, "\"state\": queued, printing, printed, held or discarded is expected");
      return std::nullopt;
    }
  }
  return page;
}

// How long a printer check may wait for the worker: a status reading whose answer is slow, and
// the feed.
constexpr std::chrono::seconds kCheckWait{30};

int64_t JobId(const Request& req) {
  return std::stoll(req.matches[1].str());
}

// What a handler threw, as a 500 with its words.
void AnswerException(const Request&, Response& res, std::exception_ptr ep) {
  std::string what = "internal error";
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Fail(res, 500, what);
}

}  // namespace

Server::Server(ServerOptions options, Journal& journal, Worker& worker, Events& events,
               Submissions& submissions, Metrics& metrics)
    : options_(std::move(options)),
      journal_(journal),
      worker_(worker),
      events_(events),
      submissions_(submissions),
      metrics_(metrics),
      streams_(events, CurrentState()) {
  http_.set_payload_max_length(options_.maxBody);
  http_.set_socket_options(tools::sys::ListenAlone);
  http_.set_logger([](const Request& req, const Response& res) {
    // The path only: the token travels in a header, and no header is written down.
    std::fprintf(stderr, "paragond: %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
  });
  http_.set_pre_routing_handler(
      [this](const Request& req, Response& res) { return Admit(req, res); });
  http_.set_error_handler([this](const Request&, Response& res) { ExplainRefusal(res); });
  http_.set_exception_handler(AnswerException);
  Routes();
}

httplib::Server::HandlerResponse Server::Admit(const Request& req, Response& res) {
  using Handled = httplib::Server::HandlerResponse;
  if (req.has_header("Origin") && AnsweredForOrigin(req, res)) return Handled::Handled;
  // The page holds no data: it asks for the token and sends it with every call. /health tells
  // only whether the printer is ready and why not, for monitors that hold no token.
  if (req.method == "GET" && (req.path == "/" || req.path == "/health")) return Handled::Unhandled;
  if (!SameSecret(BearerToken(req.get_header_value("Authorization")), options_.token)) {
    res.set_header("WWW-Authenticate", "Bearer");
    Fail(res, 401, "a valid token is required (Authorization: Bearer TOKEN; paragond --token)");
    return Handled::Handled;
  }
  return Handled::Unhandled;
}

bool Server::AnsweredForOrigin(const Request& req, Response& res) const {
  const std::string origin = req.get_header_value("Origin");
  if (!OriginAllowed(origin)) {
    Fail(res, 403, "this origin is not allowed");
    return true;
  }
  // A page of an allowed origin may read the answers, and send the token in its header.
  res.set_header("Access-Control-Allow-Origin", origin);
  res.set_header("Vary", "Origin");
  if (req.method != "OPTIONS") return false;
  res.set_header("Access-Control-Allow-Methods", "GET, POST");
  // Last-Event-ID: a page of another origin resumes its event stream as the agent's own.
  res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Last-Event-ID");
  res.set_header("Access-Control-Max-Age", "600");
  res.status = 204;
  return true;
}

void Server::ExplainRefusal(Response& res) const {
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
}

bool Server::OriginAllowed(const std::string& origin) const {
  for (const std::string& allowed : options_.origins) {
    if (origin == allowed) return true;
  }
  return false;
}

int Server::Bind() {
  const int port = options_.port == 0
                       ? http_.bind_to_any_port(options_.bind)
                       : (http_.bind_to_port(options_.bind, options_.port) ? options_.port : -1);
  if (port < 0) return -1;
  http_.ListenLong();
  // The agent's own page.
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    options_.origins.push_back(std::string("http://") + host + ":" + std::to_string(port));
  }
  if (options_.bind != "127.0.0.1") {
    options_.origins.push_back("http://" + options_.bind + ":" + std::to_string(port));
  }
  return port;
}

void Server::Serve() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (stopAsked_) return;
    serving_ = true;
  }
  http_.listen_after_bind();
  std::lock_guard<std::mutex> lock(stopMutex_);
  serving_ = false;
  served_.notify_all();
}

void Server::Stop() {
  events_.Close();
  streams_.Stop();
  std::unique_lock<std::mutex> lock(stopMutex_);
  stopAsked_ = true;
  // The HTTP library's stop does nothing before its loop has begun, and a stop asked at once
  // after the start would be lost: asked once the loop runs, until Serve has returned.
  bool told = false;
  while (serving_) {
    if (!told && http_.is_running()) {
      http_.stop();
      told = true;
    }
    served_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

void Server::Post(const std::string& pattern, httplib::Server::Handler handler) {
  http_.Post(pattern, handler);  // no body, or an empty one
  const size_t limit = options_.maxBody;
  http_.Post(pattern, [handler, limit](const Request& req, Response& res,
                                       const httplib::ContentReader& reader) {
    std::string body;
    bool over = false;
    const bool read = reader([&](const char* data, size_t length) {
      if (length > limit - body.size()) {
        over = true;
        return false;  // nothing more is read
      }
      body.append(data, length);
      return true;
    });
    if (over || res.status == 413) {
      HttpServer::CloseAfterAnswer();  // the rest of the body is still on its way
      return Fail(res, 413, "the body is over " + std::to_string(limit) + " bytes");
    }
    if (!read) {
      HttpServer::CloseAfterAnswer();
      return Fail(res, 400, "the body could not be read");
    }
    Request withBody = req;
    withBody.body = std::move(body);
    handler(withBody, res);
  });
}

EventStreams::State Server::CurrentState() {
  EventStreams::State state;
  state.status = [this] {
    // The same shape as the live status events, so that a client resumed after a restart
    // learns whether the printer is ready as a client that stayed does.
    return Event{0, "status", JsonText(StatusEventJson(worker_.Status()))};
  };
  state.jobs = [this](int64_t after, size_t limit) {
    std::vector<std::pair<int64_t, Event>> events;
    for (const Job& job : journal_.Unfinished(after, limit)) {
      events.push_back({job.id, Event{0, "job", JsonText(JobJson(job))}});
    }
    return events;
  };
  return state;
}

void Server::Routes() {
  http_.Get("/", [](const Request&, Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(kStatusPage, "text/html; charset=utf-8");
  });

  http_.Get("/status", [this](const Request&, Response& res) {
    Reply(res, 200, StatusJson(worker_.Status()));
  });
  // Behind the token, as everything but the page and /health: a scraper sends it as a bearer.
  http_.Get("/metrics", [this](const Request&, Response& res) {
    res.set_content(metrics_.Text(journal_.Counts(), Metrics::Clock::now()),
                    "text/plain; version=0.0.4; charset=utf-8");
  });
  http_.Get("/health", [this](const Request&, Response& res) {
    const tools::Health health = worker_.Status().health;
    Reply(res, health.ready ? 200 : 503, tools::HealthObject(health));
  });

  const auto submit = [this](const std::string& kind) {
    return [this, kind](const Request& req, Response& res) {
      const auto started = Metrics::Clock::now();
      const Answer answer = submissions_.Submit(kind, req.body);
      Reply(res, HttpStatus(answer.verdict), answer.body);
      metrics_.Posted(Metrics::Clock::now() - started);
    };
  };
  for (const tools::KindInfo& kind : tools::JobKinds()) {
    if (kind.endpoint) Post(kind.endpoint, submit(kind.name));
  }

  http_.Get("/jobs", [this](const Request& req, Response& res) {
    const auto page = PageAsked(req, res);
    if (!page) return;
    const std::vector<Job> found = journal_.Page(page->limit + 1, page->before, page->state);
    Json jobs = Json::array();
    for (size_t i = 0; i < found.size() && i < page->limit; ++i) jobs.push_back(JobJson(found[i]));
    // Where the next page begins: the "before" that asks for it.
    Json next = found.size() > page->limit ? Json(found[page->limit - 1].id) : Json();
    Reply(res, 200, Json{{"jobs", jobs}, {"next_before", next}});
  });
  http_.Get(R"(/jobs/(\d{1,18}))", [this](const Request& req, Response& res) {
    if (auto job = journal_.Find(JobId(req))) return Reply(res, 200, JobJson(*job));
    Fail(res, 404, "no such job");
  });
  const auto order = [this](bool (Journal::*act)(int64_t), const char* allowed) {
    return [this, act, allowed](const Request& req, Response& res) {
      const int64_t id = JobId(req);
      if (!journal_.Find(id)) return Fail(res, 404, "no such job");
      if (!(journal_.*act)(id)) return Fail(res, 409, std::string("only a job ") + allowed);
      const Job job = *journal_.Find(id);
      events_.Publish("job", JsonText(JobJson(job)));
      worker_.Wake();
      Reply(res, 200, JobJson(job));
    };
  };
  Post(R"(/jobs/(\d{1,18})/retry)", order(&Journal::Retry, "held can be retried"));
  Post(R"(/jobs/(\d{1,18})/printed)", order(&Journal::MarkPrinted, "held can be marked printed"));
  Post(R"(/jobs/(\d{1,18})/discard)", order(&Journal::Discard, "queued or held can be discarded"));

  // The page's printer check: the status read and a few lines fed, no document. Refused while a
  // job is at the printer or waits for it; the worker runs it between jobs, never inside one.
  Post("/printer/check", [this](const Request&, Response& res) {
    if (worker_.Status().printing || journal_.Next()) {
      return Fail(res, 409, "a job is at the printer or waits for it: check when it is done");
    }
    const std::optional<CheckResult> check = worker_.PrinterCheck(kCheckWait);
    if (!check) return Fail(res, 503, "the printer check did not run in time; try again");
    if (!check->done) return Fail(res, 409, check->error);
    Reply(res, 200,
          Json{{"answered", check->answered},
               {"fed", check->fed},
               {"error", check->error},
               {"status", StatusJson(worker_.Status())}});
  });

  http_.Get("/events", [this](const Request& req, Response& res) { streams_.Serve(req, res); });

  // Bodies to paths no route takes are refused without being read.
  const auto nowhere = [](const Request&, Response& res, const httplib::ContentReader&) {
    HttpServer::CloseAfterAnswer();
    Fail(res, 404, "no such endpoint");
  };
  http_.Post(".*", nowhere);
  http_.Put(".*", nowhere);
  http_.Patch(".*", nowhere);
}

}  // namespace paragon::agent
