#include "host/standard_input.h"

#include <windows.h>

#include <vector>

#include "classlib/unique_resource.h"
#include "host/file_access.h"

namespace {

constexpr DWORD kPiece = 64 * 1024;

// A read at the end of a pipe fails with "broken pipe": that is its end.
bool ReadPiece(HANDLE input, char* buffer, DWORD& got, DWORD& error)
{
    got = 0;
    if (ReadFile(input, buffer, kPiece, &got, nullptr)) return true;
    error = GetLastError();
    got = 0;
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// Typing a stored capture at the keyboard is not meant: say what is.
bool CheckNotConsole(HANDLE input, std::string& error)
{
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        error = "there is no standard input to read - from";
        return false;
    }
    if (GetConsoleMode(input, &mode)) {
        error = "standard input is the console: for -, pipe or redirect a file into it";
        return false;
    }
    return true;
}

// Each piece of standard input to take, up to its end: false with a
// message when it cannot be read or take refuses a piece.
template <typename Take>
bool ReadEachPiece(std::string& error, Take take)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!CheckNotConsole(input, error)) return false;
    std::vector<char> buffer(kPiece);
    for (;;) {
        DWORD got = 0, readError = 0;
        if (!ReadPiece(input, buffer.data(), got, readError)) {
            error = "cannot read standard input: " + FileErrorReason(readError);
            return false;
        }
        if (got == 0) return true;
        if (!take(buffer.data(), got)) return false;
    }
}

}  // namespace

bool ReadStandardInput(std::string& bytes, size_t limit, std::string& error)
{
    bytes.clear();
    return ReadEachPiece(error, [&](const char* piece, DWORD length) {
        if (length > limit - bytes.size()) {
            error = "standard input holds more than " + std::to_string(limit) + " bytes";
            return false;
        }
        bytes.append(piece, length);
        return true;
    });
}

StandardInputFile::~StandardInputFile()
{
    if (!path_.empty()) DeleteFileA(path_.c_str());
}

bool StandardInputFile::Copy(std::string& error)
{
    char folder[MAX_PATH], name[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder || !GetTempFileNameA(folder, "msi", 0, name)) {
        error = "cannot make a temporary file for standard input: " + FileErrorReason(GetLastError());
        return false;
    }
    path_ = name;  // made by GetTempFileNameA: removed from here on
    UniqueFileHandle file(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file) {
        error = "cannot write the temporary file " + path_ + ": " + FileErrorReason(GetLastError());
        return false;
    }
    return ReadEachPiece(error, [&](const char* piece, DWORD got) {
        DWORD written = 0;
        // A short write is a full disk.
        const bool wrote = WriteFile(file.Get(), piece, got, &written, nullptr) != FALSE;
        if (wrote && written == got) return true;
        error = "cannot write the temporary file " + path_ + ": " + FileErrorReason(wrote ? ERROR_DISK_FULL : GetLastError());
        return false;
    });
}
