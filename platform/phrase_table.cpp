/*
 * Holds the phrase texts and makes the code for an index. An entry's position is its code, so
 * moving or inserting one among the coded entries changes what stored texts decode to. The entries
 * are CString objects built at start-up, so a static initialiser in another source file cannot
 * count on them.
 */
#include "platform/phrase_table.h"

// Japanese entries are Shift-JIS (code page 932) bytes.
const CString PhraseTable[kPhraseTableSize] = {
    "Microsoft Corporation",
    "Microsoft Corp.",
    "Microsoft(R)",
    "Microsoft",
    "Corporation",
    "Windows(TM) Operating System",
    "Windows(R) Operating System",
    "Windows NT(TM) Operating System",
    "Windows NT(R) Operating System",
    "Windows NT(TM)",
    "Windows NT(R)",
    "Windows NT",
    "Windows(TM)",
    "Windows(R)",
    "Windows",
    "Operating System",
    "Copyright (C)",
    "Copyright(C)",
    "Copyright",
    "\x93\xFA\x96\x7B\x8C\xEA",  // 日本語
    "English",
    "1981-1996",
    "1992-1997",
    "(1041-1200)",
    "(1033-1252)",
    "KERNEL32.dll",
    "IMM32.dll",
    "(0,0) - (0,0)",
    "0x00000000",
    "KERNEL_DRIVER",
    "\x83\x41\x83\x4E\x83\x56\x83\x87\x83\x93",  // アクション
    "\x90\x65\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x83\x6E\x83\x93\x83\x68\x83\x8B",  // 親ウィンドウハンドル
    "\x83\x54\x83\x43\x83\x59",  // サイズ
    "(1033-1200)",
    "STOPPED",
    "RUNNING",
    "1981-1997",
    "1991-1996",
    "1991-1995",
    "1981-1995",
    "(1041-932)",
    "\\Profiles\\",
    "\\system32\\",
    "\\System32\\",
    "\\Program Files\\",
    "XXXXXXX",
    "XXXXXXX",
    "XXXXXXX",
    "XXXXXXX",
};

CString PhraseCode(int index)
{
    CString code;
    // Two hexadecimal digits: index 10 gives "&0A#" and 18 gives "&12#".
    code.Format("&%02X#", index);
    return code;
}
