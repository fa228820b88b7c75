/*
 * Plays to a capture device in one of two shapes, chosen by whether the fifth text names a file:
 * the device's capture filter alone, driven for its transport, or a file source whose two outputs
 * feed a WDM output path ending at that device. connectInternal tears down first, so each call
 * rebuilds from scratch, and teardown deletes what the path owns before the base teardown runs.
 */
#include "capture/ZRWDMPlaybackPath.h"

#include "capture/ZRFileOutputPath.h"
#include "capture/ZRFileSourceFilter.h"
#include "capture/ZRWDMCaptureFilter.h"

ZRWDMPlaybackPath::ZRWDMPlaybackPath(ZRGraphBase* graph)
    : ZRDVPathBase(graph, "dshow file to wdm playback path") {}

ZRWDMPlaybackPath::~ZRWDMPlaybackPath() {
    // The qualified call runs this class's teardown, freeing the owned filters and paths.
    ZRWDMPlaybackPath::teardown();
}

ZRWDMCaptureFilter* ZRWDMPlaybackPath::captureFilter() const {
    if (m_transport) return m_transport;
    // With a file, the device filter is the output path's last filter; before a build both members
    // are null.
    return m_output ? static_cast<ZRWDMCaptureFilter*>(m_output->end()) : nullptr;
}

ZRFileOutputPath* ZRWDMPlaybackPath::outputPath() const {
    return m_output;
}

ZRGraphResult ZRWDMPlaybackPath::connectInternal() {
    teardown();
    ZRGraphBase* g = graphBase();
    if (!g) return kZRGraphFail;
    if (text(4).isEmpty()) {
        // Nothing to play yet: the camera's transport is driven all the same.
        m_transport = new ZRWDMCaptureFilter(g);
        m_transport->setDeviceName(text(0));
        // Steps stop at the first failure; linkCaptureFilter runs even then and the failing result
        // is returned.
        ZRGraphResult r = m_transport->addFilters();
        if (zrGraphSucceeded(r)) r = m_transport->findPins();
        if (zrGraphSucceeded(r)) r = m_transport->connectInternal();
        linkCaptureFilter();
        return result(r);
    }
    m_source = new ZRFileSourceFilter(g);
    m_source->setFileName(text(4));
    ZRGraphResult r = m_source->addFilters();
    if (zrGraphSucceeded(r)) r = m_source->prepare();
    if (zrGraphSucceeded(r)) r = m_source->connectInternal();
    if (zrGraphSucceeded(r)) r = m_source->lookUpPins();
    // A failing source returns before the output path exists; the source stays owned until the
    // next teardown.
    if (!zrGraphSucceeded(r)) return result(r);
    // The source's outputs 0 and 1 become the output path's two upstreams.
    m_output = new ZRWDMOutputPath(g, m_source, 0, m_source, 1);
    m_output->setDeviceName(text(0));
    m_output->setVideoWidget(videoWidget());
    r = m_output->addFilters();
    if (zrGraphSucceeded(r)) r = m_output->prepare();
    if (zrGraphSucceeded(r)) r = m_output->connectInternal();
    if (zrGraphSucceeded(r)) r = m_output->lookUpPins();
    // The camera's filter is made inside the output path's build.
    linkCaptureFilter();
    return result(r);
}

ZRGraphResult ZRWDMPlaybackPath::teardown() {
    if (m_transport) {
        (void)m_transport->teardown();
        delete m_transport;
        m_transport = nullptr;
    }
    // The output path goes before the source it was built on.
    if (m_output) {
        (void)m_output->teardown();
        delete m_output;
        m_output = nullptr;
    }
    if (m_source) {
        (void)m_source->teardown();
        delete m_source;
        m_source = nullptr;
    }
    return ZRFilterPathBase::teardown();
}
