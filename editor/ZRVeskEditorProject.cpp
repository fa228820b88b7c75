// Opening, saving and starting projects, and making objects from media files. A project file is a
// script that the engine runs; what it placed on tracks 1, 2 and 3 becomes the chain again. The
// file comes from outside: every record and link it brings is checked before the chain uses it.
#include "editor/ZRAppState.h"
#include "editor/ZRCallbacks.h"
#include "editor/ZRChainLinks.h"
#include "editor/ZRNotifier.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRThumbnailRenderer.h"
#include "editor/ZRVeskEditor.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "engine/api/ZREffectList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

using namespace chainlinks;

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("QApplication", text);
}

long frames(const IZRPos* pos) {
    return zrFrameOf(pos);
}

struct OutputFormat {
    int index;
    bool ntsc;
};

// DV (0) and DVD (3) are both 720 wide: DV has 48000 Hz sound, a DVD project any other rate.
OutputFormat outputFormatOf(int width, int height, int rate, double fps) {
    switch (width) {
    case 720:
        return {rate == 48000 ? 0 : 3, height != 576};
    case 352:
        return {1, height != 288};
    case 480:
        return {2, height != 576};
    default:
        return {4, fps != 25.0};
    }
}

// A start as the program shows times ("00:00:05.06"), from its frame count: a hand-written
// file may place a clip before the project's start, and the engine's text of such a position
// mixes signs in its fields ("-29:41:40.-20"). One before the start gets a minus.
QString startText(IZRObjectFactory* factory, const IZRPos* start) {
    const double frames = std::round(start->toFrames());
    ZRScopedPos shown(factory);
    shown->setFramerate(start->framerate());
    shown->setTotalFrames(int(std::min(std::fabs(frames), double(INT_MAX))));
    return (frames < 0 ? QStringLiteral("-") : QString()) + QString::fromUtf8(shown->toText());
}

// Where the file placed `object` as the file writes it, when the engine read it otherwise.
QString startAsWritten(IZRObject* object) {
    char* text = nullptr;
    auto* settings = dynamic_cast<IZRSettings*>(object);
    return settings && settings->getStringSetting("Start As Written", &text) && text
               ? QString::fromUtf8(text)
               : QString();
}

bool isTransition(IZRObject* object) {
    int direction = 0;
    auto* settings = dynamic_cast<IZRSettings*>(object);
    return settings && settings->getIntSetting("Transition Direction", &direction);
}

} // namespace

bool ZRVeskEditor::loadProject(const QString& path) {
    if (!m_timeline) return false;
    appState().clipLoadWarnings = 0;
    // The whole name in the file system's encoding, however long.
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // A name made of bytes that are no text in the system's encoding was decoded with
        // replacement characters (a file dialog does so): the file may well be there, but no
        // name the program can form reaches it.
        const bool undecodable = path.contains(QChar::ReplacementCharacter);
        ZRNotifier::current().critical(
            translated("Load error"),
            undecodable ? translated("The project's file name is not valid in the system's "
                                     "encoding and cannot be used. Rename the file and open it "
                                     "again.")
                        : translated("File not found"));
        return false;
    }
    newProject();
    (void)takeScriptOutput();
    bool ran = false;
    {
        EditScope quiet(*this, true);
        const auto run = [&] {
            // The file's format lines rewrite the positions the thumbnails' thread renders with.
            std::lock_guard hold(*m_thumbnails);
            try {
                ran = m_timeline->runScriptFile(name.constData(), false);
            } catch (...) {
                ran = false;
            }
        };
        if (m_projectRunGuard)
            m_projectRunGuard(run);
        else
            run();
        if (ran) {
            keepSoundTracksToSound();
            takeEngineEnd();
            rebuildChain();
            publishFormat();
        }
    }
    if (!ran) {
        // The second line names the file, and where it stopped and why when the engine said so.
        const QString where = takeScriptOutput();
        QString text = translated("An error occured during load process...") + QLatin1Char('\n') +
                       QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        if (!where.isEmpty()) text += QLatin1String(", ") + where;
        ZRNotifier::current().critical(translated("Load error"), text);
        newProject();
        discardLoadNotices();
        return false;
    }
    updateThumbnails(m_firstClip, m_lastClip);
    Q_EMIT projectLoaded();
    return true;
}

