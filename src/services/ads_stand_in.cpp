/*
 * Plays pretend ads with the timing and events of a real service. Load files an entry under a
 * fresh id and returns a handle that knows only that id; a delayed task then marks the entry
 * loaded or failed. Showing a full-screen ad opens the one panel, which reports the reward and its
 * closing back by id, while a banner becomes a strip of its own. Since everything goes through the
 * id, a late timer or handle whose ad is gone finds nothing and does nothing.
 */
#include "services/ads_stand_in.h"

#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "screens/look.h"

namespace fh {

AdPanel* AdPanel::Inst = nullptr;
AdStandIn* AdStandIn::Inst = nullptr;

// A full-screen ad goes from Loading to Loaded or Failed, then to Showing and Done. A banner stays
// Loaded while on screen, and `bannerVisible` remembers a show or hide that came before it
// finished loading.
struct AdStandIn::Entry {
    enum class State { Loading, Loaded, Failed, Showing, Done };
    int id = 0;
    AdParams params;
    AdEvents events;
    State state = State::Loading;
    bool bannerVisible = true;
};

namespace {
constexpr Vec2 kBox{720, 420};

const char* KindCaption(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "Banner";
        case AdKind::Interstitial:
        case AdKind::InterstitialOnly:
            return "Interstitial";
        case AdKind::Rewarded:
            return "Rewarded video";
        case AdKind::AppOpen:
            return "App-open ad";
    }
    return "";
}

// The handle the service gives out; it forgets its ad when dropped, and outlives the stand-in safely.
class StandInAd final : public Ad {
public:
    StandInAd(AdStandIn* owner, int id, AdKind kind) : owner_(owner), id_(id), kind_(kind) {}
    ~StandInAd() override {
        if (AdStandIn::Inst == owner_ && owner_) owner_->Forget(id_);
    }
    AdKind Kind() const override { return kind_; }
    bool IsLoaded() const override {
        AdStandIn::Entry* e = Live();
        return e && e->state == AdStandIn::Entry::State::Loaded;
    }
    void Show() override {
        if (Live()) owner_->ShowAd(id_);
    }
    void Hide() override {
        if (Live()) owner_->HideBanner(id_);
    }

private:
    AdStandIn::Entry* Live() const {
        return AdStandIn::Inst == owner_ && owner_ ? owner_->Find(id_) : nullptr;
    }
    AdStandIn* owner_;
    int id_;
    AdKind kind_;
};
}  // namespace

// --- the panel

AdPanel::AdPanel(AdStandIn& owner, int adId, AdKind kind)
    : Popup("AdPanel", Inst, this), owner_(&owner), adId_(adId), kind_(kind) {
    _blurBG->Image().tint = Color{0, 0, 0, 0.85f};
    box = AddPanel(*this, "box", kBox);
    Node* title =
        AddLabel(*box, "title", "Advertisement", look::kTitle, {0, 160}, {kBox.x - 140, 50}, look::kGold);
    title->Text().bold = true;
    kindText = AddLabel(*box, "kind", KindCaption(kind), look::kBody, {0, 112}, {kBox.x - 140, 32},
                        {1, 1, 1, 0.85f});
    Node* art = box->AddChild("art");
    art->position = {0, -4};
    art->size = {kBox.x - 120, 160};
    art->Image().tint = look::kPanelEdge;
    art->Image().cornerRadius = 16;
    AddLabel(*art, "text", "Your advertisement here", look::kBody, {0, 0}, art->size, {1, 1, 1, 0.55f});
    countdown = AddLabel(*box, "countdown", "", look::kBody, {0, -140}, {kBox.x - 80, 36}, look::kGoldLight);
    countdown->Text().bold = true;
    adClose = AddRoundButton(*box, "adClose", "✕", {kBox.x / 2 - 40, kBox.y / 2 - 40}, 52,
                             [this](const std::string&) { Close(true); });
    // For the other kinds Count switches the button on when its countdown ends.
    adClose->active = kind == AdKind::Rewarded;  // a video can be left at any time
    // Looks at the button when the key is pressed, not now, so the same handler starts to work
    // once the countdown has shown the button.
    auto onBack = [this] {
        if (adClose->active) Close(true);
    };
    OpenScreen(onBack);
    // A popup opened beneath the ad meanwhile must not take the back key from it.
    OnFrame([this, onBack](double) {
        const std::vector<std::string> screens = Runtime::Get().ScreenNames();
        if (IsOpen() && !IsClosing() && (screens.empty() || screens.back() != "AdPanel")) OpenScreen(onBack);
    });
    // Started last, because the count writes to the labels and button made above.
    StartCoroutine(Count());
}

