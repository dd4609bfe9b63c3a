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

/* ZebDF_GetPrinterTime returns the Windows SYSTEMTIME record. Windows programs have it from
   <windows.h>; elsewhere this header declares it with the same layout. */
#if defined(_WIN32)
#include <windows.h>
#else
typedef struct _SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek; /* 0 Sunday */
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} SYSTEMTIME;
#endif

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
   structured PARAM_ERR_* code. No exception leaves a function of this library: one that runs out
   of memory returns PARAGON_ERR_NO_MEMORY (a Df function its failure value). */

typedef int32_t ResultCode;

enum {
  PARAGON_OK = 0,
  PARAGON_ERR_ARGUMENT = -1,           /* null pointer, wrong state, bad code */
  PARAGON_ERR_NO_MEMORY = -2,          /* memory could not be allocated (port buffers, a reply) */
  PARAGON_ERR_LOG_CREATE = -3,         /* traffic log file not created */
  PARAGON_ERR_PORT_OPEN = -4,          /* serial port could not be opened */
  PARAGON_ERR_PORT_READ = -6,          /* read failed: the line has gone away */
  PARAGON_ERR_LOG_WRITE = -7,          /* traffic log write failed */
  PARAGON_ERR_PORT_WRITE = -8,         /* write to the port failed or was short */
  PARAGON_ERR_PORT_SETTINGS = -9,      /* port settings or time-outs refused */
  PARAGON_ERR_NOT_OPEN = -10,          /* port not open when a frame is sent or received */
  PARAGON_ERR_NO_ANSWER = -20,         /* no answer within the limit */
  PARAGON_ERR_INCOMPLETE = -21,        /* reply not complete within 5000 ms (listening: its bytes
                                          stopped for as long as the first byte may take) */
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
   read, or a record the function writes (an output record, or an argument record it rewrites)
   cannot be written; nothing is sent then, except that a reply already received cannot be
   stored; FORMAT: an amount is no decimal number (also: a reply field with a wrong separator);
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
   the speed is refused (the old one then stays). Their Df forms (DfConnect, DfDisconnect) are
   with the convenience functions. On Linux the port asks the serial driver for low latency
   (USB adapters otherwise hold received bytes up to 16 ms); a driver without it works as before.

