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

/* ---- Result codes ------------------------------------------------------------------------ */

typedef int32_t ResultCode;

enum {
  PARAGON_OK = 0,
  PARAGON_ERR_ARGUMENT = -1,        /* null pointer, wrong state, bad code */
  PARAGON_ERR_NO_MEMORY = -2,       /* port buffers could not be allocated */
  PARAGON_ERR_LOG_CREATE = -3,      /* traffic log file not created */
  PARAGON_ERR_PORT_OPEN = -4,       /* serial port could not be opened */
  PARAGON_ERR_PORT_READ = -6,       /* read from the port failed */
  PARAGON_ERR_LOG_WRITE = -7,       /* traffic log write failed */
  PARAGON_ERR_PORT_WRITE = -8,      /* write to the port failed or was short */
  PARAGON_ERR_PORT_SETTINGS = -9,   /* port settings or time-outs refused */
  PARAGON_ERR_NOT_OPEN = -10,       /* port not open when a frame is sent or received */
  PARAGON_ERR_NO_ANSWER = -20,      /* no answer within the limit */
  PARAGON_ERR_INCOMPLETE = -21,     /* reply not complete within 5000 ms */
  PARAGON_ERR_RESEND = -22,         /* dialog answered No: the frame is sent again */
  PARAGON_ERR_ATTEMPTS = -23,       /* alternate framing: ten attempts failed */
  PARAGON_ERR_CHECKSUM = -24,       /* reply checksum mismatch */
  PARAGON_ERR_DEVICE = -25,         /* printer reported an error, see GetDeviceError */
  PARAGON_ERR_UNEXPECTED_DATA = -26,/* data reply where none was expected */
  PARAGON_ERR_NOT_CONFIRMED = -27,  /* command not confirmed */
  PARAGON_ERR_OVERFLOW = -28,       /* 1024 bytes without a frame end */
  PARAGON_ERR_FRAME_TOO_LONG = -29, /* request frame over 2048 bytes */
  PARAGON_ERR_REPLY_NUMBER = -41,   /* numeric reply field without a number or out of range */
  PARAGON_ERR_REPLY_FIELDS = -42,   /* reply has another number of fields */
  PARAGON_ERR_BAD_START = -43,      /* reply does not begin with ESC 'P' */
  PARAGON_ERR_NO_LEADING_NUMBER = -50,
  PARAGON_ERR_CHECKSUM_DIGITS = -51,
  PARAGON_ERR_ENQ_ANSWER = -52,     /* answer to ENQ is no cash-register status byte */
  PARAGON_ERR_DLE_ANSWER = -53,     /* answer to DLE is no printer status byte */
  PARAGON_ERR_PAIR = -60            /* one of two arguments that go together is missing */
};

/* Structured codes: the family in the top four bits, a descriptor index in the low bits. */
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

/* ---- Serial port ----------------------------------------------------------------------------- */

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

/* ---- Traffic log ----------------------------------------------------------------------------- */

PARAGON_API ResultCode PARAGON_CDECL Port_LoggingStart(const char* path);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_LoggingStart(const char* path);
PARAGON_API ResultCode PARAGON_CDECL Port_LoggingStop(void);
PARAGON_API ResultCode PARAGON_STDCALL p_Port_LoggingStop(void);

/* ---- Control bytes and status queries -------------------------------------------------------- */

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

/* ---- Execution cycle and timeout dialog (section: dialog) ------------------------------------ */

/* Asked when the printer stays silent: 6 (Yes) waits again, 7 (No) sends the frame again,
   anything else gives up with -20. The default asks the user. */
typedef int(PARAGON_CDECL* TimeoutDialogFunc)(void);
PARAGON_API ResultCode PARAGON_CDECL SetTimeoutDialogFunc(TimeoutDialogFunc dialog);
PARAGON_API ResultCode PARAGON_STDCALL p_SetTimeoutDialogFunc(TimeoutDialogFunc dialog);

/* ---- Configuration commands (section: config) ------------------------------------------------ */

/* ---- Receipt commands (section: receipt) ----------------------------------------------------- */

/* ---- Transaction ends and payments (section: payment) ---------------------------------------- */

/* ---- Report and cash commands (section: report) ---------------------------------------------- */

/* ---- Status and identification requests (section: request) ----------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* PARAGON_PARAGON_H */
