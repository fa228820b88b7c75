/*
 * Default bodies for the path operations only the graph factory calls, so a device path overrides
 * just what its kind supports and the factory gets false, nothing, 0 or no action for the rest.
 */
#include "capture/ZRGraphFactoryPath.h"

// Everything a kind does not have: do nothing, report failure.

bool IZRFactoryPath::runPath(long, long) {
    return false;
}
bool IZRFactoryPath::getAVProp(long, ZRAVProp*) {
    return false;
}
bool IZRFactoryPath::setAVProp(long, long) {
    return false;
}
bool IZRFactoryPath::setAVPropName(long, const QString&) {
    return false;
}
bool IZRFactoryPath::videoSize(int, int) {
    return false;
}
bool IZRFactoryPath::audioFormat(int, int, int) {
    return false;
}
std::optional<ZRVideoResolutions> IZRFactoryPath::videoSizeList() {
    return std::nullopt;
}
std::optional<ZRAudioResolutions> IZRFactoryPath::audioFormatList() {
    return std::nullopt;
}
// The callback still fires, so a waiting caller learns at once that no camera took the request.
void IZRFactoryPath::sendCamState(long, long, std::function<void(bool)> answered) {
    if (answered) answered(false);
}
void IZRFactoryPath::setSignalLinks(const ZRSignalLink&, const ZRSignalLink&, const ZRSignalLink&) {
}
// 0 makes the factory fall back on the path base's capture device.
ZRGraphBase::Filter IZRFactoryPath::deviceFilter() const {
    return 0;
}
std::optional<long> IZRFactoryPath::dvVideoFormat() const {
    return std::nullopt;
}
bool IZRFactoryPath::frameCounts(long*, long*) const {
    return false;
}
int IZRFactoryPath::writerStopReason() const {
    return 0;
}
bool IZRFactoryPath::resizePreview(int, int) {
    return false;
}