   Reception mode, chosen before the library is loaded and kept for the process: with the
   environment variable PARAGON_FAST_REPLIES=1 a printer's reply ends as soon as its closing
   ESC '\' has arrived and, where it carries a checksum, the checksum is right, instead of after
   20 ms of silence (and, for a data reply, one more read of up to 340 ms). Bytes that follow a
   reply then stay unread until the next command's send discards them. Results, reply fields and
   the traffic log are the same in both modes; off by default. */

PARAGON_API ResultCode PARAGON_CDECL Port_Open(const char* portName, int32_t baudRate);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_Open(const char* portName, int32_t baudRate);
PARAGON_API ResultCode PARAGON_CDECL Port_Close(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_Close(void);
PARAGON_API ResultCode PARAGON_CDECL Port_SetBaudRate(int32_t baudRate);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_SetBaudRate(int32_t baudRate);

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
   status byte, whose bits fill the record: 0; -1 null record or port not open; PARAM_ERR_ACCESS
   a record that cannot be written (nothing is sent); -20 no answer; -6 the line has gone away;
   -52 or -53 an answer of another kind. The I_ forms read the second family's status bytes.
   The Send_ functions send one control byte. Their Df forms (DfENQ, DfBel, ...) are with the
   convenience functions. */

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
/* The printer's last reported error: command characters in bits 31-24 and 23-16, the printer's
   error number in bits 15-0; 0 when the latest exchange carried no printer error. */
PARAGON_API int32_t PARAGON_CDECL GetDeviceError(void);
PARAGON_API int32_t PARAGON_STDCALL p_GetDeviceError(void);

/* ---- Timeout dialog: what happens when the printer stays silent ------------------------------ */

/* Asked when the printer stays silent: 6 (Yes) waits again, 7 (No) sends the frame again,
   anything else gives up with -20. The default asks the user. The function runs inside the call
   that is waiting, on its thread: from it, call only GetDeviceError and SetTimeoutDialogFunc.
   Every other function of this library that uses the port refuses while it runs and returns -1
   (a Df function its failure value), so the port, the traffic log and the frames stay as the
   waiting call left them. */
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

/* ---- Second family: the device in the alternate framing; transactions, records, messages --- */

/* The I_ functions drive a device that speaks the alternate framing: the code first, checksums
   both ways, a bad answer is asked for again (NAK) up to ten times (-23 after that), and a
   command is confirmed by the device's own answer. The library checks no value: the device
   judges them. Amounts travel without their point, so give each with the decimals the device
   reads: two for amounts and rates ("12.50" goes out as 1250), three for quantities ("1.500").
   Replies hand amounts back as such digits; I_GETTOT and I_Get_Message can put the point back.
   A null text or amount source leaves its field out, and the fields after it move up.
   Each function takes its record by pointer (declared as void below, as the export list has
   them); the records are these. */

#pragma pack(push, 1)

/* I_LOGIN (the operator) and I_TRSHDR (the transaction's header text). */
typedef struct I_TextArgs {
  const char* text;
} I_TextArgs;

/* I_SETOPT */
typedef struct I_OptionArgs {
  uint8_t option;
  uint8_t value;
} I_OptionArgs;

/* I_SETVAT: the rates of the seven VAT letters in percent, e.g. "23.00". */
typedef struct I_VatArgs {
  AmountArg rates[7];
} I_VatArgs;

/* I_TRSLNE: one transaction line. */
typedef struct I_LineArgs {
  uint8_t lineNo;
  uint8_t vat; /* the VAT letter's index, 0 for A */
  int32_t article;
  const char* name;
  AmountArg quantity; /* three decimals */
  AmountArg price;
  uint8_t discountKind;
  AmountArg discount;
} I_LineArgs;

/* I_S_TRSITEM: an item of quantity one. */
typedef struct I_ItemArgs {
  uint8_t vat;
  int32_t article;
  const char* name;
  AmountArg value;
} I_ItemArgs;

/* I_S_TRSDSC: a discount on the transaction. */
typedef struct I_DiscountArgs {
  uint8_t kind;
  AmountArg amount;
} I_DiscountArgs;

/* I_TRSEND: the transaction's total and its payments. */
typedef struct I_EndArgs {
  AmountArg total;
  uint8_t option;
  AmountArg payments[5];
} I_EndArgs;

/* The record store. I_RECADD takes the head and then the slots of the record's kind; I_RECGET
   writes the same slots, amounts and texts as pointers into the reply. Kinds 0, 3, 4, 5 and 6;
   any other is refused with -1 and nothing is sent. */
typedef struct I_RecordHead {
  uint8_t kind;
  uint8_t flag;
  int32_t number;
} I_RecordHead;

typedef struct I_Record0Args {
  I_RecordHead head; /* kind 0 */
  const char* text;
  AmountArg amounts1[2];
  uint8_t bytes[4];
  AmountArg amounts2[2];
} I_Record0Args;
typedef struct I_Record0 {
  const char* text;
  const char* amounts1[2];
  uint8_t bytes[4];
  const char* amounts2[2];
} I_Record0;

typedef struct I_Record3Args {
  I_RecordHead head; /* kind 3 */
  const char* text;
  uint8_t byte;
  AmountArg amount;
} I_Record3Args;
typedef struct I_Record3 {
  const char* text;
  uint8_t byte;
  const char* amount;
} I_Record3;

typedef struct I_Record4Args {
  I_RecordHead head; /* kind 4 */
  const char* text;
  AmountArg amount;
  uint8_t byte;
} I_Record4Args;
typedef struct I_Record4 {
  const char* text;
  const char* amount;
  uint8_t byte;
} I_Record4;

typedef struct I_Record5Args {
  I_RecordHead head; /* kind 5 */
  const char* texts[2];
  AmountArg amounts[2];
  uint8_t bytes[5];
} I_Record5Args;
typedef struct I_Record5 {
  const char* texts[2];
  const char* amounts[2];
  uint8_t bytes[5];
} I_Record5;

typedef struct I_Record6Args {
  I_RecordHead head; /* kind 6 */
  const char* text;
} I_Record6Args;
typedef struct I_Record6 {
  const char* text;
} I_Record6;

/* I_GETSTS */
typedef struct I_StatusRecord {
  uint8_t bytes[6];
  const char* texts[4];
  int32_t numbers[7];
} I_StatusRecord;

/* I_GETTOT: seven amounts. */
typedef struct I_TotalsRecord {
  const char* totals[7];
} I_TotalsRecord;

/* The messages the device sends on its own, read by I_Get_Message: the kind it reports, the
   frame's code, and the record it points to (the library's own, overwritten by the next message
   of the same kind; none for I_MESSAGE_X). */
enum {
  I_MESSAGE_H = 0, /* "*H", I_MessageH */
  I_MESSAGE_B = 1, /* "*B", I_MessageB */
  I_MESSAGE_S = 2, /* "*S", I_MessageS */
  I_MESSAGE_C = 3, /* "*C", I_MessageC */
  I_MESSAGE_E = 4, /* "*E", I_MessageE */
  I_MESSAGE_X = 5  /* "*X", no record */
};

typedef struct I_MessageH {
  uint8_t value;
} I_MessageH;

typedef struct I_MessageB {
  const char* text;
} I_MessageB;

typedef struct I_MessageS {
  uint8_t bytes[2];
  int32_t number;
  const char* amount;   /* two decimals under the format flag */
  const char* quantity; /* always three decimals */
} I_MessageS;

typedef struct I_MessageC {
  uint8_t byte;
  const char* amount;
} I_MessageC;

typedef struct I_MessageE {
  const char* amounts[2];
  uint8_t byte;
  const char* payments[5];
} I_MessageE;

#pragma pack(pop)

/* Commands: 0, or the device's refusal (-25, see GetDeviceError), or a reception code. */
PARAGON_API ResultCode PARAGON_CDECL I_LOGIN(const void* record); /* I_TextArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_LOGIN(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_LOGOUT(void);
PARAGON_API ResultCode PARAGON_STDCALL p_I_LOGOUT(void);
PARAGON_API ResultCode PARAGON_CDECL I_SETOPT(const void* record); /* I_OptionArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_SETOPT(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_SETVAT(const void* record); /* I_VatArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_SETVAT(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_TRSHDR(const void* record); /* I_TextArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_TRSHDR(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_TRSLNE(const void* record); /* I_LineArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_TRSLNE(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_S_TRSITEM(const void* record); /* I_ItemArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_S_TRSITEM(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_S_TRSDSC(const void* record); /* I_DiscountArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_S_TRSDSC(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_TRSEND(const void* record); /* I_EndArgs */
PARAGON_API ResultCode PARAGON_STDCALL p_I_TRSEND(const void* record);
PARAGON_API ResultCode PARAGON_CDECL I_TRSEXIT(void);
PARAGON_API ResultCode PARAGON_STDCALL p_I_TRSEXIT(void);
/* An I_RecordNArgs by the kind in its first byte. */
PARAGON_API ResultCode PARAGON_CDECL I_RECADD(const void* record);
PARAGON_API ResultCode PARAGON_STDCALL p_I_RECADD(const void* record);
/* Reads record `number` of `kind` (its low byte) into the I_RecordN of that kind. */
PARAGON_API ResultCode PARAGON_CDECL I_RECGET(int32_t kind, int32_t number, void* out);
PARAGON_API ResultCode PARAGON_STDCALL p_I_RECGET(int32_t kind, int32_t number, void* out);
PARAGON_API ResultCode PARAGON_CDECL I_GETSTS(void* out); /* I_StatusRecord */
PARAGON_API ResultCode PARAGON_STDCALL p_I_GETSTS(void* out);
/* I_TotalsRecord; a non-zero formatFlag gives the amounts with their point (1250 as 12.50). */
PARAGON_API ResultCode PARAGON_CDECL I_GETTOT(int32_t formatFlag, void* out);
PARAGON_API ResultCode PARAGON_STDCALL p_I_GETTOT(int32_t formatFlag, void* out);
/* Waits for the next message the device sends on its own; nothing is sent. When nothing comes
   within 7 s the timeout dialog decides whether to wait on. There is no limit on how long a
   message may take once it has begun, as long as its bytes keep coming: a message whose bytes
   stop for 7 s gives -21, and a line that fails gives its read error. A non-zero formatFlag puts
   the point back into the amounts. -1 for a null out pointer (nothing is read) and for a message
   of another code. */
PARAGON_API ResultCode PARAGON_CDECL I_Get_Message(int32_t formatFlag, uint8_t* kind,
                                                   void** record);
PARAGON_API ResultCode PARAGON_STDCALL p_I_Get_Message(int32_t formatFlag, uint8_t* kind,
                                                       void** record);

/* ---- Convenience functions (Df) ------------------------------------------------------------

   Each Df function fills the record of one printer command from plain arguments and runs it.
   All are stdcall and exported once, without a p_ twin.
   - Results are irregular, so each function says its own. Most return 1 when the printer
     carried the command out and 0 for any failure (refused arguments, nothing sent; the link;
     the printer's refusal, whose number GetDeviceError then holds); the detailed code is not
     passed on. A null output pointer gives 0 before anything is sent.
   - An int that goes to the printer as one byte contributes its low byte only (DfFeed(261)
     feeds 5 lines); counts that also size an array are taken whole.
   - Amounts are unsigned numbers of hundredths: 250 is sent as 2.50.
   - Texts go to the printer byte for byte: convert Polish letters with DfWin2Maz first.
   - An argument named `ignored` keeps the position it has in existing callers.
   - Outputs without a size argument get at most the bytes stated with each function. */

/* Connection. DfConnect opens COMn (n the low byte of portNumber) at 9600 baud, sets error mode
   3, sends CAN and cancels any open transaction: 1 when the printer confirmed the cancel, else 0
   with the port closed (also when a port was already open). DfDisconnect closes the port: always
   1. DfClearInBuff, DfClearOutBuff and DfSetRTimeouts do nothing: always 0. */
PARAGON_API int32_t PARAGON_STDCALL DfConnect(int32_t portNumber);
PARAGON_API int32_t PARAGON_STDCALL DfDisconnect(void);
PARAGON_API int32_t PARAGON_STDCALL DfClearInBuff(void);
PARAGON_API int32_t PARAGON_STDCALL DfClearOutBuff(void);
PARAGON_API int32_t PARAGON_STDCALL DfSetRTimeouts(int32_t interval, int32_t total);

/* Control bytes. DfBel sends BEL: always 1. DfCAN sends CAN: always 0. DfENQ and DfDLE return
   the status byte (0x60-0x6F, 0x70-0x77), or -1 on any failure. DfLastCmdOk: 1 when the ENQ
   status says the last command was accepted, else 0 (also on failure). */
PARAGON_API int32_t PARAGON_STDCALL DfBel(void);
PARAGON_API int32_t PARAGON_STDCALL DfCAN(void);
PARAGON_API int32_t PARAGON_STDCALL DfENQ(void);
PARAGON_API int32_t PARAGON_STDCALL DfDLE(void);
PARAGON_API int32_t PARAGON_STDCALL DfLastCmdOk(void);

/* Device. Each returns 1 or 0. */
PARAGON_API int32_t PARAGON_STDCALL DfFeed(int32_t lines); /* 0-20 */
/* header: at most 210 bytes, sent without identification texts. */
PARAGON_API int32_t PARAGON_STDCALL DfSetHdr(int32_t ignored, const char* header);
/* count rates (1-7) in hundredths of a percent: 2300 is 23.00 %. Another count gives 0 and
   nothing is sent. */
PARAGON_API int32_t PARAGON_STDCALL DfSetPTU(int32_t count, const uint32_t* rates);
PARAGON_API int32_t PARAGON_STDCALL DfLogin(int32_t ignored, const char* shortId,
                                            const char* longId);
PARAGON_API int32_t PARAGON_STDCALL DfLogout(int32_t ignored, const char* shortId,
                                             const char* longId);
/* year 0-99 */
PARAGON_API int32_t PARAGON_STDCALL DfSetCk(int32_t year, int32_t month, int32_t day, int32_t hour,
                                            int32_t minute, int32_t second);
/* The printer's clock, year in two digits; the outputs are written only on success. */
PARAGON_API int32_t PARAGON_STDCALL DfSendCk(uint16_t* year, uint16_t* month, uint16_t* day,
                                             uint16_t* hour, uint16_t* minute, uint16_t* second);
/* Customer display; DfClearDSP clears it (mode 2, empty text). */
PARAGON_API int32_t PARAGON_STDCALL DfDSP(int32_t mode, const char* text);
PARAGON_API int32_t PARAGON_STDCALL DfClearDSP(void);
/* The deposit operation 6 of LBDEP_P with the amount alone. */
PARAGON_API int32_t PARAGON_STDCALL DfDSPDep(uint32_t amount);
/* The device name into first and the version into second, each with its terminating zero and
   never more than 1024 bytes: give 1024-byte buffers. Written only on success. */
PARAGON_API int32_t PARAGON_STDCALL DfIdRq(char* first, char* second);
PARAGON_API int32_t PARAGON_STDCALL DfSErMStd(int32_t mode); /* error mode 0-3 */
/* Sets error mode *mode. The three outputs are always written: 0, 0, 0 unless the printer
   refused the mode, when *mode gets its error number and command1, command2 the refused
   command's code (that of "#e"); the result is 1 only when the mode was set. */
PARAGON_API int32_t PARAGON_STDCALL DfSErMExt(uint8_t* mode, char* command1, char* command2);
/* A packaging text of at most 20 bytes ("#w"). */
PARAGON_API int32_t PARAGON_STDCALL DfOpak(int32_t ignored, const char* text);
/* The cash in the drawer ("#z"). */
PARAGON_API int32_t PARAGON_STDCALL DfStoCsh(uint32_t amount);
/* These two give "#x" the values 94 and 95, which its table (0 or 1) refuses: nothing is sent
   and the result is always 0. */
PARAGON_API int32_t PARAGON_STDCALL DfSendMDOn(void);
PARAGON_API int32_t PARAGON_STDCALL DfSendMDOff(void);

/* Receipts. Each returns 1 or 0. Unused extra lines (beyond extraLineCount or lineCount) are not
   sent; with discountKind 0 no discount is sent. */
PARAGON_API int32_t PARAGON_STDCALL DfTrsHdr(int32_t lineCount, int32_t extraLineCount,
                                             const char* extraLine1, const char* extraLine2,
                                             const char* extraLine3); /* 0-48, 0-3 */
/* vatLetter: the letter in the low byte. */
PARAGON_API int32_t PARAGON_STDCALL DfTrsLnSmp(int32_t lineNo, const char* name,
                                               const char* quantity, int32_t vatLetter,
                                               uint32_t price, uint32_t gross);
PARAGON_API int32_t PARAGON_STDCALL DfTrsLnExt(int32_t lineNo, int32_t discountKind,
                                               const char* name, const char* quantity,
                                               int32_t vatLetter, uint32_t price, uint32_t gross,
                                               uint32_t discount);
PARAGON_API int32_t PARAGON_STDCALL DfTrsExitCancel(void);
PARAGON_API int32_t PARAGON_STDCALL DfTrsExitOkStd(int32_t param2, const char* code,
                                                   uint32_t payment, uint32_t total);
PARAGON_API int32_t PARAGON_STDCALL DfTrsExitOkExt(int32_t param2, int32_t lineCount,
                                                   int32_t param4, const char* code,
                                                   const char* line1, const char* line2,
                                                   const char* line3, uint32_t payment,
                                                   uint32_t total);
/* discount: at most 99.99 */
PARAGON_API int32_t PARAGON_STDCALL DfTrsExitOkFull(int32_t param2, int32_t lineCount,
                                                    int32_t param4, int32_t discountKind,
                                                    int32_t param6, const char* code,
                                                    const char* line1, const char* line2,
                                                    const char* line3, uint32_t payment,
                                                    uint32_t total, uint32_t discount);
/* "$x" as O_LBTRXEND: lineCount (0-5) of the five lines are sent, the rest as empty lines; a
   flag of exactly 1 sends its text and amount, otherwise "" and 0 go instead. */
PARAGON_API int32_t PARAGON_STDCALL
DfTrsXEnd(int32_t lineCount, int32_t param2, int32_t param3, int32_t flag4, int32_t flag5,
          int32_t flag6, int32_t flag7, int32_t flag8, int32_t flag9, int32_t flag10,
          int32_t flag11, const char* code, const char* line1, const char* line2, const char* line3,
          const char* line4, const char* line5, const char* textA, const char* textB,
          const char* textC, uint32_t amount1, uint32_t amount2, uint32_t amount3, uint32_t amount4,
          uint32_t amount5, uint32_t amount6, uint32_t amount7, uint32_t amount8, uint32_t amount9);
/* Card payment "#g" and "#h"; the texts' limits are those of CardArgs. */
PARAGON_API int32_t PARAGON_STDCALL DfTrsCard(int32_t param1, int32_t param2,
                                              const char* numer_kasy, const char* numer_kasjera,
                                              const char* numer_par, const char* kontrahent,
                                              const char* terminal, const char* nazwa_karty,
                                              const char* numer_karty, const char* data_m,
                                              const char* data_r, const char* kod_autoryz,
                                              uint32_t kwota);
PARAGON_API int32_t PARAGON_STDCALL DfStoCard(int32_t param1, int32_t param2,
                                              const char* numer_kasy, const char* numer_kasjera,
                                              const char* numer_par, const char* kontrahent,
                                              const char* terminal, const char* nazwa_karty,
                                              const char* numer_karty, const char* data_m,
                                              const char* data_r, const char* kod_autoryz,
                                              uint32_t kwota);

/* Reports and cash. Each returns 1 or 0 unless said otherwise; reports get 100 s from the
   printer. */
PARAGON_API int32_t PARAGON_STDCALL DfDayRepStd(void);
PARAGON_API int32_t PARAGON_STDCALL DfDayRepExt(int32_t year, int32_t month, int32_t day);
/* variant 0-7 */
PARAGON_API int32_t PARAGON_STDCALL DfFskRep(int32_t fromYear, int32_t fromMonth, int32_t fromDay,
                                             int32_t toYear, int32_t toMonth, int32_t toDay,
                                             int32_t variant);
PARAGON_API int32_t PARAGON_STDCALL DfCshRep(int32_t ignored, const char* shortId,
                                             const char* longId);
/* The extended cash report "#f": the counts countA (0-8), countB and countC (0-4) say how many
   entries of amountsA, amountsB and amountsC are sent; the remaining slots of each group (8, 4,
   4) are sent as 0. A count out of range, or a null array with a count, gives 0 and nothing is
   sent. Texts: shortId 8 bytes, longId 32, text6-text21 16, text22-text23 15, text34-text36 5. */
PARAGON_API int32_t PARAGON_STDCALL
DfCshRepExt(int32_t countA, int32_t countB, int32_t countC, const char* shortId, const char* longId,
            const char* text6, const char* text7, const char* text8, const char* text9,
            const char* text10, const char* text11, const char* text12, const char* text13,
            const char* text14, const char* text15, const char* text16, const char* text17,
            const char* text18, const char* text19, const char* text20, const char* text21,
            const char* text22, const char* text23, uint32_t amount24, uint32_t amount25,
            const uint32_t* amountsA, const uint32_t* amountsB, const uint32_t* amountsC,
            uint32_t amount29, uint32_t amount30, uint32_t amount31, uint32_t amount32,
            uint32_t amount33, const char* text34, const char* text35, const char* text36);
PARAGON_API int32_t PARAGON_STDCALL DfCshSts(int32_t ignored);
PARAGON_API int32_t PARAGON_STDCALL DfIncCsh(int32_t ignored, uint32_t amount);
PARAGON_API int32_t PARAGON_STDCALL DfDecCsh(int32_t ignored, uint32_t amount);
/* The goods-database report: start, a test per article, end. DfDBRepTest returns 1 only when
   the printer holds the name under that VAT letter (one letter), 0 otherwise or on failure. */
PARAGON_API int32_t PARAGON_STDCALL DfDBRepStart(void);
PARAGON_API int32_t PARAGON_STDCALL DfDBRepTest(const char* name, const char* vatLetter);
PARAGON_API int32_t PARAGON_STDCALL DfDBRepEnd(void);
/* The printer's last error number, 0-255; on failure the failure's code with its low byte set,
   so every small negative code reads -1 (and a structured one keeps its family bits). */
PARAGON_API int32_t PARAGON_STDCALL DfErNRq(void);

/* Status. Each returns 1 or 0. DfFStRq copies the data of the status reply ("#s" 0) as received,
   without a terminating zero and at most 1024 bytes: give 1024 bytes. DfFStRqDecode spreads the
   same reply, with k VAT rates (1-6): rateCount gets k, status1-status8 the status bytes but the
   fifth, byte9 the ninth; rates and amounts get k entries each in hundredths (give 6), intField
   the number after the rates, lastAmount the last amount, closingText the closing text with its
   zero, cut to 200 bytes (give 200). Nothing is written on failure. DfSErSts sends nothing and
   waits up to 7 s for an error report from the printer: 1 with 0, 0, 0 for a report of no error
   or with its number and the refused command's code; 0 when none came or another frame did. */
PARAGON_API int32_t PARAGON_STDCALL DfFStRq(char* destination);
PARAGON_API int32_t PARAGON_STDCALL DfFStRqDecode(
    uint8_t* rateCount, uint8_t* status1, uint8_t* status2, uint8_t* status3, uint8_t* status4,
    uint8_t* status6, uint8_t* status7, uint8_t* status8, uint8_t* byte9, int32_t* rates,
    int32_t* intField, int32_t* amounts, int32_t* lastAmount, char* closingText);
PARAGON_API int32_t PARAGON_STDCALL DfSErSts(uint8_t* errorNumber, char* command1, char* command2);

/* Polish letters between CP1250 and the printer's Mazovia code page, converted in place; each
   returns its argument. Converting twice is not harmless: bytes mean different letters in the
   two code pages. */
PARAGON_API char* PARAGON_STDCALL DfWin2Maz(char* text);
PARAGON_API char* PARAGON_STDCALL DfMaz2Win(char* text);
/* Pads text in place with `fill` to `width` characters, placed by align (0 left, 1 right,
   2 centred, other: not placed, the field is all fill), then puts `last` at position width - 1
   in any case (a right-aligned text loses its last character; a longer text keeps its length).
   Width 0 leaves the text as it is. The buffer must hold width + 1 bytes. Returns text. */
PARAGON_API char* PARAGON_STDCALL DfFillStr(char* text, uint8_t width, uint8_t align, char fill,
                                            char last);

/* ---- High-level sale API ----------------------------------------------------------------------
 */

/* Opens the port (9600 baud), finds out the printer's generation (the newer answers the status
   request with selector 23, the older only the older one), sets error mode 3 and reads the VAT
   rates. 0 ready; 1 the port did not open or no printer answered; 2 state bit 0x20 is set;
   3 the VAT rates were not read; 4 the error mode was not set. The port stays open after any
   failure but the first: close it with ZebDF_Close. */
PARAGON_API int32_t PARAGON_CDECL ZebDF_Open(const char* port);
PARAGON_API void PARAGON_CDECL ZebDF_Close(void);
/* 0x01, 0x02, 0x04: DLE bits 2, 1 and 0; 0x08 status byte 2 is 1; 0x10 status byte 1 is 0;
   0x20 status byte 3 is 1; 0x40 status byte 4 is 1. A failed query leaves its bits 0. */
PARAGON_API uint16_t PARAGON_CDECL ZebDF_GetState(void);
/* 2 newer printer, 1 older printer, 0 none answered; asked now, ZebDF_Open's choice unchanged. */
PARAGON_API int32_t PARAGON_CDECL ZebDF_GetPrinterType(void);
/* "name, ver. version", at most 511 characters, "" on failure. The text is the library's and
   the next call overwrites it. */
PARAGON_API const char* PARAGON_CDECL ZebDF_GetPrinterInfo(void);
/* The computer's local time with the printer's year, month, day, hour and minute (the computer's
   alone when the printer does not answer). The record is the library's; the next call overwrites
   it. */
PARAGON_API SYSTEMTIME* PARAGON_CDECL ZebDF_GetPrinterTime(void);

/* VAT rates by letter ("A", "B", ...), in hundredths of a percent, as read by ZebDF_Open.
   ZebDF_GetPTUList reads them again (1) or leaves the table empty (0). ZebDF_GetPTUValue of a
   letter not in the table gives 0 and adds the letter with 0; ZebDF_GetPTUSymbol gives the first
   letter holding the rate, or "", valid until the next ZebDF_GetPTUList. */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_GetPTUList(void);
PARAGON_API int32_t PARAGON_CDECL ZebDF_GetPTUValue(const char* symbol);
PARAGON_API const char* PARAGON_CDECL ZebDF_GetPTUSymbol(int32_t rate);
/* Whether the printer lets the article (CP1250, at most 40 characters) be sold under the first
   letter of vat; the letter the printer holds for the article, or 0 (the name is sent as given). */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_CanBeSell(const char* name, const char* vat);
PARAGON_API char PARAGON_CDECL ZebDF_GetVat(const char* name);

/* A receipt: Begin, one AddLine per line (numbered 1, 2, ... by the library), then End, End_FP
   or Cancel. Names and receipt lines are CP1250 and at most 40 characters (the older printer's
   receipt line up to 511); the library converts copies for the printer and never changes the
   caller's texts. Amounts are decimal texts ("12.50"). Without a printer found by ZebDF_Open,
   AddLine, End and End_FP send nothing and return 0. Each returns 1 or 0. */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_Transaction_Begin(uint8_t lineCount); /* over 78: 0 */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_Transaction_AddLine(const char* name, const char* quantity,
                                                            const char* vat, const char* price,
                                                            const char* gross);
/* shortId at most 8 characters, longId at most 32. */
PARAGON_API int32_t PARAGON_CDECL ZebDF_Transaction_Cancel(const char* shortId, const char* longId);
/* Paid with amount in cash. */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_Transaction_End(const char* line, const char* amount,
                                                        const char* shortId, const char* longId);
/* On the newer printer: amount24 in cash and three payment forms (types 1, 3 and 5, the last
   named "/ przelew"); the older printer takes what ZebDF_Transaction_End takes. */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_Transaction_End_FP(
    const char* line, const char* amount, const char* amount24, const char* form1Amount,
    const char* form3Amount, const char* form5Amount, const char* shortId, const char* longId);
/* Opens the drawer, showing "Szuflada otwarta". */
PARAGON_API uint8_t PARAGON_CDECL ZebDF_OpenDrawer(void);
/* Operator, cash report and cash. Each returns 1 or 0. */
PARAGON_API int32_t PARAGON_CDECL ZebDF_Login(const char* longId, const char* shortId);
PARAGON_API int32_t PARAGON_CDECL ZebDF_Logout(const char* longId, const char* shortId);
PARAGON_API int32_t PARAGON_CDECL ZebDF_CashRep(const char* shortId, const char* longId);
PARAGON_API int32_t PARAGON_CDECL ZebDF_InCash(const char* amount);
PARAGON_API int32_t PARAGON_CDECL ZebDF_DecCash(const char* amount);
PARAGON_API int32_t PARAGON_CDECL ZebDF_CashStatus(void);

/* ---- Error texts ------------------------------------------------------------------------------
 */

/* The Polish (CP1250) text of a printer error number (its low 8 bits) into `text`, which must
   hold 142 bytes; `extra` (1 byte) gets an empty text. Always 1. */
PARAGON_API int32_t PARAGON_STDCALL DfErrorDescription(int32_t errorNumber, char* text,
                                                       char* extra);
/* Shows `text` with a second line explaining `code` (the printer's refusal for -25, "Brak
   odpowiedzi" for -20, the code itself otherwise) in an error box. Returns 1 when the user
   closed it, 0 when it could not be shown (on POSIX: no terminal in the foreground). */
PARAGON_API int32_t PARAGON_CDECL ErrorMessage(const char* text, int32_t code);
PARAGON_API int32_t PARAGON_STDCALL p_ErrorMessage(const char* text, int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* PARAGON_PARAGON_H */
