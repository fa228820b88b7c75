#include "common/config/QConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a save killed part way leaves where the file system has no unnamed temporary files: the
// file's name, a dot and six letters or digits, holding what was written so far.
QString killedSaveOf(const QString& path) {
    const QString name = QFileInfo(path).fileName() + QStringLiteral(".kR7zQa");
    QFile file(QFileInfo(path).absoluteDir().filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("# Config File\n[General Se") <= 0)
        return {};
    return name;
}

} // namespace

// What a killed save left beside the settings file goes, and only that: not while a save of the
// file runs (its lock held, here or by another process), nor a file of another name.
TEST(QConfigSaveLeftovers, OnlyAKilledSavesTemporaryFileGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clipstead.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Config File\n[General Settings]\n");
    }
    const QString leftover = killedSaveOf(path);
    ASSERT_TRUE(leftover.startsWith(QStringLiteral("clipstead.ini."))) << leftover.toStdString();
    const QStringList others = {
        QStringLiteral("clipstead.ini.bak"), QStringLiteral("clipstead.ini.12345"),
        QStringLiteral("clipstead.ini.1234567"), QStringLiteral("other.ini.abcdef")};
    for (const QString& name : others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // A save that runs holds the lock.
        QLockFile saving(path + QStringLiteral(".lock"));
        ASSERT_TRUE(saving.tryLock(0));
        EXPECT_EQ(QConfig::removeSaveLeftovers(path), 0);
        EXPECT_TRUE(QFile::exists(dir.filePath(leftover)));
    }
    EXPECT_EQ(QConfig::removeSaveLeftovers(path), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(leftover)));
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    // The settings file still saves.
    QConfig config(QConfig::Flavour::Program, path);
    config.setGroup(QStringLiteral("General Settings"));
    config.writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0002"));
    EXPECT_TRUE(config.writeFile());
}
