// Version numbers and texts from the version resource of a Windows
// executable, alone or all together in one caller-owned record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Whether a version block as GetFileVersionInfoA delivers it (the 32-bit
// form of PE files or the 16-bit form of NE files) holds together: the
// root and every child lie within the block and within their parent, each
// length is at least a header and a key and (in the 32-bit form) even,
// each key ends inside its node, binary values fit their node, and the
// root's value, when there is one, is a VS_FIXEDFILEINFO with its
// signature. VerQueryValueA walks the lengths unchecked.
bool VersionBlockHoldsTogether(const void* block, size_t size);

// The version resource of one file, read once; empty when the file is no
// Windows executable, has none, its resource directory does not walk (see
// resource_walk.h), its block does not hold together, or its path is
// longer than 260 characters.
class VersionResource {
public:
    explicit VersionResource(const char* path);

    bool IsLoaded() const { return !data_.empty(); }
    const VS_FIXEDFILEINFO* Fixed() const;
    // The first Translation entry, else the first of 0409/04E4, 0409/04B0,
    // 0409/0000 under which a FileVersion text exists. The outputs hold
    // the last pair tried when none does.
    bool Translation(WORD& language, WORD& codePage) const;
    // A text under \StringFileInfo\llllcccc\name; null when absent.
    const char* Text(WORD language, WORD codePage, const char* name) const;

private:
    std::vector<BYTE> data_;
};

struct FileVersionNumbers {
    uint32_t major = 0, minor = 0, build = 0, revision = 0;
};

// Four numbers from a FileVersion text: fields separated by full stops or
// commas (blanks around them allowed); a field not written is 0.
FileVersionNumbers ParseFileVersionText(const char* text);

int GetFileVersionNumbers(const char* path, DWORD* major, DWORD* minor, DWORD* build, DWORD* revision);
int GetFileVersionFromText(const char* path, int* major, int* minor, int* build, int* revision);
int GetVersionTranslation(const char* path, WORD* language, WORD* codePage);
int GetFileComments(const char* path, char* buffer, int capacity);
int GetFileDescription(const char* path, char* buffer, int capacity);
int GetFileCompanyName(const char* path, char* buffer, int capacity);
int GetFileProductName(const char* path, char* buffer, int capacity);
int GetFileLegalCopyright(const char* path, char* buffer, int capacity);

struct FILE_DETAILS_TEXT {
    char* text;
    int capacity;
};

// Filled by GetFileDetails; the caller owns it and every text buffer.
struct FILE_DETAILS {
    int year, month, day, hour, minute, seconds;
    DWORD fileMajor, fileMinor, fileBuild, fileRevision;
    DWORD productMajor, productMinor, productBuild, productRevision;
    WORD language, codePage;
    DWORD fileSize;
    DWORD checksum;
    DWORD timeStamp;
    FILE_DETAILS_TEXT comments;
    FILE_DETAILS_TEXT companyName;
    FILE_DETAILS_TEXT productName;
    FILE_DETAILS_TEXT legalCopyright;
    FILE_DETAILS_TEXT fileDescription;
    FILE_DETAILS_TEXT internalName;
    FILE_DETAILS_TEXT legalTrademarks;
    FILE_DETAILS_TEXT spare;  // neither read nor written
    FILE_DETAILS_TEXT privateBuild;
    FILE_DETAILS_TEXT specialBuild;
    FILE_DETAILS_TEXT fileVersion;
    FILE_DETAILS_TEXT productVersion;
};

enum FileDetailsFlags : DWORD {
    FD_TIME = 0x1,
    FD_FILEVERSION = 0x2,
    FD_PRODUCTVERSION = 0x4,
    FD_FILEVERSION_TEXT = 0x8,
    FD_PRODUCTVERSION_TEXT = 0x10,
    FD_TRANSLATION = 0x20,
    FD_SIZE = 0x40,
    FD_CHECKSUM = 0x80,
    FD_TIMESTAMP = 0x100,
    FD_COMMENTS = 0x200,
    FD_COMPANYNAME = 0x400,
    FD_PRODUCTNAME = 0x800,
    FD_LEGALCOPYRIGHT = 0x1000,
    FD_FILEDESCRIPTION = 0x2000,
    FD_INTERNALNAME = 0x4000,
    FD_LEGALTRADEMARKS = 0x8000,
    FD_PRIVATEBUILD = 0x10000,
    FD_SPECIALBUILD = 0x20000,
};

// The flags of what was found, or -1 when an MS-DOS file's new header is
// out of reach.
int GetFileDetails(const char* path, FILE_DETAILS* details);

// The texts GetFileDetails looks up, in its order: the version-resource
// name, the record's slot and the flag it sets (FileDescription even when
// empty).
struct FileDetailsText {
    const char* name;
    FILE_DETAILS_TEXT FILE_DETAILS::*slot;
    DWORD flag;
    bool flagWhenEmpty;
};
extern const FileDetailsText kFileDetailsTexts[11];

// Every text slot of the record in field order, the spare one included, for
// callers that give each a buffer.
extern FILE_DETAILS_TEXT FILE_DETAILS::*const kFileDetailsSlots[12];

// "FD_TIME" and so on, for every flag in the table order.
struct FileDetailsFlagName {
    DWORD flag;
    const char* name;
};
extern const FileDetailsFlagName kFileDetailsFlagNames[18];
