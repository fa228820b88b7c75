#include "capture/ZRGraphBase.h"
#include "capture/ZRImportViewFiles.h"
#include "capture/ZRJogShuttle.h"
#include "capture/ZRRemoteCtrl.h"
#include "classes/skins/PSDImage.h"
#include "classes/skins/PSDLayerSet.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTCWidget.h"
#include "platform/aviwriter/AviCompletion.h"
#include "platform/aviwriter/AviWriter.h"
#include "platform/ieee1394/ZRGeneratedTape.h"
#include "platform/media/MediaFile.h"
#include "platform/segments/ZRDVSceneSplitWriter.h"
#include "platform/system/OwnFiles.h"
#include "tests/capture/ImportViewFixture.h"
#include "tests/platform/aviwriter/KilledRecording.h"
#include "tests/plugins/export/FFprobe.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Unwritable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using importtest::ImportViewTest;

TEST_F(ImportViewTest, BuildsItsChildrenSkinAndSlots) {
    ZRImportView view(nullptr, "ZRImportView");
    EXPECT_EQ(view.objectName(), "ZRImportView");
    EXPECT_EQ(view.caption(), "CAPTURE");
    EXPECT_EQ(view.factory(), nullptr);
    for (const char* name : {"Capture Preview Window",
                             "REWIND",
                             "FFWD",
                             "FRAME_BWD",
                             "FRAME_FWD",
                             "PAUSE",
                             "STOP",
                             "PLAY",
                             "RECORD",
                             "STOP_HDD",
                             "PLAY_HDD",
                             "RECORD_HDD",
                             "mp_jogShuttle import",
                             "CAPTURE TabBar",
                             "import video dev combo",
                             "import audio dev combo",
                             "import video enc combo",
                             "import dir combo",
                             "import filename combo",
                             "import video resolution combo",
                             "import audio resolution combo",
                             "Refresh",
                             "import rec time hrs",
                             "import rec time min",
                             "import rec time sec",
                             "import rec time enable",
                             "import time to go",
                             "import time free on hdd",
                             "av prop selector",
                             "av prop v brightness",
                             "av prop v bitrate max",
                             "av prop v bitrate max accept",
                             "av prop v input sel",
                             "TV Tuner Dialog",
                             "av prop v tv format combo",
                             "av prop a volume",
                             "av prop a balance",
                             "TV Audio Dialog",
                             "import rec time display timer"})
        EXPECT_NE(view.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(view.button(ZRImportView::RecordHddButton)->toolTip(), "Start Record");
    EXPECT_EQ(view.button(ZRImportView::StopHddButton)->toolTip(), "Stop Record");
    EXPECT_TRUE(view.button(ZRImportView::Play)->isCheckable());
    // The page's own transport controller shows the tape state on all seven transport buttons,
    // "STOP" included; the disk stop stays a plain button.
    EXPECT_TRUE(view.button(ZRImportView::Stop)->isCheckable());
    EXPECT_FALSE(view.button(ZRImportView::StopHddButton)->isCheckable());
    ASSERT_TRUE(view.remoteControl());
    EXPECT_EQ(view.remoteControl()->objectName(), "mpRemoteCtrl import");
    EXPECT_EQ(view.remoteControl()->visibleMask(), 0xFE7FF);
    EXPECT_EQ(view.transport(), view.remoteControl());
    EXPECT_EQ(view.findChild<ZRJogShuttle*>("mp_jogShuttle import"), view.jogShuttle());
    const int initial[] = {0, 30, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.timeSpin(i)->value(), initial[i]);
        EXPECT_FALSE(view.timeSpin(i)->isEnabled());
    }
    EXPECT_EQ(view.timeSpin(0)->maximum(), 99);
    EXPECT_FALSE(view.timerCheck()->isChecked());
    EXPECT_EQ(view.fileNameCombo()->currentText(), "capture0001");
    EXPECT_EQ(view.folderCombo()->currentText(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(view.recordTimeSet(), 1800);

    // The page's own skin file, drawn by the build.
    const QByteArray skin =
        (skinBaseFolder() + QStringLiteral("/skins/default/capture_opt_frame.psd")).toLocal8Bit();
    auto layers = LoadPSDImage(skin.constData(), kPSDApplyLayerOpacity);
    ASSERT_TRUE(layers);
    auto sets = groupLayersIntoSets(layers.get(), true);
    ASSERT_TRUE(sets);
    EXPECT_NE(sets->find(QStringLiteral("inner_frame")), nullptr);
    EXPECT_NE(sets->find(QStringLiteral("bottom_frame")), nullptr);

    // The slots in their order (shown and hidden run from setVisible).
    const char* const slots[] = {"slotSelectFile",
                                 "slotSelectDevice",
                                 "slotStartRec",
                                 "slotStopRec",
                                 "slotMyShow",
                                 "slotMyHide",
                                 "slotGraphStopped",
                                 "slotDevicesChanged",
                                 "slotToggleHDDRecordButton",
                                 "slotHDDStop",
                                 "slotStop",
                                 "slotShowTimeCode",
                                 "slotResetDeviceList",
                                 "slotVideoDeviceSelected",
                                 "slotAudioDeviceSelected",
                                 "slotVideoEncoderSelected",
                                 "slotTempFolderSelected",
                                 "slotOutputFilenameSelected",
                                 "slotResolutionSelected",
                                 "slotAudioResolutionSelected",
                                 "slotTempFolderActivated",
                                 "slotFilenameActivated",
                                 "slotSplitSettingsChange",
                                 "slot_destroy",
                                 "slotTempFolderFocusLost",
                                 "slotFilenameFocusLost",
                                 "slotRecTimerEnabled",
                                 "slotRecTimer",
                                 "slotRecTimeSet",
                                 "slotAVPropSelect",
                                 "slotAVPropVBrightness",
                                 "slotAVPropVContrast",
                                 "slotAVPropVHue",
                                 "slotAVPropVSaturation",
                                 "slotAVPropVSharpness",
                                 "slotAVPropVBitrateMax",
                                 "slotAVPropVBitrateMaxAccept",
                                 "slotAVPropVInputSelect",
                                 "slotAVPropVTVTunerDlg",
                                 "slotAVPropVTVFormat",
                                 "slotAVPropAVolume",
                                 "slotAVPropABalance",
                                 "slotAVPropATVAudioDlg"};
    QStringList found;
    const QMetaObject& meta = ZRImportView::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            found << QString::fromLatin1(meta.method(i).name());
    QStringList expected;
    for (const char* s : slots)
        expected << QLatin1String(s);
    EXPECT_EQ(found, expected);
}

TEST_F(ImportViewTest, ListTextsForEveryKindOfDevice) {
    struct Case {
        int cls, type;
        const char* friendly;
        const char* text;
    } cases[] = {
        {1, 1, "Lumen Card", "WDM Lumen Card"},
        {2, 8, "Sony", "DV CAM/VCR - Vendor #080046"},
        {4, 0x10, "Brackwell USB 2 x", "Brackwell USB 2.0"},
        {4, 0x10, "Kestrel Studio 250", "Brackwell USB 2.0"},
        {4, 0x40, "Kestrel Studio 200", "Kestrel 200"},
        {4, 0x20, "Wren Deck 150", "Wren 150"},
        {4, 0x40, "Wren Deck 100", "Wren 100"},
        {4, 0x80, "Marrack", "Kestrel 200 / Wren 100"},
        {4, 0x400, "USB-PLM2", "USB-PLM"},
        {4, 0x8, "Other", "MPEG Capture"},
        {16, 0x200, "Wren 90", "Norvale"},
        {16, 0x200, "Norvale X", "Norvale"},
        {16, 0x200, "Wren 80", "Wren 80"},
        {16, 0x1, "Wren", "Video"},
        {8, 1, "Odd", "Unknown Device"},
        // The name tests keep case.
        {4, 0x40, "kestrel studio 200", "Kestrel 200 / Wren 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZRImportView::deviceListText(c.cls, c.type, QString::fromUtf8(c.friendly),
                                               QStringLiteral("Vendor #080046")),
                  QString::fromUtf8(c.text))
            << c.friendly;
}

TEST_F(ImportViewTest, SelectionGivesClassTypeKindAndFileType) {
    ZRImportView& view = shown();
    ASSERT_NE(view.factory(), nullptr);
    EXPECT_EQ(view.videoDeviceCombo()->itemText(0), "-Select Device-");
    EXPECT_EQ(view.audioDeviceCombo()->itemText(1), "WDM Line In");
    EXPECT_EQ(view.encoderCombo()->itemText(0), "-Select Video Encoder-");
    // Nothing selected: no graph, the disk buttons off.
    EXPECT_EQ(view.factory()->graph(), nullptr);
    EXPECT_FALSE(view.button(ZRImportView::RecordHddButton)->isEnabled());

    struct Case {
        const char* text;
        int cls, type;
        long kind;
        const char* extension;
        bool wdmControls, timeCode;
    } cases[] = {
        {"WDM Lumen WDM Card", 1, 1, 0x011, ".avi", true, false},
        {"Kestrel 200", 4, 0x40, 0x201, ".mvl", false, false},
        {"Brackwell USB 2.0", 4, 0x10, 0x251, ".mvl", false, false},
        {"Wren 80", 16, 0x200, 0x081, ".avi", false, false},
        {"USB-PLM", 4, 0x400, 0x021, ".mvl", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int row = rowOf(c.text);
        ASSERT_GT(row, 0);
        select(row);
        EXPECT_EQ(view.videoClass(), c.cls);
        EXPECT_EQ(view.videoType(), c.type);
        EXPECT_EQ(view.graphKind(), c.kind);
        EXPECT_TRUE(
            view.capturePath().endsWith(QLatin1String("capture0001") + QLatin1String(c.extension)));
        ASSERT_NE(view.factory()->activePath(), nullptr);
        EXPECT_EQ(view.factory()->kind(), c.kind);
        EXPECT_EQ(!view.audioDeviceCombo()->isHidden(), c.wdmControls);
        EXPECT_EQ(!view.cameraTimeCode()->isHidden(), c.timeCode);
        EXPECT_TRUE(view.button(ZRImportView::RecordHddButton)->isEnabled());
        EXPECT_FALSE(view.button(ZRImportView::StopHddButton)->isEnabled());
        EXPECT_EQ(view.videoDeviceCombo()->toolTip(), QString::fromUtf8(c.text));
    }
    // The camcorder: its list text names the model.
    const int dv =
        view.videoDeviceCombo()->findText(QStringLiteral("DV CAM/VCR - "), Qt::MatchStartsWith);
    ASSERT_GT(dv, 0);
    select(dv);
    EXPECT_EQ(view.videoClass(), 2);
    EXPECT_EQ(view.graphKind(), 0x001);
    EXPECT_TRUE(view.capturePath().endsWith("capture0001.ovl"));
    EXPECT_FALSE(view.cameraTimeCode()->isHidden());
    // Back to none: the graph goes.
    select(0);
    EXPECT_EQ(view.factory()->graph(), nullptr);
    EXPECT_TRUE(view.videoDeviceName().isEmpty());
    EXPECT_TRUE(services.questions.isEmpty());
}

TEST_F(ImportViewTest, TheSplitWarningOnlyWithSceneSplitAndUntilTurnedOff) {
    ZRImportView& view = shown();
    const int wren = rowOf("Wren 80");
    select(wren);
    EXPECT_EQ(services.wren80Asked, 0);
    appState().sceneDetection = true;
    services.wren80.dontShowAgain = true;
    select(wren);
    EXPECT_EQ(services.wren80Asked, 1);
    EXPECT_FALSE(settings().readBoolEntry(QStringLiteral("Wren80CheckBox"), true));
    select(wren);
    EXPECT_EQ(services.wren80Asked, 1);
    (void)view;
}

TEST_F(ImportViewTest, FormatListsAndTheirKeys) {
    script.sizes = {{720, 576}, {640, 480}};
    script.formats = {{48000, 2, 16}, {44100, 1, 16}};
    // The keys keep a card's choices: other devices, or none, leave them as they are.
    ZRImportView& view = shown();
    settings().writeEntry(QStringLiteral("lastVResX"), 1);
    settings().writeEntry(QStringLiteral("lastVResY"), 1);
    settings().writeEntry(QStringLiteral("lastASamplerate"), 44100);
    settings().writeEntry(QStringLiteral("lastAChannels"), 1);
    settings().writeEntry(QStringLiteral("lastASampleSize"), 16);
    select(rowOf("WDM Lumen WDM Card"));
    EXPECT_EQ(view.resolutionCombo()->itemText(0), "720x576");
    EXPECT_EQ(view.resolutionCombo()->currentIndex(), 0);
    EXPECT_EQ(view.audioFormatCombo()->itemText(0), "48000Hz Stereo 16bit");
    EXPECT_EQ(view.audioFormatCombo()->currentText(), "44100Hz Mono 16bit");
    EXPECT_TRUE(view.resolutionCombo()->isEnabled());
    EXPECT_EQ(settings().readNumEntry(QStringLiteral("lastVResX")), 720);
    EXPECT_EQ(settings().readNumEntry(QStringLiteral("lastVResY")), 576);
    EXPECT_TRUE(script.setCalls.contains("size 720x576"));

    struct Case {
        const char* device;
        int format;
        bool ntsc;
        std::optional<long> dv;
        const char* video;
        const char* audio;
    } cases[] = {
        {"DV CAM/VCR", 0, false, {}, "PAL DV 720x576", "DV Audio"},
        {"DV CAM/VCR", 0, false, 0x1026, "NTSC DV 720x480", "DV Audio"},
        {"DV CAM/VCR", 0, true, {}, "NTSC DV 720x480", "DV Audio"},
        {"Kestrel 200", 1, false, {}, "PAL VCD 352x288", "VCD Audio"},
        {"Kestrel 200", 2, true, {}, "NTSC SVCD 480x480", "SVCD Audio"},
        {"Kestrel 200", 3, false, {}, "PAL DVD 720x576", "DVD Audio"},
        {"Wren 80", 0, true, {}, "NTSC 352x240", "Wren 80 Audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        appState().formatIndex = c.format;
        appState().ntsc = c.ntsc;
        script.dvFormat = c.dv;
        select(view.videoDeviceCombo()->findText(QString::fromUtf8(c.device), Qt::MatchStartsWith));
        EXPECT_EQ(view.resolutionCombo()->currentText(), QString::fromUtf8(c.video));
        EXPECT_EQ(view.audioFormatCombo()->currentText(), QString::fromUtf8(c.audio));
        EXPECT_FALSE(view.resolutionCombo()->isEnabled());
        EXPECT_EQ(settings().readNumEntry(QStringLiteral("lastVResX")), 720);
        EXPECT_EQ(settings().readNumEntry(QStringLiteral("lastASamplerate")), 44100);
    }
}

// A stored capture folder that is no folder, or is gone (a drive unplugged): the page captures
// to its usual folder, says why when shown, and the settings keep the stored name.
TEST_F(ImportViewTest, AStoredFolderThatCannotTakeCapturesIsToldAndKept) {
    const QString plain = dir.filePath(QStringLiteral("a file"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        QString stored;
        const char* why;
    } cases[] = {{QStringLiteral("/dev/zero"), "is not a folder"},
                 {plain, "is not a folder"},
                 {dir.filePath(QStringLiteral("unplugged/films")), "does not exist"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        settings().writeEntry(QStringLiteral("MediaFolder"), c.stored);
        hub.messages.clear();
        ZRImportView& view = shown();
        const QString standIn = view.folderCombo()->currentText();
        EXPECT_TRUE(QFileInfo(standIn).isDir()) << standIn.toStdString();
        EXPECT_EQ(hub.messages.filter(QStringLiteral("capture folder")),
                  QStringList{QStringLiteral("The capture folder '%1' %2: captures go to '%3' "
                                             "until another folder is chosen")
                                  .arg(c.stored, QLatin1String(c.why), standIn)});
        view.hide();
        EXPECT_EQ(settings().readEntry(QStringLiteral("MediaFolder")), c.stored);
        page.reset();
    }
}

// The capture folder removed or closed while the program runs: the next time the page is shown
// it says so and captures to its usual folder, as for a stored folder it cannot use.
TEST_F(ImportViewTest, AFolderThatCanNoLongerTakeCapturesIsToldWhenThePageIsShown) {
    enum class Loss { Removed, ReadOnly };
    for (Loss loss : {Loss::Removed, Loss::ReadOnly}) {
        SCOPED_TRACE(int(loss));
        const QString films = dir.filePath(QStringLiteral("films%1").arg(int(loss)));
        ASSERT_TRUE(QDir().mkpath(films));
        settings().writeEntry(QStringLiteral("MediaFolder"), films);
        ZRImportView& view = shown();
        ASSERT_EQ(view.folderCombo()->currentText(), films);
        view.hide();
        const char* why = "does not exist";
        if (loss == Loss::Removed) {
            ASSERT_TRUE(QDir(films).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::setPermissions(films, QFile::ReadOwner | QFile::ExeOwner));
            why = "cannot be written (Permission denied)";
            if (::access(QFile::encodeName(films).constData(), W_OK) == 0) {
                // The superuser writes any folder: nothing to tell.
                QFile::setPermissions(films,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                page.reset();
                continue;
            }
        }
        hub.messages.clear();
        view.show();
        const QString standIn = view.folderCombo()->currentText();
        EXPECT_NE(standIn, films);
        EXPECT_TRUE(QFileInfo(standIn).isDir()) << standIn.toStdString();
        EXPECT_EQ(hub.messages.filter(QStringLiteral("capture folder")),
                  QStringList{QStringLiteral("The capture folder '%1' %2: captures go to '%3' "
                                             "until another folder is chosen")
                                  .arg(films, QLatin1String(why), standIn)});
        view.hide();
        EXPECT_EQ(settings().readEntry(QStringLiteral("MediaFolder")), films);
        QFile::setPermissions(films, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        page.reset();
    }
}

// The capture folder removed, then put back: the page told of the loss captures where the user
// chose again once the folder is back, and tells nothing more; its note leaves the status bar
// with the page, so that the other pages do not go on saying the folder is gone.
TEST_F(ImportViewTest, TheFolderPutBackIsTakenAgainAndTheNoteGoes) {
    const QString films = dir.filePath(QStringLiteral("My Videos"));
    ASSERT_TRUE(QDir().mkpath(films));
    settings().writeEntry(QStringLiteral("MediaFolder"), films);
    ZRImportView& view = shown();
    view.hide();
    ASSERT_TRUE(QDir(films).removeRecursively());
    hub.messages.clear();
    view.show();
    ASSERT_NE(view.folderCombo()->currentText(), films);
    ASSERT_EQ(hub.messages.filter(QStringLiteral("does not exist")).size(), 1);
    view.hide();
    EXPECT_EQ(hub.messages.last(), QString()) << hub.messages.join('|').toStdString();

    ASSERT_TRUE(QDir().mkpath(films));
    hub.messages.clear();
    view.show();
    EXPECT_EQ(view.folderCombo()->currentText(), films);
    EXPECT_TRUE(hub.messages.filter(QStringLiteral("capture folder")).isEmpty())
        << hub.messages.join('|').toStdString();
    view.hide();
    EXPECT_EQ(settings().readEntry(QStringLiteral("MediaFolder")), films);
    // Gone once more: told once more.
    ASSERT_TRUE(QDir(films).removeRecursively());
    hub.messages.clear();
    view.show();
    EXPECT_EQ(hub.messages.filter(QStringLiteral("does not exist")).size(), 1);
    view.hide();
}

// A stored capture folder whose name is no text in the system's encoding (Latin-1 bytes in the
// UTF-8 settings file) cannot be reached by any path the page forms, though it exists: the page
// captures to its usual folder and says so when shown, and the settings keep the stored name
// until the user chooses another folder.
TEST_F(ImportViewTest, AFolderNamedInAnotherEncodingIsKeptInTheSettingsAndItsStandInTold) {
    const QByteArray stored = QFile::encodeName(dir.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(stored.constData(), 0700), 0);
    const QString ini = dir.filePath(QStringLiteral("clipstead.ini"));
    const auto raw = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("# Config File\n[General Settings]\nMediaFolder=" + stored +
                "\nMediaFile=take0001\n");
    }
    appState().settings()->reload();

    ZRImportView& view = shown();
    const QString standIn = view.folderCombo()->currentText();
    EXPECT_TRUE(QFileInfo(standIn).isDir()) << standIn.toStdString();
    const QStringList told = hub.messages.filter(QStringLiteral("encoding cannot hold"));
    ASSERT_EQ(told.size(), 1) << hub.messages.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("'%1'").arg(standIn))) << told[0].toStdString();
    view.hide();
    ASSERT_TRUE(settings().writeFile());
    EXPECT_TRUE(raw().contains("MediaFolder=" + stored + "\n")) << raw().toStdString();
    EXPECT_TRUE(raw().contains("MediaFile=take0001\n")) << raw().toStdString();

    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    view.show();
    view.folderCombo()->addItem(chosen);
    view.folderCombo()->setCurrentText(chosen);
    view.slotTempFolderActivated(chosen);
    ASSERT_TRUE(settings().writeFile());
    EXPECT_TRUE(raw().contains("MediaFolder=" + QFile::encodeName(chosen) + "\n"))
        << raw().toStdString();
}

// The question names the files the capture would write over; Yes removes those alone, No
// moves to another name and says so.
TEST_F(ImportViewTest, NamesInUseAskAndYesRemovesOnlyTheCapture) {
    struct Case {
        const char* name;
        QStringList present;
        const char* base;
        QList<int> answers;
        QStringList named; ///< the files the question names; none: not asked
        const char* nameAfter;
        QStringList left;
        const char* device = "WDM Lumen WDM Card";
    } cases[] = {
        {"free name", {}, "capture0001", {}, {}, "capture0001", {}},
        {"yes",
         {"capture0001.avi", "capture000101.avi", "capture0001.zrs", "capture0001xy.txt"},
         "capture0001",
         {0},
         {"capture0001.avi", "capture000101.avi"},
         "capture0001",
         {"capture0001.zrs", "capture0001xy.txt"}},
        {"no",
         {"capture0001.avi"},
         "capture0001",
         {1},
         {"capture0001.avi"},
         "capture0002",
         {"capture0001.avi"}},
        {"abort",
         {"capture0001.avi"},
         "capture0001",
         {2},
         {"capture0001.avi"},
         "capture0002",
         {"capture0001.avi"}},
        {"brackets", {"cap[ab].avi"}, "cap[ab]", {0}, {"cap[ab].avi"}, "cap[ab]", {}},
        {"a segment of an MPEG capture",
         {"capture000201.mpg"},
         "capture0002",
         {1},
         {"capture000201.mpg"},
         "capture0001",
         {"capture000201.mpg"},
         "Kestrel 200"},
        {"a 100th segment",
         {"capture0001100.avi"},
         "capture0001",
         {0},
         {"capture0001100.avi"},
         "capture0001",
         {}},
        {"nothing a capture writes",
         {"capture0001.zrs"},
         "capture0001",
         {},
         {},
         "capture0001",
         {"capture0001.zrs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir folder(dir.filePath(QString::fromUtf8(c.name)));
        folder.mkpath(QStringLiteral("."));
        for (const QString& p : c.present) {
            QFile f(folder.filePath(p));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        settings().writeEntry(QStringLiteral("MediaFolder"), folder.path());
        settings().writeEntry(QStringLiteral("MediaFile"), QString::fromUtf8(c.base));
        services.questions.clear();
        services.answers = c.answers;
        hub.messages.clear();
        ZRImportView& view = shown();
        select(rowOf(c.device));
        ASSERT_EQ(services.questions.size(), c.named.isEmpty() ? 0 : 1);
        if (!c.named.isEmpty()) {
            // Enter keeps the files: they may be the only copy of a recording.
            EXPECT_EQ(services.defaults.last(), 1) << "No";
            EXPECT_EQ(services.questions.first(),
                      c.named.size() == 1
                          ? QStringLiteral("Do you want to overwrite '%1'?")
                                .arg(QDir::toNativeSeparators(folder.filePath(c.named.front())))
                          : QStringLiteral("Do you want to overwrite these %1 files in '%2'?\n%3")
                                .arg(c.named.size())
                                .arg(QDir::toNativeSeparators(folder.path()),
                                     c.named.join(QLatin1Char('\n'))));
        }
        EXPECT_EQ(view.fileNameCombo()->currentText(), QString::fromUtf8(c.nameAfter));
        if (c.answers.value(0, 0) != 0) {
            EXPECT_EQ(hub.messages.filter(QString::fromUtf8(c.nameAfter)).size(), 1)
                << hub.messages.join('|').toStdString();
        }
        EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), c.left);
        page.reset();
    }
}

// A name typed into the file-name box and taken with Return goes through the same check and into
// the settings however many names the list already holds; the list keeps its six newest, newest
// first. The keys go where a hand's go: to the widget with the focus after a click on the box.
TEST_F(ImportViewTest, TypedNamesAreTakenWhenTheListIsFull) {
    touch(QStringLiteral("mid0001.avi"));
    ZRImportView& view = shown();
    select(rowOf("WDM Lumen WDM Card"));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QLineEdit* edit = view.fileNameCombo()->lineEdit();
    ASSERT_NE(edit, nullptr);
    const auto type = [&](const char* name) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, QString::fromUtf8(name));
        QTest::keyClick(focus, Qt::Key_Return);
    };
    for (const char* name : {"a0001", "b0001", "c0001", "d0001", "e0001"})
        type(name);
    ASSERT_EQ(view.fileNameCombo()->count(), 6);
    const auto listed = [&] {
        QStringList names;
        for (int i = 0; i < view.fileNameCombo()->count(); ++i)
            names << view.fileNameCombo()->itemText(i);
        return names;
    };
    EXPECT_EQ(listed(), (QStringList{"e0001", "d0001", "c0001", "b0001", "a0001",
                                     view.fileNameCombo()->itemText(5)}));
    struct Case {
        const char* typed;
        bool asked;
    } cases[] = {{"mid0001", true}, {"late0001", false}, {"b0001", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        services.questions.clear();
        services.answers = {0};
        type(c.typed);
        EXPECT_EQ(services.questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(view.fileNameCombo()->currentText(), c.typed);
        EXPECT_EQ(view.fileNameCombo()->itemText(0), c.typed);
        EXPECT_EQ(view.fileNameCombo()->count(), 6);
        EXPECT_EQ(settings().readEntry(QStringLiteral("MediaFile")), c.typed);
        EXPECT_EQ(listed().count(QString::fromUtf8(c.typed)), 1);
        EXPECT_EQ(QFileInfo(view.capturePath()).fileName(), QString::fromUtf8(c.typed) + ".avi");
    }
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("mid0001.avi"))));
    // Record takes the name shown, and nothing was taken meanwhile.
    hub.messages.clear();
    view.slotStartRec();
    EXPECT_EQ(view.recordState(), ZRImportView::Recording);
    EXPECT_EQ(QFileInfo(view.capturePath()).fileName(), "b0001.avi");
    EXPECT_TRUE(hub.messages.filter("meanwhile").isEmpty()) << hub.messages.join('|').toStdString();
    view.slotStopRec();
}

// A capture of some two hundred segments under the name: the question names the folder and a
// few of them, in a box of a few lines whose buttons stay on the screen.
TEST_F(ImportViewTest, TheQuestionOverManySegmentsKeepsTheSizeOfTheScreen) {
    QDir folder(dir.filePath(QStringLiteral("many")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (int i = 1; i <= 200; ++i) {
        QFile f(
            folder.filePath(QStringLiteral("capture0001%1.avi").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    settings().writeEntry(QStringLiteral("MediaFolder"), folder.path());
    settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
    services.answers = {1};
    ZRImportView& view = shown();
    select(rowOf("WDM Lumen WDM Card"));
    ASSERT_EQ(services.questions.size(), 1);
    const QString text = services.questions.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Do you want to overwrite these 200 files in '%1'?")
                                    .arg(QDir::toNativeSeparators(folder.path()))))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nand 196 more"))) << text.toStdString();
    EXPECT_LE(text.count(u'\n'), 5);
    EXPECT_EQ(view.fileNameCombo()->currentText(), QStringLiteral("capture0002"));

    // The box the window shows for it.
    int height = 0;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            height = box->height();
            box->close();
        }
    });
    ZRWindowServices window;
    window.question(&view, QStringLiteral("Overwriting Media Files"), text,
                    {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Abort")}, 1, 2);
    EXPECT_GT(height, 0);
    EXPECT_LT(height, 300);
}

namespace {

// The bytes of a camcorder capture of a few frames killed while it recorded: a segment the
// program can read once completed.
const QByteArray& killedSegmentBytes() {
    static const QByteArray bytes = [] {
        QTemporaryDir seed;
        const std::string path = killedrecording::killedCamcorderCapture(
            QFile::encodeName(seed.filePath("seed0001")).toStdString(),
            zrieee1394::generatedTape(4, false));
        QFile file(QFile::decodeName(path.c_str()));
        QByteArray read = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        platform::forgetOwnFile(path);
        return read;
    }();
    return bytes;
}

// Writes `bytes` to `path`, created as the program's own file (a capture's segment) or the
// user's.
void writeSegment(const QString& path, const QByteArray& bytes, bool own = true) {
    const std::string name = QFile::encodeName(path).toStdString();
    const int fd = own ? platform::createOwnFile(name, O_WRONLY)
                       : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray bytesIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// "MediaFile" as the settings file on the disk holds it, once a save under way ended.
QString savedMediaFile() {
    for (int i = 0; i < 500 && appState().settings()->isSaving(); ++i)
        QTest::qWait(10);
    QConfig saved(QConfig::Flavour::Program, appState().settings()->fileName());
    saved.setGroup(QStringLiteral("General Settings"));
    return saved.readEntry(QStringLiteral("MediaFile"));
}

double framesIn(const QString& path) {
    mediaimport::MediaFile clip;
    std::string error;
    return clip.open(QFile::encodeName(path).toStdString(), &error)
               ? clip.playLength() * clip.frameRate()
               : -1;
}

} // namespace

// A capture the program was killed in leaves segments that are still recorded as the
// program's: the next start lists them under "Captured" and says so, once. One that holds
// nothing the program can read is not listed, and the line does not count it: a box names it.
TEST_F(ImportViewTest, SegmentsOfAKilledCaptureAreListedOnceAtTheNextStart) {
    writeSegment(file("killed000301.avi"), killedSegmentBytes());
    writeSegment(file("killed000302.avi"), killedSegmentBytes());
    writeSegment(file("killed0004.mpg"), QByteArray(1024, 'c'));        // no picture in it
    writeSegment(file("killed000501.avi"), QByteArray());               // empty: cleaned elsewhere
    writeSegment(file("users000601.avi"), killedSegmentBytes(), false); // the user's own file
    writeSegment(file("killed0007.ovl"), QByteArray(100, 'l'));         // no segment

    ZRImportView& view = shown();
    hub.captured.clear();
    hub.messages.clear();
    services.informations.clear();
    EXPECT_GE(view.listUnfinishedCaptures(), 2);
    const QStringList mine = hub.captured.filter(QStringLiteral("killed")) +
                             hub.captured.filter(QStringLiteral("users"));
    EXPECT_EQ(mine, (QStringList{"Captured:killed000301.avi", "Captured:killed000302.avi"}));
    ASSERT_EQ(hub.messages.size(), 1);
    EXPECT_TRUE(hub.messages[0].contains(QStringLiteral("killed000302.avi")))
        << hub.messages[0].toStdString();
    EXPECT_TRUE(hub.messages[0].contains(QStringLiteral("Captured")));
    EXPECT_FALSE(hub.messages[0].contains(QStringLiteral("killed0004"))) << "counted, not listed";
    ASSERT_EQ(services.informations.size(), 1);
    EXPECT_EQ(services.informations[0],
              QStringLiteral("A capture cut short when the program ended is not listed under "
                             "\"Captured\":\n'%1': no picture or sound the program can read is "
                             "in it\nIt is left as it is.")
                  .arg(QDir::toNativeSeparators(file("killed0004.mpg"))));

    // Said once: the next start finds nothing more of them, and every file stays.
    hub.captured.clear();
    hub.messages.clear();
    services.informations.clear();
    view.listUnfinishedCaptures();
    EXPECT_TRUE(hub.captured.filter(QStringLiteral("killed")).isEmpty());
    EXPECT_TRUE(hub.messages.filter(QStringLiteral("killed")).isEmpty());
    EXPECT_TRUE(services.informations.isEmpty());
    EXPECT_GT(framesIn(file("killed000301.avi")), 3.5);
    EXPECT_EQ(bytesIn(file("killed0004.mpg")), QByteArray(1024, 'c'));
    EXPECT_EQ(bytesIn(file("users000601.avi")), killedSegmentBytes());
}

// The start-up line after a capture of many segments was killed: a few names and how many
// more, on one line.
TEST_F(ImportViewTest, ManyKilledSegmentsAreToldOnOneShortLine) {
    for (int i = 1; i <= 39; ++i)
        writeSegment(file(QStringLiteral("long0001%1.avi").arg(i, 2, 10, QLatin1Char('0'))),
                     killedSegmentBytes());
    ZRImportView& view = shown();
    hub.messages.clear();
    EXPECT_GE(view.listUnfinishedCaptures(), 39);
    ASSERT_EQ(hub.messages.size(), 1);
    const QString line = hub.messages[0];
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("long000101.avi"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" more"))) << line.toStdString();
    EXPECT_FALSE(line.contains(dir.path())) << line.toStdString();
    EXPECT_LT(line.size(), 160) << line.toStdString();
}

// An MPEG encoder card's capture killed while it recorded its second segment: the next start
// ends the segment it was writing as a whole program stream (cut after its last whole pack, its
// last picture padded, the end code after it), so that it decodes cleanly, and leaves the
// segment before it, finished at the split, as it is.
TEST_F(ImportViewTest, AnMpegCaptureKilledWhileRecordingEndsWholeAtTheNextStart) {
    const QString source = dir.filePath(QStringLiteral("source.mpg"));
    bool ran = false;
    (void)ffprobe::spawnAndRead(
        "ffmpeg",
        {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=4", "-f",
         "lavfi", "-i", "sine=frequency=440:duration=4", "-target", "pal-vcd", "-y", source},
        ffprobe::Outputs::Errors, std::string(), &ran);
    ASSERT_TRUE(ran);
    const QByteArray stream = bytesIn(source);
    constexpr int kPack = 2324;
    const int packs = int(stream.size() / kPack);
    ASSERT_GT(packs, 100);
    const QByteArray first = stream.left(packs / 2 * kPack);
    // The second segment: whole packs, a pack cut short, and room reserved ahead.
    const QByteArray second =
        stream.mid(first.size(), (packs - packs / 2 - 3) * kPack + 900) + QByteArray(5000, '\0');
    writeSegment(file("mpgkill000101.mpg"), first);
    writeSegment(file("mpgkill000102.mpg"), second);

    ZRImportView& view = shown();
    hub.captured.clear();
    EXPECT_EQ(view.listUnfinishedCaptures(), 2);
    EXPECT_EQ(hub.captured.filter(QStringLiteral("mpgkill")),
              (QStringList{"Captured:mpgkill000101.mpg", "Captured:mpgkill000102.mpg"}));
    EXPECT_EQ(bytesIn(file("mpgkill000101.mpg")), first);
    const QByteArray ended = bytesIn(file("mpgkill000102.mpg"));
    EXPECT_EQ(ended.size(), (packs - packs / 2 - 3) * kPack + 4);
    EXPECT_TRUE(ended.endsWith(QByteArray("\0\0\1\xB9", 4)));
    // The capture, its two segments one after the other, decodes cleanly to its end.
    const QString joined = dir.filePath(QStringLiteral("joined.mpg"));
    {
        QFile out(joined);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(first + ended);
    }
    EXPECT_EQ(ffprobe::decodeErrors(QFile::encodeName(joined).toStdString()), "");
    EXPECT_GT(ffprobe::decoded(QFile::encodeName(joined).toStdString()).pictures, 60);
}

// Captures killed while they recorded: the camcorder's segment under its own name, the capture
// card's file under its pending name. The next start completes both, lists them under their
// names, and moves the name in force on past the one they hold; a question that would write
// over one of them says what it is.
TEST_F(ImportViewTest, CapturesKilledWhileRecordingAreKeptWholeAndNamed) {
    killedrecording::killedCamcorderCapture(QFile::encodeName(file("capture0006")).toStdString(),
                                            zrieee1394::generatedTape(40, false));
    // Pictures that change, so that the frames fill the writer's buffers and reach the disk.
    killedrecording::killedCardRecording(QFile::encodeName(file("card0001.avi")).toStdString(),
                                         "Motion JPEG", 60);
    ASSERT_TRUE(QFileInfo::exists(file("card0001.avi.part")));
    settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0006"));

    ZRImportView& view = shown();
    hub.captured.clear();
    hub.messages.clear();
    EXPECT_EQ(view.listUnfinishedCaptures(), 2);
    EXPECT_EQ(hub.captured, (QStringList{"Captured:capture000601.avi", "Captured:card0001.avi"}));
    ASSERT_EQ(hub.messages.size(), 1);
    EXPECT_TRUE(hub.messages[0].contains(QStringLiteral("card0001.avi")));
    EXPECT_FALSE(QFileInfo::exists(file("card0001.avi.part")));
    for (const char* name : {"capture000601.avi", "card0001.avi"}) {
        SCOPED_TRACE(name);
        mediaimport::MediaFile clip;
        std::string error;
        ASSERT_TRUE(clip.open(QFile::encodeName(file(QLatin1String(name))).toStdString(), &error))
            << error;
        EXPECT_GT(clip.playLength() * clip.frameRate(), 20.0) << "no longer one frame long";
    }
    EXPECT_EQ(view.fileNameCombo()->currentText(), QStringLiteral("capture0007"));
    // Their records are gone: the settings that list them and the name past them are saved.
    EXPECT_EQ(savedMediaFile(), QStringLiteral("capture0007"));
    EXPECT_EQ(view.listUnfinishedCaptures(), 0);

    // Chosen again by hand, the name asks before anything is written over.
    select(rowOf("WDM Lumen WDM Card"));
    services.questions.clear();
    services.answers = {1};
    view.fileNameCombo()->setEditText(QStringLiteral("capture0006"));
    view.slotFilenameActivated(QStringLiteral("capture0006"));
    ASSERT_EQ(services.questions.size(), 1);
    EXPECT_TRUE(services.questions[0].startsWith(
        QStringLiteral("Kept from a capture cut short when the program ended: capture000601.avi\n"
                       "Do you want to overwrite '")))
        << services.questions[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(file("capture000601.avi")));
}

// A start stopped after it completed and named the captures cut short, before it listed them
// (killed at the media check that follows): their records stay, and the next start lists and
// tells them, whole as they are, once.
TEST_F(ImportViewTest, ACaptureRepairedByAStartStoppedBeforeListingIsListedByTheNext) {
    killedrecording::killedCamcorderCapture(QFile::encodeName(file("cut0001")).toStdString(),
                                            zrieee1394::generatedTape(40, false));
    QStringList expected{"Captured:cut000101.avi"};
#if !defined(__SANITIZE_THREAD__)
    // The card's writer starts threads in the forked child, which the thread sanitizer cannot
    // follow once the window's threads run; the other builds cover the card.
    killedrecording::killedCardRecording(QFile::encodeName(file("cutcard.avi")).toStdString(),
                                         "Motion JPEG", 60);
    expected << "Captured:cutcard.avi";
#endif
    ZRImportView& view = shown();
    hub.captured.clear();
    hub.messages.clear();
    // The repair and the names, and nothing after them.
    (void)capturefiles::takeUnfinishedCaptures();
    EXPECT_FALSE(QFileInfo::exists(file("cutcard.avi.part")));
    EXPECT_TRUE(hub.captured.isEmpty());

    EXPECT_EQ(view.listUnfinishedCaptures(), expected.size());
    EXPECT_EQ(hub.captured, expected);
    ASSERT_EQ(hub.messages.size(), 1);
    EXPECT_TRUE(hub.messages[0].contains(QStringLiteral("cut000101.avi")))
        << hub.messages[0].toStdString();
    for (const QString& listed : expected) {
        SCOPED_TRACE(listed.toStdString());
        EXPECT_GT(framesIn(file(listed.mid(9))), 30.0);
    }
    // Listed and saved, their records go.
    hub.captured.clear();
    EXPECT_EQ(view.listUnfinishedCaptures(), 0);
    EXPECT_TRUE(hub.captured.filter(QStringLiteral("cut")).isEmpty());
}

// A capture cut short that cannot be completed or named now (its file read-only, as on a disk
// remounted so; a file size limit, as on a full disk; a folder the program may not rename in) is
// not listed nor counted as kept: a box names it, says why and that it is tried again at the
// next start, and its record stays. The next start, the cause gone, completes and lists it in
// full.
TEST_F(ImportViewTest, ACaptureThatCannotBeCompletedNowIsToldAndTriedAgain) {
    enum class Cause { ReadOnlyFile, SizeLimit, ReadOnlyFolder };
    struct Case {
        const char* what;
        Cause cause;
        bool card; // the capture card's recording under its pending name, else a segment
        const char* name;
    } cases[] = {
        {"read-only file", Cause::ReadOnlyFile, false, "rofile000101.avi"},
        {"file size limit", Cause::SizeLimit, false, "limit000101.avi"},
        {"read-only folder", Cause::ReadOnlyFolder, true, "rofolder.avi"},
    };
    ZRImportView& view = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
        // The card's writer starts threads in the forked child, which the thread sanitizer
        // cannot follow once the window's threads run; the other builds cover the case.
        if (c.card) continue;
#endif
        const QString final = file(QLatin1String(c.name));
        const QString left = QFile::decodeName(
            c.card ? killedrecording::killedCardRecording(QFile::encodeName(final).toStdString(),
                                                          "Motion JPEG", 60)
                         .c_str()
                   : killedrecording::killedCamcorderCapture(
                         QFile::encodeName(final.chopped(6)).toStdString(),
                         zrieee1394::generatedTape(40, false))
                         .c_str());
        const QByteArray killed = bytesIn(left);
        ASSERT_GT(killed.size(), 100000);
        hub.captured.clear();
        hub.messages.clear();
        services.informations.clear();
        {
            std::optional<testsupport::Unwritable> readOnly;
            std::optional<testsupport::FileSizeLimit> limit;
            // Below where the index goes: its write fails as on a full disk.
            if (c.cause == Cause::SizeLimit)
                limit.emplace(long(killed.size() / 2));
            else
                readOnly.emplace(
                    QFile::encodeName(c.cause == Cause::ReadOnlyFile ? left : dir.path())
                        .toStdString());
            if (readOnly && !readOnly->works())
                GTEST_SKIP() << "nothing here can be made read-only";
            view.listUnfinishedCaptures();
        }
        const QString name = QFileInfo(final).completeBaseName();
        EXPECT_TRUE(hub.captured.filter(name).isEmpty()) << hub.captured.join(' ').toStdString();
        EXPECT_TRUE(hub.messages.filter(name).isEmpty()) << hub.messages.join('|').toStdString();
        ASSERT_EQ(services.informations.size(), 1);
        const QString told = services.informations[0];
        // One the folder would not let take its name was completed all the same.
        const bool completed = c.cause == Cause::ReadOnlyFolder;
        EXPECT_TRUE(told.startsWith(
            (completed ? QStringLiteral("A capture cut short when the program ended was "
                                        "completed and is kept under its \".part\" name, "
                                        "because its folder did not allow the rename:\n'%1': ")
                       : QStringLiteral("A capture cut short when the program ended could not "
                                        "be completed:\n'%1': "))
                .arg(QDir::toNativeSeparators(left))))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(completed ? QStringLiteral("\nIts name is tried again at the "
                                                             "next start.")
                                            : QStringLiteral("\nIt is left as it is and tried "
                                                             "again at the next start.")))
            << told.toStdString();
        if (completed) {
            EXPECT_EQ(platform::completeCutShortAvi(QFile::encodeName(left).toStdString()).outcome,
                      platform::AviCompletion::Outcome::WasWhole);
        }
        if (c.cause == Cause::SizeLimit) {
            EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                << told.toStdString();
        }
        if (c.cause != Cause::ReadOnlyFolder) {
            EXPECT_EQ(bytesIn(left), killed);
        }

        // The cause gone, the next start completes and lists it.
        services.informations.clear();
        EXPECT_GE(view.listUnfinishedCaptures(), 1);
        EXPECT_EQ(hub.captured.filter(name),
                  QStringList{"Captured:" + QFileInfo(final).fileName()});
        EXPECT_TRUE(services.informations.isEmpty())
            << services.informations.join('|').toStdString();
        EXPECT_FALSE(QFileInfo::exists(final + ".part"));
        EXPECT_GT(framesIn(final), 30.0);
        hub.captured.clear();
        view.listUnfinishedCaptures();
        EXPECT_TRUE(hub.captured.filter(name).isEmpty());
    }
}

// A capture another copy of the program still writes is no capture cut short: the files its
// writers hold (a camcorder's segment, a capture card's file under its pending name) are neither
// completed, named, listed nor removed, and their writers finish them as if nothing happened.
TEST_F(ImportViewTest, FilesALiveWriterHoldsAreLeftUntouched) {
    const auto tape = zrieee1394::generatedTape(30, false);
    segments::ZRDVSceneSplitWriter camcorder;
    ASSERT_TRUE(camcorder.open(QFile::encodeName(file("live0001")).toStdString(), {}));
    for (const auto& frame : tape)
        ASSERT_EQ(camcorder.write(frame), segments::ZRDVSceneSplitWriter::Result::Written);
    platform::AviWriter card;
    card.setRecording(true);
    ASSERT_EQ(card.openDShow("Motion JPEG", "PCM",
                             QFile::encodeName(file("livecard.avi")).constData(), 160, 120, 25.0,
                             32000, 2, 16, 0, -1, -1, -1),
              platform::kAviOk);
    const std::vector<unsigned char> sound(32000 / 25 * 4, 0);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(card.genVideoSample(killedrecording::cardPicture(i).data(), 160 * 4), 0);
        ASSERT_EQ(card.genAudioSample(sound.data(), int(sound.size())), 0);
    }
    const QString segment = file("live000101.avi");
    const QByteArray written[] = {bytesIn(segment), bytesIn(file("livecard.avi.part"))};
    ASSERT_GT(written[0].size(), 144000 * 20);
    ASSERT_NE(written[1], QByteArray("<none>"));

    ZRImportView& view = shown();
    hub.captured.clear();
    services.informations.clear();
    view.listUnfinishedCaptures();
    EXPECT_TRUE(hub.captured.filter(QStringLiteral("live")).isEmpty())
        << hub.captured.join(' ').toStdString();
    EXPECT_TRUE(services.informations.isEmpty()) << services.informations.join('|').toStdString();
    EXPECT_EQ(bytesIn(segment), written[0]);
    EXPECT_EQ(bytesIn(file("livecard.avi.part")), written[1]);

    ASSERT_TRUE(camcorder.finish());
    EXPECT_EQ(card.closeKeepingWritten(), 0);
    EXPECT_EQ(framesIn(QFile::decodeName(camcorder.result().c_str())), 30.0);
    EXPECT_EQ(framesIn(file("livecard.avi")), 30.0);
    // Finished, they are named; no page listed them, so the next start does, once.
    hub.captured.clear();
    view.listUnfinishedCaptures();
    EXPECT_EQ(hub.captured.filter(QStringLiteral("live")),
              (QStringList{"Captured:live0001.avi", "Captured:livecard.avi"}));
    hub.captured.clear();
    view.listUnfinishedCaptures();
    EXPECT_TRUE(hub.captured.filter(QStringLiteral("live")).isEmpty());
}

TEST_F(ImportViewTest, ACaptureReachesCapturedAndTheNextNameFollows) {
    struct Case {
        const char* device;
        const char* collected;
        const char* next;
    } cases[] = {
        {"WDM Lumen WDM Card", "Captured:capture0001.avi", "capture0002.avi"},
        {"DV CAM/VCR", "Captured:capture0001.avi", "capture0002.ovl"},
        {"Kestrel 200", "Captured:capture0001.mpg", "capture0002.mvl"},
    };
    QWidget edit, produce;
    appState().editButton = &edit;
    appState().produceButton = &produce;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        hub.captured.clear();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
        ZRImportView& view = shown();
        QSignalSpy announced(&view, &ZRImportView::capturedFile);
        select(view.videoDeviceCombo()->findText(QString::fromUtf8(c.device), Qt::MatchStartsWith));
        view.button(ZRImportView::RecordHddButton)->click();
        EXPECT_EQ(view.recordState(), ZRImportView::Recording);
        EXPECT_FALSE(edit.isEnabled());
        EXPECT_TRUE(view.button(ZRImportView::StopHddButton)->isEnabled());
        // Device and file changes are refused while recording.
        view.folderCombo()->insertItem(0, QStringLiteral("/elsewhere"));
        view.folderCombo()->setCurrentIndex(0);
        view.slotSelectFile();
        EXPECT_EQ(view.folderCombo()->currentText(), QDir::toNativeSeparators(dir.path()));
        view.button(ZRImportView::StopHddButton)->click();
        EXPECT_EQ(view.recordState(), ZRImportView::Idle);
        EXPECT_TRUE(edit.isEnabled());
        EXPECT_TRUE(produce.isEnabled());
        EXPECT_EQ(hub.captured, QStringList{QString::fromUtf8(c.collected)});
        EXPECT_EQ(announced.count(), 1);
        EXPECT_TRUE(view.capturePath().endsWith(QString::fromUtf8(c.next)));
        EXPECT_NE(view.factory()->activePath(), nullptr);
        EXPECT_FALSE(view.button(ZRImportView::RecordHddButton)->isChecked());
        EXPECT_EQ(settings().readEntry(QStringLiteral("MediaFile")),
                  QFileInfo(view.capturePath()).completeBaseName());
        // Saved at once: a program killed right after the capture still offers the next name.
        EXPECT_EQ(savedMediaFile(), QFileInfo(view.capturePath()).completeBaseName());
        // Hiding afterwards keeps the capture.
        page.reset();
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8(c.collected).mid(9))));
    }
    appState().editButton = nullptr;
    appState().produceButton = nullptr;
}

