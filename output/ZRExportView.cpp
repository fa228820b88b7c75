/*
 * Runs the "PRODUCE" page: a column of boxes that shows and edits the current export profile from
 * a ZRExportProfiles list, with Save and Delete buttons, MPEG bit rate boxes, and a layout beside
 * the player area. The profile box gets one item per profile, added in the same order as the list;
 * m_current indexes the list and is set from the picked item's text. setTimeline has to run first:
 * it creates the mark positions, fills the profiles and shows the first one. Any value edited on a
 * built-in first derives a user copy through editTarget. Typed text is stored only when its
 * validator accepts it, while Return, focus loss and Save commit the boxes, putting back the
 * stored value with a warning when the text is refused. Bit rates go through the bitrate rules and
 * are kept in the "General Settings" group, and applyExportSettings hands the current profile's
 * format to the timeline or to the module settings file.
 */
#include "output/ZRExportView.h"

#include "output/ZRExportCameraView.h"
#include "output/ZRLiveOutput.h"

#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRLineEdit.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "classes/widgets/ZRTCWidget.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "engine/api/IZRTimeline.h"
#include "output/ZRBitrateRules.h"
#include "output/ZRModuleSettings.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRWindowServices.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace {

// Holds the bit rate entries and the warning switch; ZRExportProfiles reserves it, so no profile
// can be named after it.
constexpr const char* kGeneralGroup = "General Settings";
// The format name that the timeline's codec list and codec choice are asked under.
constexpr const char* kAviFormat = "AVI";
constexpr int kBoxHeight = 20;
// The rows are four pixels taller than a box, which leaves a gap between boxes.
constexpr int kRowStep = 24;
// A caption on a line of its own above its box.
constexpr int kCaptionLine = 18;
// The profile area lies right of the preview's frame, its right edge a few pixels in from the
// page's.
constexpr int kProfileLeft = 424;
constexpr int kProfileTop = 56;
// The gap kept between the column's right edge and the page's.
constexpr int kProfileMargin = 10;

// Combo positions of the built-in profiles by the profile dialog's format index: PAL, NTSC.
constexpr std::array<std::array<int, 2>, 5> kChosenPositions = {
    {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {0, 0}}};

// May be null; each caller checks it before use.
QConfig* settings() {
    return appState().settings();
}

// Validates a copy, because validate may change the text it gets. Only Acceptable counts, so text
// that could still become valid ("", or "1" below a minimum) is refused.
bool accepts(const QValidator* validator, const QString& text) {
    QString copy = text;
    int position = 0;
    return validator->validate(copy, position) == QValidator::Acceptable;
}

// A size the export module would scale to another is not stored: the page would show a size
// the file has not. A stored size the disc does not take (kept from an older profile) may move
// the edited side alone to a width or height the disc has, so that it can reach its sizes.
bool storesSize(const ExportProfile& profile, int width, int height, bool widthEdited) {
    // A format with no disc sizes fixes no size, so every size is stored.
    const std::span<const platform::DiscPictureSize> sizes = profile.discSizes();
    if (sizes.empty()) return true;
    const auto takes = [sizes](int w, int h) {
        return std::find(sizes.begin(), sizes.end(), platform::DiscPictureSize{w, h}) !=
               sizes.end();
    };
    // A size the disc takes is always stored.
    if (takes(width, height)) return true;
    // When the stored size was one the disc takes, no edit may leave it for one it does not take.
    if (takes(profile.width, profile.height)) return false;
    // From a stored size the disc does not take, only the edited side may change. For example,
    // with 352x288 among the sizes and 320x200 stored, width 352 at height 200 is stored, and from
    // 352x200 a height of 288 then reaches 352x288.
    if ((widthEdited ? height : width) != (widthEdited ? profile.height : profile.width))
        return false;
    return std::any_of(sizes.begin(), sizes.end(), [&](const platform::DiscPictureSize& size) {
        return widthEdited ? size.width == width : size.height == height;
    });
}

// 720 and 576 give "720 x 576".
QString sizeText(int width, int height) {
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

void beep(int times) {
    for (int i = 0; i < times; ++i)
        QApplication::beep();
}

} // namespace

