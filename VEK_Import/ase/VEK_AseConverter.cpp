// The conversion driver: decodes and checks the text, writes the header, runs the four
// section writers in file order and fills in the counts.
#include "VEK_AseConverter.h"

#include "VEK_AseSections.h"
#include "scene/VEK_ImportTexts.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <new>

namespace aseimport {


// ---- SectionContext ---------------------------------------------------------------------

void SectionContext::fail(const std::string& reason) const
{
    throw ConversionError{text::kDllCaption, FormatText(text::kBadScene, options.inputName.c_str(), reason.c_str())};
}

void SectionContext::fail(const char* caption, const std::string& message) const
{
    throw ConversionError{caption, message};
}

long long SectionContext::checkRange(long long value, long long max, const char* what, const std::string& name) const
{
    if (value < 0 || value > max) fail(FormatText(text::kOutOfRange, what, name.c_str(), value, max));
    return value;
}

void SectionContext::checkSize(std::uint64_t extra) const
{
    if (out.size() + extra > options.maxOutputBytes) fail(FormatText(text::kTooBig, options.maxOutputBytes >> 20));
}

Span SectionContext::requireBlock(Cursor& cursor, const char* keyword) const
{
    const std::size_t at = cursor.position();
    const Span inside = cursor.block();
    if (cursor.position() == at) fail(FormatText(text::kNoBlock, keyword, this->text.lineOf(at)));
    return inside;
}

std::string SectionContext::fitName(std::string name) const
{
    constexpr std::size_t maxLength = scenefile::kMaxNameLength;
    if (name.size() <= maxLength) return name;
    std::string cut = name.substr(0, maxLength);
    log.write(text::kNameCut, name.c_str(), maxLength, cut.c_str());
    return cut;
}

std::string SectionContext::recordName(const std::string& name, const char* kind, std::size_t index) const
{
    if (!name.empty()) return fitName(name);
    const std::string generated = kind + std::to_string(index);
    log.write(text::kNameGenerated, kind, index, generated.c_str());
    return generated;
}

bool SectionContext::nodeTransform(const std::string& name, NodeTransform& transform) const
{
    if (!nodeTmsIndexed_) {
        nodeTmsIndexed_ = true;
        for (const Span& inside : this->text.blocksAfterKeyword("*NODE_TM")) {
            Cursor named(this->text, inside);
            if (named.find("*NODE_NAME")) nodeTms_.emplace(named.quoted(), inside);
        }
    }
    const auto found = nodeTms_.find(name);
    if (found == nodeTms_.end()) return false;
    transform = ReadNodeTransform(this->text, found->second);
    return true;
}

void SectionContext::indexRecords() const
{
    recordsIndexed_ = true;
    for (const auto* spans : {&layout.objects, &layout.cameras, &layout.lights})
        for (const Span& block : *spans) {
            Cursor named(this->text, block);
            if (named.find("*NODE_NAME")) records_.emplace(named.quoted(), std::make_pair(block, spans == &layout.objects));
        }
}

bool SectionContext::isObject(const std::string& name) const
{
    if (!recordsIndexed_) indexRecords();
    const auto found = records_.find(name);
    return found != records_.end() && found->second.second;
}

bool SectionContext::recordBlock(const std::string& name, Span& block) const
{
    if (!recordsIndexed_) indexRecords();
    const auto found = records_.find(name);
    if (found == records_.end()) return false;
    block = found->second.first;
    return true;
}

void SectionContext::findRecords(Span span, int depth)
{
    Cursor cursor(this->text, span);
    std::size_t at = 0;
    for (std::string_view word = cursor.nextKeywordAtLevel(&at); !word.empty(); word = cursor.nextKeywordAtLevel(&at)) {
        std::vector<Span>* records = word == "GEOMOBJECT"     ? &layout.objects
                                     : word == "CAMERAOBJECT" ? &layout.cameras
                                     : word == "LIGHTOBJECT"  ? &layout.lights
                                                              : nullptr;
        if (records) {
            const std::string keyword = "*" + std::string(word);
            records->push_back(requireBlock(cursor, keyword.c_str()));
        } else if (word == "MATERIAL_LIST" && !layout.hasMaterialList) {
            layout.materialList = cursor.block();
            layout.hasMaterialList = true;
        } else if (word == "SCENE" || word == "HELPEROBJECT" || word == "SHAPEOBJECT" || word == "MATERIAL_LIST") {
            cursor.block();
        } else {
            // Groups, and blocks this reader does not know, may hold records.
            const Span inside = cursor.block();
            if (inside.empty()) continue;
            if (depth >= kMaxGroupDepth) fail(FormatText(text::kTooDeep, kMaxGroupDepth, this->text.lineOf(at)));
            findRecords(inside, depth + 1);
        }
    }
}

void SectionContext::showConsoleMessage(const char* format, const std::string& name) const
{
    if (!options.consoleMessages) return;
    const std::string message = FormatText(format, name.c_str());
    plat::ShowMessage(text::kConsoleCaption, message.c_str());
}

// ---- driver -------------------------------------------------------------------------------

namespace {
constexpr std::string_view kExportMark = "*3DSMAX_ASCIIEXPORT";

bool StartsLikeAse(std::string_view text)
{
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || text.compare(at, kExportMark.size(), kExportMark) != 0) return false;
    at += kExportMark.size();
    return at == text.size() || text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n';
}

long long SceneValue(SectionContext& context, const char* keyword)
{
    Cursor cursor(context.text, context.text.all());
    const long long value = cursor.find(keyword) ? cursor.integer() : 0;
    return context.checkRange(value, 0xFFFF, "the scene value", keyword + 1);
}

// The ambient colour may stand anywhere: the first "*SCENE_AMBIENT_STATIC" of the text.
constexpr std::string_view kAmbientKeyword = "*SCENE_AMBIENT_STATIC";

scenefile::Vec3 SceneAmbient(const AseText& text, FirstKeyword& ambient)
{
    std::size_t after = 0;
    if (!ambient.find(text, after)) return {};
    Cursor cursor(text, text.all());
    cursor.seek(after);
    return ReadVec3(cursor);
}

// The text of the file whose bytes arrive at fileBytes, into text (decoded into storage
// when the file is UTF-16), its blocks indexed as they come, the ambient colour's keyword
// looked for in each part once indexed (FirstKeyword::find looks through the rest) and the
// vertex and face lines of each object read into early once its block is closed; false,
// with why in reason, as AseText::indexBlocks. Waits for the whole file.
bool IndexArrivingText(const char* fileBytes, const ArrivedBytes& arrived, AseText& text, std::string& storage,
                       FirstKeyword& ambient, VertexFaceLinesReadEarly& early, std::string& reason)
{
    // The first bytes tell the encoding: UTF-16 text is converted whole, 8-bit text is
    // indexed where it lies, after its byte-order mark if it has one.
    constexpr std::size_t kLongestMark = 3;
    const std::string_view head(fileBytes, std::min(arrived(kLongestMark), kLongestMark));
    if (IsUtf16Text(head)) {
        text = AseText(DecodeAseText(std::string_view(fileBytes, arrived(SIZE_MAX)), storage));
        return text.indexBlocks(&reason);
    }
    const std::size_t skipped = head.size() - DecodeAseText(head, storage).size();
    const char* begin = fileBytes + skipped;
    text = AseText(std::string_view(begin, 0));
    // The text is handed to the index as far as it asks (a window at a time, however far
    // the read is ahead), and the keyword looked for in the part handed out before, which
    // the index has just read: it is still in the cache.
    std::size_t handedOut = 0;
    return text.indexBlocks(
        [&](std::size_t count) {
            ambient.lookThrough(AseText(std::string_view(begin, handedOut)));
            const std::size_t there = arrived(count > SIZE_MAX - skipped ? SIZE_MAX : count + skipped) - skipped;
            // While the rest of the file is still being read on the other core, the lines
            // of the objects closed so far are read here in the meantime; those of objects
            // closed in the last part are left to the object reader.
            if (there >= count) early.readClosedObjects(text);
            handedOut = std::min(there, count);
            return handedOut;
        },
        &reason);
}

void WriteScene(SectionContext& context, ConvertResult& result)
{
    scenefile::WriteHeaderStart(context.out);
    const long long firstFrame = SceneValue(context, "*SCENE_FIRSTFRAME");
    context.lastFrame = SceneValue(context, "*SCENE_LASTFRAME");
    const long long frameSpeed = SceneValue(context, "*SCENE_FRAMESPEED");
    context.ticksPerFrame = SceneValue(context, "*SCENE_TICKSPERFRAME");
    context.nodeFrames = {std::min(firstFrame, context.lastFrame), context.lastFrame, context.ticksPerFrame};
    scenefile::WriteSceneInfo(context.out, std::uint16_t(context.lastFrame), std::uint16_t(frameSpeed),
                              std::uint16_t(context.ticksPerFrame));

    context.findRecords(context.text.all());
    context.fileMaterialCount = ListedMaterialCount(context);
    scenefile::Header counts;
    counts.lastFrame = std::uint16_t(context.lastFrame);
    counts.objectCount = std::uint16_t(WriteObjects(context));
    result.stage = Stage::objects;
    context.log.checkpoint();
    counts.materialCount = std::uint16_t(WriteMaterials(context));
    result.stage = Stage::materials;
    context.log.checkpoint();
    counts.cameraCount = std::uint16_t(WriteCameras(context));
    result.stage = Stage::cameras;
    context.log.checkpoint();
    counts.lightCount = std::uint16_t(WriteLights(context));
    counts.reserved = std::uint16_t(context.lastCount);
    // Rotation keys are quaternions, cameras see and materials look as in the artist's tool.
    counts.features = scenefile::feature::kOrientationKeys | scenefile::feature::kTrueView | scenefile::kTrueMaterials;
    scenefile::WriteCounts(context.out, counts);
    result.stage = Stage::lights;
}

// A file the engine would refuse is never handed out as converted.
void CheckReadable(const SectionContext& context)
{
    if (!context.options.checkOutput) return;
    const std::string problem = UnreadableScene(context.out.bytes(), context.options);
    if (!problem.empty()) context.fail(text::kDllCaption, problem);
}
std::string ApproximationNotice(const SectionContext& context)
{
    std::string lights;
    for (const std::string& light : context.approximatedLights) lights += (lights.empty() ? "" : ", ") + light;
    return lights.empty() ? std::string()
                          : FormatText(text::kApproximatedLights, context.options.inputName.c_str(), lights.c_str());
}
}  // namespace

