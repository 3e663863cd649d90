/*
 * Builds the lobby's node tree, fills it from the profile and routes its buttons to screens,
 * alerts and tables. BuildDashboardScene adds the dashboard, gives it the popup layer, adds the
 * preloader and then calls Start, which refreshes the display and picks what to show at the
 * opening. Features kept elsewhere are reached through LobbyLinks, whose functions may be unset
 * and are tested before a call. Header and centre buttons mostly pass an id to
 * OnDashboardButtonClick, while footer entries pass an index to clickOnFooterIcon. Code that can
 * run after the lobby has gone goes through Dashboard::Inst and checks it.
 */
#include "lobby/dashboard.h"

#include <algorithm>
#include <limits>

#include "base/random.h"
#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/bet_selection.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_links.h"
#include "lobby/lobby_scene.h"
#include "lobby/preloader.h"
#include "lobby/variation_table.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "screens/fit_text.h"
#include "screens/popup.h"

namespace fh {

Dashboard* Dashboard::Inst = nullptr;

namespace {
Services& Svc() {
    return Runtime::Get().GetServices();
}
LobbyLinks& Links() {
    return LobbyLinks::Get();
}

constexpr float kHeaderY = 318, kFooterY = -318;
// Also the place of the coin burst and the base of the bonus coins' target, so moving the pill
// moves both effects with it.
constexpr Vec2 kChipsAt{-60, 0};  // the balance pill, in the header
constexpr TextFit kNameFit{look::kBody, 15}, kChipsFit{30, 18};
// Where the footer entries sit, by index; entry 1 has no screen and is not shown.
constexpr std::array<float, 6> kFooterX = {-512, 0, 0, -256, 256, 512};
// The index is shared with kFooterX, kFooterCaption, Mode and the switch in clickOnFooterIcon;
// reordering one of them means reordering the others.
const char* const kFooterGlyph[6] = {"☑", "", "⌂", "♛", "⚙", "♠"};
const char* const kFooterCaption[6] = {"Quests", "", "Home", "Leaders", "Settings", "Themes"};

// The band colours of the level badges, lowest band first.
const std::array<Color, 10> kBandColors = {
    Color::Rgb(0xB07A43), Color::Rgb(0x9DA7B3), Color::Rgb(0xE0B43E), Color::Rgb(0x2E9E6A),
    Color::Rgb(0x2D7FD0), Color::Rgb(0xC9394A), Color::Rgb(0x8A4FD0), Color::Rgb(0x4FB7C9),
    Color::Rgb(0xE7E9F2), Color::Rgb(0xF08A2B),
};

// Moves each channel towards black by a fraction and keeps the alpha: 0.8 darkened by 0.25 becomes
// 0.6.
Color Darker(Color c, float by) {
    return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a};
}
// Moves each channel towards white by a fraction of what is left: 0.6 lightened by 0.25 becomes
// 0.7.
Color Lighter(Color c, float by) {
    return {c.r + (1 - c.r) * by, c.g + (1 - c.g) * by, c.b + (1 - c.b) * by, c.a};
}

// Searches the loaded cards by name; an unknown name gives a default Picture, not an error.
Picture CardPicture(const std::string& name) {
    for (const Picture& p : GS::Inst->OriginalCard)
        if (p.Name() == name) return p;
    return {};
}

Node* AddPicture(Node& parent, const std::string& name, const Picture& picture, Vec2 at, Vec2 size) {
    Node* n = parent.AddChild(name);
    n->position = at;
    n->size = size;
    n->Image().picture = picture;
    return n;
}

// The lobby's round buttons: embossed discs with a gold rim.
RoundButtonLook Embossed(float diameter, Color fill) {
    return {.tint = {1, 1, 1, 1},
            .face = art::Disc(diameter, Lighter(fill, 0.25f), Darker(fill, 0.25f), look::kGoldDeep, 2.5f),
            .glyphSize = diameter * 0.48f,
            .glyphLift = 1};
}
}  // namespace

// --- building

