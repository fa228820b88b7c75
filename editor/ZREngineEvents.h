#pragma once

#include <QEvent>
#include <QString>

/// A position as a frame notice carries it: total frames at a frame rate.
struct ZRFramePosition {
    int frames = 0;
    double rate = 0.0;

    bool operator==(const ZRFramePosition&) const = default;
};

/// Engine notifications brought onto the GUI thread; posted events are owned by Qt once posted.

/// 3000: the background renderer stored the frame at a position (sent to the storyboard and the
/// timeline view).
class ZRFrameRenderedEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(3000);

    explicit ZRFrameRenderedEvent(ZRFramePosition position) : QEvent(kType), m_position(position) {}
    ZRFramePosition position() const { return m_position; }

private:
    ZRFramePosition m_position;
};

/// 3001: the background renderer stopped because a frame could not be stored (to the main
/// window).
class ZRRendererHaltedEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(3001);

    ZRRendererHaltedEvent() : QEvent(kType) {}
};

/// 3002: something a project held could not be loaded as it was (to the main window, which
/// gathers a load's notices into one): the text names it, null when the engine gave none.
class ZRLoadFailedEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(3002);

    enum class What {
        Clip,            ///< an object could not be made: a blank one stands in for it
        Transition,      ///< a transition's module is missing: a blank one stands in for it
        Effect,          ///< a video effect's module is missing: it is kept and draws nothing
        StrayTransition, ///< a transition on no join of the chain laid anew was left out
        MovedClip,       ///< a clip the chain laid anew starts elsewhere than the file had it
        NotPlaced,       ///< an object the file made was placed on no track and is left out
        LostTransition,  ///< a transition of a clip the chain laid anew had no join left to
                         ///< lie on and was left out
        FormatNotSet,    ///< the file set no frame, frame rate or sound (the text names the
                         ///< lines it lacks): the project has those it was given before the load
    };

    explicit ZRLoadFailedEvent(QString text, What what = What::Clip)
        : QEvent(kType), m_text(std::move(text)), m_what(what) {}
    const QString& text() const { return m_text; }
    What what() const { return m_what; }

private:
    QString m_text;
    What m_what;
};
