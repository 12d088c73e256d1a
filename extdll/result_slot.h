// The one result the module holds for the host at a time.
#pragma once

#include "extdll/cfginfo_header.h"

CFGINFO_HEADER* GetResult();
// Forgets the result without freeing it.
void ClearResult();
// Frees the result: its records and list when it carries one, then itself.
void FreeResult();
// Wraps the list in a new header and stores it; null (and the list left to
// the caller) when the header cannot be allocated.
CFGINFO_HEADER* StoreResult(CCfgFileList* list);
