// demo --check on a small show of every kind of file: the sound show has no findings, and
// each broken copy of it gets its one expected line. The player prints the same lines on
// standard error when it starts, and plays on.
#include "DemoRun.h"
#include "SceneFixtures.h"
#include "TempDir.h"
#include "VEK_JpegWriter.h"
#include "VEK_K2DPack.h"
#include "VEK_PngFile.h"
#include "VEK_SceneFile.h"
#include "authoring/VEK_EventEdit.h"
#include "../sound/SoundFixtures.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// One element a line, so that each case can replace a line and name it.
const std::vector<std::string> kScript = {
    R"(<?xml version="1.0" ?>)",
    R"(<demoproject>)",
    R"(<engineDEMO name="check" mp3="1" mp3name="music.wav" v="0" h="0" loadactions="1">)",
    R"(<FX type="3d" name="Scene01" start="0"/>)",
    R"(<FX type="3d" name="Camera01" start="0"/>)",
    R"(<FX type="2d" class="flash" name="white" start="1" end="1" fadein="0.1" fadeout="0.1" blendfunc="0" maxalpha="1"/>)",
    R"(<FX type="2d" class="skin" name="picture" start="2" end="3" fadein="0.1" fadeout="0.1" blendfunc="3" maxalpha="1"/>)",
    R"(<FX type="2d" class="layer" name="trails" start="4"/>)",
    R"(<FX type="3d" name="Emit01" start="5"/>)",
    R"(</engineDEMO>)",
    R"(<engine2D>)",
    R"(<object class="flash" name="white" fadein="0.1" fadeout="0.1"><color r="1" g="1" b="1"/></object>)",
    R"(<object class="skin" name="picture" z="3" file="escena/skin.k2d" texturefile="Data/skin.jpg"><color r="1" g="1" b="1"/></object>)",
    R"(<object class="layer" name="trails"><layer z="0" xres="256" yres="256" blur="0.2" strenght="0.8"/></object>)",
    R"(</engine2D>)",
    R"(<engine3D>)",
    R"(<scene name="Scene01" file="escena/scene.vek">)",
    R"(<light name="Omni01" uselensflares="1"/>)",
    R"(<object name="Emit01"><particle maxparts="10" filename="escena/spark.k2d"/></object>)",
    R"(</scene>)",
    R"(</engine3D>)",
    R"(</demoproject>)",
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// bitmap: the triangle's material's texture in Data/; cutout: the material is a cut-out;
// lights: the scene's lights in file order.
bool WriteSceneFile(const fs::path& path, const std::string& bitmap = "", bool cutout = false,
                    const std::vector<scenefile::LightRecord>& lights = {fixtures::Omni("Omni01")})
{
    scenefile::SceneRecords scene;
    scene.header.lastFrame = 1;
    scene.header.frameSpeed = 30;
    scene.header.ticksPerFrame = 160;
    scene.objects = {fixtures::Triangle("Emit01")};
    scene.materials = {fixtures::PlainMaterial(0, "Plain", bitmap)};
    scene.cameras = {fixtures::StillCamera("Camera01")};
    scene.lights = lights;
    if (cutout) {
        scene.header.features = scenefile::kTrueMaterials;
        scene.materials = {fixtures::PlainMaterial(0, "Leaves", bitmap)};
        scene.materials[0].shine = float(scenefile::kShineCutout);
    }
    return scenefile::WriteFileAtomically(path.string(), scenefile::WriteScene(scene));
}

// A scene whose material is a cut-out with a PNG texture of width x height, cut to `keep`
// of its bytes.
void WriteCutoutScene(const TempDir& dir, int width, int height, double keep)
{
    const std::vector<unsigned char> rgba(std::size_t(width) * height * 4, 128);
    std::string error;
    const std::string png = (dir / "Data/leaf_cut.png").string();
    ASSERT_TRUE(WriteTopDownRgbaPng(png, rgba.data(), width, height, error)) << error;
    fs::resize_file(png, std::uintmax_t(double(fs::file_size(png)) * keep));
    ASSERT_TRUE(WriteSceneFile(dir / "escena/scene.vek", "leaf_cut.png", true));
}

// Every file the script names, and the engine's own.
bool WriteShowFiles(const TempDir& dir)
{
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "escena");
    const std::vector<unsigned char> rgb(16 * 16 * 3, 200);
    const std::string jpeg = (dir / "Data/skin.jpg").string();
    bool ok = WriteJpegFile(jpeg, rgb.data(), 16, 16);
    const std::vector<unsigned char> font(256 * 128 * 3, 255);
    ok = ok && WriteJpegFile((dir / "Data/font.bin").string(), font.data(), 256, 128);
    for (const char* glow : {"Data/raw1.bin", "Data/raw2.bin"})
        ok = ok && WriteJpegFile((dir / glow).string(), rgb.data(), 16, 16);
    ok = ok && k2d::WriteSkin((dir / "escena/skin.k2d").c_str(), jpeg.c_str(), nullptr).ok();
    ok = ok && k2d::WriteSequence((dir / "escena/spark.k2d").c_str(), {jpeg}).ok();
    ok = ok && k2d::WriteSlots((dir / "escena/load.k2d").c_str(), {{"load", 0, jpeg}}).ok();
    ok = ok && k2d::WriteSlots((dir / "escena/lens.k2d").c_str(), {{"halo", 0, jpeg}}).ok();
    ok = ok && WriteSceneFile(dir / "escena/scene.vek");
    soundtest::Tone tone;
    tone.seconds = 6;   // long enough for every event of the script
    return ok && soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Case {
    const char* name;
    std::function<void(std::vector<std::string>& script, const TempDir& dir)> breakShow;
    const char* expected;   // the whole line; "…" stands for any text
};

void Replace(std::vector<std::string>& script, int line, const std::string& text) { script[std::size_t(line - 1)] = text; }

void RemoveAttribute(std::vector<std::string>& script, int line, const std::string& attribute)
{
    std::string& text = script[std::size_t(line - 1)];
    text = std::regex_replace(text, std::regex(" " + attribute + "=\"[^\"]*\""), "");
}

const Case kCases[] = {
    // An element left open: the parser stops where the next end tag does not match it.
    {"ScriptDoesNotParse", [](auto& s, auto&) { Replace(s, 6, R"(<FX type="2d" class="flash" name="white" start="1">)"); },
     "demotest.xml:10:1: error: does not parse: Error reading end tag. (<FX> of line 6 is not closed)"},
    {"RootIsNotDemoproject",
     [](auto& s, auto&) {
         Replace(s, 2, "<project>");
         Replace(s, 22, "</project>");
     },
     "demotest.xml:2:1: error: the root element is <project>: a script's root must be <demoproject>, or nothing of it is read"},
    {"NoLoadactions", [](auto& s, auto&) { RemoveAttribute(s, 3, "loadactions"); },
     R"(demotest.xml:3:1: error: no loadactions="1" on <engineDEMO>: none of its 6 FX events fires)"},
    {"NoBand", [](auto& s, auto&) { RemoveAttribute(s, 3, "v"); },
     R"(demotest.xml:3:1: error: no v and h on <engineDEMO>: the 3D view and the 2D areas have height 0 (add v="0" h="0"))"},
    {"MisspeltAttribute", [](auto& s, auto&) { s[13] = std::regex_replace(s[13], std::regex("strenght"), "strength"); },
     "demotest.xml:14:37: warning: no reader knows the attribute strength of <layer>; did you mean strenght?"},
    {"MisspeltElement", [](auto& s, auto&) { s[11] = std::regex_replace(s[11], std::regex("<color"), "<colour"); },
     "demotest.xml:12:63: error: no reader knows the element <colour> in <object>; did you mean <color>? Nothing it holds is read"},
    {"ChildWrittenAsAttribute", [](auto& s, auto&) { Replace(s, 18, R"(<camera name="Camera01" fogosity="1"/>)"); },
     "demotest.xml:18:1: warning: fogosity is an element, not an attribute: write <fogosity …/> inside <camera>"},
    {"ParticleImagesAsAttribute",
     [](auto& s, auto&) {
         Replace(s, 19, R"(<object name="Emit01"><particle maxparts="10" filename="escena/spark.k2d">)"
                        R"(<texture import="1" texturefile="Data/skin.jpg"/></particle></object>)");
     },
     R"(demotest.xml:19:75: error: <texture import="1"> without <texturefile file=…/> elements packs escena/spark.k2d with no image)"},
    {"FlashNameMatchesNothing", [](auto& s, auto&) { s[5] = std::regex_replace(s[5], std::regex("\"white\""), "\"whitee\""); },
     R"(demotest.xml:6:1: error: FX "whitee" names no flash (slots 0 to 5) of engine2D: it does nothing; did you mean "white"?)"},
    {"CameraNameMatchesNothing", [](auto& s, auto&) { Replace(s, 5, R"(<FX type="3d" name="Camera99" start="0"/>)"); },
     R"(demotest.xml:5:1: error: FX "Camera99" names no scene, camera, animated object or particle emitter of engine3D: it does nothing; did you mean "Camera01"?)"},
    {"EmitterNameMatchesNothing", [](auto& s, auto&) { Replace(s, 9, R"(<FX type="3d" name="Emit01x" start="5"/>)"); },
     R"(demotest.xml:9:1: error: FX "Emit01x" names no scene, camera, animated object or particle emitter of engine3D: it does nothing; did you mean "Emit01"?)"},
    {"EventNamesALight", [](auto& s, auto&) { Replace(s, 9, R"(<FX type="3d" name="Omni01" start="5"/>)"); },
     R"(demotest.xml:9:1: error: FX "Omni01" names a light: events cannot switch lights)"},
    {"EventsOutOfOrder", [](auto& s, auto&) { Replace(s, 8, R"(<FX type="2d" class="layer" name="trails" start="0.5"/>)"); },
     "demotest.xml:8:1: warning: FX at 0.5 s comes after one at 2 s: events fire in list order, so it waits for that one"},
    {"SkinFileMissing", [](auto&, const TempDir& d) { fs::remove(d / "escena/skin.k2d"); },
     "demotest.xml:13:1: error: escena/skin.k2d (the skin's K2D file) is missing"},
    {"SceneFileCut", [](auto&, const TempDir& d) { fs::resize_file(d / "escena/scene.vek", 100); },
     "demotest.xml:17:1: error: escena/scene.vek (the scene file) is not a scene file the engine loads (byte …"},
    {"AseMissing",
     [](auto& s, auto&) { Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.ase" import="1">)"); },
     "demotest.xml:17:1: error: escena/scene.ase (the ASE scene) is missing"},
    {"MusicMissing", [](auto&, const TempDir& d) { fs::remove(d / "music.wav"); },
     "demotest.xml:3:1: error: music.wav (the music) is missing"},
    {"MusicNotAudio", [](auto&, const TempDir& d) { d.write("music.wav", "not a sound"); },
     "demotest.xml:3:1: error: music.wav (the music) cannot be played (…"},
    {"FontMissing", [](auto&, const TempDir& d) { fs::remove(d / "Data/font.bin"); },
     "Data/font.bin: error: the engine's font is missing; `vekcontent --engine-files DIR` makes one"},
    {"FontOfTheWrongSize",
     [](auto&, const TempDir& d) {
         const std::vector<unsigned char> rgb(16 * 16 * 3, 200);
         WriteJpegFile((d / "Data/font.bin").string(), rgb.data(), 16, 16);
     },
     "Data/font.bin: error: the engine's font is 16 x 16 pixels, not 256 x 128; `vekcontent --engine-files DIR` makes one"},
    {"GlowImageDamaged", [](auto&, const TempDir& d) { d.write("Data/raw1.bin", "no picture"); },
     "Data/raw1.bin: error: the first glow image of the lights is not a readable JPEG (…"},
    {"LensFlaresMissing", [](auto&, const TempDir& d) { fs::remove(d / "escena/lens.k2d"); },
     "escena/lens.k2d: error: the lens-flare file is missing; `vekcontent --engine-files DIR` makes one"},
    {"MisspeltEvent", [](auto& s, auto&) { s[7] = std::regex_replace(s[7], std::regex("<FX"), "<Fx"); },
     "demotest.xml:8:1: error: no reader knows the element <Fx> in <engineDEMO>; did you mean <FX>? Nothing it holds is read"},
    {"DecimalComma", [](auto& s, auto&) { Replace(s, 8, R"(<FX type="2d" class="layer" name="trails" start="4,5"/>)"); },
     R"(demotest.xml:8:1: error: start="4,5" is read as 4: numbers take a decimal point (4.5))"},
    {"BackslashInPath", [](auto& s, auto&) { s[12] = std::regex_replace(s[12], std::regex("escena/skin"), "escena\\skin"); },
     R"(demotest.xml:13:1: error: file="escena\skin.k2d" holds a \: folders are separated by / ("escena/skin.k2d" is there))"},
    {"EventAfterTheMusic", [](auto& s, auto&) { Replace(s, 9, R"(<FX type="3d" name="Emit01" start="7"/>)"); },
     "demotest.xml:9:1: warning: FX at 7 s comes after the music's end at 6.00 s: it never fires"},
    // The editor's drag writes the start and the end it moved along.
    {"FlashDraggedPastTheMusic",
     [](auto& s, auto&) {
         EventEdit edit;
         std::string error;
         ASSERT_TRUE(edit.Load(Joined(s), error)) << error;
         edit.Move(2, 7.5);
         s = Lines(edit.Text());
     },
     "demotest.xml:9:1: warning: FX at 7.5 s comes after the music's end at 6.00 s: it never fires"},
    {"HoldPastTheMusic", [](auto& s, auto&) { s[5] = std::regex_replace(s[5], std::regex("end=\"1\""), "end=\"6.5\""); },
     "demotest.xml:6:1: warning: FX holds to 6.5 s, after the music's end at 6.00 s: the hold is cut short"},
    // A cut-out's PNG is decoded whole, as the engine does: a good header is not enough.
    {"CutoutTextureCutShort", [](auto&, const TempDir& d) { WriteCutoutScene(d, 64, 64, 0.6); },
     R"(demotest.xml:17:1: warning: Data/leaf_cut.png (a texture of material "Leaves") is not a readable PNG (…: the material draws untextured)"},
    {"CutoutTextureTooLarge", [](auto&, const TempDir& d) { WriteCutoutScene(d, 4097, 1, 1.0); },
     R"(demotest.xml:17:1: warning: Data/leaf_cut.png (a texture of material "Leaves") is 4097 x 1 pixels, more than the engine's 4096 a side: the material draws untextured)"},
    {"PoolPastItsLimit",
     [](auto& s, auto&) { Replace(s, 19, R"(<object name="Emit01"><particle maxparts="2000000000" filename="escena/spark.k2d"/></object>)"); },
     R"(demotest.xml:19:23: warning: maxparts="2000000000" asks for more particles than a pool holds: it gets 100000)"},
    {"PoolOfNoParticles",
     [](auto& s, auto&) { Replace(s, 19, R"(<object name="Emit01"><particle maxparts="-2147483649" filename="escena/spark.k2d"/></object>)"); },
     R"(demotest.xml:19:23: warning: maxparts="-2147483649" gives no particles: the emitter is not started)"},
    {"RecordedCameraCannotBeFlown",
     [](auto& s, const TempDir& d) {
         Replace(s, 18, R"(<light name="Omni01" uselensflares="1"/><camerafile file="escena/s.cameras.vek"/>)");
         scenefile::SceneRecords records;
         records.cameras = {fixtures::StillCamera("Rec01"), fixtures::StillCamera("Rec02"), fixtures::StillCamera("Rec03")};
         records.cameras[0].position.y = std::nanf("");
         records.cameras[2].target.x = 1e30f;
         const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
         d.write("escena/s.cameras.vek", std::string(bytes.begin(), bytes.end()));
     },
     R"(demotest.xml:18:41: warning: escena/s.cameras.vek (the recorded cameras): camera 'Rec01' is left out, its eye is nan; 1 more is left out for such values)"},
    // A show reads only inside its folder: /etc/passwd stands for any file of its maker's.
    {"SkinFileLinkedOutside",
     [](auto&, const TempDir& d) {
         fs::remove(d / "escena/skin.k2d");
         fs::create_symlink("/etc/passwd", d / "escena/skin.k2d");
     },
     "demotest.xml:13:1: error: escena/skin.k2d (the skin's K2D file) leaves the show's folder"},
    {"SceneFileAbsolute", [](auto& s, auto&) { Replace(s, 17, R"(<scene name="Scene01" file="/etc/passwd">)"); },
     "demotest.xml:17:1: error: /etc/passwd (the scene file) leaves the show's folder"},
    {"MusicUpTheTree",
     [](auto& s, auto&) { s[2] = std::regex_replace(s[2], std::regex("music.wav"), "../../../../../../../../../../etc/passwd"); },
     "demotest.xml:3:1: error: ../../../../../../../../../../etc/passwd (the music) leaves the show's folder"},
    {"AseBitmapOutside",
     [](auto& s, const TempDir& d) {
         std::string ase = TempDir::ReadFile(VEK_TEST_SOURCE_DIR "/tests/import/fixtures/everything.ase");
         ase.replace(ase.find("C:\\maps\\stone.jpg"), std::strlen("C:\\maps\\stone.jpg"), "/etc/passwd");
         d.write("escena/scene.ase", ase);
         Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.ase" import="1">)");
     },
     R"(demotest.xml:17:1: error: escena/scene.ase (the ASE scene) *BITMAP "/etc/passwd" is not read: /etc/passwd leaves the show's folder: the material draws untextured)"},
    {"GltfBufferOutside",
     [](auto& s, const TempDir& d) {
         d.write("escena/scene.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
                                      R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                                      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                                      R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
                                      R"("buffers":[{"byteLength":36,"uri":"../../../../../../../../../../etc/passwd"}]})");
         Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.gltf" import="1">)");
     },
     "demotest.xml:17:1: error: escena/scene.gltf (the ASE scene) does not convert (The file escena/scene.gltf cannot be converted: escena/…/etc/passwd leaves the show's folder)"},
    // The engine converts into file when the show starts: never outside the show.
    {"ConvertedSceneOutside",
     [](auto& s, auto&) { Replace(s, 17, R"(<scene name="Scene01" file="../scene.vek" ASE="escena/scene.ase" import="1">)"); },
     R"(demotest.xml:17:1: error: file="../scene.vek" is not converted and not loaded: ../scene.vek leaves the show's folder)"},
    // A name the show chose is quoted on the finding's own line: its line breaks would
    // otherwise put a line of the show's choice on the maker's terminal or in a saved report.
    {"NameWithLineBreaksStaysOnItsLine",
     [](auto& s, auto&) { Replace(s, 18, R"(<light name="x&#10;echo INJECTED&#13;"/>)"); },
     R"(demotest.xml:18:1: warning: "x?echo INJECTED?" names no omni light of scene "Scene01": the element is skipped)"},
    {"UpAxisNeitherYNorZ", [](auto& s, auto&) { Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" up="x">)"); },
     R"(demotest.xml:17:1: warning: up="x" is neither y nor z: the file's Y is taken as up)"},
};

