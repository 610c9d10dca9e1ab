#include "VEK_MeshDraw.h"

#include "VEK_Materials.h"
#include "VEK_RenderState.h"

#include <cstdlib>

namespace {
EmitterDrawer emitterDrawer = nullptr;

// A material for objects that the scene binds to none: plain white, lit.
Material& UnboundMaterial()
{
    static Material* material = [] {
        ColourSet colours;
        colours.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        colours.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
        colours.specular = {0.0f, 0.0f, 0.0f, 1.0f};
        auto* made = new Material("(no material)", -1, colours, 0.0f, 1.0f);
        made->enabled = true;
        return made;
    }();
    return *material;
}

void RotateByKey(const RotationKey& key)
{
    const Vector3 axis = RotationAxis(key);
    glRotatef(key.angle, axis.x, axis.y, axis.z);
}

// The object's turn this frame: its orientation key where the file has orientation keys,
// else the sampled axis and accumulated angle.
void RotateByController(AnimController& controller)
{
    if (!controller.hasOrientation()) {
        RotateByKey(controller.rotation());
        return;
    }
    float matrix[16];
    vekmath::ToMatrix(controller.orientation(), matrix);
    glMultMatrixf(matrix);
}

void Translate(const Vector3& v) { glTranslatef(v.x, v.y, v.z); }
void TranslateBack(const Vector3& v) { glTranslatef(-v.x, -v.y, -v.z); }

bool HasTracks(const SceneObject& object)
{
    return object.controller &&
           (object.hasPositionKeys || object.hasScaleKeys || object.hasRotationKeys || object.hasVertexSets);
}

// Samples the object's tracks for this frame and multiplies its transform onto the
// modelview: rotation about origin, position keys relative to the transform position,
// scaling about origin.
void ApplyObjectTransform(SceneObject& object)
{
    if (!HasTracks(object)) return;
    AnimController& controller = *object.controller;
    Vector3 scaling;
    if (object.hasPositionKeys) object.currentPosition = controller.position();
    if (object.hasVertexSets) object.drawnVertexSet = controller.vertexSet();
    if (object.hasRotationKeys && !object.hasPositionKeys) object.currentPosition = object.origin;
    if (object.hasScaleKeys) scaling = controller.scale();

    const Vector3& p = object.origin;
    if (object.hasRotationKeys) {
        Translate(p);
        if (object.hasPositionKeys) Translate(object.currentPosition);
        RotateByController(controller);
        TranslateBack(p);
    } else if (object.hasPositionKeys) {
        Translate(object.currentPosition);
    }
    if (object.hasScaleKeys) {
        Translate(p);
        glScalef(scaling.x, scaling.y, scaling.z);
        TranslateBack(p);
    }
}

// Pushes one matrix and multiplies onto it each ancestor's transform, farthest first,
// then the object's own. One level however deep the chain: GL's model-view stack holds
// only 32, fewer than the ancestors a scene may give. PopObjectMatrices undoes it.
void PushObjectMatrices(SceneObject& object)
{
    glPushMatrix();
    for (std::uint32_t i = object.ancestorCount; i-- > 0;) ApplyObjectTransform(*object.ancestors[i]);
    ApplyObjectTransform(object);
}

void PopObjectMatrices(const SceneObject&) { glPopMatrix(); }

// What the face passes of one object carry from face to face and pass to pass.
struct FacePass {
    SceneObject& object;
    const Material& material;
    std::uint32_t currentId = 0;
    float currentOpacity;         // ForId(material, currentId).opacity
    // The last face's sub-material id as the file gives it and the one it stands for: faces
    // come in long runs of one id, so UsableId is asked once a run.
    std::uint32_t lastFileId = 0, lastUsableId = 0;
    rgl::TexCoordSender texCoord;
    bool translucent = false;
    float opacity = 1.0f;
    bool envMapped = false;
    bool twoUnits = false;
    bool unitOneCoords = false;   // texture coordinates go to unit 1 too
    bool sendCoords = true;