// Builds the boxes, validators, buttons and labels and connects them. The profiles themselves
// arrive later, in setTimeline.
ZRExportView::ZRExportView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : ZRFrame(parent, name, flags) {
    // The band names the page as the mode button that shows it does, like the capture page's.
    setCaption(tr("PRODUCE"));
    // The validators parse in the C locale, as the texts the page sets and the settings file
    // hold numbers.
    m_sizeValidator =
        new QIntValidator(ExportProfile::kMinFrameSide, ExportProfile::kMaxFrameSide, this);
    // Frame rates take up to three decimals, so 29.97 fits.
    m_fpsValidator = new QDoubleValidator(ExportProfile::kMinFps, ExportProfile::kMaxFps, 3, this);
    // Standard notation refuses exponent forms such as "25e0".
    m_fpsValidator->setNotation(QDoubleValidator::StandardNotation);
    m_sampleRateValidator =
        new QIntValidator(ExportProfile::kMinSampleRate, ExportProfile::kMaxSampleRate, this);
    m_bitrateValidator = new QIntValidator(bitrate::kValidatorBottom, bitrate::kValidatorTop, this);
    // Under the C locale, "29.97" parses with a dot on any system, just as QString::number writes
    // it.
    for (QValidator* v : std::initializer_list<QValidator*>{
             m_sizeValidator, m_fpsValidator, m_sampleRateValidator, m_bitrateValidator})
        v->setLocale(QLocale::c());

    // The box order matches the labels array below. layoutProfileArea pairs them by row, and
    // slotFormatActivated shows labels 8 and 9 with the bit rate boxes.
    m_profileBox = makeBox(false, "profile", tr("Export Format"));
    m_videoCodecBox = makeBox(false, "video codec", tr("Video Compressor"));
    m_frameRateBox = makeBox(true, "frame rate", tr("Video Frame Rate"));
    m_widthBox = makeBox(true, "width", tr("Video Width (Pixels)"));
    m_heightBox = makeBox(true, "height", tr("Video Height (Pixels)"));
    m_audioCodecBox = makeBox(false, "audio compression", tr("Audio Compressor"));
    m_sampleRateBox = makeBox(true, "sample rate", tr("Audio Sample Rate"));
    m_channelsBox = makeBox(false, "channels", tr("Number of Audio Channels"));
    m_maxBitrateBox = makeBox(true, "maximum bitrate", tr("Maximum bitrate for MPEG files"));
    m_avgBitrateBox = makeBox(true, "average bitrate", tr("Average bitrate for MPEG files"));

    m_frameRateBox->setValidator(m_fpsValidator);
    m_widthBox->setValidator(m_sizeValidator);
    m_heightBox->setValidator(m_sizeValidator);
    m_sampleRateBox->setValidator(m_sampleRateValidator);
    m_maxBitrateBox->setValidator(m_bitrateValidator);
    m_avgBitrateBox->setValidator(m_bitrateValidator);
    // The list offers common rates, and the editable box also takes other rates typed within the
    // validator's range.
    for (const char* rate : {"11025", "22050", "32000", "44100", "48000"})
        m_sampleRateBox->addItem(QLatin1String(rate));
    // Item 0 is one channel and item 1 is two; slotChannelsActivated turns the index into the
    // count.
    m_channelsBox->addItem(tr("Mono"));
    m_channelsBox->addItem(tr("Stereo"));
    for (int i = 0; i < bitrate::kItemCount; ++i) {
        m_maxBitrateBox->addItem(QLatin1String(bitrate::kMaximumItems[i]));
        m_avgBitrateBox->addItem(QLatin1String(bitrate::kAverageItems[i]));
    }
    // An editable box takes the focus itself (it is its line edit's focus proxy), and hands
    // the focus events to the line edit past its filters: the boxes are watched.
    for (ZRComboBox* box : {m_frameRateBox, m_widthBox, m_heightBox, m_sampleRateBox,
                            m_maxBitrateBox, m_avgBitrateBox})
        box->installEventFilter(this);
    // The bit rate boxes show only while a DVD profile is current.
    m_maxBitrateBox->hide();
    m_avgBitrateBox->hide();

    m_saveButton = new ZRPushButton(tr("Save"), this, "Save");
    m_saveButton->setFixedSize(68, kBoxHeight);
    m_saveButton->setToolTip(tr("Save Settings"));
    m_deleteButton = new ZRPushButton(tr("Delete"), this, "Delete");
    m_deleteButton->setFixedSize(61, kBoxHeight);
    m_deleteButton->setToolTip(tr("Delete Settings"));
    // slotFormatActivated enables both buttons for user-made profiles only.
    m_saveButton->setEnabled(false);
    m_deleteButton->setEnabled(false);

    using Self = ZRExportView;
    connect(m_profileBox, &QComboBox::activated, this, &Self::slotFormatActivated);
    connect(m_videoCodecBox, &QComboBox::activated, this, &Self::slotCodecActivated);
    connect(m_frameRateBox, &QComboBox::textActivated, this, &Self::slotFrameRateActivated);
    connect(m_widthBox, &QComboBox::textActivated, this, &Self::slotWidthActivated);
    connect(m_heightBox, &QComboBox::textActivated, this, &Self::slotHeightActivated);
    connect(m_audioCodecBox, &QComboBox::activated, this, &Self::slotCompressionActivated);
    connect(m_sampleRateBox, &QComboBox::activated, this, &Self::slotSampleRateActivated);
    connect(m_channelsBox, &QComboBox::activated, this, &Self::slotChannelsActivated);
    connect(m_maxBitrateBox, &QComboBox::activated, this, &Self::slotMaxBitrateActivated);
    connect(m_avgBitrateBox, &QComboBox::activated, this, &Self::slotAvgBitrateActivated);
    // Each text change is stored in the profile at once, if it is acceptable.
    connect(m_frameRateBox, &QComboBox::editTextChanged, this, &Self::slotFpsChanged);
    connect(m_widthBox, &QComboBox::editTextChanged, this, &Self::slotWidthChanged);
    connect(m_heightBox, &QComboBox::editTextChanged, this, &Self::slotHeightChanged);
    connect(m_sampleRateBox, &QComboBox::editTextChanged, this, &Self::slotSamplerateChanged);
    connect(m_maxBitrateBox, &QComboBox::editTextChanged, this, &Self::slotMaxBitrateChanged);
    connect(m_avgBitrateBox, &QComboBox::editTextChanged, this, &Self::slotAvgBitrateChanged);
    // Return commits the typed value: a refused one is reset with a warning.
    connect(m_frameRateBox->lineEdit(), &QLineEdit::returnPressed, this,
            &Self::slotUpdateFrameRate);
    connect(m_widthBox->lineEdit(), &QLineEdit::returnPressed, this, &Self::slotUpdateWidth);
    connect(m_heightBox->lineEdit(), &QLineEdit::returnPressed, this, &Self::slotUpdateHeight);
    connect(m_maxBitrateBox->lineEdit(), &QLineEdit::returnPressed, this,
            &Self::slotUpdateMaxBitrate);
    connect(m_avgBitrateBox->lineEdit(), &QLineEdit::returnPressed, this,
            &Self::slotUpdateAvgBitrate);
    connect(m_saveButton, &QPushButton::clicked, this, &Self::slotSaveClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &Self::slotDeleteClicked);

    // Labels in box order; captions are translated through tr.
    const char* const labels[] = {"Profile",         "Codec",          "Frame Rate",  "Width",
                                  "Height",          "Compression",    "Sample Rate", "Channels",
                                  "Maximum Bitrate", "Average Bitrate"};
    for (const char* text : labels)
        m_labels.push_back(new ZRLabel(tr(text), this));
    createPlayerArea();
    layoutProfileArea();
}

