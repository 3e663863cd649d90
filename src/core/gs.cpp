/*
 * Keeps the player's settings, profile, table and shared pictures and sounds, and carries them
 * between scenes. Construction loads the resources first and the stored data second, because the
 * second falls back on the first. Seating or resuming a table fills the seats and starts a short
 * wait, after which the Playing scene is loaded; one flag blocks both entries meanwhile. Changes
 * reach the key-value store as JSON text, with some callers leaving the flush to a later save.
 * Events and tracking names go to sinks bound from outside, or are recorded here when there are
 * none.
 */
#include "core/gs.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "base/random.h"
#include "core/helpers.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace fh {

GS* GS::Inst = nullptr;

namespace {
Services& Svc() {
    return Runtime::Get().GetServices();
}
KeyValueStore& Store() {
    return *Svc().store;
}

// Counts only the bytes that begin a code point and cuts before number count + 1, so a multi-byte
// character is never split. With 10, "guest-desktop" becomes "guest-desk". Shorter text comes back
// whole.
std::string FirstCodePoints(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
    return text;
}

// Stands in when default_profile.png cannot be loaded: 4 by 4 pixels of 4 bytes, 64 bytes in all,
// each 160, alpha included.
Picture GreyPicture() {
    auto pixels = std::make_shared<PixelData>();
    pixels->width = pixels->height = 4;
    pixels->rgba.assign(4 * 4 * 4, 160);
    return Picture("default", std::move(pixels));
}
}  // namespace

GS::GS() : Node("GS") {
    // Set before anything is loaded, so code called during construction can already reach the
    // instance.
    Inst = this;
    Services& services = Svc();
    // Settings, as stored; a fresh installation has music and sound off, vibration on.
    timer = services.settings->GetInt("initial_timer", magicTime[0]);
    isMusic = Store().GetInt("music", 0) == 1;
    isSound = Store().GetInt("sound", 0) == 1;
    isVibrate = Store().GetInt("vibrate", 1) == 1;
    // The stored time wins over the initial_timer setting, which wins over magicTime[0].
    timer = Store().GetInt("time", timer);
    // Must come before WritePicture and LoadData: they use defaultPic, and the roster is built
    // from the text read here.
    LoadResources();
    GameIconPath = DataPath("/icon.png");
    WritePicture(GameIconPath, "icon.png");
    tempProfilePath = DataPath("/profilepic.png");
    // CreditChips does not flush, so this handler is what writes out a recent credit when the game
    // is paused.
    Runtime::Get().AddPauseHandler(this, [this] { SaveProfileNow(); });
    LoadData();
    AfterLobbyDrawn(*this, [this] { ApplyMusic(); });
}

GS::~GS() {
    // A newer instance may already have replaced this one; clearing Inst regardless would lose it.
    if (Inst == this) Inst = nullptr;
}

void GS::LoadResources() {
    Services& services = Svc();
    Resources& resources = *services.resources;
    OriginalCard = resources.Pictures("NewCards");
    AvatrList = resources.Pictures("Avatar");
    BaseXmlFile = resources.Text("roster.json");
    defaultPic = resources.LoadPicture("default_profile.png");
    // From here on defaultPic holds a picture, which the later fallbacks rely on.
    if (!defaultPic) defaultPic = GreyPicture();
    // Each clip's position is the number in its file name, and PlaySFX takes that same number, 0
    // to 7.
    for (int i = 0; i < 8; ++i) _Clips.push_back(resources.Sound("sounds/sfx_" + std::to_string(i) + ".wav"));
    SFX = services.audio->CreateSource();
    if (!resources.Pictures("CardBacks").empty()) TableDeck = resources.Pictures("CardBacks").front();
}

void GS::WritePicture(const std::string& path, const std::string& asset) {
    auto bytes = Svc().resources->Text(asset);
    // A file that already has these bytes is not written again. A failed write falls through to
    // the fallback as well.
    if (bytes && (FileHolds(path, *bytes) || WriteFileAtomic(path, *bytes))) return;
    // No shipped file: write the picture we hold instead.
    const PixelData* pixels = defaultPic.Pixels();
    if (auto png = pixels ? EncodePng(*pixels) : std::nullopt) WriteFileAtomic(path, *png);
}

// An empty picture means either that the file could not be read or that it could not be decoded;
// LoadData treats both alike.
Picture GS::ReadPicture(const std::string& path) const {
    auto bytes = ReadFile(path);
    if (!bytes) return {};
    auto pixels = DecodeImage(*bytes);
    if (!pixels) return {};
    return Picture("profile_pic", std::make_shared<const PixelData>(std::move(*pixels)));
}

