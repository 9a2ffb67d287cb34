// libFuzzer target for the parser of the texture cache's information text behind the
// cached-texture report: any text gives a report of three texts whose message is "@"
// followed by valid JSON listing objects with a name and a two-decimal size in megabytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/Utils.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view info(reinterpret_cast<const char*>(data), size);
    const playdock::Value report = playdock::Utils::parseCachedTextureInfo(info);
    require(report.size() == 3);
    require(report["cocos_texture_number"].is_string());
    require(report["cocos_texture_ram"].is_string());

    const auto& message = report["cocos_message"].get_ref<const std::string&>();
    require(message.starts_with("@"));
    const playdock::Value list = playdock::readJsonOrDiscarded(message.substr(1));
    require(!list.is_discarded());
    if (list.is_object()) {
        require(list.empty());
        return 0;
    }
    require(list.is_array() && !list.empty());
    for (const playdock::Value& entry : list) {
        require(entry.contains("name") && entry.contains("ram"));
        const auto& ram = entry["ram"].get_ref<const std::string&>();
        require(ram == "inf" || ram.find('.') == ram.size() - 3);
    }
    return 0;
}
