/*
 * Owns one graph and at most one active path per build, and routes every capture and playback
 * request to that path or to the graph's writer nodes. `buildGraph` stores the widgets and signal
 * links and creates the graph. `buildPath` then checks the names, makes a path with the maker
 * registered for the kind, configures and connects it, and starts its streams and graph state as
 * the kind needs. Made paths are owned by the slots indexed through `kSlotKinds`, and
 * `m_activePath` and `m_activeDevicePath` only point into them. Graph notifications arrive through
 * the video widget's `winEventOccured` signal and end in `graphStopped`. `buildPath` does nothing
 * until `teardownPath` clears the active path.
 */
#include "capture/ZRGraphFactory.h"

#include "capture/ZRGraphBase.h"
#include "capture/ZRVideoWidget.h"
#include "platform/graph/ZRDumpNode.h"
#include "platform/graph/ZRSceneSplitWriterNode.h"
#include "platform/v4l2/ZRAviCaptureSinkNode.h"
#include "platform/v4l2/ZRMvlWriterNode.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>
#include <map>
#include <vector>

// With `QtWarningMsg` as the default threshold, the `qCDebug` messages below stay silent unless
// the category is enabled.
Q_LOGGING_CATEGORY(lcFactory, "clipstead.capture.factory", QtWarningMsg)

namespace {

// A function-local static shared by every factory: it is built on first use, so makers can be
// registered from other files' static initialisers without depending on initialisation order.
std::map<long, ZRPathMaker>& makers() {
    static std::map<long, ZRPathMaker> table;
    return table;
}

// Kinds whose path owns a capture device and answers property and format questions, in the
// order they are asked.
constexpr long kPropertyKinds[] = {0x201, 0x251, 0x081, 0x011, 0x021};

} // namespace

// Connects to the widget given here; `buildGraph` may later hand over another one and reconnect.
ZRGraphFactory::ZRGraphFactory(ZRVideoWidget* videoWidget, QObject* parent)
    : QObject(parent), m_videoWidget(videoWidget) {
    setObjectName(QStringLiteral("dshow graph factory"));
    connectWinEvent();
}

// `teardownPath` runs first so the graph is set to state 0 and the active path is torn down.
// `destroyGraph` then frees the remaining slots and the graph itself.
ZRGraphFactory::~ZRGraphFactory() {
    // A path left running would go on writing through a graph nobody owns.
    teardownPath();
    destroyGraph();
}

// Replaces or removes the maker for `kind` and returns the one it held. For example, registering A
// and then B for 0x011 returns B's predecessor A; registering an empty maker then returns B and
// leaves no entry.
ZRPathMaker ZRGraphFactory::registerPathMaker(long kind, ZRPathMaker maker) {
    auto& table = makers();
    ZRPathMaker before;
    if (auto it = table.find(kind); it != table.end()) {
        before = std::move(it->second);
        table.erase(it);
    }
    if (maker) table[kind] = std::move(maker);
    return before;
}

bool ZRGraphFactory::hasPathMaker(long kind) {
    return makers().count(kind) != 0;
}

// For these kinds `buildPath` requires both a device name and an output file.
bool ZRGraphFactory::isCaptureKind(long kind) {
    switch (kind) {
    case 0x001:
    case 0x011:
    case 0x021:
    case 0x081:
    case 0x201:
    case 0x251:
        return true;
    default:
        return false;
    }
}

// For these kinds `buildPath` requires a device name and an existing regular input file, except
// `WDMPlayback` with no input file.
bool ZRGraphFactory::isPlaybackKind(long kind) {
    switch (kind) {
    case 0x002:
    case 0x022:
    case 0x202:
    case 0x252:
        return true;
    default:
        return false;
    }
}

// Returns the index of `kind` in `kSlotKinds`, or -1 when the kind has no slot; the search is
// linear.
int ZRGraphFactory::slotOf(long kind) const {
    for (size_t i = 0; i < kSlotKinds.size(); ++i)
        if (kSlotKinds[i] == kind) return int(i);
    return -1;
}

