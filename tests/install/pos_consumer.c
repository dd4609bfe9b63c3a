/* A program built against the installed receipt engine, as a point-of-sale developer would: it
   must find pos.h and link, and the engine must answer across the C interface without a
   printer: its version, a receipt checked with its total, and a refused one with the field at
   fault. */
#include <paragon/pos.h>
#include <stdio.h>
#include <string.h>

/* Prints the reply (the first `shown` characters of it), frees it, and says whether it holds
   `part`. */
static int Holds(const char* what, char* reply, const char* part, int shown) {
  const int found = reply != NULL && strstr(reply, part) != NULL;
  printf("%s: %.*s\n", what, shown, reply != NULL ? reply : "(NULL)");
  if (!found) printf("  FAIL: expected %s in it\n", part);
  paragon_pos_free(reply);
  return found;
}

int main(void) {
  static const char kReceipt[] =
      "{\"kind\": \"receipt\", \"receipt\": {\"lines\": ["
      "{\"name\": \"Chleb \xc5\xbcytni\", \"quantity\": \"2\", \"price\": \"4.50\", \"vat\": \"B\"}],"
      " \"cash\": \"10.00\"}}";
  static const char kFree[] =
      "{\"kind\": \"receipt\", \"receipt\": {\"lines\": ["
      "{\"name\": \"Chleb\", \"quantity\": \"1\", \"price\": \"0.00\", \"vat\": \"B\"}]}}";
  /* The versions, not the long table of kinds that follows them. */
  int ok = Holds("paragon_pos_version", paragon_pos_version(),
                 "{\"ok\":true,\"result\":{\"engine\":\"" PARAGON_POS_EXPECTED_VERSION "\"", 80);
  ok &= Holds("a receipt", paragon_pos_check(NULL, kReceipt),
              "{\"ok\":true,\"result\":{\"kind\":\"receipt\",\"total\":\"9.00\"", 1000);
  ok &= Holds("a line priced 0.00", paragon_pos_check(NULL, kFree),
              "\"field\":\"lines[0].price\"", 1000);
  return ok ? 0 : 1;
}