Dashboard::Dashboard() : Node("Dashboard") {
    Inst = this;
    GS& gs = *GS::Inst;
    gs.isPlayingScreen = false;
    size = {kLogicalWidth, kLogicalHeight};
    Image().picture = art::LobbyFelt(Svc().resources->LoadPicture("felt.png"), gs.TableColorForPlay);
    // The place onCloseScreen slides the lobby back to. Start replaces it when room is made for a
    // banner.
    oldPosRef = position;
    centerScreenRef = {0, 0};

    // One badge for each entry of kBandColors. SetDashBoardData clamps its band to the size of
    // this list, so the list must be filled before Start runs.
    for (int i = 0; i < 10; ++i) {
        Color c = kBandColors[std::size_t(i)];
        levelIcons.push_back(art::Disc(40, Lighter(c, 0.35f), Darker(c, 0.3f), look::kGoldLight, 2));
    }
    // Picture 0 marks the chosen footer entry and picture 1 is fully transparent. Both must exist
    // before BuildFooter, which uses them.
    CheckAndUnCheck[0] =
        art::Panel({220, 70}, 20, Color::Rgb(0x2F7D4F), Color::Rgb(0x1C5434), look::kGold, 2);
    CheckAndUnCheck[1] = art::Panel({220, 70}, 20, {1, 1, 1, 0}, {1, 1, 1, 0});

    // Later children lie over earlier ones: the full-screen layer covers the centre, while the
    // header and footer, added after it, stay visible above it.
    BuildCentre();
    dashboardPrefebFullScreenUI = AddChild("dashboardPrefebFullScreenUI");
    BuildHeader();
    BuildFooter();

    SpinnerPanel = AddChild("SpinnerPanel");
    SpinnerPanel->size = size;
    SpinnerPanel->active = false;

    bonusParent = AddChild("bonusParent");
    // The collect button's position is relative to the header, so the header's own is added: (250,
    // 0) and (0, 318) give (250, 318), where the bonus coins start.
    bonusParent->position = coinCollectBtn->position + header->position;
    // The coins move inside bonusParent, so the target is measured from there: (0, 318) + (-60, 0)
    // + (-112, 0) - (250, 318) gives (-422, 0), beside the chip icon of the balance pill.
    _bonuspath = header->position + kChipsAt + Vec2{-112, 0} - bonusParent->position;

    _coinBlastParticle = AddChild("_coinBlastParticle");
    _coinBlastParticle->position = header->position + kChipsAt;
    _coinBlastParticle->size = {14, 14};
    _coinBlastParticle->Particles().color = look::kGold;
    _coinBlastParticle->Particles().gravity = -900;

    // Goes through Inst instead of capturing this, so a call made when no lobby exists does
    // nothing.
    AlertUI::selectLobbyFooter = [](int index) {
        if (Inst) Inst->clickOnFooterIcon(index);
    };
    // Takes down the preloader that StartTableAt or a resumed table put up, so that a refused seat
    // does not leave it over the lobby.
    gs.onSeatingRefused = [] {
        if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(false);
    };
    // The back action takes the same path as a button whose id is "close".
    Runtime::Get().sceneBack = [this] { OnDashboardButtonClick("close"); };
}

Dashboard::~Dashboard() {
    // If a newer dashboard has already taken Inst, the hooks belong to it, and this one must leave
    // them alone.
    if (Inst == this) {
        Inst = nullptr;
        AlertUI::selectLobbyFooter = nullptr;
        if (GS::Inst) GS::Inst->onSeatingRefused = nullptr;
    }
}

void Dashboard::BuildHeader() {
    header = AddChild("header");
    header->position = {0, kHeaderY};
    header->size = {kLogicalWidth, 84};
    // Painted at the size it is drawn: a narrow strip would be stretched to it at the first frame.
    header->Image().picture =
        art::Panel(header->size, 0, Color{0.03f, 0.12f, 0.08f, 0.94f}, Color{0.02f, 0.07f, 0.05f, 0.94f});
    header->blocksInput = true;
    Node* rule = header->AddChild("rule");
    rule->position = {0, -42};
    rule->size = {kLogicalWidth, 2};
    rule->Image().tint = look::kGold.WithAlpha(0.55f);

    // The user: picture, name, level.
    ProfilePic = header->AddChild("profile");
    ProfilePic->position = {-588, 0};
    ProfilePic->size = {64, 64};
    ProfilePic->Button().id = "profile";
    ProfilePic->Button().onClick = [this] { OnDashboardButtonClick("profile"); };
    AddPicture(*ProfilePic, "frame", art::Panel({72, 72}, 14, {0, 0, 0, 0}, {0, 0, 0, 0}, look::kGold, 3), {},
               {72, 72});

    NameText = AddLabel(*header, "NameText", "", look::kBody, {-420, 16}, {240, 30});
    NameText->Text().align = HAlign::Left;
    NameText->Text().bold = true;
    NameText->Text().wrap = false;

    levelBedge = header->AddChild("levelBedge");
    levelBedge->position = {-522, -16};
    levelBedge->size = {34, 34};
    Node* level = AddLabel(*levelBedge, "level", "1", look::kSmall, {0, 0}, {34, 34}, {1, 1, 1, 1});
    level->Text().bold = true;
    Node* track = header->AddChild("progressTrack");
    track->position = {-420, -16};
    track->size = {150, 12};
    track->Image().tint = Color{0, 0, 0, 0.55f};
    track->Image().cornerRadius = 6;
    ProgressBar = track->AddChild("ProgressBar");
    ProgressBar->size = {150, 12};
    ProgressBar->Image().picture = art::Panel({150, 12}, 6, look::kGoldLight, look::kGoldDeep);
    // Filled from 0 to 1 by UpdateProgress; the node keeps its full width and the fill amount sets
    // how much of it is drawn.
    ProgressBar->Image().fill = FillMethod::Horizontal;
    ProgressBar->Image().fillAmount = 0;

    // The balance, the first thing the eye finds.
    Node* pill = header->AddChild("chips");
    pill->position = kChipsAt;
    pill->size = {300, 58};
    pill->Image().picture = art::Panel({300, 58}, 29, Color{0, 0, 0, 0.55f}, Color{0, 0, 0, 0.35f},
                                       look::kGold.WithAlpha(0.8f), 2);
    AddPicture(*pill, "chipIcon", art::Chip(50, look::kRed, {1, 1, 1, 1}), {-117, 0}, {50, 50});
    ChipsText = AddLabel(*pill, "ChipsText", "", 30, {22, 0}, {230, 50}, look::kGold);
    ChipsText->Text().bold = true;
    ChipsText->Text().wrap = false;

    // The timed bonus; shown once its countdown is there.
    coinCollectBtn = header->AddChild("coinCollectBtn");
    coinCollectBtn->position = {250, 0};
    coinCollectBtn->size = {230, 58};
    coinCollectBtn->Image().picture =
        art::Panel({230, 58}, 29, Color::Rgb(0x3C9A5F), Color::Rgb(0x1F5E38), look::kGold, 2);
    coinCollectBtn->Button().id = "collect";
    // Stays unclickable until ShowMagicTimers finds that no waiting time is left.
    coinCollectBtn->Button().interactable = false;
    coinCollectBtn->Button().onClick = [this] { onCollectChip(); };
    AddPicture(*coinCollectBtn, "chipIcon", art::Chip(40, Color::Rgb(0x2D7FD0), {1, 1, 1, 1}), {-88, 0},
               {40, 40});
    AddLabel(*coinCollectBtn, "caption", "Free chips", 14, {20, 13}, {170, 20}, {1, 1, 1, 0.85f});
    bonus_txt = AddLabel(*coinCollectBtn, "bonus_txt", "", 20, {20, -9}, {170, 28}, look::kGold);
    bonus_txt->Text().bold = true;

    auto click = [this](const std::string& id) { OnDashboardButtonClick(id); };
    AddRoundButton(*header, "settings", "⚙", {590, 0}, 58, click, Embossed(58, Color::Rgb(0x2A3646)));
    AddRoundButton(*header, "rules", "?", {520, 0}, 58, click, Embossed(58, Color::Rgb(0x2A3646)));
}

