#include "receipt/printer_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace paragon::tools {

namespace {

struct Polish {
  char32_t letter;
  uint8_t mazovia;  // the printer's byte for it
};

constexpr Polish kPolish[] = {
    {U'ą', 0x86}, {U'ć', 0x8D}, {U'ę', 0x91}, {U'ł', 0x92}, {U'ń', 0xA4}, {U'ó', 0xA2},
    {U'ś', 0x9E}, {U'ż', 0xA7}, {U'ź', 0xA6}, {U'Ą', 0x8F}, {U'Ć', 0x95}, {U'Ę', 0x90},
    {U'Ł', 0x9C}, {U'Ń', 0xA5}, {U'Ó', 0xA3}, {U'Ś', 0x98}, {U'Ż', 0xA1}, {U'Ź', 0xA0},
};

struct Replacement {
  char32_t from;
  const char* to;  // printable ASCII; empty: the character is dropped
};

// Typographic characters and the letters that do not become a single base letter.
constexpr Replacement kReplacements[] = {
    // spaces
    {0x00A0, " "},
    {0x1680, " "},
    {0x2000, " "},
    {0x2001, " "},
    {0x2002, " "},
    {0x2003, " "},
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x2009, " "},
    {0x200A, " "},
    {0x202F, " "},
    {0x205F, " "},
    {0x3000, " "},
    // invisible
    {0x00AD, ""},
    {0x200B, ""},
    {0x200C, ""},
    {0x200D, ""},
    {0x2060, ""},
    {0xFEFF, ""},
    // dashes
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    // quotes and apostrophes
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x2032, "'"},
    {0x2039, "'"},
    {0x203A, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2033, "\""},
    {0x00AB, "\""},
    {0x00BB, "\""},
    // others
    {0x2026, "..."},
    {0x2022, "*"},
    {0x00B7, "."},
    {0x00D7, "x"},
    {0x20AC, "EUR"},
    // letters of more than one base letter, and a few beyond the tables below
    {0x00C6, "AE"},
    {0x00E6, "ae"},
    {0x00DE, "TH"},
    {0x00FE, "th"},
    {0x00DF, "ss"},
    {0x1E9E, "SS"},
    {0x0132, "IJ"},
    {0x0133, "ij"},
    {0x0149, "'n"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x0218, "S"},
    {0x0219, "s"},
    {0x021A, "T"},
    {0x021B, "t"},
};

// Base letters by code point from U+00C0 and from U+0100; '?' marks a character that is
// Polish, in the replacements above, or no letter (× ÷).
constexpr std::string_view kLatin1 =
    "AAAAAA?CEEEEIIIIDNO?OOO?OUUUUY??aaaaaa?ceeeeiiiidno?ooo?ouuuuy?y";
constexpr std::string_view kLatinA =
    "AaAa????CcCcCcDdDdEeEeEe??EeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"
    "l????NnNn?NnOoOoOo??RrRrRr??SsSsSsTtTtTtUuUuUuUuUuUuWwYyY????Zzs";
static_assert(kLatin1.size() == 0x40 && kLatinA.size() == 0x80);

// A combining mark after a base letter that makes a Polish letter with it.
struct Composition {
  char base;
  char32_t mark;
  char32_t letter;
};

constexpr Composition kCompositions[] = {
    {'a', 0x0328, U'ą'}, {'e', 0x0328, U'ę'}, {'A', 0x0328, U'Ą'}, {'E', 0x0328, U'Ę'},
    {'c', 0x0301, U'ć'}, {'n', 0x0301, U'ń'}, {'o', 0x0301, U'ó'}, {'s', 0x0301, U'ś'},
    {'z', 0x0301, U'ź'}, {'C', 0x0301, U'Ć'}, {'N', 0x0301, U'Ń'}, {'O', 0x0301, U'Ó'},
    {'S', 0x0301, U'Ś'}, {'Z', 0x0301, U'Ź'}, {'z', 0x0307, U'ż'}, {'Z', 0x0307, U'Ż'},
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code point at `at`, advancing it; nothing when the bytes there are not well-formed UTF-8
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::optional<char32_t> Decode(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int more;
  char32_t c, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at <= size_t(more)) return std::nullopt;
  for (int i = 1; i <= more; ++i) {
    const uint8_t next = byte(at + size_t(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += size_t(more) + 1;
  return c;
}

std::string Describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::string("the control character ") + code;
  std::string shown;
  AppendUtf8(shown, c);
  return "the character '" + shown + "' (" + code + ")";
}

std::optional<uint8_t> PolishByte(char32_t c) {
  for (const Polish& p : kPolish) {
    if (p.letter == c) return p.mazovia;
  }
  return std::nullopt;
}

// The ASCII a character becomes; nothing when it is refused.
std::optional<std::string_view> Plain(char32_t c) {
  for (const Replacement& r : kReplacements) {
    if (r.from == c) return r.to;
  }
  const auto base = [](std::string_view table, size_t i) -> std::optional<std::string_view> {
    if (table[i] == '?') return std::nullopt;
    return table.substr(i, 1);
  };
  if (c >= 0xC0 && c < 0x100) return base(kLatin1, c - 0xC0);
  if (c >= 0x100 && c < 0x180) return base(kLatinA, c - 0x100);
  return std::nullopt;
}

}  // namespace

size_t FirstInvalidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    if (!Decode(text, at)) return start;
  }
  return std::string_view::npos;
}

PrinterText ToPrinter(std::string_view utf8) {
  PrinterText out;
  char32_t previous = 0;  // the last character given, while it stands as it came; 0: none
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const std::optional<char32_t> c = Decode(utf8, at);
    if (!c) throw TextError("not UTF-8 at byte " + std::to_string(start));
    if (*c >= 0x20 && *c < 0x7F) {
      out.printed += char(*c);
      out.bytes += char(*c);
      previous = *c;
      continue;
    }
    if (const auto mazovia = PolishByte(*c)) {
      AppendUtf8(out.printed, *c);
      out.bytes += char(*mazovia);
      previous = 0;
      continue;
    }
    if (*c >= 0x300 && *c < 0x370) {  // a combining mark: part of the letter before it
      for (const Composition& k : kCompositions) {
        if (previous == char32_t(k.base) && k.mark == *c) {
          out.printed.pop_back();
          out.bytes.pop_back();
          AppendUtf8(out.printed, k.letter);
          out.bytes += char(*PolishByte(k.letter));
          break;
        }
      }
      previous = 0;
      continue;
    }
    const std::optional<std::string_view> plain = Plain(*c);
    if (!plain) throw TextError(Describe(*c) + " cannot be printed");
    out.printed += *plain;
    out.bytes += *plain;
    previous = 0;  // a mark after a replaced letter is dropped: ü + U+0301 stays u
  }
  return out;
}

}  // namespace paragon::tools