    FacePass(SceneObject& o, const Material& m) : object(o), material(m), currentOpacity(m.opacity)
    {
        opacity = m.opacity;
        envMapped = m.env;
        twoUnits = UsesTwoUnits(m);
        const bool subEnv = SubOneIsEnv(m);
        if (!envMapped) {
            unitOneCoords = m.multipass && !subEnv && !m.alpha;
        } else if (twoUnits) {
            unitOneCoords = !subEnv;
        } else {
            sendCoords = false;   // sphere mapping generates them
        }
    }

    // A new sub-material id on a multi-material object: a new batch with its texture.
    void SwitchTo(std::uint32_t faceId)
    {
        if (faceId == currentId || !object.multiMaterial) return;
        currentId = faceId;
        currentOpacity = ForId(material, currentId).opacity;
        glEnd();
        BindForId(material, currentId);
        ShowSidesFor(material, currentId);
        // True-colour sub-materials show their own colours, not only their textures.
        if (material.trueColours && !material.bump) SetTrueLightingMaterial(ForId(material, currentId));
        glBegin(GL_TRIANGLES);
    }

    void Corner(std::uint32_t face, int corner) const
    {
        if (sendCoords) {
            const std::uint32_t t = object.textureFaces[corner][face];
            float u = 0, v = 0;
            if (t < object.textureVertexCount) {
                u = object.textureVertices[0][t];
                v = object.textureVertices[1][t];
            }
            texCoord(0, u, v);
            if (unitOneCoords) texCoord(1, u, v);
        }
    }

    std::uint32_t FaceId(const MeshFace& face)
    {
        if (face.subMaterial != lastFileId) {
            lastFileId = face.subMaterial;
            lastUsableId = UsableId(material, lastFileId);
        }
        return lastUsableId;
    }

    // A vertex colour multiplies the ambient and diffuse colours (and the alpha) of the
    // material the face is lit with: true-colour sub-materials light their own faces.
    void Tint(std::uint32_t v) const
    {
        if (v >= object.vertexColours.size() || material.bump) return;   // bump's colours carry light vectors
        const Material& lit = material.trueColours ? ForId(material, currentId) : material;
        const Colour& c = object.vertexColours[v];
        Colour ambient = lit.colours.ambient, diffuse = lit.colours.diffuse;
        for (int i = 0; i < 3; ++i) {
            ambient[i] *= c[i];
            diffuse[i] *= c[i];
        }
        diffuse[3] = (lit.trueColours ? lit.opacity : diffuse[3]) * c[3];
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
    }

    // The opaque / translucent pass: sub-material switching and the switch into and out
    // of additive drawing, which follows the opacity of the face before.
    void DrawFaces()
    {
        const bool bump = material.bump;
        const bool faceted = material.faceted;
        const MeshVertex* vertices = object.vertices.data();
        glBegin(GL_TRIANGLES);
        for (std::uint32_t f = 0; f < object.faceCount; ++f) {
            const MeshFace& face = object.faces[f];
            SwitchTo(FaceId(face));
            if (opacity < 1.0f && !translucent) {
                glEnd();
                glEnable(GL_BLEND);
                glDisable(GL_DEPTH_TEST);
                glEnable(GL_ALPHA_TEST);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                glBegin(GL_TRIANGLES);
                glColor4f(opacity, opacity, opacity, opacity);
                translucent = true;
            } else if (opacity == 1.0f && translucent && !material.alpha) {
                glEnd();
                glDisable(GL_BLEND);
                glEnable(GL_DEPTH_TEST);
                translucent = false;
                glBegin(GL_TRIANGLES);
            }
            if (faceted) glNormal3fv(&face.normal.x);
            opacity = currentOpacity;
            const std::uint32_t corners[3] = {face.a, face.b, face.c};
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = corners[c];
                Corner(f, c);
                if (bump) glColor4fv(vertices[v].colour.data());
                Tint(v);
                if (!faceted) glNormal3fv(&vertices[v].normal.x);
                const Vector3 position = DrawnPosition(object, v);
                glVertex3fv(&position.x);
            }
        }
        glEnd();
    }

