// The module reads disk files only, whatever path it is given (a capture's
// files, the maker's tool files, stored captures): a read of a serial port,
// a printer, the console or a pipe may wait for ever, and a device such as
// /dev/zero or /dev/urandom under Wine never ends or reads as garbage.
#pragma once

#include "classlib/file.h"

// Whether Windows opens a device for this path: CON, PRN, AUX, NUL, COM1 to
// COM9 or LPT1 to LPT9 as the last component, in any folder and any letter
// case, with or without an extension or trailing blanks.
bool IsDosDeviceName(const char* path);

// The open by path: a device name is refused before any open, and a file
// that opened but is not a disk file is closed before anything is read.
// Throws CFileException as CFile's open does; a device with ERROR_BAD_DEVICE.
void OpenDiskFile(CFile& file, const char* path, UINT openFlags);
