#include "output/ZRExportView.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRExportProfiles.h"
#include "output/ZRModuleSettings.h"
#include "platform/system/SystemPaths.h"
#include "tests/app/ShellSkin.h"
#include "tests/support/TimelineDeleter.h"
#include "tests/views/FakeTimeline.h"
#include "views/ZRWindowServices.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers the bit-rate warning by script and counts how often it was asked, with what the
// `watched` box showed then; keeps the texts of the warnings shown.
class ScriptedWarning : public ZRWindowServices {
public:
    WarningAnswer answer;
    int asked = 0;
    ZRComboBox* watched = nullptr;
    QString shownWhenAsked;
    QStringList warnings;
    WarningAnswer runBitrateWarning(QWidget*) override {
        ++asked;
        if (watched) shownWhenAsked = watched->currentText();
        return answer;
    }
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
};

// Types `text` over the box's text as the user does (the keys reach the box, which hands them to
// its line edit), Return after it when `commit`.
void type(ZRComboBox* box, const char* text, bool commit) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QLatin1String(text));
    if (commit) QTest::keyClick(box, Qt::Key_Return);
}

QString sizeText(int width, int height) {
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

// A produce page on a settings file of its own and an engine timeline.
class ExportViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShellSkin();
        settingsPath = dir.filePath(QStringLiteral("clipstead.ini"));
        appState().setSettings(new QConfig(QConfig::Flavour::Program, settingsPath),
                               [](QConfig* c) { delete c; });
        ZRWindowServices::install(&services);
    }
    void TearDown() override {
        ZRWindowServices::install(nullptr);
        appState().setSettings(nullptr, nullptr);
    }
    // A page that has its timeline; the real engine unless `timeline` is given. The engine
    // outlives every page made on it.
    std::unique_ptr<ZRExportView> page(IZRTimeline* timeline = nullptr) {
        if (!timeline) {
            if (!engine) engine.reset(IZRCreateTimelineInstance(nullptr, nullptr, 1));
            timeline = engine.get();
        }
        auto view = std::make_unique<ZRExportView>(nullptr, "ZRExportView");
        view->resize(720, 300);
        view->setTimeline(timeline);
        return view;
    }
    void choose(ZRExportView& view, int position) {
        view.profileBox()->setCurrentIndex(position);
        view.slotFormatActivated(position);
    }
    QConfig& settings() { return *appState().settings(); }

    QTemporaryDir dir;
    QString settingsPath;
    ScriptedWarning services;
    std::unique_ptr<IZRTimeline, TimelineDeleter> engine;
};

TEST_F(ExportViewTest, ChosenFormatAndStandardSelectTheirProfile) {
    struct Case {
        int format;
        bool ntsc;
        int position;
    };
    // A format off the table keeps the position before (3).
    const Case cases[] = {{0, false, 1}, {0, true, 2}, {1, false, 3}, {1, true, 4},
                          {2, false, 5}, {2, true, 6}, {3, false, 7}, {3, true, 8},
                          {4, false, 0}, {4, true, 0}, {7, true, 3},  {-1, false, 3}};
    auto view = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << (c.ntsc ? " NTSC" : " PAL"));
        choose(*view, 3);
        appState().formatIndex = c.format;
        appState().ntsc = c.ntsc;
        view->selectChosenProfile();
        EXPECT_EQ(view->profileBox()->currentIndex(), c.position);
        EXPECT_EQ(view->currentProfileIndex(), c.position);
        EXPECT_EQ(!view->maxBitrateBox()->isHidden(), c.position == 7 || c.position == 8);
        EXPECT_EQ(!view->avgBitrateBox()->isHidden(), c.position == 7 || c.position == 8);
    }
    appState().formatIndex = 3;
    appState().ntsc = true;
}