void Dashboard::BuildCentre() {
    centerBtn = AddChild("centerBtn");
    centerBtn->size = size;
    centerBtn->OpacityGroup();

    Node* title = AddLabel(*centerBtn, "title", "Five Hundred", 44, {0, 226}, {700, 60}, look::kGold);
    title->Text().bold = true;
    AddLabel(*centerBtn, "suits", "♠  ♥  ♣  ♦", 22, {0, 186}, {300, 30}, {1, 1, 1, 0.75f});

    // Quick play: the big one in the middle, with a fan of the best cards in the deck.
    Node* play = centerBtn->AddChild("playNow");
    play->position = {0, -6};
    play->size = {360, 318};
    play->Image().picture =
        art::Panel({360, 318}, 30, Color::Rgb(0xF6CF62), Color::Rgb(0xC0861A), Color::Rgb(0xFFF1B8), 3);
    play->Button().id = "playNow";
    play->Button().onClick = [this] { OnPlayNow(); };
    Node* label = AddLabel(*play, "label", "Play Now", 44, {0, -72}, {340, 56}, Color::Rgb(0x3B2405));
    label->Text().bold = true;
    label->Text().shadow = false;
    Node* sub =
        AddLabel(*play, "sub", "Quick table · 500 chips", 18, {0, -118}, {340, 28}, Color::Rgb(0x5A3A0C));
    sub->Text().shadow = false;
    // These names must match those in OriginalCard; CardPicture returns an empty picture for one
    // that does not.
    const char* fan[5] = {"K_11", "F_11", "J_15", "S_14", "L_14"};
    for (int i = 0; i < 5; ++i) {
        // The cards lie on a shallow arch: the first is at x -68, y 28, turned 18 degrees, the
        // middle one at 0, 48 and upright, and the last at 68, 28, turned -18.
        Node* card = AddPicture(*play, std::string("card_") + fan[i], CardPicture(fan[i]),
                                {float(i - 2) * 34, 48 - float((i - 2) * (i - 2)) * 5}, {90, 126});
        card->rotation.z = float(2 - i) * 9;
    }

    // The table list and the private table on either side.
    struct Tile {
        const char* id;
        const char* title;
        const char* sub;
        float x;
        Color top, bottom;
    };
    const Tile tiles[2] = {
        {"playTable", "Play Table", "Pick a table and its stake", -400, Color::Rgb(0x2B5C86),
         Color::Rgb(0x15304A)},
        {"private", "Private Table", "Your bet, your rules", 400, Color::Rgb(0x7A2E5C), Color::Rgb(0x3E1330)},
    };
    for (const Tile& t : tiles) {
        Node* b = centerBtn->AddChild(t.id);
        b->position = {t.x, -6};
        b->size = {300, 270};
        b->Image().picture = art::Panel({300, 270}, 26, t.top, t.bottom, look::kGold.WithAlpha(0.9f), 2.5f);
        b->Button().id = t.id;
        // The handler holds its own copy of the id and does not refer to the local tiles array,
        // which is gone when this method returns.
        b->Button().onClick = [this, id = std::string(t.id)] { OnDashboardButtonClick(id); };
        Node* l = AddLabel(*b, "label", t.title, 32, {0, -62}, {280, 44}, {1, 1, 1, 1});
        l->Text().bold = true;
        AddLabel(*b, "sub", t.sub, 17, {0, -100}, {280, 26}, {1, 1, 1, 0.8f});
    }
    // A little table with its four seats on the list's tile.
    Node* list = centerBtn->Child("playTable");
    Node* rim = list->AddChild("art");
    rim->position = {0, 44};
    rim->size = {190, 110};
    rim->Image().picture = art::Panel({190, 110}, 55, Color::Rgb(0x8A5A2B), Color::Rgb(0x5B3A19));
    Node* felt = rim->AddChild("felt");
    felt->size = {170, 90};
    felt->Image().picture = art::Panel({170, 90}, 45, Color::Rgb(0x178A52), Color::Rgb(0x0E5A36));
    // Offsets from the rim's centre: below, left, above and right, just outside its 190 by 110
    // shape.
    const Vec2 seats[4] = {{0, -62}, {-104, 0}, {0, 62}, {104, 0}};
    for (int i = 0; i < 4; ++i)
        AddPicture(*rim, "seat_" + std::to_string(i),
                   art::Disc(24, Color::Rgb(0xF2F2F2), Color::Rgb(0xB8B8B8)), seats[i], {24, 24});
    AddPicture(*felt, "chip", art::Chip(34, look::kRed, {1, 1, 1, 1}), {-14, 0}, {34, 34});
    AddPicture(*felt, "chip2", art::Chip(34, Color::Rgb(0x2D7FD0), {1, 1, 1, 1}), {14, 4}, {34, 34});
    // The private table's tile: a stake being chosen.
    Node* priv = centerBtn->Child("private");
    Node* stack = priv->AddChild("art");
    stack->position = {0, 44};
    stack->size = {200, 120};
    // Each chip sits 12 higher than the one before and is drawn over it, from y -34 up to 14.
    for (int i = 0; i < 5; ++i)
        AddPicture(*stack, "chip_" + std::to_string(i), art::Chip(64, look::kInk, look::kGold),
                   {-40, -34 + float(i) * 12}, {64, 64});
    AddPicture(*stack, "chipTop", art::Chip(64, look::kRed, {1, 1, 1, 1}), {40, -34}, {64, 64});
    AddPicture(*stack, "chipTop2", art::Chip(64, look::kRed, {1, 1, 1, 1}), {40, -22}, {64, 64});
    Node* crown = AddLabel(*stack, "crown", "♛", 44, {40, 30}, {60, 60}, look::kGold);
    crown->Text().bold = true;

    // The smaller ways out of the lobby.
    struct Small {
        const char* id;
        const char* glyph;
        const char* caption;
    };
    const Small small[4] = {{"wheel", "✺", "Daily wheel"},
                            {"share", "↗", "Share"},
                            {"rateUs", "★", "Rate us"},
                            {"moregame", "✦", "More games"}};
    // The wheel is picked out here because OnDashboardButtonClick has no branch for its id; the
    // other three go through it. Both paths play the click sound themselves.
    auto click = [this](const std::string& id) {
        if (id == "wheel")
            WatchVideoBtnButtonClick();
        else
            OnDashboardButtonClick(id);
    };
    // Centres lie 190 apart and even about the middle: -285, -95, 95 and 285.
    for (int i = 0; i < 4; ++i)
        AddRoundButton(*centerBtn, small[i].id, small[i].glyph, {-285 + float(i) * 190, -210}, 54, click,
                       Embossed(54, Color::Rgb(0x1D2633)), small[i].caption);
}

