// Ids of the module's string table and its version numbers, for the code that
// loads the texts and for the resource scripts.
#pragma once

#define IDS_NO_INFORMATION 2000   // the capture holds no file
#define IDS_FILE_NOT_FOUND 2036   // error line of a missing file
#define IDS_BINARY_FILE 2681      // body of a binary record in the report
#define IDS_FILE_DATE 2682        // date line of the report, %s the time
#define IDS_UNICODE_BIG_ENDIAN 3001  // report body of a UTF-16 big-endian file
#define IDS_UTF8_FILE 3002           // report body of a UTF-8 file with its mark
#define IDS_NOT_CAPTURED 3003        // report line of an error record without its reason

#define VESKARO_VERSION_MAJOR 3
#define VESKARO_VERSION_MINOR 20
#define VESKARO_VERSION_BUILD 10
#define VESKARO_VERSION_REVISION 23
