/*
 * norfell.h - C interface of the fiscal device library (libnorfell.so).
 *
 * Conventions
 *  - Every function returns int32_t. A device operation returns 0 on success and a
 *    non-zero value on failure; the failure's code is then read with GetLastErrorNum.
 *  - The last two arguments of a device operation are a reserved value (pass 0) and a
 *    time-out in seconds. The in-process emulator does not wait for anything and ignores
 *    it; on a serial endpoint it bounds the exchange (below 1: 30 seconds).
 *  - Output buffers belong to the caller and are written only on success.
 *  - Dates passed as arguments are int32 year*10000 + month*100 + day.
 *  - Inside records: integers little-endian, amounts uint32 fen, dates 4 bytes BCD
 *    (yyyy mm dd), "digits" fields BCD, texts GBK, zero-filled fixed width.
 *    Layouts: docs/device-records.md.
 *  - One device connection at a time (the port of the last ConnectTaxEquipment); the
 *    library serialises calls internally; the last error is kept per library.
 *
 * Error codes of the library itself: 100 port cannot be opened / not configured,
 * 56 no connection, 101 write failure on the link, 102 read failure on the link (no valid
 * answer within the time-out, or the other end hung up). All others come from the device.
 */
#ifndef NORFELL_H
#define NORFELL_H

#include <stdint.h>

#if defined(NORFELL_BUILD)
#define NORFELL_API __attribute__((visibility("default")))
#else
#define NORFELL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Record and buffer sizes. */
#define NORFELL_FACTORY_SIZE 48        /* machine factory record */
#define NORFELL_USER_SIZE 276          /* taxpayer (user) record */
#define NORFELL_TAXITEM_SIZE 48        /* one tax item */
#define NORFELL_TAXINFO_SIZE 292       /* tax item answer: count, unused byte, up to 6 items */
#define NORFELL_TAXITEM_MAX 6
#define NORFELL_BILLID_SIZE 202        /* household entry area: up to 100 x 2 BCD bytes */
#define NORFELL_DATETIME_SIZE 8        /* 7 BCD bytes yyyy mm dd hh mm ss + weekday (0 = Sunday) */
#define NORFELL_INVOICE_CODE_SIZE 12   /* code area; first 10 bytes BCD (20 digits) */
#define NORFELL_INVOICE_SIZE 1100      /* invoice record sent for issue and refund */
#define NORFELL_LINE_SIZE 32           /* one invoice line inside the invoice record */
#define NORFELL_LINE_MAX 28
#define NORFELL_RESULT_SIZE 248        /* result record of issue and refund */
#define NORFELL_ROLL_SIZE 20           /* roll (distribution) record */
#define NORFELL_GATHER_SIZE 40         /* roll summary record */
#define NORFELL_DECLARE_SIZE 224       /* declaration record */
#define NORFELL_NETBUF_SIZE 260        /* uint32 length + bytes (network declaration buffers) */
#define NORFELL_INVREC_SIZE 32         /* invoice record of the invoice stream */
#define NORFELL_DAYTRADE_SIZE 64       /* day-trade record */
#define NORFELL_SUMMARY_SIZE 93        /* declaration summary in WriteDeclareDataToUSB's buffer */
#define NORFELL_MONITOR_SIZE 37        /* monitoring data (with MAC) */
#define NORFELL_PURCHASE_SIZE 22       /* purchase data (with MAC) */
#define NORFELL_CHALLENGE_SIZE 129     /* GenerateEsign input: 0x00 + 128 bytes */
#define NORFELL_ESIGN_SIZE 128         /* GenerateEsign output */

/*
 * Streams. A stream operation reports each record, synchronously and before it returns,
 * through the installed notifier to the handle/message last registered with
 * RegisterMessageNotifyHandle (nothing is reported while the handle is 0 or no notifier
 * is installed). lparam points to memory valid only during the call.
 *  - Record streams: lparam -> the record itself, wparam = sequence number from 1:
 *    GetInvoiceByNum/ByDate/GetInvoiceData (32-byte invoice records),
 *    GetDayTradeData (64-byte day-trade records), GetDispensedInvoice (20-byte rolls).
 *  - Length-prefixed streams: lparam -> uint32 byte count (little-endian) + the bytes,
 *    wparam = sequence number from 1: InvoiceDetailIntimeUp and DecInvoiceDetailToUSB
 *    (invoice detail records), InvoiceUseInfoToUSB (40-byte roll use records),
 *    DecDayTradeDataToUSB (64-byte day-trade records).
 */
typedef void (*NorfellNotifyFn)(void* ctx, void* handle, unsigned int msg, uintptr_t wparam,
                                const void* lparam);

/* ---- Linux additions ---- */

/* Installs the callback that delivers stream records (NULL removes it). */
NORFELL_API int32_t NorfellSetNotifier(NorfellNotifyFn fn, void* ctx);
/* Data root of the program: every port without an own entry maps to
 * "emulator:<dataRoot>/Data/taxbox.db". */