// The live output goes first. The mark positions came from the timeline's factory and go back to
// it; without a timeline none were made.
ZRExportView::~ZRExportView() {
    m_liveOutput.reset();
    if (!m_timeline) return;
    IZRObjectFactory* factory = m_timeline->factory();
    for (IZRPos* position : {m_markIn, m_markOut, m_lastFrame})
        if (position) factory->destroyPos(position);
}

// Editable boxes hold typed values that are never added to their lists.
ZRComboBox* ZRExportView::makeBox(bool editable, const char* name, const QString& toolTip) {
    auto* box = new ZRComboBox(editable, this, name);
    box->setFontTag();
    box->setToolTip(toolTip);
    if (editable) {
        // Return must not add the typed text to the list, and completion must not replace it.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
    }
    return box;
}

// Null while no profile is current, for example right after a delete.
const ExportProfile* ZRExportView::currentProfile() const {
    return m_current >= 0 && m_current < m_profiles.size() ? &m_profiles.at(m_current) : nullptr;
}

// Only the first non-null timeline is taken, and later calls change nothing. Blocking the profile
// box while it fills means adding items triggers no selection handling.
void ZRExportView::setTimeline(IZRTimeline* timeline) {
    if (m_timeline || !timeline) return;
    m_timeline = timeline;
    IZRObjectFactory* factory = timeline->factory();
    m_markIn = factory->createPos();
    m_markOut = factory->createPos();
    m_lastFrame = factory->createPos();
    m_preview->setTimeline(timeline);
    m_slider->setTimeline(timeline);
    cameraPage()->setTimeline(timeline);
    {
        const QSignalBlocker block(m_profileBox);
        createBuiltInProfiles();
        readProfiles();
    }
    // Stored bit rates are shown with signals blocked, so no bit rate rule runs and nothing is
    // written back.
    if (QConfig* config = settings()) {
        config->setGroup(QLatin1String(kGeneralGroup));
        const QSignalBlocker blockMax(m_maxBitrateBox);
        const QSignalBlocker blockAvg(m_avgBitrateBox);
        if (config->hasKey(QLatin1String(kMaxBitrateKey)))
            showBitrate(m_maxBitrateBox, config->readEntry(QLatin1String(kMaxBitrateKey)));
        if (config->hasKey(QLatin1String(kAvgBitrateKey)))
            showBitrate(m_avgBitrateBox, config->readEntry(QLatin1String(kAvgBitrateKey)));
    }
    if (m_profileBox->count() > 0) {
        const QSignalBlocker block(m_profileBox);
        m_profileBox->setCurrentIndex(0);
        // Called directly, because the blocked box does not report the change itself.
        slotFormatActivated(0);
    }
}

// Reads the chosen format index and NTSC flag under the app state's lock and maps them to a
// built-in position. For example, format 1 with NTSC gives position 4, the "MPEG-I VCD NTSC" row.
// An index outside the table, or a position past the box's items, leaves the current item as it
// is.
void ZRExportView::selectChosenProfile() {
    int format = 0;
    bool ntsc = true;
    {
        ZRAppState& state = appState();
        std::lock_guard lock(state.lock);
        format = state.formatIndex;
        ntsc = state.ntsc;
    }
    if (format >= 0 && format < int(kChosenPositions.size())) {
        const int position = kChosenPositions[size_t(format)][ntsc ? 1 : 0];
        if (position < m_profileBox->count()) {
            const QSignalBlocker block(m_profileBox);
            m_profileBox->setCurrentIndex(position);
        }
    }
    // Shows the current item whether or not the position changed it.
    slotFormatActivated(m_profileBox->currentIndex());
    if (ZRExportCameraView* camera = cameraPage()) camera->adaptToFormat(format);
}

// The bit rate rows follow the box position, so they show only at the two built-in DVD positions.
void ZRExportView::slotFormatActivated(int index) {
    const bool dvd = index == ZRExportProfiles::kDvdPal || index == ZRExportProfiles::kDvdNtsc;
    m_maxBitrateBox->setVisible(dvd);
    m_avgBitrateBox->setVisible(dvd);
    m_labels[8]->setVisible(dvd);
    m_labels[9]->setVisible(dvd);
    update();

    if (index < 0 || index >= m_profileBox->count()) return;
    // Finds the profile by the item's exact text, so the box text and the profile name have to
    // match.
    const int found = m_profiles.indexOf(m_profileBox->itemText(index));
    if (found < 0) return;
    m_current = found;
    ExportProfile& profile = m_profiles.at(found);
    if (ZRExportCameraView* camera = cameraPage())
        camera->setShownProfile(profile.name, profile.formatId, profile.height);

    // With signals blocked, clearing and refilling the boxes does not pass through applyEdit.
    // Without the block, each filled value would be stored back, and on a built-in it would derive
    // a copy.
    const QSignalBlocker blockWidth(m_widthBox);
    const QSignalBlocker blockHeight(m_heightBox);
    const QSignalBlocker blockFps(m_frameRateBox);
    const QSignalBlocker blockRate(m_sampleRateBox);
    const QSignalBlocker blockChannels(m_channelsBox);
    m_widthBox->clear();
    m_heightBox->clear();
    m_frameRateBox->clear();
    // For AVI this may replace the profile's codecs with the first one the timeline lists.
    fillCodecLists(profile);

    // Only user-made profiles get a line edit for their name, so a built-in name cannot be typed
    // over.
    setProfileBoxEditable(profile.userMade);
    m_saveButton->setEnabled(profile.userMade);
    m_deleteButton->setEnabled(profile.userMade);
    applyAudioRule();

    m_widthBox->addItem(QString::number(profile.width));
    m_heightBox->addItem(QString::number(profile.height));
    // Format 'g' with six digits shows 29.97 as "29.97" and 25 as "25".
    m_frameRateBox->addItem(QString::number(profile.fps, 'g', 6));
    m_sampleRateBox->setCurrentText(QString::number(profile.sampleRate));
    // One channel shows "Mono"; any other count shows "Stereo".
    m_channelsBox->setCurrentIndex(profile.channels == 1 ? 0 : 1);
}