// Starts from a fresh guest profile, then takes one of three paths: stored text that parses
// replaces it, text that does not parse is set aside and a new "Guest" profile is made, and with
// no stored text the guest gets robots and the default picture. The picture, version and opening
// events are handled afterwards for all three.
void GS::LoadData() {
    _profileInfo = ProfileData{};
    _tableInfo = TableInfo{};
    _profileInfo.myInfo->username = FirstCodePoints("guest-" + Svc().device->DeviceName(), 10);

    KeyValueStore& store = Store();
    if (store.Get("playerInfo")) {
        std::string text = store.GetString("playerInfo");
        std::string error;
        ReadProblems problems;
        if (auto stored = ReadJsonText<ProfileData>(text, problems, &error)) {
            _profileInfo = std::move(*stored);
            if (!problems.empty()) {
                // One bad field costs that field only; the text as found is kept to look at.
                for (const std::string& p : problems) LogWarning("stored profile, default used for " + p);
                store.SetString("playerInfo_unreadable", text);
            }
            // A missing flag counts as 1, so the roster is rebuilt once and then kept, because the
            // flag becomes 2. An empty roster is rebuilt whatever the flag says, since a table
            // needs robots to seat.
            if (store.GetInt("isRoboUpdate", 1) == 1 || _profileInfo.RoboPlayerDetails.empty()) {
                _profileInfo.RoboPlayerDetails.clear();
                AddRobot(_profileInfo);
                store.SetInt("isRoboUpdate", 2);
            }
        } else {
            SendEvent("SearilizationException", {{"message", error}});
            // Keep the damaged text to look at; the next save replaces "playerInfo".
            store.SetString("playerInfo_unreadable", text);
            _profileInfo = ProfileData{};
            _profileInfo.myInfo->username = "Guest";
            AddRobot(_profileInfo);
        }
    } else {
        AddRobot(_profileInfo);
        WritePicture(tempProfilePath, "default_profile.png");
    }

    profile_pic = ReadPicture(tempProfilePath);
    if (!profile_pic) {  // missing or not a picture
        WritePicture(tempProfilePath, "default_profile.png");
        // Read back rather than assumed, because WritePicture does not report failure. If this
        // fails too, the picture in memory is used, so profile_pic is not left empty.
        profile_pic = ReadPicture(tempProfilePath);
        if (!profile_pic) profile_pic = defaultPic;
    }
    // Set on every load, so a path stored in the profile is not relied on.
    _profileInfo.myInfo->profileUrl = tempProfilePath;

    // SaveData stores the running version later, so this is the version that last saved. strtof
    // stops at the second dot: "1.2.3" gives 1.2, and text without a number gives 0.
    version = std::strtof(store.GetString("version", "0").c_str(), nullptr);

    nlohmann::ordered_json open{{"user_open", "Yes"}};
    // Both branches send fresh_installs; scr_game_fresh tells a first start from a later one.
    if (store.GetInt("isNew", 1) == 1) {
        open["scr_game_fresh"] = "Yes";
        SendEvent("fresh_installs", open);
        store.SetInt("isNew", 0);
        // Flushed at once, so a run that ends early is not counted as a new installation again.
        store.Flush();
        liststr.push_back("no_of_first_time_users");
        liststr.push_back("signup");
    } else {
        open["scr_game_fresh"] = "No";
        SendEvent("fresh_installs", open);
        liststr.push_back("no_of_repeat_users");
    }
    if (!liststr.empty()) submitTrackingQuery(liststr);
}

// Writes everything but the timer, which SaveTimer stores on its own.
void GS::SaveData() {
    KeyValueStore& store = Store();
    store.SetString("version", Svc().settings->GetString("app_version", FH_VERSION_TEXT));
    store.SetInt("vibrate", isVibrate ? 1 : 0);
    store.SetInt("sound", isSound ? 1 : 0);
    store.SetInt("music", isMusic ? 1 : 0);
    store.SetString("playerInfo", ToJsonText(_profileInfo));
    store.Flush();
}

void GS::SaveTimer() {
    Store().SetInt("time", timer);
    Store().Flush();
}

// Updates the balance and the stored text but does not flush; SaveProfileNow or SaveData does
// that.
void GS::CreditChips(double amount) {
    _profileInfo.myInfo->chip += amount;
    Store().SetString("playerInfo", ToJsonText(_profileInfo));
}

void GS::SaveProfileNow() {
    Store().SetString("playerInfo", ToJsonText(_profileInfo));
    Store().Flush();
}

