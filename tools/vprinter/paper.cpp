/*
 * Lays text out in an open document, which reaches the roll, the line count and the sink only at
 * Cut. Notes bypass it, so one made while a document is open lands on the roll before that
 * document.
 */
#include "vprinter/paper.h"

#include <algorithm>

#include "vprinter/mazovia.h"

namespace vprinter {
namespace {

// Byte offset of the n-th code point of a UTF-8 text (its length if shorter).
size_t OffsetOf(std::string_view text, size_t n) {
  size_t i = 0;
  for (; i < text.size(); ++i) {
    // n goes down only at the first byte of a character: for "łó" and n = 1 the result is 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) break;
  }
  return i;
}

}  // namespace

void PaperRoll::Line(std::string_view text) {
  // The body runs at least once, so an empty text still gives a blank line; 85 characters give
  // rows of 40, 40 and 5.
  do {
    const size_t cut = OffsetOf(text, kWidth);
    document_.append(text.substr(0, cut));
    document_ += '\n';
    text.remove_prefix(cut);
  } while (!text.empty());
}

void PaperRoll::Center(std::string_view text) {
  const size_t len = Utf8Length(text);
  if (len >= kWidth) return Line(text);
  // The padding has no newline, so Line continues the same row: 7 characters get 16 spaces before
  // them.
  document_.append((kWidth - len) / 2, ' ');
  Line(text);
}

void PaperRoll::Columns(std::string_view left, std::string_view right) {
  const size_t l = Utf8Length(left), r = Utf8Length(right);
  // The 1 keeps a space between the parts: widths 20 and 19 share a row, 20 and 20 take two.
  if (l + 1 + r > kWidth) {
    Line(left);
    if (r < kWidth) document_.append(kWidth - r, ' ');
    Line(right);
    return;
  }
  std::string row(left);
  row.append(kWidth - l - r, ' ');
  row.append(right);
  Line(row);
}

void PaperRoll::Rule(char c) {
  Line(std::string(kWidth, c));
}

void PaperRoll::Feed(int lines) {
  for (int i = 0; i < lines; ++i) document_ += '\n';
}

void PaperRoll::Cut() {
  if (document_.empty()) return;
  document_ += std::string(kWidth, '~') + '\n';
  // Counted before document_ is cleared; blank feeds and the cut line count as paper too.
  lines_ += size_t(std::count(document_.begin(), document_.end(), '\n'));
  roll_ += document_;
  if (sink_) sink_(document_);
  document_.clear();
}

void PaperRoll::Note(std::string_view text) {
  std::string line = "[";
  line.append(text);
  line += "]\n";
  roll_ += line;
  if (sink_) sink_(line);
}

}  // namespace vprinter