void ZRVeskEditor::rebuildChain() {
    // Clips in order of start, those of track 1 first where two start together: for what the
    // editor writes, the alternation A1, B1, A2, ...; for any other file, one chain of them all.
    std::vector<IZRObject*> clips = trackObjects(kClipTrackA, true);
    const std::vector<IZRObject*> bTrack = trackObjects(kClipTrackB, true);
    clips.insert(clips.end(), bTrack.begin(), bTrack.end());
    std::stable_sort(clips.begin(), clips.end(), [](IZRObject* a, IZRObject* b) {
        return zrFrameOf(a->startPos()) < zrFrameOf(b->startPos());
    });

    // Every object of track 2 carries a transition record, unattached until a clip claims it.
    const std::vector<IZRObject*> transitions = trackObjects(kTransitionTrack, true);
    std::vector<bool> claimed(transitions.size(), false);
    for (IZRObject* object : transitions) {
        ZRTransitionUserData* link = transition(object);
        if (!link) {
            link = new ZRTransitionUserData();
            replaceRecord(factory(), object, link);
        }
        link->number = -1;
        link->owner = nullptr;
    }
    const auto claim = [&](IZRObject* owner, size_t at) {
        ZRVideoUserData* record = clip(owner);
        IZRObject* link = transitions[at];
        claimed[at] = true;
        record->linkedObject = link;
        record->linkedPosition = factory()->createPos();
        record->linkedPosition->assign(link->duration());
        ZRTransitionUserData* linkRecord = transition(link);
        linkRecord->number = record->number;
        linkRecord->owner = owner;
    };

    IZRObject* before = nullptr;
    int index = 0;
    // Clips the file linked to no transition there (a file written without editor data, or
    // with a place that names none).
    std::vector<IZRObject*> unlinked;
    for (IZRObject* object : clips) {
        ZRVideoUserData* record = clip(object);
        if (!record) {
            record = new ZRVideoUserData();
            ZREffectList* effects = object->effectList();
            ZREffect* effect = effects ? effects->first() : nullptr;
            replaceRecord(factory(), object, record);
            record->effect = effect;
        }
        const int stored = record->pendingTransition;
        record->pendingTransition = 0;
        record->linkedObject = nullptr;
        factory()->destroyPos(record->linkedPosition);
        record->linkedPosition = nullptr;
        record->previous = before;
        record->next = nullptr;
        record->number = index++;
        if (ZRVideoUserData* beforeRecord = clip(before))
            beforeRecord->next = object;
        else
            m_firstClip = object;

        // The stored place counts only for a transition there that no clip claimed before.
        if (stored >= 1 && size_t(stored) <= transitions.size() && !claimed[size_t(stored - 1)] &&
            isTransition(transitions[size_t(stored - 1)]))
            claim(object, size_t(stored - 1));
        else
            unlinked.push_back(object);
        before = object;
    }
    m_lastClip = before;

    // Such a clip takes the transition that lies on its join with the next clip (spanning the
    // next clip's start) where the two clips overlap, as the engine placed it: a file written by
    // hand or by another program then keeps its placement where the editor can hold it, and its
    // transitions go with their clips where the chain must be laid anew. Over a join without an
    // overlap a transition has nothing to blend; claimed, it would pull the next clip back by
    // its length.
    std::vector<bool> onBareJoin(transitions.size(), false);
    for (IZRObject* object : unlinked) {
        IZRObject* following = next(object);
        if (!following) continue;
        const long join = frames(following->startPos());
        const long overlap = frames(object->endPos()) + 1 - join;
        for (size_t at = 0; at < transitions.size(); ++at) {
            IZRObject* candidate = transitions[at];
            if (claimed[at] || !isTransition(candidate) || frames(candidate->startPos()) > join ||
                frames(candidate->endPos()) < join)
                continue;
            if (overlap <= 0) {
                onBareJoin[at] = true;
                continue;
            }
            claim(object, at);
            // The transition fits the overlap: the chain's relayout then trims it there and
            // leaves the clips where the engine placed them.
            if (overlap < frames(candidate->duration()))
                clip(object)->linkedPosition->setTotalFrames(int(overlap));
            break;
        }
    }
    forgetCursor();
    const bool holds = !m_firstClip || placementHolds();
    if (!holds) {
        // Where the file placed each clip, to tell the user of those the chain moves, and the
        // transition each leads into the next clip with: laid anew, a clip may end the chain
        // (one whose start the file gives as no time code sorts last) or leave its transition
        // no room, and the relayout leaves that transition out.
        std::vector<std::pair<IZRObject*, QString>> placed;
        std::vector<std::pair<IZRObject*, QString>> linked;
        for (IZRObject* object = m_firstClip; object; object = next(object)) {
            placed.emplace_back(object, startText(factory(), object->startPos()));
            if (IZRObject* link = clip(object)->linkedObject)
                linked.emplace_back(object, QString::fromUtf8(link->name()) + QLatin1String(" (") +
                                                startText(factory(), link->startPos()) +
                                                QLatin1Char(')'));
        }
        relayoutFrom(m_firstClip);
        for (const auto& [object, named] : linked)
            if (!clip(object)->linkedObject)
                postLoadNotice(ZRLoadFailedEvent::What::LostTransition, named);
        for (const auto& [object, was] : placed) {
            const QString now = startText(factory(), object->startPos());
            if (now == was) continue;
            const QString name = QString::fromUtf8(object->name());
            const QString written = startAsWritten(object);
            postLoadNotice(
                ZRLoadFailedEvent::What::MovedClip,
                (name.isEmpty() ? QString() : name + QLatin1Char(' ')) +
                    translated("moved from %1 to %2").arg(written.isEmpty() ? was : written, now));
        }
    }
    // A transition no join claimed would stay over a place its clips left when the chain moved;
    // one on a join without an overlap blends nothing wherever the clips lie.
    for (size_t at = 0; at < transitions.size(); ++at) {
        if (claimed[at] || !isTransition(transitions[at]) || (holds && !onBareJoin[at])) continue;
        IZRObject* stray = transitions[at];
        postLoadNotice(ZRLoadFailedEvent::What::StrayTransition,
                       QString::fromUtf8(stray->name()) + QLatin1String(" (") +
                           startText(factory(), stray->startPos()) + QLatin1Char(')'));
        destroyObject(stray);
    }
}