nlohmann::ordered_json GS::ProfileJson() const {
    return nlohmann::ordered_json(_profileInfo);
}

void GS::LoadNextScene(const std::string& scene) {
    NextScene = scene;
    Runtime::Get().LoadScene(scene);
}

std::string GS::getShareRateUrl() const {
    Settings& s = *Svc().settings;
    return s.GetString("store_web_page") + s.GetString("package_id");
}

std::string GS::getSTORELink() const {
    return Svc().settings->GetString("developer_page");
}

void GS::AuthenticateGPG() {
    if (signInSink)
        signInSink();
    else
        LogInfo("games-service sign-in is not available");
}

// Any standard exception, including the one thrown here for an empty name, is logged and answered
// as not installed, so callers need no handler.
bool GS::isAppInstall(const std::string& packageName) const {
    bool installed = false;
    try {
        if (packageName.empty()) throw std::invalid_argument("an empty package identifier");
        installed =
            packageQuery ? packageQuery(packageName) : Svc().settings->IsApplicationInstalled(packageName);
    } catch (const std::exception& e) {
        LogWarning(std::string("exception ") + e.what());
        installed = false;
    }
    LogInfo(std::string("Is App installed : ") + (installed ? "true" : "false"));
    return installed;
}

void GS::AddRobot(ProfileData& profile) {
    // The qualifier is needed: inside the class, the plain name finds this member and hides the
    // free function.
    fh::AddRobot(profile, RosterFile(), *Svc().random);
}

// Matches by picture name, so id 3 looks for "U_3". An unknown id gives an empty picture.
Picture GS::AvatarFor(int id) const {
    const std::string name = "U_" + std::to_string(id);
    for (const Picture& p : AvatrList)
        if (p.Name() == name) return p;
    return {};
}

void GS::LoadGameWithTableInfo() {
    if (seatingPending_) return;  // a second tap during the wait must not seat (and pay) twice
    _tableInfo.numOfPlayer = numOfPlayer;
    Seating seating = SeatTable(
        _profileInfo, _tableInfo.boot_amount, numOfPlayer, RosterFile(), profile_pic,
        [this](int id) { return AvatarFor(id); }, *Svc().random);
    if (!seating.Ok()) {
        LogWarning("table not seated: " + seating.refusal);
        ShowToastMsg("No players are free for this table right now. Please choose a smaller table.", 2);
        // Calls a copy, so the handler may replace or clear onSeatingRefused while it is running.
        if (auto refused = onSeatingRefused) refused();
        return;
    }
    submitTrackingQuery({"P4P", "no_of_games_played"});
    _playersUIInfo = std::move(seating.seats);
    // Set only after seating succeeded, so a refused table can be followed at once by another try.
    // StartPlay clears it.
    seatingPending_ = true;
    StartCoroutine(StartPlay(_profileInfo.myInfo->chip));
}

void GS::ResumeTable(const TableRecord& record) {
    if (seatingPending_) return;
    _tableInfo = TableInfo{};
    numOfPlayer = 4;
    _tableInfo.numOfPlayer = numOfPlayer;
    _tableInfo.boot_amount = record.boot_amount;
    std::vector<TablePlayerUIInfo> seats(4);
    seats[0] = {_profileInfo.myInfo, profile_pic};
    auto& roster = _profileInfo.RoboPlayerDetails;
    for (std::size_t seat = 1; seat < 4; ++seat) {
        const TableSeatRecord& r = record.seats[seat];
        // The robots that paid this table's fee went to the end of the roster. The roster may have
        // been built afresh since (a new roster file): a robot it no longer holds sits down again
        // as recorded, and one it holds takes back its balance as seated.
        auto found = std::find_if(roster.rbegin(), roster.rend(), [&](const PlayerRef& p) {
            // Id and name must both match, and null entries are passed over. The search runs from
            // the end, so the latest of several matches is taken.
            return p && p->id == r.id && p->username == r.username;
        });
        PlayerRef robot;
        if (found != roster.rend()) {
            robot = *found;
        } else {
            robot = std::make_shared<PlayerDetail>();
            robot->id = r.id;
            robot->username = r.username;
            // Added to the roster as well as to the seat, so that the save below includes this
            // robot.
            roster.push_back(robot);
        }
        // The seat and the roster share one object, so this changes the balance in both.
        robot->chip = r.chip;
        seats[seat] = {robot, AvatarFor(r.id)};
    }
    _playersUIInfo = std::move(seats);
    resumed_ = record;
    // Staged before SaveProfileNow, so its flush comes after both the record and the restored
    // balances have been handed over.
    StageTableRecord(Store(), record);
    SaveProfileNow();
    seatingPending_ = true;
    // What the lobby compares the balance with afterwards: the chips before this table's fee.
    StartCoroutine(StartPlay(_profileInfo.myInfo->chip + record.boot_amount));
}