// Close clears `owner_`, so a panel that went through it does not report a second time here.
AdPanel::~AdPanel() {
    // Taken away by anything but its own close: the ad ends without a word.
    if (owner_) owner_->PanelClosed(adId_, false);
}

// A video shows 5, 4, 3, 2, 1 and earns its reward after five seconds, but stays open until the
// viewer leaves. Close stops this task, so leaving at "Reward in 2" earns nothing.
Task AdPanel::Count() {
    if (kind_ == AdKind::Rewarded) {
        for (int s = int(kRewardAfter); s > 0; --s) {
            countdown->Text().text = "Reward in " + std::to_string(s);
            co_await WaitRealtime(1);
        }
        countdown->Text().text = "Reward earned";
        if (owner_) owner_->Earned(adId_);
    } else {
        for (int s = int(kCloseAfter); s > 0; --s) {
            countdown->Text().text = "Close in " + std::to_string(s);
            co_await WaitRealtime(1);
        }
        countdown->Text().text = "You may close the ad now";
        adClose->active = true;
    }
}

void AdPanel::Close(bool byViewer) {
    // A second close, say a tap and the back key together, ends here, so the owner hears of it
    // once.
    if (!BeginClose()) return;
    StopAllCoroutines();
    // Taken out before the panel ends, so that its destructor has no owner to report to. The owner
    // is told last, when Inst is already free: its closed handler may show another ad, which
    // ShowAd refuses while a panel holds Inst.
    AdStandIn* owner = std::exchange(owner_, nullptr);
    ReleaseInst();  // another ad may show in this very frame
    End();
    if (owner) owner->PanelClosed(adId_, byViewer);
}

// --- the service

AdStandIn::AdStandIn(bool filled) : Node("AdStandIn") {
    Inst = this;
    fill_.fill(filled);
}

// The panel goes first, while its entry still exists, and without a closed event. Handles that
// live longer see that Inst is no longer their owner and stay silent.
AdStandIn::~AdStandIn() {
    if (AdPanel::Inst) AdPanel::Inst->Close(false);
    live_.clear();
    if (Inst == this) Inst = nullptr;
}

// Fill is read when a load's delay ends, so a change also decides loads already under way, but not
// ads already loaded.
void AdStandIn::SetFill(bool filled) {
    fill_.fill(filled);
}

void AdStandIn::SetFill(AdKind kind, bool filled) {
    fill_[std::size_t(kind)] = filled;
}

void AdStandIn::Initialize(std::function<void()> done) {
    if (done) Invoke("initialized", 0, std::move(done));
}

std::unique_ptr<Ad> AdStandIn::Load(const AdParams& params, AdEvents events) {
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->params = params;
    entry->events = std::move(events);
    const int id = entry->id;
    // The map owns entries through pointers, so an Entry* stays valid while other ads are added or
    // erased; only erasing its own id ends it.
    live_[id] = std::move(entry);
    requests_.push_back(params);
    StartCoroutine(LoadAfterDelay(id));
    return std::make_unique<StandInAd>(this, id, params.kind);
}

std::string AdStandIn::TestUnitId(AdKind kind) const {
    return std::string("stand-in-test/") + AdKindName(kind);
}

// Takes the id and looks it up after the wait, since the handle may be dropped during that half
// second.
Task AdStandIn::LoadAfterDelay(int id) {
    co_await WaitRealtime(kLoadSeconds);
    Entry* e = Find(id);
    if (!e || e->state != Entry::State::Loading) co_return;
    // The network is tested at the end of the delay. When the device is offline and there is no
    // fill either, the network is the reason given.
    const bool reachable = Runtime::Get().GetServices().device->IsReachable();
    if (!reachable || !HasFill(e->params.kind)) {
        e->state = Entry::State::Failed;
        // Called through a copy, here and for the other events: the handler may drop the ad, which
        // erases the entry and the stored function with it. The entry is not touched afterwards.
        if (auto fn = e->events.failedToLoad) fn(reachable ? "No fill" : "Network unreachable");
        co_return;
    }
    // Set before the event, so a handler that asks IsLoaded gets true.
    e->state = Entry::State::Loaded;
    if (e->params.kind == AdKind::Banner) PlaceBanner(*e, e->bannerVisible);
    if (auto fn = e->events.loaded) fn();
}

AdStandIn::Entry* AdStandIn::Find(int id) {
    auto it = live_.find(id);
    return it == live_.end() ? nullptr : it->second.get();
}

