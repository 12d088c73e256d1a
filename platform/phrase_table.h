// The fixed table of phrases that stored texts abbreviate by code. Built by
// static initialisation at load, read-only afterwards.
#pragma once

#include "classlib/cstring.h"

constexpr int kPhraseTableSize = 49;
// Entries 0 to 18 have codes; every phrase stands before the shorter
// phrases it contains, so walking up replaces the longest first.
constexpr int kCodedPhraseCount = 19;

extern const CString PhraseTable[kPhraseTableSize];

// "&%02X#" of the index: &00# to &12#.
CString PhraseCode(int index);