// The sample rate and channel boxes are enabled only when a profile is current and its format
// leaves the audio free.
void ZRExportView::applyAudioRule() {
    const ExportProfile* profile = currentProfile();
    const bool audioFree = profile && !formatFixesAudio(profile->formatId);
    m_sampleRateBox->setEnabled(audioFree);
    m_channelsBox->setEnabled(audioFree);
}

// Formats other than AVI show just their stored codecs. AVI lists what the timeline offers and
// stays empty without a timeline.
void ZRExportView::fillCodecLists(ExportProfile& profile) {
    const QSignalBlocker blockVideo(m_videoCodecBox);
    const QSignalBlocker blockAudio(m_audioCodecBox);
    m_videoCodecBox->clear();
    m_audioCodecBox->clear();
    if (profile.formatId != exportformat::kAvi) {
        m_videoCodecBox->addItem(profile.videoCodec);
        m_audioCodecBox->addItem(profile.audioCodec);
        return;
    }
    if (!m_timeline) return;
    for (bool video : {true, false}) {
        ZRComboBox* box = video ? m_videoCodecBox : m_audioCodecBox;
        QString& codec = video ? profile.videoCodec : profile.audioCodec;
        // The list ends at a null pointer or an empty name.
        const char* const* names = m_timeline->exportCodecSetting(kAviFormat, video);
        for (; names && *names && **names; ++names)
            box->addItem(QString::fromLocal8Bit(*names));
        if (box->count() == 0) continue;
        // When the stored codec is not in the list, the profile takes the first item, in memory
        // only until Save.
        const int match = box->findText(codec, Qt::MatchExactly);
        if (match >= 0)
            box->setCurrentIndex(match);
        else
            codec = box->itemText(0);
    }
}

// Nothing happens when the box already has the wanted state, so each switch to editable makes one
// line edit and one rename connection. The current index is kept across the switch.
void ZRExportView::setProfileBoxEditable(bool editable) {
    if (m_profileBox->isEditable() == editable) return;
    const QSignalBlocker block(m_profileBox);
    const int index = m_profileBox->currentIndex();
    m_profileBox->setEditable(editable);
    if (editable) {
        auto* edit = new ZRLineEdit(m_profileBox);
        m_profileBox->setLineEdit(edit);
        m_profileBox->setInsertPolicy(QComboBox::NoInsert);
        m_profileBox->setCompleter(nullptr);
        // Return in the name field renames the profile through slotUpdateFormat.
        connect(edit, &QLineEdit::returnPressed, this, &ZRExportView::slotUpdateFormat);
    }
    m_profileBox->setCurrentIndex(index);
}

// The copy is named "User Profile: <name>", made unique, and added as the last item of both the
// list and the box. Because it is not saved, the file gets it only after Save.
void ZRExportView::deriveProfile() {
    const int derived = m_profiles.derive(m_current, tr("User Profile:"));
    if (derived < 0) return;
    m_current = derived;
    const QSignalBlocker block(m_profileBox);
    m_profileBox->addItem(m_profiles.at(derived).name);
    m_profileBox->setCurrentIndex(m_profileBox->count() - 1);
    setProfileBoxEditable(true);
    // Set again once the box is editable, so it ends on the copy.
    m_profileBox->setCurrentIndex(m_profileBox->count() - 1);
    m_saveButton->setEnabled(true);
    m_deleteButton->setEnabled(true);
}

// Edits to a built-in go to a new copy instead, so the first changed value on a built-in adds a
// user profile to the box. Returns null when no profile is current.
ExportProfile* ZRExportView::editTarget() {
    if (m_current < 0 || m_current >= m_profiles.size()) return nullptr;
    if (!m_profiles.at(m_current).userMade) deriveProfile();
    return &m_profiles.at(m_current);
}

// Width and height go to applySize, which derives a copy only for a size it stores. Every other
// accepted value goes through editTarget.
void ZRExportView::applyEdit(Edit edit, const QString& text) {
    if (!currentProfile()) return;
    // Text the validator lets through as incomplete ("", "1") is no value yet: storing it
    // would hand a render a frame of no size.
    const QValidator* validator = m_sampleRateValidator;
    if (edit == Edit::Width || edit == Edit::Height) validator = m_sizeValidator;
    if (edit == Edit::Fps) validator = m_fpsValidator;
    // The channel text is built from a list index, so it is not validated.
    if (edit != Edit::Channels && !accepts(validator, text)) return;
    if (edit == Edit::Width || edit == Edit::Height) {
        applySize(edit == Edit::Width, text.toInt());
        return;
    }
    ExportProfile* profile = editTarget();
    if (!profile) return;
    switch (edit) {
    case Edit::Width:
    case Edit::Height:
        break;
    case Edit::Fps:
        // Parsed in the C locale, like the validator.
        profile->fps = QLocale::c().toDouble(text);
        break;
    case Edit::SampleRate:
        profile->sampleRate = text.toInt();
        break;
    case Edit::Channels:
        profile->channels = text.toInt();
        break;
    }
}

// Goes straight to the current profile, built-in or not, without editTarget.
void ZRExportView::slotCodecActivated(int index) {
    if (m_current >= 0) m_profiles.at(m_current).videoCodec = m_videoCodecBox->itemText(index);
}

void ZRExportView::slotCompressionActivated(int index) {
    if (m_current >= 0) m_profiles.at(m_current).audioCodec = m_audioCodecBox->itemText(index);
}

