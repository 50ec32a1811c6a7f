// Sections: reading the list - the texture - emitting - updating - drawing.
#include "engine/scene/ParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/io/FileService.h"
#include "engine/io/PropertyList.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// Radians in one degree: multiplying turns a list's degrees into the radians that cos and sin
// take, dividing turns them back, so 180 * DEGREES is about 3.1416.
constexpr float DEGREES = 0.017453292519943295f;

// A number of the list; missing, or not a finite number, reads as the fallback.
float number(const ValueMap& d, const char* key, float fallback = 0) {
    auto found = d.find(key);
    if (found == d.end())
        return fallback;
    float v = found->second.asFloat();
    return std::isfinite(v) ? v : fallback;
}

// Joins the prefix and a channel name into the list's keys, so "startColor" reads startColorRed,
// startColorGreen and so on. A missing channel reads as 0, so a colour without its Alpha key is
// fully transparent.
Color4F color(const ValueMap& d, const std::string& prefix) {
    return {number(d, (prefix + "Red").c_str()), number(d, (prefix + "Green").c_str()),
            number(d, (prefix + "Blue").c_str()), number(d, (prefix + "Alpha").c_str())};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// A name that stays inside the list's folder: not absolute and without a ".." step.
bool staysInside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    std::size_t start = 0;
    // Each step between slashes is compared as a whole: "a/../b" fails at its second step, while
    // "a..b" passes. The <= lets an empty step after a trailing slash be looked at too, and start
    // then moves past the size and ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The bytes of a gzip or zlib stream, or the input itself when it is neither; empty when the
// stream is broken or would unpack to more than the limit.
std::string inflated(const std::string& data) {
    constexpr std::size_t LIMIT = std::size_t(32) << 20;
    // The first two bytes tell the format. A zlib header has 8 in its low four bits and is a
    // multiple of 31 as a big-endian number: 0x78 0x9c is 30876, or 31 * 996. A PNG begins 0x89
    // 0x50, matches neither test and is returned unchanged.
    bool gzip = data.size() >= 2 && std::uint8_t(data[0]) == 0x1f && std::uint8_t(data[1]) == 0x8b;
    bool zlib = data.size() >= 2 && (std::uint8_t(data[0]) & 0x0f) == 8 &&
                ((std::uint8_t(data[0]) << 8) | std::uint8_t(data[1])) % 31 == 0;
    if (!gzip && !zlib)
        return data;
    z_stream z{};
    // 15 is the largest window and the added 32 makes zlib detect a gzip or zlib header by itself,
    // so one call serves both formats.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return {};
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    // The size is tested between chunks, so the output can pass the limit by at most one chunk
    // before the loop stops.
    while (status == Z_OK && out.size() <= LIMIT) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end counts; one cut short leaves another status and gives an
    // empty string, as does one past the limit.
    return status == Z_STREAM_END && out.size() <= LIMIT ? out : std::string();
}

}  // namespace

// --- reading the list ---------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    FileService& files = FileService::getInstance();
    std::string path = files.fullPathForFilename(plistFile);
    if (path.empty()) {
        log("particle file %s not found", plistFile.c_str());
        return nullptr;
    }
    ValueMap dictionary = files.getValueMapFromFile(path);
    // Keeps the trailing slash, so a file name can be appended directly: "fx/fire.plist" gives
    // "fx/". Without a slash npos + 1 wraps to 0 and the folder is empty.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    return makeRef<ParticleSystem>([&](ParticleSystem& s) {
        if (!s.init())
            return false;
        // Set before the dictionary is read, because initWithDictionary and loadTexture use the
        // name in their log lines and loadTexture also builds a cache key from it.
        s.mFileName = plistFile;
        return s.initWithDictionary(dictionary, folder);
    });
}

