// One captured configuration file, read by the host in place: the field
// order and widths below are the interface.
#pragma once

#include <cstdint>

#include "classlib/cstring.h"
#include "classlib/file_status.h"
#include "classlib/object.h"
#include "classlib/string_array.h"

class CArchive;

enum CfgFileKind : int32_t {
    kCfgFileError = 0,
    kCfgFileText = 1,
    kCfgFileBinary = 2,
    kCfgFileUnicode = 3,  // kept as raw bytes
};

class CCfgFileData final : public CObject {
public:
    CCfgFileData();
    // With the default times given: a capture reads the time zone for them
    // once, not for every record.
    explicit CCfgFileData(CTime defaultTime);
    ~CCfgFileData();
    DECLARE_DELETING_DESTRUCTOR()

    // Deep copy of another record, its file status included. The copy
    // holds nothing of the module that made the source, which may be
    // unloaded first.
    void CopyFrom(const CCfgFileData& source);

    // The report block, the archive form and the file itself (see
    // cfg_file_report.h, cfg_file_archive.h, cfg_file_writeback.h).
    void Render(CStringArray& lines, int width) const;
    int WriteToArchive(CArchive& archive) const;
    int LoadFromArchive(CArchive& archive);
    int WriteBack(CString targetPath) const;

    // Takes ownership of a buffer from AllocateBytes (or null).
    void SetBytes(uint8_t* bytes, int32_t count);
    // A buffer of count bytes (a real one also for 0), owned by the caller
    // until handed to SetBytes.
    static uint8_t* AllocateBytes(int32_t count);
    static void FreeBytes(uint8_t* bytes);

    CString m_strName;      // text after the last backslash of the path
    CString m_strFolder;    // text before it, without the backslash
    int32_t m_nKind;        // CfgFileKind
    CStringArray m_saLines; // text lines, or the lines before an error and the error line
    uint8_t* m_pBytes;      // whole file for binary and Unicode records, else null
    int32_t m_nByteCount;
    CFileStatus m_Status;
};

static_assert(sizeof(CCfgFileData) == 324, "the host reads records in place");

// Default times of a record that was never read: 31 December 1970 12:12:00
// local time, whose year the report takes as "no date".
CTime DefaultCfgFileTime();