// Returns null both for a kind without a slot and for an empty slot.
ZRFilterPathBase* ZRGraphFactory::pathOfKind(long kind) const {
    const int slot = slotOf(kind);
    return slot < 0 ? nullptr : m_slots[size_t(slot)].get();
}

// Returns null for a path that does not implement `IZRFactoryPath`, so every caller reads null as
// "not supported". The `const_cast` is needed because the interface methods are non-const.
IZRFactoryPath* ZRGraphFactory::factoryPath(const ZRFilterPathBase* path) const {
    return path ? dynamic_cast<IZRFactoryPath*>(const_cast<ZRFilterPathBase*>(path)) : nullptr;
}

IZRFactoryPath* ZRGraphFactory::pathOps(long kind) const {
    return factoryPath(pathOfKind(kind));
}

// The first kind in `kPropertyKinds` whose slot holds a path wins. If that path lacks the
// interface, the result is null; later kinds are not tried.
IZRFactoryPath* ZRGraphFactory::propertyPath() const {
    for (long kind : kPropertyKinds)
        if (ZRFilterPathBase* path = pathOfKind(kind)) return factoryPath(path);
    return nullptr;
}

// Disconnecting a default, never-made connection does nothing, so this is also correct on the
// first call.
void ZRGraphFactory::connectWinEvent() {
    // One connection at a time: the widget may be handed over again by `buildGraph`.
    QObject::disconnect(m_winEventConnection);
    if (m_videoWidget)
        m_winEventConnection = connect(m_videoWidget.data(), &ZRVideoWidget::winEventOccured, this,
                                       &ZRGraphFactory::myWinEvent);
}

// Takes effect only when no graph exists; a later call logs and keeps the old widgets and links.
// The stored links reach the path later, in `configureAndBuildPath`.
void ZRGraphFactory::buildGraph(QWidget* mainWidget, ZRVideoWidget* videoWidget,
                                const ZRSignalLink& stateSignal, const ZRSignalLink& stateSlot,
                                const ZRSignalLink& timecodeSlot) {
    if (m_graph) {
        qCDebug(lcFactory) << "buildGraph: a graph exists";
        return;
    }
    m_mainWidget = mainWidget;
    m_videoWidget = videoWidget;
    connectWinEvent();
    m_stateSignal = stateSignal;
    m_stateSlot = stateSlot;
    m_timecodeSlot = timecodeSlot;
    createGraph();
}

// A fresh graph starts with empty slots and no active path, so paths made for an earlier graph
// cannot survive into this one.
void ZRGraphFactory::createGraph() {
    if (m_graph) return;
    m_graph = std::make_unique<ZRGraphBase>();
    m_graph->setOwnerWindow(m_videoWidget.data());
    m_graph->buildGraph();
    for (auto& slot : m_slots)
        slot.reset();
    m_activePath = nullptr;
    m_activeDevicePath = nullptr;
}

