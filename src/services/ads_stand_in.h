#pragma once
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_service.h"
#include "platform/node.h"
#include "platform/task.h"
#include "screens/popup.h"

namespace fh {

class AdStandIn;

// A full-screen advertisement of the stand-in, in the runtime's overlay: "Advertisement", its kind
// and a countdown. Interstitials and app-open ads offer `adClose` after 3 s; a rewarded video counts
// 5 s to its reward and can be closed at any time. The back key closes it only while `adClose` shows.
class AdPanel : public Popup {
public:
    static AdPanel* Inst;
    static constexpr double kCloseAfter = 3, kRewardAfter = 5;

    AdPanel(AdStandIn& owner, int adId, AdKind kind);
    ~AdPanel() override;

    AdKind Kind() const { return kind_; }
    // Takes the panel off the screen; `byViewer` tells the viewer's close from the ad's destruction.
    void Close(bool byViewer);

    Node* box = nullptr;
    Node* kindText = nullptr;
    Node* countdown = nullptr;
    Node* adClose = nullptr;

private:
    Task Count();

    AdStandIn* owner_;
    int adId_;
    AdKind kind_;
};

// The advertising service on the desktop and under tests: every slot fills (or not, as told) 0.5 s
// after a load starts, unless the device is offline. It lives in the persistent root; its ads
// and panels never outlive it.
class AdStandIn : public Node, public AdService {
public:
    static AdStandIn* Inst;
    static constexpr double kLoadSeconds = 0.5;
    // The lowest 7 % of the screen.
    static constexpr float kBannerHeight = 720 * 0.07f;

    explicit AdStandIn(bool filled);
    ~AdStandIn() override;

    void SetFill(bool filled);
    void SetFill(AdKind kind, bool filled);
    bool HasFill(AdKind kind) const { return fill_[std::size_t(kind)]; }

    void Initialize(std::function<void()> done) override;
    std::unique_ptr<Ad> Load(const AdParams& params, AdEvents events) override;
    std::string TestUnitId(AdKind kind) const override;

    // For tools: the full-screen kind on screen, whether a banner is, the kinds shown since the
    // last call, and every load asked for.
    std::optional<AdKind> Showing() const;
    bool BannerOnScreen() const;
    std::vector<AdKind> TakeShown();
    const std::vector<AdParams>& Requests() const { return requests_; }

    struct Entry;  // one live ad

    // Used by the ads and the panel.
    Entry* Find(int id);
    void Forget(int id);
    void ShowAd(int id);
    void HideBanner(int id);
    void PanelClosed(int id, bool byViewer);
    void Earned(int id);

private:
    Task LoadAfterDelay(int id);
    void PlaceBanner(Entry& entry, bool visible);

    std::array<bool, 5> fill_{};
    std::map<int, std::unique_ptr<Entry>> live_;
    static inline int nextId_ = 1;  // never reused, even by a later stand-in: a stale handle finds nothing
    Node* banner_ = nullptr;        // the strip, while a banner is loaded
    int bannerId_ = 0;
    std::vector<AdKind> shown_;
    std::vector<AdParams> requests_;
};

}  // namespace fh