std::string UnreadableScene(const std::vector<std::uint8_t>& bytes, const ConvertOptions& options)
{
    // Files with embedded textures are for other readers: the loader does not read them.
    if (options.embedTextures) return {};
    std::string reason;
    try {
        scenefile::SceneRecords scene;
        scenefile::ReadError error;
        if (scenefile::ReadScene(bytes.data(), bytes.size(), scene, &error, true)) return {};
        reason = FormatText(text::kUnreadableOutput, error.offset, error.what.c_str());
    } catch (const std::bad_alloc&) {
        reason = "out of memory";   // as a conversion that runs out says it
    }
    return FormatText(text::kBadScene, options.inputName.c_str(), reason.c_str());
}

bool IsAseSource(const std::string& path, std::string_view fileBytes)
{
    std::string suffix = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (suffix == ".ase") return true;
    std::string decoded;
    return StartsLikeAse(DecodeAseText(fileBytes.substr(0, kAseMarkBytes), decoded));
}

ConvertResult ConvertAse(std::string_view fileBytes, const ConvertOptions& options, ImportLog& log)
{
    const std::size_t size = fileBytes.size();
    return ConvertAse(fileBytes.data(), [size](std::size_t) { return size; }, options, log);
}

ConvertResult ConvertAse(const char* fileBytes, const ArrivedBytes& arrived, const ConvertOptions& options,
                         ImportLog& log)
{
    ConvertResult result;
    try {
        if (arrived(1) == 0)
            throw ConversionError{text::kDllCaption, FormatText(text::kEmptyInput, options.inputName.c_str())};
        std::string decoded, reason;
        AseText text{std::string_view()};
        FirstKeyword ambient(kAmbientKeyword);
        VertexFaceLinesReadEarly early;
        const bool indexed = IndexArrivingText(fileBytes, arrived, text, decoded, ambient, early, reason);
        if (!StartsLikeAse(text.text()))
            throw ConversionError{text::kDllCaption, FormatText(text::kNotAse, options.inputName.c_str())};
        if (!indexed)
            throw ConversionError{text::kDllCaption,
                                  FormatText(text::kBadScene, options.inputName.c_str(), reason.c_str())};
        if (text.objectClosedAtEnd() != 0) log.write(text::kObjectClosedAtEnd, text.objectClosedAtEnd());
        for (const AseText::EndedBlock& ended : text.blocksEndedAtKeyword())
            log.write(text::kBlockEndedAtKeyword, ended.openedLine, ended.keywordLine, ended.keyword.c_str());
        if (text.moreBlocksEndedAtKeyword() != 0) log.write(text::kMoreBlocksEnded, text.moreBlocksEndedAtKeyword());
        SectionContext context(text, options, log);
        context.linesReadEarly = std::move(early);
        context.out.bytes().reserve(text.text().size() / 4);
        context.sceneAmbient = SceneAmbient(text, ambient);
        WriteScene(context, result);
        CheckReadable(context);
        result.bytes = std::move(context.out.bytes());
        result.notice = ApproximationNotice(context);
        result.bitmaps = std::move(context.bitmaps);
        result.cutouts = std::move(context.cutouts);
        result.ok = true;
    } catch (const ConversionError& error) {
        result.caption = error.caption;
        result.message = error.message;
    } catch (const std::bad_alloc&) {
        result.caption = text::kDllCaption;
        result.message = FormatText(text::kBadScene, options.inputName.c_str(), "out of memory");
    }
    if (!result.ok) log.write(text::kLogFailed, result.message.c_str());
    return result;
}

}  // namespace aseimport