TEST_F(ExportViewTest, SelectingAProfileFillsTheBoxes) {
    auto view = page();
    EXPECT_EQ(view->profileBox()->count(), 9);
    EXPECT_EQ(view->currentProfileIndex(), 0);
    choose(*view, 2); // DV-AVI NTSC
    EXPECT_EQ(view->widthBox()->currentText(), QStringLiteral("720"));
    EXPECT_EQ(view->heightBox()->currentText(), QStringLiteral("480"));
    EXPECT_EQ(view->frameRateBox()->currentText(), QStringLiteral("29.97"));
    EXPECT_EQ(view->sampleRateBox()->currentText(), QStringLiteral("48000"));
    EXPECT_EQ(view->channelsBox()->currentIndex(), 1);
    EXPECT_EQ(view->videoCodecBox()->count(), 1);
    EXPECT_EQ(view->videoCodecBox()->currentText(), QStringLiteral("DV"));
    EXPECT_FALSE(view->sampleRateBox()->isEnabled());
    EXPECT_FALSE(view->channelsBox()->isEnabled());
    EXPECT_FALSE(view->profileBox()->isEditable());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    choose(*view, 7);
    EXPECT_EQ(view->frameRateBox()->currentText(), QStringLiteral("25"));

    // AVI lists the engine's compressors; the profile takes the first when its own is missing.
    choose(*view, 0);
    EXPECT_TRUE(view->sampleRateBox()->isEnabled());
    ASSERT_GT(view->videoCodecBox()->count(), 0);
    EXPECT_EQ(view->currentProfile()->videoCodec, view->videoCodecBox()->currentText());
    EXPECT_EQ(view->currentProfile()->audioCodec, view->audioCodecBox()->currentText());
    EXPECT_EQ(view->currentProfile()->width, 320);
}

// Each caption of the profile column reads whole ("Maximum Bitrate" ran under its box) and
// stands left of its box on its row, or, for the boxes of long names (the profile and the video
// compressor), on a line of its own above it, at every width the window gives the page.
TEST_F(ExportViewTest, CaptionsEndLeftOfOrAboveTheirBoxes) {
    auto view = page();
    // The caption band names the page, as the capture page's does.
    EXPECT_EQ(view->caption(), QStringLiteral("PRODUCE"));
    choose(*view, ZRExportProfiles::kDvdPal);
    const ZRComboBox* boxes[] = {
        view->profileBox(),    view->videoCodecBox(), view->frameRateBox(),  view->widthBox(),
        view->heightBox(),     view->audioCodecBox(), view->sampleRateBox(), view->channelsBox(),
        view->maxBitrateBox(), view->avgBitrateBox()};
    for (int width : {560, 720, 1000, 1400}) {
        view->resize(width, 300);
        QRect previous;
        for (const ZRComboBox* box : boxes) {
            const bool above = box == view->profileBox() || box == view->videoCodecBox();
            const QRect b = box->geometry();
            // The caption is the label on the box's row left of it, or just above it.
            const ZRLabel* caption = nullptr;
            for (const ZRLabel* label : view->findChildren<ZRLabel*>(Qt::FindDirectChildrenOnly)) {
                const QRect l = label->geometry();
                if (label == view->diskSpaceLabel()) continue;
                if (above ? l.bottom() <= b.top() + 2 && l.bottom() > b.top() - 12 &&
                                l.left() >= b.left() && l.left() < b.left() + 20
                          : l.right() < b.x() + 40 && std::abs(l.center().y() - b.center().y()) < 4)
                    caption = label;
            }
            ASSERT_TRUE(caption) << box->objectName().toStdString();
            const int textEnd =
                caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
            EXPECT_LE(textEnd, caption->geometry().right() + 1)
                << width << " " << caption->text().toStdString();
            if (!above) {
                EXPECT_LT(caption->geometry().right(), box->x())
                    << width << " " << caption->text().toStdString();
            }
            // Rows follow each other without overlapping.
            EXPECT_GT(caption->geometry().top() + 2, previous.bottom())
                << width << " " << caption->text().toStdString();
            previous = b;
        }
        // The space line while rendering, at its longest, is whole (right aligned, it lost its
        // first letters).
        const ZRLabel* space = view->diskSpaceLabel();
        EXPECT_GE(space->width(), space->fontMetrics().horizontalAdvance(
                                      QStringLiteral("Space for 24h 59min 59s left on device")))
            << width;
    }
}