// Index 0 stores one channel and index 1 stores two.
void ZRExportView::slotChannelsActivated(int index) {
    applyEdit(Edit::Channels, QString::number(index + 1));
}

// Picking an item also changes the edit text, and editTextChanged already stores that change, so
// these slots do nothing.
void ZRExportView::slotFrameRateActivated(const QString&) {}
void ZRExportView::slotWidthActivated(const QString&) {}
void ZRExportView::slotHeightActivated(const QString&) {}
void ZRExportView::slotSampleRateActivated(int) {}

void ZRExportView::slotUpdateFrameRate() {
    commitFrameRate();
}

// Returns true when the box's text is acceptable. Otherwise it shows the stored value again with
// signals blocked, so nothing is stored, and warns. The stored value is still the old one, because
// applyEdit never stores refused text.
bool ZRExportView::commitTypedValue(ZRComboBox* box, const QValidator* validator,
                                    const QString& inUse, const QString& refusal) {
    if (accepts(validator, box->currentText())) return true;
    {
        const QSignalBlocker block(box);
        box->setEditText(inUse);
    }
    ZRWindowServices::current().warning(this, QLatin1String(kMessageCaption), refusal);
    return false;
}

// Having no profile counts as nothing to refuse.
bool ZRExportView::commitFrameRate() {
    const ExportProfile* profile = currentProfile();
    if (!profile) return true;
    const QString inUse = QString::number(profile->fps, 'g', 6);
    return commitTypedValue(m_frameRateBox, m_fpsValidator, inUse,
                            tr("A frame rate from %1 to %2 frames a second is written.\n"
                               "The profile keeps %3.")
                                .arg(QString::number(ExportProfile::kMinFps),
                                     QString::number(ExportProfile::kMaxFps), inUse));
}

bool ZRExportView::commitSampleRate() {
    const ExportProfile* profile = currentProfile();
    if (!profile) return true;
    const QString inUse = QString::number(profile->sampleRate);
    return commitTypedValue(m_sampleRateBox, m_sampleRateValidator, inUse,
                            tr("A sample rate from %1 to %2 Hz is written.\n"
                               "The profile keeps %3 Hz.")
                                .arg(ExportProfile::kMinSampleRate)
                                .arg(ExportProfile::kMaxSampleRate)
                                .arg(inUse));
}

// The checks stop at the first refusal, so one warning shows at most.
bool ZRExportView::commitTypedValues() {
    return commitFrameRate() && commitSampleRate() && commitFrameSize();
}

// applyEdit has already made sure a profile is current. When the pair with the typed other side
// cannot be stored, the pair with the stored other side is tried, and if that fails too nothing
// changes.
void ZRExportView::applySize(bool widthEdited, int value) {
    const ExportProfile& current = *currentProfile();
    // The other side as its box shows it, when that is a value: typed before this side, it may
    // make a size with it that neither made with the stored other side.
    const QString otherText = (widthEdited ? m_heightBox : m_widthBox)->currentText();
    int other = widthEdited ? current.height : current.width;
    if (accepts(m_sizeValidator, otherText)) other = otherText.toInt();
    int width = widthEdited ? value : other;
    int height = widthEdited ? other : value;
    if (!storesSize(current, width, height, widthEdited)) {
        (widthEdited ? height : width) = widthEdited ? current.height : current.width;
        if (!storesSize(current, width, height, widthEdited)) return;
    }
    // A copy is derived only once the size will be stored, so a refused size on a built-in adds no
    // profile.
    ExportProfile* profile = editTarget();
    if (!profile) return;
    profile->width = width;
    profile->height = height;
}

void ZRExportView::slotUpdateWidth() {
    commitFrameSize();
}

void ZRExportView::slotUpdateHeight() {
    commitFrameSize();
}

// When the format fixes no size, text the validator accepts on both sides passes. With disc sizes,
// applySize stored only allowed sizes, so the boxes pass only when they show the stored values
// exactly. Any other case resets the boxes and warns.
bool ZRExportView::commitFrameSize() {
    const ExportProfile* profile = currentProfile();
    if (!profile) return true;
    const std::span<const platform::DiscPictureSize> sizes = profile->discSizes();
    const QString width = QString::number(profile->width);
    const QString height = QString::number(profile->height);
    // Any size in the limits is stored as typed where the format does not fix it; a side that is
    // no size yet ("5") is not.
    if (sizes.empty() && accepts(m_sizeValidator, m_widthBox->currentText()) &&
        accepts(m_sizeValidator, m_heightBox->currentText()))
        return true;
    if (!sizes.empty() && m_widthBox->currentText() == width &&
        m_heightBox->currentText() == height)
        return true;
    {
        const QSignalBlocker blockWidth(m_widthBox);
        const QSignalBlocker blockHeight(m_heightBox);
        m_widthBox->setEditText(width);
        m_heightBox->setEditText(height);
    }
    if (sizes.empty()) {
        ZRWindowServices::current().warning(
            this, QLatin1String(kMessageCaption),
            tr("A width and height from %1 to %2 pixels are written.\nThe profile keeps %3.")
                .arg(ExportProfile::kMinFrameSide)
                .arg(ExportProfile::kMaxFrameSide)
                .arg(sizeText(profile->width, profile->height)));
        return false;
    }
    QString disc;
    switch (*discFormat(profile->formatId)) {
    case platform::DiscFormat::VCD:
        disc = tr("A Video CD");
        break;
    case platform::DiscFormat::SVCD:
        disc = tr("A Super Video CD");
        break;
    case platform::DiscFormat::DVD:
        disc = tr("A DVD");
        break;
    }
    // A frame rate that names neither PAL nor NTSC is reported as PAL.
    const bool pal = platform::discIsPal(profile->fps).value_or(true);
    // With sizes a, b and c, this reads "a, b or c", and the message names a as the size others
    // are scaled to.
    QString list = sizeText(sizes.back().width, sizes.back().height);
    if (sizes.size() > 1) {
        QStringList others;
        for (const platform::DiscPictureSize& size : sizes.first(sizes.size() - 1))
            others << sizeText(size.width, size.height);
        list = tr("%1 or %2").arg(others.join(QStringLiteral(", ")), list);
    }
    ZRWindowServices::current().warning(
        this, QLatin1String(kMessageCaption),
        tr("%1 in %2 is written at %3 pixels only; any other size is scaled to %4.\n"
           "The profile keeps %5.")
            .arg(disc, pal ? tr("PAL") : tr("NTSC"), list,
                 sizeText(sizes.front().width, sizes.front().height),
                 sizeText(profile->width, profile->height)));
    return false;
}

