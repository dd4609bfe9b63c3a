/*
 * paragon: driver library for Polish fiscal receipt printers on a serial line.
 *
 * The C interface that point-of-sale programs call. All records are packed byte sequences
 * without alignment; integers are little-endian. Pointers are 32 bits in the Windows DLL and
 * native width elsewhere. Texts are 8-bit (CP1250 for messages, the printer's code page on the
 * wire). Every call runs to its end on the caller's thread; make one call at a time.
 */
#ifndef PARAGON_PARAGON_H
#define PARAGON_PARAGON_H

#include <stdint.h>

/* The version of this header and of the library built with it. */
#define PARAGON_VERSION_MAJOR 0
#define PARAGON_VERSION_MINOR 1
#define PARAGON_VERSION_PATCH 0
#define PARAGON_VERSION "0.1.0"

#if defined(_WIN32)
#define PARAGON_CDECL __cdecl
#define PARAGON_STDCALL __stdcall
#if defined(PARAGON_DLL_IMPORT)
#define PARAGON_API __declspec(dllimport)
#else
#define PARAGON_API
#endif
#else
#define PARAGON_CDECL
#define PARAGON_STDCALL
#define PARAGON_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ----------------------------------------------------------------------------
   Every ResultCode function returns PARAGON_OK (0) on success, else one of the codes below or a
   structured PARAM_ERR_* code. */

typedef int32_t ResultCode;

enum {
  PARAGON_OK = 0,
  PARAGON_ERR_ARGUMENT = -1,           /* null pointer, wrong state, bad code */
  PARAGON_ERR_NO_MEMORY = -2,          /* port buffers could not be allocated */
  PARAGON_ERR_LOG_CREATE = -3,         /* traffic log file not created */
  PARAGON_ERR_PORT_OPEN = -4,          /* serial port could not be opened */
  PARAGON_ERR_PORT_READ = -6,          /* read from the port failed */
  PARAGON_ERR_LOG_WRITE = -7,          /* traffic log write failed */
  PARAGON_ERR_PORT_WRITE = -8,         /* write to the port failed or was short */
  PARAGON_ERR_PORT_SETTINGS = -9,      /* port settings or time-outs refused */
  PARAGON_ERR_NOT_OPEN = -10,          /* port not open when a frame is sent or received */
  PARAGON_ERR_NO_ANSWER = -20,         /* no answer within the limit */
  PARAGON_ERR_INCOMPLETE = -21,        /* reply not complete within 5000 ms */
  PARAGON_ERR_RESEND = -22,            /* dialog answered No: the frame is sent again */
  PARAGON_ERR_ATTEMPTS = -23,          /* alternate framing: ten attempts failed */
  PARAGON_ERR_CHECKSUM = -24,          /* reply checksum mismatch */
  PARAGON_ERR_DEVICE = -25,            /* printer reported an error, see GetDeviceError */
  PARAGON_ERR_UNEXPECTED_DATA = -26,   /* data reply where none was expected */
  PARAGON_ERR_NOT_CONFIRMED = -27,     /* command not confirmed */
  PARAGON_ERR_OVERFLOW = -28,          /* 1024 bytes without a frame end */
  PARAGON_ERR_FRAME_TOO_LONG = -29,    /* request frame over 2048 bytes */
  PARAGON_ERR_REPLY_NUMBER = -41,      /* numeric reply field without a number or out of range */
  PARAGON_ERR_REPLY_FIELDS = -42,      /* reply has another number of fields */
  PARAGON_ERR_BAD_START = -43,         /* reply does not begin with ESC 'P' */
  PARAGON_ERR_NO_LEADING_NUMBER = -50, /* data reply without its leading decimal number */
  PARAGON_ERR_CHECKSUM_DIGITS = -51,   /* reply checksum characters are not hexadecimal */
  PARAGON_ERR_ENQ_ANSWER = -52,        /* answer to ENQ is no cash-register status byte */
  PARAGON_ERR_DLE_ANSWER = -53,        /* answer to DLE is no printer status byte */
  PARAGON_ERR_PAIR = -60               /* one of two arguments that go together is missing */
};

