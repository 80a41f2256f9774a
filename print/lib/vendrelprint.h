/* The C interface of the print library VendrelPrint (libVendrelPrint.so), which the
 * client loads at run time (QLibrary) to preview, print or design a report.
 *
 * Print1 runs one print job and returns when it is done: it reads the print definition
 * of the report number from print.mdb in the program folder, loads the template from
 * the folder Print, asks the server for up to five data sets over the client's
 * connection (PR_Print, then the rows of the provider DSPClt), fills the text objects
 * Title, Myinfo, SaleRemark, InstallRemark and RepairRemark, and then previews, prints
 * or opens the designer. It returns a status: a missing template, a failed data request
 * or a failed print is never reported as printed. Unless quiet, the library shows the
 * failure itself (caption "提示"); the caller only decides what the status means to it.
 *
 * Texts are UTF-8, zero-terminated, never null ("" for none), borrowed for the call.
 * application: the client's QApplication (the library uses the process's application
 * object; the pointer is checked, not kept). connection: the client's open
 * vendrel::net::SocketConnection, borrowed (never opened, closed or freed here); it must
 * come from the same build as the library. Calls come from the GUI thread, one at a time.
 */
#ifndef VENDREL_PRINT_H
#define VENDREL_PRINT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum VendrelPrintStatus {
    VP_OK = 0,            /* previewed, printed, written or designed */
    VP_CANCELLED = 1,     /* the user cancelled the print dialog */
    VP_NO_CONFIG = 2,     /* print.mdb cannot be opened */
    VP_NO_DEFINITION = 3, /* no print definition for the report number */
    VP_NO_TEMPLATE = 4,   /* the template file is not named or does not exist */
    VP_BAD_TEMPLATE = 5,  /* the template cannot be read or an expression fails */
    VP_DATA_FAILED = 6,   /* a data request failed (server refusal, lost connection) */
    VP_PRINT_FAILED = 7,  /* no printer, the printer or the output file failed */
    VP_BAD_ARGUMENT = 8   /* no connection, no application object */
};

typedef int32_t (*VendrelPrint1Fn)(void *application, void *connection, const char *companyName,
                                   const char *phone, const char *fax, const char *address,
                                   const char *zip, const char *saleRemark,
                                   const char *installRemark, const char *repairRemark,
                                   uint8_t preview, int32_t operatorId, int32_t mode,
                                   int32_t billId, const char *text, int32_t reportNo);

/* The message of the last Print1 (UTF-8, "" after success) copied into buf (cut to at
 * most size - 1 bytes after a whole character, and terminated); returns the full length
 * in bytes. */
typedef int32_t (*VendrelPrintLastErrorFn)(char *buf, int32_t size);
/* Non-zero: Print1 shows no message box (the caller reports the status itself). */
typedef void (*VendrelPrintSetQuietFn)(int32_t quiet);
/* Tools and tests: a program folder other than the executable's ("" resets). */
typedef void (*VendrelPrintSetFolderFn)(const char *folder);
/* Tools and tests: preview and print write this file instead (.pdf, .png, .jpg; "" resets). */
typedef void (*VendrelPrintSetOutputFn)(const char *path);
/* The caller's clock: milliseconds since 1970-01-01 UTC as the caller reads the time. */
typedef int64_t (*VendrelPrintClock)(void);
/* The clock a report's print date and time ([Date], [Time], [Now]) are read from, in the
 * print and in the designer's preview; null: the system's clock. */
typedef void (*VendrelPrintSetClockFn)(VendrelPrintClock clock);

#define VENDREL_PRINT_LIBRARY "VendrelPrint"
#define VENDREL_PRINT_ENTRY "Print1"

#ifdef __cplusplus
}
#endif

#endif