void ZRExportView::slotWidthChanged(const QString& text) {
    applyEdit(Edit::Width, text);
}

void ZRExportView::slotHeightChanged(const QString& text) {
    applyEdit(Edit::Height, text);
}

void ZRExportView::slotFpsChanged(const QString& text) {
    applyEdit(Edit::Fps, text);
}

void ZRExportView::slotSamplerateChanged(const QString& text) {
    applyEdit(Edit::SampleRate, text);
}

// Renames the current user profile to the typed name, checking it against the settings file's
// groups too. A refused name beeps, and either way the item and the field show the name the
// profile now has: the trimmed new one or the old one. The file changes only at the next write.
void ZRExportView::slotUpdateFormat() {
    m_profileBox->clearFocus();
    if (m_current < 0 || !m_profiles.at(m_current).userMade || !m_profileBox->lineEdit()) return;
    const QString typed = m_profileBox->lineEdit()->text();
    const auto result = m_profiles.rename(m_current, typed, settings());
    const QSignalBlocker block(m_profileBox);
    const QString name = m_profiles.at(m_current).name;
    // A refused name would make two profiles share a group, or one the file cannot hold: the
    // old name comes back.
    if (result != ZRExportProfiles::Rename::Renamed) QApplication::beep();
    m_profileBox->setItemText(m_profileBox->currentIndex(), name);
    m_profileBox->lineEdit()->setText(name);
}

// Adds box items for just the profiles appended, so the box and the list stay in step.
void ZRExportView::createBuiltInProfiles() {
    const int first = m_profiles.size();
    m_profiles.createBuiltInProfiles();
    for (int i = first; i < m_profiles.size(); ++i)
        m_profileBox->addItem(m_profiles.at(i).name);
}

void ZRExportView::addBuiltInProfile(const QString& name, const QString& videoCodec,
                                     const QString& audioCodec, int width, int height, double fps,
                                     int sampleRate, int channels, int formatId, bool saved) {
    m_profiles.addBuiltInProfile(name, videoCodec, audioCodec, width, height, fps, sampleRate,
                                 channels, formatId, saved);
    m_profileBox->addItem(name);
}

// Without settings no user profiles are read, and the box holds only the built-ins.
void ZRExportView::readProfiles() {
    QConfig* config = settings();
    if (!config) return;
    const int first = m_profiles.size();
    m_profiles.readProfiles(*config);
    for (int i = first; i < m_profiles.size(); ++i)
        m_profileBox->addItem(m_profiles.at(i).name);
}

bool ZRExportView::writeProfiles() {
    QConfig* config = settings();
    if (!config) return false;
    if (m_profiles.writeProfiles(*config)) return true;
    // Saving lost nothing in memory, but the user must know the file did not take it.
    if (ZRAppState::Hub* hub = appState().hub)
        hub->message(tr("The export profiles could not be saved."), 3000);
    return false;
}

// Every typed value is committed first, so a refused value stops the save before the profile is
// marked saved. The write then stores every saved profile.
void ZRExportView::slotSaveClicked() {
    if (m_current < 0 || !commitTypedValues()) return;
    m_profiles.at(m_current).saved = true;
    writeProfiles();
}

// Removes the box's current item and the list entry at m_current together. Clearing m_current lets
// slotFormatActivated(0) set it again from the first item, and the write stores the list without
// the deleted profile.
void ZRExportView::slotDeleteClicked() {
    if (m_current < 0 || !m_profiles.at(m_current).userMade) return;
    {
        const QSignalBlocker block(m_profileBox);
        m_profileBox->removeItem(m_profileBox->currentIndex());
        m_profiles.remove(m_current);
        m_current = -1;
        m_profileBox->setCurrentIndex(0);
    }
    slotFormatActivated(0);
    writeProfiles();
}

// A text that is a list item makes that item current: the box, finding the typed text among its
// items as the typing ends (Return, focus out), would otherwise report it as picked from the list,
// whose rule sets the paired average.
void ZRExportView::showBitrate(ZRComboBox* box, const QString& text) {
    // Signals are blocked, so showing a value runs no bit rate rule.
    const QSignalBlocker block(box);
    const int item = box->findText(text, Qt::MatchExactly);
    if (item >= 0)
        box->setCurrentIndex(item);
    else
        box->setEditText(text);
}

// Beeps as many times as the rules asked, then shows both values and stores them in the General
// Settings group.
void ZRExportView::showBitrates(const QString& maximum, const QString& average, int beeps) {
    beep(beeps);
    showBitrate(m_maxBitrateBox, maximum);
    showBitrate(m_avgBitrateBox, average);
    if (QConfig* config = settings()) {
        config->setGroup(QLatin1String(kGeneralGroup));
        config->writeEntry(QLatin1String(kMaxBitrateKey), maximum);
        config->writeEntry(QLatin1String(kAvgBitrateKey), average);
    }
}