// Makes six entries, each with a background picture, an icon node and a button on top.
// SetFooterLooks scales an entry's first child, so the icon has to be added before anything else,
// and it must run after the loop because it touches the button of each entry.
void Dashboard::BuildFooter() {
    footer = AddChild("footer");
    footer->position = {0, kFooterY};
    footer->size = {kLogicalWidth, 84};
    footer->Image().picture =
        art::Panel(footer->size, 0, Color{0.02f, 0.07f, 0.05f, 0.94f}, Color{0.03f, 0.12f, 0.08f, 0.94f});
    footer->blocksInput = true;
    Node* rule = footer->AddChild("rule");
    rule->position = {0, 42};
    rule->size = {kLogicalWidth, 2};
    rule->Image().tint = look::kGold.WithAlpha(0.55f);
    for (int k = 0; k < 6; ++k) {
        Node* entry = footer->AddChild("Mode_" + std::to_string(k));
        Mode[std::size_t(k)] = entry;
        entry->position = {kFooterX[std::size_t(k)], 0};
        entry->size = {220, 70};
        entry->Image().picture = CheckAndUnCheck[1];
        Node* icon = entry->AddChild("icon");  // the entry's first child grows when chosen
        icon->size = entry->size;
        Node* glyph = AddLabel(*icon, "glyph", kFooterGlyph[k], 30, {0, 10}, {80, 40}, {1, 1, 1, 1});
        glyph->Text().bold = true;
        AddLabel(*icon, "caption", kFooterCaption[k], look::kSmall, {0, -20}, {200, 22}, {1, 1, 1, 0.9f})
            ->Text()
            .bold = true;
        // The button lies over the entry, so that the chosen (unclickable) entry is not drawn dimmed.
        Node* button = entry->AddChild("footer_" + std::to_string(k));
        button->size = entry->size;
        button->Text().text = kFooterCaption[k];
        // Alpha 0 keeps this text from being drawn over the caption that the icon node already
        // shows.
        button->Text().color = {1, 1, 1, 0};
        // The button's name, such as "footer_3", is also what FooterButton searches for.
        button->Button().id = button->Name();
        button->Button().onClick = [this, k] { clickOnFooterIcon(k); };
        // The hidden entry is still built and kept in Mode, so the indexes stay in line and the
        // loops over Mode need no exception.
        if (k == 1) entry->active = false;  // no screen behind it
    }
    // The quest badge: how many quests wait to be collected.
    Node* badge = Mode[0]->AddChild("questBadge");
    badge->position = {30, 20};
    badge->size = {28, 28};
    badge->Image().picture = art::Disc(28, Color::Rgb(0xF0524F), Color::Rgb(0xB71C1C), {1, 1, 1, 1}, 2);
    questCountText = AddLabel(*badge, "questCountText", "0", 15, {0, 0}, {28, 28}, {1, 1, 1, 1});
    questCountText->Text().bold = true;
    badge->active = false;
    // The lobby opens with Home as the chosen entry.
    SetFooterLooks(2);
}

