// A capture as one HTML page: a header, a table of contents, and a
// section per record (closed until opened) with its status and content.
#pragma once

#include <string>

#include "cfgfile/cfg_file_list.h"
#include "host/commands/advice_inputs.h"

// What the header says. A fresh capture knows the module, the Windows and
// the computer it ran on and when; a stored capture keeps none of these.
struct CaptureFacts {
    bool fresh = false;
    std::string version;     // ANSI, as the module gives it
    std::string windows;     // ANSI
    std::string computer;    // ANSI
    std::string timeUtf8;    // local time with its zone
    std::string storedPath;  // the stored capture's file, as the user named it
};

// The facts of this machine now, for a capture the module just made.
CaptureFacts FreshCaptureFacts(const char* version);
CaptureFacts StoredCaptureFacts(const std::string& path);

// The findings the page shows at its top, each linked to its line (or
// its record), in the language of their words.
struct PageFindings {
    const CaptureAdvice* advice = nullptr;
    advice::Language language = advice::Language::kEnglish;
};

// Writes the page to path, replacing it only once whole; false with a
// message naming path. The findings are those of list's records.
bool WriteCapturePage(const std::string& path, const CCfgFileList& list, const CaptureFacts& facts,
                      const PageFindings& findings, std::string& error);
