/*
 * Reads version numbers and texts from an executable's version resource, with each structure
 * checked before version.dll relies on it. The VersionResource constructor does the gatekeeping:
 * it opens the file, checks the header kind, walks the resource directory, has version.dll deliver
 * the block, then checks the block's nodes. Only a block that passes is kept, so the queries that
 * follow work on checked bytes or report nothing. The path-taking functions each load a resource
 * of their own and share no state; GetFileDetails combines one such load with the time, size and
 * header facts of the file.
 */
#include "fileinfo/version_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "fileinfo/executable_header.h"
#include "fileinfo/file_bytes.h"
#include "fileinfo/file_helpers.h"
#include "fileinfo/resource_walk.h"
#include "util/dbcs_string.h"
#include "util/number_parsing.h"

namespace {

// Compared with strlen, so the NUL is not counted: a path of exactly 260 characters still passes.
constexpr size_t kMaxVersionPath = 260;

// Text prints such a pair as eight hex digits, language first: 0409/04E4 becomes "040904e4" in the
// query path.
struct TranslationPair {
    WORD language, codePage;
};

// Tried in this order when the resource has no Translation entry.
constexpr TranslationPair kFallbackTranslations[] = {{0x0409, 0x04E4}, {0x0409, 0x04B0}, {0x0409, 0x0000}};

using TextGetter = int (*)(const char*, char*, int);

// Shared by the single-text getters. Each 0 return comes before the copy, so on failure the buffer
// keeps whatever the caller had in it.
int GetNamedText(const char* path, const char* name, char* buffer, int capacity)
{
    const VersionResource resource(path);
    WORD language = 0, codePage = 0;
    if (!resource.IsLoaded() || !resource.Translation(language, codePage)) return 0;
    const char* text = resource.Text(language, codePage, name);
    if (!text) return 0;
    DbcsCopy(text, buffer, capacity);
    return 1;
}

// A field as the C library reads it, its magnitude at most 0x7FFFFFFF.
int32_t ReadNumber(const char*& p)
{
    // The wide result lets large fields be clamped instead of wrapped: 3000000000 becomes
    // 2147483647. The lower bound is symmetric, so the smallest int32_t is never returned.
    const int64_t value = ReadDecimal(p);
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
    return static_cast<int32_t>(value);
}

// The block's nodes: a length, a value length, in the 32-bit form a type
// (0 binary, 1 text counted in WCHARs), a NUL-terminated key, the value
// and the children, each of the last two starting on a DWORD boundary.
class VersionBlockWalk {
public:
    // Keeps the pointer without copying, so the block must outlive the walk. The form is decided
    // once, here, and governs header size, character size and the meaning of value lengths for
    // every node.
    VersionBlockWalk(const BYTE* block, size_t size) : block_(block), size_(size), wide_(IsWide(block, size)) {}

    bool RootHoldsTogether() const { return NodeHoldsTogether(0, size_, 0); }

private:
    // Real blocks nest four deep (root, StringFileInfo, table, text).
    static constexpr int kMaxDepth = 8;
    static constexpr DWORD kFixedSignature = 0xFEEF04BD;

    // The 16-bit form has its key where the 32-bit form has its type.
    static bool IsWide(const BYTE* block, size_t size) { return size >= 5 && block[4] < ' '; }

    // Put together byte by byte, low byte first, so offset need not be aligned. Nothing is checked
    // here: the caller must know that both bytes lie within the block.
    WORD Word(size_t offset) const { return static_cast<WORD>(block_[offset] | (block_[offset + 1] << 8)); }
    // Rounds up to a multiple of 4, counted from the block's start: 38 becomes 40, and 40 stays
    // 40.
    static size_t Align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }
    // Two words, length and value length, with a third for the type in the 32-bit form. The key
    // follows at once.
    size_t HeaderSize() const { return wide_ ? 6 : 4; }
    size_t CharSize() const { return wide_ ? 2 : 1; }