// The record timer stops a capture; the estimate of the disk space left does not (the writer
// stops at the first frame it cannot write), however little it finds.
TEST_F(ImportViewTest, RecordDisplayStopsOnTheClockAlone) {
    struct Case {
        const char* name;
        bool timerOn;
        int h, m, s;
        int64_t seconds;                ///< clock advance after the start
        std::optional<int64_t> freeNow; ///< free space at the tick
        bool stopped;
        const char* message;
    } cases[] = {
        {"timer of zero", true, 0, 0, 0, 2, int64_t(50e9), true, "timer had expired"},
        {"timer not yet due", true, 0, 0, 0, 1, int64_t(50e9), false, nullptr},
        {"disk nearly full", false, 0, 30, 0, 5, 2000000, false, nullptr},
        {"unknown free space", false, 0, 30, 0, 5000, std::nullopt, false, nullptr},
        {"plenty left", false, 0, 30, 0, 10, int64_t(49e9), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.informations.clear();
        hub.captured.clear();
        clock = 1000;
        freeSpace = int64_t(50e9);
        ZRImportView& view = shown();
        select(view.videoDeviceCombo()->findText("DV CAM/VCR", Qt::MatchStartsWith));
        view.timerCheck()->setChecked(c.timerOn);
        view.timeSpin(0)->setValue(c.h);
        view.timeSpin(1)->setValue(c.m);
        view.timeSpin(2)->setValue(c.s);
        view.slotStartRec();
        clock += c.seconds;
        freeSpace = c.freeNow;
        view.slotRecTimer();
        EXPECT_EQ(view.recordState() == ZRImportView::Idle, c.stopped);
        if (c.message) {
            ASSERT_EQ(services.informations.size(), 1);
            EXPECT_TRUE(services.informations.first().contains(QLatin1String(c.message)));
            EXPECT_EQ(hub.captured.size(), 1);
        } else {
            EXPECT_TRUE(services.informations.isEmpty());
        }
        if (!c.freeNow) {
            EXPECT_EQ(view.freeLabel()->text(), "Free disk space unknown");
            EXPECT_TRUE(view.toGoLabel()->isHidden());
        }
        page.reset();
    }
}

// The time left follows the capture's own files: other programs filling the disk meanwhile
// shorten it only by the space they take, not by their rate.
TEST_F(ImportViewTest, TheTimeLeftFollowsTheCapturesOwnRate) {
    freeSpace = int64_t(70e9);
    ZRImportView& view = shown();
    select(view.videoDeviceCombo()->findText("DV CAM/VCR", Qt::MatchStartsWith));
    view.slotStartRec();
    ASSERT_EQ(view.recordState(), ZRImportView::Recording);
    // Ten seconds in: the capture wrote 1,000,000 bytes a second, other programs a gigabyte.
    {
        QFile written(file(QStringLiteral("capture0001.avi")));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(QByteArray(10000000, 'x'));
    }
    clock += 10;
    freeSpace = int64_t(69e9);
    view.slotRecTimer();
    // (69,000,000,000 - 2,000,000) / 1,000,000 - 10 seconds.
    EXPECT_EQ(view.freeLabel()->text(), "19 h 09 min free on disk");
    view.slotStopRec();
}

TEST_F(ImportViewTest, LowSpaceUnderARunningTimerShowsRed) {
    ZRImportView& view = shown();
    select(view.videoDeviceCombo()->findText("DV CAM/VCR", Qt::MatchStartsWith));
    view.timerCheck()->setChecked(true);
    view.slotStartRec();
    // 100 seconds at the DV rate of 3,600,000 bytes a second over the reserve.
    freeSpace = 2000000 + int64_t(3600000) * 100;
    view.slotRecTimer();
    EXPECT_TRUE(view.freeLabel()->text().endsWith(" free on disk - LOW!"));
    EXPECT_EQ(view.freeLabel()->palette().color(QPalette::WindowText), QColor(190, 0, 0));
    EXPECT_FALSE(view.toGoLabel()->isHidden());
    EXPECT_EQ(view.recordState(), ZRImportView::Recording);

    // The 30-second rule: lowering the timer to end in less than 30 s is refused.
    clock += 100;
    view.timeSpin(1)->setValue(1);
    EXPECT_EQ(view.timeSpin(1)->value(), 30);
    EXPECT_EQ(view.recordTimeSet(), 1800);
    view.timeSpin(1)->setValue(31);
    EXPECT_EQ(view.recordTimeSet(), 1860);
}

TEST_F(ImportViewTest, GraphStopsAndHidingCollectTheCapture) {
    struct Case {
        const char* name;
        const char* device;
        long code; ///< 0: the page is hidden instead
        int writerReason;
        const char* collected;
        const char* message;
    } cases[] = {
        {"device lost, one MPEG segment", "Kestrel 200", 0x1F, 0, "Captured:capture0001.mpg",
         nullptr},
        {"writer out of space", "DV CAM/VCR", 3, 2, "Captured:capture0001.avi",
         "disk space was exhausted"},
        {"writer at the size limit", "WDM Lumen", 3, 4, "Captured:capture0001.avi",
         "the system's file size limit was reached"},
        {"hidden while recording", "DV CAM/VCR", 0, 0, "Captured:capture0001.avi", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.captured.clear();
        services.informations.clear();
        script.writerReason = c.writerReason;
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        settings().writeEntry(QStringLiteral("MediaFile"), QStringLiteral("capture0001"));
        ZRImportView& view = shown();
        select(view.videoDeviceCombo()->findText(QString::fromUtf8(c.device), Qt::MatchStartsWith));
        view.slotStartRec();
        if (c.code) {
            ZRFilterPathBase* path = view.factory()->activePath();
            ASSERT_NE(path, nullptr);
            view.factory()->graph()->graph()->postEvent(int(c.code),
                                                        intptr_t(path->captureDevice()), 0);
            QCoreApplication::processEvents();
        } else {
            view.hide();
        }
        EXPECT_EQ(view.recordState(), ZRImportView::Idle);
        EXPECT_EQ(hub.captured, QStringList{QString::fromUtf8(c.collected)});
        if (c.message) {
            ASSERT_EQ(services.informations.size(), 1);
            EXPECT_TRUE(services.informations.first().contains(QLatin1String(c.message)));
        } else {
            EXPECT_TRUE(services.informations.isEmpty());
        }
        if (c.code) {
            // The lists and the graph are rebuilt for the next capture.
            EXPECT_NE(view.factory()->activePath(), nullptr);
            EXPECT_TRUE(view.capturePath().contains("capture0002"));
        } else {
            EXPECT_EQ(view.factory(), nullptr);
        }
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8(c.collected).mid(9))));
        page.reset();
    }
    script.writerReason = 0;
}

