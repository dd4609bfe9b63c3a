/*
 * paragon-demo: a point-of-sale program in miniature, on the high-level sale API. It opens the
 * printer, shows what it is, its VAT rates and its clock, prints a receipt with Polish article
 * names paid in cash and two other ways, cancels a second receipt, pays cash into the drawer and
 * prints the cash report. Like a Windows point-of-sale program it holds its texts in CP1250; the
 * library converts them for the printer.
 *
 *   paragon-demo PORT [TRAFFIC_LOG]
 */
#include <paragon/paragon.h>
#include <stdio.h>

static int failures = 0;

static void Report(const char* what, int done) {
  if (done) {
    printf("  %-44s ok\n", what);
    return;
  }
  ++failures;
  printf("  %-44s failed", what);
  {
    const uint32_t e = (uint32_t)GetDeviceError();
    if (e != 0) {
      printf(" (printer refused %c%c with error %u)", (char)(e >> 24), (char)(e >> 16), e & 0xFFFF);
    }
  }
  printf("\n");
}

/* Gives up at once when the printer stays silent instead of asking anybody. */
static int PARAGON_CDECL GiveUp(void) {
  return 2;
}

static void ShowPrinter(void) {
  static const char* const kTypes[] = {"none", "older", "newer"};
  const int32_t type = ZebDF_GetPrinterType();
  const SYSTEMTIME* clock = ZebDF_GetPrinterTime();
  char letter[2] = {0, 0};
  printf("  printer: %s (%s generation)\n", ZebDF_GetPrinterInfo(),
         type >= 0 && type <= 2 ? kTypes[type] : "?");
  printf("  clock:   %04u-%02u-%02u %02u:%02u\n", clock->wYear, clock->wMonth, clock->wDay,
         clock->wHour, clock->wMinute);
  printf("  VAT:    ");
  for (letter[0] = 'A'; letter[0] <= 'C'; ++letter[0]) {
    const int32_t rate = ZebDF_GetPTUValue(letter);
    printf(" %s %d.%02d%%", letter, (int)(rate / 100), (int)(rate % 100));
  }
  printf("; 7.00%% is %s\n", ZebDF_GetPTUSymbol(700));
}

struct Article {
  const char* name; /* CP1250 */
  const char* quantity;
  const char* letter;
  const char* price;
  const char* gross;
};

static void SellAndSplitPayment(void) {
  /* Chleb żytni, Śledź w oleju, Masło ekstra */
  static const struct Article articles[] = {
      {"Chleb \xBFytni", "1", "B", "4.50", "4.50"},
      {"\x8Cled\x9F w oleju", "2", "A", "7.99", "15.98"},
      {"Mas\xB3o ekstra", "1", "C", "6.49", "6.49"},
  };
  size_t i;
  Report("begin a receipt of 3 lines", ZebDF_Transaction_Begin(3));
  for (i = 0; i < sizeof articles / sizeof articles[0]; ++i) {
    char what[64];
    snprintf(what, sizeof what, "sale line %u", (unsigned)(i + 1));
    Report(what,
           ZebDF_Transaction_AddLine(articles[i].name, articles[i].quantity, articles[i].letter,
                                     articles[i].price, articles[i].gross));
  }
  /* 26.97 due: 10.00 in cash, 5.00 + 5.00 + 6.97 in the three other forms. */
  Report("end it paid four ways", ZebDF_Transaction_End_FP("Dzi\xEAkujemy", "26.97", "10.00",
                                                           "5.00", "5.00", "6.97", "1", "JAN"));
}

static void CancelOne(void) {
  Report("begin a second receipt", ZebDF_Transaction_Begin(1));
  Report("sale line 1", ZebDF_Transaction_AddLine("Woda \xBF\xF3\xB3ta", "1", "A", "2.00", "2.00"));
  Report("cancel it", ZebDF_Transaction_Cancel("1", "JAN"));
}

int main(int argc, char** argv) {
  int32_t opened;
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s PORT [TRAFFIC_LOG]\n", argv[0]);
    return 2;
  }
  SetTimeoutDialogFunc(GiveUp);
  if (argc == 3 && Port_LoggingStart(argv[2]) != 0) {
    fprintf(stderr, "cannot create the traffic log %s\n", argv[2]);
    return 1;
  }
  opened = ZebDF_Open(argv[1]);
  if (opened != 0) {
    fprintf(stderr, "ZebDF_Open(%s) gave %d\n", argv[1], (int)opened);
    ZebDF_Close();
    return 1;
  }
  printf("paragon demo on %s\n", argv[1]);
  ShowPrinter();
  Report("log in", ZebDF_Login("JAN", "1"));
  SellAndSplitPayment();
  CancelOne();
  Report("pay 100.00 into the drawer", ZebDF_InCash("100.00"));
  Report("cash report", ZebDF_CashRep("1", "JAN"));
  Report("log out", ZebDF_Logout("JAN", "1"));

  ZebDF_Close(); /* also closes the traffic log */
  printf(failures ? "%d step(s) failed\n" : "all steps done\n", failures);
  return failures ? 1 : 0;
}
