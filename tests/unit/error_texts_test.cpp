// The printer's error texts, one row per number, and the composed error message.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "errors/error_message.h"
#include "paragon/paragon.h"
#include "polish_letters.h"

namespace paragon::testing {
namespace {

// Kept in UTF-8 and converted by Cp1250 when compared, so a row may hold only ASCII and the
// eighteen Polish letters; Encode throws on anything else. The numbers left out, 10, 12 and those
// above 51, are expected to give kUndocumented. The angle brackets are part of the texts.
const std::map<int, std::string> kErrorTexts = {
    {0, "Rozkaz nierozpoznany"},
    {1, "Nie zainicjalizowany zegar RTC"},
    {2, "Błąd bajtu kontrolnego"},
    {3, "Zła ilość parametrów"},
    {4, "Błąd danych"},
    {5, "Błąd wykonania (zapisu) do zegara RTC lub błąd odczytu zegara RTC"},
    {6, "Błąd odczytu totalizerów, błąd operacji z kasą fiskalną"},
    {7, "Data wcześniejsza od daty ostatniego zapisu w pamięci fiskalnej"},
    {8, "Błąd operacji - niezerowe totalizery"},
    {9, "Błąd operacji I/O"},
    {11, "Zła ilość wartości, błąd liczby lub zdefiniowanie tych samych stawek PTU"},
    {13, "Próba fiskalizacji sfiskalizowanego urządzenia"},
    {14, "Próba przesłania do RAM nagłówka dla urządzenia sfiskalizowanego"},
    {15, "Błąd w dodatkowych liniach nagłówka"},
    {16, "Błędna nazwa"},
    {17, "Błędne oznaczenie ilości"},
    {18, "Błędne oznaczenie stawki PTU, także próba sprzedaży w stawce nieaktywnej"},
    {19, "Błąd wartości CENA"},
    {20,
     "Błąd wartości BRUTTO albo RABAT lub błąd niespełnienia warunku: ilość x cena = wartość, "
     "albo uwzględnienie rabatu prowadzi do ujemnego wyniku"},
    {21, "Sekwencja odebrana przez drukarkę przy wyłączonym trybie transakcji"},
    {22, "Błąd operacji STORNO lub błąd operacji z rabatem"},
    {23, "Błędna liczba rekordów paragonu"},
    {24, "Przepełnienie bufora drukarki"},
    {25, "Błędny kod terminala/kasjera, lub błędna treść dodatkowych linii"},
    {26, "Błąd kwoty WPLATA"},
    {27, "Błędna suma całkowita TOTAL lub błędna kwota RABAT"},
    {28, "Przepełnienie totalizera"},
    {29, "Żądanie pozytywnego zakończenia nieaktywnego trybu transakcji"},
    {30, "Błąd kwoty WPŁATA"},
    {31, "Nadmiar dodawania"},
    {32, "Wartość po odjęciu staje się ujemna (stan staje się zerowy!)"},
    {33, "Błąd napisu <zmiana> lub <kasjer> lub <numer> lub <kaucja>"},
    {34, "Błąd jednej z kwot lub pozostałych napisów"},
    {35, "Zerowy stan totalizerów"},
    {36, "Już istnieje zapis o tej dacie"},
    {37, "Operacja przerwana z klawiatury"},
    {38, "Błąd nazwy"},
    {39, "Błąd oznaczenia PTU"},
    {40, "Brak w pamięci RAM nagłówka lub wystąpienie błędu blokującego tryb fiskalny"},
    {41, "Błąd napisu <numer_kasy>"},
    {42, "Błąd napisu <numer_kasjera>"},
    {43, "Błąd napisu <numer_par>"},
    {44, "Błąd napisu <kontrahent>"},
    {45, "Błąd napisu <terminal>"},
    {46, "Błąd napisu <nazwa_karty>"},
    {47, "Błąd napisu <numer_karty>"},
    {48, "Błąd napisu <data_m>"},
    {49, "Błąd napisu <data_r>"},
    {50, "Błąd napisu <kod_autoryz>"},
    {51, "Błąd wartości <kwota>"},
};
const std::string kUndocumented = "Błąd nieudokumentowany";

// Fetches one text through the exported function and checks its side effects on each call: the
// result is 1, a terminating zero lies within the 142 bytes, and the extra character is set to
// zero.
std::string Description(int32_t number) {
  char text[142];
  char extra = 'x';
  // The buffer starts without a zero byte, so a terminator found later must have been written by
  // the call.
  std::fill(std::begin(text), std::end(text), '#');
  EXPECT_EQ(DfErrorDescription(number, text, &extra), 1);
  EXPECT_EQ(extra, '\0');
  EXPECT_NE(std::find(std::begin(text), std::end(text), '\0'), std::end(text));
  return text;
}

// Walks the whole range of a byte, so the gaps in the table are tested as well as its rows.
TEST(ErrorTexts, EveryNumberHasItsTextInCp1250) {
  for (int number = 0; number < 256; ++number) {
    const auto row = kErrorTexts.find(number);
    EXPECT_EQ(Description(number), Cp1250(row != kErrorTexts.end() ? row->second : kUndocumented))
        << number;
  }
}

// The number is reduced to its low byte before the lookup: 256 becomes 0, 274 becomes 274 - 256 =
// 18, and -1 becomes 255, which has no row.
TEST(ErrorTexts, OnlyTheLowEightBitsCount) {
  EXPECT_EQ(Description(256), Cp1250(kErrorTexts.at(0)));
  EXPECT_EQ(Description(274), Cp1250(kErrorTexts.at(18)));
  EXPECT_EQ(Description(-1), Cp1250(kUndocumented));
  // The size is counted in CP1250, one byte per letter; 141 characters and the terminating zero
  // use up the buffer exactly. A longer text would need a larger buffer at the callers.
  EXPECT_EQ(Description(20).size(), 141u) << "the longest text fills the 142 bytes";
}

// The code selects the second line. PARAGON_ERR_DEVICE shows the command and number from
// deviceError, PARAGON_ERR_NO_ANSWER shows a fixed text and ignores deviceError, and the other
// codes here are printed as numbers. That number is hexadecimal when the top 16 bits are 0xE000 or
// 0xC000, otherwise signed decimal, so 0xE0010000 appears as -536805376.
TEST(ErrorMessage, TheSecondLineExplainsTheCode) {
  // The two command characters take the top two bytes and the error number the low 16 bits: '$' is
  // 0x24, 'h' is 0x68 and 18 is 0x12, which together make 0x24680012.
  const uint32_t refusalOfH = uint32_t('$') << 24 | uint32_t('h') << 16 | 18;
  struct Case {
    // A null text counts as an empty first line; the line break and the explanation still follow.
    const char* text;
    int32_t code;
    // With PARAGON_ERR_DEVICE, a value of 0 or one whose first character is 'A' adds no second
    // line, while '$', '#' and '*' are accepted.
    uint32_t deviceError;
    std::string message;  // UTF-8 here
  } cases[] = {
      {"Nie wydrukowano", PARAGON_ERR_PORT_OPEN, 0,
       "Nie wydrukowano\n( Wewnętrzny kod błędu: -4 )"},
      {"X", int32_t(0xE0000002u), 0, "X\n( Wewnętrzny kod błędu: 0xE0000002 )"},
      {"X", int32_t(0xC0000003u), 0, "X\n( Wewnętrzny kod błędu: 0xC0000003 )"},
      // Only the whole top half of a code names a family.
      {"X", int32_t(0xE0010000u), 0, "X\n( Wewnętrzny kod błędu: -536805376 )"},
      {"X", PARAGON_ERR_PAIR, 0, "X\n( Wewnętrzny kod błędu: -60 )"},
      {"X", PARAGON_OK, 0, "X\n( Wewnętrzny kod błędu: 0 )"},
      {"X", 7, 0, "X\n( Wewnętrzny kod błędu: 7 )"},
      {"X", PARAGON_ERR_DEVICE, refusalOfH, "X\n( Rozkaz:$h  Kod błędu:18 )"},
      {"X", PARAGON_ERR_DEVICE, uint32_t('#') << 24 | uint32_t('e') << 16 | 0xFFFF,
       "X\n( Rozkaz:#e  Kod błędu:65535 )"},
      {"X", PARAGON_ERR_DEVICE, uint32_t('*') << 24 | uint32_t('i') << 16 | 3,
       "X\n( Rozkaz:*i  Kod błędu:3 )"},
      {"X", PARAGON_ERR_DEVICE, 0, "X"},
      {"X", PARAGON_ERR_DEVICE, uint32_t('A') << 24 | 18, "X"},
      {"X", PARAGON_ERR_NO_ANSWER, refusalOfH, "X\n( Brak odpowiedzi )"},
      {nullptr, PARAGON_ERR_NO_ANSWER, 0, "\n( Brak odpowiedzi )"},
  };
  for (const Case& c : cases) {
    // The composed message is in CP1250, so the expected text is converted first; the failure
    // output keeps the readable UTF-8 form.
    EXPECT_EQ(errors::ComposeErrorMessage(c.text, c.code, c.deviceError), Cp1250(c.message))
        << c.message;
  }
}

}  // namespace
}  // namespace paragon::testing
