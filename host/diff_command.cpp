// diff: what changed between two captures, each a stored capture or a
// fresh one of this machine ("-"). Exit codes as diff(1): 0 no difference,
// 1 differences, 2 trouble; on trouble nothing is written to stdout.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "cfgfile/cfg_file_compare.h"
#include "classlib/archive.h"
#include "host/command.h"
#include "host/diff_view.h"
#include "host/extdll_session.h"
#include "host/text_output.h"

namespace {

constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;
constexpr char kFreshCapture[] = "-";

// A stored capture, whole, or a message naming the file.
bool LoadStoredCapture(const std::string& path, CCfgFileList& list, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + " is a folder, not a stored capture";
        return false;
    }
    try {
        CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        // A device (NUL, CON, COM1) is no capture, and reading a port blocks.
        if (GetFileType(file.GetHandle()) != FILE_TYPE_DISK) {
            error = path + " is a device, not a stored capture";
            return false;
        }
        if (file.GetLength() == 0) {
            error = path + " is empty, not a stored capture";
            return false;
        }
        // Large reads: a stored capture runs to tens of megabytes.
        CArchive archive(&file, CArchive::load, 1 << 16);
        // Bytes after the last record mean the count or a record is wrong.
        if (!list.LoadFromArchive(archive) || archive.PeekByte() >= 0) {
            error = path + " is not a stored capture, or it is damaged or truncated";
            return false;
        }
    } catch (const CFileException& e) {
        error = "cannot read " + path + " (" + CFileException::CauseName(e.m_cause) + ")";
        return false;
    }
    return true;
}

// This machine's capture through the module, copied so that it outlives
// the module's result.
bool CaptureFresh(CCfgFileList& list, std::string& error)
{
    ExtDllSession session;
    const CCfgFileList* captured = CaptureThroughModule(session, error);
    if (!captured) return false;
    for (POSITION position = captured->GetHeadPosition(); position;) {
        auto copy = std::make_unique<CCfgFileData>();
        copy->CopyFrom(*CCfgFileList::GetNext(position));
        list.AddTail(copy.release());
    }
    return true;
}

bool LoadSide(const std::string& name, CCfgFileList& list, std::string& error)
{
    return name == kFreshCapture ? CaptureFresh(list, error) : LoadStoredCapture(name, list, error);
}

bool ParseContext(const std::string& text, int& context, std::string& error)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000) {
        error = "--context takes a number of lines from 0 to 1000000, not " + text;
        return false;
    }
    context = static_cast<int>(value);
    return true;
}

int CompareAndPrint(CommandArgs& args, const GlobalOptions& options)
{
    std::string contextText, error;
    bool hasContext = false;
    if (!args.TakeValue("--context", contextText, hasContext)) return Fail(kExitTrouble, "--context needs a number");
    int context = kDefaultDiffContext;
    if (hasContext && !ParseContext(contextText, context, error)) return Fail(kExitTrouble, error);
    const bool stat = args.TakeFlag("--stat");
    std::vector<std::string> positionals;
    if (!args.Positionals(positionals, error)) return Fail(kExitTrouble, error);
    if (positionals.size() != 2) return Fail(kExitTrouble, "usage: diff OLD NEW [--context N] [--stat] (a stored capture, or - for this machine)");
    if (stat && options.json) return Fail(kExitTrouble, "--stat and --json do not go together");

    const DiffSides sides{positionals[0], positionals[1]};
    CCfgFileList oldList, newList;
    if (!LoadSide(sides.oldName, oldList, error) || !LoadSide(sides.newName, newList, error)) return Fail(kExitTrouble, error);

    const CaptureDiff diff = CompareCaptures(oldList, newList, context);
    // Formatted whole before anything is written.
    if (options.json) StandardOutput().WriteUtf8(FormatDiffJson(diff, sides));
    else StandardOutput().WriteAnsi(stat ? FormatDiffStat(diff) : FormatDiffText(diff, sides));
    return diff.records.empty() ? kExitOk : kExitDifferent;
}

}  // namespace

int RunDiff(CommandArgs& args, const GlobalOptions& options)
{
    // Exit code 1 means "different" here: no failure may end as 1.
    try {
        return CompareAndPrint(args, options);
    } catch (const std::bad_alloc&) {
        return Fail(kExitTrouble, "not enough memory to compare the captures");
    } catch (const std::exception& e) {
        return Fail(kExitTrouble, e.what());
    } catch (...) {
        return Fail(kExitTrouble, "the comparison failed");
    }
}