ParticleSystem* ParticleSystem::createWithDictionary(const ValueMap& dictionary,
                                                     const std::string& folder) {
    return makeRef<ParticleSystem>(
        [&](ParticleSystem& s) { return s.init() && s.initWithDictionary(dictionary, folder); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    return makeRef<ParticleSystem>([&](ParticleSystem& s) {
        if (!s.init())
            return false;
        s.setTotalParticles(count);
        return true;
    });
}

bool ParticleSystem::init() {
    if (!Node::init())
        return false;
    // Emission, movement and automatic removal all happen in update, so without this the system
    // would stay as it was made.
    scheduleUpdate();
    return true;
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& folder) {
    const char* origin = mFileName.empty() ? "(dictionary)" : mFileName.c_str();
    // The one key that must be present; every other setting has a fallback. The check also keeps
    // the at() below from throwing.
    if (d.find("maxParticles") == d.end()) {
        log("particle file %s refused: it is no list of emitter settings", origin);
        return false;
    }
    ParticleEmitter e;
    e.totalParticles = d.at("maxParticles").asInt();
    e.duration = number(d, "duration", DURATION_INFINITY);
    e.life = number(d, "particleLifespan");
    e.lifeVar = number(d, "particleLifespanVariance");
    // Without a rate of its own the list gets the one that keeps the system about full: 100
    // particles living 2 seconds give 50 a second. A life of zero gives rate 0 instead of a
    // division by zero.
    float defaultRate = e.life > 0 ? float(e.totalParticles) / e.life : 0;
    e.emissionRate = number(d, "emissionRate", defaultRate);
    e.angle = number(d, "angle");
    e.angleVar = number(d, "angleVariance");
    e.posVar = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));
    e.startSize = number(d, "startParticleSize");
    e.startSizeVar = number(d, "startParticleSizeVariance");
    e.endSize = number(d, "finishParticleSize");
    e.endSizeVar = number(d, "finishParticleSizeVariance");
    e.startColor = color(d, "startColor");
    e.startColorVar = color(d, "startColorVariance");
    e.endColor = color(d, "finishColor");
    e.endColorVar = color(d, "finishColorVariance");
    e.startSpin = number(d, "rotationStart");
    e.startSpinVar = number(d, "rotationStartVariance");
    e.endSpin = number(d, "rotationEnd");
    e.endSpinVar = number(d, "rotationEndVariance");
    // Exactly 1 selects radius mode; a missing key or another number means gravity mode.
    e.mode = number(d, "emitterType") == 1 ? ParticleEmitter::Mode::RADIUS
                                           : ParticleEmitter::Mode::GRAVITY;
    e.gravity = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    e.speed = number(d, "speed");
    e.speedVar = number(d, "speedVariance");
    e.radialAccel = number(d, "radialAcceleration");
    e.radialAccelVar = number(d, "radialAccelVariance");
    e.tangentialAccel = number(d, "tangentialAcceleration");
    e.tangentialAccelVar = number(d, "tangentialAccelVariance");
    e.rotationIsDir = number(d, "rotationIsDir") != 0;
    // The list's "maxRadius" is where a particle starts and "minRadius" where it ends.
    e.startRadius = number(d, "maxRadius");
    e.startRadiusVar = number(d, "maxRadiusVariance");
    e.endRadius = number(d, "minRadius");
    e.endRadiusVar = number(d, "minRadiusVariance");
    e.rotatePerSecond = number(d, "rotatePerSecond");
    e.rotatePerSecondVar = number(d, "rotatePerSecondVariance");
    // The destination factor decides: one (add) or one minus the source alpha (over).
    e.blend = number(d, "blendFuncDestination", 771) == 1 ? BlendMode::Additive : BlendMode::Normal;
    // Only reports the cut. The clamping itself is done by setTotalParticles, reached through
    // setEmitter below.
    if (e.totalParticles > MAX_PARTICLES || e.totalParticles < 0) {
        log("particle file %s asks for %d particles; %d are used", origin, e.totalParticles,
            std::clamp(e.totalParticles, 0, MAX_PARTICLES));
    }
    setEmitter(e);
    setPosition(number(d, "sourcePositionx"), number(d, "sourcePositiony"));
    // May be null, and the system still loads: particles live and move, but draw skips them until
    // setTexture supplies a picture.
    mTexture = loadTexture(d, folder);
    return true;
}

// Copies all settings, then passes the count and the rate through their own setters so that their
// limits hold here too.
void ParticleSystem::setEmitter(const ParticleEmitter& emitter) {
    mEmitter = emitter;
    setTotalParticles(emitter.totalParticles);
    setEmissionRate(emitter.emissionRate);
}

// Clamps to 0 to MAX_PARTICLES, so -5 becomes 0 and 20000 becomes 10000. Live particles past the
// new capacity are dropped from the end of the list. Reserving up front lets addParticle append
// without reallocating, since update adds only while the system is not full.
void ParticleSystem::setTotalParticles(int count) {
    mEmitter.totalParticles = std::clamp(count, 0, MAX_PARTICLES);
    if (int(mParticles.size()) > mEmitter.totalParticles)
        mParticles.resize(std::size_t(mEmitter.totalParticles));
    mParticles.reserve(std::size_t(mEmitter.totalParticles));
}

