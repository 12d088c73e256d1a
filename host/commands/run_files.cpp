#include "host/commands/run_files.h"

#include <windows.h>

#include <cstring>

#include "classlib/file_identity.h"
#include "classlib/file_names.h"
#include "classlib/unique_resource.h"
#include "host/client/file_access.h"
#include "host/stored/standard_input.h"

namespace {

// Which file a path or an open handle reaches, when it can be told.
struct KnownIdentity {
    FileIdentity identity;
    bool known = false;
};

KnownIdentity IdentityOfHandle(HANDLE file)
{
    KnownIdentity found;
    found.known = IdentityOf(file, found.identity);
    return found;
}

KnownIdentity IdentityOfPath(const std::string& path)
{
    KnownIdentity found;
    found.known = IdentityOf(path.c_str(), found.identity);
    return found;
}

bool IsSameFile(const KnownIdentity& first, const KnownIdentity& second)
{
    return first.known && second.known && first.identity == second.identity;
}

// What the platform says of an output path, read before deciding.
struct OutputFacts {
    DWORD fullLength = 0, fullError = 0;
    bool deviceNamespace = false;  // NUL, COM1, C:\x\aux.txt: \\.\NAME
    bool noFilePart = false;       // a trailing backslash
    DWORD folderAttributes = INVALID_FILE_ATTRIBUTES, folderError = 0;
    DWORD attributes = INVALID_FILE_ATTRIBUTES, attributesError = 0;
    bool looked = false;  // opened to ask what it is
    bool opened = false;
    DWORD openError = 0, type = FILE_TYPE_UNKNOWN;
};

OutputFacts ReadOutputFacts(const std::string& path)
{
    OutputFacts facts;
    char full[MAX_PATH];
    char* filePart = nullptr;
    facts.fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
    facts.fullError = GetLastError();
    if (facts.fullLength == 0 || facts.fullLength >= sizeof full) return facts;
    facts.deviceNamespace = std::strncmp(full, "\\\\.\\", 4) == 0;
    facts.noFilePart = !filePart || !*filePart;
    if (facts.deviceNamespace || facts.noFilePart) return facts;
    const std::string folder(full, static_cast<size_t>(filePart - full));
    facts.folderAttributes = GetFileAttributesA(folder.c_str());
    facts.folderError = GetLastError();
    facts.attributes = GetFileAttributesA(full);
    facts.attributesError = GetLastError();
    // A device, pipe or socket under a path has no attributes (or those of
    // a plain file): what it is shows once it is opened, with no access
    // asked, so that nothing is read or written.
    const bool missing = facts.attributes == INVALID_FILE_ATTRIBUTES &&
                         (facts.attributesError == ERROR_FILE_NOT_FOUND || facts.attributesError == ERROR_PATH_NOT_FOUND);
    if (missing || (facts.attributes != INVALID_FILE_ATTRIBUTES && (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return facts;
    facts.looked = true;
    const UniqueFileHandle file(CreateFileA(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    facts.opened = static_cast<bool>(file);
    facts.openError = GetLastError();
    if (file) facts.type = GetFileType(file.Get());
    return facts;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string DecideOutputRefusal(const OutputFacts& facts)
{
    if (facts.fullLength == 0) return FileErrorReason(facts.fullError ? facts.fullError : ERROR_INVALID_NAME);
    if (facts.fullLength >= MAX_PATH) return FileErrorReason(ERROR_FILENAME_EXCED_RANGE);
    if (facts.deviceNamespace) return FileErrorReason(ERROR_BAD_DEVICE);
    if (facts.noFilePart) return "it is a folder, not a file";
    if (facts.folderAttributes == INVALID_FILE_ATTRIBUTES)
        return IsMissing(facts.folderError) ? FileErrorReason(ERROR_PATH_NOT_FOUND) : FileErrorReason(facts.folderError);
    if (!(facts.folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FileErrorReason(ERROR_PATH_NOT_FOUND);
    if (facts.attributes != INVALID_FILE_ATTRIBUTES) {
        if (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder, not a file";
        if (facts.attributes & FILE_ATTRIBUTE_READONLY) return "it is read-only";
    } else if (facts.attributesError == ERROR_FILE_NOT_FOUND) {
        return std::string();  // a new file
    } else if (facts.attributesError == ERROR_PATH_NOT_FOUND) {
        return FileErrorReason(ERROR_PATH_NOT_FOUND);
    }
    if (!facts.looked) return std::string();
    if (!facts.opened) return FileErrorReason(facts.openError);
    switch (facts.type) {
    case FILE_TYPE_DISK: return std::string();
    case FILE_TYPE_PIPE: return "it is a pipe, not a file on disk";
    default: return FileErrorReason(ERROR_BAD_DEVICE);
    }
}

// Where an output that is not there yet would be made: its folder and its
// name, which Windows compares in any letter case.
struct NewFile {
    KnownIdentity folder;
    std::string name;
};

NewFile NewFileOf(const std::string& path)
{
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
    if (length == 0 || length >= sizeof full || !filePart) return NewFile();
    return {IdentityOfPath(std::string(full, static_cast<size_t>(filePart - full))), filePart};
}

struct Written {
    const RunOutput* output;
    KnownIdentity identity;  // known when it is there now
    NewFile made;           // otherwise
};

bool SameOutputFile(const Written& a, const Written& b)
{
    if (a.identity.known || b.identity.known) return IsSameFile(a.identity, b.identity);
    return IsSameFile(a.made.folder, b.made.folder) && SameFileName(a.made.name, b.made.name);
}

std::string InputName(const RunInput& input)
{
    return input.path == kStandardInputName ? std::string("on standard input") : input.path;
}

KnownIdentity InputIdentity(const RunInput& input)
{
    // A redirected standard input is a file like any other.
    return input.path == kStandardInputName ? IdentityOfHandle(GetStdHandle(STD_INPUT_HANDLE)) : IdentityOfPath(input.path);
}

}  // namespace

std::string OutputRefusal(const std::string& path) { return DecideOutputRefusal(ReadOutputFacts(path)); }

bool CheckRunFiles(const std::vector<RunInput>& inputs, const std::vector<RunOutput>& outputs, std::string& error)
{
    std::vector<Written> written;
    for (const RunOutput& output : outputs) {
        if (!output.path) continue;
        const std::string& path = *output.path;
        if (path.empty()) {
            error = std::string("the ") + output.option + " path is empty";
            return false;
        }
        const std::string refusal = OutputRefusal(path);
        if (!refusal.empty()) {
            error = std::string("cannot write ") + output.what + path + ": " + refusal;
            return false;
        }
        Written file{&output, IdentityOfPath(path), NewFile()};
        if (!file.identity.known) file.made = NewFileOf(path);
        written.push_back(file);
    }
    for (const Written& file : written) {
        for (const RunInput& input : inputs) {
            if (!file.identity.known || !IsSameFile(file.identity, InputIdentity(input))) continue;
            // Written, it would take the place of what the run reads.
            error = std::string("cannot write ") + file.output->what + *file.output->path + ": it is the stored capture " +
                    InputName(input) + " " + input.use;
            return false;
        }
    }
    for (size_t i = 0; i < written.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!SameOutputFile(written[j], written[i])) continue;
            error = std::string(written[j].output->option) + " " + *written[j].output->path + " and " +
                    written[i].output->option + " " + *written[i].output->path +
                    " name the same file; each output needs a file of its own";
            return false;
        }
    }
    return true;
}
