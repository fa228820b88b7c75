#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ZRObject;
class ZRTimeline;

/// Why a setting call of a script refuses its values, for the line that ends the run: each
/// refusal names the values as the script gave them and what the setting takes, so that a file
/// refused can be mended from the message alone.
namespace zrproject {

/// The values a `zrSetSetting` or `zrSetObjectSetting` call gives, by the overload it reached.
enum class GivenValues {
    Int,      ///< one integer
    Real,     ///< one real number
    IntInt,   ///< two integers
    IntReal,  ///< an integer and a real number
    IntTriple ///< three integers
};

/// A real value as the script gave it: the shortest text that reads back as the same value of
/// its own type ("1.0000001", not "1"), a power of ten written as the project writer writes it
/// ("1.0e+06"), and "inf", "-inf" or "nan" for a value that is no finite number (an expression
/// that overflowed).
std::string givenText(double value);
std::string givenText(float value);

/// Why the timeline refused `given` for its setting `key`, when no value fault of the format
/// (`videoDimensionsFault` and the like) says so: the values are not the kind the setting takes
/// ("it takes a track and a level"), or their track or channel does not exist ("tracks are 1 to
/// 100"). `first` and `second` are the first two integers given (0 where not given).
std::string timelineRefusal(ZRTimeline& timeline, const char* key, GivenValues given, int32_t first,
                            int32_t second);

/// Why `object` refuses `given` for its setting `key`; nothing when the object has no such
/// setting of any kind (a key of another kind of object, or one a stand-in lacks), which a
/// script may set without effect. `first` is the first integer given.
std::optional<std::string> objectRefusal(ZRObject& object, const char* key, GivenValues given,
                                         int32_t first);

/// The switch kTextsAsWritten: why a call cannot set it to `given` (anything but one value,
/// 0 or 1); nothing when it can.
std::optional<std::string> textsAsWrittenFault(GivenValues given, int32_t value);

} // namespace zrproject