// Empty arguments keep the previously stored names, so a repeated build can pass only what
// changed.
void ZRGraphFactory::buildPath(long kind, const QString& deviceName, const QString& inputFile,
                               const QString& outputFile) {
    if (m_activePath) {
        qCDebug(lcFactory) << "buildPath: a path exists";
        return;
    }
    m_kind = kind;
    if (!deviceName.isEmpty()) m_deviceName = deviceName;
    if (!inputFile.isEmpty()) m_inputFile = inputFile;
    if (!outputFile.isEmpty()) m_outputFile = outputFile;

    // Each early return below leaves `m_kind` set to the new kind with no path made.
    if (isCaptureKind(kind)) {
        if (m_deviceName.isEmpty() || m_outputFile.isEmpty()) return;
    } else if (isPlaybackKind(kind)) {
        // A DV camera without a file to play still has its transport and time code.
        const bool transportOnly = kind == WDMPlayback && m_inputFile.isEmpty();
        // The input file must exist as a regular file; a directory or a missing path stops the
        // build.
        if (m_deviceName.isEmpty() ||
            (!transportOnly && (m_inputFile.isEmpty() || !QFileInfo(m_inputFile).isFile())))
            return;
    } else {
        return;
    }

    // Without a graph or a maker no path is made; the start below then only keeps the
    // stream pair.
    const int slot = slotOf(kind);
    // The slot owns the path, and `m_activePath` is only a view of it. Every kind except the two
    // DV kinds also counts as a device path, which selects the configuration branch and the
    // device-lost check.
    auto maker = makers().find(kind);
    if (m_graph && slot >= 0 && maker != makers().end()) {
        if (std::unique_ptr<ZRFilterPathBase> path = maker->second(m_graph.get())) {
            m_activePath = path.get();
            if (kind != WDMCapture && kind != WDMPlayback) m_activeDevicePath = path.get();
            m_slots[size_t(slot)] = std::move(path);
        }
    }

    // With no path made, `configureAndBuildPath` returns `kZRGraphOk`, so this test passes and the
    // start below only records the stream flags.
    if (!zrGraphSucceeded(configureAndBuildPath())) {
        // A path whose build failed (its device gone, a stream it cannot have) would leave a
        // graph that shows and records nothing: it goes, so the page can say so.
        qCDebug(lcFactory) << "buildPath: the path could not be built";
        teardownPath();
        // `teardownPath` resets `m_kind` to `NoKind`; the kind is restored so later calls still
        // see what was asked for.
        m_kind = kind;
        return;
    }

    // In the first group the graph goes to state 1, the streams switch with capture off and
    // preview on, and the graph then goes to state 2. The second group switches the streams before
    // setting state 2. Every other kind switches both streams on and leaves the graph state as it
    // is.
    switch (kind) {
    case WDMCapture:
    case Kestrel200Capture:
    case Kestrel250Capture:
        setGraphState(1);
        runActivePath(0, 1);
        setGraphState(2);
        break;
    case Wren80Capture:
    case WDMCap:
    case CirrusCapture:
        runActivePath(0, 1);
        setGraphState(2);
        break;
    default:
        runActivePath(1, 1);
        break;
    }
}

// Uses one of three setting sets. A device path gets every stored name and setting. `WDMCapture`
// gets its links before `connectInternal` builds it. Any other kind gets its input file and links.
// The result of `connectInternal` decides whether `buildPath` keeps the path.
ZRGraphResult ZRGraphFactory::configureAndBuildPath() {
    ZRFilterPathBase* path = m_activePath;
    if (!path) return kZRGraphOk;
    IZRFactoryPath* ops = factoryPath(path);
    if (m_activeDevicePath) {
        path->setVideoWidget(m_videoWidget.data());
        path->setDeviceName(m_deviceName);
        path->setAudioDeviceName(m_audioDeviceName);
        path->setVideoEncoderName(m_videoEncoderName);
        path->setFourthName(m_fourthName);
        path->setInputFile(m_inputFile);
        path->setOutputFile(m_outputFile);
        path->setSplitLimit(m_splitLimit);
        path->setSecondPathFlag(m_secondPath);
        path->setCaptureSettings(m_settings.data(), int(m_settings.size()));
    } else if (m_kind == WDMCapture) {
        path->setDeviceName(m_deviceName);
        if (ops) ops->setSignalLinks(m_stateSignal, m_stateSlot, m_timecodeSlot);
        path->setVideoWidget(m_videoWidget.data());
        path->setOutputFile(m_outputFile);
        path->setSplitLimit(m_splitLimit);
        path->setSecondPathFlag(m_secondPath);
    } else {
        path->setInputFile(m_inputFile);
        path->setVideoWidget(m_videoWidget.data());
        path->setDeviceName(m_deviceName);
        if (ops) ops->setSignalLinks(m_stateSignal, m_stateSlot, m_timecodeSlot);
    }
    return path->connectInternal();
}

