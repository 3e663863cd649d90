#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fh {

// The desktop's record of delivered events: one JSON line each in `path`, numbered by a "seq" that
// rises across runs of one installation; the last kKeepLines lines are kept. Beside it, `sentPath`
// holds the seq of the last line an upload server took. Starting costs two small reads (the first
// and the last line), not the whole file.
class AnalyticsLog {
public:
    static constexpr std::size_t kKeepLines = 10000;
    static constexpr std::size_t kSlack = 1000;  // lines over the limit before the file is cut back

    AnalyticsLog(std::string path, std::string sentPath);

    // Appends `fields` as one line, "seq" first; the line as written, or nullopt when it was not.
    std::optional<nlohmann::ordered_json> Append(const nlohmann::ordered_json& fields);
    // The seq of the last line sent (0: none).
    std::int64_t LastSent();
    // Remembers `seq` as the last line sent (an atomic write); false when it could not be written.
    bool MarkSent(std::int64_t seq);
    // The lines after the last one sent, oldest first (reads the whole file).
    std::vector<nlohmann::ordered_json> Unsent();

    const std::string& Path() const { return path_; }

private:
    void Open();

    std::string path_, sentPath_;
    bool opened_ = false;
    std::int64_t nextSeq_ = 1;
    std::int64_t lastSent_ = 0;
    // An upper bound of the file's lines while known; the append counts them afresh when it is not.
    std::optional<std::size_t> lines_;
};

}  // namespace fh
