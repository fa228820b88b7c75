// The settings by key name of a timeline object: overlay, title text, transition and channel
// values. Each key is served by one typed pair of operations; a key asked through another type,
// a key whose condition the object does not meet (video, title font data, transition module)
// and a value out of range all answer false and change nothing.
#include "engine/objects/ZRObject.h"

#include "engine/base/ZREngineServices.h"
#include "engine/base/ZRKeyYuv.h"

#include <QByteArray>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Compares the whole key without regard to letter case, so "overlay mode" matches "Overlay Mode".
// A null key never matches, which lets callers test keys before checking them for null.
bool is(const char* key, const char* name) {
    return key && qstricmp(key, name) == 0;
}

// Matches only the first qstrlen(prefix) characters, ignoring case. For example, "text width"
// starts with "Text ", so the key is routed to the title branch.
bool startsWith(const char* key, const char* prefix) {
    return key && qstrnicmp(key, prefix, qstrlen(prefix)) == 0;
}

// Channel numbers are 1-based: channel 1 maps to array slot 0, and kChannels maps to the last
// slot. Zero and negative numbers are rejected.
bool validChannel(int channel) {
    return channel >= 1 && channel <= ZRObject::kChannels;
}

// Each component must lie in 0..255 on its own. For example, (255, 0, 256) fails because of the
// third value.
bool validColor(int a, int b, int c) {
    return a >= 0 && a <= 255 && b >= 0 && b <= 255 && c >= 0 && c <= 255;
}

// Alignment as the settings give it (0 left, 1 centred, 2 right) and as the font data keeps it.
constexpr int kAlignments[] = {1, 2, 4};

using Overlay = ZRObject::Overlay;
// Pointers to members let getIntSetting read any of these overlay fields through one loop instead
// of one branch per key.
constexpr std::pair<const char*, int32_t Overlay::*> kOverlayIntKeys[] = {
    {"Overlay Mode", &Overlay::mode},          {"Overlay Match", &Overlay::match},
    {"Overlay Opacity", &Overlay::opacity},    {"Overlay Smooth", &Overlay::smooth},
    {"Overlay Fade Time", &Overlay::fadeTime}, {"Overlay Fade In", &Overlay::fadeIn},
    {"Overlay Fade Out", &Overlay::fadeOut},
};

// Title integers kept as they are given. The placement keys take the placement rules (0..4).
constexpr std::pair<const char*, int ZRFontData::*> kTextIntKeys[] = {
    {"Text AntiAlias", &ZRFontData::antiAlias},
    {"Text Separator Width", &ZRFontData::charSpacing},
    {"Text Separator Height", &ZRFontData::lineSpacing},
    {"Text Movement", &ZRFontData::movement},
    {"Text StartX Pos", &ZRFontData::startXMode},
    {"Text EndX Pos", &ZRFontData::endXMode},
    {"Text StartY Pos", &ZRFontData::startYMode},
    {"Text EndY Pos", &ZRFontData::endYMode},
    {"Text Opaque Background", &ZRFontData::opaqueBackground},
};

} // namespace

// Every operation holds the owner's render mutex (SettingChange): a frame being composed reads
// these values, and a title's text and font data are replaced only between frames.

// --- Integers ----------------------------------------------------------------