// A negative or non-finite rate becomes 0, which stops emission but not the system: update still
// counts the elapsed time towards the duration.
void ParticleSystem::setEmissionRate(float perSecond) {
    mEmitter.emissionRate = std::isfinite(perSecond) ? std::max(perSecond, 0.0f) : 0.0f;
}

// A NaN or infinite duration turns into the endless marker, so the comparisons in update only meet
// finite numbers from here.
void ParticleSystem::setDuration(float seconds) {
    mEmitter.duration = std::isfinite(seconds) ? seconds : DURATION_INFINITY;
}

// --- the texture --------------------------------------------------------------------------------

// The texture file beside the list (or through the search paths), else the embedded image,
// kept in the texture cache under the texture's file name.
Texture* ParticleSystem::loadTexture(const ValueMap& d, const std::string& folder) const {
    const char* origin = mFileName.empty() ? "(dictionary)" : mFileName.c_str();
    auto text = [&](const char* key) {
        auto found = d.find(key);
        return found == d.end() ? std::string() : found->second.asString();
    };
    std::string name = text("textureFileName");
    TextureCache* cache = TextureCache::getInstance();
    FileService& files = FileService::getInstance();
    // Only the name is dropped, not the whole list, so an embedded image can still be used. The
    // cleared name also avoids a second log line about a texture not found.
    if (!name.empty() && !staysInside(name)) {
        log("particle file %s: texture name %s leaves its folder; not used", origin, name.c_str());
        name.clear();
    }
    if (!name.empty()) {
        // The list's own folder is tried before the search paths. With an empty folder both
        // lookups would be the same, so the first is skipped.
        if (!folder.empty() && files.isFileExist(folder + name))
            return cache->addImage(folder + name);
        if (files.isFileExist(name))
            return cache->addImage(name);
    }
    std::string data = text("textureImageData");
    if (data.empty()) {
        if (!name.empty())
            log("particle file %s: texture %s not found", origin, name.c_str());
        return nullptr;
    }
    std::string key = name.empty() ? std::string(origin) + "#image" : name;
    // Looked up before any decoding, so a picture already in the cache costs no base64 or inflate
    // work.
    if (Texture* held = cache->getTextureForKey(key))
        return held;
    // The text is undone in the reverse order of its making: base64 first, then the compression,
    // if there is any. An empty result skips decodeImage and is reported below like an image that
    // fails to decode.
    std::string bytes = inflated(decodeBase64(data.c_str()));
    Texture* texture =
        bytes.empty()
            ? nullptr
            : decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), key);
    if (texture == nullptr) {
        log("particle file %s: its embedded image is unreadable", origin);
        return nullptr;
    }
    cache->addTexture(texture, key);
    return texture;
}

void ParticleSystem::setTexture(Texture* texture) {
    // Setting the same texture again asks for no redraw. Null is accepted and makes draw skip the
    // particles.
    if (texture == mTexture.get())
        return;
    mTexture = texture;
    markSceneDirty();
}

// --- emitting -----------------------------------------------------------------------------------

void ParticleSystem::stopSystem() {
    mActive = false;
    mElapsed = mEmitter.duration;
    // Drops the part of an interval saved up so far, so a later start does not inherit it.
    mEmitCounter = 0;
}

void ParticleSystem::resetSystem() {
    mActive = true;
    mElapsed = 0;
    mEmitCounter = 0;
    // A redraw is needed only when there were particles on screen to take away.
    if (!mParticles.empty()) {
        mParticles.clear();
        markSceneDirty();
    }
}

// Where a new particle's place is measured from, as its position type has it.
Vec2 ParticleSystem::emitterPlace() const {
    switch (mPositionType) {
        case PositionType::FREE:
            return convertToWorldSpace(Vec2());
        case PositionType::RELATIVE:
            return getPosition();
        case PositionType::GROUPED:
            break;
    }
    return Vec2();
}

