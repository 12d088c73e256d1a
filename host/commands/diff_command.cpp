// diff: what changed between two captures, each a stored capture or a
// fresh one of this machine ("-"). Exit codes as diff(1): 0 no difference,
// 1 differences, 2 trouble; on trouble nothing is written to stdout.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_compare.h"
#include "host/commands/advice_inputs.h"
#include "host/stored/capture_source.h"
#include "host/commands/command.h"
#include "host/output/diff_colour.h"
#include "host/output/diff_view.h"
#include "host/output/html_diff.h"
#include "host/commands/run_files.h"
#include "host/output/text_output.h"
#include "host/client/veskaro_client.h"

namespace {

constexpr char kFreshCapture[] = "-";

// This machine's capture through the module, copied so that it outlives
// the module's result.
bool CaptureFresh(CCfgFileList& list, std::string& error)
{
    VeskaroClient client;
    const CCfgFileList* captured = CaptureThroughModule(client, error);
    if (!captured) return false;
    for (POSITION position = captured->GetHeadPosition(); position;) {
        auto copy = std::make_unique<CCfgFileData>();
        copy->CopyFrom(*CCfgFileList::GetNext(position));
        list.AddTail(copy.release());
    }
    return true;
}

bool OpenSide(const std::string& name, CaptureSource& side, std::string& error)
{
    if (name != kFreshCapture) return side.OpenStored(name, error);
    if (!CaptureFresh(side.List(), error)) return false;
    side.ViewList();
    return true;
}

bool OpenSides(const DiffSides& sides, CaptureSource& oldSide, CaptureSource& newSide, std::string& error)
{
    return OpenSide(sides.oldName, oldSide, error) && OpenSide(sides.newName, newSide, error);
}

// Both stored captures opened, or false with the old side's trouble first:
// where the new one cannot be opened, the old one is still read, since a
// damaged old capture is said before it.
bool OpenStoredSides(const DiffSides& sides, CaptureSource& oldSide, CaptureSource& newSide, std::string& error)
{
    if (!oldSide.OpenUnindexed(sides.oldName, error)) return false;
    std::string newError;
    if (newSide.OpenUnindexed(sides.newName, newError)) return true;
    if (oldSide.IndexStream(error)) error = newError;
    return false;
}

// What a comparison holds: both sides' files and mappings, the result,
// the findings and the report. The command is the host's last work, so
// it leaves all of it to the process's end, which gives it back at once:
// freed piece by piece it cost more than the report.
struct Comparison {
    CaptureSource oldSide, newSide;
    CaptureDiff diff;
    CaptureAdvice oldAdvice, newAdvice;
    DiffFindings findings;
    std::string report;
};

int CompareAndPrint(const Arguments& args, const GlobalOptions& options)
{
    std::string error;
    int context = kDefaultDiffContext;
    if (args.Value("--context") && !ParseNumberOption("--context", *args.Value("--context"), 0, 1000000, context, error))
        return FailUsage(args, error);
    const bool stat = args.Flag("--stat");
    if (stat && options.json) return FailUsage(args, "--stat and --json do not go together");
    ColourChoice colourChoice = ColourChoice::kAuto;
    if (const std::string* word = args.Value("--color"); word && !ParseColourChoice(*word, colourChoice))
        return FailUsage(args, "--color takes auto, always or never, not " + *word);

    DiffSides sides{args[0], args[1]};
    const std::string* pagePath = args.Value("--html");
    AdviceInputs advice;
    if (!ParseAdviceLanguage(args, advice.language, error)) return FailUsage(args, error);
    std::vector<RunInput> inputs;
    for (const std::string* side : {&sides.oldName, &sides.newName})
        if (*side != kFreshCapture) inputs.push_back({*side, "that is compared"});
    AddAdviceRunInputs(args, inputs);
    if (!CheckRunFiles(inputs, {{"--html", "the page ", pagePath}}, error)) return FailUsage(args, error);
    // --stat is a summary of the files alone.
    const bool checking = !stat || options.json || pagePath;
    if (checking && !ReadAdviceInputs(args, advice, error)) return FailUtf8(kExitTrouble, error);

    Comparison& kept = *new Comparison;  // never freed: see Comparison
    CaptureSource &oldSide = kept.oldSide, &newSide = kept.newSide;
    const bool bothStored = sides.oldName != kFreshCapture && sides.newName != kFreshCapture;
    if (!(bothStored ? OpenStoredSides : OpenSides)(sides, oldSide, newSide, error)) return Fail(kExitTrouble, error);

    const bool text = !options.json && !stat && !pagePath;
    const DiffColours colours =
        text ? ColoursFor(UseColour(colourChoice, StandardOutputShowsColour(), std::getenv("NO_COLOR"))) : DiffColours();
    // The text report's or the page's hunks are laid out on the comparing
    // threads.
    PrepareRecordDiff prepare;
    if (text) prepare = [&colours](RecordDiff& record) { PrepareDiffText(record, colours); };
    else if (pagePath) prepare = PrepareDiffPage;
    if (bothStored) {
        // Compared while they are indexed; the old side's trouble first.
        std::string errors[2];
        kept.diff = CompareWhileIndexing(
            oldSide.Stream(), newSide.Stream(), [&] { oldSide.IndexStream(errors[0]); },
            [&] { newSide.IndexStream(errors[1]); }, context,
            ComparingThreads(uint64_t{oldSide.StoredBytes()} + newSide.StoredBytes()), prepare);
        if (!oldSide.Stream().Complete()) return Fail(kExitTrouble, errors[0]);
        if (!newSide.Stream().Complete()) return Fail(kExitTrouble, errors[1]);
    } else {
        kept.diff = CompareCaptures(oldSide.Records(), newSide.Records(), context, 0, prepare);
    }
    const CaptureDiff& diff = kept.diff;
    CaptureAdvice &oldAdvice = kept.oldAdvice, &newAdvice = kept.newAdvice;
    DiffFindings& findings = kept.findings;
    if (checking) {
        oldAdvice = AdviseCapture(advice, oldSide.Records(), sides.oldName == kFreshCapture);
        newAdvice = AdviseCapture(advice, newSide.Records(), sides.newName == kFreshCapture);
        findings = PlaceFindingChanges(diff, oldAdvice, newAdvice, advice.language);
        sides.findings = &findings;
    }
    if (pagePath && !WriteDiffPage(*pagePath, diff, sides, error)) return Fail(kExitTrouble, error);
    // Formatted whole before anything is written.
    TextOutput& out = StandardOutput();
    if (options.json) out.WriteUtf8(kept.report = FormatDiffJson(diff, sides));
    else if (stat) out.WriteAnsi(kept.report = FormatDiffStat(diff));
    else if (text) out.WriteUtf8(kept.report = FormatDiffText(diff, sides, colours));
    return diff.records.empty() ? kExitOk : kExitDifferent;
}

}  // namespace

int RunDiff(const Arguments& args, const GlobalOptions& options)
{
    // Exit code 1 means "different" here: no failure may end as 1.
    try {
        return CompareAndPrint(args, options);
    } catch (const OutputLost& lost) {
        // A cut report must not pass for "different".
        return Fail(kExitTrouble, "cannot write the comparison: " + lost.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(kExitTrouble, "not enough memory to compare the captures");
    } catch (...) {
        return Fail(kExitTrouble, "the comparison failed");
    }
}