void BuildDashboardScene(Node& scene) {
    Dashboard* lobby = scene.AddChild<Dashboard>();
    // Has to be set before Start, which may open the level-up screen in this layer. The preloader
    // is also added first, so that it exists when Start runs.
    lobby->dashboardPrefebUI = &PopupLayer();  // the scene's popup layer, above the lobby
    scene.AddChild<Preloader>();
    lobby->Start();
}

// --- opening

void Dashboard::Start() {
    GS& gs = *GS::Inst;
    LobbyLinks& links = Links();
    isopen = false;
    if (links.buildWheel) links.buildWheel(*SpinnerPanel);
    if (links.startBonusDisplay)
        links.startBonusDisplay();
    else
        coinCollectBtn->active = false;
    headerVector3 = header->position;
    footerVector3 = footer->position;
    gs._tableInfo = TableInfo{};  // every table starts from a clean record
    // Read into a local because the flag is cleared further down, before the unfinished table is
    // offered.
    const bool first = gs.isFromSplash;
    // A table the last run left unfinished is offered once: the offer takes it out of the store in
    // the lobby's own save below, so a run that ends at the question has forfeited it.
    std::optional<TableRecord> unfinished;
    if (first) unfinished = TakeTableRecord(*Svc().store);
    // Must come after the record is taken: it ends in SaveData, the save that the comment above
    // relies on.
    SetDashBoardData();

    if (!first && links.writeCloudSave) links.writeCloudSave();
    Random& random = *Svc().random;
    // The draw is handed over as a function, so DrawOpening decides whether a random number is
    // used at all.
    openingShow =
        DrawOpening(first, Svc().store->HasKey("pendingLevel"), [&] { return random.Range(0, 100); });
    switch (openingShow) {
        case OpeningShow::SignInPrompt:
            FreshInstall();
            break;
        case OpeningShow::LevelUp:
            OpenScreen("levelUp", *dashboardPrefebUI);
            break;
        case OpeningShow::Interstitial:
            if (links.showInterstitialAd) links.showInterstitialAd();
            break;
        case OpeningShow::FreeChipsOffer:
            // This screen opens in the lobby node itself, not in the popup layer that the level-up
            // screen uses.
            OpenScreen("freeChips", *this);
            break;
        case OpeningShow::InterstitialOnly:
            if (links.showInterstitialOnlyAd) links.showInterstitialOnlyAd();
            break;
        case OpeningShow::Nothing:
            break;
    }
    if (links.adsEnabled && links.adsEnabled()) {
        // The lowest 7 % of the screen is the banner's.
        scale = {0.93f, 0.93f};
        // Scaling to 0.93 about the centre frees 3.5 % of the height at the top and as much at the
        // bottom. Moving up by 3.5 % brings the whole 7 % to the bottom. oldPosRef takes the same
        // value, so onCloseScreen does not undo the shift.
        position = oldPosRef = {0, kLogicalHeight * 0.035f};
    }
    gs.isFromSplash = false;
    gs.isGameWon = false;
    if (links.showBanner) links.showBanner();
    // Comes last, after the opening show and the flags. The value is set just on a first lobby
    // that found a record.
    if (unfinished) OfferUnfinishedTable(*unfinished);
}

void Dashboard::OfferUnfinishedTable(const TableRecord& record) {
    AlertUI* alert = AlertUI::Show(AlertKind::ResumeTable);
    // Which table it was, and how it stands.
    const ScorePair totals = record.RoundScore.empty() ? ScorePair{} : record.RoundScore.back();
    alert->msg->Text().text += "\n\nEntry fee " + FormatNumber(record.boot_amount) + "  ·  US " +
                               std::to_string(totals.us) + "  ·  THEM " + std::to_string(totals.them);
    // The record is captured by copy: the answer can come after Start has returned, and the
    // optional that the reference points into is gone by then.
    alert->onChoice = [record](bool resume) {
        // Declining forfeits as leaving the table does: the fee stays paid and nothing is counted.
        if (!resume || !GS::Inst) return;
        if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
        GS::Inst->ResumeTable(record);
    };
}

// Handles the sign-in prompt of the opening. Without the games app it counts the visit, shows a
// toast when GamesAppToastDue says so, and stops; with the app it may go on to authentication.
void Dashboard::FreshInstall() {
    Settings& settings = *Svc().settings;
    KeyValueStore& store = *Svc().store;
    const std::string gamesApp = settings.GetString("games_service_package", "com.google.android.play.games");
    if (!GS::Inst->isAppInstall(gamesApp)) {
        int count = store.GetInt("GplusCount", 0);
        if (GamesAppToastDue(count))
            GS::Inst->ShowToastMsg("Google play games required for save your game progress and data.", 2);
        store.SetInt("GplusCount",
                     count < std::numeric_limits<int>::max() ? count + 1 : count);  // stays at the top
        // A reminder's count only: saved once the lobby is on screen, so the first frame waits on
        // no disk.
        StartCoroutine([](KeyValueStore& later) -> Task {
            // The store arrives as a parameter and not as a capture, because the closure is a
            // temporary that is destroyed before the coroutine resumes, and its captures would go
            // with it.
            co_await NextFrame();
            later.Flush();
        }(store));
        return;
    }
    // Signs in when no choice is stored yet or the stored one is 1; any other stored value skips
    // it.
    if (!store.HasKey("playgames") || store.GetInt("playgames", -1) == 1) GS::Inst->AuthenticateGPG();
}

