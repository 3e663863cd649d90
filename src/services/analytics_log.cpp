#include "services/analytics_log.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/log.h"

namespace fh {

namespace {
constexpr std::streamoff kEdgeBytes = 64 * 1024;  // longer than any line we write

// The file's first and last complete lines (empty when there are none).
struct Edges {
    std::string first, last;
    bool endsInNewline = true;
    bool any = false;
};

Edges ReadEdges(const std::string& path) {
    Edges edges;
    std::ifstream in(path, std::ios::binary);
    if (!in) return edges;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) return edges;
    edges.any = true;
    std::string head(std::size_t(std::min(size, kEdgeBytes)), '\0');
    in.seekg(0);
    in.read(head.data(), std::streamsize(head.size()));
    if (const auto end = head.find('\n'); end != std::string::npos) edges.first = head.substr(0, end);
    const std::streamoff tailSize = std::min(size, kEdgeBytes);
    std::string tail(std::size_t(tailSize), '\0');
    in.seekg(size - tailSize);
    in.read(tail.data(), std::streamsize(tail.size()));
    edges.endsInNewline = tail.back() == '\n';
    const std::size_t lastEnd = tail.rfind('\n');
    if (lastEnd != std::string::npos) {
        const std::size_t before = lastEnd == 0 ? std::string::npos : tail.rfind('\n', lastEnd - 1);
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        if (before != std::string::npos || tailSize == size) edges.last = tail.substr(start, lastEnd - start);
    }
    return edges;
}

// A line's number, when it is an object with an integer "seq".
template <class Json>
std::optional<std::int64_t> SeqIn(const Json& line) {
    if (!line.is_object()) return std::nullopt;
    auto it = line.find("seq");
    if (it == line.end() || !it->is_number_integer()) return std::nullopt;
    return it->template get<std::int64_t>();
}

std::optional<std::int64_t> SeqOf(const std::string& line) {
    return SeqIn(ParseOutsideJson(line));
}
}  // namespace

AnalyticsLog::AnalyticsLog(std::string path, std::string sentPath)
    : path_(std::move(path)), sentPath_(std::move(sentPath)) {}

void AnalyticsLog::Open() {
    if (opened_) return;
    opened_ = true;
    if (auto text = ReadFile(sentPath_, 64)) {
        std::int64_t seq = 0;
        const char* end = text->data() + text->size();
        while (end > text->data() && (end[-1] == '\n' || end[-1] == ' ')) --end;
        auto [at, ec] = std::from_chars(text->data(), end, seq);
        if (ec == std::errc() && at == end && seq >= 0)
            lastSent_ = seq;
        else
            LogWarning(
                "analytics: the record of sent events is unreadable; every kept event counts as unsent");
    }
    const Edges edges = ReadEdges(path_);
    const std::optional<std::int64_t> first = SeqOf(edges.first), last = SeqOf(edges.last);
    nextSeq_ = std::max(last.value_or(0), lastSent_) + 1;
    // The seqs of the kept lines run without gaps (a failed append only leaves one out), so the
    // first and the last tell how many lines there are at most. A torn end, or lines we cannot
    // number, leave the count to the append, which reads the file once.
    if (!edges.any)
        lines_ = 0;
    else if (first && last && *last >= *first && edges.endsInNewline)
        lines_ = std::size_t(*last - *first + 1);
}

std::optional<nlohmann::ordered_json> AnalyticsLog::Append(const nlohmann::ordered_json& fields) {
    Open();
    nlohmann::ordered_json line{{"seq", nextSeq_}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it.key() != "seq") line[it.key()] = it.value();
    const std::string text = JsonText(line);
    // The number is used even when the write fails, so that no two lines ever share one.
    ++nextSeq_;
    if (!AppendLineKeepingLast(path_, text, kKeepLines, kSlack, &lines_)) return std::nullopt;
    return line;
}

std::int64_t AnalyticsLog::LastSent() {
    Open();
    return lastSent_;
}

bool AnalyticsLog::MarkSent(std::int64_t seq) {
    Open();
    if (seq <= lastSent_) return true;
    if (!WriteFileAtomic(sentPath_, std::to_string(seq) + "\n")) return false;
    lastSent_ = seq;
    return true;
}

std::vector<nlohmann::ordered_json> AnalyticsLog::Unsent() {
    Open();
    std::vector<nlohmann::ordered_json> lines;
    const std::optional<std::string> text = ReadFile(path_);
    if (!text) return lines;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        auto line = ParseOutsideJson<nlohmann::ordered_json>(text->substr(start, end - start));
        start = end + 1;
        if (const auto seq = SeqIn(line); seq && *seq > lastSent_) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace fh