// Renames only when every file sink in the graph is a scene-split writer; any other sink returns
// false before any name changes. If a writer refuses the name, the loop stops with false, and
// writers already renamed keep the new name while `m_outputFile` stays as it was.
bool ZRGraphFactory::renameCapture(const QString& outputFile) {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph || !m_activePath || outputFile.isEmpty() || !isCaptureKind(m_kind)) return false;
    std::vector<ZRSceneSplitWriterNode*> writers;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        if (!node || !node->as<IZRFileSink>()) continue;
        auto* dv = node->as<ZRSceneSplitWriterNode>();
        if (!dv) return false;
        writers.push_back(dv);
    }
    if (writers.empty()) return false;
    // `QFile::encodeName` gives the name in the local 8-bit file-name encoding that the writers
    // take.
    const std::string path = QFile::encodeName(outputFile).toStdString();
    for (ZRSceneSplitWriterNode* writer : writers)
        if (!zrGraphSucceeded(writer->setFileName(path))) return false;
    m_outputFile = outputFile;
    m_activePath->setOutputFile(outputFile);
    return true;
}

// -2 keeps the stored flag. For example, `runActivePath(1, -2)` after `(0, 1)` calls `runPath(1,
// 1)`. The flags are stored even without a graph or path, so a path connected later can use them.
bool ZRGraphFactory::runActivePath(long capture, long preview) {
    if (capture != -2) m_captureFlag = capture;
    if (preview != -2) m_previewFlag = preview;
    if (!m_graph || !m_activePath) return false;
    // These two kinds report success without switching any stream.
    if (m_kind == Kestrel250Playback || m_kind == CirrusPlayback) return true;
    IZRFactoryPath* ops = factoryPath(m_activePath);
    return ops && ops->runPath(m_captureFlag, m_previewFlag);
}

void ZRGraphFactory::setGraphState(long state) {
    // Only states 0 to 2 are forwarded; any other value is ignored.
    if (m_graph && state >= 0 && state <= 2) m_graph->setGraphState(state);
}

std::optional<long> ZRGraphFactory::graphState() {
    if (!m_graph) return std::nullopt;
    long state = -1;
    m_graph->graphState(&state);
    // Returns -1 if `graphState` leaves the value unwritten.
    return state;
}

// The graph is set to state 0 before anything is torn down. Only the slot of `m_kind` is freed;
// the slots of other kinds keep their paths.
void ZRGraphFactory::teardownPath() {
    setGraphState(0);
    if (m_activePath) m_activePath->teardown();
    const int slot = slotOf(m_kind);
    if (slot < 0) return;
    // Each kind's destroy step tests its own slot, whichever path is active.
    if (auto& path = m_slots[size_t(slot)]) {
        path->teardown();
        if (m_activePath == path.get()) m_activePath = nullptr;
        if (m_activeDevicePath == path.get()) m_activeDevicePath = nullptr;
        path.reset();
    }
    m_activePath = nullptr;
    m_activeDevicePath = nullptr;
    m_kind = NoKind;
}

// Tears down only the active path, frees every slot, and then destroys and releases the graph.
void ZRGraphFactory::destroyGraph() {
    if (!m_graph) return;
    if (m_activePath) m_activePath->teardown();
    m_activePath = nullptr;
    m_activeDevicePath = nullptr;
    for (auto& slot : m_slots)
        slot.reset();
    m_graph->destroyGraph();
    m_graph.reset();
}

bool ZRGraphFactory::getAVProp(long code, ZRAVProp* out) {
    // `out` is reset even when no path answers, so the caller never reads a stale value.
    if (out) *out = ZRAVProp();
    IZRFactoryPath* ops = propertyPath();
    return ops && out && ops->getAVProp(code, out);
}

bool ZRGraphFactory::setAVProp(long code, long value) {
    IZRFactoryPath* ops = propertyPath();
    return ops && ops->setAVProp(code, value);
}