    // The offset just past the NUL of the key at offset; 0 when it does not
    // end before end.
    size_t KeyEnd(size_t offset, size_t end) const
    {
        // The whole character must fit before end, so Word never reads beyond the node. In the
        // 32-bit form the root key "VS_VERSION_INFO" starts at 6 and takes 16 characters of 2
        // bytes, so 38 is returned. Since a key follows a header, a real end is never 0 and 0 can
        // stand for failure.
        for (size_t at = offset; at + CharSize() <= end; at += CharSize()) {
            const bool nul = wide_ ? Word(at) == 0 : block_[at] == 0;
            if (nul) return at + CharSize();
        }
        return 0;
    }

    // Both the declared value size and the space left in the node must cover the record. The
    // signature is copied out because the block's address carries no promise of alignment.
    bool FixedRecordAt(size_t offset, size_t bytes, size_t end) const
    {
        if (bytes < sizeof(VS_FIXEDFILEINFO) || offset + sizeof(VS_FIXEDFILEINFO) > end) return false;
        DWORD signature = 0;
        std::memcpy(&signature, block_ + offset, sizeof signature);
        return signature == kFixedSignature;
    }

    // Checks one node, then its children by recursion, each confined to its parent's end. offset
    // must not exceed limit, as the unsigned subtraction below would wrap; the root call and the
    // child loop both ensure this.
    bool NodeHoldsTogether(size_t offset, size_t limit, int depth) const
    {
        // The root is depth 0, so depths 0 to 8 are accepted; the bound keeps a crafted chain of
        // nested nodes from exhausting the stack. The space test comes before the first Word call,
        // so the header can be read.
        if (depth > kMaxDepth || limit - offset < HeaderSize() + CharSize()) return false;
        const size_t length = Word(offset);
        // Besides keeping the node within its limit, this refuses a zero length, which would leave
        // the sibling loop below standing still.
        if (length < HeaderSize() + CharSize() || length > limit - offset) return false;
        if (wide_ && length % 2 != 0) return false;
        const size_t end = offset + length;
        const size_t valueLength = Word(offset + 2);
        // The 16-bit form has no type field; taking it as 0 makes its value length a count of
        // bytes.
        const WORD type = wide_ ? Word(offset + 4) : 0;
        if (type > 1) return false;

        const size_t keyEnd = KeyEnd(offset + HeaderSize(), end);
        if (keyEnd == 0) return false;
        const size_t value = Align4(keyEnd);
        // Text in the 32-bit form is counted in WCHARs: a value length of 10 means 20 bytes.
        const size_t valueBytes = valueLength * (type == 1 ? 2 : 1);
        // Only the root is held to this, because Fixed hands its value out as a VS_FIXEDFILEINFO.
        // A root without a value passes.
        if (depth == 0 && valueLength != 0 && !FixedRecordAt(value, valueBytes, end)) return false;
        // A text value is read up to its NUL (checked where it is read);
        // some tools count it in bytes, so only binary values must fit.
        if (type == 0 && valueLength != 0 && value + valueBytes > end) return false;

        // Children fill the rest of the node. With the root key ending at 38, the value starts at
        // 40, and a 52-byte fixed record puts the first child at 92. A text counted in bytes
        // doubles valueBytes and can carry the start past end; the loop then does not run and the
        // node passes as childless.
        for (size_t child = Align4(value + valueBytes); child < end;) {
            if (!NodeHoldsTogether(child, end, depth + 1)) return false;
            // The child's length was checked by the call above, so this moves forward by at least
            // a header and a key. A child at 92 with length 66 ends at 158, and its sibling starts
            // at 160.
            child = Align4(child + Word(child));
        }
        return true;
    }

    const BYTE* block_;
    size_t size_;
    bool wide_;
};

// Whether version.dll may be given the file: its resource structures lie
// where it will read them. Virtual device drivers (LE) keep theirs in a
// form the walk does not know, and are handed on as they are.
bool ResourcesWalk(HANDLE file, int kind)
{
    if (kind == kExecutableLE) return true;
    try {
        // Anything but kFound refuses the file, kNoVersion included, so version.dll is not asked
        // about a file that has no version resource.
        FileBytes bytes(file);
        return WalkVersionResources(bytes).result == ResourceWalkResult::kFound;
    } catch (const std::bad_alloc&) {
        // Running out of memory during the walk leaves the file unchecked, so it is refused like a
        // failed walk.
        return false;
    }
}

}  // namespace

