#include "agent/broker/outbox.h"

#include <algorithm>

namespace paragon::agent {

bool Outbox::Put(Message message) {
  if (message.key.empty()) message.key = message.topic;
  Key& key = keys_[message.key];
  // Unordered messages (revision 0) always pass; the same revision as the one out is sent.
  const bool sent =
      message.revision > 0 && key.outRevision && message.revision <= *key.outRevision;
  if (sent || (key.waiting && message.revision < key.waiting->revision)) {
    if (!key.outRevision && !key.waiting) keys_.erase(message.key);
    return false;
  }
  if (!key.waiting) {
    queue_.push_back(message.key);
    ++waitingCount_;
  }
  key.waiting = std::move(message);
  return true;
}

std::vector<Outbox::Message> Outbox::TakeDue(size_t most) {
  std::vector<Message> due;
  for (auto it = queue_.begin(); it != queue_.end() && due.size() < most;) {
    Key& key = keys_.at(*it);
    if (key.outRevision) {
      ++it;  // waits for the acknowledgement of the one out
      continue;
    }
    due.push_back(std::move(*key.waiting));
    key.waiting.reset();
    --waitingCount_;
    // Out from here on: a put meanwhile of an older revision must not pass it.
    key.outRevision = due.back().revision;
    it = queue_.erase(it);
  }
  return due;
}

void Outbox::Out(int mid, const Message& message) {
  Message kept = message;
  kept.payload.clear();
  out_[mid] = std::move(kept);
}

std::optional<Outbox::Message> Outbox::Acknowledged(int mid) {
  const auto it = out_.find(mid);
  if (it == out_.end()) return std::nullopt;
  Message message = std::move(it->second);
  out_.erase(it);
  Free(message.key);
  return message;
}

void Outbox::Returned(const Message& message) {
  Free(message.key);
}

void Outbox::Free(const std::string& name) {
  const auto it = keys_.find(name);
  if (it == keys_.end()) return;
  it->second.outRevision.reset();
  if (!it->second.waiting) keys_.erase(it);
}

}  // namespace paragon::agent