    // One pass of the alpha material: vertex colours (bump) or white at the id's opacity.
    void DrawAlphaFaces(bool withOpacityColour)
    {
        const MeshVertex* vertices = object.vertices.data();
        glBegin(GL_TRIANGLES);
        for (std::uint32_t f = 0; f < object.faceCount; ++f) {
            const MeshFace& face = object.faces[f];
            SwitchTo(FaceId(face));
            const std::uint32_t corners[3] = {face.a, face.b, face.c};
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = corners[c];
                Corner(f, c);
                if (withOpacityColour)
                    glColor4f(1, 1, 1, currentOpacity);
                else if (material.bump)
                    glColor4fv(vertices[v].colour.data());
                Tint(v);
                glNormal3fv(&vertices[v].normal.x);
                const Vector3 position = DrawnPosition(object, v);
                glVertex3fv(&position.x);
            }
        }
        glEnd();
    }
};

void DrawWireframe(SceneObject& object, const Material& material)
{
    glLineWidth(material.wireSize);
    for (std::uint32_t f = 0; f < object.faceCount; ++f) {
        const MeshFace& face = object.faces[f];
        glBegin(GL_LINE_LOOP);
        for (std::uint32_t v : {face.a, face.b, face.c}) {
            glColor3f(1, 1, 1);
            const Vector3 position = DrawnPosition(object, v);
            glVertex3fv(&position.x);
        }
        glEnd();
    }
    PopObjectMatrices(object);
}

void DrawAlphaMaterial(SceneObject& object, Material& material)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    if (material.glossalpha && rgl::HasMultitexture()) {
        rgl::SelectTextureUnit(0);
        glBindTexture(GL_TEXTURE_2D, material.textureName);
        rgl::SetTextureEnv(GL_COMBINE_ARB);
        rgl::SelectTextureUnit(1);
        if (const Material* sub = SubMaterial(material, 2)) {
            glBindTexture(GL_TEXTURE_2D, sub->textureName);
            glEnable(GL_TEXTURE_2D);
            rgl::SetTextureEnv(GL_COMBINE_ARB);
            rgl::SetSphereMap(true);
        } else {
            ShowRuntimeErrorOnce(material, kBoxGlossAlphaWithoutSub);
        }
        rgl::SelectTextureUnit(0);
    } else {
        glBindTexture(GL_TEXTURE_2D, material.textureName);
    }
    FacePass pass(object, material);
    pass.DrawAlphaFaces(false);
    pass.DrawAlphaFaces(true);
    PopObjectMatrices(object);
    glDepthMask(GL_TRUE);
    ResetMaterial(material);
    glEnable(GL_ALPHA_TEST);
}

void DrawImpostorQuad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-400, 400);
    glTexCoord2f(1, 1);
    glVertex2f(400, 400);
    glTexCoord2f(1, 0);
    glVertex2f(400, -400);
    glTexCoord2f(0, 0);
    glVertex2f(-400, -400);
    glEnd();
}

// A square of 800 units facing the viewer at the object's position in eye space.
void DrawImpostor(SceneObject& object, const Material& material)
{
    for (GLenum capability : {GL_CULL_FACE, GL_LIGHTING, GL_COLOR_MATERIAL, GL_DEPTH_TEST}) glDisable(capability);
    glDepthMask(GL_FALSE);
    glPushMatrix();
    Matrix4 view;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    glLoadIdentity();
    AnimController* controller = object.controller;
    Vector3 position = object.position;
    if (object.hasPositionKeys && controller) position = controller->position();
    Translate(transformPoint(view, position));
    if (object.hasScaleKeys && controller) {
        const Vector3& s = controller->scale();
        glScalef(s.x, s.y, s.z);
    }
    if (object.hasRotationKeys && controller) RotateByController(*controller);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    if (material.alpha) {
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        BindForId(material, 1);
        glColor4f(1, 1, 1, 0.4f);
        DrawImpostorQuad();
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, material.textureName);
        glColor4f(1, 1, 1, 1);
        DrawImpostorQuad();
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, material.textureName);
        glColor4f(1, 1, 1, material.opacity);
        DrawImpostorQuad();
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glPopMatrix();
}