bool ZRGraphFactory::setAVPropName(long code, const QString& name) {
    IZRFactoryPath* ops = propertyPath();
    return ops && ops->setAVPropName(code, name);
}

bool ZRGraphFactory::videoSize(int width, int height) {
    // Video and audio format requests go only to the `WDMCap` kind's path, whichever path is
    // active.
    IZRFactoryPath* ops = pathOps(WDMCap);
    return ops && ops->videoSize(width, height);
}

bool ZRGraphFactory::audioFormat(int sampleRate, int channels, int sampleSize) {
    IZRFactoryPath* ops = pathOps(WDMCap);
    return ops && ops->audioFormat(sampleRate, channels, sampleSize);
}

std::optional<ZRVideoResolutions> ZRGraphFactory::videoSizeList() {
    IZRFactoryPath* ops = pathOps(WDMCap);
    return ops ? ops->videoSizeList() : std::nullopt;
}

std::optional<ZRAudioResolutions> ZRGraphFactory::audioFormatList() {
    IZRFactoryPath* ops = pathOps(WDMCap);
    return ops ? ops->audioFormatList() : std::nullopt;
}

std::optional<long> ZRGraphFactory::dvVideoFormat() const {
    // Reads the DV format from the `WDMCapture` slot, even when another kind's path is active.
    IZRFactoryPath* ops = pathOps(WDMCapture);
    return ops ? ops->dvVideoFormat() : std::nullopt;
}

bool ZRGraphFactory::frameCounts(long* captured, long* dropped) const {
    // Frame counts and the stop reason come from the active path only.
    IZRFactoryPath* ops = factoryPath(m_activePath);
    return ops && captured && dropped && ops->frameCounts(captured, dropped);
}

int ZRGraphFactory::writerStopReason() const {
    IZRFactoryPath* ops = factoryPath(m_activePath);
    return ops ? ops->writerStopReason() : 0;
}

// Returns the first result found, in the graph's node order, from any of the four writer types.
// Nodes of other types, or with no result yet, are skipped.
std::optional<QString> ZRGraphFactory::capturedFile() const {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return std::nullopt;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        if (!node) continue;
        std::optional<std::string> written;
        if (auto* dv = node->as<ZRSceneSplitWriterNode>())
            written = dv->result();
        else if (auto* mvl = node->as<ZRMvlWriterNode>())
            written = mvl->result();
        else if (auto* dump = node->as<ZRDumpNode>())
            written = dump->writtenPath();
        else if (auto* avi = node->as<ZRAviCaptureSinkNode>())
            written = avi->writtenPath();
        if (written) return QString::fromStdString(*written);
    }
    return std::nullopt;
}

// Collects every result after the first of each MVL writer, in node order.
QStringList ZRGraphFactory::furtherCapturedFiles() const {
    QStringList files;
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return files;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        if (auto* mvl = node ? node->as<ZRMvlWriterNode>() : nullptr) {
            const std::vector<std::string> results = mvl->results();
            for (size_t i = 1; i < results.size(); ++i)
                files << QFile::decodeName(results[i].c_str());
        }
    }
    return files;
}

// Returns the first non-empty unfinished path, or an empty string.
QString ZRGraphFactory::unfinishedCapture() const {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return {};
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        auto* writer = node ? node->as<IZRUnfinishedCapture>() : nullptr;
        if (!writer) continue;
        if (const std::string left = writer->unfinishedPath(); !left.empty())
            return QFile::decodeName(left.c_str());
    }
    return {};
}

// Scans in the same order as `unfinishedCapture`, so it describes the same writer that method
// reports.
bool ZRGraphFactory::unfinishedCaptureIsWhole() const {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return false;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        auto* writer = node ? node->as<IZRUnfinishedCapture>() : nullptr;
        if (writer && !writer->unfinishedPath().empty()) return writer->unfinishedIsWhole();
    }
    return false;
}

