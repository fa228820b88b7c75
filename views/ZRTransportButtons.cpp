#include "views/ZRTransportButtons.h"

#include "views/ZRFilePlayer.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"

#include <QAbstractButton>
#include <QSignalBlocker>

ZRTransportButtons::ZRTransportButtons(QObject* parent) : QObject(parent) {}

void ZRTransportButtons::attach(const Buttons& buttons, ZRSBPreviewFrame* frame) {
    if (m_frame || !frame) return;
    for (QAbstractButton* b : buttons)
        if (!b) return;
    m_frame = frame;
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i] = buttons[i];
    ZRSBPreview* preview = frame->preview();
    connectPlay();
    // The frame buttons step on press, so that holding one does not wait for the release.
    connect(buttons[FrameBack], &QAbstractButton::pressed, frame, &ZRSBPreviewFrame::framerew);
    connect(buttons[FrameForward], &QAbstractButton::pressed, frame, &ZRSBPreviewFrame::framefwd);
    connect(buttons[SkipBack], &QAbstractButton::clicked, frame, &ZRSBPreviewFrame::rewind);
    connect(buttons[SkipForward], &QAbstractButton::clicked, frame, &ZRSBPreviewFrame::forward);
    connect(buttons[Loop], &QAbstractButton::clicked, frame, &ZRSBPreviewFrame::loop);
    connect(preview, &ZRSBPreview::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        applyState();
    });
    connect(preview, &ZRSBPreview::filePreviewStarted, this,
            &ZRTransportButtons::lendToFilePreview);
    connect(preview, &ZRSBPreview::filePreviewEnded, this,
            &ZRTransportButtons::giveBackFromFilePreview);
    connect(preview, &ZRSBPreview::filePreviewClosed, this, &ZRTransportButtons::releaseLoop);
}

void ZRTransportButtons::connectPlay() {
    QAbstractButton* play = m_buttons[Play];
    if (!play || !m_frame) return;
    // The check runs after the player has had the press.
    disconnect(play, &QAbstractButton::toggled, this, &ZRTransportButtons::checkPlayStarted);
    connect(play, &QAbstractButton::toggled, m_frame, &ZRSBPreviewFrame::toggle_play_stop,
            Qt::UniqueConnection);
    connect(play, &QAbstractButton::toggled, this, &ZRTransportButtons::checkPlayStarted,
            Qt::UniqueConnection);
}

void ZRTransportButtons::checkPlayStarted(bool on) {
    // A press that started nothing (no frames, no playback graph) leaves play off: it would
    // otherwise stay lit over a still picture.
    QAbstractButton* play = m_buttons[Play];
    if (!on || m_lent || !play || !m_frame) return;
    if (m_frame->preview()->playState() != ZRSBPreview::Stopped) return;
    const QSignalBlocker block(play);
    play->setChecked(false);
}

void ZRTransportButtons::setProjectEmpty(bool empty) {
    if (empty == m_projectEmpty) return;
    m_projectEmpty = empty;
    applyState();
}

void ZRTransportButtons::applyState() {
    const bool steps = !m_lent && !m_playing && !m_projectEmpty;
    for (Button b : {SkipBack, FrameBack, FrameForward, SkipForward})
        if (QAbstractButton* button = m_buttons[b]) button->setEnabled(steps);
    if (m_lent) return;
    for (Button b : {Play, Loop})
        if (QAbstractButton* button = m_buttons[b])
            button->setEnabled(!m_projectEmpty || m_playing);
}

void ZRTransportButtons::lendToFilePreview() {
    QAbstractButton* play = m_buttons[Play];
    QAbstractButton* loop = m_buttons[Loop];
    ZRSBPreview* preview = m_frame ? m_frame->preview() : nullptr;
    if (!preview) return;
    // Play is cut from the project's player first, so that checking it starts nothing there.
    if (play)
        disconnect(play, &QAbstractButton::toggled, m_frame, &ZRSBPreviewFrame::toggle_play_stop);
    m_lent = true;
    applyState();
    if (play) {
        play->setEnabled(true);
        play->setChecked(true);
    }
    if (loop) {
        loop->setEnabled(true);
        loop->setChecked(false);
    }
    if (ZRFilePlayer* player = preview->filePreview()) {
        player->addControl(play);
        player->addControl(loop);
    }
    if (play) connect(play, &QAbstractButton::toggled, preview, &ZRSBPreview::slotPlayToggled);
    if (loop)
        connect(loop, &QAbstractButton::toggled, preview, &ZRSBPreview::slotLoopButtonToggled);
}

void ZRTransportButtons::giveBackFromFilePreview() {
    QAbstractButton* play = m_buttons[Play];
    ZRSBPreview* preview = m_frame ? m_frame->preview() : nullptr;
    if (play && preview)
        disconnect(play, &QAbstractButton::toggled, preview, &ZRSBPreview::slotPlayToggled);
    m_lent = false;
    applyState();
    // Unchecked while connected to neither player, so that nothing starts or stops.
    if (play) play->setChecked(false);
    connectPlay();
    releaseLoop();
}

void ZRTransportButtons::releaseLoop() {
    QAbstractButton* loop = m_buttons[Loop];
    ZRSBPreview* preview = m_frame ? m_frame->preview() : nullptr;
    if (!loop || !preview) return;
    disconnect(loop, &QAbstractButton::toggled, preview, &ZRSBPreview::slotLoopButtonToggled);
    // The file's player had it from unchecked; it shows the project's loop again, which its
    // clicks switch.
    const QSignalBlocker block(loop);
    loop->setChecked(preview->loopEnabled());
}