TEST_F(ImportViewTest, AGraphStopWhileIdleRebuildsListsAndGraph) {
    ZRImportView& view = shown();
    select(rowOf("WDM Lumen WDM Card"));
    backend.backend->add(ZRDeviceCategory::VideoInput, capturetest::device("@new", "Fresh Card"));
    view.factory()->graph()->graph()->postEvent(1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_GT(view.videoDeviceCombo()->findText("WDM Fresh Card"), 0);
    EXPECT_EQ(view.videoDeviceCombo()->currentText(), "WDM Lumen WDM Card");
    EXPECT_NE(view.factory()->activePath(), nullptr);
}

TEST_F(ImportViewTest, CameraTimeCodeShowsOrTurnsOff) {
    ZRImportView& view = shown();
    view.slotShowTimeCode(0x01020304);
    EXPECT_TRUE(view.cameraTimeCode()->isEnabled());
    EXPECT_EQ(view.cameraTimeCode()->fields().seconds, 3);
    view.slotShowTimeCode(0x01020399);
    EXPECT_FALSE(view.cameraTimeCode()->isEnabled());
    view.slotShowTimeCode(0x010203A0);
    EXPECT_FALSE(view.cameraTimeCode()->isEnabled());
}

TEST_F(ImportViewTest, PropertySelectorAndControls) {
    script.props = {{1, {50, 0, 100, {}}},
                    {2, {10, 0, 20, {}}},
                    {6, {8000000, 1000000, 15000000, {}}},
                    {7, {1, 0, 0, {"Tuner", "Composite"}}},
                    {9, {1, 0, 0, {"NTSC_M", "PAL_B"}}},
                    {10, {0, 0, 10, {}}},
                    {11, {0, 0, 10, {}}}};
    ZRImportView& view = shown();
    select(rowOf("WDM Lumen WDM Card"));
    QStringList entries;
    for (int i = 0; i < view.propertySelector()->count(); ++i)
        entries << view.propertySelector()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"-Select A/V Property-", "Brightness", "Contrast", "Bitrate",
                                    "TV Format"}));
    EXPECT_FALSE(view.propertySelector()->isHidden());
    EXPECT_FALSE(view.inputCombo()->isHidden());
    EXPECT_EQ(view.inputCombo()->currentText(), "Composite");

    const auto choose = [&](const char* text) {
        const int i = view.propertySelector()->findText(QLatin1String(text));
        view.propertySelector()->setCurrentIndex(i);
        view.slotAVPropSelect(i);
    };
    choose("Brightness");
    QSlider* brightness = view.propertySlider(ZRImportView::Brightness);
    EXPECT_FALSE(brightness->isHidden());
    EXPECT_EQ(brightness->maximum(), 100);
    EXPECT_EQ(brightness->value(), 50);
    brightness->setValue(60);
    EXPECT_EQ(script.setCalls.last(), "1=60");

    choose("Bitrate");
    EXPECT_TRUE(brightness->isHidden());
    EXPECT_FALSE(view.bitrateSpin()->isHidden());
    EXPECT_EQ(view.bitrateSpin()->value(), 8000000);
    EXPECT_FALSE(view.bitrateAccept()->isEnabled());
    view.bitrateSpin()->setValue(9000000);
    EXPECT_TRUE(view.bitrateAccept()->isEnabled());
    view.bitrateSpin()->setValue(8000000);
    EXPECT_FALSE(view.bitrateAccept()->isEnabled());
    view.bitrateSpin()->setValue(9000000);
    view.bitrateAccept()->click();
    EXPECT_EQ(view.appliedBitrate(), 9000000);
    EXPECT_EQ(view.factory()->captureSettings()[9], 9000000);

    choose("TV Format");
    EXPECT_FALSE(view.tvFormatCombo()->isHidden());
    EXPECT_EQ(view.tvFormatCombo()->currentText(), "PAL_B");
    view.tvFormatCombo()->setCurrentIndex(0);
    view.slotAVPropVTVFormat(0);
    EXPECT_EQ(script.setCalls.last(), "9=NTSC_M");

    view.slotAVPropVInputSelect(0);
    EXPECT_TRUE(script.setCalls.contains("7=0"));
    // Volume and balance have slots but never show.
    view.slotAVPropAVolume(3);
    EXPECT_EQ(script.setCalls.last(), "10=3");
    EXPECT_TRUE(view.propertySlider(ZRImportView::Volume)->isHidden());
    EXPECT_TRUE(view.propertySlider(ZRImportView::Balance)->isHidden());

    // A VCD project has no bit-rate entry.
    appState().formatIndex = 1;
    view.refresh();
    EXPECT_EQ(view.propertySelector()->findText("Bitrate"), -1);
    appState().formatIndex = 0;

    // A device with no property leaves the selector hidden.
    script.props.clear();
    view.refresh();
    EXPECT_TRUE(view.propertySelector()->isHidden());
    EXPECT_EQ(view.propertySelector()->count(), 1);
    EXPECT_TRUE(view.inputCombo()->isHidden());
}

