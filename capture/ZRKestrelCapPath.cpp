/*
 * Builds and runs the capture graph for two hardware MPEG encoder models that share this class.
 * setCaptureSettings first completes the settings words by model and disc format. connectInternal
 * then adds the device and configures its encoder from those words and the range the device
 * reports. It wires a tee whose first output feeds a file writer and whose other output feeds the
 * decoding preview. stream switches capture and preview afterwards, either by restarting the graph
 * with a new recording when the writer's Intelli interface prepared, or by starting and stopping
 * the tee pins recorded at build time.
 */
#include "capture/ZRKestrelCapPath.h"

#include "capture/ZRCardPathBase.h"
#include "capture/ZRImportViewDisplay.h"
#include "capture/ZROutsideFilters.h"
#include "platform/graph/ZRMpeg2DemuxNode.h"
#include "platform/graph/ZRTeeNodes.h"
#include "platform/segments/ZRMpegSegmentWriter.h"
#include "platform/v4l2/ZRLivePreviewNode.h"
#include "platform/v4l2/ZRMvlWriterNode.h"
#include "platform/v4l2/ZRV4l2CaptureNode.h"

#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

using namespace zroutsidefilters;
using zrv4l2::EncoderVideoRange;
using zrv4l2::EncoderVideoSettings;

// The default threshold is warnings, so the debug lines of trace are only printed when logging
// rules enable this category; m_traces keeps them either way.
Q_LOGGING_CATEGORY(lcKestrel, "clipstead.capture.kestrel", QtWarningMsg)

ZRKestrelCapPath::ZRKestrelCapPath(ZRGraphBase* graph, Model model)
    : ZRCardPathBase(graph, model == Model::Kestrel200 ? "dshow Kestrel200 capture path"
                                                       : "dshow Kestrel250 capture path"),
      m_model(model) {}

ZRKestrelCapPath::~ZRKestrelCapPath() {
    // Qualified, so the teardown that runs is this class's: it clears m_intelli and releases the
    // writer and live-preview filters along with the base path's filters.
    ZRKestrelCapPath::teardown();
}

ZRKestrel200CapPath::ZRKestrel200CapPath(ZRGraphBase* graph)
    : ZRKestrelCapPath(graph, Model::Kestrel200) {}

ZRKestrel250CapPath::ZRKestrel250CapPath(ZRGraphBase* graph)
    : ZRKestrelCapPath(graph, Model::Kestrel250) {}

// Every line is kept in m_traces, which connectInternal clears at the start of each build, and is
// also sent to the debug log.
void ZRKestrelCapPath::trace(const QString& line) {
    m_traces << line;
    qCDebug(lcKestrel) << line;
}

// The base class stores the words first; they are then completed in place, so everything read
// later from m_settings, including configureEncoder, sees the completed block.
void ZRKestrelCapPath::setCaptureSettings(const long* values, int count) {
    ZRFilterPathBase::setCaptureSettings(values, count);
    completeSettings(m_model, m_settings.data());
}

