// Every fixed text of the import plug-in: message boxes, their captions and the lines it
// writes to "debug.log". printf formats; keep the arguments in the order noted.
#pragma once

namespace aseimport::text {

// ---- captions -------------------------------------------------------------------------
constexpr char kDllCaption[] = "[K3D Import DLL Message]";
// Captions are used as they stand and take no printf arguments.
constexpr char kConsoleCaption[] = "[K3D Import Console Message]";
constexpr char kFatalCaption[] = "Fatality Error! ;) [K3D Import Console Message]";

// ---- message boxes --------------------------------------------------------------------
constexpr char kCantOpenInput[] = "Can't Open Input ASCII File to import";
// Each of these takes one string; a name read from a scene goes in as that argument, so a % inside
// it is never read as a format.
constexpr char kObjectExported[] = "Object : %s Exported Succesful!";              // name
constexpr char kMaterialExported[] = "Material : %s Exported Succesful!";          // name
constexpr char kObjectUnmapped[] = "Object : %s Has no Mapped Vertexs!";            // name
constexpr char kTextureNotFound[] = "Texture bitmap : %s not found!";              // path

// ---- conversion failures (message box and log) ----------------------------------------
constexpr char kEmptyInput[] = "The ASE file %s is empty";                          // path
// The path appears once; the marker named is the text an ASE scene must begin with.
constexpr char kNotAse[] = "The file %s is not an ASE scene: it does not begin with *3DSMAX_ASCIIEXPORT"; // path
// The reason is formatted first from one of the reasons below, then passed as the second %s.
constexpr char kBadScene[] = "The ASE file %s cannot be converted: %s";            // path, reason
constexpr char kCantWriteOutput[] = "Can't write the scene file %s: %s";            // path, reason
// The leading blank lines set the failure apart from what the log holds before it.
constexpr char kLogFailed[] = "\n\n****Conversion failed: %s";                      // reason

// Reasons given with kBadScene.
constexpr char kOutOfRange[] = "%s %s is %lld, outside 0..%lld";                   // what, name, value, max
// %zu takes a size_t and %lld a long long, so a declared count held in an int must be cast before
// it is passed.
constexpr char kTooFewItems[] = "object %s lists %zu of its %lld %s";              // name, found, declared, what
// In order: object name, face index (size_t), what is indexed, then the index and the largest
// allowed, both long long.
constexpr char kFaceIndex[] = "object %s: face %zu uses %s %lld, outside 0..%lld"; // name, face, what, value, max
// The declared count as long long, then the count actually found as size_t.
constexpr char kTooFewMaterials[] = "the material list declares %lld materials but holds %zu";
constexpr char kTooFewSubMaterials[] = "material %s declares %lld sub-materials but holds %zu";
// Object name, frame time (long long), vertices found (size_t), then vertices declared (long
// long).
constexpr char kFrameVertices[] = "object %s: the mesh animation frame at time %lld lists %zu of its %lld vertices";
// The keyword first, then its line as a size_t.
constexpr char kNoBlock[] = "the %s at line %zu opens no { } block";              // keyword, line
// Takes the limit already divided into megabytes, as a size_t.
constexpr char kTooBig[] = "the scene file would be larger than %zu MB";          // megabytes
// %d takes an int depth limit, then the line as a size_t.
constexpr char kTooDeep[] = "groups are nested more than %d deep at line %zu";

// ---- debug.log: conversion driver -----------------------------------------------------
constexpr char kLogOpened[] = "\n\n\n\n\n******************************\nInput File Opened OK!";

// ---- debug.log: objects ---------------------------------------------------------------
constexpr char kProcessingObject[] = "\n\n* Processing Object: %s";
// Log lines begin with a newline instead of ending with one, so each starts on a fresh line after
// whatever came before.
constexpr char kChildOf[] = "\n\n* Object it's a child of : %s";
constexpr char kNoParent[] = "\n\n* Object has No parent ";
constexpr char kUsesDeformers[] = "\nObject uses Deformers.";
constexpr char kNoDeformers[] = "\nObject not using vertex modifiers";
constexpr char kVerticesRead[] = "\nReaded Vertexes ok";
constexpr char kFacesRead[] = "\nProcessed Faces OK";
// Takes only the object's name.
constexpr char kNoTextureVertices[] =
    "\nObject %s has no texture vertices: writing one texture vertex (0, 0, 0) for all its faces";
constexpr char kTextureVerticesRead[] = "\nProcessed S,T texture coords OK";
// %lu takes an unsigned long index, then three doubles; float arguments are promoted to double in
// variadic calls.
constexpr char kLastTextureVertex[] = "\nLast readed UVW Value %lu %f %f %f";
constexpr char kNoTextureFaces[] = "\nObject %s has no texture faces: every corner uses texture vertex 0";
constexpr char kTextureFacesRead[] = "\nProcessed Textures Faces OK";
constexpr char kLastTextureFace[] = "\nLast readed TVERT Map Value %lu %f %f %f";  // face, its 3 corners
constexpr char kNoNormals[] = "\nObject %s has no normals: each face's normal comes from its corners taken counter-clockwise, each corner's from the faces around it that share a smoothing group with its face";
constexpr char kFaceNormalsRead[] = "\nProcessed Face Normals OK";
// %d takes the face index as an int, then the normal's three components.
constexpr char kLastFaceNormal[] = "\nLast readed Face Normal was: %d : %f %f %f";
// Without a leading newline it runs on from the line before; %d takes an int byte count.
constexpr char kVertexNormalBytes[] = "Preparing to read Vertex Normals size required in bytes %d";
constexpr char kVertexNormalOutOfRange[] = "\n************** FATAL ERROR lectura MESH_vertexnormal se vaaa";
constexpr char kLastVertexNormal[] = "\nLast readed Vertex Normal was: %lu : %f %f %f";
constexpr char kVertexNormalsBuffered[] = "\nOK MESH_VERTEXNORMAL per faces, readed OK in buffer";
constexpr char kFlushingVertexNormals[] = "\n[[[Proceding to flush buffer into sceneFile]]]";
constexpr char kVertexNormalsFlushed[] = "\n[[[ OK MESH_VERTEXNORMALS flushed to scene File, DELETING BUFFER ]]]";
// %d takes the material index as an int.
constexpr char kMaterialUsed[] = "\nMaterial Used was %d";
constexpr char kNoMaterialRef[] = "\nObject %s names no material";
//   line the block opened at, line of the keyword, the keyword
constexpr char kBlockEndedAtKeyword[] =
    "\nThe block opened at line %zu is never closed: it ends before line %zu, where %s begins";
// One line giving the count (size_t) of the further unclosed blocks.
constexpr char kMoreBlocksEnded[] = "\n... and %zu more blocks never closed, each ended where the next section begins";
// Takes the line the object block opened at, as a size_t.
constexpr char kObjectClosedAtEnd[] = "\nThe object block opened at line %zu is never closed: it ends with the file";
constexpr char kBitmapMissing[] = "\nBitmap %s is not beside the ASE file, in Data/ or in the working directory";
//   bitmap as written, why it is refused (it names the file)
constexpr char kBitmapPrepared[] = "\nBitmap %s made ready for the engine as %s";
// The bitmap as written, then the reason.
constexpr char kBitmapUnreadable[] = "\nBitmap %s could not be made ready for the engine: %s";
// Starts without a newline, unlike the log lines around it; the path, then the reason.
constexpr char kBitmapLeftOut[] = "Bitmap %s is left out: %s";                     // path, reason
// The reason given when a picture is larger than the engine takes (width, height, largest side).
constexpr char kPictureTooLarge[] = "the picture is %u x %u pixels; the engine takes at most %d a side: scale it down";
// Object name, then the number of vertices added, as a size_t.
constexpr char kHardEdgesSplit[] = "\nObject %s: %zu vertices added where faces meet at a hard edge (their corners' normals differ)";
// The object name only; 65535 is the vertex limit the message states.
constexpr char kHardEdgesSmoothed[] =
    "\nObject %s: its hard edges are smoothed: splitting its vertices would need more than 65535";
// The source file. One exporter writes Collada's transparency with a decimal comma.
constexpr char kAllMaterialsTransparent[] =
    "Every material of %s is fully transparent (as a transparency written with a decimal comma, \"0,000000\", "
    "reads): they are drawn opaque";
// The source file and its meshes (at least one), when a skin without joints left them an
// empty list of bones.
constexpr char kEmptyBoneListsDropped[] =
    "%s: %u of its meshes have a skin without joints (an empty list of bones, which assimp's check refuses): "
    "they are converted as they stand, without bones; the file's other bones are kept";
// Object name, then the count of faces turned, as a size_t.
constexpr char kTwoSidedFacesTurned[] =
    "\nObject %s: %zu faces of its two-sided material are wound the way their normals point";
constexpr char kNormalsTurned[] = "\nObject %s: normals given in the node's own space are turned into the scene's";
constexpr char kSampleKeysWarning[] =
    "\nWarning exporting sample keys...if not marked all the same\nas last Time in 3dsMAX, I will crash";
constexpr char kExportingMorph[] = "\nExporting MESH_ANIMATION KEYS";
// The leading \a characters ring the bell where the line is shown on a terminal; the object name,
// then the last time as an int.
constexpr char kMorphGaps[] = "\a\a\n****Error Verify the keys of %s object to Time 0 to %d";
// %d takes the frame count as an int.
constexpr char kMorphExported[] = "\n** OK! exported animation of %d Frames";
// The kind of item, its index as a size_t, then the name it is given.
constexpr char kNameGenerated[] = "\n%s %zu has no name: written as %s";
// Byte offset as a size_t, then the reader's reason; WriteImportedScene builds the same sentence
// by concatenation instead of formatting this one.
constexpr char kUnreadableOutput[] = "the scene file written would not load (byte %zu: %s)";
// The name as read, the byte limit (size_t), then the shortened name.
constexpr char kNameCut[] = "\nThe name %s is longer than %zu bytes: written as %s";

// ---- debug.log: materials -------------------------------------------------------------
constexpr char kConvertingMaterial[] = "\nConverting Material: %s cadena";
// %u takes the slot as unsigned int, then the sub-material's name and the base material's name.
constexpr char kSubMaterial[] = "\n   Sub-material %u: %s of %s";                      // slot, name, base
// The count is a long long; 10 is the limit the message states.
constexpr char kMultiAsPlain[] = "\nMaterial %s has %lld sub-materials (at most 10): written as a plain material";

// ---- debug.log: cameras ---------------------------------------------------------------
constexpr char kProcessedCamera[] = "\nProcessed %s Camera";
// Identical to the next line but for its tag, so the two can be told apart in the log.
constexpr char kTargetDistance1[] = "\nTDIST %f #1";
constexpr char kTargetDistance2[] = "\nTDIST %f #2";
constexpr char kCameraNoFov1[] = "\nCamera : %s, #1 sense animació FOV";
constexpr char kCameraFov[] = "\nCamera : %s, te animació FOV";
constexpr char kFovWarning[] =
    "\nWarning exporting FOV sample keys...if not marked all the same\nas last Time in 3dsMAX, I will crash";
// %d takes the number of FOV keys as an int.
constexpr char kFovKeyTime[] = "\n%d FOV Camera keys";
constexpr char kFovGaps[] = "\a\a\n****Error Verify the FOV keys of %s object to Time 0 to %d";
constexpr char kFovExported[] = "\n** OK! exported animation of %d FOV Frames";
constexpr char kCameraNoFov2[] = "\nCamera : %s, #2 sense animació FOV";
// Camera name, then the distance along its view as a double.
constexpr char kFreeCamera[] = "\nCamera %s has no target node: its target is put %f units along its view";

// ---- debug.log: lights ----------------------------------------------------------------
constexpr char kProcessedLight[] = "\nProcessed %s Light";
// The trailing space lets successive values run on one line.
constexpr char kLightValue[] = "%f ";
// The same, with a minus sign written before the value.
constexpr char kLightIntensity[] = "-%f ";
constexpr char kSpotTarget[] = "\nProcessed %s Spot Light's target";
// Light name, then an int.
constexpr char kLightAnimation[] = "\nProcessed %s %d Light animation";
constexpr char kLightTargetAnimation[] = "\nProcessed %s  %d Light's Target animation";
// Light name, then its type's name.
constexpr char kLightAsOmni[] = "\nLight %s of type %s is written as an omni light";
// One message per conversion, after it.
constexpr char kApproximatedLights[] =
    "%s: the engine has no directional or free lights; approximated as omni lights at their place: %s";

}  // namespace aseimport::text