// --- the display

void Dashboard::SetDashBoardData() {
    // Redraws name, balance, picture, level, progress and quest badge from the profile, then
    // saves. Code that changes the balance first and calls this afterwards gets the new balance
    // shown and saved together.
    GS& gs = *GS::Inst;
    LobbyLinks& links = Links();
    const PlayerDetail& me = *gs._profileInfo.myInfo;
    SetFittedText(*NameText, me.username, kNameFit);
    RefreshChips();
    ProfilePic->Image().picture = gs.profile_pic;
    // Without a level link the band is 0. The clamp keeps it within the ten badges, and the label
    // counts from one: band 3 shows the fourth badge and the number 4.
    int band = links.levelIndex ? links.levelIndex() : 0;
    band = std::clamp(band, 0, int(levelIcons.size()) - 1);
    levelBedge->Image().picture = levelIcons[std::size_t(band)];
    levelBedge->Child("level")->Text().text = std::to_string(band + 1);
    if (links.reportScore) links.reportScore(me.chip);
    UpdateProgress();
    UpdateQuestNotification();
    gs.SaveData();
}

void Dashboard::RefreshChips() {
    // Rewrites the balance text and nothing else, which makes it cheap enough to call as each
    // bonus coin lands.
    SetFittedText(*ChipsText, FormatNumber(GS::Inst->_profileInfo.myInfo->chip), kChipsFit);
}

void Dashboard::UpdateProgress() {
    float progress = Links().levelProgress ? Links().levelProgress() : 0.f;
    // Clamped because the value comes from a linked function; a missing link shows an empty bar.
    ProgressBar->Image().fillAmount = std::clamp(progress, 0.f, 1.f);
}

void Dashboard::UpdateQuestNotification() {
    int n = Links().pendingQuestCount ? Links().pendingQuestCount() : 0;
    // The parent is the badge disc, so the disc and its number appear and vanish together.
    questCountText->Parent()->active = n > 0;
    questCountText->Text().text = std::to_string(n);
}

void Dashboard::ShowMagicTimers() {
    LobbyLinks& links = Links();
    coinCollectBtn->active = true;
    // With no link for the remaining time the wait counts as zero, and the bonus shows as ready.
    double t = links.bonusRemaining ? links.bonusRemaining() : 0;
    if (t > 0) {
        bonus_txt->Text().text = links.bonusText ? links.bonusText() : "";
        return;
    }
    bonus_txt->Text().text = "Collect It!";
    if (links.updateQuest) links.updateQuest(QuestType::_CollectTimerBonus, 1);
    // isopen records that the bonus can be taken, so the button is enabled once per countdown;
    // onCollectChip clears it again.
    if (!isopen) {
        isopen = true;
        coinCollectBtn->Button().interactable = true;
    }
}

void Dashboard::onCollectChip() {
    // Ignores clicks until ShowMagicTimers has opened the bonus. The flag is cleared below before
    // anything is paid, so a second click cannot collect the same bonus.
    if (!isopen) return;
    LobbyLinks& links = Links();
    coinCollectBtn->Button().interactable = false;
    GS::Inst->PlaySFX(0);
    isopen = false;
    // The remaining time is asked for again, and chips are paid only when it has run out.
    double t = links.bonusRemaining ? links.bonusRemaining() : 0;
    if (t <= 0) {
        // The step is clamped to the table of payouts: an index past its end pays the last entry,
        // a negative one the first.
        int step =
            std::clamp(links.bonusIndex ? links.bonusIndex() : 0, 0, int(GS::respectiveChips.size()) - 1);
        StartCoroutine(PathAnimation(GS::respectiveChips[std::size_t(step)], _bonuspath));
    }
    // Called after the payout has been picked, so that whatever it does to the countdown or the
    // step cannot change the amount of this one.
    if (links.afterBonusCollected) links.afterBonusCollected();
    // The chips credited and the next countdown are one change: a run killed before the next save
    // must not keep the wait and lose the chips.
    GS::Inst->SaveProfileNow();
    if (links.showInterstitialOnlyAd) links.showInterstitialOnlyAd();
}

Task Dashboard::PathAnimation(double amount, Vec2 target) {
    GS& gs = *GS::Inst;
    PlayerDetail& me = *gs._profileInfo.myInfo;
    // The full amount is credited before the first wait; the coins that follow are display and
    // carry no part of it.
    me.chip += amount;
    UserStatistics& stats = gs._profileInfo.userStatistic;
    // The record follows the balance upwards and is left alone when the new balance does not
    // exceed it.
    if (me.chip > stats.highestChipsLevel) stats.highestChipsLevel = me.chip;
    // Fourteen coins start 0.1 seconds apart and fly for 2 seconds each, so the last one lands
    // about 3.3 seconds after the first sets off.
    for (int i = 0; i < 14; ++i) {
        Node* chip = bonusParent->AddChild("ChipsMc");
        chip->size = {44, 44};
        chip->Image().picture = art::Chip(44, look::kRed, {1, 1, 1, 1});
        chip->DOMove(target, 2.0).SetEase(Ease::OutExpo);
        // Each coin rewrites the balance text and removes itself on landing. As the whole amount
        // is already credited, the first landing shows the final sum.
        chip->DOScale({0.5f, 0.5f}, 2.0).SetEase(Ease::OutExpo).OnComplete([this, chip] {
            RefreshChips();
            chip->Destroy();
        });
        co_await WaitSeconds(0.1);
    }
}

