#include "app/options.h"

#include <charconv>

namespace fh {

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--automation") {
            o.automation = true;
        } else if (flag == "--offline") {
            o.offline = true;
        } else if (flag == "--log-first-frame") {
            o.logFirstFrame = true;
        } else if (flag == "--data-dir" || flag == "--config" || flag == "--device-name" ||
                   flag == "--clock" || flag == "--seed" || flag == "--cloud-dir") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (flag == "--data-dir") o.dataDir = *v;
            if (flag == "--config") o.configPath = *v;
            if (flag == "--device-name") o.deviceName = *v;
            if (flag == "--clock") o.clock = *v;
            if (flag == "--cloud-dir") {
                if (v->empty()) {
                    error = "--cloud-dir needs a value";
                    return std::nullopt;
                }
                o.cloudDir = *v;
            }
            if (flag == "--seed") {
                std::uint64_t seed = 0;
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
                if (ec != std::errc() || end != v->data() + v->size()) {
                    error = "--seed needs a whole number";
                    return std::nullopt;
                }
                o.seed = seed;
            }
        } else {
            error = "unknown argument " + flag;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace fh
