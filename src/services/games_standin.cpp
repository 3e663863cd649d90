/*
 * Plays the games service out of a folder. A saved game is a .bin with its bytes and a .json with
 * version, played time and description; a leaderboard is one JSON array. Requests other than
 * ShowLeaderboard run through Later, so the sign-in state and the files are looked at when the
 * answer is due, not when the call is made. SignIn has to succeed before the other requests do
 * their work. CommitSavedGame compares the version the caller opened with the stored one, so a
 * game is opened before it is committed.
 */
#include "services/games_standin.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/task.h"
#include "platform/wallclock.h"
#include "services/leaderboard_panel.h"

namespace fh {

GamesStandIn* GamesStandIn::Inst = nullptr;

namespace {
std::string cloudFolder;
// What the cloud keeps: a saved game larger than this is not taken, nor read.
constexpr std::uintmax_t kMaxSaveBytes = 3 * 1024 * 1024;
// Bounds the board both when it is written and when it is read back.
constexpr std::size_t kBoardEntries = 10;
}  // namespace

void SetGamesCloudFolder(const std::string& folder) {
    cloudFolder = folder;
}

std::string GamesCloudFolder() {
    // Worked out at each call, but a GamesStandIn keeps the folder it was built with, so a folder
    // set later does not move it.
    return cloudFolder.empty() ? DataPath("cloud") : cloudFolder;
}

GamesStandIn::GamesStandIn(std::string folder, bool installedAtStart)
    : Node("GamesStandIn"), installed(installedAtStart), folder_(std::move(folder)) {
    Inst = this;
}

GamesStandIn::~GamesStandIn() {
    if (Inst == this) Inst = nullptr;
}

// SavePath and BoardPath paste the name into a path without checking it, so the requests ask here
// first. "save_1" passes; "a/b", "a.b", an empty name or one over 100 bytes does not.
bool GamesStandIn::UsableName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: std::isalnum is undefined for negative values, which bytes above 0x7F
        // are where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::string GamesStandIn::SavePath(const std::string& name, const char* ext) const {
    return folder_ + "/saves/" + name + ext;
}

std::string GamesStandIn::BoardPath(const std::string& leaderboard) const {
    return folder_ + "/leaderboards/" + leaderboard + ".json";
}

void GamesStandIn::Later(std::function<void()> answer) {
    // The lambda captures nothing on purpose. Its closure is a temporary that is gone while the
    // coroutine waits, whereas parameters live in the coroutine's own frame.
    StartCoroutine([](GamesStandIn& self, double seconds, std::function<void()> fn) -> Task {
        co_await WaitRealtime(seconds);
        // `delay` was read when the request was made, `reachable` is read now. When it is false
        // the answer is dropped, so the caller's `done` is not called at all.
        if (self.reachable) fn();
    }(*this, delay, std::move(answer)));
}

void GamesStandIn::SignIn(std::function<void(bool)> done) {
    Later([this, done = std::move(done)] {
        // A failed attempt also ends an earlier sign-in. Fail and Cancel look the same to the
        // caller: false.
        signedIn_ = installed && signInAnswer == Answer::Succeed;
        done(signedIn_);
    });
}

void GamesStandIn::ReportScore(const std::string& leaderboard, std::int64_t score) {
    if (!signedIn_) return;
    Later([this, leaderboard, score] {
        // Asked again because a sign-out during the delay drops the score.
        if (!signedIn_) return;
        // Noted for Snapshot before the name check, so a score for an unusable leaderboard is
        // listed there though no file is written.
        reported_.push_back(score);
        if (!UsableName(leaderboard)) return;
        std::vector<Score> board = Scores(leaderboard);
        board.push_back({score, Runtime::Get().GetServices().clock->Now()});
        // The new score was pushed last and the sort is stable, so on a tie the older entry stays
        // ahead. With ten entries whose lowest is 50, a new 50 lands eleventh and is cut off
        // below.
        std::stable_sort(board.begin(), board.end(),
                         [](const Score& a, const Score& b) { return a.score > b.score; });
        if (board.size() > kBoardEntries) board.resize(kBoardEntries);
        nlohmann::json out = nlohmann::json::array();
        for (const Score& s : board) out.push_back({{"score", s.score}, {"when", s.when}});
        if (!WriteFileAtomic(BoardPath(leaderboard), out.dump()))
            LogWarning("games stand-in: the leaderboard cannot be written in " + folder_);
    });
}

std::vector<GamesStandIn::Score> GamesStandIn::Scores(const std::string& leaderboard) const {
    std::vector<Score> board;
    if (!UsableName(leaderboard)) return board;
    const std::string path = BoardPath(leaderboard);
    std::error_code ec;
    // A leaderboard nobody has reported to leaves here: file_size sets `ec` for a missing file,
    // and the board is empty.
    if (std::filesystem::file_size(path, ec) > kMaxSaveBytes || ec) return board;
    auto text = ReadFile(path);
    if (!text) return board;
    const nlohmann::json j = ParseOutsideJson(*text);
    if (!j.is_array()) return board;
    for (const nlohmann::json& e : j) {
        if (!e.is_object() || !e.contains("score") || !e["score"].is_number_integer()) continue;
        board.push_back({e["score"].get<std::int64_t>(), e.value("when", std::string())});
        // ReportScore writes the best first, so the first ten usable entries of its file are the
        // top ten.
        if (board.size() == kBoardEntries) break;
    }
    std::stable_sort(board.begin(), board.end(),
                     [](const Score& a, const Score& b) { return a.score > b.score; });
    return board;
}