// The "Camcorder" caption heads the device's property controls: a camcorder has none, and then
// neither the caption nor an empty band stands between the formats and the record timer.
TEST_F(ImportViewTest, ThePropertyBandTakesRoomOnlyWithControls) {
    script.props = {{1, {50, 0, 100, {}}}, {2, {10, 0, 20, {}}}};
    ZRImportView& view = shown();
    auto* caption = view.findChild<QLabel*>(QStringLiteral("Camcorder"));
    auto* record = view.findChild<QLabel*>(QStringLiteral("Record"));
    ASSERT_TRUE(caption && record);
    const struct {
        const char* device;
        bool band;
    } cases[] = {{"DV CAM/VCR", false}, {"WDM Lumen WDM Card", true}, {"DV CAM/VCR", false}};
    for (const auto& c : cases) {
        select(view.videoDeviceCombo()->findText(QLatin1String(c.device), Qt::MatchStartsWith));
        QCoreApplication::processEvents();
        EXPECT_EQ(caption->isHidden(), !c.band) << c.device;
        const int formatsEnd = view.audioFormatCombo()->geometry().bottom();
        if (c.band) {
            EXPECT_GT(record->y(), view.propertySelector()->geometry().bottom()) << c.device;
        } else {
            EXPECT_LT(record->y() - formatsEnd, 12) << c.device;
        }
    }
}