// At the widths the main window gives the page, the longest names the boxes show read whole: a
// second user profile derived from "MPEG-II DVD PAL" and the AVI profile's video compressor.
TEST_F(ExportViewTest, LongProfileAndCompressorNamesShowWhole) {
    auto view = page();
    choose(*view, 7);
    view->widthBox()->lineEdit()->setText(QStringLiteral("704"));
    choose(*view, 7);
    view->widthBox()->lineEdit()->setText(QStringLiteral("352"));
    ASSERT_EQ(view->profileBox()->currentText(),
              QStringLiteral("User Profile: MPEG-II DVD PAL (2)"));
    const auto fits = [](const ZRComboBox* box) -> ::testing::AssertionResult {
        // The arrow and the text's margins take 28 pixels of the box.
        const int text = box->fontMetrics().horizontalAdvance(box->currentText());
        if (text <= box->width() - 28) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << text << " pixels of text in a box of " << box->width();
    };
    for (int width : {700, 720}) {
        view->resize(width, 420);
        EXPECT_TRUE(fits(view->profileBox())) << width;
        EXPECT_LE(view->profileBox()->geometry().right(), width - 4);
    }
    choose(*view, 0);
    ASSERT_EQ(view->videoCodecBox()->currentText(), QStringLiteral("Cinepak Codec by Radius"));
    for (int width : {700, 720}) {
        view->resize(width, 420);
        EXPECT_TRUE(fits(view->videoCodecBox())) << width;
    }
}

TEST_F(ExportViewTest, AnEngineWithoutCompressorsLeavesTheListsEmpty) {
    FakeTimeline fake;
    auto view = page(&fake);
    choose(*view, 0);
    EXPECT_EQ(view->videoCodecBox()->count(), 0);
    EXPECT_EQ(view->audioCodecBox()->count(), 0);
    EXPECT_EQ(view->currentProfile()->videoCodec, QStringLiteral("Cinepak Codec by Radius"));
}

TEST_F(ExportViewTest, EditsOfABuiltInProfileDeriveAUserProfile) {
    auto view = page();
    choose(*view, 7);
    QLineEdit* width = view->widthBox()->lineEdit();
    // Text the validator calls incomplete is no value yet.
    for (const char* text : {"", "7", "5"}) {
        width->setText(QLatin1String(text));
        EXPECT_EQ(view->profiles().size(), 9) << text;
    }
    width->setText(QStringLiteral("704"));
    ASSERT_EQ(view->profiles().size(), 10);
    const ExportProfile* derived = view->currentProfile();
    EXPECT_EQ(derived->name, QStringLiteral("User Profile: MPEG-II DVD PAL"));
    EXPECT_EQ(derived->width, 704);
    EXPECT_TRUE(derived->userMade);
    EXPECT_EQ(view->profiles().at(7).width, 720);
    EXPECT_EQ(view->profileBox()->currentText(), derived->name);
    EXPECT_TRUE(view->profileBox()->isEditable());
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    // Further edits change the user profile in place.
    view->frameRateBox()->lineEdit()->setText(QStringLiteral("23.976"));
    EXPECT_EQ(view->profiles().size(), 10);
    EXPECT_DOUBLE_EQ(view->currentProfile()->fps, 23.976);
    view->frameRateBox()->lineEdit()->setText(QStringLiteral("31"));
    EXPECT_DOUBLE_EQ(view->currentProfile()->fps, 23.976);

    choose(*view, 7);
    view->widthBox()->lineEdit()->setText(QStringLiteral("352"));
    EXPECT_EQ(view->currentProfile()->name, QStringLiteral("User Profile: MPEG-II DVD PAL (2)"));
    choose(*view, 0);
    view->slotChannelsActivated(0);
    EXPECT_EQ(view->currentProfile()->name, QStringLiteral("User Profile: AVI"));
    EXPECT_EQ(view->currentProfile()->channels, 1);
    // Codec choices change a built-in profile in memory, deriving nothing.
    choose(*view, 3);
    view->slotCodecActivated(0);
    EXPECT_EQ(view->profiles().size(), 12);
}

