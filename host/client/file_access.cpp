#include "host/client/file_access.h"

#include "classlib/file_exception.h"
#include "classlib/replacing_file.h"
#include "classlib/unique_resource.h"
#include "util/dbcs_string.h"
#include "util/resource_text.h"

namespace {

// Windows's own text, after the number, for an error the class library has
// no words of its own for.
std::string SystemErrorText(DWORD error)
{
    const UniqueLocal<char> message(GetErrorMessage(error));
    std::string words = message ? DbcsTrimEnd(message.Get()) : std::string();
    // In brackets after the number: without the sentence's full stop.
    while (!words.empty() && words.back() == '.') words = DbcsTrimEnd(words.substr(0, words.size() - 1));
    const std::string number = "Windows error " + std::to_string(error);
    return words.empty() ? number : number + " (" + words + ")";
}

}  // namespace

std::string FileErrorReason(DWORD error)
{
    const auto osError = static_cast<LONG>(error);
    return FileFailureReason(CFileException(CFileException::OsErrorToException(osError), osError));
}

std::string FileFailureReason(const CFileException& failure)
{
    if (const char* words = CFileException::OsErrorText(failure.m_lOsError)) return words;
    // A cause of its own says more than an error number; "the operation
    // failed" says less.
    if (failure.m_cause == CFileException::generic && failure.m_lOsError > 0)
        return SystemErrorText(static_cast<DWORD>(failure.m_lOsError));
    return failure.Reason();
}

std::string ReplacingWriteFailure(ReplacedFile what, const std::string& path, const CFileException& failure)
{
    struct Words {
        const char* before;  // before the path
        const char* noun;    // of the old one
    };
    static constexpr Words kWords[] = {{"", "file"}, {"the archive ", "archive"}, {"the page ", "page"}};
    const Words& words = kWords[static_cast<int>(what)];
    std::string message = std::string("cannot write ") + words.before + path + ": " + FileFailureReason(failure);
    const CString keptAs = OldTargetKeptAs(failure, path.c_str());
    if (!keptAs.IsEmpty())
        message += std::string("; the old ") + words.noun + " could not be put back and is now " + keptAs.c_str();
    return message;
}

UniqueFileHandle OpenToRead(const std::string& path, std::string& error)
{
    // The module's file functions work in MAX_PATH buffers.
    if (path.size() >= MAX_PATH) {
        error = "cannot open " + path + ": the path is too long (" + std::to_string(path.size()) +
                " characters, at most " + std::to_string(MAX_PATH - 1) + ")";
        return UniqueFileHandle();
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + " is a folder, not a file";
        return UniqueFileHandle();
    }
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = "cannot open " + path + ": " + FileErrorReason(GetLastError());
    } else if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        // A serial port or a pipe can block a read for ever, and /dev/zero
        // never ends.
        error = path + " is a device, not a file";
        file.Reset();
    }
    return file;
}