TEST_F(ImportViewTest, SplitSettingsRebuildOnlyWhenIdleWithAGraph) {
    ZRImportView view(nullptr, "ZRImportView");
    view.slotSplitSettingsChange();
    EXPECT_EQ(view.splitSettingsChanges(), 1);
    EXPECT_EQ(view.factory(), nullptr);
    ZRImportView& shownView = shown();
    select(rowOf("WDM Lumen WDM Card"));
    appState().splitSize = 5120;
    shownView.slotSplitSettingsChange();
    EXPECT_EQ(shownView.factory()->splitLimit(), 5120);
    appState().splitSize = 3784704;
}

namespace importtest {

/// A transport controller that records what the page asked of it.
class FakeTransport : public QObject, public IZRCaptureTransport {
public:
    QStringList calls;
    bool playing = false;
    bool enabled = true;
    QObject* object() override { return this; }
    void connectButtons(int index, QAbstractButton* button) override {
        connect(button, &QAbstractButton::clicked, this, [this, index] { command(index); });
    }
    void connectJogShuttle(ZRJogShuttle*) override {}
    void command(int index) override { calls << QStringLiteral("command %1").arg(index); }
    void clickStop() override { calls << "stop"; }
    void clickPlayFwd() override { calls << "play"; }
    void resetStates() override {}
    bool isPlaying() const override { return playing; }
    void setEnabled(bool on) override { enabled = on; }
};

} // namespace importtest

