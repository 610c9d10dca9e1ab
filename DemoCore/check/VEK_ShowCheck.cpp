// The show checker: the script's structure and words, the player's settings and music,
// the engine's own files, and the report.
#include "VEK_LogFile.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ScriptScanner.h"
#include "VEK_ScriptVocabulary.h"
#include "VEK_ShowCheckParts.h"
#include "VEK_ShowFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string_view>
#include <vector>

namespace showcheck {
namespace {
// Null when the attribute is absent, unlike AttributeText, so a caller can tell a missing
// attribute from an empty one (CheckMusic needs both tests).
const char* Attribute(const TiXmlElement& element, const char* name) { return element.Attribute(name); }

// Any severity other than error or warning prints as "note".
const char* SeverityWord(Severity severity)
{
    return severity == Severity::error ? "error" : severity == Severity::warning ? "warning" : "note";
}

// Where a script that does not parse went wrong, as a maker looks for it: the element still
// open where the parser stopped, on the line it was opened (" (<FX> of line 3 is not
// closed)"); empty when none was open.
std::string UnclosedElementNote(const std::string& path)
{
    // The script is read again from disk, under the same size limit, because the parser's error
    // gives only a place and not the element left open; a file that cannot be read gives no note.
    std::vector<std::uint8_t> raw;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxScriptBytes, raw)) return {};
    // Offsets in the scan refer to this converted text, so the line count below must use the same
    // text and not the raw bytes.
    const std::string text = scriptscan::ParserText(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    const scriptscan::Scan scan = scriptscan::ScanText(text);
    if (scan.error.empty()) return {};
    // Walking from the last scanned element back names the one opened most recently before the
    // parser stopped.
    for (auto element = scan.elements.rbegin(); element != scan.elements.rend(); ++element) {
        // An element counts as open when it is not self-closing, has an empty end-tag range (no
        // end tag was found) and starts before the error.
        const bool open = !element->self_closing && element->end_tag.begin == element->end_tag.end &&
                          element->start_tag.begin < scan.error_at;
        if (!open) continue;
        const auto line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(element->start_tag.begin), '\n');
        return " (<" + element->name + "> of line " + std::to_string(line) + " is not closed)";
    }
    return {};
}
}  // namespace

