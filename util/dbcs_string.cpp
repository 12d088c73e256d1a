#include "util/dbcs_string.h"

#include <windows.h>

int FindLastBackslash(const char* text)
{
    int last = -1;
    for (int i = 0; text[i] != '\0'; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i]))) {
            if (text[i + 1] == '\0') break;  // a lead byte alone at the end
            ++i;
            continue;
        }
        if (text[i] == '\\') last = i;
    }
    return last;
}
