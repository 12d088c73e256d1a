// Long phrases of stored texts ("Microsoft Corporation") as four-character
// codes and back.
#pragma once

#include "classlib/cstring.h"

CString EncodePhrases(CString text);
CString DecodePhrases(CString text);