bool VersionBlockHoldsTogether(const void* block, size_t size)
{
    // The form is told from the byte at offset 4, and six bytes are the longer of the two headers.
    // The walk makes its own, stricter size test for each node.
    if (!block || size < 6) return false;
    return VersionBlockWalk(static_cast<const BYTE*>(block), size).RootHoldsTogether();
}

// Failure is not reported here: each early return leaves data_ empty, which IsLoaded shows and the
// other methods test before querying.
VersionResource::VersionResource(const char* path)
{
    // A longer path would name another file once cut to the platform's size.
    if (!path || std::strlen(path) > kMaxVersionPath) return;
    // Held, without write sharing, until version.dll has read the file, so
    // that what it reads is what was walked.
    UniqueFileHandle file = OpenFileReadOnly(path);
    if (!file) return;
    ExecutableHeader header;
    ReadExecutableHeader(file.Get(), path, header);
    // The comparison relies on the order of the kinds: those below kExecutableNE are turned away
    // before any resource is looked for.
    if (header.kind < kExecutableNE || !ResourcesWalk(file.Get(), header.kind)) return;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return;
    // Zeroed, so that a length running past what was read meets a zero
    // length and counts as damage.
    std::vector<BYTE> data;
    // The block is built in a local vector and moved into data_ only after its check, so data_ is
    // either empty or holds a block that passed.
    try {
        data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!GetFileVersionInfoA(path, 0, size, data.data()) || !VersionBlockHoldsTogether(data.data(), size)) return;
    data_ = std::move(data);
}

// The result points into data_ and is valid only as long as this object lives.
const VS_FIXEDFILEINFO* VersionResource::Fixed() const
{
    void* fixed = nullptr;
    UINT length = 0;
    if (data_.empty() || !VerQueryValueA(data_.data(), "\\", &fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO))
        return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(fixed);
}

bool VersionResource::Translation(WORD& language, WORD& codePage) const
{
    language = codePage = 0;
    if (data_.empty()) return false;
    void* entry = nullptr;
    UINT length = 0;
    // Four bytes make one language and code page pair; further pairs are ignored. The pair is
    // taken as it stands, without testing that any text exists under it.
    if (VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation", &entry, &length) && entry && length >= 4) {
        const auto* pair = static_cast<const WORD*>(entry);
        language = pair[0];
        codePage = pair[1];
        return true;
    }
    // An empty FileVersion text is enough to settle on a pair, since Text returns null only when
    // it finds none.
    for (const TranslationPair& pair : kFallbackTranslations) {
        language = pair.language;
        codePage = pair.codePage;
        if (Text(language, codePage, "FileVersion")) return true;
    }
    return false;
}

// Like Fixed, this returns a pointer into data_, so callers copy or parse the text while the
// object is alive.
const char* VersionResource::Text(WORD language, WORD codePage, const char* name) const
{
    if (data_.empty()) return nullptr;
    char block[1024];
    // For 0409/04E4 and "Comments" the query is \StringFileInfo\040904e4\Comments.
    std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data_.data(), block, &text, &length) || !text) return nullptr;
    // The text must end inside the block it was found in.
    const char* begin = reinterpret_cast<const char*>(data_.data());
    const char* end = begin + data_.size();
    const char* found = static_cast<const char*>(text);
    // The node walk does not look for a text value's NUL, so it is looked for here, before a
    // caller reads the text as a C string. The bound is the whole buffer, not the text's own node.
    if (found < begin || found >= end || !std::memchr(found, '\0', static_cast<size_t>(end - found))) return nullptr;
    return found;
}

