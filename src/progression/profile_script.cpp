/*
 * Builds and runs the profile screen, and holds the number formatting and picture storage it rests
 * on. Open constructs the screen, whose constructor lays out the body and the picture panel, and
 * then SetProfiledata fills the nodes from GS and slides the body in. Taps arrive as string ids,
 * in OnEditButtonClick for the body and in OnProfileSelectUIClick for the panel, and editing_,
 * panelOpen_ and unlocked_ decide what a tap may do. Answers from the video, the camera or the
 * gallery may come late, so they carry a serial or a copy of the hooks and look the screen up
 * again through Inst.
 */
#include "progression/profile_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/gs.h"
#include "core/helpers.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "progression/achivement_ui.h"
#include "progression/level_manager.h"
#include "screens/fit_text.h"
#include "screens/look.h"

namespace fh {

ProfileScript* ProfileScript::Inst = nullptr;

namespace {
constexpr Vec2 kBody{1160, 522};
// Centres of the two columns, measured from the middle of the body, which spans -580 to 580. The
// card, 460 wide, covers -560 to -100 and the rows, 560 wide, cover -48 to 512, so widening either
// one eats into the 52 between them.
constexpr float kCardX = -330, kStatsX = 232;
constexpr float kPictureSide = 150;
constexpr int kNameLength = 16;
constexpr int kPictureSize = 128;
constexpr TextFit kNameFit{30, 18}, kChipsFit{30, 18}, kValueFit{look::kBody, 14},
    kTargetFit{look::kBody, 14};
const Color kCard = Color::Rgb(0x243042);
const Color kPencil = Color::Rgb(0x3A4556), kConfirm = Color::Rgb(0x2F7D4F);
// Counts the screens constructed so far. Each takes the next number as serial_, by which a late
// video reward tells its own screen from one opened after it.
int serials = 0;

// A disc of `fill` with a rim, drawn at twice its size for smooth edges when shown.
Picture Disc(const std::string& name, int diameter, Color fill, Color rim, float rimWidth) {
    auto pixels = std::make_shared<PixelData>();
    pixels->width = pixels->height = diameter;
    pixels->rgba.resize(std::size_t(diameter) * std::size_t(diameter) * 4);
    const float r = float(diameter) / 2;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            // Distances run from pixel centres, hence the half. With a diameter of 80 the radius
            // is 40: a pixel 39.5 away keeps half its alpha, one 40 or more away is transparent,
            // and a rim of 4 colours whatever lies beyond 36.
            const float d = std::hypot(float(x) + 0.5f - r, float(y) + 0.5f - r);
            const float cover = std::clamp(r - d, 0.f, 1.f);
            const Color c = d > r - rimWidth ? rim : fill;
            std::uint8_t* p = &pixels->rgba[(std::size_t(y) * std::size_t(diameter) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(std::lround(c.r * 255));
            p[1] = std::uint8_t(std::lround(c.g * 255));
            p[2] = std::uint8_t(std::lround(c.b * 255));
            p[3] = std::uint8_t(std::lround(c.a * cover * 255));
        }
    return Picture(name, std::move(pixels));
}

// The picture with its corners rounded off (a fifth of its shorter side), for the screen's frame.
Picture Rounded(const Picture& source) {
    const PixelData* in = source.Pixels();
    if (!in || in->width <= 0 || in->height <= 0) return source;
    // Works on a copy, because the source is the picture the game state holds, which keeps its
    // square corners.
    auto out = std::make_shared<PixelData>(*in);
    const float radius = float(std::min(in->width, in->height)) / 5;
    for (int y = 0; y < in->height; ++y)
        for (int x = 0; x < in->width; ++x) {
            // Clamping finds the nearest point of the rectangle inset by the radius. For 128 by
            // 128 the radius is 25.6: a pixel halfway down the left edge is 25.1 away and keeps
            // its alpha, while the corner pixel is 25.1 off on both axes, about 35.5 away, and is
            // cut to 0. A radius of a fifth of the shorter side also keeps the lower bound below
            // the upper one, as std::clamp requires.
            const float cx = std::clamp(float(x) + 0.5f, radius, float(in->width) - radius);
            const float cy = std::clamp(float(y) + 0.5f, radius, float(in->height) - radius);
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            const float cover = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            std::uint8_t& a = out->rgba[(std::size_t(y) * std::size_t(in->width) + std::size_t(x)) * 4 + 3];
            a = std::uint8_t(std::lround(a * cover));
        }
    return Picture(source.Name(), std::move(out));
}

Node* AddBox(Node& parent, const std::string& name, Vec2 at, Vec2 size, Color tint, float radius) {
    Node* n = parent.AddChild(name);
    n->position = at;
    n->size = size;
    n->Image().tint = tint;
    n->Image().cornerRadius = radius;
    return n;
}

// The camera mark on the picture: a small camera on a gold disc.
void AddCameraMark(Node& parent, Vec2 at) {
    Node* mark = AddBox(parent, "cameraMark", at, {46, 46}, look::kGold, 23);
    AddBox(*mark, "bump", {-4, 9}, {12, 6}, look::kPanel, 2);
    AddBox(*mark, "body", {0, -1}, {28, 19}, look::kPanel, 4);
    AddBox(*mark, "lens", {0, -1}, {12, 12}, look::kGoldLight, 6);
    AddBox(*mark, "iris", {0, -1}, {6, 6}, look::kPanel, 3);
}

void PlaySound0() {
    if (GS* gs = GS::Inst) gs->PlaySFX(0);
}

void Toast(const std::string& text) {
    if (GS* gs = GS::Inst) gs->ShowToastMsg(text, 2);
}

// The camera's or the gallery's answer, which may come after the screen has closed: it changes
// the picture through the game state, and only a screen still there shows it.
void ReceivePicture(const ProfileHooks& hooks, const std::optional<std::string>& path) {
    // Goes on only after Changed, so a cancelled, unreadable or unsaved picture leaves the screen
    // and the lobby untouched. Inst is read at this moment, so a screen opened after the one that
    // asked shows the new picture too.
    GS* gs = GS::Inst;
    if (!gs || ChangeProfilePicture(*gs, path) != PictureChange::Changed) return;
    if (ProfileScript* screen = ProfileScript::Inst)
        screen->ProfilePic->Image().picture = Rounded(gs->profile_pic);
    if (hooks.refreshLobby) hooks.refreshLobby();
}
}  // namespace

// Takes the first target strictly above `wins`, so reaching a target moves on to the next: 4 wins
// aim at 5, 5 wins aim at 10. From 200 wins on the loop finds nothing and 280 stays, even for 300
// wins. The table must stay in ascending order for the first match to be the nearest.
std::string LevelCompletion(int wins) {
    static constexpr int kTargets[] = {5, 10, 20, 50, 80, 100, 120, 150, 200};
    int target = 280;
    for (int t : kTargets)
        if (wins < t) {
            target = t;
            break;
        }
    return std::to_string(wins) + "/" + FormatNumber(target);
}

std::string RateText(long long count, long long played) {
    // Multiplying before the integer division keeps the percentage: 2 of 3 gives 200 / 3 = 66,
    // shown as 66.00%, where 2 / 3 first would give 0.
    const float rate = played > 0 ? float(count * 100 / played) : 0.f;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f%%", double(rate));
    return text;
}

// The two rates are truncated separately and need not add up to 100: 2 won and 1 lost of 3 games
// read 66.00% and 33.00%. The level target goes by games won, not games played.
ProfileNumbers ProfileNumbersOf(const UserStatistics& stats) {
    ProfileNumbers n;
    n.played = FormatNumber(stats.totalGamePlay);
    n.won = FormatNumber(stats.totalGameWon);
    n.successRate = RateText(stats.totalGameWon, stats.totalGamePlay);
    n.lossRate = RateText(stats.totalGameLoss, stats.totalGamePlay);
    n.highestChips = FormatNumber(stats.highestChipsLevel);
    n.levelTarget = LevelCompletion(stats.totalGameWon);
    return n;
}

PictureChange ChangeProfilePicture(GS& gs, const std::optional<std::string>& path) {
    LogInfo("Image path: " + path.value_or(""));
    if (!path || path->empty()) return PictureChange::Cancelled;
    auto pixels = DecodeImageFile(*path);
    if (!pixels) {
        LogInfo("Couldn't load texture from " + *path);
        return PictureChange::Unreadable;
    }
    // A 1024 by 512 picture becomes 128 by 64. The full-size pixels are released straight after,
    // before the encoder needs memory of its own.
    PixelData small = ScaleDownToFit(*pixels, kPictureSize);
    pixels.reset();
    auto png = EncodePng(small);
    // The file is replaced whole before the profile names the new picture: a write that fails or
    // is cut short leaves the old file, which the profile still names.
    if (!png || !WriteFileAtomic(gs.tempProfilePath, *png)) {
        LogWarning("the picture could not be saved to " + gs.tempProfilePath + "; the old one stays");
        return PictureChange::NotSaved;
    }
    // Must come after EncodePng has read `small`, since the move empties it.
    gs.profile_pic = Picture("profile_pic", std::make_shared<const PixelData>(std::move(small)));
    gs._profileInfo.myInfo->profileUrl = gs.tempProfilePath;
    return PictureChange::Changed;
}

// --- the screen

ProfileScript* ProfileScript::Open(Node& layer, ProfileHooks hooks) {
    // SetProfiledata writes into nodes that the constructor creates, so it has to follow it.
    ProfileScript* screen = layer.AddChild<ProfileScript>(std::move(hooks));
    screen->SetProfiledata();
    return screen;
}

ProfileScript::ProfileScript(ProfileHooks hooks)
    : Popup("ProfileScript", Inst, this), hooks_(std::move(hooks)), serial_(++serials) {
    _blurBG->Image().tint.a = 0;
    // Check is filled before BuildBody runs, because BuildBody gives Check[0] to the edit button.
    Check[0] = Disc("edit", 80, kPencil, look::kGold, 4);
    Check[1] = Disc("confirm", 80, kConfirm, look::kGoldLight, 4);
    BuildBody();
    BuildPanel();
    // The handler closes one layer per call: an open picture panel goes first, the screen itself
    // on the next call.
    OpenScreen([this] {
        if (panelOpen_)
            UploadProfileOnClose();
        else
            Close();
    });
}

// Lays out the body with empty texts for SetProfiledata to fill. The buttons report their ids
// through `click`, so an id changed here must change in OnEditButtonClick as well.
void ProfileScript::BuildBody() {
    auto click = [this](const std::string& id) { OnEditButtonClick(id); };
    BG = AddPanel(*this, "BG", kBody);
    BG->position = {-kLogicalWidth, 0};
    // Close slides the body back to this off-screen place.
    oldPosRef = BG->position;
    Node* title = AddLabel(*BG, "title", "PROFILE", look::kTitle, {0, 222}, {420, 50}, look::kGold);
    title->Text().bold = true;
    RoundButtonLook quiet;
    quiet.glyphSize = 24;
    AddRoundButton(*BG, "close", "✕", {kBody.x / 2 - 44, kBody.y / 2 - 40}, 52, click, quiet);

    // The user: picture, name, chips, level.
    Node* card = AddBox(*BG, "card", {kCardX, -22}, {460, 430}, kCard, 20);
    AddBox(*card, "frame", {0, 118}, {kPictureSide + 10, kPictureSide + 10}, look::kGold, 34);
    ProfilePic = card->AddChild("picEdit");
    ProfilePic->position = {0, 118};
    ProfilePic->size = {kPictureSide, kPictureSide};
    ProfilePic->Button().id = "picEdit";
    ProfilePic->Button().onClick = [click] { click("picEdit"); };
    AddCameraMark(*ProfilePic, {kPictureSide / 2 - 12, -kPictureSide / 2 + 12});

    NameText = AddFittedLabel(*card, "NameText", "", kNameFit, {-18, 4}, {340, 44}, {1, 1, 1, 1}, true);
    // Lies in the same place as NameText; ToggleNameEditing keeps one of the two active at a time.
    NameInput = card->AddChild("NameInput");
    NameInput->position = {-18, 4};
    NameInput->size = {340, 48};
    NameInput->active = false;
    TextInputPart& input = NameInput->TextInput();
    input.maxLength = kNameLength;
    input.boxColor = Color::Rgb(0xF4F1E8);
    input.focusRingColor = look::kGold;
    input.onSubmit = [this](const std::string&) {
        // Confirming the input ends the editing as the button does.
        if (editing_) OnEditButtonClick("nameEdit");
    };
    NameInput->Text().size = 26;
    NameInput->Text().bold = true;
    EditButton = card->AddChild("nameEdit");
    EditButton->position = {184, 4};
    EditButton->size = {44, 44};
    EditButton->Image().picture = Check[0];
    EditButton->Button().id = "nameEdit";
    EditButton->Button().onClick = [click] { click("nameEdit"); };
    AddLabel(*EditButton, "label", "✎", 24, {0, 1}, EditButton->size, {1, 1, 1, 1})->Text().bold = true;

    Node* chip = AddBox(*card, "chip", {-122, -52}, {30, 30}, look::kGold, 15);
    AddBox(*chip, "inner", {0, 0}, {18, 18}, look::kGoldDeep, 9);
    ChipsText = AddFittedLabel(*card, "ChipsText", "", kChipsFit, {30, -52}, {260, 40}, look::kGold, true);
    ChipsText->Text().align = HAlign::Left;

    levelBedge = card->AddChild("levelBedge");
    levelBedge->position = {-170, -130};
    levelBedge->size = {56, 56};
    AddLabel(*levelBedge, "level", "1", look::kBody, {0, 0}, levelBedge->size, {1, 1, 1, 1})->Text().bold =
        true;
    AddLabel(*card, "levelCaption", "Next level", look::kSmall, {-30, -106}, {190, 22}, {1, 1, 1, 0.7f})
        ->Text()
        .align = HAlign::Left;
    Node* track = AddBox(*card, "progressTrack", {-30, -132}, {190, 16}, {0, 0, 0, 0.5f}, 8);
    ProgressBar = AddBox(*track, "ProgressBar", {0, 0}, track->size, look::kGold, 8);
    // With a horizontal fill the bar keeps the size of its track, and SetProfiledata shows the
    // progress through fillAmount alone.
    ProgressBar->Image().fill = FillMethod::Horizontal;
    levelTargetText =
        AddLabel(*card, "levelTargetText", "", look::kBody, {160, -132}, {100, 30}, {1, 1, 1, 1});
    levelTargetText->Text().bold = true;
    levelTargetText->Text().wrap = false;

    // The play statistics.
    struct Row {
        const char* label;
        const char* field;
        Node** value;
    };
    // Each entry holds the address of a member, so the loop below creates the value text and
    // assigns the member that SetProfiledata later writes to.
    const Row rows[] = {{"Games played", "GamePlayText", &GamePlayText},
                        {"Games won", "GameWonText", &GameWonText},
                        {"Win rate", "successRateText", &successRateText},
                        {"Loss rate", "lossRateText", &lossRateText},
                        {"Highest chips", "HighestChipsText", &HighestChipsText}};
    // Rows are 54 high and step down by 64 from 150, which puts the centres at 150, 86, 22, -42
    // and -106 with 10 between rows. The last ends at -133, above the achievements button, whose
    // top edge is at -165. The count must match `rows`.
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        Node* row =
            AddBox(*BG, "stat_" + std::to_string(i), {kStatsX, 150 - float(i) * 64}, {560, 54}, kCard, 14);
        Node* label = AddLabel(*row, "label", r.label, look::kBody, {-110, 0}, {300, 40}, {1, 1, 1, 0.85f});
        label->Text().align = HAlign::Left;
        label->Text().wrap = false;
        // The highest chips in gold, as chips are everywhere.
        *r.value = AddFittedLabel(*row, r.field, "", kValueFit, {150, 0}, {220, 40},
                                  r.value == &HighestChipsText ? look::kGold : Color{1, 1, 1, 1}, true);
        (*r.value)->Text().align = HAlign::Right;
    }
    AddButton(*BG, "achivement", "Achievements", {kStatsX, -196}, {320, 62}, look::kGoldDeep, click);
}

// The panel is built once, inactive and transparent, and stays for the life of the screen; opening
// and closing it only switch and animate these nodes.
void ProfileScript::BuildPanel() {
    ProfileSelectPopup = AddChild("ProfileSelectPopup");
    ProfileSelectPopup->size = size;
    ProfileSelectPopup->active = false;
    ProfileSelectPopup->OpacityGroup().alpha = 0;
    AddBackdrop(*ProfileSelectPopup);

    auto click = [this](const std::string& id) { OnProfileSelectUIClick(id); };
    constexpr Vec2 kPanelSize{620, 340};
    UploadProfilePopup = AddPanel(*ProfileSelectPopup, "UploadProfilePopup", kPanelSize);
    AddLabel(*UploadProfilePopup, "title", "Change picture", look::kTitle, {0, 118}, {480, 50}, look::kGold)
        ->Text()
        .bold = true;
    AddLabel(*UploadProfilePopup, "msg", "Watch a video to use your camera or gallery.", look::kBody, {0, 50},
             {520, 60}, {1, 1, 1, 0.85f});
    // The pair and the video button occupy the same strip of the panel, so they must not be active
    // together. ShowUnlocked picks between them by index, which fixes the order here.
    ProfileUploadButtons[0] =
        AddButton(*UploadProfilePopup, "camera", "Camera", {-140, -60}, {240, 64}, look::kButton, click);
    ProfileUploadButtons[1] =
        AddButton(*UploadProfilePopup, "gallery", "Gallery", {140, -60}, {240, 64}, look::kButton, click);
    ProfileUploadButtons[2] =
        AddButton(*UploadProfilePopup, "watchAd", "Watch video", {0, -60}, {320, 64}, look::kGoldDeep, click);
    Node* watch = ProfileUploadButtons[2];
    watch->Child("label")->position = {18, 0};
    Node* mark = AddBox(*watch, "video", {-112, 0}, {40, 28}, look::kPanel, 7);
    AddLabel(*mark, "play", "▶", 16, {1, 0}, mark->size, look::kGoldLight)->Text().shadow = false;

    RoundButtonLook quiet;
    quiet.glyphSize = 22;
    // A child of ProfileSelectPopup and not of the panel box, so OpenPanel can scale it at its own
    // pace. The offset places it at {274, 134}, in the box's top right corner.
    UploadProfileCloseBtn = AddRoundButton(*ProfileSelectPopup, "uploadClose", "✕",
                                           {kPanelSize.x / 2 - 36, kPanelSize.y / 2 - 36}, 46, click, quiet);
}

// Needs a GS whose myInfo is set. The lock state is taken afresh from the hook, so a further call
// drops an unlock earned by a video unless unlockedWithoutVideo answers true.
void ProfileScript::SetProfiledata() {
    GS& gs = *GS::Inst;
    const PlayerDetail& me = *gs._profileInfo.myInfo;
    const UserStatistics& stats = gs._profileInfo.userStatistic;
    unlocked_ = hooks_.unlockedWithoutVideo && hooks_.unlockedWithoutVideo();
    ShowUnlocked(unlocked_);
    ProfileSelectPopup->active = false;

    shownName_ = me.username;
    SetFittedText(*NameText, shownName_, kNameFit);
    // Without a LevelManager the bar is empty and the badge reads 1.
    const float progress = LevelManager::Inst ? LevelManager::Inst->clampLevelVal() : 0.f;
    ProgressBar->Image().fillAmount = std::clamp(progress, 0.f, 1.f);
    SetFittedText(*ChipsText, FormatNumber(me.chip), kChipsFit);
    ProfilePic->Image().picture = Rounded(gs.profile_pic);
    const int band = LevelManager::Inst ? LevelManager::Inst->getClearLevel()._level : 0;
    levelBedge->Image().picture = hooks_.levelBadge ? hooks_.levelBadge() : Picture{};
    // With no hook or an empty picture a plain gold disc stands in: a corner radius of 28, half of
    // the 56 side, makes it round.
    if (!levelBedge->Image().picture) {
        levelBedge->Image().tint = look::kGoldDeep;
        levelBedge->Image().cornerRadius = levelBedge->size.x / 2;
    }
    levelBedge->Child("level")->Text().text = std::to_string(band + 1);

    const ProfileNumbers numbers = ProfileNumbersOf(stats);
    SetFittedText(*levelTargetText, numbers.levelTarget, kTargetFit);
    SetFittedText(*GamePlayText, numbers.played, kValueFit);
    SetFittedText(*GameWonText, numbers.won, kValueFit);
    SetFittedText(*successRateText, numbers.successRate, kValueFit);
    SetFittedText(*lossRateText, numbers.lossRate, kValueFit);
    SetFittedText(*HighestChipsText, numbers.highestChips, kValueFit);

    NameText->active = true;
    _blurBG->DOFade(look::kBackdrop.a, 0.2);
    BG->DOMove({0, BG->position.y}, 0.4).SetEase(Ease::InBack);
}

void ProfileScript::ShowUnlocked(bool unlocked) {
    ProfileUploadButtons[0]->active = unlocked;
    ProfileUploadButtons[1]->active = unlocked;
    ProfileUploadButtons[2]->active = !unlocked;
    UploadProfilePopup->Child("msg")->Text().text = unlocked ? "Take a photo or choose one from your gallery."
                                                             : "Watch a video to use your camera or gallery.";
}

// Unknown ids do nothing, and neither does a tap once the screen is closing. "close" plays no
// sound here because Close plays it.
void ProfileScript::OnEditButtonClick(const std::string& id) {
    if (IsClosing()) return;
    if (id == "nameEdit") {
        PlaySound0();
        ToggleNameEditing();
    } else if (id == "picEdit") {
        PlaySound0();
        ProfileSelectPopup->active = true;
        ProfileSelectPopup->OpacityGroup().alpha = 0;
        ProfileSelectPopup->OpacityGroup().interactable = true;
        // Set at once, although the panel stays transparent until OpenPanel runs 0.2 later. If the
        // OpenScreen handler is called in between, it already closes the panel, which cancels the
        // pending call, and not the whole screen.
        panelOpen_ = true;
        Invoke("openPanel", 0.2, [this] { OpenPanel(); });
    } else if (id == "achivement") {
        PlaySound0();
        AchivementUI::Open(PopupLayer());
    } else if (id == "close") {
        Close();
    }
}

// Serves the edit button and the submitted input alike, with editing_ choosing the direction: the
// first call copies the shown name into the field, the next one takes the field's text back.
void ProfileScript::ToggleNameEditing() {
    Input& input = Runtime::Get().GetInput();
    TextInputPart& field = NameInput->TextInput();
    if (!editing_) {
        editing_ = true;
        NameText->active = false;
        NameInput->active = true;
        EditButton->Image().picture = Check[1];
        EditButton->Child("label")->Text().text = "✔";
        field.text = shownName_;
        input.Focus(NameInput);
        return;
    }
    // Cleared before the focus is dropped, so the onSubmit handler does nothing should it run from
    // that call.
    editing_ = false;
    if (input.FocusedTextInput() == NameInput) input.Focus(nullptr);
    NameText->active = true;
    NameInput->active = false;
    EditButton->Image().picture = Check[0];
    EditButton->Child("label")->Text().text = "✎";
    // An empty field is refilled with the last shown name, so the code below writes that name back
    // and not an empty one: with "Player1" shown and the field cleared, the username stays
    // "Player1".
    if (field.text.empty()) {
        field.text = shownName_;
        Toast("Enter valid name.");
    } else {
        shownName_ = field.text;
        SetFittedText(*NameText, shownName_, kNameFit);
    }
    if (GS* gs = GS::Inst) {
        gs->_profileInfo.myInfo->username = field.text;
        // The lobby's refresh is expected to save; SaveData steps in when the hook is empty or
        // answers false.
        if (!hooks_.refreshLobby || !hooks_.refreshLobby()) gs->SaveData();
    }
}

void ProfileScript::OpenPanel() {
    if (!panelOpen_) return;
    // Tweens left from a closing panel would still pull the alpha and the scale towards 0 against
    // the new ones.
    ProfileSelectPopup->KillTweens();
    UploadProfilePopup->KillTweens();
    UploadProfileCloseBtn->KillTweens();
    ProfileSelectPopup->DOFade(1, 0.2);
    UploadProfilePopup->scale = {0, 0};
    UploadProfilePopup->DOScale({1, 1}, 0.2).SetEase(Ease::OutBack);
    UploadProfileCloseBtn->scale = {0, 0};
    UploadProfileCloseBtn->DOScale({1, 1}, 1.5).SetEase(Ease::OutBack);
}

void ProfileScript::UploadProfileOnClose() {
    ClosePanel(true);
}

// `sound` is false where the caller has already played the click, as after a camera or gallery
// choice.
void ProfileScript::ClosePanel(bool sound) {
    if (!panelOpen_) return;
    if (sound) PlaySound0();
    panelOpen_ = false;
    // The fading panel lets taps through to the screen beneath.
    ProfileSelectPopup->OpacityGroup().interactable = false;
    CancelInvoke("openPanel");
    ProfileSelectPopup->KillTweens();
    UploadProfilePopup->KillTweens();
    ProfileSelectPopup->DOFade(0, 0.2);
    // The panel may be reopened while it still shrinks. If picEdit is tapped 0.1 into the 0.2,
    // panelOpen_ is true again when this ends, and the check keeps the layer active for the new
    // opening.
    UploadProfilePopup->DOScale({0, 0}, 0.2).SetEase(Ease::InBack).OnComplete([this] {
        if (!panelOpen_) ProfileSelectPopup->active = false;
    });
}

void ProfileScript::OnProfileSelectUIClick(const std::string& id) {
    if (IsClosing() || !panelOpen_) return;
    // Returns before PlaySound0, since ClosePanel plays the sound itself and it would be heard
    // twice.
    if (id == "uploadClose") return UploadProfileOnClose();
    PlaySound0();
    if (id == "watchAd") {
        if (!hooks_.rewardedVideoReady || !hooks_.rewardedVideoReady()) {
            Toast("Reward video not available! Please try again later.");
            return;
        }
        // Set before the video starts, so that the reward finds its callback. It captures the
        // number and not `this`, because the screen may be gone when the reward arrives.
        if (hooks_.setRewardCallback)
            hooks_.setRewardCallback([serial = serial_] {
                // The unlock belongs to this opening: a later video unlocks no other screen.
                if (Inst && Inst->serial_ == serial) Inst->onRewardCompleteForUploadPic();
            });
        if (hooks_.showRewardedVideo) hooks_.showRewardedVideo();
    } else if (id == "camera" || id == "gallery") {
        // The two buttons are inactive while locked, but this method is public and takes an id, so
        // the rule is held here as well.
        if (!unlocked_) return;
        AskForPicture(id == "camera");
        ClosePanel(false);
    }
}

// Neither ClosePanel nor AskForPicture clears unlocked_, so one video serves several pictures
// while this screen is open.
void ProfileScript::onRewardCompleteForUploadPic() {
    if (IsClosing()) return;
    unlocked_ = true;
    ShowUnlocked(true);
}

void ProfileScript::AskForPicture(bool camera) {
    Device& device = *Runtime::Get().GetServices().device;
    // Neither binding asks the user for a permission: the picture is the user's own choice.
    LogInfo("Permission result: Granted");
    PictureRequest request;
    request.maxSize = kPictureSize;
    if (camera) {
        request.saveAsJpeg = true;
    } else {
        request.title = "Select a PNG image";
        request.mimeType = "image/png";
    }
    // Holds a copy of the hooks and no pointer to the screen, so the answer does not depend on the
    // screen still existing.
    auto answer = [hooks = hooks_](std::optional<std::string> path) { ReceivePicture(hooks, path); };
    if (camera)
        device.CapturePicture(request, std::move(answer));
    else
        device.PickPicture(request, std::move(answer));
}

// Moves the whole screen node, whereas opening and closing slide BG within it. Without a centreRef
// hook the target is the origin.
void ProfileScript::BtnProfileBtnClick() {
    const Vec2 centre = hooks_.centreRef ? hooks_.centreRef() : Vec2{0, 0};
    DOMove(centre, 0.4).SetEase(Ease::OutBack);
}

void ProfileScript::Close() {
    // When BeginClose refuses, nothing below runs: no second sound and no restarted slide.
    if (!BeginClose()) return;
    PlaySound0();
    // A leaving screen takes no more taps: the lobby under it is in reach at once.
    OpacityGroup().interactable = false;
    // A name being edited is dropped, not saved.
    if (editing_) {
        editing_ = false;
        Input& input = Runtime::Get().GetInput();
        if (input.FocusedTextInput() == NameInput) input.Focus(nullptr);
        NameInput->active = false;
        NameText->active = true;
    }
    // A pending OpenPanel must not start on a leaving screen. The slide-in and the backdrop's fade
    // may also still be running, so they are killed before the opposite tweens take over the same
    // values.
    CancelInvoke("openPanel");
    BG->KillTweens();
    _blurBG->KillTweens();
    BG->DOMove(oldPosRef, 0.4).SetEase(Ease::InBack);
    // The fade lasts 0.6 and the slide 0.4; ending after the fade lets the body finish leaving
    // first.
    EndAfter(_blurBG->DOFade(0, 0.6));
}

}  // namespace fh
