// The timeline's factory: everything it makes is registered here, and destroyed by its destroy
// operation or with the timeline.
#include "engine/timeline/ZRTimeline.h"

#include "engine/api/ZREffectList.h"
#include "engine/api/ZRFontData.h"
#include "engine/modules/ZRModuleAccess.h"
#include "engine/modules/ZRModuleManager.h"
#include "engine/modules/ZRTransitionModule.h"
#include "engine/modules/ZRVideoEffectModule.h"
#include "engine/objects/ZRModuleEffect.h"
#include "engine/objects/ZRObject.h"
#include "engine/process/ZREngine.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>

// Builds and tears down the timeline's track lists, objects and effects. Each one made is handed
// to a registry in m_registries, which owns it, and objects and effects also get a handle through
// m_handles. The destroy operations refuse anything their registry does not hold. Objects and
// effects are destroyed with the renderer suspended and the render mutex held, so no frame being
// composed can still see them. buildObject fills in a new object according to its kind, and
// duplicateObject makes a copy by running createObject again and then copying the state that
// creation does not set.
ZRGuardedList* ZRTimeline::createList() {
    // Because of std::nothrow, a failed allocation gives a null pointer to the registry instead of
    // throwing.
    return m_registries.lists.add(std::unique_ptr<ZRGuardedList>(new (std::nothrow) ZRTrackList));
}

// take gives back ownership, and that pointer is dropped at the end of the statement, so the list
// is destroyed here. A null list is ignored.
void ZRTimeline::destroyList(ZRGuardedList* list) {
    if (list) m_registries.lists.take(list);
}

