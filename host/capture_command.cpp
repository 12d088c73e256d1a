// capture: runs the module's main job and shows the records it returns,
// read in place as the product's host reads them.
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "host/capture_view.h"
#include "host/command.h"
#include "host/extdll_session.h"
#include "host/text_output.h"

namespace {

// The stored form of a capture, for show and restore --from.
bool StoreArchive(const CCfgFileList& list, const std::string& path, std::string& error)
{
    CFileException failure;
    if (StoreCfgFileList(list, path.c_str(), &failure)) return true;
    error = "cannot write the archive " + path + ": " + failure.Reason();
    return false;
}

}  // namespace

int RunCapture(CommandArgs& args, const GlobalOptions& options)
{
    std::string widthText, archivePath, error;
    bool hasWidth = false, hasArchive = false;
    if (!args.TakeValue("--width", widthText, hasWidth)) return Fail(kExitUsage, "--width needs a number");
    if (!args.TakeValue("--archive", archivePath, hasArchive)) return Fail(kExitUsage, "--archive needs a file");
    int width = kDefaultReportWidth;
    if (hasWidth && !ParseWidth(widthText, width, error)) return Fail(kExitUsage, error);
    std::vector<std::string> positionals;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (!positionals.empty()) return Fail(kExitUsage, "capture takes no arguments");

    ExtDllSession session;
    const CCfgFileList* list = CaptureThroughModule(session, error);
    if (!list) return Fail(kExitFailed, error);
    if (hasArchive && !StoreArchive(*list, archivePath, error)) return Fail(kExitFailed, error);

    if (options.json) {
        PrintCaptureJson(session.Version(), *list);
    } else {
        TextOutput& out = StandardOutput();
        out.LineAnsi(std::string("VESKARO.DLL version ") + session.Version());
        out.LineAnsi("records: " + std::to_string(list->GetCount()));
        PrintCaptureReport(*list, width);
    }
    return kExitOk;
}