// Sets beforeChips at once, then waits half a second to a second of real time. For a resumed table
// with 900 chips left and a fee of 100, chipsBefore is 1000. The flag is cleared before the scene
// change so that the next table can be seated.
Task GS::StartPlay(double chipsBefore) {
    beforeChips = chipsBefore;
    co_await WaitRealtime(Svc().random->Range(0.5f, 1.0f));
    seatingPending_ = false;
    LoadNextScene("Playing");
}

void GS::PlaySFX(int index) {
    // isSound is read at each call, so switching sound off takes effect from the next effect on.
    // An index without a clip is ignored.
    if (!isSound || index < 0 || index >= int(_Clips.size())) return;
    SFX->Play(_Clips[std::size_t(index)]);
}

void GS::ShowToastMsg(const std::string& text, int duration) {
    // The phone's short and long toasts: about 2 and 3.5 seconds.
    Runtime::Get().ShowToast(text, duration >= 3 ? 3.5 : 2.0);
}

void GS::ShowCustomToastMessage(double chips, float wait) {
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine's
    // frame, while captures would be gone with the temporary lambda once the coroutine is
    // suspended.
    StartCoroutine([](GS& gs, double amount, float delay) -> Task {
        co_await WaitRealtime(delay);
        gs.PlaySFX(2);
        gs.ShowToastMsg(PlainNumber(amount) + " coins added to your account.", 2);
    }(*this, chips, wait));
}

void GS::RateApp() {
    const std::string package = Svc().settings->GetString("package_id");
    if (package.empty()) {
        LogWarning("Rate Error: attempting to rate nothing!");
        return;
    }
    Runtime::Get().OpenAddress("market://details?id=" + package);
}

void GS::ApplyMusic() {
    Audio& audio = *Svc().audio;
    // Can be called repeatedly: music that is already playing is left alone instead of starting
    // over.
    if (!isMusic)
        audio.StopMusic();
    else if (audio.Music().empty()) {
        // Read when first wanted: a run with the music off never holds it.
        if (musicLoop.name.empty()) musicLoop = Svc().resources->Sound("sounds/music_loop.wav");
        audio.PlayMusic(musicLoop);
    }
}

void AfterLobbyDrawn(Node& owner, std::function<void()> fn) {
    struct Wait {
        long seenAt = -1;
        std::function<void()> fn;
    };
    // Shared, because copies of the frame callback must all see the same seenAt and fn.
    auto wait = std::make_shared<Wait>(Wait{-1, std::move(fn)});
    // The lobby is first seen in the frame after it loaded, and that frame has been drawn by the next.
    owner.OnFrame([wait](double) {
        if (!wait->fn) return;
        Runtime& rt = Runtime::Get();
        if (rt.SceneName() != "Dashboard") return;
        if (wait->seenAt < 0) {
            // Seen in frame 120, fn runs in frame 121 at the earliest.
            wait->seenAt = rt.Frame();
        } else if (rt.Frame() > wait->seenAt) {
            // Emptied before the call, so fn runs once even if it leads back here. The callback
            // stays registered and returns at its first test afterwards.
            std::exchange(wait->fn, nullptr)();
        }
    });
}

bool GS::internetAvail() const {
    return Svc().device->IsReachable();
}

// Static, so it can be bound before a GS exists; the constructor already sends an event through
// LoadData.
std::function<void(const std::string&, const nlohmann::ordered_json&)> GS::eventSink;

void GS::SendEvent(const std::string& name, const nlohmann::ordered_json& params) {
    // A bound sink takes over completely; without one the event is recorded here as delivered.
    if (eventSink) return eventSink(name, params);
    RecordEvent(name, params, true);
}

void GS::RecordEvent(const std::string& name, const nlohmann::ordered_json& params, bool delivered) {
    Runtime::Get().Events().analytics.emplace_back(name, JsonText(params), delivered);
}

void GS::submitTrackingQuery(const std::vector<std::string>& names) {
    if (trackingSink) {
        trackingSink(names);
    } else {
        LogInfo("tracking: " + nlohmann::json(names).dump());
        // Counts calls, not names: the first 16 lists are kept and later ones are only logged.
        if (trackingBacklog.size() < 16) trackingBacklog.push_back(names);  // never bound: a few kept
    }
}

}  // namespace fh