// What FacePass::DrawFaces sends for an object that is neither bump mapped (its vertex
// colours change every frame) nor morphing (its positions do), given where it starts from:
// the mesh's arrays (nothing changes them once loaded), the material's switches and
// every slot it may switch to, and the texture coordinate entry points.
std::uint64_t FacePassSignature(const SceneObject& object, const Material& material)
{
    PassSignature signature;
    signature.add(object.vertices.data());
    signature.add(object.faces.data());
    for (const auto& corners : object.textureFaces) signature.add(corners.data());
    for (const auto& coordinates : object.textureVertices) signature.add(coordinates.data());
    signature.add(object.vertexColours.data());
    signature.add(object.vertexColours.size());
    signature.add(object.faceCount);
    signature.add(object.textureVertexCount);
    signature.add(object.multiMaterial);
    signature.add(rgl::HasMultitexture());
    signature.add(&material);
    for (bool flag : {material.env, material.multipass, material.alpha, material.faceted, material.trueColours,
                      material.hasSubMaterials})
        signature.add(flag);
    signature.add(material.subMaterialCount);
    for (std::uint32_t slot = 0; slot < Material::kSlots; ++slot) {
        const Material* target = slot == 0 ? &material : material.subMaterials[slot].get();
        signature.add(target);
        if (!target) continue;
        signature.add(target->textureName);
        signature.add(target->opacity);
        signature.add(target->env);
        signature.add(target->colours);
        signature.add(target->shiny);
        signature.add(target->twoside);
    }
    return signature.value();
}

// The first face pass of a solid object, replayed from its recording where it can be.
void DrawFirstFacePass(FacePass& pass)
{
    SceneObject& object = pass.object;
    if (pass.material.bump || object.hasVertexSets || object.drawnVertexSet) {
        pass.DrawFaces();
        return;
    }
    object.faceList.run(FacePassSignature(object, pass.material), [&pass] { pass.DrawFaces(); });
}

// Opaque and translucent objects: the face pass, the gloss pass of bump materials, the reset.
void DrawSolid(SceneObject& object, Material& material)
{
    FacePass pass(object, material);
    if (pass.opacity < 1.0f) {
        pass.translucent = true;
        glEnable(GL_BLEND);
        rgl::SetBlendByIndex(material.blendfunc);
        glColor4f(material.colours.ambient[0], material.colours.ambient[1], material.colours.ambient[2], pass.opacity);
    } else if (!material.alpha) {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    } else {
        DrawAlphaMaterial(object, material);
        return;
    }
    DrawFirstFacePass(pass);
    if (material.bump && material.glossbump) {
        SetupGloss(material);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        pass.DrawFaces();
    }
    ResetMaterial(material);
    PopObjectMatrices(object);
}
}  // namespace

void SetEmitterDrawer(EmitterDrawer drawer) { emitterDrawer = drawer; }

void DrawObject(SceneObject& object)
{
    if (!object.enabled) return;
    Material& material = object.material ? *object.material : UnboundMaterial();
    SetupMaterial(material);
    if (object.impostor) {
        DrawImpostor(object, material);
        return;
    }
    PushObjectMatrices(object);
    if (object.isEmitter) {
        if (emitterDrawer) emitterDrawer(object);
        PopObjectMatrices(object);
        return;
    }
    if (material.wire) {
        DrawWireframe(object, material);
        return;
    }
    DrawSolid(object, material);
}

void UpdateLightVectors(SceneObject& object, const Vector3& lightPosition)
{
    Matrix4 view;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    const Vector3 light = transformPoint(rigidInverse(view), lightPosition);
    for (std::uint32_t i = 0; i < object.vertexCount; ++i) {
        Vector3 d = subtract(light, DrawnPosition(object, i));
        normalizeWithLength(d);
        d.y = -d.y;
        object.vertices[i].colour = {0.5f * d.x + 0.5f, 0.5f * d.y + 0.5f, 0.5f * d.z + 0.5f, 1.0f};
    }
}

void UpdateEyeDistance(SceneObject& object, const Vector3& eye)
{
    const Material* material = object.material;
    if (!material || !(material->opacity < 1.0f || material->alpha)) return;
    float nearest = 999999.0f;
    for (std::uint32_t i = 0; i < object.vertexCount; ++i) {
        const Vector3 d = subtract(eye, DrawnPosition(object, i));
        const float squared = dot(d, d);
        if (squared < nearest) nearest = squared;
    }
    object.eyeDistance = nearest;
}