NORFELL_API int32_t NorfellConfigure(const char* dataRoot);
/* Port map entry: "emulator:<state file>" or a serial device path with an optional speed
 * (e.g. /dev/ttyUSB0, /dev/ttyUSB0@19200; default 9600 baud, 8N1). NULL or "" removes the
 * entry. Returns -1 for a malformed endpoint or an unsupported speed. */
NORFELL_API int32_t NorfellSetPort(int32_t portNo, const char* endpoint);

/* ---- Link and notification ---- */

NORFELL_API int32_t ConnectTaxEquipment(int32_t portNo, int32_t reserved, int32_t timeout);
NORFELL_API int32_t DisconnectTaxEquipment(void);
/* Stores the code of the last failure (0 after a success) in *code; returns 0, or -1 for NULL. */
NORFELL_API int32_t GetLastErrorNum(unsigned char* code);
NORFELL_API int32_t RegisterMessageNotifyHandle(void* handle, unsigned int msg);

/* ---- Reading ---- */

NORFELL_API int32_t GetTaxEquipmentInfo(unsigned char* factory48, int32_t reserved, int32_t timeout);
NORFELL_API int32_t GetUserInfo(unsigned char* user276, int32_t reserved, int32_t timeout);
/* *count = number of items; area292 = count byte, one unused byte, then the items
 * (48 bytes each). The two pointers may alias (count == area292). */
NORFELL_API int32_t GetTaxInfo(unsigned char* count, unsigned char* area292, int32_t reserved,
                               int32_t timeout);
NORFELL_API int32_t GetTaxEquipmentDate(unsigned char* datetime8, int32_t reserved, int32_t timeout);
/* 1 not initialised, 2 invoices used up, 3 locked, 4 working normally. */
NORFELL_API int32_t GetTaxEquipmentStatus(unsigned char* status, int32_t reserved, int32_t timeout);
/* Next number to issue; code 41 when no distributed unused invoice is left. */
NORFELL_API int32_t GetCurrentInvoiceNum(uint32_t* number, int32_t reserved, int32_t timeout);
NORFELL_API int32_t GetInvoiceCode(unsigned char* code12, int32_t reserved, int32_t timeout);
/* *count = household count; entries202 = the numbers, 2 BCD bytes each (4 digits). */
NORFELL_API int32_t GetBillID(uint16_t* count, unsigned char* entries202, int32_t reserved,
                              int32_t timeout);
/* cycle: 0 given end date, 1 natural month; medium: 0 IC card, 1 USB disk, 2 network. */
NORFELL_API int32_t GetDeclareCycMedia(unsigned char* cycle, unsigned char* medium,
                                       int32_t reserved, int32_t timeout);
/* Eight results, 0 = OK: CPU, RAM, ROM, FLASH, CLOCK, TID, TSAM, reliable time. */
NORFELL_API int32_t SelfCheck(int32_t* cpu, int32_t* ram, int32_t* rom, int32_t* flash,
                              int32_t* clock, int32_t* tid, int32_t* tsam, int32_t* reliableTime,
                              int32_t reserved, int32_t timeout);

/* ---- Invoices ---- */

NORFELL_API int32_t MakeoutInvoice(const unsigned char* invoice1100, unsigned char* result248,
                                   int32_t reserved, int32_t timeout);
/* Issues a refund (red) invoice of `refundedNo` with the next number. */
NORFELL_API int32_t CancelInvoice(uint32_t refundedNo, const unsigned char* invoice1100,
                                  unsigned char* result248, int32_t reserved, int32_t timeout);
/* Blank void of the current (next unused) number. */
NORFELL_API int32_t DisuseInvoice(uint32_t number, int32_t reserved, int32_t timeout);
/* Next roll on the user card -> tax-control card. */
NORFELL_API int32_t DispenseInvoice(unsigned char* roll20, int32_t reserved, int32_t timeout);
/* Numbers first..last of a roll on the user card -> tax-control card. */
NORFELL_API int32_t DispenseInvoiceByid(unsigned char* roll20, uint32_t first, uint32_t last,
                                        int32_t reserved, int32_t timeout);
/* Next roll on the user card -> invoice memory of the box. */
NORFELL_API int32_t DispenseInvoiceToStorage(unsigned char* roll20, int32_t reserved, int32_t timeout);
/* Writes purchase data (22 bytes with MAC) to the user card as a new roll; length = 22. */
NORFELL_API int32_t BuyInvoice(const unsigned char* purchase, int32_t length, int32_t reserved,
                               int32_t timeout);

/* ---- Streams ---- */

NORFELL_API int32_t GetInvoiceByNum(uint32_t first, uint32_t last, int32_t reserved, int32_t timeout);
NORFELL_API int32_t GetInvoiceByDate(int32_t fromDate, int32_t toDate, int32_t reserved,
                                     int32_t timeout);
/* Invoices of one day. */
NORFELL_API int32_t GetInvoiceData(int32_t date, int32_t reserved, int32_t timeout);
NORFELL_API int32_t GetDayTradeData(int32_t fromDate, int32_t toDate, int32_t reserved,
                                    int32_t timeout);