bool ZRObject::getIntSetting(const char* key, int* out) {
    // The guard is created before the null checks, so even a rejected call takes the lock.
    SettingChange change(*this);
    if (!key || !out) return false;
    // Every "Transition " key is settled inside this block. An unknown transition key returns
    // false here rather than being tried against the overlay or text tables.
    if (startsWith(key, "Transition ")) {
        // The stand-in of a missing transition answers the direction it keeps: the editor
        // places it on its join as the transition it stands for.
        if (!m_transition && m_original && is(m_original->kind.c_str(), "Transition") &&
            is(key, "Transition Direction")) {
            *out = m_original->direction;
            return true;
        }
        // Without a transition module, every transition key except the direction handled above
        // answers false.
        if (!m_transition) return false;
        if (is(key, "Transition Direction")) {
            *out = m_transitionDirection;
            return true;
        }
        // These keys are answered by the module itself as a single value, hence the count of 1.
        // The module's own result is returned unchanged.
        if (is(key, "Transition AntiAlias") || is(key, "Transition Filter") ||
            is(key, "Transition Color Mode") || is(key, "Transition Pen Width"))
            return m_transition->parameter(key, out, 1);
        return false;
    }
    for (const auto& [name, field] : kOverlayIntKeys) {
        // Once a key matches, a missing video stream gives false at once rather than falling
        // through to later branches.
        if (!is(key, name)) continue;
        if (!m_hasVideo) return false;
        *out = m_overlay.*field;
        return true;
    }
    if (startsWith(key, "Text ")) {
        if (!m_fontData) return false;
        // Only keys that begin with "Text " reach this table, so a table entry can never be
        // shadowed by an overlay or transition key.
        for (const auto& [name, field] : kTextIntKeys) {
            if (!is(key, name)) continue;
            *out = m_fontData.get()->*field;
            return true;
        }
        // Width and height come from m_textBox, not from the font data, even though both keys sit
        // under the "Text " prefix.
        if (is(key, "Text Width") || is(key, "Text Height")) {
            *out = is(key, "Text Width") ? m_textBox->width : m_textBox->height;
            return true;
        }
        if (is(key, "Text Alignment")) {
            // A stored value that no setting writes has no key value to answer with.
            for (int i = 0; i < 3; ++i) {
                if (m_fontData->alignment != kAlignments[i]) continue;
                *out = i;
                return true;
            }
        }
        return false;
    }
    // "Video Bitrate", "Audio Bitrate" and "Subformat" come from an import module bound through
    // its own entry points, which no object holds: they answer false like unknown keys.
    return false;
}

