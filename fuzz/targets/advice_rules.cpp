// The rule reader over any text, and the rules it takes run over a record
// made of the rest of the input: a file is read whole or refused at a place
// inside it, and every finding names a line the record holds, with its text.
#include <cstdint>
#include <set>
#include <string>

#include "cfgfile/cfg_file_list.h"
#include "cfgfile/record_view.h"
#include "fuzz/fuzz_support.h"
#include "host/advice/advice.h"

namespace {

// Finds every path but those that name "gone".
class Probe final : public advice::FileProbe {
public:
    bool Exists(const std::string& path) const override { return path.find("gone") == std::string::npos; }
    std::string WindowsFolder() const override { return "C:\\WINDOWS"; }
    std::string SystemFolder() const override { return "C:\\WINDOWS\\SYSTEM"; }
};

const char* const kNames[] = {"system.ini", "win.ini", "hosts", "lmhosts", "config.sys", "autoexec.bat", "msdos.sys", "x.ini"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> pieces = fuzz::SplitAtNul(data, size, 3);
    advice::RuleSet rules;
    advice::FileError error;
    if (!advice::ReadRuleSet(pieces[0], "fuzz.toml", rules, error)) {
        FUZZ_CHECK(rules.Count() == 0);
        FUZZ_CHECK(error.file == "fuzz.toml");
        FUZZ_CHECK(!error.reason.empty());
        FUZZ_CHECK(error.Message().rfind("fuzz.toml:", 0) == 0);
        return 0;
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < rules.Count(); ++i) FUZZ_CHECK(ids.insert(advice::RuleId(rules.At(i))).second);

    CCfgFileList list;
    auto* record = new CCfgFileData;
    record->m_strFolder = "C:\\WINDOWS";
    record->m_strName = kNames[(pieces[1].empty() ? 0 : static_cast<unsigned char>(pieces[1][0])) % 8];
    record->m_nKind = kCfgFileText;
    const std::vector<std::string> lines = fuzz::SplitLines(pieces[2]);
    for (const std::string& line : lines) record->m_saLines.Add(CString(line.c_str()));
    record->m_Status.m_size = static_cast<int64_t>(pieces[2].size());
    list.AddTail(record);
    const Probe probe;
    for (const advice::WindowsFamily family : {advice::WindowsFamily::kWin9x, advice::WindowsFamily::kNT}) {
        for (const advice::FileProbe* asked : {static_cast<const advice::FileProbe*>(&probe), static_cast<const advice::FileProbe*>(nullptr)}) {
            const std::vector<advice::Finding> findings = advice::CheckCapture(rules, ViewsOfList(list), family, asked);
            for (const advice::Finding& finding : findings) {
                FUZZ_CHECK(finding.rule != nullptr);
                if (!finding.hasLine) continue;
                FUZZ_CHECK(finding.line < lines.size());
                FUZZ_CHECK(finding.text == lines[finding.line]);
                FUZZ_CHECK(asked || finding.checked || advice::RuleSeverity(*finding.rule) <= advice::Severity::kWarning);
            }
            const advice::FindingChanges same = advice::CompareFindings(findings, findings);
            FUZZ_CHECK(same.added.empty() && same.resolved.empty());
        }
    }
    return 0;
}
