/*
 * Bridges transport buttons and a jog-shuttle knob to a tape device's state reports. Buttons are
 * wired by control index through tables of member-signal pointers. A click or a knob value becomes
 * a request pair emitted through rcStateChanged, and the pair the device should report next is
 * recorded. A report arriving through rcChangeState is mapped to a display state that checks that
 * control's button and enables the others. m_busy guards every entry point, so anything emitted
 * while one runs and looping back into this object is ignored.
 */
#include "capture/ZRRemoteCtrl.h"

#include "capture/ZRJogShuttle.h"

#include <QAbstractButton>

#include <utility>

namespace {

using Plain = void (ZRRemoteCtrl::*)();
using Flag = void (ZRRemoteCtrl::*)(bool);

// Each table is indexed by control number, in the order the class uses as indexes (Eject, Stop and
// the states given to showDisplayState). The show, hide and enable tables add the jog shuttle as a
// 17th entry. The toggle and click tables stop at 16 entries.
const Plain kShow[ZRRemoteCtrl::ControlCount] = {
    &ZRRemoteCtrl::guiShowWindRev,  &ZRRemoteCtrl::guiShowFastRev,   &ZRRemoteCtrl::guiShowPlayRev,
    &ZRRemoteCtrl::guiShowSlowRev,  &ZRRemoteCtrl::guiShowStepRev,   &ZRRemoteCtrl::guiShowPausFwd,
    &ZRRemoteCtrl::guiShowStepFwd,  &ZRRemoteCtrl::guiShowSlowFwd,   &ZRRemoteCtrl::guiShowPlayFwd,
    &ZRRemoteCtrl::guiShowFastFwd,  &ZRRemoteCtrl::guiShowWindFwd,   &ZRRemoteCtrl::guiShowRec,
    &ZRRemoteCtrl::guiShowRecPause, &ZRRemoteCtrl::guiShowGoto,      &ZRRemoteCtrl::guiShowStop,
    &ZRRemoteCtrl::guiShowEject,    &ZRRemoteCtrl::guiShowJogShuttle};
const Plain kHide[ZRRemoteCtrl::ControlCount] = {
    &ZRRemoteCtrl::guiHideWindRev,  &ZRRemoteCtrl::guiHideFastRev,   &ZRRemoteCtrl::guiHidePlayRev,
    &ZRRemoteCtrl::guiHideSlowRev,  &ZRRemoteCtrl::guiHideStepRev,   &ZRRemoteCtrl::guiHidePausFwd,
    &ZRRemoteCtrl::guiHideStepFwd,  &ZRRemoteCtrl::guiHideSlowFwd,   &ZRRemoteCtrl::guiHidePlayFwd,
    &ZRRemoteCtrl::guiHideFastFwd,  &ZRRemoteCtrl::guiHideWindFwd,   &ZRRemoteCtrl::guiHideRec,
    &ZRRemoteCtrl::guiHideRecPause, &ZRRemoteCtrl::guiHideGoto,      &ZRRemoteCtrl::guiHideStop,
    &ZRRemoteCtrl::guiHideEject,    &ZRRemoteCtrl::guiHideJogShuttle};
const Flag kEnable[ZRRemoteCtrl::ControlCount] = {
    &ZRRemoteCtrl::guiEnableWindRev,   &ZRRemoteCtrl::guiEnableFastRev,
    &ZRRemoteCtrl::guiEnablePlayRev,   &ZRRemoteCtrl::guiEnableSlowRev,
    &ZRRemoteCtrl::guiEnableStepRev,   &ZRRemoteCtrl::guiEnablePausFwd,
    &ZRRemoteCtrl::guiEnableStepFwd,   &ZRRemoteCtrl::guiEnableSlowFwd,
    &ZRRemoteCtrl::guiEnablePlayFwd,   &ZRRemoteCtrl::guiEnableFastFwd,
    &ZRRemoteCtrl::guiEnableWindFwd,   &ZRRemoteCtrl::guiEnableRec,
    &ZRRemoteCtrl::guiEnableRecPause,  &ZRRemoteCtrl::guiEnableGoto,
    &ZRRemoteCtrl::guiEnableStop,      &ZRRemoteCtrl::guiEnableEject,
    &ZRRemoteCtrl::guiEnableJogShuttle};
const Flag kToggle[16] = {&ZRRemoteCtrl::guiToggleWindRev,  &ZRRemoteCtrl::guiToggleFastRev,
                          &ZRRemoteCtrl::guiTogglePlayRev,  &ZRRemoteCtrl::guiToggleSlowRev,
                          &ZRRemoteCtrl::guiToggleStepRev,  &ZRRemoteCtrl::guiTogglePausFwd,
                          &ZRRemoteCtrl::guiToggleStepFwd,  &ZRRemoteCtrl::guiToggleSlowFwd,
                          &ZRRemoteCtrl::guiTogglePlayFwd,  &ZRRemoteCtrl::guiToggleFastFwd,
                          &ZRRemoteCtrl::guiToggleWindFwd,  &ZRRemoteCtrl::guiToggleRec,
                          &ZRRemoteCtrl::guiToggleRecPause, &ZRRemoteCtrl::guiToggleGoto,
                          &ZRRemoteCtrl::guiToggleStop,     &ZRRemoteCtrl::guiToggleEject};
const Plain kClick[16] = {
    &ZRRemoteCtrl::guiClickWindRev,  &ZRRemoteCtrl::guiClickFastRev, &ZRRemoteCtrl::guiClickPlayRev,
    &ZRRemoteCtrl::guiClickSlowRev,  &ZRRemoteCtrl::guiClickStepRev, &ZRRemoteCtrl::guiClickPausFwd,
    &ZRRemoteCtrl::guiClickStepFwd,  &ZRRemoteCtrl::guiClickSlowFwd, &ZRRemoteCtrl::guiClickPlayFwd,
    &ZRRemoteCtrl::guiClickFastFwd,  &ZRRemoteCtrl::guiClickWindFwd, &ZRRemoteCtrl::guiClickRec,
    &ZRRemoteCtrl::guiClickRecPause, &ZRRemoteCtrl::guiClickGoto,    &ZRRemoteCtrl::guiClickStop,
    &ZRRemoteCtrl::guiClickEject};

/// The request of each control and the state it leaves the transport in.
struct Command {
    // code and parameter are emitted as the request.
    long code;
    long parameter;
    // The pair stored for the report expected after the request. For Goto, both the sent and the
    // expected parameter are replaced by m_destination.
    long expectedState;
    long expectedParameter;
};
// Entries 4, 5 and 6 send the same code and differ only in the expected parameter. For the two
// step entries, sendCommand adds a second pair.
const Command kCommands[16] = {
    {4301, 0, 0x30C4, 0x65},      {5031, 0, 0x30C3, 0x4F}, {5035, 0, 0x30C3, 0x65},
    {5032, 0, 0x30C3, 0x41},      {4298, 0, 0x30C3, 0x40}, {4298, 0, 0x30C3, 0x7D},
    {4298, 0, 0x30C3, 0x30},      {5030, 0, 0x30C3, 0x31}, {4296, 0, 0x30C3, 0x75},
    {5029, 0, 0x30C3, 0x3F},      {4300, 0, 0x30C4, 0x75}, {4302, 0, 0x30C2, 0x75},
    {4904, 0, 0x30C2, 0x7D},      {0x3004, 0, 0x3004, 0},  {4297, 0, 0x30C4, 0x60},
    {0x30C1, 0x60, 0x30C1, 0x60},
};

/// The display state of a reported pair; -1 for none.
int displayOf(long state, long parameter) {
    // Most states map directly whatever their parameter. For codes 0x30C1 to 0x30C4 the parameter
    // selects the display. Example: (0x30C3, 0x40), the pair a backward step emits, shows PausFwd.
    // Unknown pairs give -1 and leave the buttons alone.
    switch (state) {
    case 4296:
        return ZRRemoteCtrl::PlayFwd;
    case 4297:
        return ZRRemoteCtrl::ShowStopped;
    case 4298:
    case 4304:
    case 4905:
        return ZRRemoteCtrl::PausFwd;
    case 4300:
        return ZRRemoteCtrl::WindFwd;
    case 4301:
        return ZRRemoteCtrl::WindRev;
    case 4302:
        return ZRRemoteCtrl::Rec;
    case 4904:
        return ZRRemoteCtrl::RecPause;
    case 5029:
        return ZRRemoteCtrl::FastFwd;
    case 5030:
        return ZRRemoteCtrl::SlowFwd;
    case 5031:
        return ZRRemoteCtrl::FastRev;
    case 5032:
        return ZRRemoteCtrl::SlowRev;
    case 5035:
        return ZRRemoteCtrl::PlayRev;
    case 0x30C1:
        return parameter == 0x60 ? ZRRemoteCtrl::ShowEjected : -1;
    case 0x30C2:
        if (parameter == 0x75) return ZRRemoteCtrl::Rec;
        return parameter == 0x7D ? ZRRemoteCtrl::RecPause : -1;
    case 0x30C3:
        switch (parameter) {
        case 0x75:
            return ZRRemoteCtrl::PlayFwd;
        case 0x30:
        case 0x40:
        case 0x6D:
        case 0x7D:
            return ZRRemoteCtrl::PausFwd;
        case 0x3F:
            return ZRRemoteCtrl::FastFwd;
        case 0x31:
            return ZRRemoteCtrl::SlowFwd;
        case 0x4F:
            return ZRRemoteCtrl::FastRev;
        case 0x41:
            return ZRRemoteCtrl::SlowRev;
        case 0x65:
            return ZRRemoteCtrl::PlayRev;
        default:
            return -1;
        }
    case 0x30C4:
        switch (parameter) {
        case 0x60:
            return ZRRemoteCtrl::ShowStopped;
        case 0x75:
            return ZRRemoteCtrl::WindFwd;
        case 0x45:
        case 0x65:
            return ZRRemoteCtrl::WindRev;
        case 0x30:
        case 0x31:
            return ZRRemoteCtrl::ShowStopping;
        default:
            return -1;
        }
    default:
        return -1;
    }
}

// Packs the last two decimal digits into packed BCD, one digit per nibble. Example: 37 gives 0x37,
// 125 gives 0x25, and a negative value gives 0.
uint32_t bcd2(long v) {
    v = v < 0 ? 0 : v % 100;
    return uint32_t((v / 10) << 4 | (v % 10));
}

} // namespace