// `w` must hold at least 17 words (index 16 is written). Words 4, 15 and 16 are always
// overwritten. Word 2 equal to 1 selects the first of each pair of sizes and GOPs. Any format
// other than 1 or 2, including 0, takes the last branch, which keeps non-zero caller rates in
// words 7 to 9. Example: Kestrel200, format 3, word 2 = 1, words 7-9 zero gives 720x480, GOP 15,
// rates 6000000/4200000/8000000 and variable mode.
void ZRKestrelCapPath::completeSettings(Model model, long* w) {
    const bool ntsc = w[2] == 1;
    const long format = w[0];
    w[16] = 3;
    w[4] = 3;
    w[15] = 16;
    // For Kestrel200, the sound words 11, 13 and 14 are fixed for every format, and word 12 is
    // left as given.
    if (model == Model::Kestrel200) {
        w[11] = 5;
        w[13] = 48000;
        w[14] = 2;
        if (format == 1) {
            w[1] = 1;
            w[5] = 352;
            w[6] = ntsc ? 240 : 288;
            w[3] = ntsc ? 18 : 15;
            w[10] = 0;
            w[7] = w[8] = w[9] = 1150000;
        } else if (format == 2) {
            w[1] = 2;
            w[3] = 15;
            w[5] = 480;
            w[6] = ntsc ? 480 : 576;
            w[7] = 2375000;
            w[8] = 2376000;
            w[9] = 2420000;
            w[10] = 1;
        } else {
            w[1] = 2;
            w[5] = 720;
            w[6] = ntsc ? 480 : 576;
            w[3] = ntsc ? 15 : 12;
            if (w[7] == 0) w[7] = 6000000;
            if (w[8] == 0) w[8] = 4200000;
            if (w[9] == 0) w[9] = 8000000;
            w[10] = 1;
        }
        return;
    }
    // For Kestrel250, the GOP depends only on the standard. Sound depends on format: formats 1 and
    // 2 get the values at the end, the others get 256000/48000, and word 11 becomes 5 only for
    // formats 3 and 4.
    w[3] = ntsc ? 15 : 12;
    if (format == 1) {
        w[1] = 1;
        w[5] = 352;
        w[6] = ntsc ? 240 : 288;
        w[7] = w[8] = w[9] = 1150000;
        w[10] = 0;
        w[14] = 2;
    } else if (format == 2) {
        w[1] = 2;
        w[5] = 480;
        w[6] = ntsc ? 480 : 576;
        w[7] = 2375000;
        w[8] = 2376000;
        w[9] = 2420000;
        w[10] = 1;
        w[14] = 2;
    } else {
        w[1] = 2;
        w[5] = 720;
        w[6] = ntsc ? 480 : 576;
        if (w[7] == 0) w[7] = 6000000;
        if (w[8] == 0) w[8] = 4200000;
        if (w[9] == 0) w[9] = 8000000;
        w[10] = 1;
        if (format == 3 || format == 4) w[11] = 5;
        w[12] = 256000;
        w[13] = 48000;
        w[14] = 2;
    }
    if (format == 1 || format == 2) {
        w[11] = 3;
        w[12] = 224000;
        w[13] = 44100;
    }
}

// The clamped limit is stored even without a writer, so that connectInternal can hand it to the
// writer it creates.
void ZRKestrelCapPath::setSplitLimit(long limit) {
    m_splitLimit = long(segments::ZRMpegSegmentWriter::clampLimit(limit));
    if (auto* split = interfaceOf<IZRSplitControl>(m_writer))
        (void)result(split->setSplitLimit(m_splitLimit));
}

// Only the last suffix of text 5 is replaced: "/v/take.a.avi" becomes "/v/take.a.mpg". A name
// without a directory gets QFileInfo's "." path ("./take.mpg"). An empty text gives an empty name.
QString ZRKestrelCapPath::mpegFileName() const {
    const QString out = text(5);
    if (out.isEmpty()) return out;
    const QFileInfo info(out);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".mpg");
}

// Example: a peak of 8000000 gives 6000000. The multiplication is done in 64 bits, so peaks near
// the 32-bit limit do not overflow.
uint32_t ZRKestrelCapPath::averageForPeak(uint32_t peak) {
    if (peak == 6000000) return 4200000;
    if (peak == 2420000) return 2376000;
    return uint32_t(uint64_t(peak) * 3 / 4);
}

