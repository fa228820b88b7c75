// Segment lists come from capture folders and other machines: any bytes must read safely, every
// entry must name a file inside the list's own folder, and every name read must read back the
// same from the form a list writes it in.
#include "platform/segments/ZRSegmentList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using segments::ZRSegmentList;
    std::string error;
    const auto list = ZRSegmentList::parse(
        std::string_view(reinterpret_cast<const char*>(data), size), "/capture", &error);
    if (!list) return 0;
    for (const auto& entry : list->entries()) {
        const std::string_view name = entry.name;
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
            entry.path != "/capture/" + entry.name)
            std::abort();
        const auto again = ZRSegmentList::parse(
            "OVDV\r\n" + ZRSegmentList::entryText(entry.name) + "; 1", "/capture", &error);
        if (!again || again->entries().size() != 1 || again->entries()[0].name != entry.name)
            std::abort();
    }
    return 0;
}