TEST_F(ImportViewTest, TheCameraTransportPlaysTheTapeBeforeRecording) {
    importtest::FakeTransport transport;
    ZRImportView& view = shown();
    view.setTransport(&transport);
    EXPECT_FALSE(transport.enabled);
    // The seven transport buttons send their commands; "STOP" also ends a disk recording.
    const std::pair<int, int> commands[] = {
        {ZRImportView::Rewind, 0},   {ZRImportView::Ffwd, 10}, {ZRImportView::FrameBwd, 4},
        {ZRImportView::FrameFwd, 6}, {ZRImportView::Pause, 5}, {ZRImportView::Stop, 14},
        {ZRImportView::Play, 8}};
    for (auto [button, command] : commands) {
        view.button(button)->click();
        EXPECT_EQ(transport.calls.last(), QStringLiteral("command %1").arg(command));
    }
    select(rowOf("WDM Lumen WDM Card"));
    EXPECT_FALSE(transport.enabled);
    select(view.videoDeviceCombo()->findText("DV CAM/VCR", Qt::MatchStartsWith));
    EXPECT_TRUE(transport.enabled);
    transport.calls.clear();
    view.slotStartRec();
    EXPECT_EQ(transport.calls, QStringList{"play"});
    view.button(ZRImportView::Stop)->click();
    EXPECT_EQ(view.recordState(), ZRImportView::Idle);
    // A tape already playing is not started again.
    transport.playing = true;
    transport.calls.clear();
    view.slotStartRec();
    EXPECT_TRUE(transport.calls.isEmpty());
    view.setTransport(nullptr);
}