// Gets the maximum and the paired average from the bitrate rules, asking the user through the
// callback when the rules call for the warning. A stored "don't show again" answer is passed in as
// suppressed, and an answer given now is written back. The flag is cleared only at the end, so the
// commit cannot run again inside itself.
void ZRExportView::commitMaximum() {
    // Losing the focus, and the warning taking it, would commit again from inside.
    if (m_committing) return;
    m_committing = true;
    m_maxBitrateBox->clearFocus();
    QConfig* config = settings();
    bool suppressed = false;
    if (config) {
        config->setGroup(QLatin1String(kGeneralGroup));
        suppressed = config->readBoolEntry(QLatin1String(kWarningOffKey), false);
    }
    const bitrate::Outcome out = bitrate::commitMaximum(
        m_maxBitrateBox->currentText(), m_avgBitrateBox->currentText(), suppressed,
        [this](const bitrate::Outcome& clamped) {
            // The box shows the value asked about, the limit's beep before the warning's.
            beep(clamped.beeps);
            showBitrate(m_maxBitrateBox, clamped.maximum);
            QApplication::beep();
            const auto answer = ZRWindowServices::current().runBitrateWarning(this);
            return bitrate::WarningAnswer{answer.accepted, answer.dontShowAgain};
        });
    if (out.dontShowAgain && (config = settings())) {
        config->setGroup(QLatin1String(kGeneralGroup));
        config->writeEntry(QLatin1String(kWarningOffKey), *out.dontShowAgain);
    }
    showBitrates(out.maximum, out.average, out.beeps);
    m_committing = false;
}

// Same guard as commitMaximum; no warning is asked for the average.
void ZRExportView::commitAverage() {
    if (m_committing) return;
    m_committing = true;
    m_avgBitrateBox->clearFocus();
    const bitrate::Outcome out =
        bitrate::commitAverage(m_maxBitrateBox->currentText(), m_avgBitrateBox->currentText());
    showBitrates(out.maximum, out.average, out.beeps);
    m_committing = false;
}

void ZRExportView::slotUpdateMaxBitrate() {
    commitMaximum();
}

void ZRExportView::slotUpdateAvgBitrate() {
    commitAverage();
}

// Only text the validator calls Invalid is committed at once. Intermediate text waits for Return
// or for the focus to leave.
void ZRExportView::slotMaxBitrateChanged(const QString& text) {
    QString copy = text;
    int position = 0;
    if (m_bitrateValidator->validate(copy, position) == QValidator::Invalid) commitMaximum();
}

void ZRExportView::slotAvgBitrateChanged(const QString& text) {
    QString copy = text;
    int position = 0;
    if (m_bitrateValidator->validate(copy, position) == QValidator::Invalid) commitAverage();
}

// A picked item goes through the pick rules, which may set the paired value as well.
void ZRExportView::slotMaxBitrateActivated(int index) {
    const bitrate::Outcome out =
        bitrate::pickMaximum(index, m_maxBitrateBox->currentText(), m_avgBitrateBox->currentText());
    showBitrates(out.maximum, out.average, out.beeps);
}

void ZRExportView::slotAvgBitrateActivated(int) {
    const bitrate::Outcome out =
        bitrate::pickAverage(m_maxBitrateBox->currentText(), m_avgBitrateBox->currentText());
    showBitrates(out.maximum, out.average, out.beeps);
}

// True for the width and height boxes only; a null object is no size box.
bool ZRExportView::isSizeEdit(const QObject* object) const {
    return object && (object == m_widthBox || object == m_heightBox);
}

// Boxes with no commit of their own (profile, codecs, channels) are passed over.
void ZRExportView::commitBox(const QObject* box) {
    if (box == m_maxBitrateBox)
        commitMaximum();
    else if (box == m_avgBitrateBox)
        commitAverage();
    else if (box == m_frameRateBox)
        commitFrameRate();
    else if (box == m_sampleRateBox)
        commitSampleRate();
    else if (isSizeEdit(box))
        commitFrameSize();
}

// A focus loss to a popup, such as the box's own list, commits nothing. Return with acceptable
// text goes on to the line edit's returnPressed, while Return with other text is committed here
// and consumed.
bool ZRExportView::eventFilter(QObject* watched, QEvent* event) {
    // Moving from one side of the size to the other commits nothing yet: the size is whole
    // only with both.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        !(isSizeEdit(watched) && isSizeEdit(QApplication::focusWidget())))
        commitBox(watched);
    // The line edit answers Return only for text its validator accepts: text that is no value
    // yet ("0") is committed, and so refused or raised to a limit, here.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* box = qobject_cast<ZRComboBox*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box && box->validator() &&
            !accepts(box->validator(), box->currentText())) {
            commitBox(box);
            return true;
        }
    }
    return ZRFrame::eventFilter(watched, event);
}

// Returns an empty target when no profile is current. For AVI, the codecs shown in the boxes are
// set on the timeline and settingsSaved is true. For any other format, settingsSaved says whether
// the module settings file, with the split size and both bit rate texts, was written.
ZRExportView::ExportTarget ZRExportView::applyExportSettings() {
    ExportTarget target;
    const ExportProfile* profile = currentProfile();
    if (!profile) return target;
    if (const ExportFormat* format = exportFormat(profile->formatId)) {
        target.formatName = QLatin1String(format->engineName);
        target.filter = tr(format->filter);
        target.extension = QLatin1String(format->extension);
    }
    if (profile->formatId == exportformat::kAvi) {
        if (m_timeline) {
            m_timeline->setExportCodecName(
                kAviFormat, true, m_videoCodecBox->currentText().toLocal8Bit().constData());
            m_timeline->setExportCodecName(
                kAviFormat, false, m_audioCodecBox->currentText().toLocal8Bit().constData());
        }
        target.settingsSaved = true;
        return target;
    }
    modulesettings::Values values;
    values.splitSize = appState().splitSize;
    values.maxBitrate = m_maxBitrateBox->currentText();
    values.avgBitrate = m_avgBitrateBox->currentText();
    target.settingsSaved =
        modulesettings::write(modulesettings::defaultPath(), profile->formatId, values);
    return target;
}