// A line of the output that the expected line matches ("…" for any text).
bool HasLine(const std::string& output, const std::string& expected)
{
    std::string pattern;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected.compare(i, 3, "…") == 0) {
            pattern += ".*";
            i += 2;
        } else if (std::string("\\^$.|?*+()[]{}").find(expected[i]) != std::string::npos) {
            pattern += std::string("\\") + expected[i];
        } else {
            pattern += expected[i];
        }
    }
    const std::regex line(pattern);
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);)
        if (std::regex_match(text, line)) return true;
    return false;
}

// ---- scenes converted by the import plug-in -------------------------------------------

// An ASE text scene with the names the script addresses: the object Emit01, the omni light
// Omni01 and, when withCamera, the camera Camera01.
std::string AseScene(bool withCamera)
{
    const std::string objects = R"(*3DSMAX_ASCIIEXPORT	200
*SCENE {
	*SCENE_FIRSTFRAME 0
	*SCENE_LASTFRAME 1
	*SCENE_FRAMESPEED 30
	*SCENE_TICKSPERFRAME 160
}
*MATERIAL_LIST {
	*MATERIAL_COUNT 1
	*MATERIAL 0 {
		*MATERIAL_NAME "Plain"
		*MATERIAL_CLASS "Standard"
		*MATERIAL_AMBIENT 0.1000	0.1000	0.1000
		*MATERIAL_DIFFUSE 0.5000	0.5000	0.5000
		*MATERIAL_SPECULAR 0.9000	0.9000	0.9000
		*MATERIAL_SHINE 0.1000
		*MATERIAL_SHINESTRENGTH 0.2000
		*MATERIAL_TRANSPARENCY 0.0000
		*MATERIAL_WIRESIZE 1.0000
		*MATERIAL_SELFILLUM 0.0000
	}
}
*GEOMOBJECT {
	*NODE_NAME "Emit01"
	*NODE_TM {
		*NODE_NAME "Emit01"
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 0.0000
	}
	*MESH {
		*TIMEVALUE 0
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0	 *MESH_SMOOTHING 1 	*MESH_MTLID 0
		}
	}
	*MATERIAL_REF 0
}
)";
    const std::string camera = R"(*CAMERAOBJECT {
	*NODE_NAME "Camera01"
	*CAMERA_TYPE Target
	*NODE_TM {
		*NODE_NAME "Camera01"
		*TM_POS 0.0000	-100.0000	20.0000
		*TM_ROTAXIS 1.0000	0.0000	0.0000
		*TM_ROTANGLE 1.3700
	}
	*NODE_TM {
		*NODE_NAME "Camera01.Target"
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 0.0000	0.0000	0.0000
		*TM_ROTANGLE 0.0000
	}
	*CAMERA_SETTINGS {
		*TIMEVALUE 0
		*CAMERA_NEAR 0.0000
		*CAMERA_FAR 1000.0000
		*CAMERA_FOV 0.7854
		*CAMERA_TDIST 100.0000
	}
}
)";
    const std::string light = R"(*LIGHTOBJECT {
	*NODE_NAME "Omni01"
	*LIGHT_TYPE Omni
	*NODE_TM {
		*NODE_NAME "Omni01"
		*TM_POS -30.0000	10.0000	60.0000
		*TM_ROTAXIS 0.0000	0.0000	0.0000
		*TM_ROTANGLE 0.0000
	}
	*LIGHT_SHADOWS Off
	*LIGHT_USELIGHT 1
	*LIGHT_SETTINGS {
		*TIMEVALUE 0
		*LIGHT_COLOR 0.5000	0.5000	1.0000
		*LIGHT_INTENS 0.8000
		*LIGHT_ASPECT 1.0000
		*LIGHT_HOTSPOT 43.0000
		*LIGHT_FALLOFF 45.0000
		*LIGHT_TDIST 240.0000
	}
}
)";
    return objects + (withCamera ? camera : "") + light;
}