// "6.1, 7601" gives 6, 1, 7601, 0, and "5.0 beta" gives 5, 0, 0, 0, as the letter ends the parse.
// Fields after the fourth are ignored, and null text gives four zeros.
FileVersionNumbers ParseFileVersionText(const char* text)
{
    FileVersionNumbers numbers;
    uint32_t* fields[] = {&numbers.major, &numbers.minor, &numbers.build, &numbers.revision};
    const char* p = text ? text : "";
    for (uint32_t* field : fields) {
        *field = static_cast<uint32_t>(ReadNumber(p));
        while (IsWhiteSpaceByte(*p)) ++p;
        if (*p != '.' && *p != ',') break;  // the fields not written stay 0
        ++p;
    }
    return numbers;
}

// Takes the numbers from the binary fixed record, not from the FileVersion text, so the two can
// disagree. Any output may be null; the others are zeroed first and stay 0 on failure.
int GetFileVersionNumbers(const char* path, DWORD* major, DWORD* minor, DWORD* build, DWORD* revision)
{
    DWORD* outputs[] = {major, minor, build, revision};
    for (DWORD* output : outputs)
        if (output) *output = 0;
    const VersionResource resource(path);
    const VS_FIXEDFILEINFO* fixed = resource.Fixed();
    if (!fixed) return 0;
    // Each DWORD packs two fields, the more significant in the high word: 0x00060001 is major 6,
    // minor 1.
    const DWORD values[] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                            HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    for (int i = 0; i < 4; ++i)
        if (outputs[i]) *outputs[i] = values[i];
    return 1;
}

// The counterpart of GetFileVersionNumbers for the written text. A return of 1 says only that a
// text was found: one that starts with no number still gives zeros.
int GetFileVersionFromText(const char* path, int* major, int* minor, int* build, int* revision)
{
    int* outputs[] = {major, minor, build, revision};
    for (int* output : outputs)
        if (output) *output = 0;
    const VersionResource resource(path);
    WORD language = 0, codePage = 0;
    if (!resource.IsLoaded() || !resource.Translation(language, codePage)) return 0;
    const char* text = resource.Text(language, codePage, "FileVersion");
    if (!text) return 0;
    const FileVersionNumbers numbers = ParseFileVersionText(text);
    const uint32_t values[] = {numbers.major, numbers.minor, numbers.build, numbers.revision};
    // A negative field, stored as uint32_t by the parser, turns negative again in this cast.
    for (int i = 0; i < 4; ++i)
        if (outputs[i]) *outputs[i] = static_cast<int>(values[i]);
    return 1;
}

int GetVersionTranslation(const char* path, WORD* language, WORD* codePage)
{
    if (language) *language = 0;
    if (codePage) *codePage = 0;
    const VersionResource resource(path);
    if (!resource.IsLoaded()) return 0;
    WORD foundLanguage = 0, foundCodePage = 0;
    // Kept apart from the outputs so that either may be null. When no pair is found, the outputs
    // still receive the last fallback tried, 0409/0000, so callers must go by the return value.
    const bool found = resource.Translation(foundLanguage, foundCodePage);
    if (language) *language = foundLanguage;
    if (codePage) *codePage = foundCodePage;
    return found ? 1 : 0;
}

// This getter and the four after it each open, walk and load the file anew; for several texts of
// one file, GetFileDetails does it with a single load.
int GetFileComments(const char* path, char* buffer, int capacity) { return GetNamedText(path, "Comments", buffer, capacity); }
int GetFileDescription(const char* path, char* buffer, int capacity)
{
    return GetNamedText(path, "FileDescription", buffer, capacity);
}
int GetFileCompanyName(const char* path, char* buffer, int capacity)
{
    return GetNamedText(path, "CompanyName", buffer, capacity);
}
int GetFileProductName(const char* path, char* buffer, int capacity)
{
    return GetNamedText(path, "ProductName", buffer, capacity);
}
int GetFileLegalCopyright(const char* path, char* buffer, int capacity)
{
    return GetNamedText(path, "LegalCopyright", buffer, capacity);
}