// Absent gives "", so callers can compare the value or pass it to ScriptInt without a null test.
std::string AttributeText(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// A flag counts as set only when its value reads as 1 through ScriptInt, the way the readers take
// it.
bool IsOne(const TiXmlElement& element, const char* name) { return ScriptInt(AttributeText(element, name).c_str()) == 1; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int Report::Count(Severity severity) const
{
    int count = 0;
    // The comparison adds 0 or 1, so notes are counted only when asked for.
    for (const Finding& finding : findings) count += finding.severity == severity;
    return count;
}

void Checker::Problem(const TiXmlElement* at, Severity severity, const std::string& text)
{
    // A null element gives line and column 0, which FormatFinding prints as the script's name
    // alone.
    report_.findings.push_back({script_, at ? at->Row() : 0, at ? at->Column() : 0, severity, text});
}

void Checker::FileProblem(const std::string& file, Severity severity, const std::string& text)
{
    report_.findings.push_back({file, 0, 0, severity, text});
}

bool Checker::NamedFile(const TiXmlElement& at, const std::string& path, const std::string& problem, const char* what)
{
    // An empty problem means the file would load; otherwise the finding names the path, what the
    // file is for and the reason.
    if (problem.empty()) return true;
    Problem(&at, Severity::error, path + " (" + what + ") " + problem);
    return false;
}

// Every element and attribute must be one a reader takes; a near miss gets its right
// spelling, and an attribute that is really a child element is said to be one.
void Checker::CheckWords(const TiXmlElement& element, const std::string& parentKey)
{
    const std::string name = element.Value();
    const vocabulary::ElementWords* words = vocabulary::FindElement(parentKey, name);
    if (!words) {
        // Only the parent's own name goes into the message, not the two-part key.
        const std::size_t slash = parentKey.rfind('/');
        const std::string parent = slash == std::string::npos ? parentKey : parentKey.substr(slash + 1);
        std::string text = "no reader knows the element <" + name + "> in <" + parent + ">";
        // A near miss of a known element is a typo: what the maker wrote there is lost.
        const std::string near = vocabulary::NearestName(name, vocabulary::ChildNames(parentKey));
        if (!near.empty()) text += "; did you mean <" + near + ">? Nothing it holds is read";
        // A near miss is an error because its content is lost; a name close to nothing known is
        // only a warning.
        Problem(&element, near.empty() ? Severity::warning : Severity::error, text);
        return;   // what it holds is not read either
    }
    const std::vector<std::string> known = vocabulary::AttributeNames(*words);
    // The key is the parent's own name and this element's: "" gives "/demoproject", "/demoproject"
    // then gives "demoproject/engine2D", and that gives "engine2D/object".
    const std::string key = parentKey.substr(parentKey.rfind('/') == std::string::npos ? 0 : parentKey.rfind('/') + 1) +
                            "/" + name;
    const std::vector<std::string> children = vocabulary::ChildNames(key);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string attributeName = attribute->Name();
        // Values are checked even for unknown attributes, since a decimal comma or backslash
        // misreads either way.
        CheckValue(element, attributeName, attribute->Value());
        // Track names are kept with their element and key so that CheckTracks can check them after
        // the whole script has been walked.
        if (const std::string_view track = ScriptTrackName(attribute->Value()); !track.empty())
            trackUses_.push_back({&element, key, attributeName, std::string(track)});
        if (vocabulary::KnowsAttribute(*words, attributeName)) continue;
        // Uniform values of a shader object are not in the vocabulary and are not reported.
        if (IsShaderValue(element, attributeName)) continue;
        std::string text = "no reader knows the attribute " + attributeName + " of <" + name + ">";
        // An attribute spelled like a child element gets that explanation instead of a spelling
        // suggestion.
        if (std::find(children.begin(), children.end(), attributeName) != children.end())
            text = attributeName + " is an element, not an attribute: write <" + attributeName + " …/> inside <" +
                   name + ">";
        else if (std::string near = vocabulary::NearestName(attributeName, known); !near.empty())
            text += "; did you mean " + near + "?";
        Problem(&element, Severity::warning, text);
    }
    // Only known elements reach this point, so the children of an unknown element are never
    // checked.
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        CheckWords(*child, key);
}

// Values that read otherwise than the maker meant: a decimal comma (numbers are read up to
// it: "4,5" is 4), and a Windows path (on Linux a backslash is part of a file's name).
void Checker::CheckValue(const TiXmlElement& element, const std::string& name, const std::string& value)
{
    // Only one comma between digits, with optional sign and spaces, matches: "4,5" is reported as
    // read as 4, with "4.5" suggested.
    static const std::regex decimalComma(R"(\s*[-+]?[0-9]+,[0-9]+\s*)");
    if (std::regex_match(value, decimalComma)) {
        std::string point = value;
        point[point.find(',')] = '.';
        Problem(&element, Severity::error,
                name + "=" + Quoted(value) + " is read as " + std::to_string(ScriptInt(value.c_str())) +
                    ": numbers take a decimal point (" + point + ")");
        return;
    }
    if (value.find('\\') == std::string::npos) return;
    std::string slashes = value;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    std::error_code noFile;
    // The slash form is tried from the working directory without throwing; if it exists, the
    // backslash certainly breaks a real file name, so it is an error.
    const bool meantThat = std::filesystem::exists(slashes, noFile);
    Problem(&element, meantThat ? Severity::error : Severity::warning,
            name + "=" + Quoted(value) + " holds a \\: folders are separated by / (" + Quoted(slashes) +
                (meantThat ? " is there)" : ")"));
}

void Checker::CheckProject(const TiXmlElement* demo)
{
    if (!demo) {
        Problem(nullptr, Severity::error, "no <engineDEMO> in <demoproject>: no music plays and no event fires");
        return;
    }
    if (!Attribute(*demo, "name")) Problem(demo, Severity::warning, "<engineDEMO> has no name (the window's title)");
    // Either of v or h being absent is enough for this error.
    if (!Attribute(*demo, "v") || !Attribute(*demo, "h"))
        Problem(demo, Severity::error,
                "no v and h on <engineDEMO>: the 3D view and the 2D areas have height 0 (add v=\"0\" h=\"0\")");
    const TiXmlElement* first = demo->FirstChildElement("FX");
    // The FX elements are counted only so that the message can say how many events are lost.
    if (first && !IsOne(*demo, "loadactions")) {
        int count = 0;
        for (const TiXmlElement* fx = first; fx; fx = fx->NextSiblingElement("FX")) ++count;
        Problem(demo, Severity::error,
                "no loadactions=\"1\" on <engineDEMO>: none of its " + std::to_string(count) + " FX events fires");
    }
    CheckMusic(*demo);
}

void Checker::CheckMusic(const TiXmlElement& demo)
{
    const char* file = Attribute(demo, "mp3name");
    const bool played = IsOne(demo, "mp3");
    // mp3name is ignored unless mp3 reads as 1, so a named file without it only gets a warning.
    if (!played) {
        if (file && *file)
            Problem(&demo, Severity::warning, "the music " + Quoted(file) + " is not played without mp3=\"1\"");
        return;
    }
    if (!file || !*file) {
        Problem(&demo, Severity::error, "mp3=\"1\" but no mp3name: there is no music, and the show never ends by itself");
        return;
    }
    // musicSeconds_ is set only when the file would play; otherwise it stays 0, meaning unknown.
    if (NamedFile(demo, file, MusicProblem(file), "the music")) musicSeconds_ = MusicSeconds(file);
}

// The engine's own files: its font, the glow images and the lens flares, and the loading
// picture of the player.
void Checker::CheckEngineFiles()
{
    const char* hint = "; `vekcontent --engine-files DIR` makes one";
    // Every engine file problem gets the same hint about the tool that makes the file.
    auto check = [&](const std::string& path, const std::string& problem, const char* what, Severity severity) {
        if (!problem.empty()) FileProblem(path, severity, std::string(what) + " " + problem + hint);
    };
    // The loading picture is checked for every show, and only as a warning.
    if (std::string problem = SlotFileProblem("escena/load.k2d"); !problem.empty())
        FileProblem("escena/load.k2d", Severity::warning,
                    "the loading picture " + problem + "; `k2d pack-slots escena/load.k2d back:0:PICTURE.jpg` makes one");
    // engine3D_, omniLights_ and lensFlares_ are set by Check3D, so this must run after it.
    if (!engine3D_) return;
    // The font must be exactly 256 x 128 pixels.
    check("Data/font.bin", JpegProblem("Data/font.bin", 256, 128), "the engine's font", Severity::error);
    if (omniLights_) {
        check("Data/raw1.bin", JpegProblem("Data/raw1.bin"), "the first glow image of the lights", Severity::error);
        check("Data/raw2.bin", JpegProblem("Data/raw2.bin"), "the second glow image of the lights", Severity::error);
    }
    if (lensFlares_)
        check("escena/lens.k2d", SlotFileProblem("escena/lens.k2d"), "the lens-flare file", Severity::error);
}

// Only a reference to the script is kept; CheckShow(path) builds a temporary that lives until Run
// returns.
Checker::Checker(const LoadedScript& script) : loaded_(script), script_(script.Path()) {}

Report Checker::Run()
{
    // A non-null error means no document: a missing file and one that does not parse are reported
    // differently, and nothing further is checked.
    if (const char* error = loaded_.Error()) {
        std::error_code noFile;
        if (!std::filesystem::exists(script_, noFile)) {
            FileProblem(script_, Severity::error, "is missing: run demo in the show's folder, or give it with --dir");
            // The report is moved out, so Run gives a full report only once.
            return std::move(report_);
        }
        report_.scriptUnparsable = true;
        report_.findings.push_back(
            {script_, loaded_.ErrorRow(), loaded_.ErrorColumn(), Severity::error,
             std::string("does not parse: ") + error + UnclosedElementNote(script_)});
        return std::move(report_);
    }
    const TiXmlElement* root = loaded_.Document().RootElement();
    // A null root and a root with the wrong name get the same error.
    if (!root || std::string(root->Value()) != "demoproject") {
        Problem(root, Severity::error,
                "the root element is <" + std::string(root ? root->Value() : "") +
                    ">: a script's root must be <demoproject>, or nothing of it is read");
        return std::move(report_);
    }
    // The words are walked first so trackUses_ is filled before CheckTracks; CheckProject sets the
    // music length before the events are timed.
    CheckWords(*root, "");
    const TiXmlElement* demo = root->FirstChildElement("engineDEMO");
    CheckProject(demo);
    Check2D(root->FirstChildElement("engine2D"));
    Check3D(root->FirstChildElement("engine3D"));
    // CheckEvents runs only with an <engineDEMO>, but CheckTracks is given the pointer even when
    // it is null.
    if (demo) CheckEvents(demo);
    CheckTracks(demo);
    CheckEngineFiles();
    // The script's findings in the order of its lines, then those of the engine's files.
    std::stable_sort(report_.findings.begin(), report_.findings.end(), [this](const Finding& a, const Finding& b) {
        // Script findings come before all others, ordered by line; being stable, the sort keeps
        // the order of findings on the same line and of other files' findings.
        return (a.file == script_ && b.file != script_) || (a.file == script_ && b.file == script_ && a.line < b.line);
    });
    return std::move(report_);
}

Report CheckShow(const LoadedScript& script) { return Checker(script).Run(); }

Report CheckShow(const std::string& scriptPath) { return CheckShow(LoadedScript(scriptPath)); }

std::string FormatFinding(const Finding& finding)
{
    std::string place = finding.file;
    if (finding.line > 0) place += ":" + std::to_string(finding.line);
    // A column is shown only together with a line.
    if (finding.line > 0 && finding.column > 0) place += ":" + std::to_string(finding.column);
    // One line whatever the show named: a name's line break or escape would otherwise put
    // text of the show's choice on a line of its own in the maker's terminal.
    return logfile::OneLine(place + ": " + SeverityWord(finding.severity) + ": " + finding.text);
}

std::string Summary(const Report& report)
{
    // Notes are not counted, so a report holding only notes reads as no problems found.
    const int errors = report.Count(Severity::error), warnings = report.Count(Severity::warning);
    if (errors == 0 && warnings == 0) return "demo --check: no problems found";
    // The plural depends on each count: 1 error and 0 warnings gives "1 error, 0 warnings".
    auto count = [](int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
    return "demo --check: " + count(errors, "error") + ", " + count(warnings, "warning");
}

}  // namespace showcheck
