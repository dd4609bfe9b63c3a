/*
 * paragon-demo: a point-of-sale program in miniature. It sets the printer's clock and VAT rates,
 * prints a receipt with Polish article names paid in cash and by two other payment forms, pays
 * cash into the drawer and prints the daily report, all through the public C interface.
 *
 *   paragon-demo PORT [TRAFFIC_LOG]
 */
#include <paragon/paragon.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static int failures = 0;

static void Report(const char* what, ResultCode result) {
  if (result == 0) {
    printf("  %-40s ok\n", what);
    return;
  }
  ++failures;
  printf("  %-40s failed: %d", what, (int)result);
  if (result == PARAGON_ERR_DEVICE) {
    const uint32_t e = (uint32_t)GetDeviceError();
    printf(" (printer refused %c%c with error %u)", (char)(e >> 24), (char)(e >> 16), e & 0xFFFF);
  }
  printf("\n");
}

/* An amount given as its text: no converter. */
static AmountArg Amount(const char* text) {
  AmountArg a;
  a.converter = NULL;
  a.source = text;
  return a;
}

/* Gives up at once when the printer stays silent instead of asking anybody. */
static int PARAGON_CDECL GiveUp(void) {
  return 2;
}

static void SetClock(void) {
  const time_t now = time(NULL);
  const struct tm* t = localtime(&now);
  ClockArgs clock;
  memset(&clock, 0, sizeof clock);
  clock.year = (uint8_t)(t->tm_year % 100);
  clock.month = (uint8_t)(t->tm_mon + 1);
  clock.day = (uint8_t)t->tm_mday;
  clock.hour = (uint8_t)t->tm_hour;
  clock.minute = (uint8_t)t->tm_min;
  clock.second = (uint8_t)t->tm_sec;
  Report("set the clock", LBSETCK(&clock));
}

static void SetRates(void) {
  AmountArg rates[4];
  PtuArgs ptu;
  rates[0] = Amount("23.00");
  rates[1] = Amount("8.00");
  rates[2] = Amount("5.00");
  rates[3] = Amount("0.00");
  memset(&ptu, 0, sizeof ptu);
  ptu.rateCount = 4;
  ptu.rates = rates;
  Report("set the VAT rates A-D", LBSETPTU(&ptu));
}

struct Article {
  const char* name; /* in the printer's code page (Mazovia) */
  const char* quantity;
  char letter;
  const char* price;
  const char* gross;
};

static void PrintReceipt(void) {
  /* Chleb żytni, Śledź w oleju, Masło ekstra */
  static const struct Article articles[] = {
      {"Chleb \xA7ytni", "1", 'B', "4.50", "4.50"},
      {"\x98led\xA6 w oleju", "2", 'A', "7.99", "15.98"},
      {"Mas\x92o ekstra", "1", 'C', "6.49", "6.49"},
  };
  static const uint8_t formTypes[] = {2, 3};
  static const char* const formNames[] = {"Karta", "Bon"};
  AmountArg formAmounts[2];
  XEnd1Args end;
  size_t i;

  Report("open a receipt of 3 lines", LBTRSHDR(3));
  for (i = 0; i < sizeof articles / sizeof articles[0]; ++i) {
    SaleLineArgs line;
    char what[64];
    memset(&line, 0, sizeof line);
    line.lineNo = (uint8_t)(i + 1);
    line.name = articles[i].name;
    line.quantity = Amount(articles[i].quantity);
    line.vatLetter = articles[i].letter;
    line.price = Amount(articles[i].price);
    line.gross = Amount(articles[i].gross);
    snprintf(what, sizeof what, "sale line %u", (unsigned)(i + 1));
    Report(what, LBTRSLN(&line));
  }

  /* 26.97 due: 10.00 by card, 5.00 by voucher, 15.00 in cash, 3.03 change. */
  formAmounts[0] = Amount("10.00");
  formAmounts[1] = Amount("5.00");
  memset(&end, 0, sizeof end);
  end.formCount = 2;
  end.formTypes = formTypes;
  end.formNames = formNames;
  end.formAmounts = formAmounts;
  end.code = "001";
  end.amount21 = Amount("26.97"); /* total of the lines */
  end.amount22 = Amount("26.97"); /* due */
  end.flag11 = 1;
  end.amount24 = Amount("15.00"); /* cash handed over */
  end.flag10 = 1;
  end.amount26 = Amount("3.03"); /* change */
  Report("end the receipt with three payments", LBTRXEND1(&end));
}

int main(int argc, char** argv) {
  CashMoveArgs cash;
  DayRepArgs day;
  ClockReading clock;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s PORT [TRAFFIC_LOG]\n", argv[0]);
    return 2;
  }
  SetTimeoutDialogFunc(GiveUp);
  if (argc == 3 && Port_LoggingStart(argv[2]) != 0) {
    fprintf(stderr, "cannot create the traffic log %s\n", argv[2]);
    return 1;
  }
  if (Port_Open(argv[1], 9600) != 0) {
    fprintf(stderr, "cannot open the serial port %s\n", argv[1]);
    return 1;
  }
  printf("paragon demo on %s\n", argv[1]);

  Report("error mode 3", LBSERM(3));
  SetClock();
  if (LBSENDCK(&clock) == 0) {
    printf("  printer clock: 20%02u-%02u-%02u %02u:%02u:%02u\n", clock.year, clock.month, clock.day,
           clock.hour, clock.minute, clock.second);
  } else {
    Report("read the clock", PARAGON_ERR_NO_ANSWER);
  }
  SetRates();
  PrintReceipt();

  memset(&cash, 0, sizeof cash);
  cash.amount = Amount("100.00");
  Report("pay 100.00 into the drawer", LBINCCSH(&cash));

  memset(&day, 0, sizeof day);
  Report("daily report", LBDAYREP(&day));

  Port_Close(); /* also closes the traffic log */
  printf(failures ? "%d step(s) failed\n" : "all steps done\n", failures);
  return failures ? 1 : 0;
}
