// diff: what changed between two captures, each a stored capture or a
// fresh one of this machine ("-"). Exit codes as diff(1): 0 no difference,
// 1 differences, 2 trouble; on trouble nothing is written to stdout.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "cfgfile/cfg_file_compare.h"
#include "host/command.h"
#include "host/diff_view.h"
#include "host/extdll_session.h"
#include "host/stored_capture.h"
#include "host/text_output.h"

namespace {

constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;
constexpr char kFreshCapture[] = "-";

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
    TextOutput& out = StandardOutput();
    if (options.json) out.WriteUtf8(FormatDiffJson(diff, sides));
    else out.WriteAnsi(stat ? FormatDiffStat(diff) : FormatDiffText(diff, sides));
    // A cut report must not pass for "different".
    if (out.Failed()) return Fail(kExitTrouble, "cannot write the comparison: the output is full or closed");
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