// The strip or panel must go before the entry is erased, because the entry's state tells whether
// the open panel belongs to this ad. Ids already erased pass through harmlessly.
void AdStandIn::Forget(int id) {
    if (id == bannerId_ && banner_) {
        banner_->Destroy();
        banner_ = nullptr;
        bannerId_ = 0;
    }
    if (AdPanel::Inst && AdPanel::Inst->IsOpen()) {
        Entry* e = Find(id);
        if (e && e->state == Entry::State::Showing) AdPanel::Inst->Close(false);
    }
    live_.erase(id);
}

void AdStandIn::ShowAd(int id) {
    Entry* e = Find(id);
    if (!e) return;
    if (e->params.kind == AdKind::Banner) {
        // A banner still loading only keeps the wish; LoadAfterDelay places it when the load
        // completes.
        e->bannerVisible = true;
        if (e->state == Entry::State::Loaded) PlaceBanner(*e, true);
        return;
    }
    // A refusal leaves the state alone, so a loaded ad turned away by another panel can be shown
    // later. An ad already shown is Done and is refused as not ready.
    if (e->state != Entry::State::Loaded || AdPanel::Inst) {
        if (auto fn = e->events.failedToShow) fn(AdPanel::Inst ? "Another ad is showing" : "Ad not ready");
        return;
    }
    e->state = Entry::State::Showing;
    AddChild<AdPanel>(*this, id, e->params.kind);
    shown_.push_back(e->params.kind);
    if (auto fn = e->events.opened) fn();
}

void AdStandIn::HideBanner(int id) {
    Entry* e = Find(id);
    if (!e || e->params.kind != AdKind::Banner) return;
    // Kept for a banner that is still loading, which is then placed hidden. A strip that exists is
    // only switched off, not destroyed.
    e->bannerVisible = false;
    if (id == bannerId_ && banner_) banner_->active = false;
}

// The strip is built once per banner and afterwards only switched on or off, so `shown_` gets one
// record for it however often it is hidden and shown.
void AdStandIn::PlaceBanner(Entry& entry, bool visible) {
    if (!banner_ || bannerId_ != entry.id) {
        if (banner_) banner_->Destroy();
        banner_ = AddChild("AdBanner");
        banner_->SetSiblingIndex(0);  // under a full-screen ad that is showing
        bannerId_ = entry.id;
        // The strip is 720 * 0.07 = 50.4 high, so its centre lies at -334.8 for the bottom and at
        // 334.8 for any other position.
        const float y = entry.params.position == AdPosition::Bottom ? -(720 - kBannerHeight) / 2
                                                                    : (720 - kBannerHeight) / 2;
        banner_->position = {0, y};
        banner_->size = {1280, kBannerHeight};
        banner_->Image().tint = look::kPanel;
        banner_->blocksInput = true;
        Node* rule = banner_->AddChild("rule");
        rule->position = {0, kBannerHeight / 2 - 1};
        rule->size = {1280, 2};
        rule->Image().tint = look::kGold.WithAlpha(0.6f);
        Node* tag = AddLabel(*banner_, "tag", "Ad", look::kSmall, {-590, 0}, {44, 26}, look::kPanel);
        tag->Image().tint = look::kGold;
        tag->Image().cornerRadius = 6;
        tag->Text().bold = true;
        tag->Text().shadow = false;
        AddLabel(*banner_, "text", "Advertisement", look::kBody, {0, 0}, {900, 36}, {1, 1, 1, 0.8f});
        shown_.push_back(AdKind::Banner);
    }
    banner_->active = visible;
}

void AdStandIn::PanelClosed(int id, bool byViewer) {
    Entry* e = Find(id);
    if (!e) return;
    // Marked before the handler runs: if that handler drops the ad, Forget no longer takes it for
    // the one showing and closes no panel.
    e->state = Entry::State::Done;
    if (byViewer)
        if (auto fn = e->events.closed) fn();
}

// Pays a fixed amount of 1, and only while the ad is showing.
void AdStandIn::Earned(int id) {
    Entry* e = Find(id);
    if (e && e->state == Entry::State::Showing)
        if (auto fn = e->events.earned) fn(1, "reward");
}

std::optional<AdKind> AdStandIn::Showing() const {
    if (AdPanel::Inst && AdPanel::Inst->IsOpen()) return AdPanel::Inst->Kind();
    return std::nullopt;
}

bool AdStandIn::BannerOnScreen() const {
    return banner_ && banner_->active;
}

// Empties the list as it returns it, so two calls in a row give the second one nothing.
std::vector<AdKind> AdStandIn::TakeShown() {
    return std::exchange(shown_, {});
}

}  // namespace fh