void GamesStandIn::ShowLeaderboard(const std::string& leaderboard) {
    if (!signedIn_) return;
    if (LeaderboardPanel::Inst) return;  // the service shows one at a time
    std::vector<LeaderboardPanel::Row> rows;
    for (const Score& s : Scores(leaderboard)) rows.push_back({s.score, s.when});
    Runtime::Get().Overlay().AddChild<LeaderboardPanel>(rows);
}

std::optional<SavedGame> GamesStandIn::Stored(const std::string& name) const {
    // Only the .json is consulted, not the bytes. A missing or unreadable one gives nullopt, which
    // the callers treat as a game not saved yet; absent members fall back to 0 or an empty text.
    auto text = ReadFile(SavePath(name, ".json"));
    if (!text) return std::nullopt;
    const nlohmann::json j = ParseOutsideJson(*text);
    if (!j.is_object()) return std::nullopt;
    SavedGame g;
    g.name = name;
    g.version = j.value("version", std::int64_t(0));
    g.playedMilliseconds = j.value("playedMilliseconds", std::int64_t(0));
    g.description = j.value("description", std::string());
    return g;
}

void GamesStandIn::OpenSavedGame(const std::string& name, std::function<void(GamesStatus, SavedGame)> done) {
    Later([this, name, done = std::move(done)] {
        if (!signedIn_) return done(GamesStatus::NotSignedIn, {});
        if (!UsableName(name)) return done(GamesStatus::Failed, {});
        SavedGame g;
        g.name = name;
        // A name never saved is no error: it opens with Success and a SavedGame that has just its
        // name filled in.
        done(GamesStatus::Success, Stored(name).value_or(g));
    });
}

void GamesStandIn::ReadSavedGame(const SavedGame& game, std::function<void(GamesStatus, std::string)> done) {
    Later([this, game, done = std::move(done)] {
        if (!signedIn_) return done(GamesStatus::NotSignedIn, {});
        if (!UsableName(game.name)) return done(GamesStatus::Failed, {});
        const std::string path = SavePath(game.name, ".bin");
        std::error_code ec;
        if (!FileExists(path)) return done(GamesStatus::Success, {});  // a new saved game is empty
        if (std::filesystem::file_size(path, ec) > kMaxSaveBytes || ec) return done(GamesStatus::Failed, {});
        auto bytes = ReadFile(path);
        if (!bytes) return done(GamesStatus::Failed, {});
        done(GamesStatus::Success, std::move(*bytes));
    });
}

void GamesStandIn::CommitSavedGame(const SavedGame& game, std::string bytes, std::int64_t playedMilliseconds,
                                   std::string description, std::function<void(GamesStatus)> done) {
    Later([this, game, bytes = std::move(bytes), playedMilliseconds, description = std::move(description),
           done = std::move(done)] {
        if (!signedIn_) return done(GamesStatus::NotSignedIn);
        if (!UsableName(game.name) || bytes.size() > kMaxSaveBytes) return done(GamesStatus::Failed);
        // Another installation committed since this one opened the game: the two versions are in
        // conflict, and the one with the longest played time stays (the later one on a tie).
        const std::optional<SavedGame> current = Stored(game.name);
        // Without a stored game the version counts as 0, so the first commit writes version 1.
        const std::int64_t now = current ? current->version : 0;
        // Say this caller opened version 3 and version 4 with 90000 ms has been stored since. A
        // commit of 60000 ms is discarded, yet answered with Success; one of 90000 or more is
        // written as version 5. When the versions match, played time is not compared.
        if (now != game.version && current && current->playedMilliseconds > playedMilliseconds)
            return done(GamesStatus::Success);
        // The bytes go first and the metadata after, so the version does not rise for bytes that
        // could not be written.
        if (!WriteFileAtomic(SavePath(game.name, ".bin"), bytes)) return done(GamesStatus::Failed);
        const nlohmann::json meta{
            {"version", now + 1}, {"playedMilliseconds", playedMilliseconds}, {"description", description}};
        if (!WriteFileAtomic(SavePath(game.name, ".json"), meta.dump())) return done(GamesStatus::Failed);
        done(GamesStatus::Success);
    });
}

nlohmann::ordered_json GamesStandIn::Snapshot(bool drain) {
    nlohmann::ordered_json saves = nlohmann::ordered_json::object();
    std::error_code ec;
    const std::filesystem::path dir = folder_ + "/saves";
    // The error-code overload makes a missing folder mean "no saves" instead of an exception.
    if (std::filesystem::is_directory(dir, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
        // A directory is listed in no specified order; sorting keeps the snapshot the same from
        // one call to the next.
        std::sort(names.begin(), names.end());
        // Minutes are whole and rounded down: 119999 ms shows as 1.
        for (const std::string& name : names)
            if (auto g = Stored(name))
                saves[name] = {{"playedMinutes", g->playedMilliseconds / 60000},
                               {"description", g->description}};
    }
    nlohmann::ordered_json out{
        {"installed", installed}, {"signedIn", signedIn_}, {"scores", reported_}, {"saves", saves}};
    // `out` already holds its own copy of the scores, so clearing here does not empty the answer.
    if (drain) reported_.clear();
    return out;
}

}  // namespace fh