namespace {

// The match ignores case. A null text never matches, so a null kind passes over every branch of
// buildObject and the result is false.
bool is(const char* text, const char* name) {
    return text && qstricmp(text, name) == 0;
}
// Turns null into an empty string, so Qt conversions and setName are never given null.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

// "RGB( r , g , b )" without regard to case; each component clamped to 0..255, a missing one 0.
uint32_t parseColourText(const char* text) {
    // Built once and reused. match() also searches past the start of the text, so text before
    // "RGB" is allowed. Because \d{1,3} accepts values up to 999, the clamp below is needed.
    static const QRegularExpression pattern(
        QStringLiteral("RGB\\s*\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*\\)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(orEmpty(text)));
    // The top byte is always set. Components go to bit shifts 16, 8 and 0. For "rgb(300, 10, 2)"
    // the 300 becomes 255, giving 0xFF000000 + 0xFF0000 + 0x0A00 + 0x02 = 0xFFFF0A02. Text that
    // does not match gives 0xFF000000.
    uint32_t colour = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const int value = match.hasMatch() ? std::clamp(match.captured(i + 1).toInt(), 0, 255) : 0;
        colour += uint32_t(value) << (16 - 8 * i);
    }
    return colour;
}

} // namespace

// A relative media file name means a file in the base folder; the process's current folder is
// never changed to find it. A name is bytes, which need not be UTF-8: they pass through as
// Latin-1 characters, one each, so that none is lost on the way ("/" and "." alone count).
QByteArray ZRTimeline::mediaPath(const char* fileName) const {
    // A Latin-1 round trip maps each byte to one character and back, so names that are not UTF-8
    // are kept exactly.
    const QString name = QString::fromLatin1(orEmpty(fileName));
    // An empty name, an absolute name, or an empty base folder gives the name back unchanged.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || m_baseFolder.empty())
        return name.toLatin1();
    // No separator is added between the base folder and the name. cleanPath removes "." and ".."
    // and doubled slashes, so "/media/" + "clips/../a.avi" becomes "/media/a.avi".
    return QDir::cleanPath(QString::fromLatin1(m_baseFolder.c_str()) + name).toLatin1();
}

// Answers false for an unknown kind or a module that fails. createObject then throws the
// half-built object away, so a failed build registers nothing.
bool ZRTimeline::buildObject(ZRObject* object, const char* kind, const char* subclass,
                             const char* module, const char* options) {
    const double rate = m_frameRate;
    // Makes a position of the given number of frames at the timeline's rate. Defaults below use 30
    // frames.
    auto length = [rate](int frames) { return ZRPos(0, 0, 0, frames, rate); };
    // Generated sources, which have no media file, get a source length of 9 h 59 min 59 s.
    const ZRPos farEnd(9, 59, 59, 0, rate);

    // The colour text in subclass becomes both the colour and the object's name.
    if (is(kind, "Solid Color")) {
        object->setSolidColor(parseColourText(subclass));
        object->setHasVideo(true);
        object->setName(orEmpty(subclass));
        object->sourceLength()->assign(&farEnd);
        // The default duration is 5 minutes and 30 frames.
        const ZRPos fiveMinutes(0, 5, 0, 30, rate);
        object->duration()->assign(&fiveMinutes);
        return true;
    }
    if (is(kind, "Import") && is(subclass, "External Video Object")) {
        // The host hands its frame function through the options argument.
        object->setFrameSource(
            reinterpret_cast<ZRObject::FrameSource>(reinterpret_cast<uintptr_t>(options)));
        object->setHasVideo(true);
        object->setName("External Video Object");
        object->sourceLength()->assign(&farEnd);
        const ZRPos second = length(30);
        object->duration()->assign(&second);
        return true;
    }
    if (is(kind, "Import")) {
        const std::optional<QString> path =
            ZRModuleManager::modulePath("Import", subclass, nullptr);
        if (!path) return false;
        // access owns the opened source. It moves into the object only at the end, so any early
        // return closes it.
        auto access = std::make_unique<ZRModuleAccess>(this);
        // The file is resolved against the base folder by mediaPath, and the resolved path becomes
        // the name and source text.
        const QByteArray file = mediaPath(options);
        if (!access->open("Import", file.constData(), path->toUtf8().constData())) return false;
        // A length in seconds is the frames' count over their rate: 300 NTSC frames last
        // 10.01 s, which the timeline's 29.97 makes 299.9997 frames. The nearest count is the
        // source's own.
        const auto frames = [rate](double seconds) {
            // f > 0 is false for NaN, so NaN and lengths that are not positive give 0. The 2e9 cap
            // keeps the conversion inside int.
            const double f = seconds * rate;
            return f > 0 ? int(std::min(std::round(f), 2.0e9)) : 0;
        };
        const ZRPos played = length(frames(access->playLength()));
        const ZRPos source = length(frames(access->sourceLength()));
        object->duration()->assign(&played);
        object->sourceLength()->assign(&source);
        object->setHasVideo(access->sourceHasVideo());
        object->setHasAudio(access->sourceHasAudio());
        int sampleRate = 0, bits = 0, channels = 0;
        // Only set when the module reports audio settings. 16 bits and 2 channels give 4 bytes.
        // The division truncates first, so 12-bit stereo gives 1 * 2 = 2.
        if (access->audioSettings(&sampleRate, &bits, &channels))
            object->setBytesPerSampleFrame(bits / 8 * channels);
        object->setSourceVideoFormat(access->formatCode());
        object->setName(file.constData());
        object->setSourceText(file.constData());
        object->setMediaSource(std::move(access));
        return true;
    }
    // Unlike Import, the lookup for a transition also uses the module argument.
    if (is(kind, "Transition")) {
        const std::optional<QString> path = ZRModuleManager::modulePath(kind, subclass, module);
        if (!path) return false;
        auto binding = std::make_unique<ZRTransitionModule>();
        if (!binding->bind(*path)) return false;
        // The module's GUI texts follow the engine's language setting.
        binding->bindGUI(zrEngine().language);
        object->setName(binding->name().c_str());
        object->setSourceText(binding->description().c_str());
        object->setHasVideo(true);
        object->bindTransition(std::move(binding));
        object->sourceLength()->assign(&farEnd);
        const ZRPos second = length(30);
        object->duration()->assign(&second);
        return true;
    }
    if (is(kind, "2D-Text")) {
        ZRObject::Overlay overlay = object->overlay();
        // The overlay is copied, changed and written back, so its other fields keep their values.
        overlay.mode = 4;
        object->setOverlay(overlay);
        auto font = std::make_unique<ZRFontData>();
        font->size = 40;
        font->xResolution = font->yResolution = 120;
        font->safeFrameSize = 0.1f;
        // The text is read as UTF-8 here, while media names are read as Latin-1.
        font->text = QString::fromUtf8(orEmpty(options));
        // textLength counts UTF-16 code units, because that is what QString::size counts.
        font->textLength = int(font->text.size());
        object->setFontData(std::move(font));
        // Runs after the font data is in place, since the measuring reads it.
        object->remeasureText();
        object->setHasVideo(true);
        object->setName("2D-Text");
        const ZRPos halfHour(0, 30, 0, 0, rate);
        object->sourceLength()->assign(&halfHour);
        const ZRPos second = length(30);
        object->duration()->assign(&second);
        return true;
    }
    return false;
}

// createObject and duplicateObject both go through here. duplicateObject passes a frame-source
// pointer in options for external objects.
IZRObject* ZRTimeline::createObject(const char* kind, const char* subclass, const char* module,
                                    const char* options) {
    // The options of an external video object are a function pointer, not text.
    const bool external = is(kind, "Import") && is(subclass, "External Video Object");
    // The constructor stores options as the object's option bytes, so for an external object it
    // gets null instead of a pointer read as text.
    auto object =
        std::make_unique<ZRObject>(this, kind, subclass, module, external ? nullptr : options);
    // Called before the build, so a change is noted even when building fails.
    noteChange("Create Object");
    // On failure the unique_ptr destroys the object, and no registry or handle has seen it.
    if (!buildObject(object.get(), kind, subclass, module, options)) return nullptr;
    // The end and the mark out start at the duration. Start and mark in keep their values from
    // construction.
    object->endPos()->assign(object->duration());
    object->markOut()->assign(object->duration());
    ZRObject* made = object.get();
    // From here on the registry owns the object. made stays a plain pointer for the handle and the
    // user data.
    m_registries.objects.add(std::unique_ptr<IZRObject>(object.release()));
    m_handles.handleOf(static_cast<IZRObject*>(made));
    // The host's user data is made last, once the object is registered and has a handle.
    made->setUserValue(m_host.createUserData(made));
    return made;
}

IZRObject* ZRTimeline::duplicateObject(IZRObject* source) {
    auto* original = static_cast<ZRObject*>(source);
    // Only objects this timeline registered are copied. A pointer it does not hold gives null.
    if (!original || !registered(original)) return nullptr;
    const bool external = is(original->kind().c_str(), "Import") &&
                          is(original->subclass().c_str(), "External Video Object");
    // The frame-source pointer is sent through the char* options argument, the same way the host
    // sends it to createObject.
    const char* optionsArgument = external ? reinterpret_cast<const char*>(original->frameSource())
                                           : original->optionBytes().c_str();
    auto* copy =
        static_cast<ZRObject*>(createObject(original->kind().c_str(), original->subclass().c_str(),
                                            original->module().c_str(), optionsArgument));
    if (!copy) return nullptr;
    copy->setName(original->name());
    if (ZREffectList* effects = original->effectList()) {
        for (ZREffect* e = effects->first(); e; e = effects->next()) {
            auto* effect = static_cast<ZRModuleEffect*>(e);
            auto* twin = static_cast<ZRModuleEffect*>(createEffectOrStandIn(
                effect->kind().c_str(), effect->subclass().c_str(), effect->module().c_str()));
            if (!twin) continue;
            twin->setName(effect->name());
            twin->duration()->assign(effect->duration());
            copy->addEffect(twin);
        }
    }
    if (original->fontData()) {
        // The font data is copied in full, so editing the copy's text leaves the original's
        // unchanged.
        copy->setFontData(std::make_unique<ZRFontData>(*original->fontData()));
        copy->remeasureText();
    }
    // Only objects that carry an Original record have it copied, together with their video and
    // audio flags.
    if (const ZRObject::Original* standsInFor = original->original()) {
        copy->setOriginal(std::make_unique<ZRObject::Original>(*standsInFor));
        // A stand-in for a sound has no picture and plays silence: so does its copy.
        copy->setHasVideo(original->hasVideo());
        copy->setHasAudio(original->hasAudio());
    }
    // Marks and duration are copied last and replace the values createObject derived. The end
    // position keeps the one set at creation.
    copy->setOverlay(original->overlay());
    copy->markIn()->assign(original->markIn());
    copy->markOut()->assign(original->markOut());
    copy->duration()->assign(original->duration());
    return copy;
}

// duplicateObject and destroyObject use this to refuse pointers this timeline does not hold.
bool ZRTimeline::registered(IZRObject* object) {
    return m_registries.objects.contains(object);
}

// Waits for a render in progress: the renderer is held first, then the render lock is taken for
// the destruction (never the other way round: the renderer takes its state lock first).
void ZRTimeline::destroyObject(IZRObject* object) {
    // Checked before the renderer is suspended, so a pointer that is not registered costs nothing.
    if (!object || !registered(object)) return;
    suspendRenderer();
    // Called while the renderer is held but before the render lock.
    removeObject(object);
    // The host's release of the user value may destroy effects, which take the renderer's
    // state lock: done before the render lock, which comes after it.
    if (auto* own = dynamic_cast<ZRObject*>(object)) own->releaseUserData();
    {
        std::lock_guard renderLock(renderMutex());
        // The handle is unregistered and the object destroyed inside the render lock, so any
        // composer that takes the lock later no longer finds it.
        std::unique_ptr<IZRObject> owned = m_registries.objects.take(object);
        m_handles.unregister(object);
        owned.reset();
    }
    // Matches the suspendRenderer above. Each path that got past the registry check reaches it.
    resumeRenderer();
}

// Only a "Video Effect" binds a module. Any other kind is registered as a plain effect with no
// module. When a module is not found or does not bind, the unique_ptr destroys the effect and the
// result is null.
ZREffect* ZRTimeline::createEffect(const char* kind, const char* subclass, const char* module) {
    auto effect = std::make_unique<ZRModuleEffect>(kind, subclass, module);
    if (is(kind, "Video Effect")) {
        const std::optional<QString> path = ZRModuleManager::modulePath(kind, subclass, module);
        if (!path) return nullptr;
        auto binding = std::make_unique<ZRVideoEffectModule>();
        if (!binding->bind(*path)) return nullptr;
        binding->bindGUI(zrEngine().language);
        effect->setName(binding->name().c_str());
        effect->bindModule(std::move(binding));
        setVideoEffectLengths(*effect);
    }
    return registerEffect(std::move(effect));
}

ZREffect* ZRTimeline::createEffectOrStandIn(const char* kind, const char* subclass,
                                            const char* module, bool* standIn) {
    if (standIn) *standIn = false;
    if (ZREffect* made = createEffect(kind, subclass, module)) return made;
    if (!is(kind, "Video Effect")) return nullptr;
    auto effect = std::make_unique<ZRModuleEffect>(kind, subclass, module);
    effect->standIn();
    effect->setName(orEmpty(module));
    setVideoEffectLengths(*effect);
    if (standIn) *standIn = true;
    return registerEffect(std::move(effect));
}

void ZRTimeline::setVideoEffectLengths(ZRModuleEffect& effect) {
    const double rate = m_frameRate;
    ZRPos source(0, 0, 0, 0, rate);
    source.setMinutes(9);
    source.setSeconds(59);
    source.setFrames(59);
    effect.sourceLength()->assign(&source);
    const ZRPos second(0, 0, 0, 30, rate);
    effect.duration()->assign(&second);
}

ZREffect* ZRTimeline::registerEffect(std::unique_ptr<ZRModuleEffect> effect) {
    ZRModuleEffect* made = effect.get();
    // The handle is made before the registry takes ownership, which is the opposite order to
    // createObject.
    m_handles.handleOf(static_cast<ZREffect*>(made));
    m_registries.effects.add(std::unique_ptr<ZREffect>(effect.release()));
    return made;
}

// The effect leaves its object first, so no object keeps a pointer to it.
void ZRTimeline::destroyEffect(ZREffect* effect) {
    auto* own = static_cast<ZRModuleEffect*>(effect);
    // Containment is checked on the pointer, so an effect this timeline did not register is
    // ignored.
    if (!own || !m_registries.effects.contains(own)) return;
    suspendRenderer();
    // The effect is detached from its owner while the renderer is held, before it is destroyed.
    if (IZRObject* owner = own->owner()) owner->removeEffect(own);
    {
        std::lock_guard renderLock(renderMutex());
        // Same order as destroyObject: take the effect, unregister its handle, destroy it, all
        // under the render lock.
        std::unique_ptr<ZREffect> owned = m_registries.effects.take(effect);
        m_handles.unregister(effect);
        owned.reset();
    }
    resumeRenderer();
}