// The transport row shows only what the tape does: the tape's own record button is never
// offered (its tip names the button that captures), and a greyed row shows nothing pressed.
TEST_F(ImportViewTest, TheTransportRowShowsNoRecordingThatIsNotHappening) {
    ZRImportView& view = shown();
    QAbstractButton* record = view.button(ZRImportView::Record);
    const auto lit = [&] {
        QStringList on;
        for (int i = ZRImportView::Rewind; i <= ZRImportView::Record; ++i)
            if (view.button(i)->isChecked() || view.button(i)->isDown())
                on << view.button(i)->objectName();
        return on;
    };
    const auto enabled = [&] {
        QStringList on;
        for (int i = ZRImportView::Rewind; i <= ZRImportView::Record; ++i)
            if (view.button(i)->isEnabled()) on << view.button(i)->objectName();
        return on;
    };
    EXPECT_TRUE(record->toolTip().contains("Start Record")) << record->toolTip().toStdString();
    // No device, then a camcorder: Record stays greyed and a click lights nothing.
    for (int row : {0, view.videoDeviceCombo()->findText("DV CAM/VCR", Qt::MatchStartsWith)}) {
        if (row > 0) select(row);
        EXPECT_FALSE(record->isEnabled()) << row;
        QTest::mouseClick(record, Qt::LeftButton);
        EXPECT_TRUE(lit().isEmpty()) << row;
    }
    EXPECT_TRUE(enabled().contains("PLAY"));
    // The tape reports playing, then the card is chosen: the row greys and releases "PLAY".
    view.remoteControl()->rcChangeState(4296, 0);
    EXPECT_EQ(lit(), QStringList{"PLAY"});
    select(rowOf("WDM Lumen WDM Card"));
    EXPECT_TRUE(enabled().isEmpty()) << enabled().join(' ').toStdString();
    EXPECT_TRUE(lit().isEmpty()) << lit().join(' ').toStdString();
}

