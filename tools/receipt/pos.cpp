// The engine's C interface (include/paragon/pos.h): JSON in, JSON out, and no exception across
// the boundary. Every reply is {"ok": true, "result": ...} or {"ok": false, "error": {...}}.
#include <paragon/paragon.h>
#include <paragon/pos.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "receipt/engine.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"

// What a C caller holds as its handle. It owns the engine, so deleting it ends the engine too.
struct paragon_pos {
  std::unique_ptr<paragon::tools::Engine> engine;
  // Set while a call runs. Atomic because the competing call comes from another thread.
  std::atomic<bool> busy{false};
};

namespace {

using paragon::tools::EngineError;
using paragon::tools::ErrorKind;
using Json = nlohmann::ordered_json;

// Uses malloc because paragon_pos_free releases replies with free. Gives NULL when there is no
// memory, which callers of the interface must expect.
char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

char* Reply(const Json& reply) {
  // Texts from the printer are CP1250 turned UTF-8; a byte that is not is replaced, not thrown.
  return Copy(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

char* ErrorReply(const EngineError& e) {
  return Reply({{"ok", false}, {"error", e.ToJson()}});
}

nlohmann::json Parse(const char* text, const char* what) {
  // Tested before parsing, which needs a real string. The empty path leaves the message without a
  // field name.
  if (text == nullptr) paragon::tools::Invalid("", std::string(what) + " is missing (NULL)");
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) paragon::tools::Invalid("", std::string(what) + " is not valid JSON");
  return doc;
}

// Runs f, turning every failure into an error reply; f's value is the result.
template <class F>
char* Guarded(F&& f) {
  try {
    // f runs while the reply is being built, so what it throws lands in the handlers below.
    // EngineError must stay ahead of std::exception, or its kind, outcome and refusal would be
    // lost to the general reply.
    return Reply({{"ok", true}, {"result", f()}});
  } catch (const EngineError& e) {
    return ErrorReply(e);
  } catch (const std::bad_alloc&) {
    // An error reply would need memory itself, so NULL stands for running out of it.
    return nullptr;
  } catch (const std::exception& e) {
    return ErrorReply(EngineError(ErrorKind::kProtocol, e.what()));
  }
}

// One call at a time on a handle: a second one is refused rather than interleaved on the line.
template <class F>
char* OnHandle(paragon_pos* pos, F&& f) {
  if (pos == nullptr || !pos->engine) {
    return ErrorReply(EngineError(ErrorKind::kInvalid, "the handle is NULL or closed"));
  }
  // exchange sets the flag and tells its old value in one step, so of two threads arriving
  // together just one gets through.
  if (pos->busy.exchange(true)) {
    return ErrorReply(EngineError(ErrorKind::kBusy, "another call on this handle is running"));
  }
  char* reply = Guarded([&] { return f(*pos->engine); });
  // Guarded turns f's failures into replies, so the handle is released after a failed job too.
  pos->busy = false;
  return reply;
}

Json KindsTable() {
  Json kinds = Json::array();
  for (const auto& k : paragon::tools::JobKinds()) {
    kinds.push_back({{"kind", k.name},
                     {"takes", k.takes},
                     {"returns", k.returns},
                     {"document", k.document},
                     {"setting", k.setting}});
  }
  return kinds;
}

}  // namespace

extern "C" {

char* paragon_pos_version(void) {
  return Guarded([] {
    return Json{{"engine", PARAGON_VERSION}, {"driver", PARAGON_VERSION}, {"kinds", KindsTable()}};
  });
}

paragon_pos* paragon_pos_open(const char* options, char** error) {
  // Cleared first, so that after a successful open the caller finds NULL here.
  if (error != nullptr) *error = nullptr;
  paragon_pos* pos = nullptr;
  char* reply = Guarded([&] {
    const paragon::tools::PortOptions o =
        paragon::tools::ParsePortOptions(Parse(options, "options"));
    pos = new paragon_pos;
    try {
      pos->engine = paragon::tools::Engine::Open(o);
    } catch (...) {
      // Resetting pos is what marks the failure for the code after Guarded; the rethrow lets
      // Guarded word the error.
      delete pos;
      pos = nullptr;
      throw;
    }
    return Json::object();
  });
  // The error reply passes to the caller, who releases it with paragon_pos_free. The reply of a
  // successful open, or an error nobody asked for, is freed here.
  if (pos == nullptr && error != nullptr) {
    *error = reply;
  } else {
    paragon_pos_free(reply);
  }
  return pos;
}

// Call it once no other call is running on the handle. NULL is accepted, as delete ignores it.
void paragon_pos_close(paragon_pos* pos) {
  delete pos;
}

char* paragon_pos_status(paragon_pos* pos) {
  return OnHandle(pos, [](paragon::tools::Engine& e) { return e.Status(); });
}

char* paragon_pos_check(paragon_pos* pos, const char* job) {
  // Here NULL is no error: the job is checked by the rules that need no printer, and the reply
  // holds its description.
  if (pos == nullptr) {
    return Guarded(
        [&] { return paragon::tools::Describe(paragon::tools::ParseJob(Parse(job, "the job"))); });
  }
  return OnHandle(pos, [&](paragon::tools::Engine& e) {
    return e.Check(paragon::tools::ParseJob(Parse(job, "the job")));
  });
}

char* paragon_pos_run(paragon_pos* pos, const char* job, paragon_pos_snapshot_fn snapshot,
                      void* context) {
  return OnHandle(pos, [&](paragon::tools::Engine& e) {
    // Parsed before Run, so a faulty job ends as an error reply without reaching the engine.
    const paragon::tools::Job parsed = paragon::tools::ParseJob(Parse(job, "the job"));
    paragon::tools::Engine::SnapshotHook hook;
    if (snapshot != nullptr) {
      hook = [&](const paragon::tools::Snapshot& s) {
        // The JSON text lives only until the callback returns, so a caller that wants to keep it
        // must copy it. A nonzero return stops the job by throwing out of the hook.
        if (snapshot(context, paragon::tools::SnapshotJson(s).dump().c_str()) != 0) {
          throw EngineError(ErrorKind::kInterrupted,
                            "the caller stopped the job before it began; nothing was sent");
        }
      };
    }
    return e.Run(parsed, hook);
  });
}

char* paragon_pos_recover(paragon_pos* pos, const char* request) {
  return OnHandle(pos, [&](paragon::tools::Engine& e) {
    const nlohmann::json r = Parse(request, "the request");
    if (!r.is_object()) paragon::tools::Invalid("", "the request must be a JSON object");
    // With neither field the engine recovers by itself; with both, Settle takes the job and its
    // snapshot. One without the other is refused, naming the missing one.
    if (!r.contains("job") && !r.contains("snapshot")) return e.Recover();
    if (!r.contains("job")) paragon::tools::Invalid("job", "is missing");
    if (!r.contains("snapshot")) paragon::tools::Invalid("snapshot", "is missing");
    return e.Settle(paragon::tools::ParseJob(r["job"]),
                    paragon::tools::SnapshotFromJson(r["snapshot"]));
  });
}

void paragon_pos_interrupt(paragon_pos* pos) {
  // Goes round OnHandle on purpose: the busy flag is set while a job runs, and the interrupt would
  // be refused just when it is wanted.
  if (pos != nullptr && pos->engine) pos->engine->Interrupt();
}

void paragon_pos_free(char* reply) {
  std::free(reply);
}

}  // extern "C"