// Gathers the records of every writer that keeps them, in node order.
std::vector<platform::RecordingRecord> ZRGraphFactory::captureRecords() const {
    std::vector<platform::RecordingRecord> records;
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return records;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        if (auto* writer = node ? node->as<IZRUnfinishedCapture>() : nullptr)
            for (platform::RecordingRecord& record : writer->records())
                records.push_back(std::move(record));
    }
    return records;
}

// Returns the first non-empty message; the AVI sink's message is built here from its system error
// number.
QString ZRGraphFactory::writerError() const {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return {};
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        std::string error;
        if (auto* dv = node ? node->as<ZRSceneSplitWriterNode>() : nullptr) {
            error = dv->error();
        } else if (auto* mvl = node ? node->as<ZRMvlWriterNode>() : nullptr) {
            error = mvl->lastError();
        } else if (auto* avi = node ? node->as<ZRAviCaptureSinkNode>() : nullptr) {
            // The card's writer keeps the system's error number only.
            if (const int number = platform::systemError(avi->writeError()))
                error = "cannot write " + avi->fileName() + ": " + std::strerror(number);
        }
        if (!error.empty()) return QFile::decodeName(error.c_str());
    }
    return {};
}

// Mirrors `writerError` and returns the first non-zero number in node order.
int ZRGraphFactory::writerErrorNumber() const {
    ZRGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (!graph) return 0;
    for (ZRGraph::NodeId id : graph->nodeIds()) {
        ZRGraphNode* node = graph->node(id);
        int number = 0;
        if (auto* dv = node ? node->as<ZRSceneSplitWriterNode>() : nullptr)
            number = dv->errorNumber();
        else if (auto* mvl = node ? node->as<ZRMvlWriterNode>() : nullptr)
            number = mvl->lastErrorNumber();
        else if (auto* avi = node ? node->as<ZRAviCaptureSinkNode>() : nullptr)
            number = platform::systemError(avi->writeError());
        if (number != 0) return number;
    }
    return 0;
}

// The path's own resize is tried first. A path with a renderer falls back to its video rectangles;
// any other path fails.
bool ZRGraphFactory::resizePreview(int width, int height) {
    if (!m_activePath) return false;
    if (IZRFactoryPath* ops = factoryPath(m_activePath); ops && ops->resizePreview(width, height))
        return true;
    if (m_activePath->videoRenderer()) {
        m_activePath->setVideoRects(0, 0, width, height);
        return true;
    }
    qCDebug(lcFactory) << "unknown capture filter path";
    return false;
}

void ZRGraphFactory::setCamState(long request, long value) {
    // Sends the request without a callback, so its answer is not reported.
    sendCamState(request, value, {});
}

// Only the two DV kinds with a graph and an active path take camera requests. Any other case calls
// the callback with false at once, so a caller with a callback always gets an answer.
void ZRGraphFactory::sendCamState(long request, long value, std::function<void(bool)> answered) {
    IZRFactoryPath* ops = m_graph && m_activePath && (m_kind == WDMCapture || m_kind == WDMPlayback)
                              ? factoryPath(m_activePath)
                              : nullptr;
    if (ops)
        ops->sendCamState(request, value, std::move(answered));
    else if (answered)
        answered(false);
}

const VidCapDevInfoList* ZRGraphFactory::getVidCapDevInfoList(int32_t familyMask,
                                                              int32_t modelMask) {
    // The list is rebuilt on each call, and an empty list is dropped so the call returns null. The
    // pointer stays valid until the next call or the factory's destruction, and the display-name
    // builders read the stored list.
    m_videoDevices =
        std::make_unique<VidCapDevInfoList>(gGetVidCapDevInfoList(familyMask, modelMask));
    if (m_videoDevices->empty()) {
        m_videoDevices.reset();
        qCDebug(lcFactory) << "PTR: getVidCapDevInfoList() -> NULL";
    }
    return m_videoDevices.get();
}