EncoderVideoSettings ZRKestrelCapPath::encoderSettings(const long* w, Model model,
                                                       int32_t modelMask,
                                                       const EncoderVideoRange& range,
                                                       EncoderVideoSettings s) {
    // The upper bound is never below the lower one, so an inverted device range collapses to its
    // minimum instead of making std::clamp misbehave.
    const auto clampU = [](int64_t v, int64_t lo, int64_t hi) {
        return uint32_t(std::clamp<int64_t>(v, lo, std::max(lo, hi)));
    };
    const int64_t lo = range.minimum, hi = range.maximum;
    // The peak word is brought into the range first. Example: with range [1000000, 6000000] and
    // word 9 = 8000000, the peak becomes 6000000 and the variable average becomes 4200000.
    const uint32_t peak9 = clampU(w[9], lo, hi);
    if (model == Model::Kestrel200) {
        s.mpeg1 = w[1] == 1 ? 1 : 0;
        s.hasMpeg1Field = true;
    }
    // Variable mode takes its rates from the peak word. Constant mode takes them from word 7. With
    // word 10 not 1 and word 7 zero, the device's current rates are kept.
    if (w[10] == 1) {
        s.bitRate = clampU(averageForPeak(peak9), lo, hi);
        s.peakBitRate = peak9;
    } else if (w[7] != 0) {
        int64_t rate = w[7];
        // The encoders of both boxes take no constant rate above 6 Mbit/s.
        if (modelMask == 64 || modelMask == 16) rate = std::min<int64_t>(rate, 6000000);
        s.bitRate = s.peakBitRate = uint32_t(std::max<int64_t>(rate, 0));
    }
    // Word 10 decides the mode even when the rates above came unchanged from `current`.
    s.variable = w[10] == 1 ? 1 : 0;
    s.width = uint32_t(std::max<long>(w[5], 0));
    s.height = uint32_t(std::max<long>(w[6], 0));
    // The final clamps keep the average at or below the peak and both inside the range. Example: a
    // constant 6000000 against a range maximum of 5000000 ends as 5000000 for both.
    s.peakBitRate = clampU(s.peakBitRate, lo, hi);
    s.bitRate = clampU(s.bitRate, lo, s.peakBitRate);
    return s;
}

// Only a missing device node, a failed range query or a refused stream type end this early. Every
// other setter's failure is ignored, and the method returns kZRGraphOk.
ZRGraphResult ZRKestrelCapPath::configureEncoder() {
    ZRV4l2CaptureNode* encoder = deviceNode();
    if (!encoder) return result(kZRGraphNoInterface);
    const auto& w = m_settings;
    // Only Kestrel250 gets its stream type and GOP set here. The GOP is held to [12, 20] and the
    // anchor distance to [1, 3].
    if (m_model == Model::Kestrel250) {
        ZRGraphResult r =
            result(encoder->setStreamType(zrv4l2::discFormatOf(w[0]), w[1] == 1 ? 1 : 2));
        // Without a program stream of the kind the joiner and the preview could read nothing.
        if (r == kZRGraphTypeNotAccepted) return r;
        (void)result(encoder->setGop(int(std::clamp<long>(w[3], 12, 20)),
                                     int(std::clamp<long>(w[4], 1, 3))));
    }
    // The range must be read before the words are clamped and the settings built. Without it,
    // nothing after this point is applied.
    EncoderVideoRange range;
    if (!zrGraphSucceeded(result(encoder->videoRange(&range)))) return lastResult();
    trace(QStringLiteral("connectInternal: VideoRange.ulMinimumBitrate=%1").arg(range.minimum));
    trace(QStringLiteral("connectInternal: VideoRange.ulMaximumBitrate=%1").arg(range.maximum));
    trace(QStringLiteral("connectInternal: VideoRange.ulDefaultBitrate=%1").arg(range.defaultRate));
    // The stored peak and average words are clamped to the device range, the average also to the
    // peak, so later reads of the settings match what the encoder is given. Example: range
    // [1000000, 6000000] with 8000000/4200000 stores 6000000/4200000.
    m_settings[9] = long(
        std::clamp<int64_t>(m_settings[9], range.minimum, std::max(range.minimum, range.maximum)));
    m_settings[8] = long(std::clamp<int64_t>(m_settings[8], range.minimum,
                                             std::max<int64_t>(range.minimum, m_settings[9])));
    // The device's current settings are the starting point, so fields encoderSettings does not set
    // keep the device's values.
    EncoderVideoSettings current;
    (void)result(encoder->videoSettings(&current));
    trace(QStringLiteral("connectInternal: VideoSettings.ulBitrate=%1").arg(current.bitRate));
    trace(
        QStringLiteral("connectInternal: VideoSettings.ulPeakBitrate=%1").arg(current.peakBitRate));
    // Without a device record the mask is 0, which matches neither model mask, so no 6 Mbit/s cap
    // applies.
    const int32_t modelMask = deviceRecord() ? deviceRecord()->modelMask : 0;
    const EncoderVideoSettings s =
        encoderSettings(m_settings.data(), m_model, modelMask, range, current);
    (void)result(encoder->setVideoSettings(s));
    // Kestrel200 always samples at 48000. Kestrel250 follows word 13 and pairs 44100 with 224000
    // bit/s and anything else with 256000.
    if (m_model == Model::Kestrel200) {
        (void)result(encoder->setAudioSampleRate(48000));
    } else {
        (void)result(encoder->setAudioBitRate(w[13] == 44100 ? 224000 : 256000));
        (void)result(encoder->setAudioSampleRate(int(w[13])));
    }
    return kZRGraphOk;
}

