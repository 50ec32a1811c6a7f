#pragma once
// A particle emitter read from a particle property list in the common emitter format: in
// gravity mode particles fly out at a speed and angle and are pulled by gravity, a radial and
// a tangential acceleration; in radius mode they circle the emitter while their radius goes
// from a start to an end value. Life, size, colour and spin go from start to end values, each
// with a variance. The picture is a texture file beside the list (through the texture cache)
// or the image embedded in it (base64 of a gzip'd or plain PNG). Randomness comes from the
// engine's shared generator. The system updates itself every frame while running and draws
// its particles through the renderer's sprite batch, added or blended "over".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// What a particle property list describes; variances spread a value evenly either way.
struct ParticleEmitter {
    enum class Mode { GRAVITY, RADIUS };
    Mode mode = Mode::GRAVITY;
    int totalParticles = 0;         // the most alive at once
    float duration = -1;            // seconds of emission; DURATION_INFINITY for endless
    float emissionRate = 0;         // particles a second
    float life = 0, lifeVar = 0;    // seconds
    float angle = 0, angleVar = 0;  // degrees, anticlockwise from +x
    Vec2 posVar;                    // spread of the birth place around the emitter
    float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;  // points
    Color4F startColor, endColor;
    Color4F startColorVar{0, 0, 0, 0}, endColorVar{0, 0, 0, 0};
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;  // degrees, clockwise
    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    bool rotationIsDir = false;  // a particle faces where it flies
    // Radius mode.
    float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees
    BlendMode blend = BlendMode::Normal;
};

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1;
    // An end size or radius of this value keeps the start one.
    static constexpr float START_EQUALS_END = -1;
    // Lists asking for more particles are cut down to this many (with a log line).
    static constexpr int MAX_PARTICLES = 10000;

    // Where particles live once born: FREE ones stay where they were born in the world while
    // the emitter moves; RELATIVE ones follow the emitter's parent; GROUPED ones the emitter.
    enum class PositionType { FREE, RELATIVE, GROUPED };

    // Null (logged) when the list is not found or is no particle list. A texture that cannot
    // be had leaves a system that draws nothing until setTexture.
    static ParticleSystem* create(const std::string& plistFile);
    // From a dictionary already read; `folder` is where its texture file name is looked for.
    static ParticleSystem* createWithDictionary(const ValueMap& dictionary,
                                                const std::string& folder = "");
    // An empty system of the capacity with no texture, for systems set up in code.
    static ParticleSystem* createWithTotalParticles(int count);

    bool init() override;
    const char* getTypeName() const override { return "ParticleSystem"; }

    const ParticleEmitter& getEmitter() const { return mEmitter; }
    // Replaces every setting; the capacity is capped as when read, live particles beyond it go.
    void setEmitter(const ParticleEmitter& emitter);

    void setTexture(Texture* texture);
    Texture* getTexture() const { return mTexture.get(); }
    void setDuration(float seconds);
    float getDuration() const { return mEmitter.duration; }
    void setEmissionRate(float perSecond);
    float getEmissionRate() const { return mEmitter.emissionRate; }
    void setTotalParticles(int count);
    int getTotalParticles() const { return mEmitter.totalParticles; }
    void setBlendFunc(BlendMode blend) { mEmitter.blend = blend; }
    BlendMode getBlendFunc() const { return mEmitter.blend; }
    void setPositionType(PositionType type) { mPositionType = type; }
    PositionType getPositionType() const { return mPositionType; }
    // The emitter removes itself from its parent once stopped and empty.
    void setAutoRemoveOnFinish(bool autoRemove) { mAutoRemoveOnFinish = autoRemove; }
    // The list's file name as given, for the automation dump.
    const std::string& getFileName() const { return mFileName; }

    // Stops emitting; the live particles play out.
    void stopSystem();
    // Starts emitting again from the beginning, without the live particles.
    void resetSystem();
    bool isActive() const { return mActive; }
    bool isFull() const { return int(mParticles.size()) >= mEmitter.totalParticles; }
    int getParticleCount() const { return int(mParticles.size()); }
    float getElapsed() const { return mElapsed; }

    // The live particles as squares in the node's space, as the next draw shows them.
    void fillSprites(std::vector<SpriteInstance>& out) const;

    void update(float dt) override;
    void draw(Renderer& renderer, const Mat4& transform) override;
    void addPictures(std::vector<const Texture*>& pictures) const override {
        if (mTexture)
            pictures.push_back(mTexture.get());
    }

private:
    struct Particle {
        Vec2 pos, startPos;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0, rotation = 0, deltaRotation = 0, timeToLive = 0;
        Vec2 dir;  // gravity mode: velocity
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode
    };
    bool initWithDictionary(const ValueMap& dictionary, const std::string& folder);
    Texture* loadTexture(const ValueMap& dictionary, const std::string& folder) const;
    void addParticle();
    bool advance(Particle& p, float dt) const;
    Vec2 emitterPlace() const;

    ParticleEmitter mEmitter;
    RefPtr<Texture> mTexture;
    std::string mFileName;
    PositionType mPositionType = PositionType::FREE;
    std::vector<Particle> mParticles;
    std::vector<SpriteInstance> mSprites;  // drawing scratch
    bool mActive = true, mAutoRemoveOnFinish = false;
    float mElapsed = 0, mEmitCounter = 0;
};

}  // namespace engine
