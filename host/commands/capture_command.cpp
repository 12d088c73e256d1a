// capture: runs the module's main job and shows the records it returns,
// read in place as the product's host reads them.
#include <string>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "classlib/replacing_file.h"
#include "host/commands/advice_inputs.h"
#include "host/output/capture_view.h"
#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/html_capture.h"
#include "host/commands/run_files.h"
#include "host/output/text_output.h"
#include "host/client/veskaro_client.h"

namespace {

// The stored form of a capture, for show and restore --from.
bool StoreArchive(const CCfgFileList& list, const std::string& path, std::string& error)
{
    CFileException failure;
    if (StoreCfgFileList(list, path.c_str(), &failure)) return true;
    error = ReplacingWriteFailure(ReplacedFile::kArchive, path, failure);
    return false;
}

}  // namespace

int RunCapture(const Arguments& args, const GlobalOptions& options)
{
    std::string error;
    int width = kDefaultReportWidth;
    if (args.Value("--width") && !ParseWidth(*args.Value("--width"), width, error)) return FailUsage(args, error);
    const std::string* archivePath = args.Value("--archive");
    const std::string* pagePath = args.Value("--html");
    AdviceInputs advice;
    if (!ParseAdviceLanguage(args, advice.language, error)) return FailUsage(args, error);
    std::vector<RunInput> inputs;
    AddAdviceRunInputs(args, inputs);
    if (!CheckRunFiles(inputs, {{"--archive", "the archive ", archivePath}, {"--html", "the page ", pagePath}}, error))
        return FailUsage(args, error);
    // Read before the capture: a refused rule file stops the run first.
    if (pagePath && !ReadAdviceInputs(args, advice, error)) return FailUtf8(kExitFailed, error);

    VeskaroClient client;
    const CCfgFileList* list = CaptureThroughModule(client, error);
    if (!list) return Fail(kExitFailed, error);
    if (archivePath && !StoreArchive(*list, *archivePath, error)) return Fail(kExitFailed, error);
    if (pagePath) {
        const CaptureAdvice found = AdviseCapture(advice, ViewsOfList(*list), true);
        if (!WriteCapturePage(*pagePath, *list, FreshCaptureFacts(client.Version()), {&found, advice.language}, error))
            return Fail(kExitFailed, error);
    }

    if (options.json) {
        PrintCaptureJson(client.Version(), *list);
    } else if (!pagePath) {
        TextOutput& out = StandardOutput();
        out.LineAnsi("VESKARO.DLL version " + ShowControlBytes(client.Version()));
        out.LineAnsi("records: " + std::to_string(list->GetCount()));
        PrintCaptureReport(*list, width);
    }
    return kExitOk;
}