// The timer is owned by this object. Each timeout repeats the last step, every kStepMs, until a
// click or knob move stops it.
ZRRemoteCtrl::ZRRemoteCtrl(QObject* parent) : QObject(parent), m_stepTimer(new QTimer(this)) {
    m_stepTimer->setObjectName(QStringLiteral("mpStepTimer"));
    m_stepTimer->setInterval(kStepMs);
    connect(m_stepTimer, &QTimer::timeout, this, &ZRRemoteCtrl::slotTimerLastStep);
}

ZRRemoteCtrl::~ZRRemoteCtrl() = default;

// Only indexes 0 to 15 are accepted, since the click and toggle tables have 16 entries. A replaced
// button is disconnected both ways, so it neither sends clicks nor follows signals. Checkable
// buttons let the toggle signals show the pressed state.
void ZRRemoteCtrl::connectButtons(int index, QAbstractButton* button) {
    if (index < 0 || index >= 16 || !button) return;
    if (QAbstractButton* old = m_buttons[size_t(index)]) {
        disconnect(old, nullptr, this, nullptr);
        disconnect(this, nullptr, old, nullptr);
    }
    m_buttons[size_t(index)] = button;
    button->setCheckable(true);
    connect(button, &QAbstractButton::clicked, this, kClick[index]);
    connect(this, kShow[index], button, &QWidget::show);
    connect(this, kHide[index], button, &QWidget::hide);
    connect(this, kEnable[index], button, &QWidget::setEnabled);
    connect(this, kToggle[index], button, &QAbstractButton::setChecked);
}