// The value arrives as intptr_t and must fit in int. On a 64-bit build, 3000000000 is rejected
// before any key is looked at.
bool ZRObject::setIntSetting(const char* key, intptr_t wide) {
    SettingChange change(*this);
    if (!key || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    const int value = static_cast<int>(wide);

    // Enabling and disabling are not symmetric. Any value of 0 clears the flag unconditionally,
    // while any nonzero value (for example 2) has to pass the checks below.
    if (is(key, "Enable Video") || is(key, "Enable Audio")) {
        const bool video = is(key, "Enable Video");
        bool& flag = video ? m_hasVideo : m_hasAudio;
        if (value == 0) {
            flag = false;
            return true;
        }
        // A stand-in has no source: for a sound it cannot play it stands in with silence.
        if (!video && m_original) {
            flag = true;
            return true;
        }
        // The source must actually carry the stream being enabled. A video-only source refuses
        // "Enable Audio" and leaves the flag unchanged.
        if (!m_source || !(video ? m_source->sourceHasVideo() : m_source->sourceHasAudio()))
            return false;
        flag = true;
        return true;
    }

    // Only branches that stored a value set this, and it ends up as the guard's invalidate flag at
    // the bottom of the function.
    bool done = false;
    if (startsWith(key, "Transition ")) {
        if (is(key, "Transition Direction")) {
            // The check here is m_isTransition, not the m_transition module the getter tests. An
            // object marked as a transition stores the direction even when it has no module.
            if (!m_isTransition) {
                // Kept for the project the stand-in of a missing transition is saved to.
                if (m_original && is(m_original->kind.c_str(), "Transition")) {
                    m_original->hasDirection = true;
                    m_original->direction = int32_t(value);
                    return true;
                }
                return false;
            }
            m_transitionDirection = value;
            done = true;
        } else if (is(key, "Transition AntiAlias") || is(key, "Transition Filter") ||
                   is(key, "Transition Pen Width")) {
            // Only these three keys are written through the module. Any other "Transition " key
            // leaves done false, so the call returns false.
            done = m_transition && m_transition->setParameter(key, &value, 1);
        }
    } else if (startsWith(key, "Overlay ")) {
        // Every overlay key requires video. Without it even an unknown "Overlay " key returns
        // false, which is the same answer it would get anyway.
        if (!m_hasVideo) return false;
        if (is(key, "Overlay Mode")) {
            m_overlay.mode = value;
        } else if (is(key, "Overlay Match") || is(key, "Overlay Opacity")) {
            // Match and opacity are bounded to 0..100. For example, 101 is refused and the field
            // keeps its old value.
            if (value < 0 || value > 100) return false;
            (is(key, "Overlay Match") ? m_overlay.match : m_overlay.opacity) = value;
        } else if (is(key, "Overlay Smooth")) {
            if (value < 0) return false;
            m_overlay.smooth = value;
        } else if (is(key, "Overlay Fade Time")) {
            if (value < 0) return false;
            m_overlay.fadeTime = value;
        } else if (is(key, "Overlay Fade In")) {
            m_overlay.fadeIn = value;
        } else if (is(key, "Overlay Fade Out")) {
            m_overlay.fadeOut = value;
        } else {
            return false;
        }
        done = true;
    } else if (startsWith(key, "Text ")) {
        if (!m_fontData) return false;
        ZRFontData& f = *m_fontData;
        // The loop does not break, but each table name is distinct, so at most one field is
        // written. Keys handled in the branches below (Text Alignment) match nothing here.
        for (const auto& [name, field] : kTextIntKeys) {
            if (is(key, name)) {
                f.*field = value;
                done = true;
            }
        }
        // These follow-ups run after the table has stored the value. A movement change also raises
        // movementChanged, and a spacing change remeasures the text.
        if (is(key, "Text Movement")) {
            f.movementChanged = 1;
        } else if (is(key, "Text Separator Width") || is(key, "Text Separator Height")) {
            remeasureText();
        } else if (is(key, "Text Alignment")) {
            // Alignment is checked before anything is stored. For example, value 1 becomes the
            // stored 2 and value 3 is refused.
            if (value < 0 || value > 2) return false;
            f.alignment = kAlignments[value];
            done = true;
        }
    }
    change.invalidate = done;
    return done;
}

// --- Doubles -----------------------------------------------------------------

bool ZRObject::getDoubleSetting(const char* key, double* out) {
    SettingChange change(*this);
    // Both double keys belong to the title, so an object without font data refuses every double
    // read.
    if (!key || !out || !m_fontData) return false;
    if (is(key, "Text Size Ratio")) {
        *out = m_fontData->sizeRatio;
        return true;
    }
    if (is(key, "Text Safe Frame Size")) {
        *out = m_fontData->safeFrameSize;
        return true;
    }
    // "Framerate" reads an import module bound through its own entry points (see above).
    return false;
}

bool ZRObject::setDoubleSetting(const char* key, double value) {
    SettingChange change(*this);
    // std::isfinite turns away NaN and infinities before any key is compared.
    if (!key || !m_fontData || !std::isfinite(value)) return false;
    if (is(key, "Text Size Ratio")) {
        // The ratio must be strictly positive: 0.0 and negative values are refused.
        if (value <= 0.0) return false;
        m_fontData->sizeRatio = value;
    } else if (is(key, "Text Safe Frame Size")) {
        // The margin of each edge: beyond half the frame no text area would remain.
        if (value < 0.0 || value > 0.5) return false;
        m_fontData->safeFrameSize = static_cast<float>(value);
    } else {
        return false;
    }
    // Both keys change how the text is laid out, so the text is remeasured after either one is
    // stored.
    remeasureText();
    return true;
}

bool ZRObject::getIndexedDoubleSetting(const char* key, int* index, double* out) {
    SettingChange change(*this);
    // *index is an input only; the channel must be in range before either array is read. Channel 2
    // reads slot 1.
    if (!key || !index || !out || !validChannel(*index)) return false;
    if (is(key, "Channel Audio Panning"))
        *out = m_channelPanning[*index - 1];
    else if (is(key, "Channel Audio Level"))
        *out = m_channelLevel[*index - 1];
    else
        return false;
    return true;
}

bool ZRObject::setIndexedDoubleSetting(const char* key, int index, double value) {
    SettingChange change(*this);
    // Panning and level accept any finite value here; no range is enforced on them.
    if (!key || !validChannel(index) || !std::isfinite(value)) return false;
    if (is(key, "Channel Audio Panning"))
        m_channelPanning[index - 1] = value;
    else if (is(key, "Channel Audio Level"))
        m_channelLevel[index - 1] = value;
    else
        return false;
    return true;
}

// --- Pairs and triples -------------------------------------------------------

bool ZRObject::getIntPairSetting(const char* key, int* a, int* b) {
    SettingChange change(*this);
    if (!key || !a || !b) return false;
    if (is(key, "Video Dimensions")) {
        // With a source, the source's own answer is returned. Without one, the owner's dimensions
        // are used and the call reports true whatever those outputs hold.
        if (m_source) return m_source->videoDimensions(a, b);
        if (!m_owner) return false;
        m_owner->videoDimensions(a, b);
        return true;
    }
    if (is(key, "Transition SubDivision")) {
        int values[2];
        // The module fills both slots in one call. The outputs are written only after it reports
        // success, so a failure leaves *a and *b untouched.
        if (!m_transition || !m_transition->parameter(key, values, 2)) return false;
        *a = values[0];
        *b = values[1];
        return true;
    }
    if (is(key, "Mute Channel") || is(key, "Invert Channel")) {
        // *a carries the channel number in and *b carries its flag out, so a caller must set *a
        // before calling.
        if (!validChannel(*a)) return false;
        const auto& flags = is(key, "Mute Channel") ? m_channelMute : m_channelInvert;
        *b = flags[*a - 1];
        return true;
    }
    return false;
}

bool ZRObject::setIntPairSetting(const char* key, int a, int b) {
    SettingChange change(*this);
    if (!key) return false;
    if (is(key, "Transition SubDivision")) {
        const int values[2] = {a, b};
        if (!m_transition || !m_transition->setParameter(key, values, 2)) return false;
        change.invalidate = true;
        return true;
    }
    if (is(key, "Mute Channel") || is(key, "Invert Channel")) {
        if (!validChannel(a)) return false;
        auto& flags = is(key, "Mute Channel") ? m_channelMute : m_channelInvert;
        // Any nonzero b is stored as 1. For example, passing 5 mutes the channel with the flag 1.
        flags[a - 1] = b != 0 ? 1 : 0;
        return true;
    }
    return false;
}

bool ZRObject::getIntTripleSetting(const char* key, int* a, int* b, int* c) {
    SettingChange change(*this);
    if (!key || !a || !b || !c) return false;
    if (is(key, "Audio Settings")) {
        // Without a media source there is nothing to describe: false rather than true with the
        // outputs left unset.
        return m_hasAudio && m_source && m_source->audioSettings(a, b, c);
    }
    if (is(key, "Transition Color")) {
        int values[3];
        if (!m_transition || !m_transition->parameter(key, values, 3)) return false;
        *a = values[0];
        *b = values[1];
        *c = values[2];
        return true;
    }
    if (is(key, "Overlay Color")) {
        if (!m_hasVideo) return false;
        *a = m_overlay.red;
        *b = m_overlay.green;
        *c = m_overlay.blue;
        return true;
    }
    if (is(key, "Text Background Color")) {
        if (!m_fontData) return false;
        *a = m_fontData->backgroundRed;
        *b = m_fontData->backgroundGreen;
        *c = m_fontData->backgroundBlue;
        return true;
    }
    return false;
}

bool ZRObject::setIntTripleSetting(const char* key, int a, int b, int c) {
    SettingChange change(*this);
    if (!key) return false;
    if (is(key, "Transition Color")) {
        const int values[3] = {a, b, c};
        // The colour is validated before the module is asked, so an out-of-range component never
        // reaches setParameter.
        if (!m_transition || !validColor(a, b, c) || !m_transition->setParameter(key, values, 3))
            return false;
    } else if (is(key, "Overlay Color")) {
        if (!m_hasVideo || !validColor(a, b, c)) return false;
        // The YUV form is derived before any field is written, so RGB and YUV are updated together
        // from the same three checked values.
        const ZRKeyYuv yuv = zrKeyYuv(a, b, c);
        m_overlay.red = a;
        m_overlay.green = b;
        m_overlay.blue = c;
        m_overlay.y = yuv.y;
        m_overlay.u = yuv.u;
        m_overlay.v = yuv.v;
    } else if (is(key, "Text Background Color")) {
        if (!m_fontData || !validColor(a, b, c)) return false;
        m_fontData->backgroundRed = a;
        m_fontData->backgroundGreen = b;
        m_fontData->backgroundBlue = c;
        // Setting a background colour also makes it fully opaque and turns the background on,
        // overriding any earlier "Text Opaque Background" value.
        m_fontData->backgroundAlpha = 255;
        m_fontData->opaqueBackground = 1;
    } else {
        return false;
    }
    change.invalidate = true;
    return true;
}

// --- Texts -------------------------------------------------------------------

bool ZRObject::getStringSetting(const char* key, char** out) {
    SettingChange change(*this);
    if (!key || !out) return false;
    if (is(key, "Importmodule")) {
        // The returned pointer points into m_stringResult. The next string read reassigns that
        // buffer, so the pointer is meaningful only until then.
        m_stringResult = QByteArray(m_subclass.c_str());
    } else if (is(key, "Text Text")) {
        if (!m_fontData) return false;
        m_stringResult = m_fontData->text.toUtf8();
    } else if (is(key, "Start As Written")) {
        // An empty value is reported as false rather than as an empty string.
        if (m_startAsWritten.empty()) return false;
        m_stringResult = QByteArray::fromStdString(m_startAsWritten);
    } else {
        return false;
    }
    *out = m_stringResult.data();
    return true;
}

bool ZRObject::setStringSetting(const char* key, const char* value) {
    SettingChange change(*this);
    // is() rejects a null key, so the key test also covers the null case.
    if (!is(key, "Text Text") || !m_fontData || !value) return false;
    m_fontData->text = QString::fromUtf8(value);
    // textLength counts QString units, which are UTF-16 units. For example, a character outside
    // the Basic Multilingual Plane counts as 2.
    m_fontData->textLength = static_cast<int>(m_fontData->text.length());
    remeasureText();
    return true;
}

bool ZRObject::getUnicodeStringSetting(const char* key, const char16_t** out) {
    SettingChange change(*this);
    if (!is(key, "Text Text(U)") || !m_fontData || !out) return false;
    const QString& text = m_fontData->text;
    // The handed-out pointer refers to m_unicodeResult, which the next Unicode read overwrites.
    m_unicodeResult.assign(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    *out = m_unicodeResult.c_str();
    return true;
}

bool ZRObject::setUnicodeStringSetting(const char* key, const char16_t* value) {
    SettingChange change(*this);
    if (!is(key, "Text Text(U)") || !m_fontData || !value) return false;
    // The value must be null-terminated, because fromUtf16 is given no length.
    m_fontData->text = QString::fromUtf16(value);
    m_fontData->textLength = static_cast<int>(m_fontData->text.length());
    remeasureText();
    return true;
}

// --- Timeline-only operations ------------------------------------------------

bool ZRObject::getFadeFactor(const char*, double*, double*, double*, double*) {
    // These timeline operations are not served by an object. Each of them returns false without
    // touching its outputs.
    return false;
}
bool ZRObject::getTrackChannelDoubleSetting(const char*, int*, unsigned*, double*) {
    return false;
}
bool ZRObject::addFadePoint(const char*, double, double) {
    return false;
}
bool ZRObject::setTrackChannelDoubleSetting(const char*, int, unsigned, double) {
    return false;
}