// A size typed for a profile of an MPEG disc format is kept only when the export module writes
// the file at that size; any other (which it would scale to the disc's standard size) is
// refused when committed, with a message naming the disc's sizes, and the boxes show the size
// kept.
TEST_F(ExportViewTest, DiscProfilesKeepOnlyTheSizesTheModuleWrites) {
    struct Case {
        int position; // 3/4 VCD, 5/6 S-VCD, 7/8 DVD, PAL then NTSC
        const char* width;
        const char* height;
        bool kept;
    };
    const Case cases[] = {
        {3, "352", "288", true},  {3, "352", "240", false}, {3, "320", "288", false},
        {3, "704", "576", false}, {4, "352", "240", true},  {4, "352", "288", false},
        {5, "480", "576", true},  {5, "480", "480", false}, {5, "720", "576", false},
        {6, "480", "480", true},  {6, "352", "480", false}, {7, "720", "576", true},
        {7, "704", "576", true},  {7, "352", "576", true},  {7, "352", "288", true},
        {7, "640", "576", false}, {7, "720", "288", false}, {7, "704", "288", false},
        {7, "720", "480", false}, {7, "768", "576", false}, {8, "720", "480", true},
        {8, "704", "480", true},  {8, "352", "480", true},  {8, "352", "240", true},
        {8, "640", "480", false}, {8, "720", "576", false}, {8, "352", "288", false},
    };
    const char* const sizes[] = {"352 x 288",
                                 "352 x 240",
                                 "480 x 576",
                                 "480 x 480",
                                 "720 x 576, 704 x 576, 352 x 576 or 352 x 288",
                                 "720 x 480, 704 x 480, 352 x 480 or 352 x 240"};
    auto view = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << ": " << c.width << " x " << c.height);
        choose(*view, c.position);
        services.warnings.clear();
        type(view->widthBox(), c.width, false);
        type(view->heightBox(), c.height, true);
        const ExportProfile* profile = view->currentProfile();
        const bool kept = profile->width == QByteArray(c.width).toInt() &&
                          profile->height == QByteArray(c.height).toInt();
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(view->widthBox()->currentText(), QString::number(profile->width));
        EXPECT_EQ(view->heightBox()->currentText(), QString::number(profile->height));
        if (c.kept) {
            EXPECT_TRUE(services.warnings.isEmpty()) << services.warnings.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(services.warnings.size(), 1);
        EXPECT_TRUE(services.warnings[0].contains(QLatin1String(sizes[c.position - 3])))
            << services.warnings[0].toStdString();
    }
}

