/*
 * Joins the game's separate parts to each other and to the runtime. Managers are added to the
 * runtime's persistent node, while screens and tables reach them through functions stored in
 * LobbyLinks, TableLinks and a few static members. Those functions look up the current Inst when
 * called, because either side may be absent at that moment. InstallGame sets up analytics, ads,
 * levels and quests before it loads the splash; what depends on GS is bound inside the splash
 * scene, once GS exists. It returns the hooks through which the automation protocol reads the
 * game's state and sends it commands.
 */
#include "app/game.h"

#include "app/games_binding.h"
#include "app/splash.h"
#include "core/gs.h"
#include "lobby/dashboard.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_links.h"
#include "lobby/lobby_scene.h"
#include "lobby/spin_wheel.h"
#include "lobby/theme.h"
#include "lobby/timer_controller.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"
#include "progression/achivement_ui.h"
#include "progression/level_manager.h"
#include "progression/level_up_popup.h"
#include "progression/profile_script.h"
#include "progression/quest_manager.h"
#include "progression/quest_ui.h"
#include "screens/alert_ui.h"
#include "screens/look.h"
#include "screens/rate_us.h"
#include "screens/rules_script.h"
#include "screens/setting_ui.h"
#include "services/ads_automation.h"
#include "services/ads_manager.h"
#include "services/ads_network_manager.h"
#include "services/ads_stand_in.h"
#include "services/analytics_desktop.h"
#include "services/analytics_manager.h"
#include "services/install_tracking.h"
#include "services/push_stand_in.h"
#include "services/update_checker.h"
#include "services/update_desktop.h"
#include "table/table_automation.h"
#include "table/table_links.h"
#include "table/table_look.h"
#include "table/table_scene.h"