// Every file and folder under folder, a file with its size and a hash of its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string& about = files[fs::relative(entry.path(), folder).string()];
        if (!entry.is_regular_file()) continue;
        const std::string bytes = TempDir::ReadFile(entry.path());
        about = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

// The system's temporary folder for the programs this test runs, while it lives.
class TemporaryFolderOfPrograms {
public:
    explicit TemporaryFolderOfPrograms(const fs::path& folder)
    {
        if (const char* old = std::getenv("TMPDIR")) old_ = old, hadOld_ = true;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOfPrograms()
    {
        if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    TemporaryFolderOfPrograms(const TemporaryFolderOfPrograms&) = delete;
    TemporaryFolderOfPrograms& operator=(const TemporaryFolderOfPrograms&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

// The sound show with its scene converted from escena/scene.ase at the start; the scene
// file is not there yet, so every name the events address comes from the conversion.
bool WriteImportingShow(const TempDir& dir)
{
    if (!WriteShowFiles(dir)) return false;
    std::vector<std::string> script = kScript;
    Replace(script, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.ase" import="1">)");
    dir.write("demotest.xml", Joined(script));
    dir.write("escena/scene.ase", AseScene(true));
    return fs::remove(dir / "escena/scene.vek");
}

struct ImportCase {
    const char* name;
    std::function<void(const TempDir& dir)> change;   // what the show holds instead
    const char* expected;                             // a line of the output; "…" stands for any text
};

const ImportCase kImportCases[] = {
    {"ConvertsItAndKnowsItsNames", [](auto&) {}, "demo --check: no problems found"},
    // The plug-in logs into the working directory; the check puts back what was there.
    {"KeepsTheLogOfTheLastStart", [](const TempDir& d) { d.write("debug.log", "the log of the last start\n"); },
     "demo --check: no problems found"},
    // A log that links elsewhere is not written through.
    {"NeverWritesThroughALinkedLog",
     [](const TempDir& d) {
         d.write("notes.txt", "a maker's notes\n");
         fs::create_symlink("notes.txt", d / "debug.log");
     },
     "demo --check: no problems found"},
    // The names come from the conversion, not from a scene file an earlier start wrote.
    {"ReadsTheConversionNotAnOlderSceneFile",
     [](const TempDir& d) {
         WriteSceneFile(d / "escena/scene.vek");
         d.write("escena/scene.ase", AseScene(false));
     },
     R"(demotest.xml:5:1: error: FX "Camera01" names no scene, camera, animated object or particle emitter of engine3D: it does nothing…)"},
    {"SaysWhyACutSceneDoesNotConvert",
     [](const TempDir& d) { d.write("escena/scene.ase", AseScene(true).substr(0, 900)); },
     "demotest.xml:17:1: error: escena/scene.ase (the ASE scene) does not convert (The ASE file escena/scene.ase cannot "
     "be converted: The block opened at line … is never closed: the file is cut short or its braces do not balance)"},
    {"SaysWhyAFileOfNoSceneDoesNotConvert", [](const TempDir& d) { d.write("escena/scene.ase", "no scene"); },
     "demotest.xml:17:1: error: escena/scene.ase (the ASE scene) does not convert (The file escena/scene.ase is not an "
     "ASE scene: it does not begin with *3DSMAX_ASCIIEXPORT)"},
};

class ShowCheckImport : public ::testing::TestWithParam<ImportCase> {};

// The scene is converted by the plug-in into the system's temporary folder: the show is
// the same after the check, byte for byte, and the temporary folder is empty again.
TEST_P(ShowCheckImport, ConvertsThroughThePlugInOutsideTheShow)
{
    TempDir dir, temporary;
    ASSERT_TRUE(WriteImportingShow(dir));
    GetParam().change(dir);
    const auto before = Contents(dir.path());
    const TemporaryFolderOfPrograms programsTemporary(temporary.path());
    const DemoRun run = RunDemo(dir.path(), "--check");
    const bool error = std::string(GetParam().expected).find(": error: ") != std::string::npos;
    EXPECT_EQ(run.exitCode, error ? 1 : 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, GetParam().expected)) << "expected: " << GetParam().expected << "\n" << run.output;
    EXPECT_EQ(Contents(dir.path()), before) << "the show changed";
    EXPECT_EQ(Contents(temporary.path()), (std::map<std::string, std::string>{})) << "left in the temporary folder";
}

INSTANTIATE_TEST_SUITE_P(ImportedScenes, ShowCheckImport, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The plug-in is loaded from the engine library's folder only: a player whose engine
// library has no plug-in beside it says so, even with one in the show's folder.
TEST(ShowCheckImportWithoutPlugIn, SaysThePlugInCouldNotBeLoaded)
{
    TempDir dir, player;
    ASSERT_TRUE(WriteImportingShow(dir));
    const fs::path bin(VEK_TEST_BIN_DIR);
    for (const char* file : {"demo", "libvekEngineFW.so", "libvekPlatform.so"})
        fs::copy_file(bin / file, player / file);
    fs::copy_file(bin / "libVEK_Import.so", dir / "libVEK_Import.so");
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + (player / "demo").string() + "' --check 2>&1";
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1) << output;
    EXPECT_TRUE(HasLine(output, "demotest.xml:17:1: error: escena/scene.ase (the ASE scene) cannot be converted: the "
                                "import plug-in " + (player / "libVEK_Import.so").string() + " could not be loaded (…"))
        << output;
}

class ShowCheck : public ::testing::TestWithParam<Case> {};

TEST(ShowCheckSound, FindsNothingInASoundShow)
{
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    dir.write("demotest.xml", Joined(kScript));
    const DemoRun run = RunDemo(dir.path(), "--check");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Its emitter object is not drawn, only its particles: a note, not a problem.
    EXPECT_EQ(run.output, "demotest.xml:19:1: note: object \"Emit01\" carries a particle emitter: only its particles "
                          "are drawn, not its mesh\n"
                          "demo --check: no problems found\n");
}

TEST_P(ShowCheck, ReportsTheBrokenPartOnItsLine)
{
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    std::vector<std::string> script = kScript;
    GetParam().breakShow(script, dir);
    dir.write("demotest.xml", Joined(script));
    // --dir from elsewhere: the show's paths are taken from its folder.
    const DemoRun run = RunDemo(dir.path().parent_path(), "--check --dir '" + dir.path().string() + "'");
    const bool error = std::string(GetParam().expected).find(": error: ") != std::string::npos;
    EXPECT_EQ(run.exitCode, error ? 1 : 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, GetParam().expected)) << "expected: " << GetParam().expected << "\n" << run.output;
    EXPECT_TRUE(HasLine(run.output, "demo --check: … error…, … warning…")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(OneFindingEach, ShowCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowCheckUsage, RefusesOptionsThatPlayAndAFolderItCannotEnter)
{
    TempDir dir;
    EXPECT_EQ(RunDemo(dir.path(), "--check --frames 10").exitCode, 2);
    const DemoRun missing = RunDemo(dir.path(), "--check --dir no-such-show");
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("no-such-show"), std::string::npos) << missing.output;
    const DemoRun empty = RunDemo(dir.path(), "--check");
    EXPECT_EQ(empty.exitCode, 1) << empty.output;
    EXPECT_TRUE(HasLine(empty.output, "demotest.xml: error: is missing: run demo in the show's folder, or give it with --dir"))
        << empty.output;
}

// ---- files that are no files: a named pipe in place of each kind of show file ----------

// A named pipe in place of the show's file: nothing ever writes to it, so a reader that
// opened it the ordinary way would wait for ever.
void PlantPipe(const TempDir& dir, const std::string& file)
{
    fs::remove(dir / file);
    fs::create_directories((dir / file).parent_path());
    ASSERT_EQ(mkfifo((dir / file).c_str(), 0600), 0) << file;
}

// One kind of show file; prepare makes the script name it where the show's own does not.
struct ShowFileCase {
    const char* name;
    const char* file;
    std::function<void(std::vector<std::string>& script, const TempDir& dir)> prepare;
    const char* finding;   // as Case's expected, with %s for why the file is not read
};

void AsIs(std::vector<std::string>&, const TempDir&) {}

const ShowFileCase kShowFileCases[] = {
    {"SkinFile", "escena/skin.k2d", AsIs, "demotest.xml:13:1: error: escena/skin.k2d (the skin's K2D file) %s"},
    {"SkinPicture", "Data/skin.jpg",
     [](auto& s, auto&) { s[12] = std::regex_replace(s[12], std::regex("texturefile="), "import=\"1\" texturefile="); },
     "demotest.xml:13:1: error: Data/skin.jpg (the skin's picture) %s"},
    {"LoadingPicture", "escena/load.k2d", AsIs, "escena/load.k2d: warning: the loading picture %s; …"},
    {"SceneFile", "escena/scene.vek", AsIs, "demotest.xml:17:1: error: escena/scene.vek (the scene file) %s"},
    {"AseSource", "escena/scene.ase",
     [](auto& s, auto&) {
         Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.ase" import="1">)");
     },
     "demotest.xml:17:1: error: escena/scene.ase (the ASE scene) %s"},
    {"GltfSource", "escena/scene.glb",
     [](auto& s, auto&) {
         Replace(s, 17, R"(<scene name="Scene01" file="escena/scene.vek" ASE="escena/scene.glb" import="1">)");
     },
     "demotest.xml:17:1: error: escena/scene.glb (the ASE scene) %s"},
    {"CameraFile", "escena/cameras.vek",
     [](auto& s, auto&) {
         Replace(s, 18, R"(<camerafile file="escena/cameras.vek"/><light name="Omni01" uselensflares="1"/>)");
     },
     "demotest.xml:18:1: error: escena/cameras.vek (the recorded cameras) %s"},
    {"MaterialTexture", "Data/crate.jpg",
     [](auto&, const TempDir& d) { ASSERT_TRUE(WriteSceneFile(d / "escena/scene.vek", "crate.jpg")); },
     R"(demotest.xml:17:1: warning: Data/crate.jpg (a texture of material "Plain") %s: the material draws untextured)"},
    {"ParticleFile", "escena/spark.k2d", AsIs, "demotest.xml:19:…: error: escena/spark.k2d (the emitter's K2D file) %s"},
    {"ParticlePicture", "Data/spark.jpg",
     [](auto& s, auto&) {
         Replace(s, 19, R"(<object name="Emit01"><particle maxparts="10" filename="escena/spark.k2d">)"
                        R"(<texture import="1"><texturefile file="Data/spark.jpg"/></texture></particle></object>)");
     },
     "demotest.xml:19:…: error: Data/spark.jpg (a particle picture) %s"},
    {"LensFlares", "escena/lens.k2d", AsIs,
     "escena/lens.k2d: error: the lens-flare file %s; `vekcontent --engine-files DIR` makes one"},
    {"Font", "Data/font.bin", AsIs, "Data/font.bin: error: the engine's font %s; `vekcontent --engine-files DIR` makes one"},
    {"GlowImage", "Data/raw2.bin", AsIs, "Data/raw2.bin: error: the second glow image of the lights %s; …"},
    {"Music", "music.wav", AsIs, "demotest.xml:3:1: error: music.wav (the music) %s"},
};

std::string Finding(const ShowFileCase& c, const std::string& why)
{
    std::string line = c.finding;
    return line.replace(line.find("%s"), 2, why);
}

// The message boxes (batch mode: "[caption] text" lines) whose text names file.
int MessagesNaming(const std::string& output, const std::string& file)
{
    int count = 0;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '[' && line.find(file) != std::string::npos) ++count;
    return count;
}

// Long enough for a slow run on busy cores; a reader that waits on a pipe never ends.
constexpr int kDeadlineSeconds = 120;

// demo --check and the player at start name the file, and the player plays on without
// waiting; at most one message box names it (the finding is printed before play).
void ExpectRefusedAndPlayedOn(const TempDir& dir, const ShowFileCase& c, const std::string& finding)
{
    const bool error = finding.find(": error: ") != std::string::npos;
    const DemoRun check = RunDemo(dir.path(), "--check", kDeadlineSeconds);
    EXPECT_EQ(check.exitCode, error ? 1 : 0) << check.output;
    EXPECT_TRUE(HasLine(check.output, finding)) << "expected: " << finding << "\n" << check.output;

    const DemoRun play = RunDemo(dir.path(), "--no-dialog --batch --fixed-fps 20 --frames 10", kDeadlineSeconds);
    EXPECT_NE(play.exitCode, 137) << "the player waited:\n" << play.output;
    EXPECT_TRUE(HasLine(play.output, finding)) << play.output;
    EXPECT_TRUE(HasLine(play.output, "demo: … frames presented, …")) << play.output;
    EXPECT_LE(MessagesNaming(play.output, c.file), 1) << play.output;
}

// Counts the opens of one file by any process while it lives (the kernel reports each, by
// whatever path or link the file was reached).
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& file) : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (inotify_ >= 0) watch_ = inotify_add_watch(inotify_, file.c_str(), IN_OPEN);
    }
    ~OpenCounter() { if (inotify_ >= 0) ::close(inotify_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool Watching() const { return watch_ >= 0; }
    int Opens()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(inotify_, events, sizeof events)) > 0;)
            for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                if (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) ++opens_;
        return opens_;
    }

