// A capture reads disk files only: a read of a serial port, a printer, the
// console or a pipe may wait for ever.
#pragma once

#include "classlib/file.h"

// Whether Windows opens a device for this path: CON, PRN, AUX, NUL, COM1 to
// COM9 or LPT1 to LPT9 as the last component, in any folder and any letter
// case, with or without an extension or trailing blanks.
bool IsDosDeviceName(const char* path);

// The capture's open: a device name is refused before any open, and a file
// that opened but is not a disk file is closed before anything is read.
// Throws CFileException as CFile's open does; a device with ERROR_BAD_DEVICE.
void OpenDiskFile(CFile& file, const char* path, UINT openFlags);
