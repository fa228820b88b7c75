#pragma once

#include <QObject>
#include <QPointer>

#include <array>

class QAbstractButton;
class ZRSBPreviewFrame;

/// The main window's six transport buttons wired to the player panel. The window owns one and
/// attaches it once its buttons and panel exist; the player only announces (playing, a file
/// preview starting, ending, closing) and this answers on the buttons: the step buttons are off
/// while the project plays, and play and loop are lent to a file preview while it runs. GUI
/// thread only.
class ZRTransportButtons : public QObject {
    Q_OBJECT
public:
    /// The buttons, in the order the window lays them out.
    enum Button { SkipBack = 0, FrameBack, Play, FrameForward, SkipForward, Loop, ButtonCount };
    using Buttons = std::array<QAbstractButton*, ButtonCount>;

    explicit ZRTransportButtons(QObject* parent = nullptr);

    /// Connects `buttons` (indexed by `Button`, none null) to `frame` and its player: play
    /// toggles play and stop (and goes off again when nothing started), the frame buttons step
    /// on press, skip and loop act on click. Does nothing when already attached.
    void attach(const Buttons& buttons, ZRSBPreviewFrame* frame);

    /// Greys all six buttons while the project is empty, where nothing plays or steps, and gives
    /// them back once it has frames; a running file preview keeps play and loop.
    void setProjectEmpty(bool empty);

private:
    /// Enables the buttons as the project, the player and a file preview leave them.
    void applyState();
    /// Connects play to the player's toggle, then to `checkPlayStarted`.
    void connectPlay();
    /// Puts play off again when its press started nothing.
    void checkPlayStarted(bool on);
    /// Hands play and loop to the file preview: play shows it running, loop starts unchecked.
    void lendToFilePreview();
    /// Gives play back to the player, unchecked, the step buttons on and loop as the project's.
    void giveBackFromFilePreview();
    /// Takes loop back from the file preview; it shows the project's loop again.
    void releaseLoop();

    std::array<QPointer<QAbstractButton>, ButtonCount> m_buttons;
    QPointer<ZRSBPreviewFrame> m_frame;
    bool m_projectEmpty = false;
    bool m_playing = false;
    bool m_lent = false; ///< play and loop are the file preview's
};