// --- crediting chips

void Dashboard::CoinAdd(double amount) {
    // Changes the balance in memory; ShowCoinGain then saves it by way of SetDashBoardData.
    GS::Inst->_profileInfo.myInfo->chip += amount;
    ShowCoinGain(amount);
}

// Adds nothing to the balance itself, so the chips must be credited before the call, as CoinAdd
// does.
void Dashboard::ShowCoinGain(double amount) {
    _coinBlastParticle->Burst(150, 250, 700, 1.2f);
    SetDashBoardData();
    GS::Inst->ShowCustomToastMessage(amount, 1);
}

void Dashboard::onRewardComplete() {
    // The draw serves directly as an index into amounts, with the size of the list as its upper
    // bound.
    int index = Svc().random->Range(0, int(amounts.size()));
    CoinAdd(amounts[std::size_t(index)]);
    if (ScreenOpen("freeChips"))
        if (auto& close = Links().screens["freeChips"].close) close();
}

void Dashboard::WatchVideoBtnButtonClick() {
    GS::Inst->PlaySFX(0);
    // The panel has children only if a wheel was built into it in Start; without one, a click
    // plays the sound and does nothing more.
    if (!SpinnerPanel->Children().empty()) {
        SpinnerPanel->active = true;
        // Brings the wheel in front of the lobby's other children, among them the header and
        // footer.
        SpinnerPanel->SetAsLastSibling();
        if (Links().openWheel) Links().openWheel();
    }
}

void Dashboard::showAd(int prob) {
    int r = Svc().random->Range(0, 100);
    // AdDrawShows weighs prob against the draw; with no ad link the draw has no effect.
    if (AdDrawShows(prob, r) && Links().showInterstitialAd) Links().showInterstitialAd();
}

void Dashboard::onCloseScreen() {
    GS::Inst->PlaySFX(0);
    // Slides to oldPosRef and not to the origin, since the lobby may have been moved up for a
    // banner.
    DOMove(oldPosRef, 0.4).SetEase(Ease::OutBack);
}

// --- screens

bool Dashboard::ScreenOpen(const std::string& name) const {
    const LobbyScreen* s = Links().Screen(name);
    // A screen that is not registered, or gives no way to ask, counts as closed.
    return s && s->isOpen && s->isOpen();
}

void Dashboard::OpenScreen(const std::string& name, Node& layer) {
    // An unregistered screen is logged and skipped, so a button whose screen is absent does no
    // harm.
    if (const LobbyScreen* s = Links().Screen(name))
        s->open(layer);
    else
        LogInfo("lobby: the " + name + " screen is not available");
}

// Closes whichever of the four screens are open and reports whether there was one, which
// clickOnFooterIcon uses to decide on an ad. With withSettings false, an open settings screen
// stays.
bool Dashboard::CloseFullScreens(bool withSettings) {
    bool closed = false;
    for (const char* name : {"themes", "quests", "profile", "settings"}) {
        if (!withSettings && std::string(name) == "settings") continue;
        if (!ScreenOpen(name)) continue;
        if (auto& close = Links().screens[name].close) close();
        closed = true;
    }
    return closed;
}

// Sets picture, tint, icon scale and clickability of each entry for the chosen index.
// FooterEntryLook holds the rule for which entry is highlighted and which can be clicked.
void Dashboard::SetFooterLooks(int index) {
    for (int k = 0; k < int(Mode.size()); ++k) {
        Node* entry = Mode[std::size_t(k)];
        FooterLook look = FooterEntryLook(k, index);
        entry->Image().picture = CheckAndUnCheck[look.highlighted ? 0 : 1];
        entry->Image().tint = Color{1, 1, 1, look.highlighted ? 1.f : 0.f};
        entry->Children().front()->scale = look.highlighted ? Vec2{1.1f, 1.1f} : Vec2{1, 1};
        FooterButton(k)->Button().interactable = look.clickable;
    }
}

Node* Dashboard::FooterButton(int index) const {
    return Mode[std::size_t(index)]->Child("footer_" + std::to_string(index));
}

// Moves just the background highlight to Home, for screens opened from the header. Icon scale and
// clickability stay as SetFooterLooks left them.
void Dashboard::HomeHighlight() {
    for (int k = 0; k < int(Mode.size()); ++k) {
        bool home = k == 2;
        Mode[std::size_t(k)]->Image().picture = CheckAndUnCheck[home ? 0 : 1];
        Mode[std::size_t(k)]->Image().tint = Color{1, 1, 1, home ? 1.f : 0.f};
    }
}