/* Structured codes of a refused argument record: the family in the top four bits, the index of
   the refused parameter in the low bits. ACCESS: the record or a text it points to cannot be
   read; FORMAT: an amount is no decimal number (also: a reply field with a wrong separator);
   RANGE: a number outside its limits; LENGTH: a text or amount too long. */
#define PARAM_ERR_ACCESS ((int32_t)0xC0000000u)
#define PARAM_ERR_FORMAT ((int32_t)0xD0000000u)
#define PARAM_ERR_RANGE ((int32_t)0xE0000000u)
#define PARAM_ERR_LENGTH ((int32_t)0xF0000000u)

#pragma pack(push, 1)

/* ---- Amounts ----------------------------------------------------------------------------------
   An amount slot in an argument record: a converter and its source, or (null converter) the
   amount text itself, e.g. "12.50". A null source leaves the field out. The converter writes a
   NUL-terminated text of at most 31 characters into the library's 32-byte buffer; its result is
   ignored. A converter that faults inside its own code is the caller's problem: only reading the
   converter pointer and the records is guarded. */
typedef int(PARAGON_CDECL* AmountConverter)(const void* source, char* buffer);

typedef struct AmountArg {
  AmountConverter converter;
  const void* source;
} AmountArg;

/* ---- Status records: each field 0 or 1 ----------------------------------------------------- */

typedef struct CashRegisterStatus {
  int32_t Bit3, Bit2, Bit1, Bit0;
} CashRegisterStatus;

typedef struct I_CashRegisterStatus {
  int32_t Bit4, Bit3, Bit2, Bit1, Bit0;
} I_CashRegisterStatus;

typedef struct PrinterStatus {
  int32_t Bit2, Bit1, Bit0;
} PrinterStatus;

typedef struct I_PrinterStatus {
  int32_t Bit3, Bit2, Bit1, Bit0;
} I_PrinterStatus;

#pragma pack(pop)

/* ---- Serial port -----------------------------------------------------------------------------
   One port at a time. Port_Open opens it in 8 data bits, no parity, one stop bit, with output
   XON/XOFF. portName: "COMn" (n from 1) on every system, on POSIX the n-th serial device
   /dev/ttyS(n-1), on Windows COMn also from COM10 on; on POSIX any other name is a device path
   (/dev/ttyUSB0, a pseudo-terminal). baudRate: the line speed, 9600 for the printers; POSIX
   takes the standard speeds from 110 to 921600, Windows what its driver takes. Results: 0; -1 null
   name or a port already open (which stays open); -4 the name cannot be opened; -9 the system
   refused the speed or the settings; -2 no memory for the buffers. Port_Close: 0, or -1 when no
   port is open; it also stops the traffic log. Port_SetBaudRate: 0, or -1 when no port is open or
   the speed is refused (the old one then stays). The Df functions are kept for older callers:
   DfDisconnect closes the port and returns 1, the others do nothing and return 0. */

