// show and restore: a stored capture shown as the report, and one captured
// file written back to disk.
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "cfgfile/cfg_file_writeback.h"
#include "classlib/archive.h"
#include "host/capture_view.h"
#include "host/command.h"
#include "host/extdll_session.h"
#include "host/stored_capture.h"

namespace {

bool SameText(const CString& a, const std::string& b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, a.GetLength(), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

// NAME, or FOLDER\NAME, as Windows compares file names.
const CCfgFileData* FindRecord(const CCfgFileList& list, const std::string& name)
{
    for (POSITION position = list.GetHeadPosition(); position;) {
        const CCfgFileData* record = CCfgFileList::GetNext(position);
        if (SameText(record->m_strName, name) || SameText(record->m_strFolder + "\\" + record->m_strName, name))
            return record;
    }
    return nullptr;
}

}  // namespace

int RunShow(CommandArgs& args, const GlobalOptions& options)
{
    std::string widthText, error;
    bool hasWidth = false;
    if (!args.TakeValue("--width", widthText, hasWidth)) return Fail(kExitUsage, "--width needs a number");
    int width = kDefaultReportWidth;
    if (hasWidth && !ParseWidth(widthText, width, error)) return Fail(kExitUsage, error);
    std::vector<std::string> positionals;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (positionals.size() != 1) return Fail(kExitUsage, "usage: show FILE [--width N]");

    CCfgFileList list;
    if (!LoadStoredCapture(positionals[0], list, error)) return Fail(kExitFailed, error);
    if (options.json) PrintCaptureJson(nullptr, list);
    else PrintCaptureReport(list, width);
    return kExitOk;
}

int RunRestore(CommandArgs& args, const GlobalOptions&)
{
    std::string target, archivePath, error;
    bool hasTarget = false, hasArchive = false;
    if (!args.TakeValue("--to", target, hasTarget) || !hasTarget) return Fail(kExitUsage, "restore needs --to PATH");
    if (!args.TakeValue("--from", archivePath, hasArchive)) return Fail(kExitUsage, "--from needs a file");
    std::vector<std::string> positionals;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (positionals.size() != 1) return Fail(kExitUsage, "usage: restore NAME --to PATH [--from FILE]");

    ExtDllSession session;
    CCfgFileList stored;
    const CCfgFileList* list = &stored;
    if (hasArchive) {
        if (!LoadStoredCapture(archivePath, stored, error)) return Fail(kExitFailed, error);
    } else if (!(list = CaptureThroughModule(session, error))) {
        return Fail(kExitFailed, error);
    }
    const CCfgFileData* record = FindRecord(*list, positionals[0]);
    if (!record) return Fail(kExitFailed, "no captured file is named " + positionals[0]);
    if (record->m_nKind == kCfgFileError) return Fail(kExitFailed, positionals[0] + " could not be captured; nothing to restore");
    CFileException failure;
    if (!WriteBackCfgFile(*record, target.c_str(), &failure))
        return Fail(kExitFailed, "cannot write " + target + ": " + failure.Reason());
    return kExitOk;
}