void Dashboard::OnDashboardButtonClick(const std::string& id) {
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    // A main button closes the full-screen screens first; their footer entries can be pressed again.
    for (auto [name, entry] : {std::pair{"themes", 5}, std::pair{"quests", 0}, std::pair{"profile", -1}}) {
        if (!ScreenOpen(name)) continue;
        if (auto& close = Links().screens[name].close) close();
        // Closing themes frees entry 5 and closing quests entry 0. The profile carries -1 because
        // it has no footer entry.
        if (entry >= 0) FooterButton(entry)->Button().interactable = true;
    }

    const double chips = gs._profileInfo.myInfo->chip;
    const double smallest = GS::betOptions.front();
    // Both ids lead to the table list. A balance equal to the smallest bet is enough; one chip
    // less brings the alert instead.
    if (id == "playTable" || id == "variation") {
        if (chips >= smallest)
            VariationTable::Open(*dashboardPrefebUI);
        else
            ShowChipShortageAlert(AlertKind::PrivateTableNoChips);
    } else if (id == "private") {
        if (chips >= smallest)
            BetSelection::Open(*dashboardPrefebUI);
        else
            ShowChipShortageAlert(AlertKind::PrivateTableNoChips);
    } else if (id == "profile") {
        HomeHighlight();
        if (!ScreenOpen("profile")) OpenScreen("profile", *dashboardPrefebFullScreenUI);
    } else if (id == "settings") {
        HomeHighlight();
        // From the header the settings go into the popup layer; the footer's entry 4 opens them in
        // the full-screen layer.
        if (!ScreenOpen("settings")) OpenScreen("settings", *dashboardPrefebUI);
    } else if (id == "rules") {
        OpenScreen("rules", *dashboardPrefebUI);
    } else if (id == "rateUs") {
        for (const auto& child : dashboardPrefebUI->Children()) child->Destroy();
        if (!ScreenOpen("rateUs")) OpenScreen("rateUs", *dashboardPrefebUI);
    } else if (id == "share") {
        Share();
    } else if (id == "moregame") {
        Runtime::Get().OpenAddress(gs.getSTORELink());
    } else if (id == "close") {
        onCloseScreen();
    }
    // Sent for whatever id came in, including one that no branch handles and one that ended in a
    // shortage alert.
    gs.SendEvent(id);
}

void Dashboard::Share() {
    GS& gs = *GS::Inst;
    Settings& settings = *Svc().settings;
    // The platform's sheet takes one text: the subject line, then the message and the store page.
    const std::string subject =
        settings.GetString("app_display_name", "Five Hundred") + settings.GetString("app_version", "");
    const std::string text = subject + "\n" + gs._shareTxt + gs.getShareRateUrl();
    // The result arrives by callback, when the lobby may already be gone, so it is delivered
    // through Inst and dropped if there is none.
    Svc().device->Share(text, [](const std::string& result) {
        if (Inst) Inst->ShareResultCallback(result, "");
    });
}

void Dashboard::ShareResultCallback(const std::string& result, const std::string&) {
    // Only the result "shared" advances the quest; whatever the result, the footer then returns to
    // Home.
    if (result == "shared" && Links().updateQuest) Links().updateQuest(QuestType::_ShareGame, 1);
    clickOnFooterIcon(2);
}

void Dashboard::clickOnFooterIcon(int index) {
    GS::Inst->PlaySFX(0);
    SetFooterLooks(index);
    // Open screens are closed before the switch opens the next, so pressing Themes over Quests
    // swaps them. The ad draw, with 25 as its chance, happens just when something was closed.
    if (CloseFullScreens(true)) showAd(25);
    LobbyLinks& links = Links();
    switch (index) {
        case 0:
            OpenScreen("quests", *dashboardPrefebFullScreenUI);
            break;
        case 3:
            // The leaderboard waits while an alert is open, which also keeps repeated presses from
            // stacking sign-in alerts.
            if (!AlertUI::OpenAlerts().empty()) break;
            if (links.isSignedIn && links.isSignedIn() && links.showLeaderboard)
                links.showLeaderboard();
            else
                AlertUI::Show(AlertKind::LeaderboardSignIn);
            break;
        case 4:
            if (!ScreenOpen("settings")) OpenScreen("settings", *dashboardPrefebFullScreenUI);
            break;
        case 5:
            OpenScreen("themes", *dashboardPrefebFullScreenUI);
            break;
        // Home needs nothing more: the highlight and the closing of screens are already done
        // above.
        default:
            break;
    }
}

// --- tables

void Dashboard::OnPlayNow() {
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    gs.numOfPlayer = 4;
    // Exactly 500 chips are enough, the same sum that is passed on as the stake.
    if (gs._profileInfo.myInfo->chip >= 500) {
        StartTableAt(500);
    } else {
        AlertUI::Show(AlertKind::NotEnoughCoins);
    }
}

// Checks no balance itself; OnPlayNow and the bet popup compare the chips before calling. The
// stake goes into _tableInfo before the load, and the preloader goes up ahead of both.
void StartTableAt(double boot) {
    GS& gs = *GS::Inst;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    gs._tableInfo.boot_amount = boot;
    gs.LoadGameWithTableInfo();
}

void ShowChipShortageAlert(AlertKind kind) {
    // The reward callback is set before the alert appears, so it is in place if the player takes
    // up an offer there. It tests Inst again because the lobby may have closed before a reward
    // completes.
    if (Dashboard::Inst && LobbyLinks::Get().setRewardCallback)
        LobbyLinks::Get().setRewardCallback([] {
            if (Dashboard::Inst) Dashboard::Inst->onRewardComplete();
        });
    AlertUI::Show(kind);
}

}  // namespace fh