// The lookup goes through member pointers, so the order here need not match the record's. A new
// row needs the count raised here and in the header; a count raised without a row would leave a
// null name for Text to format.
const FileDetailsText kFileDetailsTexts[11] = {
    {"Comments", &FILE_DETAILS::comments, FD_COMMENTS, false},
    {"CompanyName", &FILE_DETAILS::companyName, FD_COMPANYNAME, false},
    {"FileDescription", &FILE_DETAILS::fileDescription, FD_FILEDESCRIPTION, true},
    {"InternalName", &FILE_DETAILS::internalName, FD_INTERNALNAME, false},
    {"LegalCopyright", &FILE_DETAILS::legalCopyright, FD_LEGALCOPYRIGHT, false},
    {"LegalTrademarks", &FILE_DETAILS::legalTrademarks, FD_LEGALTRADEMARKS, false},
    {"ProductName", &FILE_DETAILS::productName, FD_PRODUCTNAME, false},
    {"PrivateBuild", &FILE_DETAILS::privateBuild, FD_PRIVATEBUILD, false},
    {"SpecialBuild", &FILE_DETAILS::specialBuild, FD_SPECIALBUILD, false},
    {"FileVersion", &FILE_DETAILS::fileVersion, FD_FILEVERSION_TEXT, false},
    {"ProductVersion", &FILE_DETAILS::productVersion, FD_PRODUCTVERSION_TEXT, false},
};

// One entry more than kFileDetailsTexts, because the spare slot has no text to look up.
FILE_DETAILS_TEXT FILE_DETAILS::*const kFileDetailsSlots[12] = {
    &FILE_DETAILS::comments,       &FILE_DETAILS::companyName,     &FILE_DETAILS::productName,
    &FILE_DETAILS::legalCopyright, &FILE_DETAILS::fileDescription, &FILE_DETAILS::internalName,
    &FILE_DETAILS::legalTrademarks, &FILE_DETAILS::spare,          &FILE_DETAILS::privateBuild,
    &FILE_DETAILS::specialBuild,   &FILE_DETAILS::fileVersion,     &FILE_DETAILS::productVersion,
};

// Rows run in ascending bit order, from 0x1 to 0x20000 without a gap.
const FileDetailsFlagName kFileDetailsFlagNames[18] = {
    {FD_TIME, "FD_TIME"},
    {FD_FILEVERSION, "FD_FILEVERSION"},
    {FD_PRODUCTVERSION, "FD_PRODUCTVERSION"},
    {FD_FILEVERSION_TEXT, "FD_FILEVERSION_TEXT"},
    {FD_PRODUCTVERSION_TEXT, "FD_PRODUCTVERSION_TEXT"},
    {FD_TRANSLATION, "FD_TRANSLATION"},
    {FD_SIZE, "FD_SIZE"},
    {FD_CHECKSUM, "FD_CHECKSUM"},
    {FD_TIMESTAMP, "FD_TIMESTAMP"},
    {FD_COMMENTS, "FD_COMMENTS"},
    {FD_COMPANYNAME, "FD_COMPANYNAME"},
    {FD_PRODUCTNAME, "FD_PRODUCTNAME"},
    {FD_LEGALCOPYRIGHT, "FD_LEGALCOPYRIGHT"},
    {FD_FILEDESCRIPTION, "FD_FILEDESCRIPTION"},
    {FD_INTERNALNAME, "FD_INTERNALNAME"},
    {FD_LEGALTRADEMARKS, "FD_LEGALTRADEMARKS"},
    {FD_PRIVATEBUILD, "FD_PRIVATEBUILD"},
    {FD_SPECIALBUILD, "FD_SPECIALBUILD"},
};

