// The Polish texts of the printer's error numbers.
#include "errors/printer_errors.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace paragon::errors {
namespace {

// By number; the gaps have no text of their own. CP1250, each with its text in a comment.
constexpr const char* kTexts[] = {
    "Rozkaz nierozpoznany",            // 0
    "Nie zainicjalizowany zegar RTC",  // 1
    // 2: Błąd bajtu kontrolnego
    "B\xb3\xb9"
    "d bajtu kontrolnego",
    // 3: Zła ilość parametrów
    "Z\xb3"
    "a ilo\x9c\xe6 parametr\xf3w",
    // 4: Błąd danych
    "B\xb3\xb9"
    "d danych",
    // 5: Błąd wykonania (zapisu) do zegara RTC lub błąd odczytu zegara RTC
    "B\xb3\xb9"
    "d wykonania (zapisu) do zegara RTC lub b\xb3\xb9"
    "d odczytu zegara RTC",
    // 6: Błąd odczytu totalizerów, błąd operacji z kasą fiskalną
    "B\xb3\xb9"
    "d odczytu totalizer\xf3w, b\xb3\xb9"
    "d operacji z kas\xb9 fiskaln\xb9",
    // 7: Data wcześniejsza od daty ostatniego zapisu w pamięci fiskalnej
    "Data wcze\x9cniejsza od daty ostatniego zapisu w pami\xea"
    "ci fiskalnej",
    // 8: Błąd operacji - niezerowe totalizery
    "B\xb3\xb9"
    "d operacji - niezerowe totalizery",
    // 9: Błąd operacji I/O
    "B\xb3\xb9"
    "d operacji I/O",
    nullptr,  // 10
    // 11: Zła ilość wartości, błąd liczby lub zdefiniowanie tych samych stawek PTU
    "Z\xb3"
    "a ilo\x9c\xe6 warto\x9c"
    "ci, b\xb3\xb9"
    "d liczby lub zdefiniowanie tych samych stawek PTU",
    nullptr,  // 12
    // 13: Próba fiskalizacji sfiskalizowanego urządzenia
    "Pr\xf3"
    "ba fiskalizacji sfiskalizowanego urz\xb9"
    "dzenia",
    // 14: Próba przesłania do RAM nagłówka dla urządzenia sfiskalizowanego
    "Pr\xf3"
    "ba przes\xb3"
    "ania do RAM nag\xb3\xf3wka dla urz\xb9"
    "dzenia sfiskalizowanego",
    // 15: Błąd w dodatkowych liniach nagłówka
    "B\xb3\xb9"
    "d w dodatkowych liniach nag\xb3\xf3wka",
    // 16: Błędna nazwa
    "B\xb3\xea"
    "dna nazwa",
    // 17: Błędne oznaczenie ilości
    "B\xb3\xea"
    "dne oznaczenie ilo\x9c"
    "ci",
    // 18: Błędne oznaczenie stawki PTU, także próba sprzedaży w stawce nieaktywnej
    "B\xb3\xea"
    "dne oznaczenie stawki PTU, tak\xbf"
    "e pr\xf3"
    "ba sprzeda\xbfy w stawce nieaktywnej",
    // 19: Błąd wartości CENA
    "B\xb3\xb9"
    "d warto\x9c"
    "ci CENA",
    // 20: Błąd wartości BRUTTO albo RABAT lub błąd niespełnienia warunku: ilość x cena = wartość,
    // albo uwzględnienie rabatu prowadzi do ujemnego wyniku
    "B\xb3\xb9"
    "d warto\x9c"
    "ci BRUTTO albo RABAT lub b\xb3\xb9"
    "d niespe\xb3nienia warunku: ilo\x9c\xe6 x cena = warto\x9c\xe6, albo uwzgl\xea"
    "dnienie rabatu prowadzi do ujemnego wyniku",
    // 21: Sekwencja odebrana przez drukarkę przy wyłączonym trybie transakcji
    "Sekwencja odebrana przez drukark\xea przy wy\xb3\xb9"
    "czonym trybie transakcji",
    // 22: Błąd operacji STORNO lub błąd operacji z rabatem
    "B\xb3\xb9"
    "d operacji STORNO lub b\xb3\xb9"
    "d operacji z rabatem",
    // 23: Błędna liczba rekordów paragonu
    "B\xb3\xea"
    "dna liczba rekord\xf3w paragonu",
    // 24: Przepełnienie bufora drukarki
    "Przepe\xb3nienie bufora drukarki",
    // 25: Błędny kod terminala/kasjera, lub błędna treść dodatkowych linii
    "B\xb3\xea"
    "dny kod terminala/kasjera, lub b\xb3\xea"
    "dna tre\x9c\xe6 dodatkowych linii",
    // 26: Błąd kwoty WPLATA
    "B\xb3\xb9"
    "d kwoty WPLATA",
    // 27: Błędna suma całkowita TOTAL lub błędna kwota RABAT
    "B\xb3\xea"
    "dna suma ca\xb3kowita TOTAL lub b\xb3\xea"
    "dna kwota RABAT",
    // 28: Przepełnienie totalizera
    "Przepe\xb3nienie totalizera",
    // 29: Żądanie pozytywnego zakończenia nieaktywnego trybu transakcji
    "\xaf\xb9"
    "danie pozytywnego zako\xf1"
    "czenia nieaktywnego trybu transakcji",
    // 30: Błąd kwoty WPŁATA
    "B\xb3\xb9"
    "d kwoty WP\xa3"
    "ATA",
    "Nadmiar dodawania",  // 31
    // 32: Wartość po odjęciu staje się ujemna (stan staje się zerowy!)
    "Warto\x9c\xe6 po odj\xea"
    "ciu staje si\xea ujemna (stan staje si\xea zerowy!)",
    // 33: Błąd napisu <zmiana> lub <kasjer> lub <numer> lub <kaucja>
    "B\xb3\xb9"
    "d napisu <zmiana> lub <kasjer> lub <numer> lub <kaucja>",
    // 34: Błąd jednej z kwot lub pozostałych napisów
    "B\xb3\xb9"
    "d jednej z kwot lub pozosta\xb3ych napis\xf3w",
    // 35: Zerowy stan totalizerów
    "Zerowy stan totalizer\xf3w",
    // 36: Już istnieje zapis o tej dacie
    "Ju\xbf istnieje zapis o tej dacie",
    "Operacja przerwana z klawiatury",  // 37
    // 38: Błąd nazwy
    "B\xb3\xb9"
    "d nazwy",
    // 39: Błąd oznaczenia PTU
    "B\xb3\xb9"
    "d oznaczenia PTU",
    // 40: Brak w pamięci RAM nagłówka lub wystąpienie błędu blokującego tryb fiskalny
    "Brak w pami\xea"
    "ci RAM nag\xb3\xf3wka lub wyst\xb9pienie b\xb3\xea"
    "du blokuj\xb9"
    "cego tryb fiskalny",
    // 41: Błąd napisu <numer_kasy>
    "B\xb3\xb9"
    "d napisu <numer_kasy>",
    // 42: Błąd napisu <numer_kasjera>
    "B\xb3\xb9"
    "d napisu <numer_kasjera>",
    // 43: Błąd napisu <numer_par>
    "B\xb3\xb9"
    "d napisu <numer_par>",
    // 44: Błąd napisu <kontrahent>
    "B\xb3\xb9"
    "d napisu <kontrahent>",
    // 45: Błąd napisu <terminal>
    "B\xb3\xb9"
    "d napisu <terminal>",
    // 46: Błąd napisu <nazwa_karty>
    "B\xb3\xb9"
    "d napisu <nazwa_karty>",
    // 47: Błąd napisu <numer_karty>
    "B\xb3\xb9"
    "d napisu <numer_karty>",
    // 48: Błąd napisu <data_m>
    "B\xb3\xb9"
    "d napisu <data_m>",
    // 49: Błąd napisu <data_r>
    "B\xb3\xb9"
    "d napisu <data_r>",
    // 50: Błąd napisu <kod_autoryz>
    "B\xb3\xb9"
    "d napisu <kod_autoryz>",
    // 51: Błąd wartości <kwota>
    "B\xb3\xb9"
    "d warto\x9c"
    "ci <kwota>",
};
// Błąd nieudokumentowany
constexpr const char* kUndocumented =
    "B\xb3\xb9"
    "d nieudokumentowany";

static_assert(std::size(kTexts) == 52, "one entry for each number up to 51");
constexpr size_t LongestText() {
  size_t longest = std::char_traits<char>::length(kUndocumented);
  for (const char* text : kTexts) {
    if (text) longest = std::max(longest, std::char_traits<char>::length(text));
  }
  return longest;
}
// The header promises callers that this buffer size is enough.
static_assert(LongestText() + 1 == kPrinterErrorTextSize);

}  // namespace

const char* PrinterErrorText(int32_t errorNumber) {
  const uint8_t n = uint8_t(errorNumber);
  return n < std::size(kTexts) && kTexts[n] ? kTexts[n] : kUndocumented;
}

int32_t DescribeError(int32_t errorNumber, char* text, char* extra) {
  if (extra) extra[0] = '\0';
  if (text) std::strcpy(text, PrinterErrorText(errorNumber));
  return 1;
}

}  // namespace paragon::errors