private:
    int inotify_ = -1;
    int watch_ = -1;
    int opens_ = 0;
};

class ShowFileKinds : public ::testing::TestWithParam<ShowFileCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteShowFiles(show));
        script = kScript;
        GetParam().prepare(script, show);
        show.write("demotest.xml", Joined(script));
    }
    TempDir show;
    std::vector<std::string> script;
};

// A named pipe in place of the file: nothing ever writes to it, so a reader that opened it
// the ordinary way would wait for ever.
TEST_P(ShowFileKinds, APipeIsRefusedWithoutWaiting)
{
    PlantPipe(show, GetParam().file);
    ExpectRefusedAndPlayedOn(show, GetParam(), Finding(GetParam(), "is not a regular file"));
}

// The file is a link to one outside the show (its maker's, say, and a sound file of its
// kind): the checker names it, and neither the checker nor the player opens it.
TEST_P(ShowFileKinds, ALinkOutOfTheShowIsNamedAndNeverOpened)
{
    TempDir elsewhere;
    const fs::path inShow = show / GetParam().file, outside = elsewhere / "outside";
    if (fs::exists(inShow)) fs::rename(inShow, outside);
    else elsewhere.write("outside", "a file of someone else's");
    fs::create_directories(inShow.parent_path());
    fs::create_symlink(outside, inShow);
    OpenCounter opens(outside);
    ASSERT_TRUE(opens.Watching());
    ExpectRefusedAndPlayedOn(show, GetParam(), Finding(GetParam(), "leaves the show's folder"));
    EXPECT_EQ(opens.Opens(), 0);
}