namespace {

// Leaves the text slots alone: they hold the caller's buffer pointers and capacities, which
// GetFileDetails still needs.
void ClearNumbers(FILE_DETAILS& details)
{
    details.year = details.month = details.day = details.hour = details.minute = details.seconds = 0;
    details.fileMajor = details.fileMinor = details.fileBuild = details.fileRevision = 0;
    details.productMajor = details.productMinor = details.productBuild = details.productRevision = 0;
    details.language = details.codePage = 0;
    details.fileSize = details.checksum = details.timeStamp = 0;
}

// Time, size and headers of the open file; false when the new header's
// offset cannot be sought.
bool ReadFileFacts(const char* path, FILE_DETAILS& details, DWORD& flags)
{
    UniqueFileHandle file = OpenFileReadOnly(path);
    // A file that cannot be opened is not the -1 case: no flag is set and the caller goes on.
    if (!file) return true;
    DosDateTimeFields split;
    if (ReadDosDateTime(file.Get(), split)) {
        details.year = split.year;
        details.month = split.month;
        details.day = split.day;
        details.hour = split.hour;
        details.minute = split.minute;
        details.seconds = split.twoSeconds;
        flags |= FD_TIME;
    }
    // A size the record's 32 bits cannot hold is no size, as for
    // GetFileSizeByName: a 5 GiB file must not read as its low 1 GiB.
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    // INVALID_FILE_SIZE is also the low half of a possible size, so GetLastError has to tell them
    // apart: a file of 4294967295 bytes is still reported.
    if ((size != INVALID_FILE_SIZE || GetLastError() == NO_ERROR) && high == 0) {
        details.fileSize = size;
        flags |= FD_SIZE;
    }

    ExecutableHeader header;
    // By now the time and size may already be in the record; they stay there, though their flags
    // are lost when GetFileDetails returns -1.
    if (!ReadExecutableHeader(file.Get(), path, header)) return false;
    // The flag separates a checksum that is really 0 from a header that has none; the time stamp
    // below works the same way.
    if (header.hasChecksum) {
        details.checksum = header.checksum;
        flags |= FD_CHECKSUM;
    }
    if (header.hasTimeStamp) {
        details.timeStamp = header.timeStamp;
        flags |= FD_TIMESTAMP;
    }
    return true;
}

}  // namespace

// The flags take up the low 18 bits, so a valid result cannot be mistaken for -1. A null record
// gives 0, the same as a file about which nothing was found.
int GetFileDetails(const char* path, FILE_DETAILS* details)
{
    if (!details) return 0;
    ClearNumbers(*details);
    DWORD flags = 0;
    if (!ReadFileFacts(path, *details, flags)) return -1;

    // Opens the file a second time, as ReadFileFacts has closed its own handle by now.
    const VersionResource resource(path);
    if (!resource.IsLoaded()) return static_cast<int>(flags);
    // A block may lack the fixed record and still hold texts, so its absence only leaves these two
    // flags unset.
    if (const VS_FIXEDFILEINFO* fixed = resource.Fixed()) {
        details->fileMajor = HIWORD(fixed->dwFileVersionMS);
        details->fileMinor = LOWORD(fixed->dwFileVersionMS);
        details->fileBuild = HIWORD(fixed->dwFileVersionLS);
        details->fileRevision = LOWORD(fixed->dwFileVersionLS);
        details->productMajor = HIWORD(fixed->dwProductVersionMS);
        details->productMinor = LOWORD(fixed->dwProductVersionMS);
        details->productBuild = HIWORD(fixed->dwProductVersionLS);
        details->productRevision = LOWORD(fixed->dwProductVersionLS);
        flags |= FD_FILEVERSION | FD_PRODUCTVERSION;
    }
    WORD language = 0, codePage = 0;
    // The pair is stored only when found, so on failure language and codePage stay 0, unlike the
    // outputs of GetVersionTranslation.
    if (!resource.Translation(language, codePage)) return static_cast<int>(flags);
    details->language = language;
    details->codePage = codePage;
    flags |= FD_TRANSLATION;

    for (const FileDetailsText& entry : kFileDetailsTexts) {
        const char* text = resource.Text(language, codePage, entry.name);
        // The slot of an absent text is not touched, so its buffer keeps its earlier content.
        if (!text) continue;
        const FILE_DETAILS_TEXT& slot = details->*entry.slot;
        DbcsCopy(text, slot.text, slot.capacity);
        // An empty Comments text is passed to the copy but leaves FD_COMMENTS clear, whereas an
        // empty FileDescription still sets its flag.
        if (entry.flagWhenEmpty || text[0] != '\0') flags |= entry.flag;
    }
    return static_cast<int>(flags);
}