void ParticleSystem::addParticle() {
    const ParticleEmitter& e = mEmitter;
    // Spreads evenly around the value: 10 with a variance of 2 gives 8 to 12.
    auto spread = [](float value, float variance) { return value + variance * randomMinus1To1(); };
    Particle p;
    p.timeToLive = std::max(0.0f, spread(e.life, e.lifeVar));
    p.pos = Vec2(spread(0, e.posVar.x), spread(0, e.posVar.y));
    Color4F start{clamp01(spread(e.startColor.r, e.startColorVar.r)),
                  clamp01(spread(e.startColor.g, e.startColorVar.g)),
                  clamp01(spread(e.startColor.b, e.startColorVar.b)),
                  clamp01(spread(e.startColor.a, e.startColorVar.a))};
    Color4F end{clamp01(spread(e.endColor.r, e.endColorVar.r)),
                clamp01(spread(e.endColor.g, e.endColorVar.g)),
                clamp01(spread(e.endColor.b, e.endColorVar.b)),
                clamp01(spread(e.endColor.a, e.endColorVar.a))};
    // Changes per second; a particle born dead changes nothing.
    float perSecond = p.timeToLive > 0 ? 1 / p.timeToLive : 0;
    p.color = start;
    p.deltaColor = {(end.r - start.r) * perSecond, (end.g - start.g) * perSecond,
                    (end.b - start.b) * perSecond, (end.a - start.a) * perSecond};
    p.size = std::max(0.0f, spread(e.startSize, e.startSizeVar));
    // The marker is compared with the setting itself, before any variance. When it matches, the
    // end size is this particle's own random start size, so the size stays constant.
    float endSize =
        e.endSize == START_EQUALS_END ? p.size : std::max(0.0f, spread(e.endSize, e.endSizeVar));
    p.deltaSize = (endSize - p.size) * perSecond;
    p.rotation = spread(e.startSpin, e.startSpinVar);
    p.deltaRotation = (spread(e.endSpin, e.endSpinVar) - p.rotation) * perSecond;
    p.startPos = emitterPlace();
    float angle = spread(e.angle, e.angleVar) * DEGREES;
    if (e.mode == ParticleEmitter::Mode::GRAVITY) {
        float speed = spread(e.speed, e.speedVar);
        p.dir = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAccel = spread(e.radialAccel, e.radialAccelVar);
        p.tangentialAccel = spread(e.tangentialAccel, e.tangentialAccelVar);
        // atan2 gives an anticlockwise angle in radians while rotation is in clockwise degrees,
        // hence the minus and the division: flying straight up gives -90.
        if (e.rotationIsDir)
            p.rotation = -std::atan2(p.dir.y, p.dir.x) / DEGREES;
    } else {
        p.radius = spread(e.startRadius, e.startRadiusVar);
        float endRadius =
            e.endRadius == START_EQUALS_END ? p.radius : spread(e.endRadius, e.endRadiusVar);
        p.deltaRadius = (endRadius - p.radius) * perSecond;
        p.angle = angle;
        // Holds radians a second despite its name, to match angle: a setting of 90 is stored as
        // about 1.57. Converting it again in advance would slow the turning.
        p.degreesPerSecond = spread(e.rotatePerSecond, e.rotatePerSecondVar) * DEGREES;
    }
    mParticles.push_back(p);
}

// --- updating -----------------------------------------------------------------------------------

// Moves one particle on by dt; false once its life is over.
bool ParticleSystem::advance(Particle& p, float dt) const {
    p.timeToLive -= dt;
    // Written as a negation so that a NaN lifetime also ends the particle instead of keeping it
    // forever.
    if (!(p.timeToLive > 0))
        return false;
    if (mEmitter.mode == ParticleEmitter::Mode::GRAVITY) {
        Vec2 radial;
        float length = std::hypot(p.pos.x, p.pos.y);
        // A particle exactly on its birth centre has no outward direction; radial stays zero
        // there, which avoids dividing by zero, and only gravity acts on it.
        if (length > 0)
            radial = Vec2(p.pos.x / length, p.pos.y / length);
        // The outward unit vector turned a quarter anticlockwise: outward (1, 0) gives (0, 1). It
        // must be taken before radial is scaled on the next line, or the radial acceleration would
        // leak into it.
        Vec2 tangential(-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel);
        radial = Vec2(radial.x * p.radialAccel, radial.y * p.radialAccel);
        p.dir.x += (radial.x + tangential.x + mEmitter.gravity.x) * dt;
        p.dir.y += (radial.y + tangential.y + mEmitter.gravity.y) * dt;
        // Uses the velocity just updated, so this step's acceleration already moves the particle.
        p.pos.x += p.dir.x * dt;
        p.pos.y += p.dir.y * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        // The place is worked out afresh from angle and radius, replacing the random birth offset.
        // Both signs are negative, so angle 0 with radius 50 lies at (-50, 0), opposite to the
        // angle's direction.
        p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
    }
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    return true;
}

