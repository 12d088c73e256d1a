/*
 * Finds a PC model in two steps: the first line of the model file gives a code, and that code is
 * looked up in the hardware list. The built-in table is consulted only when the list cannot be
 * opened or read, not when it merely lacks the code. Results gather in a MachineModel and are
 * copied to the caller's buffers only after a match, except the code, which is handed over before
 * the lookup.
 */
#include "hardware/machine_model.h"

#include <cstring>

#include "classlib/archive.h"
#include "classlib/file.h"
#include "fileinfo/disk_file.h"
#include "util/dbcs_string.h"

const MachineModelRow kMachineModels[] = {
#include "hardware/model_table.inc"
};

namespace {

constexpr int kOutputSize = 128;
constexpr UINT kMaxLine = 1023;  // the tool files' lines are read as text lines

// Reads the next line as a text line of at most 1023 characters.
bool NextLine(CArchive& archive, std::string& line)
{
    CString text;
    if (!archive.ReadString(text, kMaxLine)) return false;
    line.assign(text.c_str(), static_cast<size_t>(text.GetLength()));
    return true;
}

void Output(const std::string& text, char* buffer)
{
    if (buffer) DbcsCopy(text.c_str(), buffer, kOutputSize);
}

}  // namespace

// Fields are code, name, product number and an optional note, separated by tabs. The model is
// written only once the code matches and a second tab is found, so a false return leaves it
// unchanged.
bool ParseHardwareListLine(const std::string& line, const std::string& code, MachineModel& model)
{
    const size_t tab = line.find('\t');
    // The whole first field must equal the code, case included: a line for "AB12" does not match
    // "AB1".
    if (tab == std::string::npos || line.compare(0, tab, code) != 0 || tab != code.size()) return false;
    // The substring still begins with the tab, so this relies on the trim removing it; otherwise
    // the name would come out empty.
    std::string rest = DbcsTrim(line.substr(tab));
    const size_t nameEnd = rest.find('\t');
    if (nameEnd == std::string::npos) return false;  // two fields: not this entry
    model.name = rest.substr(0, nameEnd);
    rest = DbcsTrimStart(rest.substr(nameEnd));
    const size_t numberEnd = rest.find('\t');
    if (numberEnd == std::string::npos) {
        model.productNumber = DbcsTrimEnd(rest);
        model.note.clear();
    } else {
        model.productNumber = rest.substr(0, numberEnd);
        model.note = DbcsTrim(rest.substr(numberEnd));
    }
    model.name = DbcsTrimEnd(model.name);
    model.productNumber = DbcsTrimEnd(model.productNumber);
    model.note = DbcsTrimEnd(model.note);
    return true;
}

bool LookUpModelTable(const MachineModelRow* table, const std::string& code, MachineModel& model)
{
    // Only the "EOF" row stops the walk, so a table without it would be read past its end.
    for (const MachineModelRow* row = table; std::strcmp(row->code, "EOF") != 0; ++row) {
        if (code != row->code) continue;
        model.name = row->name;
        model.productNumber = row->productNumbers;
        model.note.clear();
        return true;
    }
    return false;
}

BOOL GetMachineModel(char* code, char* name, char* productNumber, char* note)
{
    return GetMachineModelFrom(kModelFile, kHardwareList, code, name, productNumber, note);
}

BOOL GetMachineModelFrom(const char* modelFile, const char* hardwareList, char* code, char* name,
                         char* productNumber, char* note)
{
    // Cleared before any file is opened, so that each FALSE return leaves terminated strings in
    // the buffers.
    for (char* output : {code, name, productNumber, note})
        if (output) output[0] = '\0';

    std::string firstLine;
    try {
        CFile file;
        OpenDiskFile(file, modelFile, CFile::modeRead | CFile::shareDenyWrite);
        CArchive archive(&file, CArchive::load);
        if (!NextLine(archive, firstLine)) return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    // Set before the lookup: the caller keeps the code even when no model is found.
    Output(firstLine, code);
    char bounded[kOutputSize];
    // The lookup uses the code bounded to the output size, then trimmed, while the caller's copy
    // is not trimmed.
    DbcsCopy(firstLine.c_str(), bounded, sizeof bounded);
    const std::string lookup = DbcsTrim(bounded);

    MachineModel model;
    try {
        CFile file;
        OpenDiskFile(file, hardwareList, CFile::modeRead | CFile::shareDenyWrite);
        CArchive archive(&file, CArchive::load);
        std::string line;
        bool found = false;
        while (!found && NextLine(archive, line)) found = ParseHardwareListLine(line, lookup, model);
        if (!found) return FALSE;  // the list decides alone when it is there
    } catch (const CFileException&) {
        if (!LookUpModelTable(kMachineModels, lookup, model)) return FALSE;
    }
    Output(model.name, name);
    Output(model.productNumber, productNumber);
    Output(model.note, note);
    return TRUE;
}
