// The paper roll: each printed document as readable UTF-8 lines of a fixed width, kept in memory
// and passed to a sink (a file or stdout) when the document is finished.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vprinter {

class PaperRoll {
 public:
  static constexpr size_t kWidth = 40;
  using Sink = std::function<void(std::string_view document)>;

  void SetSink(Sink sink) { sink_ = std::move(sink); }

  // All lines take UTF-8; wire texts are decoded from Mazovia before they get here.
  void Line(std::string_view text);  // wrapped at the width
  void Center(std::string_view text);
  void Columns(std::string_view left, std::string_view right);  // right-aligned second part
  void Rule(char c = '-');
  void Feed(int lines);
  // Ends the document: it is appended to the roll and handed to the sink.
  void Cut();
  // A line that is no document of its own (the display, the drawer), shown between brackets.
  void Note(std::string_view text);

  // Everything printed so far, documents separated by their cut lines.
  const std::string& text() const { return roll_; }
  void Clear() { roll_.clear(); }
  // Lines of the documents cut so far, the notes not counted: the paper they took.
  size_t linesPrinted() const { return lines_; }

 private:
  std::string document_;
  std::string roll_;
  Sink sink_;
  size_t lines_ = 0;
};

}  // namespace vprinter