// At the size the main window gives the page, a camcorder's name and a folder of ordinary length
// show whole in their boxes, and the record labels stay inside the page.
TEST_F(ImportViewTest, LongDeviceAndFolderNamesShowWhole) {
    ZRImportView view(nullptr, "ZRImportView");
    view.resize(718, 430);
    view.show();
    QCoreApplication::processEvents();
    const struct {
        ZRComboBox* box;
        QString text;
    } cases[] = {{view.videoDeviceCombo(), QStringLiteral("DV CAM/VCR - #EEFFC00100")},
                 {view.folderCombo(), QStringLiteral("/home/someone/Videos/Holiday Captures")}};
    for (const auto& c : cases) {
        const int field = c.box->width() - 28; // the arrow and the edit field's margins
        EXPECT_LE(QFontMetrics(c.box->font()).horizontalAdvance(c.text), field)
            << c.box->objectName().toStdString();
        EXPECT_LE(c.box->geometry().right(), view.width());
    }
    EXPECT_LE(view.freeLabel()->geometry().bottom(), view.height() - 8);

    // Narrower, as beside the main window's picture, the record timer's last unit stays inside.
    view.resize(700, 430);
    QCoreApplication::processEvents();
    const auto* seconds = view.findChild<QLabel*>(QStringLiteral("Sec"));
    ASSERT_TRUE(seconds);
    EXPECT_LE(seconds->geometry().right(), view.width() - 8);
}

// The record timer's boxes show their widest value ("99" hours, "59" minutes and seconds) beside
// their arrows, each unit whole beside its box, at the page's widths in the main window.
TEST_F(ImportViewTest, RecordTimerBoxesShowTheirWidestValues) {
    ZRImportView view(nullptr, "ZRImportView");
    view.show();
    for (int width : {700, 718}) {
        view.resize(width, 430);
        QCoreApplication::processEvents();
        QRect row;
        for (int i = 0; i < 3; ++i) {
            QSpinBox* spin = view.timeSpin(i);
            const auto* unit = view.findChild<QLabel*>(QLatin1String(i == 0   ? "Hrs"
                                                                     : i == 1 ? "Min"
                                                                              : "Sec"));
            ASSERT_TRUE(unit);
            SCOPED_TRACE(width);
            SCOPED_TRACE(i);
            EXPECT_GE(spin->width(), spin->minimumSizeHint().width());
            EXPECT_GE(unit->width(), unit->fontMetrics().horizontalAdvance(unit->text()));
            EXPECT_GT(unit->x(), spin->geometry().right());
            EXPECT_GT(spin->x(), row.right()) << "each box right of the unit before it";
            row = unit->geometry();
            EXPECT_LE(row.right(), view.width() - 8);
        }
    }
}
