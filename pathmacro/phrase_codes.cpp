/*
 * Swaps phrases for codes and back, one table entry after another, each over the text that earlier
 * entries left.
 */
#include "pathmacro/phrase_codes.h"

#include "platform/phrase_table.h"
#include "util/dbcs_string.h"

CString EncodePhrases(CString text)
{
    for (int i = 0; i < kCodedPhraseCount; ++i) text = ReplaceAll(text, PhraseTable[i], PhraseCode(i));
    return text;
}

CString DecodePhrases(CString text)
{
    for (int i = 0; i < kCodedPhraseCount; ++i) text = ReplaceAll(text, PhraseCode(i), PhraseTable[i]);
    return text;
}
