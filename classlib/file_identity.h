// Which file a handle or a path reaches: its volume serial and file index,
// the two that tell one file from another however it is named (letter
// case, short names, ..\, a second hard link).
#pragma once

#include <windows.h>

#include <string>

#include "classlib/cstring.h"

struct FileIdentity {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    // Where the volume cannot be asked (Wine's standard input redirected
    // from a file), the index with the size and the last write time stand
    // for the file.
    bool volumeKnown = true;
    DWORD sizeHigh = 0, sizeLow = 0;
    FILETIME written = {};

    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// False where the platform cannot say (a device, a pipe, a failed call).
bool IdentityOf(HANDLE file, FileIdentity& identity);
// The file the path reaches now, opened with no access to its data, so
// that any holder's sharing allows it and nothing of the file changes.
bool IdentityOf(const char* path, FileIdentity& identity);

// The name of the file a handle is open on, from its volume's root
// ("\tmp\x.ini"), as the file system keeps it: under Wine, where the name a
// file was opened by runs through a link, the name of the file the link
// leads to. False where the platform keeps no name for a handle (Windows
// 95, 98 and Me, whose file systems have no links).
bool NameOnVolume(HANDLE file, std::wstring& name);

// What the entry leaf of folder (with its backslash) reaches: the file
// itself, or another one through a link (its name on the volume is not the
// folder's and the entry's, long or short).
enum class EntryReaches { itself, throughLink, nothing };
EntryReaches WhatEntryReaches(const CString& folder, const char* leaf, FileIdentity& identity);