// A replaced knob is disconnected both ways before the new one is wired to value changes and to
// the jog-shuttle show, hide and enable signals.
void ZRRemoteCtrl::connectJogShuttle(ZRJogShuttle* knob) {
    if (!knob) return;
    if (m_knob) {
        disconnect(m_knob, nullptr, this, nullptr);
        disconnect(this, nullptr, m_knob, nullptr);
    }
    m_knob = knob;
    connect(knob, &ZRJogShuttle::valueChanged, this, &ZRRemoteCtrl::guiJogShuttle);
    connect(this, &ZRRemoteCtrl::guiShowJogShuttle, knob, &QWidget::show);
    connect(this, &ZRRemoteCtrl::guiHideJogShuttle, knob, &QWidget::hide);
    connect(this, &ZRRemoteCtrl::guiEnableJogShuttle, knob, &ZRJogShuttle::setEnabled);
}

// Clearing the last pair means the next report passes the duplicate check in rcChangeState even if
// it repeats the previous one.
void ZRRemoteCtrl::resetLastStates() {
    m_lastCommand = -1;
    m_expectedState = m_expectedParameter = -1;
    m_lastState = m_lastParameter = -1;
    // A state no longer known shows on no button; the next report presses its own.
    m_pressedMask = 0;
    // m_busy is held while the toggles go out and is then restored, so a reset made during
    // handling stays busy.
    const bool busy = std::exchange(m_busy, true);
    showPressed();
    m_busy = busy;
}