// The same file named by an absolute path or by ".." in the script (for the kinds the
// script names): refused without an open, as through a link.
TEST(ShowFileOutside, NamedByPathIsNeverOpened)
{
    TempDir show, elsewhere;
    ASSERT_TRUE(WriteShowFiles(show));
    fs::rename(show / "escena/skin.k2d", elsewhere / "skin.k2d");
    fs::rename(show / "escena/scene.vek", elsewhere / "scene.vek");
    fs::rename(show / "music.wav", elsewhere / "music.wav");
    std::vector<std::string> script = kScript;
    const std::string up = fs::relative(elsewhere.path(), show.path()).string();
    for (std::string& line : script) {
        line = std::regex_replace(line, std::regex("escena/skin\\.k2d"), (elsewhere / "skin.k2d").string());
        line = std::regex_replace(line, std::regex("escena/scene\\.vek"), up + "/scene.vek");
        line = std::regex_replace(line, std::regex("\"music\\.wav\""), "\"" + (elsewhere / "music.wav").string() + "\"");
    }
    show.write("demotest.xml", Joined(script));
    OpenCounter skin(elsewhere / "skin.k2d"), scene(elsewhere / "scene.vek"), music(elsewhere / "music.wav");
    const DemoRun check = RunDemo(show.path(), "--check", kDeadlineSeconds);
    EXPECT_EQ(check.exitCode, 1) << check.output;
    const DemoRun play = RunDemo(show.path(), "--no-dialog --batch --fixed-fps 20 --frames 10", kDeadlineSeconds);
    EXPECT_TRUE(HasLine(play.output, "demo: … frames presented, …")) << play.output;
    for (const char* file : {"skin.k2d", "scene.vek", "music.wav"})
        EXPECT_TRUE(HasLine(check.output, std::string("…") + file + " … leaves the show's folder")) << file << "\n" << check.output;
    EXPECT_EQ(skin.Opens(), 0);
    EXPECT_EQ(scene.Opens(), 0);
    EXPECT_EQ(music.Opens(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ShowFileKinds, ::testing::ValuesIn(kShowFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The script itself as a pipe: the checker says so, and the player, which has no script to
// play, stops at once saying so.
TEST(PipeInShowScript, IsRefusedWithoutWaiting)
{
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    PlantPipe(dir, "demotest.xml");
    const DemoRun check = RunDemo(dir.path(), "--check", kDeadlineSeconds);
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_TRUE(HasLine(check.output, "demotest.xml: error: does not parse: Not a regular file…")) << check.output;
    const DemoRun play = RunDemo(dir.path(), "--no-dialog --batch --fixed-fps 20 --frames 10", kDeadlineSeconds);
    EXPECT_EQ(play.exitCode, 1) << play.output;
    EXPECT_TRUE(HasLine(play.output, "[XML parser] demotest.xml: error: does not parse: Not a regular file…")) << play.output;
    EXPECT_FALSE(HasLine(play.output, "demo: … frames presented, …")) << play.output;
}

// ---- lights --------------------------------------------------------------------------

scenefile::LightRecord Light(const std::string& name, scenefile::Vec3 colour,
                             scenefile::LightKind kind = scenefile::LightKind::omni)
{
    scenefile::LightRecord light = fixtures::Omni(name);
    light.colour = colour;
    light.kind = kind;
    return light;
}

struct LightCase {
    const char* name;
    std::vector<scenefile::LightRecord> lights;
    const char* lightElement;   // replaces the script's <light> line
    const char* expected;       // the whole line; nullptr: no line about light at all
};

const scenefile::Vec3 kWhite{1, 1, 1}, kBlack{0, 0, 0};
const char* const kPlainLight = R"(<light name="Omni01"/>)";

// Eight target lights take GL_LIGHT0 to GL_LIGHT7: an omni light after them has none.
std::vector<scenefile::LightRecord> PastEightLights()
{
    std::vector<scenefile::LightRecord> lights;
    for (int i = 0; i < 8; ++i) lights.push_back(Light("Spot0" + std::to_string(i), kWhite, scenefile::LightKind::target));
    lights.push_back(Light("Omni01", kWhite));
    return lights;
}

const LightCase kLightCases[] = {
    {"NoLightIsLitByTheDefaultLight", {}, "",
     R"(demotest.xml:17:1: note: scene "Scene01" has no omni light: the engine lights it with its default light (white, over the shoulder of the camera it is drawn from))"},
    {"TargetLightsAloneGetTheDefaultLight", {Light("Spot01", kWhite, scenefile::LightKind::target)}, "",
     R"(demotest.xml:17:1: note: scene "Scene01" has no omni light: the engine lights it with its default light (white, over the shoulder of the camera it is drawn from))"},
    {"BlackOmniLight", {Light("Omni01", kBlack)}, kPlainLight,
     R"(demotest.xml:17:1: warning: scene "Scene01" will be dark: its omni lights light nothing ("Omni01" has colour 0 0 0), and a scene with omni lights gets no default light)"},
    {"ScriptMakesTheLightBlack", {Light("Omni01", kWhite)}, R"(<light name="Omni01"><ambient r="0" g="0" b="0"/></light>)",
     R"(demotest.xml:17:1: warning: scene "Scene01" will be dark: its omni lights light nothing ("Omni01" has colour 0 0 0), and a scene with omni lights gets no default light)"},
    {"TwoBlackOmniLights", {Light("Omni01", kBlack), Light("Omni02", {-1, 0, 0})}, kPlainLight,
     R"(demotest.xml:17:1: warning: scene "Scene01" will be dark: its omni lights light nothing ("Omni01" has colour 0 0 0; every other omni light of it lights nothing either), and a scene with omni lights gets no default light)"},
    {"OmniLightPastOpenGLsEight", PastEightLights(), kPlainLight,
     R"(demotest.xml:17:1: warning: scene "Scene01" will be dark: its omni lights light nothing ("Omni01" is light 9 of the file and OpenGL has 8), and a scene with omni lights gets no default light)"},
    {"ScriptGivesABlackLightColour", {Light("Omni01", kBlack)}, R"(<light name="Omni01"><ambient r="1" g="0" b="0"/></light>)",
     nullptr},
    {"AnAmbientWithoutAllThreeValuesIsNotTaken", {Light("Omni01", kWhite)}, R"(<light name="Omni01"><ambient r="0" g="0"/></light>)",
     nullptr},
    {"OneLitLightAmongBlackOnes", {Light("Omni01", kBlack), Light("Omni02", {0, 0, 0.1f})}, kPlainLight, nullptr},
};

class ShowCheckLights : public ::testing::TestWithParam<LightCase> {};

// A scene lit by the default light is a note, not a problem; a scene whose own lights
// light nothing is a warning on the scene's line; the player prints no note when it starts.
TEST_P(ShowCheckLights, SaysHowTheSceneIsLit)
{
    const LightCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    ASSERT_TRUE(WriteSceneFile(dir / "escena/scene.vek", "", false, c.lights));
    std::vector<std::string> script = kScript;
    Replace(script, 18, c.lightElement);
    dir.write("demotest.xml", Joined(script));
    const DemoRun run = RunDemo(dir.path(), "--check");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    if (!c.expected) {
        EXPECT_FALSE(HasLine(run.output, "demotest.xml:17:1: …light…")) << run.output;
        return;
    }
    EXPECT_TRUE(HasLine(run.output, c.expected)) << "expected: " << c.expected << "\n" << run.output;
    if (std::string(c.expected).find(": note: ") != std::string::npos) {
        EXPECT_TRUE(HasLine(run.output, "demo --check: no problems found")) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(SceneLights, ShowCheckLights, ::testing::ValuesIn(kLightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowCheckAtStart, PlayerKeepsTheNotesForTheCheck)
{
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    ASSERT_TRUE(WriteSceneFile(dir / "escena/scene.vek", "", false, {}));
    std::vector<std::string> script = kScript;
    Replace(script, 18, "");
    dir.write("demotest.xml", Joined(script));
    const DemoRun run = RunDemo(dir.path(), "--no-dialog --batch --fixed-fps 20 --frames 20");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(HasLine(run.output, "…: note: …")) << run.output;
    EXPECT_FALSE(HasLine(run.output, "demo --check: …")) << run.output;
}

// The player prints the findings before it plays, and plays all the same.
TEST(ShowCheckAtStart, PlayerPrintsTheFindingsAndPlaysOn)
{
    TempDir dir;
    ASSERT_TRUE(WriteShowFiles(dir));
    std::vector<std::string> script = kScript;
    const Case& whitee = kCases[8];
    ASSERT_STREQ(whitee.name, "FlashNameMatchesNothing");
    whitee.breakShow(script, dir);
    dir.write("demotest.xml", Joined(script));
    const DemoRun run = RunDemo(dir.path(), "--no-dialog --batch --fixed-fps 20 --frames 110");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, whitee.expected)) << run.output;
    EXPECT_TRUE(HasLine(run.output, "demo --check: 1 error, 0 warnings")) << run.output;
    EXPECT_GE(ReadReport(run.output).eventsFired, 4) << run.output;
}
}  // namespace