bool ZRVeskEditor::placementHolds() {
    IZRObject* before = nullptr;
    long incoming = 0;
    for (IZRObject* object = m_firstClip; object; before = object, object = next(object)) {
        const int track = object->trackNumber(true);
        if (!before) {
            // A start before 0 counts as frame 0 but is none: the clip is laid at 0.
            if (track != kClipTrackA || frames(object->startPos()) != 0 ||
                object->startPos()->toFrames() < 0)
                return false;
            continue;
        }
        if (track == before->trackNumber(true)) return false;
        ZRVideoUserData* beforeRecord = clip(before);
        long start = frames(before->endPos()) + 1;
        long length = 0;
        if (IZRObject* link = beforeRecord->linkedObject) {
            length = frames(beforeRecord->linkedPosition);
            int direction = -1;
            dynamic_cast<IZRSettings*>(link)->getIntSetting("Transition Direction", &direction);
            if (length <= 0 || length > frames(before->duration()) - incoming ||
                length > frames(object->duration()))
                return false;
            start -= length;
            if (link->trackNumber(true) != kTransitionTrack || frames(link->startPos()) != start ||
                frames(link->markOut()) != length ||
                direction != (before->trackNumber(true) == kClipTrackA ? 0 : 1))
                return false;
        }
        if (frames(object->startPos()) != start) return false;
        incoming = length;
    }
    return !clip(m_lastClip)->linkedObject;
}

// The editor's sound tracks hold sound: a picture on their video side is shown by no view and
// covers the clips in the player. The editor's own data turns it off before the object is
// placed (as the tracks' drop does); a file without that data gets the same here. An object
// that can have no sound (a colour, a still) keeps its picture, as there.
void ZRVeskEditor::keepSoundTracksToSound() {
    for (const int track : {kEndAudioTrack, kFreeAudioTrack, kFreeAudioTrack + 1}) {
        for (IZRObject* object : trackObjects(track, true)) {
            auto* settings = dynamic_cast<IZRSettings*>(object);
            // A stand-in for a missing file accepts sound and plays silence.
            if (!settings || !settings->setIntSetting("Enable Audio", 1)) continue;
            settings->setIntSetting("Enable Video", 0);
            const ZRScopedPos start(factory(), object->startPos());
            m_timeline->insertObject(track, start.get(), object);
        }
    }
}

void ZRVeskEditor::publishFormat() {
    IZRSettings* settings = m_timeline->settings();
    int width = 0, height = 0, rate = 0, bits = 0, channels = 0;
    double fps = 0.0;
    settings->getIntPairSetting("Video Dimensions", &width, &height);
    settings->getDoubleSetting("Framerate", &fps);
    settings->getIntTripleSetting("Audio Settings", &rate, &bits, &channels);
    const OutputFormat format = outputFormatOf(width, height, rate, fps);
    settings->setIntSetting("Force Background Rendering Video Format", format.index == 0 ? 1 : 0);
    ZRAppState& state = appState();
    std::lock_guard lock(state.lock);
    state.frameWidth = width;
    state.frameHeight = height;
    state.frameRate = fps;
    state.formatIndex = format.index;
    state.ntsc = format.ntsc;
}

bool ZRVeskEditor::saveProject(const QString& path) {
    if (!m_timeline || path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    // The engine asks for each object's editor data while it holds a track's lock: the
    // transitions' places are read before.
    editordata::SaveScope places(m_timeline);
    return m_timeline->saveProject(name.constData());
}

void ZRVeskEditor::newProject() {
    if (!m_timeline) return;
    Q_EMIT allObjectsToBeDeleted();
    m_timeline->clear();
    m_lastClip = m_firstClip = nullptr;
    forgetCursor();
    m_endPosition->setTotalFrames(0);
}

IZRObject* ZRVeskEditor::importFile(const QString& path) {
    if (!m_timeline) return nullptr;
    const QFileInfo info(path);
    if (!info.isFile()) return nullptr;
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(info.absoluteFilePath()));
    const QByteArray module = m_timeline->suggestImportModule(name.constData());
    return factory()->createObject("Import", module.constData(), nullptr, name.constData());
}
