// The capture page's devices: the three device lists, a selection, the Wren80 warning and the
// resolution and sound format lists.
#include "capture/ZRImportView.h"

#include "capture/ZRGraphFactory.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRTCWidget.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "views/ZRWindowServices.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

Q_DECLARE_LOGGING_CATEGORY(lcImport)

namespace {

constexpr const char* kGeneral = "General Settings";

// Returns the shared settings object already switched to the general group, or null when the app
// state has none, so every caller must check for null. The group is set on every call, so a key
// lands in this group whatever group the shared object was left in.
QConfig* generalSettings() {
    QConfig* config = appState().settings();
    if (config) config->setGroup(QLatin1String(kGeneral));
    return config;
}

// A stored number; 0 when missing, empty or not a number.
int readNumber(const char* key) {
    QConfig* config = generalSettings();
    if (!config || !config->hasKey(QLatin1String(key))) return 0;
    bool ok = false;
    // Trimming lets " 720 " parse as 720. Text that is not a number clears ok and yields 0, the
    // same as a missing key, so callers cannot tell a stored zero from an absent one.
    const int value = config->readEntry(QLatin1String(key)).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Does nothing when there is no settings object, so the value is dropped without notice.
void writeNumber(const char* key, int value) {
    if (QConfig* config = generalSettings()) config->writeEntry(QLatin1String(key), value);
}

} // namespace

// Builds the video combo text from a device class and model bits. Class 1 prefixes the friendly
// name, class 2 shows the maker name, and classes 4 and 16 map model bits and friendly-name
// substrings to fixed labels. The substring tests run in order, so the first match wins. Example:
// class 4, type 0x20, friendly name containing "Kestrel Studio 250" gives "Brackwell USB 2.0".
// Class 16, type 0x200, a name containing "Wren 90" gives "Norvale", any other name gives "Wren
// 80".
QString ZRImportView::deviceListText(int deviceClass, int type, const QString& friendly,
                                     const QString& maker) {
    const auto has = [&](const char* part) { return friendly.contains(QLatin1String(part)); };
    switch (deviceClass) {
    case 1:
        return QStringLiteral("WDM ") + friendly;
    case 2:
        return QStringLiteral("DV CAM/VCR - ") + maker;
    case 4:
        // These four model values share the substring tests. A friendly name matching none of them
        // falls through to the combined label.
        if (type == 0x10 || type == 0x20 || type == 0x40 || type == 0x80) {
            if (has("Brackwell USB 2") || has("Kestrel Studio 250"))
                return QStringLiteral("Brackwell USB 2.0");
            if (has("Kestrel Studio 200")) return QStringLiteral("Kestrel 200");
            if (has("Wren Deck 150")) return QStringLiteral("Wren 150");
            if (has("Wren Deck 100")) return QStringLiteral("Wren 100");
            return QStringLiteral("Kestrel 200 / Wren 100");
        }
        if (type == 0x400) return QStringLiteral("USB-PLM");
        return QStringLiteral("MPEG Capture");
    case 16:
        if (type == 0x200)
            return has("Norvale") || has("Wren 90") ? QStringLiteral("Norvale")
                                                    : QStringLiteral("Wren 80");
        return QStringLiteral("Video");
    default:
        return QStringLiteral("Unknown Device");
    }
}

// Rebuilds the three combos from fresh factory lists and reselects each remembered display name.
// Entry 0 is a placeholder, so the record at list position i sits at combo index i+1. Signals are
// blocked so that clearing and refilling does not re-enter slotSelectDevice. When the factory
// returns a null list, that combo stays empty, without even the placeholder.
void ZRImportView::slotResetDeviceList() {
    if (!m_factory) return;
    {
        const QSignalBlocker block(m_videoCombo);
        m_videoCombo->clear();
        if (const VidCapDevInfoList* list = m_factory->getVidCapDevInfoList(0x17, 0x67F)) {
            m_videoCombo->addItem(tr("-Select Device-"));
            int current = -1;
            for (size_t i = 0; i < list->size(); ++i) {
                const VidCapDevInfo& r = *(*list)[i];
                m_videoCombo->addItem(
                    deviceListText(r.familyMask, r.modelMask, r.friendlyName, r.vendorName));
                // The first record with the name is taken. An empty remembered name never matches,
                // so nothing is reselected.
                if (current < 0 && !m_videoName.isEmpty() && r.displayName == m_videoName)
                    current = int(i) + 1;
            }
            // Because of the +1 offset, a match is always above 0. Example: a name matching record
            // 2 selects combo index 3, and class and type are read back from (*list)[2].
            if (current > 0) {
                m_videoCombo->setCurrentIndex(current);
                m_videoClass = (*list)[size_t(current - 1)]->familyMask;
                m_videoType = (*list)[size_t(current - 1)]->modelMask;
            } else {
                // The remembered video device is gone, so the graph is torn down and all video
                // state is cleared before the placeholder is shown.
                tearDown();
                m_videoName.clear();
                m_videoClass = m_videoType = 0;
                m_videoCombo->setCurrentIndex(0);
            }
        }
    }
    {
        const QSignalBlocker block(m_audioCombo);
        m_audioCombo->clear();
        if (const AudCapDevInfoList* list = m_factory->getAudCapDevInfoList(1, 3)) {
            m_audioCombo->addItem(tr("-Select Audio Device-"));
            int current = -1;
            for (size_t i = 0; i < list->size(); ++i) {
                const AudCapDevInfo& r = *(*list)[i];
                m_audioCombo->addItem(r.familyMask == 1 ? QStringLiteral("WDM ") + r.friendlyName
                                                        : tr("Unknown Device"));
                if (current < 0 && !m_audioName.isEmpty() && r.displayName == m_audioName)
                    current = int(i) + 1;
            }
            if (current > 0) {
                m_audioCombo->setCurrentIndex(current);
            } else {
                // A missing sound device tears the graph down only for a class 1 video device, the
                // only class for which showDeviceControls shows the sound and encoder combos.
                if (m_videoClass == 1) tearDown();
                m_audioName.clear();
                m_audioClass = m_audioType = 0;
            }
        }
    }
    {
        const QSignalBlocker block(m_encoderCombo);
        m_encoderCombo->clear();
        if (const VidEncInfoList* list = m_factory->getVidEncInfoList(1, 1)) {
            m_encoderCombo->addItem(tr("-Select Video Encoder-"));
            int current = -1;
            for (size_t i = 0; i < list->size(); ++i) {
                const VidEncInfo& r = *(*list)[i];
                m_encoderCombo->addItem(r.familyMask == 1 ? r.friendlyName : tr("Unknown Encoder"));
                if (current < 0 && !m_encoderName.isEmpty() && r.displayName == m_encoderName)
                    current = int(i) + 1;
            }
            if (current > 0) {
                m_encoderCombo->setCurrentIndex(current);
            } else {
                if (m_videoClass == 1) tearDown();
                m_encoderName.clear();
                m_encoderClass = m_encoderType = 0;
            }
        }
    }
    // Clearing the flag makes slotSelectDevice skip this rebuild until something sets the flag
    // again.
    m_devicesChanged = false;
}

void ZRImportView::lookUpDeviceTypes() {
    // All six fields are zeroed first. An empty or unmatched name, or a missing factory, therefore
    // leaves class 0, which showDeviceControls and fillFormatLists treat as no device.
    m_videoClass = m_videoType = m_audioClass = m_audioType = m_encoderClass = m_encoderType = 0;
    if (!m_factory) return;
    // The cached lists of the last rebuild: the last record of a name wins.
    if (const VidCapDevInfoList* list = m_factory->videoDevices())
        for (const auto& r : *list)
            if (!m_videoName.isEmpty() && r->displayName == m_videoName) {
                m_videoClass = r->familyMask;
                m_videoType = r->modelMask;
            }
    if (const AudCapDevInfoList* list = m_factory->audioDevices())
        for (const auto& r : *list)
            if (!m_audioName.isEmpty() && r->displayName == m_audioName) {
                m_audioClass = r->familyMask;
                m_audioType = r->modelMask;
            }
    if (const VidEncInfoList* list = m_factory->encoders())
        for (const auto& r : *list)
            if (!m_encoderName.isEmpty() && r->displayName == m_encoderName) {
                m_encoderClass = r->familyMask;
                m_encoderType = r->modelMask;
            }
}

// The sound device and encoder combos apply only to class 1 video devices, so they are hidden and
// disabled for every other class, including 0. The camera code widget shows only for class 2.
void ZRImportView::showDeviceControls() {
    const bool wdm = m_videoClass == 1;
    for (ZRComboBox* c : {m_audioCombo, m_encoderCombo}) {
        c->setEnabled(wdm);
        c->setVisible(wdm);
    }
    m_cameraCode->setVisible(m_videoClass == 2);
}

// Selects an entry with signals blocked, so restoring a combo does not re-enter slotSelectDevice.
// The tooltip is then set to the selected text.
void ZRImportView::setDeviceComboItem(ZRComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
    combo->clearFocus();
    combo->setToolTip(combo->currentText());
}

// Handles a change in any of the three device combos. It discards the current graph, transport
// states, folders and pending file, and reads the names back through the factory's index-to-name
// dictionaries. It then rebuilds the types, capture path, visible controls and graph in that
// order.
void ZRImportView::slotSelectDevice() {
    m_appliedBitrate = m_requestedBitrate = kDefaultBitrate;
    ZRComboBox* const combos[] = {m_videoCombo, m_audioCombo, m_encoderCombo};
    // While recording, the change is refused: each combo whose index differs from the one saved at
    // the last accepted selection is put back silently. The bitrate reset above runs even in this
    // case.
    if (m_recordState == Recording) {
        for (int i = 0; i < 3; ++i)
            if (combos[i]->currentIndex() != m_previousIndexes[size_t(i)])
                setDeviceComboItem(combos[i], m_previousIndexes[size_t(i)]);
        return;
    }
    tearDown();
    if (m_transport) m_transport->resetStates();
    cleanFolders();
    deletePendingFile();
    // The rebuild can move combo indexes, so it has to run before the names are read from those
    // indexes.
    if (m_devicesChanged) slotResetDeviceList();

    const QString previousVideo = m_videoName;
    if (m_factory) {
        // The lambda takes ownership of each dictionary and frees it on return. A null dictionary
        // or an index without an entry gives an empty name, which the later steps treat as no
        // device.
        const auto nameOf = [](std::unique_ptr<ZRDisplayNameDict> dict, int index) {
            if (!dict) return QString();
            auto it = dict->find(index);
            return it == dict->end() ? QString() : it->second;
        };
        m_videoName =
            nameOf(m_factory->getIndex2VidCapDevDisplayNameDict(), m_videoCombo->currentIndex());
        m_audioName =
            nameOf(m_factory->gGetIndex2AudCapDevDisplayNameDict(), m_audioCombo->currentIndex());
        m_encoderName =
            nameOf(m_factory->getIndex2VidEncDisplayNameDict(), m_encoderCombo->currentIndex());
    }
    // These are the indexes the recording branch restores.
    for (int i = 0; i < 3; ++i)
        m_previousIndexes[size_t(i)] = combos[i]->currentIndex();

    // lookUpDeviceTypes matches the names set just above, and showDeviceControls reads the class
    // it sets, so this order must hold.
    lookUpDeviceTypes();
    recomputeCapturePath();
    showDeviceControls();
    // The graph is built only when a video device is named. With the placeholder selected, only
    // refresh runs.
    if (!m_videoName.isEmpty()) {
        // The warning is about the video device: choosing its sound device or encoder after
        // it says nothing new.
        if (m_videoChosen || m_videoName != previousVideo) maybeWarnWren80();
        targetFileCheck();
        createFactory();
        buildCaptureGraph();
    }
    refresh();
}

void ZRImportView::maybeWarnWren80() {
    // Warns only when the video type has either bit of 0x201 set and scene detection is on. The
    // dialog is shown when there are no settings, the key is missing, or the key is stored as
    // true.
    if (!(m_videoType & 0x201) || !appState().sceneDetection) return;
    QConfig* config = generalSettings();
    const bool show = !config || !config->hasKey(QStringLiteral("Wren80CheckBox")) ||
                      config->readBoolEntry(QStringLiteral("Wren80CheckBox"), true);
    if (!show) return;
    QApplication::beep();
    const ZRWindowServices::WarningAnswer answer =
        ZRWindowServices::current().runWren80Warning(this);
    QCoreApplication::processEvents();
    // Fetching again re-selects the general group before the write. The answer is stored inverted:
    // ticking the box writes false, which the check above reads as do not show.
    if ((config = generalSettings()))
        config->writeEntry(QStringLiteral("Wren80CheckBox"), !answer.dontShowAgain);
}

// Refills the resolution and sound format combos for the current video class. Class 1 takes its
// lists from the factory and preselects the stored last formats. Classes 2, 4 and 16 get one fixed
// entry each, and class 0 or any other class gets none.
void ZRImportView::fillFormatLists() {
    int resX = readNumber("lastVResX"), resY = readNumber("lastVResY");
    int rate = readNumber("lastASamplerate"), channels = readNumber("lastAChannels"),
        bits = readNumber("lastASampleSize");
    const QSignalBlocker blockVideo(m_resolutionCombo);
    const QSignalBlocker blockAudio(m_audioFormatCombo);
    m_resolutionCombo->clear();
    m_audioFormatCombo->clear();
    m_resolutionCombo->setEnabled(false);
    m_audioFormatCombo->setEnabled(false);
    m_videoFormats.clear();
    m_audioFormats.clear();
    // -1 means there is nothing to select.
    int videoChosen = -1, audioChosen = -1;
    const bool pal = !appState().ntsc;
    const int format = appState().formatIndex;

    switch (m_videoClass) {
    case 1: {
        if (m_factory) {
            if (auto sizes = m_factory->videoSizeList()) m_videoFormats = *sizes;
            if (auto formats = m_factory->audioFormatList()) m_audioFormats = *formats;
        }
        for (size_t i = 0; i < m_videoFormats.size(); ++i) {
            const ZRVideoResolution& v = m_videoFormats[i];
            m_resolutionCombo->addItem(QStringLiteral("%1x%2").arg(v.width).arg(v.height));
            // Example: with stored 640x480 and a list of 320x240 and 640x480, videoChosen becomes
            // 1. With no match, entry 0 is taken, and resX and resY are overwritten with it so the
            // saved keys follow what is shown.
            if (videoChosen < 0 && v.width == resX && v.height == resY) videoChosen = int(i);
        }
        if (!m_videoFormats.empty() && videoChosen < 0) videoChosen = 0;
        if (videoChosen >= 0) {
            resX = m_videoFormats[size_t(videoChosen)].width;
            resY = m_videoFormats[size_t(videoChosen)].height;
        }
        for (size_t i = 0; i < m_audioFormats.size(); ++i) {
            const ZRAudioResolution& a = m_audioFormats[i];
            m_audioFormatCombo->addItem(
                QStringLiteral("%1Hz %2 %3bit")
                    .arg(a.sampleRate)
                    .arg(a.channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"))
                    .arg(a.sampleSize));
            // An entry matches only when rate, channels and sample size all equal the stored ones.
            // A channel count other than 1 is labelled Stereo.
            if (audioChosen < 0 && a.sampleRate == rate && a.channels == channels &&
                a.sampleSize == bits)
                audioChosen = int(i);
        }
        if (!m_audioFormats.empty() && audioChosen < 0) audioChosen = 0;
        if (audioChosen >= 0) {
            rate = m_audioFormats[size_t(audioChosen)].sampleRate;
            channels = m_audioFormats[size_t(audioChosen)].channels;
            bits = m_audioFormats[size_t(audioChosen)].sampleSize;
        }
        m_resolutionCombo->setEnabled(true);
        m_audioFormatCombo->setEnabled(true);
        break;
    }
    case 2:
        m_resolutionCombo->addItem(dvResolutionText());
        m_audioFormatCombo->addItem(QStringLiteral("DV Audio"));
        break;
    case 4: {
        const char* const palNames[] = {"PAL VCD 352x288", "PAL SVCD 480x576", "PAL DVD 720x576"};
        const char* const ntscNames[] = {"NTSC VCD 352x240", "NTSC SVCD 480x480",
                                         "NTSC DVD 720x480"};
        const char* const audio[] = {"VCD Audio", "SVCD Audio", "DVD Audio"};
        // Format index 1 picks VCD, 2 picks SVCD, and any other value, 0 included, picks DVD. The
        // same index chooses both labels. Example: NTSC with format 2 gives "NTSC SVCD 480x480"
        // and "SVCD Audio".
        const int which = format == 1 ? 0 : format == 2 ? 1 : 2;
        m_resolutionCombo->addItem(QLatin1String(pal ? palNames[which] : ntscNames[which]));
        m_audioFormatCombo->addItem(QLatin1String(audio[which]));
        break;
    }
    case 16:
        m_resolutionCombo->addItem(pal ? QStringLiteral("PAL 352x288")
                                       : QStringLiteral("NTSC 352x240"));
        m_audioFormatCombo->addItem(QStringLiteral("Wren 80 Audio"));
        break;
    default:
        // Class 0 means no device and is silent. Any other unlisted class logs a debug line and
        // leaves both combos empty.
        if (m_videoClass != 0) qCDebug(lcImport) << "unknown driver type";
        break;
    }
    // The fixed single-entry lists are preselected at 0, while class 1 already made its choice
    // above.
    if (m_videoClass != 1) {
        if (m_resolutionCombo->count() > 0) videoChosen = 0;
        if (m_audioFormatCombo->count() > 0) audioChosen = 0;
    }
    // An empty list hides its combo, as for class 0 or for class 1 with empty factory lists.
    m_resolutionCombo->setVisible(m_resolutionCombo->count() > 0);
    m_audioFormatCombo->setVisible(m_audioFormatCombo->count() > 0);
    // Applying a chosen format restarts the graph; only a card with a list does that.
    if (videoChosen >= 0) {
        m_resolutionCombo->setCurrentIndex(videoChosen);
        if (m_videoClass == 1) slotResolutionSelected(videoChosen);
    }
    if (audioChosen >= 0) {
        m_audioFormatCombo->setCurrentIndex(audioChosen);
        if (m_videoClass == 1) slotAudioResolutionSelected(audioChosen);
    }
    m_resolutionCombo->setToolTip(m_resolutionCombo->currentText());
    m_audioFormatCombo->setToolTip(m_audioFormatCombo->currentText());
    // The keys hold a capture card's chosen formats: a camcorder, an MPEG device or no device
    // at all leaves them for the next time the card is there.
    if (m_videoClass != 1) return;
    // When a class 1 list is empty, the chosen index stays -1 and the values read at the start are
    // written back unchanged.
    writeNumber("lastVResX", resX);
    writeNumber("lastVResY", resY);
    writeNumber("lastASamplerate", rate);
    writeNumber("lastAChannels", channels);
    writeNumber("lastASampleSize", bits);
}

// The class 2 label starts from the app's NTSC flag. When the factory reports a DV video format,
// that value alone decides: NTSC only when it equals 0x1026, PAL for any other value.
QString ZRImportView::dvResolutionText() const {
    bool ntsc = appState().ntsc;
    if (m_factory) {
        if (const std::optional<long> dv = m_factory->dvVideoFormat()) ntsc = *dv == 0x1026;
    }
    return ntsc ? QStringLiteral("NTSC DV 720x480") : QStringLiteral("PAL DV 720x576");
}

// An index out of range, such as -1 from an emptied combo, only updates the tooltip. Otherwise the
// size is set between graph states 0 and 2 and stored at once, so the next fillFormatLists
// preselects it.
void ZRImportView::slotResolutionSelected(int index) {
    m_resolutionCombo->setToolTip(m_resolutionCombo->currentText());
    if (!m_factory || index < 0 || index >= int(m_videoFormats.size())) return;
    const ZRVideoResolution v = m_videoFormats[size_t(index)];
    m_factory->setGraphState(0);
    m_factory->videoSize(v.width, v.height);
    m_factory->setGraphState(2);
    writeNumber("lastVResX", v.width);
    writeNumber("lastVResY", v.height);
}

// Mirrors slotResolutionSelected for sound formats: the format is set between graph states 0 and
// 2, and all three values are stored.
void ZRImportView::slotAudioResolutionSelected(int index) {
    m_audioFormatCombo->setToolTip(m_audioFormatCombo->currentText());
    if (!m_factory || index < 0 || index >= int(m_audioFormats.size())) return;
    const ZRAudioResolution a = m_audioFormats[size_t(index)];
    m_factory->setGraphState(0);
    m_factory->audioFormat(a.sampleRate, a.channels, a.sampleSize);
    m_factory->setGraphState(2);
    writeNumber("lastASamplerate", a.sampleRate);
    writeNumber("lastAChannels", a.channels);
    writeNumber("lastASampleSize", a.sampleSize);
}