// Both areas are laid out again for every new page size.
void ZRExportView::resizeEvent(QResizeEvent* e) {
    ZRFrame::resizeEvent(e);
    layoutPlayerArea();
    layoutProfileArea();
}

// One column right of the player: the profile, the video and audio settings, the bit rates;
// Save and Delete under them, Render and the estimate line last.
void ZRExportView::layoutProfileArea() {
    // A translation may move the label texts: "ZRLabel TextPos::(x,y)", one signed digit each.
    QPoint shift(7, -1);
    static const QRegularExpression pattern(
        QStringLiteral("\\(\\s*([+-]?\\d)+\\s*,\\s*([+-]?\\d)+\\s*\\)"));
    // A translation such as "ZRLabel TextPos::(5,0)" shifts the labels by (5,0); when the text
    // does not match, (7,-1) stays.
    const QRegularExpressionMatch match = pattern.match(tr("ZRLabel TextPos::(7,-1)"));
    if (match.hasMatch()) shift = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
    // The boxes start right of the widest caption ("Maximum Bitrate" in the default font),
    // whatever the translation or the font makes of it.
    int textWidth = 0;
    for (const ZRLabel* label : m_labels)
        textWidth = std::max(textWidth, label->fontMetrics().horizontalAdvance(label->text()));
    const int left = kProfileLeft, top = kProfileTop;
    // The label width is at least 90 pixels, and boxes are at least 150 wide even on a narrow
    // page. For example, a text width of 100 gives a label width of 115, and on an 800 pixel page
    // right is 790 and boxWidth is 251.
    const int labelWidth = std::max(90, shift.x() + textWidth + 8);
    const int right = std::max(left + labelWidth + 150, width() - kProfileMargin);
    const int boxWidth = right - left - labelWidth;
    QWidget* const boxes[] = {m_profileBox,    m_videoCodecBox, m_frameRateBox,  m_widthBox,
                              m_heightBox,     m_audioCodecBox, m_sampleRateBox, m_channelsBox,
                              m_maxBitrateBox, m_avgBitrateBox};
    // The profile and the video compressor hold the longest names (a second user profile of
    // "MPEG-II DVD PAL", "Cinepak Codec by Radius"), cut in a box beside the captions: theirs take
    // the column's whole width under a caption line of their own. The profile's caption stands
    // in the free band beside the tabs.
    constexpr size_t kWideRows = 2;
    // Row 0's caption stands 18 pixels above the box at 56; row 1 starts 18 lower, at 98, under
    // its own caption; rows 2 to 9 follow every 24 pixels from 122. The hidden bit rate rows keep
    // their places, so the buttons stay at 314 for every profile.
    int y = top;
    for (size_t row = 0; row < std::size(boxes); ++row) {
        if (row < kWideRows) {
            if (row > 0) y += kCaptionLine;
            m_labels[row]->setGeometry(left + shift.x(), y - kCaptionLine + shift.y(),
                                       right - left - shift.x(), kBoxHeight);
            boxes[row]->setGeometry(left, y, right - left, kBoxHeight);
        } else {
            m_labels[row]->setGeometry(left + shift.x(), y + shift.y(), labelWidth - shift.x() - 4,
                                       kBoxHeight);
            boxes[row]->setGeometry(left + labelWidth, y, boxWidth, kBoxHeight);
        }
        y += kRowStep;
    }
    const int buttons = y;
    // Beside a wide media panel the column is narrow: the rows without a label then start
    // under the labels instead of overlapping their own buttons.
    const int rowsNeed = m_saveButton->width() + 6 + m_deleteButton->width() + 6 +
                         (m_renderButton ? m_renderButton->width() : 0);
    // Save and Delete start under the boxes when they fit beside the labels with the Render
    // button; otherwise they start at the column's left edge.
    const int buttonsLeft = rowsNeed <= boxWidth ? left + labelWidth : left;
    m_saveButton->move(buttonsLeft, buttons);
    m_deleteButton->move(m_saveButton->x() + m_saveButton->width() + 6, buttons);
    // Without a Render button, the space line and the output range are not placed.
    if (!m_renderButton) return;
    m_renderButton->move(right - m_renderButton->width(), buttons);
    // The space line is longer than a box: it takes the row from under the labels, right
    // aligned, so that its first words are not cut.
    m_diskLabel->setGeometry(left, buttons + kRowStep, right - left, kBoxHeight);
    m_diskLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The output range: each mark's button beside its time code, in the bottom box; on one row
    // when both pairs fit, else the end pair on a second row.
    const int range = buttons + 2 * kRowStep;
    const int inPair = m_markInButton->width() + 6 + m_markInCode->width();
    const int outPair = m_markOutButton->width() + 6 + m_markOutCode->width();
    // Both pairs and a 12 pixel gap have to fit in a box's width to share one row.
    const bool oneRow = inPair + 12 + outPair <= boxWidth;
    const int rangeLeft = oneRow ? left + labelWidth : left;
    const int outRow = oneRow ? range : range + kRowStep;
    m_markInButton->move(rangeLeft, range);
    m_markInCode->move(m_markInButton->x() + m_markInButton->width() + 6,
                       range + (kBoxHeight - m_markInCode->height()) / 2);
    // The end pair aligns right, with the time code centred on the row's box height.
    m_markOutCode->move(right - m_markOutCode->width(),
                        outRow + (kBoxHeight - m_markOutCode->height()) / 2);
    m_markOutButton->move(m_markOutCode->x() - 6 - m_markOutButton->width(), outRow);
    // The bottom box is drawn around the range rows, whichever of the two layouts is used.
    if (m_bottomBox)
        m_bottomBox->setInnerGeometry(
            QRect(rangeLeft, range, right - rangeLeft, outRow - range + kBoxHeight));
}