// The graph is built lazily on the first connect. A failed device add aborts the build. Of the
// encoder failures, only a refused stream type aborts it; the others leave the encoder as it was
// and the build goes on.
ZRGraphResult ZRKestrelCapPath::connectInternal() {
    ZRGraphBase* g = graphBase();
    if (!g) return kZRGraphFail;
    if (!g->graph()) g->buildGraph();
    m_traces.clear();
    ZRGraphResult r = addCaptureDevice();
    if (!zrGraphSucceeded(r)) return r;
    (void)copyDeviceRecord();
    (void)setTVFormat();
    r = configureEncoder();
    if (r == kZRGraphTypeNotAccepted) {
        qWarning("%s: the device offers no program stream for this disc format",
                 qPrintable(objectName()));
        return result(r);
    }
    // The node is looked up once here and used later for the device-to-tee connection; a null node
    // simply skips that connection.
    ZRGraphNode* device = g->node(m_captureDevice);

    // Preview chain.
    (void)addDemultiplexer();
    (void)queryDemultiplexer();
    (void)createDemuxVideoPin();
    // Only Kestrel250 previews sound: its demultiplexer gets an MP2 output pin at the sample rate
    // of word 13, mapped to stream id 0xC0, the first MPEG audio stream id.
    auto* demux = interfaceOf<ZRMpeg2DemuxNode>(m_demux);
    if (demux && m_model == Model::Kestrel250) {
        ZRMediaType audio{kZRStreamAudio, "mp2"};
        audio.sampleRate = int(m_settings[13]);
        audio.channels = 2;
        if (zrGraphSucceeded(demux->createOutputPin("Audio", audio)))
            (void)demux->mapStreamId("Audio", 0xC0, -1, 0);
    }
    (void)addMpegVideoDecoder();
    (void)addVideoRenderer();
    if (m_model == Model::Kestrel250) {
        (void)addMpegAudioDecoder();
        (void)addAudioRenderer();
    }

    // Writer.
    if (m_model == Model::Kestrel250) {
        // Kestrel250 prefers the Intelli writer and falls back to the multi-file writer.
        // Kestrel200 falls back from the multi-file writer to the dump filter.
        if (!zrGraphSucceeded(addByClsid(&m_writer, kClsidMvlIntelliWriter,
                                         "Orvand MVL MultiFile Intelli-Writer")))
            (void)addByClsid(&m_writer, kClsidMvlMultiFileWriter, "Orvand MVL MultiFile Writer");
    } else if (!zrGraphSucceeded(addByClsid(&m_writer, kClsidMvlMultiFileWriter,
                                            "Orvand MVL MultiFile Writer"))) {
        (void)addFromFile(&m_writer, kFileDump, kClsidDump, "Dump");
    }
    // The file name is only set when text 5 is not empty. A writer without the file-sink interface
    // gets no name.
    if (auto* sink = interfaceOf<IZRFileSink>(m_writer); sink && !text(5).isEmpty())
        (void)result(sink->setFileName(mpegFileName().toStdString()));
    // The stored limit is reapplied now that the writer exists.
    setSplitLimit(m_splitLimit);
    // m_intelli is true only when the writer has the Intelli interface and its prepare succeeds.
    // It decides both the tee type here and how stream switches capture.
    m_intelli = false;
    if (auto* intelli = interfaceOf<IZRIntelliWriter>(m_writer))
        m_intelli = zrGraphSucceeded(result(intelli->prepare()));
    m_intelli ? (void)addVideoInfTee() : (void)addVideoSmartTee();

    // Connections.
    ZRGraphNode* tee = g->node(m_videoTee);
    // Every connection below is skipped when either end is missing, so a partial graph is built
    // rather than none.
    ZRGraphNode* writer = g->node(m_writer);
    ZRGraphNode* demuxNode = g->node(m_demux);
    if (device && tee) (void)g->connectPins(device->outputPin(0), tee->inputPin(0));
    if (tee && writer) (void)g->connectPins(tee->outputPin(0), writer->inputPin(0));
    // The infinite tee's preview output is its last pin; the smart tee's is pin 1.
    ZRGraphPin* previewOut =
        tee ? (m_intelli ? tee->outputPin(tee->outputCount() - 1) : tee->outputPin(1)) : nullptr;
    if (previewOut && demuxNode) (void)g->connectPins(previewOut, demuxNode->inputPin(0));
    zrConnectLiveDecoders(g, demuxNode, m_videoDecoder, m_videoRenderer, m_audioDecoder,
                          m_audioRenderer, &m_live);
    // Stream controls 0 and 1 are what stream() later switches. They are only recorded for the
    // smart tee; with the Intelli writer, capture is switched by restarting the graph instead.
    if (!m_intelli && tee) {
        (void)queryStreamControl(0, tee->outputPin(0));
        (void)queryStreamControl(1, tee->outputPin(1));
        // Nothing is written before the capture flag asks for it.
        tee->outputPin(0)->stopStream();
    }
    // The video window is only attached and sized when it could be queried.
    if (zrGraphSucceeded(queryVideoWindow())) {
        (void)attachVideoWindow();
        (void)resizeToWidget();
    }
    ZRGraphNode* audioRenderer = g->node(m_audioRenderer);
    // The audio clock is used only when the Kestrel250 audio chain actually connected to the
    // renderer.
    if (m_model == Model::Kestrel250 && audioRenderer && audioRenderer->inputPin(0)->isConnected())
        (void)useAudioClock();
    return result(kZRGraphOk);
}