// A profile stored with a size its disc does not take stays as stored until the user changes
// it, and can reach the disc's sizes one side at a time; Save refuses a size the module would
// not write, and writes nothing.
TEST_F(ExportViewTest, StoredDiscProfilesStayAndSaveRefusesAnUnwrittenSize) {
    settings().setGroup(QStringLiteral("ProfilesList"));
    settings().writeEntry(QStringLiteral("NumProfiles"), 1);
    settings().writeEntry(QStringLiteral("Profile0"), QStringLiteral("Old DVD"));
    settings().setGroup(QStringLiteral("Old DVD"));
    for (const auto& [key, value] : {std::pair{"FormatId", 6},
                                     {"Width", 640},
                                     {"Height", 500},
                                     {"SamplesPerSecond", 48000},
                                     {"NumberOfChannels", 2},
                                     {"Fps", 25}})
        settings().writeEntry(QLatin1String(key), value);
    ASSERT_TRUE(settings().writeFile());
    const auto stored = [this] {
        QConfig file(QConfig::Flavour::Program, settingsPath);
        file.setGroup(QStringLiteral("Old DVD"));
        return sizeText(file.readNumEntry(QStringLiteral("Width")),
                        file.readNumEntry(QStringLiteral("Height")));
    };

    auto view = page();
    choose(*view, 9);
    QTest::keyClick(view->widthBox()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(services.warnings.isEmpty());
    type(view->heightBox(), "576", true);
    type(view->widthBox(), "700", true);
    EXPECT_EQ(services.warnings.size(), 1);
    EXPECT_EQ(view->widthBox()->currentText(), QStringLiteral("640"));
    type(view->widthBox(), "704", true);
    EXPECT_EQ(view->currentProfile()->width, 704);
    EXPECT_EQ(view->currentProfile()->height, 576);
    EXPECT_EQ(stored(), QStringLiteral("640 x 500"));

    // Both sides typed before the size is committed make a size together.
    type(view->widthBox(), "720", false);
    type(view->heightBox(), "288", false);
    type(view->widthBox(), "352", true);
    EXPECT_EQ(view->currentProfile()->width, 352);
    EXPECT_EQ(view->currentProfile()->height, 288);
    EXPECT_EQ(services.warnings.size(), 1);

    // Leaving the size commits it; moving from one side to the other does not yet.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->widthBox()->lineEdit()->setFocus();
    type(view->widthBox(), "640", false);
    view->heightBox()->lineEdit()->setFocus();
    EXPECT_EQ(services.warnings.size(), 1);
    view->profileBox()->setFocus();
    EXPECT_EQ(services.warnings.size(), 2);
    EXPECT_EQ(view->widthBox()->currentText(), QStringLiteral("352"));

    type(view->widthBox(), "640", false);
    view->slotSaveClicked();
    EXPECT_EQ(services.warnings.size(), 3);
    EXPECT_EQ(stored(), QStringLiteral("640 x 500"));
    view->slotSaveClicked();
    EXPECT_EQ(stored(), QStringLiteral("352 x 288"));
}

TEST_F(ExportViewTest, RenameSaveAndDeleteGoThroughTheSettingsFile) {
    auto view = page();
    choose(*view, 1);
    view->widthBox()->lineEdit()->setText(QStringLiteral("360"));
    QLineEdit* name = view->profileBox()->lineEdit();
    ASSERT_TRUE(name);
    // A name another profile has, in any case, is refused.
    name->setText(QStringLiteral("dv-avi ntsc"));
    view->slotUpdateFormat();
    EXPECT_EQ(view->currentProfile()->name, QStringLiteral("User Profile: DV-AVI PAL"));
    EXPECT_EQ(name->text(), QStringLiteral("User Profile: DV-AVI PAL"));
    name->setText(QStringLiteral("Half DV"));
    Q_EMIT name->returnPressed();
    EXPECT_EQ(view->currentProfile()->name, QStringLiteral("Half DV"));
    EXPECT_EQ(view->profileBox()->itemText(9), QStringLiteral("Half DV"));

    view->slotSaveClicked();
    {
        QConfig file(QConfig::Flavour::Program, settingsPath);
        file.setGroup(QStringLiteral("Half DV"));
        EXPECT_EQ(file.readNumEntry(QStringLiteral("Width")), 360);
    }
    auto again = page();
    ASSERT_EQ(again->profileBox()->count(), 10);
    choose(*again, 9);
    EXPECT_TRUE(again->currentProfile()->userMade);
    EXPECT_EQ(again->widthBox()->currentText(), QStringLiteral("360"));
    again->slotDeleteClicked();
    EXPECT_EQ(again->profileBox()->count(), 9);
    EXPECT_EQ(again->currentProfileIndex(), 0);
    QConfig file(QConfig::Flavour::Program, settingsPath);
    file.setGroup(QStringLiteral("ProfilesList"));
    EXPECT_EQ(file.readNumEntry(QStringLiteral("NumProfiles")), 0);
}

TEST_F(ExportViewTest, BitRatesFollowTheirRulesAndReachTheSettings) {
    settings().setGroup(QStringLiteral("General Settings"));
    settings().writeEntry(QStringLiteral("MPEGMaxBitrate"), QStringLiteral("7000000"));
    settings().writeEntry(QStringLiteral("MPEGAvgBitrate"), QStringLiteral("9000000"));
    auto view = page();
    choose(*view, 7);
    EXPECT_EQ(view->maxBitrateBox()->currentText(), QStringLiteral("7000000"));
    QLineEdit* maximum = view->maxBitrateBox()->lineEdit();

    // Typed above the limit and committed: clamped, warned about the clamped value (the box
    // shows it while the warning is open), refused.
    services.answer = {false, false};
    services.watched = view->maxBitrateBox();
    maximum->setText(QStringLiteral("12000000"));
    EXPECT_EQ(services.asked, 0);
    view->slotUpdateMaxBitrate();
    EXPECT_EQ(services.asked, 1);
    EXPECT_EQ(services.shownWhenAsked, QStringLiteral("10000000"));
    EXPECT_EQ(view->maxBitrateBox()->currentText(), QStringLiteral("8000000"));
    EXPECT_EQ(view->avgBitrateBox()->currentText(), QStringLiteral("8000000"));
    settings().setGroup(QStringLiteral("General Settings"));
    EXPECT_EQ(settings().readEntry(QStringLiteral("MPEGMaxBitrate")), QStringLiteral("8000000"));
    EXPECT_EQ(settings().readEntry(QStringLiteral("MPEGAvgBitrate")), QStringLiteral("8000000"));
    EXPECT_FALSE(settings().readBoolEntry(QStringLiteral("ExportDiscwrightCheckBox")));

    // Text the validator calls invalid commits at once; accepted with the check box set, the
    // warning is stored away and never asked again.
    services.answer = {true, true};
    services.shownWhenAsked.clear();
    maximum->setText(QStringLiteral("120000000"));
    EXPECT_EQ(services.asked, 2);
    EXPECT_EQ(services.shownWhenAsked, QStringLiteral("10000000"));
    EXPECT_EQ(view->maxBitrateBox()->currentText(), QStringLiteral("10000000"));
    settings().setGroup(QStringLiteral("General Settings"));
    EXPECT_TRUE(settings().readBoolEntry(QStringLiteral("ExportDiscwrightCheckBox")));
    maximum->setText(QStringLiteral("9500000"));
    view->slotUpdateMaxBitrate();
    EXPECT_EQ(services.asked, 2);
    EXPECT_EQ(view->maxBitrateBox()->currentText(), QStringLiteral("9500000"));

    // Picking a pair sets both without limits; an average above the maximum comes down.
    view->slotMaxBitrateActivated(4);
    EXPECT_EQ(view->avgBitrateBox()->currentText(), QStringLiteral("2250000"));
    view->avgBitrateBox()->lineEdit()->setText(QStringLiteral("6000000"));
    view->slotUpdateAvgBitrate();
    EXPECT_EQ(view->avgBitrateBox()->currentText(), QStringLiteral("3000000"));
    settings().setGroup(QStringLiteral("General Settings"));
    EXPECT_EQ(settings().readEntry(QStringLiteral("MPEGAvgBitrate")), QStringLiteral("3000000"));
}

// Leaving a bit-rate box commits what was typed in it, as Return does.
TEST_F(ExportViewTest, LeavingABitRateBoxCommitsIt) {
    auto view = page();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    choose(*view, 7);
    services.answer = {false, false};
    view->maxBitrateBox()->setFocus();
    type(view->maxBitrateBox(), "9000000", false);
    view->avgBitrateBox()->setFocus();
    EXPECT_EQ(services.asked, 1);
    EXPECT_EQ(view->maxBitrateBox()->currentText(), QStringLiteral("8000000"));
    type(view->avgBitrateBox(), "9500000", false);
    view->widthBox()->setFocus();
    EXPECT_EQ(view->avgBitrateBox()->currentText(), QStringLiteral("8000000"));
}

// A maximum typed below the limit and left rises to the limit; the average follows the rule that
// it is not above the maximum, and not the pairing of a list pick (the limit's text is an item).
TEST_F(ExportViewTest, AMaximumTypedBelowTheLimitTakesTheAverageDownToIt) {
    auto view = page();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    choose(*view, 7);
    const struct {
        const char* maximum;
        const char* average;
        bool leave; ///< left by the focus, else Return
        const char* maximumShown;
        const char* averageShown;
    } cases[] = {
        {"0", "6000000", true, "3000000", "3000000"},
        {"0", "6000000", false, "3000000", "3000000"},
        {"5000000", "4500000", false, "5000000", "4500000"},
        {"7000000", "6500000", true, "7000000", "6500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << (c.leave ? " left" : " Return"));
        {
            const QSignalBlocker block(view->avgBitrateBox());
            view->avgBitrateBox()->setEditText(QLatin1String(c.average));
        }
        view->maxBitrateBox()->setFocus();
        type(view->maxBitrateBox(), c.maximum, !c.leave);
        if (c.leave) view->widthBox()->setFocus();
        EXPECT_EQ(view->maxBitrateBox()->currentText(), QLatin1String(c.maximumShown));
        EXPECT_EQ(view->avgBitrateBox()->currentText(), QLatin1String(c.averageShown));
        settings().setGroup(QStringLiteral("General Settings"));
        EXPECT_EQ(settings().readEntry(QStringLiteral("MPEGAvgBitrate")),
                  QLatin1String(c.averageShown));
    }
    // A pick from the list still sets the pair.
    view->slotMaxBitrateActivated(1);
    EXPECT_EQ(view->avgBitrateBox()->currentText(), QStringLiteral("5250000"));
}

// A value typed that no render can use ("0" frames a second, a size of 5 pixels, a sample rate of
// 5 Hz) is refused when committed (Return, leaving the box, Save, Render): the value in use comes
// back with a message, and no profile is derived.
TEST_F(ExportViewTest, AValueTypedThatCannotBeUsedIsRefusedAndTheValueInUseComesBack) {
    auto view = page();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const struct {
        const char* what;
        int profile;
        ZRComboBox* (ZRExportView::*box)() const;
        const char* typed;
        const char* inUse;
    } cases[] = {
        {"frame rate", 0, &ZRExportView::frameRateBox, "0", "30"},
        {"frame rate of a disc", 7, &ZRExportView::frameRateBox, "0.0", "25"},
        {"sample rate", 0, &ZRExportView::sampleRateBox, "5", "22050"},
        {"width", 0, &ZRExportView::widthBox, "5", "320"},
        {"height", 0, &ZRExportView::heightBox, "1", "200"},
    };
    for (const auto& c : cases) {
        for (const int commit : {0, 1, 2}) { // Return, leaving the box, Save
            SCOPED_TRACE(testing::Message() << c.what << " " << commit);
            choose(*view, c.profile);
            const int profiles = view->profiles().size();
            services.warnings.clear();
            ZRComboBox* box = (view.get()->*c.box)();
            box->setFocus();
            type(box, c.typed, commit == 0);
            if (commit == 1) view->profileBox()->setFocus();
            if (commit == 2) view->slotSaveClicked();
            EXPECT_EQ(services.warnings.size(), 1);
            EXPECT_EQ(box->currentText(), QLatin1String(c.inUse));
            EXPECT_EQ(view->profiles().size(), profiles);
        }
    }
    // A value that can be used is taken without a word, on Return too.
    choose(*view, 0);
    services.warnings.clear();
    type(view->frameRateBox(), "12.5", true);
    EXPECT_TRUE(services.warnings.isEmpty());
    EXPECT_DOUBLE_EQ(view->currentProfile()->fps, 12.5);
}

TEST_F(ExportViewTest, ExportSettingsReachTheEngineAndTheModuleFile) {
    auto view = page();
    const QString modules = modulesettings::defaultPath();
    choose(*view, 0);
    ZRExportView::ExportTarget avi = view->applyExportSettings();
    EXPECT_EQ(avi.formatName, QStringLiteral("AVI"));
    EXPECT_EQ(avi.extension, QStringLiteral("avi"));
    EXPECT_TRUE(avi.settingsSaved);
    EXPECT_EQ(QString::fromLocal8Bit(engine->exportCodecName("AVI", true)),
              view->videoCodecBox()->currentText());
    EXPECT_EQ(QString::fromLocal8Bit(engine->exportCodecName("AVI", false)),
              view->audioCodecBox()->currentText());

    appState().splitSize = 5000000;
    choose(*view, 1);
    const ZRExportView::ExportTarget dv = view->applyExportSettings();
    EXPECT_EQ(dv.formatName, QStringLiteral("AVI-DV Multifile"));
    EXPECT_EQ(dv.filter, QStringLiteral("AVI-DV Multifile (*.ovl)"));
    EXPECT_TRUE(dv.settingsSaved);
    choose(*view, 8);
    view->slotMaxBitrateActivated(1);
    const ZRExportView::ExportTarget dvd = view->applyExportSettings();
    EXPECT_EQ(dvd.extension, QStringLiteral("mpg"));
    EXPECT_TRUE(dvd.settingsSaved);
    appState().splitSize = 3784704;

    QConfig file(QConfig::Flavour::Engine, modules);
    file.setGroup(QStringLiteral("Export::AVI Multifile"));
    EXPECT_EQ(file.readNumEntry(QStringLiteral("Splitsize")), 2096000);
    file.setGroup(QStringLiteral("Export::MPEG"));
    EXPECT_EQ(file.readEntry(QStringLiteral("Format")), QStringLiteral("DVD"));
    EXPECT_EQ(file.readNumEntry(QStringLiteral("Splitsize")), 5000000);
    EXPECT_EQ(file.readEntry(QStringLiteral("MaxBitrate")), QStringLiteral("7000000"));
    EXPECT_EQ(file.readEntry(QStringLiteral("AvgBitrate")), QStringLiteral("5250000"));
}

} // namespace