bool ZRRemoteCtrl::isPlaying() const {
    if (m_lastState == 0x30C3 && (m_lastParameter == 0x75 || m_lastParameter == 0x38)) return true;
    if (m_lastState == 4296) return true;
    // With no report since a reset, the last command stands in: a PlayFwd click counts as playing.
    return m_lastState == -1 && m_lastParameter == -1 && m_lastCommand == PlayFwd;
}

// Out-of-range controls are ignored. Otherwise the show or hide signal of that control is emitted
// through its member pointer.
void ZRRemoteCtrl::emitShow(int control, bool show) {
    if (control < 0 || control >= ControlCount) return;
    const Plain signal = show ? kShow[size_t(control)] : kHide[size_t(control)];
    (this->*signal)();
}

void ZRRemoteCtrl::emitEnable(int control, bool on) {
    if (control < 0 || control >= ControlCount) return;
    const Flag signal = kEnable[size_t(control)];
    (this->*signal)(on);
}

// Bit i of the mask shows control i. The mask is kept so that guiShow() can reapply it after
// guiHide.
void ZRRemoteCtrl::guiShow(long mask) {
    m_visibleMask = mask;
    guiShow();
}

void ZRRemoteCtrl::guiShow() {
    for (int i = 0; i < ControlCount; ++i)
        emitShow(i, (m_visibleMask >> i) & 1);
}

void ZRRemoteCtrl::guiHide() {
    for (int i = 0; i < ControlCount; ++i)
        emitShow(i, false);
}

void ZRRemoteCtrl::guiEnable(long mask, bool on) {
    // Disabling keeps the stored mask for the next enable; what the buttons showed pressed is
    // the state of a tape no longer driven from them.
    if (on) m_enableMask = mask;
    if (!on) m_pressedMask = 0;
    const long use = on ? mask : 0;
    for (int i = 0; i < ControlCount; ++i)
        emitEnable(i, (use >> i) & 1);
}

void ZRRemoteCtrl::guiEnable(bool on) {
    guiEnable(m_enableMask, on);
}

void ZRRemoteCtrl::guiStartCapture() {
    if (m_link) click(PlayFwd);
}

void ZRRemoteCtrl::guiStartPlayback() {
    if (m_link) click(Rec);
}

// Each field is packed as two BCD digits, hours in the top byte. Example: 1, 2, 3, 4 gives
// 0x01020304.
void ZRRemoteCtrl::guiDestinationTime(long hours, long minutes, long seconds, long frames) {
    guiDestinationTimecode(
        long(bcd2(hours) << 24 | bcd2(minutes) << 16 | bcd2(seconds) << 8 | bcd2(frames)));
}

// Ignored while busy. A click stops any stepping and records its index for isPlaying.
void ZRRemoteCtrl::click(int index) {
    if (m_busy) return;
    m_busy = true;
    // A checkable button toggles itself before its click arrives: what it shows is the tape's
    // state, which only a report changes.
    showPressed();
    m_stepTimer->stop();
    m_lastCommand = index;
    sendCommand(index);
    m_busy = false;
}