// m_intelli is cleared first, so a stream() call after teardown takes the pin-switching branch.
ZRGraphResult ZRKestrelCapPath::teardown() {
    m_intelli = false;
    return teardownWith({&m_writer, &m_live});
}

// Capture and preview are stored even when the graph is missing, because setProperty replays them
// after an input change. Flags other than 0 and 1 leave the matching pin as it is.
ZRGraphResult ZRKestrelCapPath::stream(int capture, int preview) {
    m_capture = capture;
    m_preview = preview;
    ZRGraphBase* g = graphBase();
    if (!g || !g->graph()) return result(kZRGraphFail);
    auto switchPin = [this](int index, int flag) {
        ZRGraphPin* pin = streamControl(index);
        if (!pin || (flag != 0 && flag != 1)) return;
        flag ? pin->startStream() : pin->stopStream();
    };
    auto* intelli = interfaceOf<IZRIntelliWriter>(m_writer);
    // With the Intelli writer active, capture 1 stops the graph, starts a new recording and runs
    // the graph again. Capture 0 changes nothing, since the infinite tee always feeds the writer.
    if (m_model == Model::Kestrel250 && m_intelli) {
        if (capture == 1) {
            (void)g->setGraphState(0);
            if (intelli) {
                (void)result(intelli->prepare());
                (void)result(intelli->startNewRecording());
            }
            (void)g->setGraphState(2);
        }
    } else {
        // Without active Intelli mode, a Kestrel250 writer that still has the interface is
        // prepared and started before the capture pin is switched on.
        if (m_model == Model::Kestrel250 && capture == 1 && intelli) {
            (void)result(intelli->prepare());
            (void)result(intelli->startNewRecording());
        }
        switchPin(0, capture);
    }
    // Preview is switched in both branches, through stream control 1.
    switchPin(1, preview);
    return result(kZRGraphOk);
}

// Returns 0 when there is no multi-file writer node.
int ZRKestrelCapPath::writerStopReason() const {
    auto* writer = interfaceOf<ZRMvlWriterNode>(m_writer);
    return writer ? capturedisplay::stopReasonOf(writer->lastErrorNumber()) : 0;
}