void ParticleSystem::update(float dt) {
    // Negative, NaN and infinite steps are ignored whole, as they would spoil the timers and every
    // particle's state. A step of 0 goes through.
    if (!(dt >= 0) || !std::isfinite(dt))
        return;
    if (mActive && mEmitter.emissionRate > 0) {
        float every = 1 / mEmitter.emissionRate;
        // Time spent full is not saved up, so a freed place does not set off a burst for all the
        // time waited.
        if (!isFull())
            mEmitCounter += dt;
        // Gives out one particle for each interval and keeps the rest for the next frame. At 10 a
        // second a step of 0.25 adds two and leaves about 0.05.
        while (!isFull() && mEmitCounter > every) {
            addParticle();
            mEmitCounter -= every;
        }
        mElapsed += dt;
        // Checked after emitting, so the step that crosses the end of the duration still emits for
        // its full length.
        if (mEmitter.duration != DURATION_INFINITY && mEmitter.duration < mElapsed)
            stopSystem();
    } else if (mActive) {
        mElapsed += dt;
        if (mEmitter.duration != DURATION_INFINITY && mEmitter.duration < mElapsed)
            stopSystem();
    }
    // Taken before the dead are removed: when the last particle dies in this step, one more redraw
    // is needed to clear it from the screen.
    bool hadParticles = !mParticles.empty();
    // The dead make room by taking the last particle's place.
    for (std::size_t i = 0; i < mParticles.size();) {
        // New particles are advanced in the same step they are added, so one born with no life is
        // gone before drawing. After a removal the index stays put, because the particle moved
        // into the gap has not been advanced yet. Removal therefore does not keep the order of
        // birth.
        if (advance(mParticles[i], dt)) {
            ++i;
        } else {
            mParticles[i] = mParticles.back();
            mParticles.pop_back();
        }
    }
    if (hadParticles || !mParticles.empty())
        markSceneDirty();
    // Only a stopped system qualifies, so one that is merely between particles stays in the scene.
    // Removal from the parent may release this object, so nothing after it should touch a member.
    if (!mActive && mParticles.empty() && mAutoRemoveOnFinish && getParent()) {
        unscheduleUpdate();
        removeFromParent();
    }
}

// --- drawing ------------------------------------------------------------------------------------

void ParticleSystem::fillSprites(std::vector<SpriteInstance>& out) const {
    // FREE and RELATIVE particles stay where they were born as the emitter moves on; GROUPED
    // ones move with it.
    bool grouped = mPositionType == PositionType::GROUPED;
    Vec2 now = emitterPlace();
    const Color3B tint = mDisplayedColor;
    const float fade = mDisplayedOpacity / 255.0f;
    // Rounded half up, as lround does for these products (0 to 255), without its library call:
    // every square's four channels are worked out each frame it is drawn.
    auto channel = [](float v, float by) {
        // Clamped here because the stepped colours can run slightly past 0 or 1. A full channel
        // with factor 255 gives 255, and 0.5 gives 127.5, which rounds to 128.
        float x = clamp01(v) * by;
        if (!(x > 0))
            return std::uint8_t(0);
        int whole = int(x);
        return std::uint8_t(whole + (x - float(whole) >= 0.5f ? 1 : 0));
    };
    out.resize(mParticles.size());
    for (std::size_t i = 0; i < mParticles.size(); ++i) {
        const Particle& p = mParticles[i];
        Vec2 at =
            grouped ? p.pos : Vec2(p.pos.x + p.startPos.x - now.x, p.pos.y + p.startPos.y - now.y);
        out[i] =
            SpriteInstance{at, p.size, p.rotation,
                           Color4B(channel(p.color.r, tint.r), channel(p.color.g, tint.g),
                                   channel(p.color.b, tint.b), channel(p.color.a, 255 * fade))};
    }
}

void ParticleSystem::draw(Renderer& renderer, const Mat4& transform) {
    if (!mTexture || mParticles.empty())
        return;
    // Fills a member instead of a local vector, so its memory is reused from frame to frame.
    fillSprites(mSprites);
    renderer.drawSprites(mTexture.get(), mSprites.data(), mSprites.size(), transform,
                         mEmitter.blend);
}

}  // namespace engine
