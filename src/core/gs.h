#pragma once
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/roster.h"
#include "core/table_record.h"
#include "platform/audio.h"
#include "platform/node.h"
#include "platform/task.h"

namespace fh {

// The game state: one for the whole run, in the persistent root. It owns the profile, the current
// table and its seats, the score sheet, the shared resources and the economy's constant tables.
class GS : public Node {
public:
    static GS* Inst;
    GS();
    ~GS() override;

    // --- settings and flags
    bool isMusic = false, isSound = false, isVibrate = true;
    bool isFromSplash = true, isPlayingScreen = false, isGameWon = false;
    float version = 0;
    int timer = 0;
    int _Count = 0;

    // --- profile, table and seats
    ProfileData _profileInfo;
    Picture profile_pic;
    std::string tempProfilePath, GameIconPath;
    TableInfo _tableInfo;
    std::vector<TablePlayerUIInfo> _playersUIInfo;
    std::vector<PlayerScore> RoundScore;
    int numOfPlayer = 4;
    int deck = 1;  // the deck number chosen with the table; the deal does not depend on it
    double beforeChips = 0;
    std::vector<std::string> liststr;

    // --- resources
    std::vector<Picture> OriginalCard;
    std::vector<Picture>& OneDeckCard = OriginalCard;  // the deck that is shuffled is the same list
    std::vector<Picture> AvatrList;
    std::vector<SoundClip> _Clips;
    std::unique_ptr<AudioSource> SFX;
    std::optional<std::string> BaseXmlFile;
    Picture defaultPic;
    Color TableColorForPlay = Color::Rgb(0x0E5A36);
    Picture TableDeck;
    std::string _shareTxt = "Play Five Hundred with me! ";

    // --- constant tables
    static constexpr std::array<int, 4> magicTime = {60, 120, 180, 360};
    static constexpr std::array<int, 4> respectiveChips = {2000, 3000, 4000, 5000};
    static constexpr std::array<double, 13> betOptions = {500,   1000,  2000,  3000,   5000,   10000,  15000,
                                                          20000, 25000, 50000, 100000, 500000, 1000000};

    // --- start-up, saving and scenes
    void LoadData();
    void SaveData();
    void SaveTimer();
    // Writes the profile at once (the application is paused, loses focus or quits).
    void SaveProfileNow();
    // Adds to the user's chips and stages the profile for the caller's next flush, which then
    // commits the chips with whatever they were paid for.
    void CreditChips(double amount);
    void LoadNextScene(const std::string& scene);
    std::string NextScene;
    std::string getShareRateUrl() const;
    std::string getSTORELink() const;
    void AuthenticateGPG();

    // --- roster and seating
    void AddRobot(ProfileData& profile);
    void LoadGameWithTableInfo();
    bool SeatingPending() const { return seatingPending_; }
    // The lobby hides its loading overlay here when a table cannot be seated.
    std::function<void()> onSeatingRefused;
    // Seats the unfinished table of an earlier run again and opens it; its fee is not taken again.
    // The record goes back into the store at once, so a kill before the next hand's end keeps it.
    void ResumeTable(const TableRecord& record);
    // The table scene takes the record it resumes from, once.
    std::optional<TableRecord> TakeResumedTable() { return std::exchange(resumed_, std::nullopt); }

    // --- helpers
    void PlaySFX(int index);
    void ShowToastMsg(const std::string& text, int duration);
    void ShowCustomToastMessage(double chips, float wait);
    bool internetAvail() const;
    void ResetScoreCard() { RoundScore.clear(); }
    // Opens this application's page in the store app ("market://details?id=" + the package).
    void RateApp();
    // The music loop plays while `isMusic` holds and stops at once when it does not.
    void ApplyMusic();
    SoundClip musicLoop;

    // --- outside services, bound by their own systems; until then they only record
    // Needs no GS: the run-long objects made before it send through here too.
    static void SendEvent(const std::string& name,
                          const nlohmann::ordered_json& params = nlohmann::ordered_json::object());
    // Where every event goes once analytics is bound; bound before GS is made, so that the events
    // of its own start-up go there too. Unbound, an event is only recorded for tools.
    static std::function<void(const std::string& name, const nlohmann::ordered_json& params)> eventSink;
    // An event recorded for tools (the snapshot) only: with no analytics bound at all (`delivered`),
    // or after its manager is gone (not).
    static void RecordEvent(const std::string& name, const nlohmann::ordered_json& params, bool delivered);
    void submitTrackingQuery(const std::vector<std::string>& names);
    std::function<void(const std::vector<std::string>&)> trackingSink;
    // Reports asked for before the sink was bound (the start-up one, from LoadData), in order: the
    // tracking system takes them over when it binds. The first 16 are kept.
    std::vector<std::vector<std::string>> trackingBacklog;
    std::function<void()> signInSink;
    // Whether the application `packageName` is on the device (the platform's package manager). A
    // failed query counts as not installed.
    bool isAppInstall(const std::string& packageName) const;
    // The package manager's query, bound by the composition; it throws when the query fails. Unbound:
    // the `installed_apps` setting.
    std::function<bool(const std::string& packageName)> packageQuery;

    // The profile in its stored JSON form.
    nlohmann::ordered_json ProfileJson() const;

private:
    void LoadResources();
    void WritePicture(const std::string& path, const std::string& asset);
    Picture ReadPicture(const std::string& path) const;
    Task StartPlay(double chipsBefore);  // the balance the lobby compares with afterwards
    std::vector<RosterEntry> RosterFile() const { return ParseRosterFile(BaseXmlFile); }
    Picture AvatarFor(int id) const;

    bool seatingPending_ = false;
    std::optional<TableRecord> resumed_;
};

// Runs `fn` once, in the frame after the lobby's first frame was drawn: work that would slow the
// start (the mixer, the HTTP library) waits for it. It dies with `owner`.
void AfterLobbyDrawn(Node& owner, std::function<void()> fn);

}  // namespace fh