bool ZRKestrelCapPath::frameCounts(long* captured, long* dropped) const {
    auto* writer = interfaceOf<ZRMvlWriterNode>(m_writer);
    if (!writer || !captured || !dropped) return false;
    *captured = long(writer->picturesKept());
    *dropped = 0;
    return true;
}

// `out` is reset first, so every false return leaves it zeroed.
bool ZRKestrelCapPath::getAVProp(long property, ZRAVProp* out) {
    if (!out) return false;
    *out = {};
    ZRV4l2CaptureNode* node = deviceNode();
    if (!graphBase() || !node) return false;
    switch (property) {
    // The four picture properties map to proc-amp index code minus one. Sharpness, at index 4,
    // exists only on Kestrel250.
    case zravprop::kBrightness:
    case zravprop::kContrast:
    case zravprop::kHue:
    case zravprop::kSaturation:
        return readProcAmp(property - 1, out);
    case zravprop::kSharpness:
        return m_model == Model::Kestrel250 && readProcAmp(4, out);
    // Both queries must succeed. The reported value is the current peak rate clamped into the
    // device range, with low and high set to the range bounds.
    case zravprop::kBitRate: {
        EncoderVideoRange range;
        EncoderVideoSettings s;
        if (!zrGraphSucceeded(node->videoRange(&range)) ||
            !zrGraphSucceeded(node->videoSettings(&s)))
            return false;
        trace(QStringLiteral("getAVProp: VideoRange.ulMinimumBitrate=%1").arg(range.minimum));
        trace(QStringLiteral("getAVProp: VideoRange.ulMaximumBitrate=%1").arg(range.maximum));
        trace(QStringLiteral("getAVProp: VideoRange.ulDefaultBitrate=%1").arg(range.defaultRate));
        trace(QStringLiteral("getAVProp: VideoSettings.ulBitrate=%1").arg(s.bitRate));
        trace(QStringLiteral("getAVProp: VideoSettings.ulPeakBitrate=%1").arg(s.peakBitRate));
        out->low = long(range.minimum);
        out->high = long(range.maximum);
        out->value =
            long(std::clamp(s.peakBitRate, range.minimum, std::max(range.minimum, range.maximum)));
        return true;
    }
    // high is the number of input names: 2 for Kestrel200 and 3 for Kestrel250. A negative routed
    // input is reported as 0.
    case zravprop::kInput:
        out->names = m_model == Model::Kestrel200
                         ? QStringList{QStringLiteral("Composite"), QStringLiteral("S-Video")}
                         : QStringList{QStringLiteral("Composite"), QStringLiteral("SVideo"),
                                       QStringLiteral("1394")};
        out->high = out->names.size();
        out->value = std::max(node->routedInput(), 0);
        return true;
    case zravprop::kTVFormat:
        return readTVFormats(out);
    default:
        return false;
    }
}

bool ZRKestrelCapPath::setProperty(long property, long value, const QString& name) {
    ZRV4l2CaptureNode* node = deviceNode();
    ZRGraphBase* g = graphBase();
    if (!g || !node) return false;
    switch (property) {
    case zravprop::kBrightness:
    case zravprop::kContrast:
    case zravprop::kHue:
    case zravprop::kSaturation:
        return writeProcAmp(property - 1, value);
    case zravprop::kSharpness:
        return m_model == Model::Kestrel250 && writeProcAmp(4, value);
    case zravprop::kInput: {
        // Kestrel200 reroutes directly. Kestrel250 refuses while capturing, stops a running graph,
        // reroutes, reapplies the stored capture and preview switches and runs the graph again. A
        // graph that was paused comes back running.
        if (m_model == Model::Kestrel200)
            return zrGraphSucceeded(result(node->route(0, int(value))));
        if (m_capture == 1) return false;
        const bool running = g->graph() && g->graph()->state() != ZRGraphState::Stopped;
        if (running) (void)g->setGraphState(0);
        const bool ok = zrGraphSucceeded(result(node->route(0, int(value))));
        (void)stream(m_capture, m_preview);
        if (running) (void)g->setGraphState(2);
        return ok;
    }
    case zravprop::kTVFormat:
        return writeTVFormat(value, name);
    default:
        return false;
    }
}