namespace fh {

namespace {
// Advertising: the facade always, the adapter and its service only where ads can play.
void InstallAdvertising(Runtime& runtime, const GameSetup& setup) {
    Services& services = runtime.GetServices();
    // Built in a lambda so that the result can be const after the override: an automated run gets
    // test mode whatever the settings say.
    const AdSettings settings = [&] {
        AdSettings s = AdSettings::From(*services.settings);
        if (setup.automation) s.testMode = true;
        return s;
    }();
    // Added even when ads are off, so the functions below find a manager that can answer no.
    runtime.Persistent().AddChild<AdsManager>(settings.enabled);
    if (UseAdStandIn(settings, setup.automation)) {
        // Under the protocol no slot has fill until a test gives it.
        AdStandIn* standIn = runtime.Overlay().AddChild<AdStandIn>(!setup.automation);
        // The last argument is a function, not a value, so the network asks whether ads are
        // enabled at the time it needs to know.
        AdNetworkManager* network = runtime.Persistent().AddChild<AdNetworkManager>(
            *standIn, settings, services.device->PlatformNumber(),
            [] { return AdsManager::Inst && AdsManager::Inst->AdsEnabled(); });
        network->Start();
    }

    // Without a manager the two questions answer false and the show calls do nothing, so callers
    // need no check of their own.
    auto bannerCanShow = [] { return AdsManager::Inst && AdsManager::Inst->BannerCanShow(); };
    auto ready = [] { return AdsManager::Inst && AdsManager::Inst->isRewardAdAvailable(); };
    auto showVideo = [] {
        if (AdsManager::Inst) AdsManager::Inst->showRewardAd();
    };
    LobbyLinks& lobby = LobbyLinks::Get();
    lobby.adsEnabled = bannerCanShow;
    lobby.showBanner = [] {
        if (AdsManager::Inst) AdsManager::Inst->ShowBanner(AdPosition::Bottom);
    };
    lobby.showInterstitialAd = [] {
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialAd();
    };
    lobby.showInterstitialOnlyAd = [] {
        if (AdsManager::Inst) AdsManager::Inst->showInterstitialOnlyAd();
    };
    // The manager has one slot for this handler. The level-up popup and the profile screen are
    // given the same setter, so a new handler replaces the last one, whoever set it.
    lobby.setRewardCallback = [](std::function<void()> handler) {
        if (AdsManager::Inst) AdsManager::Inst->onRewardCompletCallback = std::move(handler);
    };
    lobby.rewardedVideoReady = ready;
    lobby.showRewardedVideo = showVideo;
    // Alerts and the rules pages have static hooks of their own and are given the same functions
    // as the lobby, so they give the same answers.
    AlertUI::rewardedVideoReady = ready;
    AlertUI::showRewardedVideo = showVideo;
    RulesScript::showInterstitialAd = lobby.showInterstitialAd;
    TableLinks::Get().adsEnabled = bannerCanShow;
}

// Analytics and push messaging, made before the splash makes GS, so that the events of its start-up
// go through the manager. Uploads, and with them the HTTP library, wait for the lobby's first frame.
void InstallAnalytics(Runtime& runtime, const GameSetup& setup) {
    Services& services = runtime.GetServices();
    const Settings& settings = *services.settings;
    DesktopAnalytics::Config config;
    config.logPath = DataPath("analytics.jsonl");
    config.sentPath = DataPath("analytics.sent");
    // An address given for the run wins over the setting. Either one goes through the check below.
    config.uploadUrl = setup.analyticsUrl.empty() ? settings.GetString("analytics_url") : setup.analyticsUrl;
    if (!config.uploadUrl.empty() && !IsHttpUrl(config.uploadUrl)) {
        LogWarning(
            "analytics: the setting analytics_url is not an http or https address; nothing is uploaded");
        // An emptied address makes uploads false below, and StartUploads is then not scheduled at
        // all.
        config.uploadUrl.clear();
    }
    // Any value other than "fail" or "late", the empty one included, selects Answer.
    config.check = setup.analyticsCheck == "fail"   ? AnalyticsCheck::Fail
                   : setup.analyticsCheck == "late" ? AnalyticsCheck::Late
                                                    : AnalyticsCheck::Answer;
    const bool uploads = !config.uploadUrl.empty();
    auto* backend = runtime.Persistent().AddChild<DesktopAnalytics>(*services.http, *services.clock, config);
    // The manager is built on a reference to the backend, so the backend has to be made first.
    auto* manager = runtime.Persistent().AddChild<AnalyticsManager>(
        *backend, settings.GetString("app_display_name", "Five Hundred"),
        LoadInstallationId(DataPath("installation_id")));
    manager->Start();
    // A static member, so it can be set before any GS exists. An event that arrives while there is
    // no manager is recorded by GS directly rather than lost.
    GS::eventSink = [](const std::string& name, const nlohmann::ordered_json& params) {
        if (AnalyticsManager::Inst)
            AnalyticsManager::Inst->CustomeEvents(name, params);
        else
            GS::RecordEvent(name, params, false);
    };
    // The lambda keeps a bare pointer. That holds because the backend sits on the persistent node
    // and not in the splash scene, which is gone by the time the lobby is drawn.
    if (uploads) AfterLobbyDrawn(*backend, [backend] { backend->StartUploads(); });
    runtime.Persistent().AddChild<PushStandIn>();  // the game registers no handler of its own
}

// Levels: the band table, the lobby's badge and bar, the table's targets, the level-up popup.
void InstallLevels(Runtime& runtime) {
    runtime.Persistent().AddChild<LevelManager>();
    LobbyLinks& lobby = LobbyLinks::Get();
    // Without a manager the lobby sees level 0 and no progress, and the table gets an empty target
    // list.
    lobby.levelIndex = [] { return LevelManager::Inst ? LevelManager::Inst->getClearLevel()._level : 0; };
    lobby.levelProgress = [] { return LevelManager::Inst ? LevelManager::Inst->clampLevelVal() : 0.f; };
    TableLinks::Get().levelTargets = [] {
        return LevelManager::Inst ? LevelManager::Inst->Targets() : std::vector<int>{};
    };
    // An entry in screens is three functions: the first opens the screen on a layer, the second
    // tells whether it is open, the third closes it. The third may be null, as here, so whoever
    // closes screens has to test it.
    lobby.screens["levelUp"] = {
        [](Node& layer) {
            LobbyLinks& links = LobbyLinks::Get();
            LevelUpHooks hooks;
            // The result tells the popup whether a dashboard was there to take the coins; false
            // means that nothing was added.
            hooks.coinAdd = [](double amount) {
                if (!Dashboard::Inst) return false;
                Dashboard::Inst->CoinAdd(amount);
                return true;
            };
            // These are copied from the links when the popup opens, not when this function runs,
            // so the popup gets whatever is bound by then.
            hooks.setRewardCallback = links.setRewardCallback;
            hooks.showRewardedVideo = links.showRewardedVideo;
            hooks.badge = [](int band) {
                Dashboard* lobby = Dashboard::Inst;
                // Bands index levelIcons from 0. With 5 icons, bands 0 to 4 give an icon, while -1
                // and 5 give an empty picture.
                if (!lobby || band < 0 || band >= int(lobby->levelIcons.size())) return Picture{};
                return lobby->levelIcons[std::size_t(band)];
            };
            LevelUpPopup::Open(layer, std::move(hooks));
        },
        [] { return LevelUpPopup::Inst != nullptr; },
        nullptr,  // only its collect buttons close it
    };
}

// The profile screen and its achievements ladder, with the lobby's badge, refresh and the video.
void BindProfileScreen() {
    LobbyLinks::Get().screens["profile"] = {
        [](Node& layer) {
            LobbyLinks& links = LobbyLinks::Get();
            ProfileHooks hooks;
            // False tells the screen that there was no lobby to refresh.
            hooks.refreshLobby = [] {
                if (!Dashboard::Inst) return false;
                Dashboard::Inst->SetDashBoardData();
                return true;
            };
            hooks.levelBadge = [] {
                // This is the picture the lobby's badge shows at the moment of the call. The
                // achievements ladder below instead picks an icon by its band.
                return Dashboard::Inst ? Dashboard::Inst->levelBedge->Image().picture : Picture{};
            };
            hooks.centreRef = [] { return Dashboard::Inst ? Dashboard::Inst->centerScreenRef : Vec2{}; };
            // Without an adapter no video can ever be shown: the camera and gallery stay open.
            hooks.unlockedWithoutVideo = [] { return AdNetworkManager::Inst == nullptr; };
            hooks.rewardedVideoReady = links.rewardedVideoReady;
            hooks.showRewardedVideo = links.showRewardedVideo;
            hooks.setRewardCallback = links.setRewardCallback;
            ProfileScript::Open(layer, std::move(hooks));
        },
        [] { return ProfileScript::Inst != nullptr; },
        [] {
            if (ProfileScript::Inst) ProfileScript::Inst->Close();
        },
    };
    // Static, so it is set once here rather than each time the profile screen opens. It follows
    // the same range rule as the level-up badge.
    AchivementUI::badge = [](int band) {
        Dashboard* lobby = Dashboard::Inst;
        if (!lobby || band < 0 || band >= int(lobby->levelIcons.size())) return Picture{};
        return lobby->levelIcons[std::size_t(band)];
    };
}

// Quests: the list and its reports from the lobby and the table, the badge, the quest screen.
void InstallQuests(Runtime& runtime) {
    QuestManager* manager = runtime.Persistent().AddChild<QuestManager>();
    // The manager outlives the lobby scene, so it may want a refresh while no dashboard exists;
    // the call then does nothing.
    manager->refreshBadge = [] {
        if (Dashboard::Inst) Dashboard::Inst->UpdateQuestNotification();
    };
    // One function serves both the lobby and the table, so progress from either lands in the same
    // quest list.
    auto update = [](QuestType type, int value) {
        if (QuestManager::Inst) QuestManager::Inst->UpdateQuest(type, value);
    };
    LobbyLinks& lobby = LobbyLinks::Get();
    lobby.updateQuest = update;
    lobby.pendingQuestCount = [] { return QuestManager::Inst ? QuestManager::Inst->pendingQuestCount() : 0; };
    TableLinks::Get().updateQuest = update;
    lobby.screens["quests"] = {
        [](Node& layer) {
            QuestUIHooks hooks;
            // Crediting goes to GS and showing the gain goes to the dashboard. They are separate
            // hooks, so a reward is credited even when no lobby is there to show it.
            hooks.credit = [](double amount) {
                if (GS::Inst) GS::Inst->CreditChips(amount);
            };
            hooks.showGain = [](double amount) {
                if (Dashboard::Inst) Dashboard::Inst->ShowCoinGain(amount);
            };
            hooks.footerHome = [] {
                if (Dashboard::Inst) Dashboard::Inst->FooterHomeQuietly();
            };
            hooks.chipIcon = [] { return art::Chip(30, look::kRed, {1, 1, 1, 1}); };
            QuestUI::Open(layer, std::move(hooks));
        },
        [] { return QuestUI::Inst != nullptr; },
        [] {
            if (QuestUI::Inst) QuestUI::Inst->onCloseScreen();
        },
    };
}

// The settings screens, the rules pages, rate-us and the update check, bound where they open.
void BindSettingsScreens(Runtime& runtime) {
    LobbyLinks& lobby = LobbyLinks::Get();
    // CloseAll is static and so needs no instance check, unlike the close functions of the other
    // screens.
    lobby.screens["settings"] = {[](Node& layer) { SettingUI::Open(layer); },
                                 [] { return SettingUI::Inst != nullptr; }, [] { SettingUI::CloseAll(); }};
    lobby.screens["rules"] = {[](Node& layer) { RulesScript::Open(layer); },
                              [] { return RulesScript::Inst != nullptr; },
                              [] {
                                  if (RulesScript::Inst) RulesScript::Inst->onCloseScreen();
                              }};
    // Closing from outside goes through the screen's own click handler, with "close" as the
    // button.
    lobby.screens["rateUs"] = {[](Node& layer) { RateUs::Open(layer); },
                               [] { return RateUs::Inst != nullptr; },
                               [] {
                                   if (RateUs::Inst) RateUs::Inst->OnrateUsClick("close");
                               }};
    TableLinks& table = TableLinks::Get();
    // The table opens the same settings screen as the lobby, on a layer that it passes in itself.
    table.openSettings = [](Node& layer) { SettingUI::Open(layer); };
    table.closeSettings = [] { SettingUI::CloseAll(); };
    table.rateApp = [] {
        if (GS::Inst) GS::Inst->RateApp();
    };
    RulesScript::playNow = [] {
        if (Dashboard::Inst) Dashboard::Inst->OnPlayNow();
    };
    RulesScript::suitSymbol = [](CardType suit) { return table::SuitSymbol(suit); };

    Services& services = runtime.GetServices();
    const std::string manifest = services.settings->GetString("update_manifest_url");
    // Without a manifest address no checker is made, and UpdateSnapshot then reports Idle. A
    // missing app_version counts as "0".
    if (!manifest.empty())
        runtime.Persistent().AddChild<UpdateChecker>(std::make_unique<ManifestUpdateService>(
            *services.http, manifest, services.settings->GetString("app_version", "0")));
}

// Install tracking beside GS: it takes over the reports GS asked for before it existed (the
// start-up one); they, like every report, leave only after the lobby's first frame.
void BindInstallTracking(Runtime& runtime, const std::string& trackingUrl) {
    GS* gs = GS::Inst;
    // Needs GS, and does nothing when tracking already exists, so building the splash scene again
    // does not add a second one.
    if (!gs || InstallTracking::Inst) return;
    Services& services = runtime.GetServices();
    auto* tracking = runtime.Persistent().AddChild<InstallTracking>(
        *services.http, *services.store, *services.clock,
        TrackingSetup::FromSettings(*services.settings, trackingUrl));
    // Hands out the address of GS's own list, not a copy, so changes made through it are changes
    // to GS. Null when there is no GS.
    tracking->pendingNames = [] { return GS::Inst ? &GS::Inst->liststr : nullptr; };
    tracking->storedVersion = [] { return GS::Inst ? GS::Inst->version : 0.0f; };
    // Set before the backlog is sent, so a report made from here on goes straight to tracking.
    gs->trackingSink = [](const std::vector<std::string>& names) {
        if (InstallTracking::Inst) InstallTracking::Inst->submitTrackingQuery(names);
    };
    // The exchange leaves the backlog empty and walks the vector taken out of it. With two waiting
    // lists, both are submitted once, and a later call would find none.
    for (const std::vector<std::string>& names : std::exchange(gs->trackingBacklog, {}))
        tracking->submitTrackingQuery(names);
}

// Free chips: the timed bonus beside GS (made with it), the daily wheel and the free-chips offer.
void InstallFreeChips(Runtime& runtime) {
    // An existing controller is kept and not started again, because its countdown may already be
    // running.
    if (!TimerController::Inst) runtime.Persistent().AddChild<TimerController>()->Start();
    LobbyLinks& lobby = LobbyLinks::Get();
    lobby.startBonusDisplay = [] {
        // Starts the display from the time still left, not from a full period.
        if (TimerController* t = TimerController::Inst) t->StartCollectChipTimer(t->_time);
    };
    lobby.bonusRemaining = [] { return TimerController::Inst ? double(TimerController::Inst->_time) : 0.0; };
    lobby.bonusText = [] {
        return TimerController::Inst ? TimerController::Inst->CollectTimer : std::string();
    };
    lobby.bonusIndex = [] { return TimerController::Inst ? TimerController::Inst->_index : 0; };
    lobby.afterBonusCollected = [] {
        if (TimerController::Inst) TimerController::Inst->AfterCollectChipStartTimer();
    };
    lobby.buildWheel = BuildWheel;
    lobby.openWheel = [] {
        if (SpinnerScript::Inst) SpinnerScript::Inst->SpinnerClick("open");
    };
    lobby.screens["freeChips"] = {[](Node& layer) { EarnFreeChips::Open(layer); },
                                  [] { return EarnFreeChips::Inst != nullptr; },
                                  [] {
                                      if (EarnFreeChips::Inst) EarnFreeChips::Inst->closeFreeChips();
                                  }};
}

// Null until the timer exists. At 0 seconds or below the text is "Collect It!", whatever
// CollectTimer still holds. "able" also needs a dashboard, with its isopen set.
nlohmann::ordered_json BonusSnapshot() {
    TimerController* t = TimerController::Inst;
    if (!t) return nullptr;
    return {{"remaining", t->_time},
            {"text", t->_time > 0 ? t->CollectTimer : std::string("Collect It!")},
            {"index", t->_index},
            {"able", Dashboard::Inst != nullptr && Dashboard::Inst->isopen}};
}

nlohmann::ordered_json WheelSnapshot(Runtime& runtime) {
    Services& services = runtime.GetServices();
    KeyValueStore& store = *services.store;
    // Read without the side effects of the game's own question (which stores a missing date).
    const auto launch = ParseDateTime(store.GetString("LaunchDate"));
    const std::int64_t now = services.clock->NowSeconds();
    const bool always = TimerController::Inst && TimerController::Inst->checkDailyBonus;
    // Due when checkDailyBonus is set, when a stored date cannot be parsed, or when it is at least
    // 86400 seconds old. With a launch at 1000, the wheel is due at 87400 but not at 87399. A
    // missing date or one in the future is not due.
    const bool due =
        always || (store.HasKey("LaunchDate") && (!launch || (*launch <= now && now - *launch >= 86400)));
    SpinnerScript* script = SpinnerScript::Inst;
    SpinWheel* wheel = SpinWheel::Inst;
    // Stays null until the wheel holds a prize, so a test can tell "no prize yet" from a prize of
    // 0.
    nlohmann::ordered_json prize = nullptr;
    if (wheel && wheel->prizeValue) prize = *wheel->prizeValue;
    return {{"open", script && script->IsOpen()},
            {"spinning", wheel && wheel->Spinning()},
            {"daily", due},
            {"labels", wheel ? wheel->labels : std::vector<int>{}},
            {"prize", prize},
            {"launchDate", store.GetString("LaunchDate")}};
}

// The themes screen, opened by the lobby's footer.
void BindThemesScreen() {
    LobbyLinks::Get().screens["themes"] = {[](Node& layer) { Theme::Open(layer); },
                                           [] { return Theme::Inst != nullptr; },
                                           [] {
                                               if (Theme::Inst) Theme::Inst->onCloseScreen();
                                           }};
}

nlohmann::ordered_json SettingsSnapshot(Runtime& runtime) {
    Services& services = runtime.GetServices();
    KeyValueStore& store = *services.store;
    nlohmann::ordered_json s = nullptr;
    // Null before GS exists. The three switches come from GS, while robots and hints are read from
    // the store, with "classic" and 1 standing for keys not yet written. Any hints value other
    // than 1 reads as false.
    if (GS* gs = GS::Inst)
        s = {{"music", gs->isMusic},
             {"sound", gs->isSound},
             {"vibrate", gs->isVibrate},
             {"robots", store.GetString("robots", "classic")},
             {"hints", store.GetInt("hints", 1) == 1}};
    return s;
}

// The three fields are present even without a checker: the state is then Idle and both strings are
// empty.
nlohmann::ordered_json UpdateSnapshot() {
    UpdateChecker* checker = UpdateChecker::Inst;
    const UpdateChecker::State state = checker ? checker->GetState() : UpdateChecker::State::Idle;
    return {{"state", UpdateChecker::StateName(state)},
            {"version", checker ? checker->Offer().version : ""},
            {"url", checker ? checker->Offer().url : ""}};
}
}  // namespace

AutomationGameHooks InstallGame(Runtime& runtime, const GameSetup& setup) {
    runtime.Keys().ringColor = look::kGold;  // the keyboard's focus ring, in the game's gold
    // The URL is copied into the lambda because setup is a reference, in RunGame to a temporary,
    // and the scene may be built after it is gone. The runtime is captured by reference and has to
    // outlive its scenes.
    runtime.RegisterScene("Splash", [&runtime, trackingUrl = setup.trackingUrl](Node& scene) {
        // Has to come first: the games and tracking bindings below return without doing anything
        // when there is no GS.
        scene.AddChild<Splash>();
        BindGamesService(runtime);  // beside GS, which the splash has made
        InstallFreeChips(runtime);
        BindInstallTracking(runtime, trackingUrl);
    });
    runtime.RegisterScene("Dashboard", BuildDashboardScene);
    runtime.RegisterScene("Playing", BuildPlayingScene);
    InstallAnalytics(runtime, setup);
    InstallAdvertising(runtime, setup);
    InstallLevels(runtime);
    InstallQuests(runtime);
    // RunGame takes its first step after this function returns, so the screens bound below are in
    // place before any frame runs.
    runtime.LoadScene("Splash");
    BindSettingsScreens(runtime);
    BindProfileScreen();
    BindThemesScreen();

    AutomationGameHooks hooks;
    // Reads the live state each time it is called. It holds a reference to the runtime, so the
    // hooks must not be used after the runtime is destroyed.
    hooks.fillSnapshot = [&runtime](nlohmann::ordered_json& s) {
        // The "profile" key is absent until GS exists, whereas "alerts" is an empty array when
        // none is open.
        if (GS::Inst) s["profile"] = GS::Inst->ProfileJson();
        nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
        for (AlertUI* a : AlertUI::OpenAlerts())
            alerts.push_back({{"title", a->title->Text().text}, {"msg", a->msg->Text().text}});
        s["alerts"] = alerts;
        s["table"] = TableSnapshot();
        s["ads"] = AdsSnapshot();
        s["level"] = LevelSnapshot();
        s["vibrations"] = runtime.GetServices().device->Vibrations();
        s["settings"] = SettingsSnapshot(runtime);
        RulesScript* rules = RulesScript::Inst;
        // A page that is already closing counts as gone and gives null, so a test need not wait
        // for its closing to end. The count is noOfPage plus one: 4 is reported as 5 pages.
        s["rules"] =
            rules && !rules->IsClosing()
                ? nlohmann::ordered_json{{"page", rules->Page()}, {"pages", int(rules->noOfPage) + 1}}
                : nlohmann::ordered_json(nullptr);
        RateUs* rate = RateUs::Inst;
        s["rateUs"] = rate && !rate->IsClosing() ? nlohmann::ordered_json{{"stars", rate->Chosen()}}
                                                 : nlohmann::ordered_json(nullptr);
        s["update"] = UpdateSnapshot();
        s["games"] = GamesSnapshot();
        s["bonus"] = BonusSnapshot();
        s["wheel"] = WheelSnapshot(runtime);
        // The catalogue is built anew from the settings for each snapshot, and both theme entries
        // are taken from that one copy.
        const ThemeCatalogue themes = themes::FromSettings(*runtime.GetServices().settings, false);
        s["theme"] = themes::ChoiceSnapshot(themes);
        s["themes"] = themes::CatalogueSnapshot(themes, *runtime.GetServices().store);
    };
    AddTableCommands(hooks);
    AddAdsCommands(hooks);
    AddGamesCommands(hooks);
    AddPushCommands(hooks);
    return hooks;
}

}  // namespace fh