// Indexes outside 0 to 15 are ignored. The expectation is stored after the request signals, so a
// report they trigger synchronously is compared against the previous one.
void ZRRemoteCtrl::sendCommand(int index) {
    if (index < 0 || index >= 16) return;
    const Command& c = kCommands[index];
    const long parameter = index == Goto ? m_destination : c.parameter;
    Q_EMIT rcStateChanged(c.code, parameter);
    // A step pauses first, then moves a frame.
    if (index == StepRev) Q_EMIT rcStateChanged(0x30C3, 0x40);
    if (index == StepFwd) Q_EMIT rcStateChanged(0x30C3, 0x30);
    m_expectedState = c.expectedState;
    m_expectedParameter = index == Goto ? m_destination : c.expectedParameter;
}

void ZRRemoteCtrl::stepBack() {
    startStepping(-1);
}

void ZRRemoteCtrl::stepForward() {
    startStepping(1);
}

// The first step goes out at once; the timer repeats it.
void ZRRemoteCtrl::startStepping(int direction) {
    m_stepDirection = direction;
    m_stepTimer->start();
    repeatStep();
}

void ZRRemoteCtrl::repeatStep() {
    sendCommand(m_stepDirection < 0 ? StepRev : StepFwd);
}

// Skipped while busy. Holding m_busy during the step keeps reports emitted back from it from being
// handled.
void ZRRemoteCtrl::slotTimerLastStep() {
    if (m_busy) return;
    m_busy = true;
    repeatStep();
    m_busy = false;
}

// Values outside -5 to 5 are ignored. ±1 start stepping, and the others index kSenders at value +
// 5: -5 sends WindRev, 0 sends PausFwd, 3 sends FastFwd. The two -1 entries are never reached,
// since ±1 are handled before.
void ZRRemoteCtrl::guiJogShuttle(long value) {
    if (value < -5 || value > 5 || m_busy) return;
    m_busy = true;
    m_stepTimer->stop();
    m_lastCommand = kKnobCommand;
    static const int kSenders[11] = {WindRev, FastRev, PlayRev, SlowRev, -1,     PausFwd,
                                     -1,      SlowFwd, PlayFwd, FastFwd, WindFwd};
    if (value == -1)
        stepBack();
    else if (value == 1)
        stepForward();
    else
        sendCommand(kSenders[value + 5]);
    m_busy = false;
}

// A report repeating the last pair is dropped, as is any report arriving while another entry point
// runs.
void ZRRemoteCtrl::rcChangeState(long state, long parameter) {
    if (m_busy || (state == m_lastState && parameter == m_lastParameter)) return;
    m_busy = true;
    handleState(state, parameter);
    m_busy = false;
}

// The pair is stored even when it has no display, so isPlaying and the duplicate check still see
// it.
void ZRRemoteCtrl::handleState(long state, long parameter) {
    m_lastState = state;
    m_lastParameter = parameter;
    const int display = displayOf(state, parameter);
    if (display >= 0) showDisplayState(display);
}

// Re-emits every button's checked state from m_pressedMask, bit i for control i.
void ZRRemoteCtrl::showPressed() {
    for (int i = 0; i < 16; ++i) {
        const Flag toggle = kToggle[i];
        (this->*toggle)((m_pressedMask >> i) & 1);
    }
}

// Only controls 0 to 15 are touched, so the jog shuttle's enabled state is left as it was.
void ZRRemoteCtrl::setButtonStates(long enable, long pressed) {
    m_pressedMask = pressed;
    for (int i = 0; i < 16; ++i) {
        emitEnable(i, (enable >> i) & 1);
        const Flag toggle = kToggle[i];
        (this->*toggle)((pressed >> i) & 1);
    }
}

// Stopped enables all controls and checks none. Ejected and stopping disable all and check Eject
// or Stop. Any other control index below 16 is checked and disabled while the rest are enabled,
// e.g. Rec shows pressed and cannot be clicked again.
void ZRRemoteCtrl::showDisplayState(int state) {
    switch (state) {
    case ShowStopped:
        setButtonStates(kAllControls, 0);
        break;
    case ShowEjected:
        setButtonStates(0, 1L << Eject);
        break;
    case ShowStopping:
        setButtonStates(0, 1L << Stop);
        break;
    default:
        if (state >= 0 && state < 16) setButtonStates(kAllControls & ~(1L << state), 1L << state);
        break;
    }
}