PARAGON_API ResultCode PARAGON_CDECL Port_Open(const char* portName, int32_t baudRate);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_Open(const char* portName, int32_t baudRate);
PARAGON_API ResultCode PARAGON_CDECL Port_Close(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_Close(void);
PARAGON_API ResultCode PARAGON_CDECL Port_SetBaudRate(int32_t baudRate);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_SetBaudRate(int32_t baudRate);
PARAGON_API int32_t PARAGON_STDCALL DfDisconnect(void);
PARAGON_API int32_t PARAGON_STDCALL DfClearInBuff(void);
PARAGON_API int32_t PARAGON_STDCALL DfClearOutBuff(void);
PARAGON_API int32_t PARAGON_STDCALL DfSetRTimeouts(int32_t interval, int32_t total);

/* ---- Traffic log -----------------------------------------------------------------------------
   Every byte on the line as a hex dump, to a file (emptied first) and to a live viewer. Logging
   may start before the port opens. Port_LoggingStart: 0; -1 when logging is on already; -3 the
   file cannot be created. Port_LoggingStop: 0, or -1 when logging is off. */

PARAGON_API ResultCode PARAGON_CDECL Port_LoggingStart(const char* path);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_LoggingStart(const char* path);
PARAGON_API ResultCode PARAGON_CDECL Port_LoggingStop(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_LoggingStop(void);

/* ---- Control bytes and status queries --------------------------------------------------------
   The status queries send ENQ (cash register) or DLE (printer) and wait up to a second for the
   status byte, whose bits fill the record: 0; -1 null record or port not open; -20 no answer
   (or another port error); -52 or -53 an answer of another kind. The I_ forms read the second
   family's status bytes. The Send_ functions send one control byte. DfENQ and DfDLE return the
   status byte itself, or -1. */

PARAGON_API ResultCode PARAGON_CDECL GetStatus_CashRegister(CashRegisterStatus* status);
PARAGON_API ResultCode PARAGON_STDCALL p_GetStatus_CashRegister(CashRegisterStatus* status);
PARAGON_API ResultCode PARAGON_CDECL I_GetStatus_CashRegister(I_CashRegisterStatus* status);
PARAGON_API ResultCode PARAGON_STDCALL p_I_GetStatus_CashRegister(I_CashRegisterStatus* status);
PARAGON_API ResultCode PARAGON_CDECL GetStatus_Printer(PrinterStatus* status);
PARAGON_API ResultCode PARAGON_STDCALL p_GetStatus_Printer(PrinterStatus* status);
PARAGON_API ResultCode PARAGON_CDECL I_GetStatus_Printer(I_PrinterStatus* status);
PARAGON_API ResultCode PARAGON_STDCALL p_I_GetStatus_Printer(I_PrinterStatus* status);
PARAGON_API ResultCode PARAGON_CDECL Send_ACK(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Send_ACK(void);
PARAGON_API ResultCode PARAGON_CDECL Send_NACK(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Send_NACK(void);
PARAGON_API ResultCode PARAGON_CDECL Send_BEL(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Send_BEL(void);
PARAGON_API ResultCode PARAGON_CDECL Send_CAN(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Send_CAN(void);
PARAGON_API int32_t PARAGON_STDCALL DfBel(void);
PARAGON_API int32_t PARAGON_STDCALL DfCAN(void);
PARAGON_API int32_t PARAGON_STDCALL DfENQ(void);
PARAGON_API int32_t PARAGON_STDCALL DfDLE(void);
PARAGON_API int32_t PARAGON_STDCALL DfLastCmdOk(void);
/* The printer's last reported error: command characters in bits 31-24 and 23-16, the printer's
   error number in bits 15-0; 0 when the latest exchange carried no printer error. */
PARAGON_API int32_t PARAGON_CDECL GetDeviceError(void);
PARAGON_API int32_t PARAGON_STDCALL p_GetDeviceError(void);

/* ---- Timeout dialog: what happens when the printer stays silent ------------------------------ */

/* Asked when the printer stays silent: 6 (Yes) waits again, 7 (No) sends the frame again,
   anything else gives up with -20. The default asks the user. */
typedef int(PARAGON_CDECL* TimeoutDialogFunc)(void);
PARAGON_API ResultCode PARAGON_CDECL SetTimeoutDialogFunc(TimeoutDialogFunc dialog);
PARAGON_API ResultCode PARAGON_STDCALL p_SetTimeoutDialogFunc(TimeoutDialogFunc dialog);

/* ---- Configuration: clock, VAT rates, header, display, paper, error mode, operator ----------- */

/* shortId (at most 8 bytes) and longId (at most 32) identify the operator; where a command takes
   both, give both or neither (one alone is refused with -60). */

#pragma pack(push, 1)

/* LBSETCK: the printer's clock. */
typedef struct ClockArgs {
  uint8_t year; /* 0-99 */
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  const char* shortId;
  const char* longId;
} ClockArgs;

/* LBSETPTU: the VAT rates, optionally with the date they apply from. */
typedef struct PtuArgs {
  uint8_t rateCount; /* 1-7 */
  uint8_t hasDate;   /* non-zero: year, month and day are sent */
  uint8_t year;      /* 0-99 */
  uint8_t month;
  uint8_t day;
  const AmountArg* rates; /* rateCount rates in percent, e.g. "23.00" */
  const char* shortId;
  const char* longId;
} PtuArgs;

/* LBLOGIN, LBLOGOUT. The command sets `leading` to 0 itself. */
typedef struct LoginArgs {
  uint8_t leading;
  const char* longId;
  const char* shortId;
} LoginArgs;

#pragma pack(pop)

PARAGON_API ResultCode PARAGON_CDECL LBSETCK(const ClockArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBSETCK(const ClockArgs* args);
/* 0xE0000001 / 2 / 3: a given date with year over 99 / month 0 or over 12 / day 0 or over 31. */
PARAGON_API ResultCode PARAGON_CDECL LBSETPTU(const PtuArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBSETPTU(const PtuArgs* args);
/* header: at most 210 bytes. */
PARAGON_API ResultCode PARAGON_CDECL LBSETHDR(const char* header, const char* shortId,
                                              const char* longId);
PARAGON_API ResultCode PARAGON_STDCALL p_LBSETHDR(const char* header, const char* shortId,
                                                  const char* longId);
/* Customer display; mode 2 with "" clears it. Only the low byte of an int is sent. */
PARAGON_API ResultCode PARAGON_CDECL LBDSP(int32_t mode, const char* text);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDSP(int32_t mode, const char* text);
PARAGON_API ResultCode PARAGON_CDECL LBFEED(int32_t lines); /* 0-20 */
PARAGON_API ResultCode PARAGON_STDCALL p_LBFEED(int32_t lines);
PARAGON_API ResultCode PARAGON_CDECL LBSERM(int32_t mode); /* error mode 0-3 */
PARAGON_API ResultCode PARAGON_STDCALL p_LBSERM(int32_t mode);
PARAGON_API ResultCode PARAGON_CDECL LBLOGIN(LoginArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBLOGIN(LoginArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBLOGOUT(LoginArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBLOGOUT(LoginArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBSNDMD(int32_t mode); /* 0-1 */
PARAGON_API ResultCode PARAGON_STDCALL p_LBSNDMD(int32_t mode);
/* The printer gets 100 s to finish this report. */
PARAGON_API ResultCode PARAGON_CDECL LBCASREP(void);
PARAGON_API ResultCode PARAGON_STDCALL p_LBCASREP(void);

/* ---- Receipts: header, sale lines, deposits and the plain receipt ends ----------------------- */

#pragma pack(push, 1)

/* The long receipt header (DfTrsHdr). Lines beyond extraLineCount are set to null in the
   caller's record before sending. */
typedef struct HeaderExtArgs {
  uint8_t lineCount;      /* 0-48 */
  uint8_t extraLineCount; /* 0-3 */
  const char* extraLine1;
  const char* extraLine2;
  const char* extraLine3;
} HeaderExtArgs;

/* LBTRSLN, O_LBTRSLN: one sale line. */
typedef struct SaleLineArgs {
  uint8_t lineNo;       /* 1 for the first line of the receipt */
  uint8_t discountKind; /* 0: no discount, 1-4 passed on */
  const char* name;     /* at most 40 bytes */
  AmountArg quantity;   /* at most 10 + 10 digits */
  char vatLetter;       /* the letter itself, not a pointer */
  AmountArg price;      /* at most 6 + 4 digits, 10 characters */
  AmountArg gross;
  AmountArg discount; /* read only when discountKind is not 0 */
} SaleLineArgs;

/* LBDEP_P, LBDEPSTR_P, LBDEP_M, LBDEPSTR_M. number and quantity go together. */
typedef struct DepositArgs {
  AmountArg amount;
  const char* number; /* at most 4 bytes */
  AmountArg quantity; /* any text of at most 16 bytes */
} DepositArgs;

/* LBTREXIT_A: the short accepting end. */
typedef struct ExitShortArgs {
  uint8_t accept;   /* 0-1 */
  uint8_t param2;   /* 0-99 */
  const char* code; /* at most 3 bytes */
  AmountArg payment;
  AmountArg total;
} ExitShortArgs;

/* The accepting end with extra lines (DfTrsExitOkExt). Lines beyond lineCount are set to null in
   the caller's record. */
typedef struct ExitExtArgs {
  uint8_t accept;
  uint8_t param2;
  uint8_t lineCount; /* 0-3 */
  uint8_t param4;    /* 0-2 */
  const char* code;
  const char* line1;
  const char* line2;
  const char* line3;
  AmountArg payment;
  AmountArg total;
} ExitExtArgs;

/* LBTREXIT: the full accepting end. Lines beyond lineCount, and the discount when discountKind is
   0, are replaced in the caller's record before sending. */
typedef struct ExitArgs {
  uint8_t accept;
  uint8_t param2;
  uint8_t lineCount;
  uint8_t param4;
  uint8_t discountKind; /* 0-4, 0: no discount */
  uint8_t param6;
  const char* code;
  const char* line1;
  const char* line2;
  const char* line3;
  AmountArg payment;
  AmountArg total;
  AmountArg discount; /* at most 2 + 2 digits */
} ExitArgs;

#pragma pack(pop)

PARAGON_API ResultCode PARAGON_CDECL LBTRSHDR(int32_t lineCount); /* 0-80 */
PARAGON_API ResultCode PARAGON_STDCALL p_LBTRSHDR(int32_t lineCount);
/* With discountKind 0, LBTRSLN sends the discount "0" and O_LBTRSLN none. */
PARAGON_API ResultCode PARAGON_CDECL LBTRSLN(const SaleLineArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBTRSLN(const SaleLineArgs* args);
PARAGON_API ResultCode PARAGON_CDECL O_LBTRSLN(const SaleLineArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_O_LBTRSLN(const SaleLineArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBDEP_P(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDEP_P(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBDEPSTR_P(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDEPSTR_P(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBDEP_M(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDEP_M(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBDEPSTR_M(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDEPSTR_M(const DepositArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBTREXITCAN(const char* shortId, const char* longId);
PARAGON_API ResultCode PARAGON_STDCALL p_LBTREXITCAN(const char* shortId, const char* longId);
PARAGON_API ResultCode PARAGON_CDECL LBTREXIT(ExitArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBTREXIT_A(const ExitShortArgs* args);
PARAGON_API ResultCode PARAGON_CDECL O_LBTREXIT(void);
PARAGON_API ResultCode PARAGON_STDCALL p_O_LBTREXIT(void);

/* ---- Receipt ends with payment forms, payment forms on their own, card payments -------------- */

#pragma pack(push, 1)

/* O_LBTRXEND, "$x": the older extended end. A gating byte of exactly 1 sends its text and
   amount; otherwise "" and "0" go in their place. Five line fields are always sent. */
typedef struct XEndArgs {
  uint8_t lineCount; /* entries of `lines`, 0-5 */
  uint8_t param2;
  uint8_t param3;
  uint8_t flag4;  /* amount2 */
  uint8_t flag5;  /* amount3 */
  uint8_t flag6;  /* textA and amount4 */
  uint8_t flag7;  /* textB and amount5 */
  uint8_t flag8;  /* textC and amount6 */
  uint8_t flag9;  /* amount7 */
  uint8_t flag10; /* amount8 */
  uint8_t flag11; /* amount9 */
  const char* code;
  const char* const* lines;
  const char* textA;
  const char* textB;
  const char* textC;
  AmountArg amount1; /* always sent */
  AmountArg amount2;
  AmountArg amount3;
  AmountArg amount4;
  AmountArg amount5;
  AmountArg amount6;
  AmountArg amount7;
  AmountArg amount8;
  AmountArg amount9;
} XEndArgs;

/* LBTRXEND1, "$y": the newer extended end with counted groups. Payment form i is formTypes[i]
   (1-5), formNames[i], formAmounts[i]; deposit entry i of group P is depositPNumbers[i],
   depositPQuantities[i], depositPAmounts[i], and group M likewise. */
typedef struct XEnd1Args {
  uint8_t lineCount;    /* 0-3 */
  uint8_t param2;       /* 0-2 */
  uint8_t param3;       /* 0-1 */
  uint8_t param4;       /* 0-1 */
  uint8_t discountKind; /* 0-4; non-zero sends `discount` */
  uint8_t depositPCount;
  uint8_t depositMCount;
  uint8_t param8; /* 0-1 */
  uint8_t formCount;
  uint8_t flag10; /* 1: send amount26 */
  uint8_t flag11; /* 1: send amount24 */
  const uint8_t* formTypes;
  const char* shortId;
  const char* longId;
  const char* code;
  const char* const* lines;            /* at most 40 bytes each */
  const char* const* formNames;        /* at most 16 bytes each */
  const char* const* depositPNumbers;  /* at most 4 bytes each */
  const AmountArg* depositPQuantities; /* any text of at most 10 bytes */
  const char* const* depositMNumbers;
  const AmountArg* depositMQuantities;
  AmountArg amount21;
  AmountArg amount22;
  AmountArg discount;
  AmountArg amount24;
  const AmountArg* formAmounts;
  AmountArg amount26;
  const AmountArg* depositPAmounts;
  const AmountArg* depositMAmounts;
} XEnd1Args;

/* LBTRFORMPLAT, "$b": one payment form on its own. */
typedef struct PaymentFormArgs {
  uint8_t param1;   /* 1-2 */
  uint8_t formType; /* 0-5 */
  AmountArg amount;
  const char* formName; /* at most 15 bytes */
  uint8_t reserved[4];  /* not read; keeps the record at its published size */
} PaymentFormArgs;

/* LBTRSCARD ("#g") and LBSTOCARD ("#h"): a card payment. */
typedef struct CardArgs {
  uint8_t param1;            /* 0-1 */
  uint8_t param2;            /* 0-2 */
  const char* numer_kasy;    /* cash-register number, at most 2 bytes */
  const char* numer_kasjera; /* cashier number, 5 */
  const char* numer_par;     /* receipt number, 12 */
  const char* kontrahent;    /* customer, 15 */
  const char* terminal;      /* card terminal, 8 */
  const char* nazwa_karty;   /* card name, 16 */
  const char* numer_karty;   /* card number, 20 */
  const char* data_m;        /* month of the card date, 2 */
  const char* data_r;        /* year of the card date, 2 */
  const char* kod_autoryz;   /* authorisation code, 9 */
  AmountArg kwota;
} CardArgs;

#pragma pack(pop)

/* lineCount above 5 is refused with PARAM_ERR_RANGE | 0. */
PARAGON_API ResultCode PARAGON_CDECL O_LBTRXEND(const XEndArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_O_LBTRXEND(const XEndArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBTRXEND1(const XEnd1Args* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBTRXEND1(const XEnd1Args* args);
PARAGON_API ResultCode PARAGON_CDECL LBTRFORMPLAT(const PaymentFormArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBTRFORMPLAT(const PaymentFormArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBTRSCARD(const CardArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBTRSCARD(const CardArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBSTOCARD(const CardArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBSTOCARD(const CardArgs* args);

/* ---- Reports (daily, fiscal, cash, goods database) and cash paid in or taken out ------------- */

/* Where a record holds shortId and longId, give both or neither (one alone is refused with -60);
   CashRepArgs and DbRepArgs outside mode 2 excepted. */

#pragma pack(push, 1)

/* LBDAYREP: the daily report, optionally for a given date. */
typedef struct DayRepArgs {
  uint8_t withDate; /* 0: no date, the date bytes are ignored */
  uint8_t year;     /* 0-99 */
  uint8_t month;    /* 1-12 */
  uint8_t day;      /* 1-31 */
  const char* shortId;
  const char* longId;
} DayRepArgs;

/* LBFSKREP_D: the periodic fiscal report between two dates. */
typedef struct FskRepDateArgs {
  uint8_t fromYear; /* 0-99 */
  uint8_t fromMonth;
  uint8_t fromDay;
  uint8_t toYear;
  uint8_t toMonth;
  uint8_t toDay;
  uint8_t variant; /* 0-7 */
  const char* shortId;
  const char* longId;
} FskRepDateArgs;

/* LBFSKREP_R: the periodic fiscal report between two record numbers. */
typedef struct FskRepNumArgs {
  uint8_t variant; /* 16-17 */
  int32_t fromRecord;
  int32_t toRecord;
  const char* shortId;
  const char* longId;
} FskRepNumArgs;

/* LBCSHREP: the cash report. The three texts are independent of each other. */
typedef struct CashRepArgs {
  uint8_t param1;
  const char* shortId;  /* at most 8 bytes */
  const char* longId;   /* at most 32 */
  const char* shortId2; /* at most 8 */
} CashRepArgs;

/* LBCSHREP2: the second cash report. formCount payment forms (types 1-5, names, amounts),
   groupACount and groupBCount named amounts; each array holds as many entries as its count. */
typedef struct CashRep2Args {
  uint8_t groupACount;
  uint8_t groupBCount;
  uint8_t formCount;
  uint8_t param4; /* 0-1 */
  const uint8_t* formTypes;
  const char* text1; /* at most 8 bytes */
  const char* text2; /* 8 */
  const char* text3; /* 32 */
  const char* text4; /* 15 */
  const char* text5; /* 15 */
  const char* const* formNames;
  const char* const* groupANames; /* each at most 24 bytes */
  const char* const* groupBNames; /* each at most 24 bytes */
  AmountArg amount13;
  AmountArg amount14;
  AmountArg amount15;
  AmountArg amount16;
  AmountArg amount17;
  const AmountArg* formAmounts;
  AmountArg amount19;
  const AmountArg* groupAAmounts;
  AmountArg amount21;
  const AmountArg* groupBAmounts;
  AmountArg amount23;
  int32_t int24;
  int32_t int25;
  int32_t int26;
} CashRep2Args;

/* LBINCCSH, LBDECCSH: cash paid in or taken out. */
typedef struct CashMoveArgs {
  uint8_t param1;
  AmountArg amount; /* at most 8 digits before the point and 2 after */
  const char* shortId;
  const char* longId;
} CashMoveArgs;

/* The goods-database report (DfDBRepStart, DfDBRepTest, DfDBRepEnd). The command sets to null
   the pointers its mode does not send: name, vatLetter, shortId and longId in modes 0 and 4,
   shortId and longId in mode 1. */
typedef struct DbRepArgs {
  uint8_t mode;          /* 0 start, 1 test one name, 2 end; 3 and 4 passed through */
  const char* name;      /* at most 40 bytes */
  const char* vatLetter; /* one letter */
  const char* shortId;
  const char* longId;
} DbRepArgs;

#pragma pack(pop)

/* Reports get 100 s from the printer (LBDAYREP to LBCSHREP2); the other commands 7 s. A date of
   LBDAYREP out of range gives 0xE0000001 / 2 / 3 for the year / month / day. */
PARAGON_API ResultCode PARAGON_CDECL LBDAYREP(const DayRepArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDAYREP(const DayRepArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBFSKREP_D(const FskRepDateArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSKREP_D(const FskRepDateArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBFSKREP_R(const FskRepNumArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSKREP_R(const FskRepNumArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBCSHREP(const CashRepArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBCSHREP(const CashRepArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBCSHREP2(const CashRep2Args* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBCSHREP2(const CashRep2Args* args);
PARAGON_API ResultCode PARAGON_CDECL LBCSHSTS(const char* shortId, const char* longId);
PARAGON_API ResultCode PARAGON_STDCALL p_LBCSHSTS(const char* shortId, const char* longId);
PARAGON_API ResultCode PARAGON_CDECL LBINCCSH(const CashMoveArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBINCCSH(const CashMoveArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBDECCSH(const CashMoveArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDECCSH(const CashMoveArgs* args);

/* ---- Requests answered with data: clock, identity, error number, article, printer status ----- */

/* Replies are written packed into the caller's record. Text pointers point into the library's
   reply storage and stay valid until the next reply arrives: copy what you keep. After a failed
   request a record may be partly written and must not be used. */

#pragma pack(push, 1)

/* LBSENDCK: the printer's clock. */
typedef struct ClockReading {
  uint8_t year; /* two digits */
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
} ClockReading;

/* LBIDRQ */
typedef struct IdentityReply {
  const char* name;
  const char* version;
} IdentityReply;

/* LBDBREPRS: whether an article may be sold under a VAT letter. */
typedef struct DbQueryReply {
  uint8_t result;      /* 0: it may */
  const char* vatText; /* begins with the VAT letter the printer holds for the article */
} DbQueryReply;

/* LBFSTRQ, LBFSTRQ22 */
typedef struct StatusRecord {
  uint8_t status[8];
  uint8_t ninthByte;
  const char* vatRates[7]; /* amount texts */
  int32_t value;
  const char* amounts[8];
  const char* closing;
} StatusRecord;

/* O_LBFSTRQ: the older status reply, in six variants by the number k of VAT rates (1-6). */
#define PARAGON_OLD_STATUS_RECORD(k)  \
  typedef struct OldStatusRecord##k { \
    uint8_t status[8];                \
    uint8_t ninthByte;                \
    const char* vatRates[k];          \
    int32_t value;                    \
    const char* amounts[(k) + 2];     \
    const char* closing;              \
  } OldStatusRecord##k;
PARAGON_OLD_STATUS_RECORD(1)
PARAGON_OLD_STATUS_RECORD(2)
PARAGON_OLD_STATUS_RECORD(3)
PARAGON_OLD_STATUS_RECORD(4)
PARAGON_OLD_STATUS_RECORD(5)
PARAGON_OLD_STATUS_RECORD(6)
#undef PARAGON_OLD_STATUS_RECORD

/* Room for any variant; read the one O_LBFSTRQ reports. */
typedef union OldStatusRecord {
  OldStatusRecord1 variant1;
  OldStatusRecord2 variant2;
  OldStatusRecord3 variant3;
  OldStatusRecord4 variant4;
  OldStatusRecord5 variant5;
  OldStatusRecord6 variant6;
} OldStatusRecord;

/* LBFSTRQ24 */
typedef struct StatusRecord24 {
  int32_t first;
  uint8_t bytes[2];
  int32_t numbers[3];
  const char* amounts[7];
} StatusRecord24;

/* LBFSTRQ27 */
typedef struct StatusRecord27 {
  int32_t first;
  uint8_t bytes[5];
  int32_t numbers[3];
  const char* amounts[8];
} StatusRecord27;

/* LBFSTRQ25. The command sets `selector` to 25 itself. */
typedef struct StatusDateArgs {
  uint8_t selector;
  uint8_t year;   /* 0-99 */
  uint8_t month;  /* 1-12 */
  uint8_t day;    /* 1-31 */
  uint8_t hour;   /* 0-23 */
  uint8_t minute; /* 0-59 */
  uint8_t second; /* 0-59 */
} StatusDateArgs;

#pragma pack(pop)

/* A null output pointer is refused with -1 before anything is sent. */
PARAGON_API ResultCode PARAGON_CDECL LBSENDCK(ClockReading* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBSENDCK(ClockReading* out);
PARAGON_API ResultCode PARAGON_CDECL LBIDRQ(IdentityReply* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBIDRQ(IdentityReply* out);
/* The printer's error number; written only on success. */
PARAGON_API ResultCode PARAGON_CDECL LBERNRQ(char* errorNumber);
PARAGON_API ResultCode PARAGON_STDCALL p_LBERNRQ(char* errorNumber);
/* name: at most 40 bytes in the printer's code page. Only the low byte of vatLetter is used, in
   upper case; 0 asks for the letter the printer holds. The printer gets 100 s. */
PARAGON_API ResultCode PARAGON_CDECL LBDBREPRS(const char* name, int32_t vatLetter,
                                               DbQueryReply* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBDBREPRS(const char* name, int32_t vatLetter,
                                                   DbQueryReply* out);
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ(StatusRecord* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ(StatusRecord* out);
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ22(StatusRecord* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ22(StatusRecord* out);
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ24(StatusRecord24* out);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ24(StatusRecord24* out);
/* replyNumber (may be null) receives the number that leads the reply. */
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ27(StatusRecord27* out, char* replyNumber);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ27(StatusRecord27* out, char* replyNumber);
/* These two send data and read nothing back. */
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ25(StatusDateArgs* args);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ25(StatusDateArgs* args);
PARAGON_API ResultCode PARAGON_CDECL LBFSTRQ26(int32_t value);
PARAGON_API ResultCode PARAGON_STDCALL p_LBFSTRQ26(int32_t value);
/* variant receives k (1-6) on success only; a reply fitting no variant gives -42. A -22 (the
   timeout dialog answered No) is returned, not acted on: call again to resend. */
PARAGON_API ResultCode PARAGON_CDECL O_LBFSTRQ(uint8_t* variant, OldStatusRecord* out);
PARAGON_API ResultCode PARAGON_STDCALL p_O_LBFSTRQ(uint8_t* variant, OldStatusRecord* out);

#ifdef __cplusplus
}
#endif

#endif /* PARAGON_PARAGON_H */
