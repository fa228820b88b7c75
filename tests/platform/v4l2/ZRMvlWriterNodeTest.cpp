// The MPEG writer node keeps a capture only when its files hold a picture: a disk with room for
// the stream's first packs alone (sound, headers) leaves no file to be listed as a capture.

#include "platform/v4l2/ZRMvlWriterNode.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One 2048-byte pack: its header, then one packet of `stream` (0xC0 sound, 0xE0 video) whose
// payload starts with a picture start code when `picture`.
std::vector<uint8_t> mvlNodePack(uint8_t stream, bool picture) {
    std::vector<uint8_t> p(2048, 0);
    const uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    std::copy(header, header + 14, p.begin());
    const size_t length = p.size() - 14 - 6;
    const uint8_t packet[6] = {0, 0, 1, stream, uint8_t(length >> 8), uint8_t(length & 0xFF)};
    std::copy(packet, packet + 6, p.begin() + 14);
    for (size_t i = 20; i < p.size(); ++i)
        p[i] = uint8_t(0x80 | (i % 97));
    if (picture) {
        const uint8_t start[8] = {0, 0, 1, 0xB3, 0, 0, 1, 0x00};
        std::copy(start, start + 8, p.begin() + 20);
    }
    return p;
}

} // namespace

TEST(MvlWriterNode, ACaptureWhoseFilesHoldNoPictureLeavesNoFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("into"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ZRMvlWriterNode node;
    ASSERT_EQ(
        node.setFileName(QDir(folder).filePath(QStringLiteral("capture0001.mpg")).toStdString()),
        kZRGraphOk);
    ASSERT_EQ(node.changeState(ZRGraphState::Paused), kZRGraphOk);
    // The stream's start: its headers and the start of its first picture, then sound; the
    // stop comes before that picture is whole.
    node.receive(nullptr, ZRMediaSample::fromBytes(mvlNodePack(0xE0, true), 0));
    for (int i = 1; i < 4; ++i)
        node.receive(nullptr, ZRMediaSample::fromBytes(mvlNodePack(0xC0, false), i * 400000));
    ASSERT_EQ(node.changeState(ZRGraphState::Stopped), kZRGraphOk);
    EXPECT_GT(node.packsWritten(), 0);
    EXPECT_EQ(node.picturesKept(), 0);
    EXPECT_TRUE(node.results().empty());
    EXPECT_TRUE(node.records().empty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}