/* Summary of the roll that holds invoice number `selector`. */
NORFELL_API int32_t GetInvoiceGatherData(uint32_t selector, unsigned char* summary40,
                                         int32_t reserved, int32_t timeout);
/* Distributed, unused rolls (tax-control card first, then memory). */
NORFELL_API int32_t GetDispensedInvoice(int32_t reserved, int32_t timeout);
NORFELL_API int32_t InvoiceDetailIntimeUp(uint32_t first, uint32_t last, int32_t reserved,
                                          int32_t timeout);
/* Network declaration of the period ending at `date` (the undeclared days up to it). */
NORFELL_API int32_t InvoiceUseInfoToUSB(int32_t fromDate, int32_t toDate, int32_t reserved,
                                        int32_t timeout);
NORFELL_API int32_t DecDayTradeDataToUSB(int32_t date, int32_t reserved, int32_t timeout);
/* *count = number of detail records sent. */
NORFELL_API int32_t DecInvoiceDetailToUSB(int32_t date, uint32_t* count, int32_t reserved,
                                          int32_t timeout);
/* result260 = uint32 length (93) + declaration summary; opens the declaration of the period. */
NORFELL_API int32_t WriteDeclareDataToUSB(int32_t date, unsigned char* result260,
                                          int32_t reserved, int32_t timeout);

/* ---- Declaration ---- */

NORFELL_API int32_t GetDeclareData(int32_t date, unsigned char* declare224, int32_t reserved,
                                   int32_t timeout);
NORFELL_API int32_t WriteDeclareData(int32_t date, int32_t reserved, int32_t timeout);
NORFELL_API int32_t ResumeWriteCard(int32_t reserved, int32_t timeout);
NORFELL_API int32_t CancelWriteCard(int32_t reserved, int32_t timeout);
/* Monitoring data returned by the tax office on the user card -> device. */
NORFELL_API int32_t GetSuperviseData(int32_t reserved, int32_t timeout);
/* buffer = uint32 length (37) + monitoring data from the tax server. */
NORFELL_API int32_t GetSuperviseDataFromUSB(const unsigned char* buffer, int32_t reserved,
                                            int32_t timeout);
NORFELL_API int32_t WriteCheckData(int32_t reserved, int32_t timeout);
NORFELL_API int32_t WriteCheckDataByDate(int32_t fromDate, int32_t toDate, int32_t reserved,
                                         int32_t timeout);
/* Raw RSA-1024 decryption with the card's private key: challenge = 0x00 + 128 bytes
 * (length 129, value below the modulus) -> 128 bytes. */
NORFELL_API int32_t GenerateEsign(const unsigned char* challenge, int32_t length,
                                  unsigned char* signature128, int32_t reserved, int32_t timeout);

/* ---- Settings ---- */

/* time3 = hour, minute, second, one BCD byte each; sets the time of day. */
NORFELL_API int32_t SetTaxEquipmentDateTime(const unsigned char* time3, int32_t reserved,
                                            int32_t timeout);
NORFELL_API int32_t SetDecType(unsigned char cycle, int32_t reserved, int32_t timeout);
NORFELL_API int32_t SetDecMXMedia(unsigned char medium, int32_t reserved, int32_t timeout);
/* Reporting time limit in days, BCD (0x01..0x10). */
NORFELL_API int32_t SetTimeout(unsigned char limitBcd, int32_t reserved, int32_t timeout);
NORFELL_API int32_t SetSaler(unsigned char operatorNo, int32_t reserved, int32_t timeout);
/* Households on the user card -> device. */
NORFELL_API int32_t UpdateBillID(int32_t reserved, int32_t timeout);
/* Taxpayer record on the user card -> device. */
NORFELL_API int32_t UpdateUserInfo(int32_t reserved, int32_t timeout);
NORFELL_API int32_t InitTaxEquipment(int32_t reserved, int32_t timeout);

/* ---- Helpers (no device; do not change the last error) ---- */

/* CRC-16/CCITT-FALSE over buffer[0..n-1], written to buffer[n] (high byte), buffer[n+1]. */
NORFELL_API int32_t CRC16(unsigned char* buffer, int32_t n);
/* AES-128-ECB with PKCS#7 padding; output needs length + 16 bytes; *outLength receives the
 * produced length. Return 0, or -1 on failure (bad key/padding/length). */
NORFELL_API int32_t AESECBEncrypt(const unsigned char* input, int32_t length, unsigned char* output,
                                  int32_t* outLength, const unsigned char* key16);
NORFELL_API int32_t AESECBDecrypt(const unsigned char* input, int32_t length, unsigned char* output,
                                  int32_t* outLength, const unsigned char* key16);
/* n hexadecimal digits of `text` -> n/2 bytes (an odd last digit is dropped; a character
 * that is not a hex digit counts as 0). Returns 0. */
NORFELL_API int32_t AsciiToHex(const char* text, unsigned char* output, int32_t n);

#ifdef __cplusplus
}
#endif

#endif /* NORFELL_H */