const AudCapDevInfoList* ZRGraphFactory::getAudCapDevInfoList(int32_t flags, int32_t modelMask) {
    m_audioDevices = std::make_unique<AudCapDevInfoList>(gGetAudCapDevInfoList(flags, modelMask));
    if (m_audioDevices->empty()) {
        m_audioDevices.reset();
        qCDebug(lcFactory) << "PTR: getAudCapDevInfoList() -> NULL";
    }
    return m_audioDevices.get();
}

const VidEncInfoList* ZRGraphFactory::getVidEncInfoList(int32_t flags1, int32_t flags2) {
    m_encoders = std::make_unique<VidEncInfoList>(gGetVidEncInfoList(flags1, flags2));
    if (m_encoders->empty()) {
        m_encoders.reset();
        qCDebug(lcFactory) << "PTR: getVidEncInfoList() -> NULL";
    }
    return m_encoders.get();
}

std::unique_ptr<ZRDisplayNameDict> ZRGraphFactory::getIndex2VidCapDevDisplayNameDict() const {
    // Built from the list the last query stored; it gets null when that query found nothing.
    auto dict = gBuildIndex2VidCapDevDisplayNameDict(m_videoDevices.get());
    if (!dict) qCDebug(lcFactory) << "PTR: getIndex2VidCapDevDisplayNameDict() -> NULL";
    return dict;
}

std::unique_ptr<ZRDisplayNameDict> ZRGraphFactory::gGetIndex2AudCapDevDisplayNameDict() const {
    auto dict = gBuildIndex2AudCapDevDisplayNameDict(m_audioDevices.get());
    if (!dict) qCDebug(lcFactory) << "PTR: gGetIndex2AudCapDevDisplayNameDict() -> NULL";
    return dict;
}

std::unique_ptr<ZRDisplayNameDict> ZRGraphFactory::getIndex2VidEncDisplayNameDict() const {
    auto dict = gBuildIndex2VidEncDisplayNameDict(m_encoders.get());
    if (!dict) qCDebug(lcFactory) << "PTR: getIndex2VidEncDisplayNameDict() -> NULL";
    return dict;
}

void ZRGraphFactory::myWinEvent(bool* handled, QEvent* event) {
    // An event another handler already took is left alone. Only the graph-notify event type is
    // drained, and the event is then marked handled.
    if (handled && *handled) return;
    if (!event || event->type() != QEvent::Type(ZRGraphBase::kGraphNotify)) return;
    drainGraphEvents();
    if (handled) *handled = true;
}

// Drains the queue without waiting (timeout 0) until it is empty, and frees each event's
// parameters whatever its code. A completion or abort code stops the graph. A single
// `graphStopped` carries the last stop code. Returns 0 only when there is no graph.
int ZRGraphFactory::drainGraphEvents() {
    if (!m_graph || !m_graph->graph()) return 0;
    bool stopped = false;
    long stopCode = 0;
    long code = 0;
    intptr_t param1 = 0, param2 = 0;
    while (m_graph && m_graph->getEvent(&code, &param1, &param2, 0)) {
        qCDebug(lcFactory).noquote() << QStringLiteral("GRAPH NOTIFICATION: EC_%1")
                                            .arg(uint32_t(code), 8, 16, QChar(u'0'))
                                            .toUpper();
        if (code == kEventComplete || code == kEventUserAbort || code == kEventErrorAbort) {
            stopCode = code;
            stopped = true;
        } else if (code == kEventDeviceLost && param1 != 0) {
            ZRGraphBase::Filter ours = 0;
            if (IZRFactoryPath* ops = factoryPath(m_activePath)) ours = ops->deviceFilter();
            if (!ours && m_activeDevicePath) ours = m_activeDevicePath->captureDevice();
            // A lost device counts as ours when it matches the active path's device filter. When
            // that filter is unknown (0), any lost device stops the graph.
            if (!ours || ours == ZRGraphBase::Filter(param1)) {
                setGraphState(0);
                stopCode = code;
                stopped = true;
            }
        }
        m_graph->freeEventParams(code, param1, param2);
    }
    if (stopped) Q_EMIT graphStopped(stopCode);
    return 1;
}
