/*
 * Runs a shop screen with two pages of tiles, table felts and card backs, each priced in chips.
 * The offer comes from the settings, or from a built-in table when the settings hold none or a
 * malformed one. The constructor builds the screen, and after that the tiles' buttons drive it: a
 * purchase writes an ownership key, lowers the balance and then follows the same selection path as
 * a plain choice. An item is known by its position in its page, and that number ties together its
 * key, its tile among the parent's children and its mark, so the three orders must agree. The
 * current choice lives in GS and is matched back to a tile by colour or picture name.
 */
#include "lobby/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_links.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/fit_text.h"
#include "screens/look.h"

namespace fh {

Theme* Theme::Inst = nullptr;

// --- the catalogue

namespace themes {

// Ownership is stored by position, so reordering these rows would hand a player's purchases to
// other items; new ones belong at the end. Row 0 of each page costs nothing because Owned counts
// it as owned without a key.
ThemeCatalogue BuiltIn() {
    ThemeCatalogue c;
    c.tables = {
        {"Classic Green", Color::Rgb(0x0E5A36), "", 0}, {"Royal Blue", Color::Rgb(0x17407A), "", 5000},
        {"Burgundy", Color::Rgb(0x6B1E2E), "", 10000},  {"Midnight", Color::Rgb(0x1C2438), "", 25000},
        {"Teal", Color::Rgb(0x0E5C5C), "", 50000},      {"Royal Purple", Color::Rgb(0x4A2766), "", 100000}};
    c.cardBacks = {{"Classic Red", {}, "back_0", 0}, {"Navy", {}, "back_1", 5000},
                   {"Emerald", {}, "back_2", 10000}, {"Gold Deco", {}, "back_3", 25000},
                   {"Onyx", {}, "back_4", 50000},    {"Violet", {}, "back_5", 100000}};
    return c;
}

// Channels are clamped, scaled to 0..255 and rounded, so two colours that differ by mere float
// noise give the same text; ChosenTable relies on that. An alpha of 0.55 gives 140.25, which
// rounds to 140 and is written 8C. The buffer holds eight digits and the terminating zero.
std::string ColorHex(Color c) {
    auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

// Takes exactly eight hex digits in either case, with no leading # and no short form without
// alpha; anything else gives nullopt.
std::optional<Color> ParseColorHex(const std::string& text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char ch : text) {
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                         : -1;
        if (d < 0) return std::nullopt;
        // Eight digits fill the 32 bits exactly, so nothing overflows. "0E5A36FF" ends as
        // 0x0E5A36FF: shifting right by 8 leaves the colour 0x0E5A36, and the low byte 0xFF gives
        // alpha 255 / 255 = 1.
        v = v * 16 + std::uint32_t(d);
    }
    return Color::Rgb(v >> 8, float(v & 0xFF) / 255.f);
}

namespace {
constexpr std::size_t kLongestName = 40;

// Appends the page's items to out and stops at the first bad one, with why naming the place and
// what was expected. Items before the bad one stay in out, so the caller must drop the list when
// this returns false.
bool ReadPage(const nlohmann::json& page, bool tables, std::vector<ThemeItem>& out, std::string& why) {
    const char* const what = tables ? "tables" : "cardBacks";
    if (!page.is_array() || page.empty() || page.size() > std::size_t(kTilesPerPage)) {
        why = std::string(what) + ": one to six items";
        return false;
    }
    for (const nlohmann::json& entry : page) {
        // Each accepted entry adds one item, so out.size() is also the index of the entry being
        // read: a fault in the third table is reported as "tables[2]".
        const std::string at = std::string(what) + "[" + std::to_string(out.size()) + "]";
        auto fail = [&](const char* expected) {
            why = at + ": " + expected;
            return false;
        };
        if (!entry.is_object()) return fail("not an object");
        ThemeItem item;
        auto name = entry.find("name");
        // The type is tested before get, which throws on a value of another type. The limit counts
        // bytes, so a name with accented or non-Latin letters reaches it in fewer than 40
        // characters.
        if (name == entry.end() || !name->is_string() || name->get<std::string>().empty() ||
            name->get<std::string>().size() > kLongestName)
            return fail("a name of 1 to 40 bytes");
        item.name = name->get<std::string>();
        auto price = entry.find("price");
        // The price is read as long long and compared with the int range first, so that the cast
        // below cannot change its value. A fraction such as 99.5 is refused rather than rounded.
        if (price == entry.end() || !price->is_number_integer() || price->get<long long>() < 0 ||
            price->get<long long>() > std::numeric_limits<int>::max())
            return fail("a whole price from 0");
        item.price = int(price->get<long long>());
        if (tables) {
            auto color = entry.find("color");
            // A missing colour, one that is not a string and one that does not parse all end as
            // nullopt, so the single test below covers the three cases.
            std::optional<Color> c = color != entry.end() && color->is_string()
                                         ? ParseColorHex(color->get<std::string>())
                                         : std::nullopt;
            if (!c) return fail("a colour \"RRGGBBAA\"");
            item.color = *c;
        } else {
            auto picture = entry.find("picture");
            if (picture == entry.end() || !picture->is_string() || picture->get<std::string>().empty())
                return fail("a picture name");
            item.picture = picture->get<std::string>();
        }
        out.push_back(std::move(item));
    }
    return true;
}
}  // namespace

// A missing page is read as JSON null, which ReadPage refuses as not being an array, so both pages
// are required. The catalogue is built in a local and returned when both pages pass; a half-read
// one does not get out.
std::optional<ThemeCatalogue> Read(const nlohmann::json& value, std::string& why) {
    if (!value.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    ThemeCatalogue c;
    if (!ReadPage(value.value("tables", nlohmann::json()), true, c.tables, why)) return std::nullopt;
    if (!ReadPage(value.value("cardBacks", nlohmann::json()), false, c.cardBacks, why)) return std::nullopt;
    return c;
}

// One bad entry replaces the whole catalogue with the built-in one; the two are not mixed. Having
// no "themes" entry at all is normal and is not logged.
ThemeCatalogue FromSettings(const Settings& settings, bool warn) {
    const nlohmann::json& raw = settings.Raw();
    auto found = raw.find("themes");
    if (found == raw.end()) return BuiltIn();
    std::string why;
    if (auto c = Read(*found, why)) return *c;
    static bool warned = false;  // once a run, not at every opening
    // A call with warn false leaves the flag alone, so a quiet reader does not use up the one
    // warning.
    if (warn && !warned) {
        warned = true;
        LogWarning("settings: themes: " + why + "; the built-in table is used");
    }
    return BuiltIn();
}

// These texts are the names under which purchases are stored, for example "table_3" or
// "tablecard_3". Changing a prefix would lose what players already own.
std::string OwnershipKey(ThemePage page, int index) {
    return (page == ThemePage::Tables ? "table_" : "tablecard_") + std::to_string(index);
}

bool Owned(const KeyValueStore& store, ThemePage page, int index) {
    return index == 0 || store.GetInt(OwnershipKey(page, index), 0) > 0;
}

// Compares the hex forms rather than the floats. When two tables share a colour the first one
// wins, and -1 means that the felt matches no table, which leaves every mark empty.
int ChosenTable(const ThemeCatalogue& catalogue, Color felt) {
    const std::string hex = ColorHex(felt);
    for (std::size_t i = 0; i < catalogue.tables.size(); ++i)
        if (ColorHex(catalogue.tables[i].color) == hex) return int(i);
    return -1;
}

int ChosenCardBack(const ThemeCatalogue& catalogue, const Picture& back) {
    // An empty picture matches nothing, and the test on back also keeps Name() from being asked of
    // it.
    for (std::size_t i = 0; i < catalogue.cardBacks.size(); ++i)
        if (back && catalogue.cardBacks[i].picture == back.Name()) return int(i);
    return -1;
}

// Gives JSON null when there is no GS, which a reader can tell apart from -1, a choice that is not
// in the catalogue.
nlohmann::ordered_json ChoiceSnapshot(const ThemeCatalogue& catalogue) {
    GS* gs = GS::Inst;
    if (!gs) return nullptr;
    return {{"table", ChosenTable(catalogue, gs->TableColorForPlay)},
            {"cardBack", ChosenCardBack(catalogue, gs->TableDeck)}};
}

nlohmann::ordered_json CatalogueSnapshot(const ThemeCatalogue& catalogue, const KeyValueStore& store) {
    nlohmann::ordered_json s;
    for (ThemePage page : {ThemePage::Tables, ThemePage::CardBacks}) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        const auto& items = catalogue.Page(page);
        for (std::size_t i = 0; i < items.size(); ++i)
            list.push_back({{"index", int(i)},
                            {"name", items[i].name},
                            {"price", items[i].price},
                            {"owned", Owned(store, page, int(i))}});
        s[page == ThemePage::Tables ? "tables" : "cardBacks"] = list;
    }
    return s;
}

}  // namespace themes

// --- looks

namespace {
Services& Svc() {
    return Runtime::Get().GetServices();
}
void PlaySound(int index) {
    if (GS::Inst) GS::Inst->PlaySFX(index);
}

// The panel fills the room between the lobby's header and footer.
constexpr Vec2 kPanel{1240, 540};
constexpr Vec2 kTile{372, 180};
constexpr Vec2 kTab{230, 50};
// The pitches are the tile size plus a gap: 372 + 24 across and 180 + 16 down. Three columns take
// 1164 of the panel's 1240. With y pointing up, the lower row is centred on 38 - 196 = -158 and
// ends at -248, inside the panel's edge at -270.
constexpr float kTilePitchX = 396, kRowTop = 38, kRowPitch = 196;
// The x, from the tile's centre, of the name and of both buttons. The name's box is 188 wide and
// so starts at -8, just clear of the table sample, which ends at -16; widening either one makes
// them overlap.
constexpr float kPartX = 86;
constexpr Vec2 kCloseAt{kPanel.x / 2 - 44,
                        kPanel.y / 2 - 36};  // on the panel  // the centre of a tile's right half
constexpr TextFit kNameFit{22, 15}, kPriceFit{22, 14};
const Color kInkOnGold = Color::Rgb(0x3B2405);

// Finds the picture by its exact name among the "CardBacks" resources, and gives an empty Picture
// when none has it.
Picture CardBackPicture(const std::string& name) {
    for (const Picture& p : Svc().resources->Pictures("CardBacks"))
        if (p.Name() == name) return p;
    return {};
}

// The selection mark: a gold disc with a dark tick, or an empty ring.
Picture MarkPicture(bool selected) {
    // Each of the two pictures is drawn on first use and kept, so all tiles share the same pixels.
    static Picture made[2];
    Picture& picture = made[selected ? 0 : 1];
    if (picture) return picture;
    constexpr int kSize = 36;
    auto pixels = std::make_shared<PixelData>();
    pixels->width = pixels->height = kSize;
    pixels->rgba.assign(std::size_t(kSize * kSize * 4), 0);
    // Distance from a point to the stroke from a to b. Clamping t to 0..1 measures from the nearer
    // end when the point lies beyond the stroke, which gives the tick round ends. The two ends
    // must differ, or the division is by zero.
    auto segment = [](float px, float py, float ax, float ay, float bx, float by) {
        const float dx = bx - ax, dy = by - ay;
        const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
        return std::hypot(px - ax - t * dx, py - ay - t * dy);
    };
    const Color gold = look::kGold, ink = kInkOnGold, ring{1, 1, 1, 0.55f}, hollow{0, 0, 0, 0.35f};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples the pixel's centre, so that the shape is symmetric about the middle of the
            // square at 18.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float r = std::hypot(px - kSize / 2.f, py - kSize / 2.f);
            // Coverage of the disc with a soft edge one pixel wide: full up to a radius of 16.5
            // and gone at 17.5, which stays inside the 36-pixel square.
            const float disc = std::clamp(kSize / 2.f - 0.5f - r, 0.f, 1.f);
            Color c = selected ? gold : hollow;
            if (!selected) {
                // The ring is centred on radius 16: full within half a pixel of it and faded out
                // 1.5 pixels away, so it spans 14.5 to 17.5.
                const float edge = std::clamp(1.5f - std::fabs(r - (kSize / 2.f - 2)), 0.f, 1.f);
                c = {c.r + (ring.r - c.r) * edge, c.g + (ring.g - c.g) * edge, c.b + (ring.b - c.b) * edge,
                     c.a + (ring.a - c.a) * edge};
            } else {
                // The nearer of the two strokes decides, which joins them at (15.5, 24) without a
                // seam. The ink is solid up to 1.2 pixels from the line and gone at 2.2.
                const float tick =
                    std::min(segment(px, py, 10, 18.5f, 15.5f, 24), segment(px, py, 15.5f, 24, 26.5f, 12));
                const float on = std::clamp(2.2f - tick, 0.f, 1.f);
                c = {c.r + (ink.r - c.r) * on, c.g + (ink.g - c.g) * on, c.b + (ink.b - c.b) * on, 1};
            }
            std::uint8_t* p = &pixels->rgba[std::size_t((y * kSize + x) * 4)];
            p[0] = std::uint8_t(c.r * 255 + 0.5f);
            p[1] = std::uint8_t(c.g * 255 + 0.5f);
            p[2] = std::uint8_t(c.b * 255 + 0.5f);
            // The disc's coverage goes into alpha alone and the colour stays unmultiplied, so the
            // rim does not darken as it fades. Adding 0.5 rounds where the cast would truncate.
            p[3] = std::uint8_t(std::clamp(c.a * disc, 0.f, 1.f) * 255 + 0.5f);
        }
    picture = Picture(selected ? "theme_mark_on" : "theme_mark_off", std::move(pixels));
    return picture;
}

Node* PlainLabel(Node& parent, const std::string& name, const std::string& text, float size, Vec2 at,
                 Vec2 box, Color color) {
    Node* label = AddLabel(parent, name, text, size, at, box, color);
    label->Text().bold = true;
    label->Text().wrap = false;
    return label;
}
}  // namespace

// --- tiles

ThemeTile::ThemeTile(Theme& screen, ThemePage page_, int index_, const ThemeItem& item)
    : Node((page_ == ThemePage::Tables ? "theme_" : "cardback_") + std::to_string(index_)),
      page(page_),
      index(index_),
      price(item.price),
      screen_(screen) {
    // Both controls are built here in the same place; Start decides which one shows. The left half
    // stays empty for the derived tile's sample.
    size = kTile;
    Image().picture =
        art::Panel(kTile, 18, look::kPanelEdge, Color::Rgb(0x243042), look::kGold.WithAlpha(0.35f), 1.5f);

    AddFittedLabel(*this, "name", item.name, kNameFit, {kPartX, 42}, {188, 32}, {1, 1, 1, 1}, true);

    // Owned: "Select" with the mark; the part is its button.
    Choose = AddChild("choose");
    Choose->position = {kPartX, -30};
    Choose->size = {176, 50};
    Choose->Image().tint = look::kButton;
    Choose->Image().cornerRadius = 25;
    Choose->Button().id = "choose";
    Choose->Button().onClick = [this] {
        if (page == ThemePage::Tables)
            screen_.SelectTable(index);
        else
            screen_.SelectCard(index);
    };
    mark = Choose->AddChild("mark");
    mark->position = {-60, 0};
    mark->size = {36, 36};
    mark->Image().picture = MarkPicture(false);
    PlainLabel(*Choose, "label", "Select", 20, {18, 0}, {120, 40}, {1, 1, 1, 1});

    // Not owned: the price on the buy control, which is the part itself.
    buyobj = AddChild("buy");
    buyobj->position = {kPartX, -30};
    buyobj->size = {176, 50};
    buyobj->Image().picture =
        art::Panel({176, 50}, 25, Color::Rgb(0xF6CF62), Color::Rgb(0xC0861A), Color::Rgb(0xFFF1B8), 1.5f);
    buyobj->Button().id = "buy";
    buyobj->Button().onClick = [this] { Onbuy(); };
    Node* chip = buyobj->AddChild("chipIcon");
    chip->position = {-62, 0};
    chip->size = {32, 32};
    chip->Image().picture = art::Chip(32, look::kRed, {1, 1, 1, 1});
    pricetext = AddFittedLabel(*buyobj, "pricetext", "", kPriceFit, {16, 0}, {116, 40}, kInkOnGold, true);
    pricetext->Text().shadow = false;
}

// Shows exactly one of the two controls, according to the store. Theme calls it once all tiles are
// built and the keys of the free items are in place.
void ThemeTile::Start() {
    SetFittedText(*pricetext, FormatNumber(price), kPriceFit);
    KeyValueStore& store = *Svc().store;
    const bool owned = themes::Owned(store, page, index);
    Choose->active = owned;
    buyobj->active = !owned;
}

// Needs GS and the player's info to be present. It does not look at ownership itself: hiding the
// buy control after a purchase is what keeps an item from being paid for twice.
void ThemeTile::Onbuy() {
    GS& gs = *GS::Inst;
    PlayerDetail& me = *gs._profileInfo.myInfo;
    const bool table = page == ThemePage::Tables;
    // A refusal returns before the store or the balance is touched, so the buy control stays and
    // the player can try again later.
    if (!themes::CanBuy(me.chip, price)) {
        Choose->active = false;
        AlertUI::Show(table ? AlertKind::ThemeNoChips : AlertKind::CardNoChips);
        return;
    }
    // The key goes in before the save of the lower balance, so that one flush commits both.
    KeyValueStore& store = *Svc().store;
    store.SetInt(themes::OwnershipKey(page, index), 1);
    me.chip -= price;
    if (Dashboard::Inst)
        Dashboard::Inst->SetDashBoardData();
    else
        gs.SaveData();
    Choose->active = true;
    buyobj->active = false;
    AlertUI::Show(table ? AlertKind::ThemeBought : AlertKind::CardBought);
    // A bought item becomes the current choice at once, without a press on "Select".
    screen_.ChooseBought(page, index);
    if (auto& report = LobbyLinks::Get().updateQuest) report(QuestType::_PurchaseCoins, 1);
}

TablethemeBoxRender::TablethemeBoxRender(Theme& screen, int index_, const ThemeItem& item)
    : ThemeTile(screen, ThemePage::Tables, index_, item) {
    Node* rim = AddChild("rim");
    rim->position = {-96, 0};
    rim->size = {160, 132};
    rim->Image().picture = art::Panel({160, 132}, 16, Color::Rgb(0x8A5A2B), Color::Rgb(0x5B3A19),
                                      look::kGoldDeep.WithAlpha(0.7f), 1.5f);
    TableColor = rim->AddChild("TableColor");
    TableColor->size = {144, 116};
    TableColor->Image().picture = Svc().resources->LoadPicture("felt.png");
    // This tint is more than a sample: ChooseBought reads the chosen felt colour from it, so any
    // change to it for looks alone would reach the table too.
    TableColor->Image().tint = item.color;
}

TableCardRender::TableCardRender(Theme& screen, int index_, const ThemeItem& item)
    : ThemeTile(screen, ThemePage::CardBacks, index_, item) {
    Tablecard = AddChild("Tablecard");
    Tablecard->position = {-96, 0};
    Tablecard->size = {108, 151};
    // ChooseBought passes this very picture on as the deck's back, and ChosenCardBack later finds
    // the item again by the picture's name.
    Tablecard->Image().picture = CardBackPicture(item.picture);
}

// --- the screen

Theme* Theme::Open(Node& layer) {
    // The layer owns the new screen; the returned pointer does not.
    return layer.AddChild<Theme>();
}

Theme::Theme() : Popup("Theme", Inst, this) {
    catalogue = themes::FromSettings(*Svc().settings, true);
    // The backdrop starts clear so that the fade below has something to rise from.
    _blurBG->Image().tint.a = 0;
    _rect = AddPanel(*this, "_rect", kPanel);
    _rect->position = {kLogicalWidth, 0};  // waits off the screen's right edge
    // Kept as the place to slide back to on closing. The close button's start is reckoned from it
    // as well, so it must be set before that button is made.
    initPosRef = _rect->position;
    _rect->OpacityGroup();
    AddLabel(*_rect, "title", "Themes", look::kTitle, {0, kPanel.y / 2 - 36}, {600, 48}, look::kGold)
        ->Text()
        .bold = true;
    RoundButtonLook closeLook;
    closeLook.glyphSize = 24;
    // The close control is the screen's own child ("Theme/close"), sliding beside the panel.
    closeBtn = AddRoundButton(
        *this, "close", "✕", initPosRef + kCloseAt, 52, [this](const std::string&) { GoHome(); }, closeLook);

    tabActiveSprite[0] = art::Panel(kTab, kTab.y / 2, look::kButtonQuiet, Color::Rgb(0x2A3342));
    tabActiveSprite[1] =
        art::Panel(kTab, kTab.y / 2, Color::Rgb(0xF6CF62), Color::Rgb(0xC0861A), Color::Rgb(0xFFF1B8), 1.5f);
    const char* const tabNames[2] = {"Tables", "Card Backs"};
    for (int i = 0; i < 2; ++i) {
        Node* tab = _rect->AddChild("tab_" + std::to_string(i));
        tab->position = {(float(i) - 0.5f) * (kTab.x + 16), kPanel.y / 2 - 96};
        tab->size = kTab;
        tab->Button().id = tab->Name();
        // The index is captured by value because the handler runs long after the loop has ended.
        tab->Button().onClick = [this, i] { SelectTab(i); };
        PlainLabel(*tab, "label", tabNames[i], 20, {}, kTab, {1, 1, 1, 1});
        tabs[std::size_t(i)] = tab;
    }
    // Slot 0 holds the selected mark and slot 1 the empty ring; MarkTable and MarkCard index by
    // that order.
    CheckAndUnCheck = {MarkPicture(true), MarkPicture(false)};
    CheckAndEnCheck = CheckAndUnCheck;

    Tabletheme = _rect->AddChild("Tabletheme");
    Dacktheme = _rect->AddChild("Dacktheme");
    tableParent = Tabletheme->AddChild("tableParent");
    deckParent = Dacktheme->AddChild("deckParent");
    auto place = [](Node& tile, int i) {
        // Fills rows of three from the left. Tile 4 has column 4 % 3 - 1 = 0 and row 4 / 3 = 1, so
        // it sits at x 0, y 38 - 196 = -158.
        tile.position = {float(i % 3 - 1) * kTilePitchX, kRowTop - float(i / 3) * kRowPitch};
    };
    const Color chosenFelt = GS::Inst ? GS::Inst->TableColorForPlay : Color{};
    for (int i = 0; i < int(catalogue.tables.size()); ++i) {
        auto* tile = tableParent->AddChild<TablethemeBoxRender>(*this, i, catalogue.tables[std::size_t(i)]);
        place(*tile, i);
        // Marks are pushed in catalogue order, so a mark's index equals its tile's position.
        TabMode.push_back(tile->mark);
    }
    for (int i = 0; i < int(catalogue.cardBacks.size()); ++i) {
        auto* tile = deckParent->AddChild<TableCardRender>(*this, i, catalogue.cardBacks[std::size_t(i)]);
        place(*tile, i);
        Mode.push_back(tile->mark);
    }

    // The tiles start: item 0 of each page is owned from the start, its key stored the first time.
    KeyValueStore& store = *Svc().store;
    bool stored = false;
    for (ThemePage page : {ThemePage::Tables, ThemePage::CardBacks}) {
        const std::string key = themes::OwnershipKey(page, 0);
        if (!store.HasKey(key)) {
            store.SetInt(key, 1);
            stored = true;
        }
    }
    if (stored) store.Flush();
    // The cast holds because these two parents contain nothing but tiles. ChooseBought counts on
    // the same, since it uses the item's position as an index into the children.
    for (Node* parent : {tableParent, deckParent})
        for (const auto& child : parent->Children()) static_cast<ThemeTile*>(child.get())->Start();
    MarkTable(themes::ChosenTable(catalogue, chosenFelt));
    MarkCard(themes::ChosenCardBack(catalogue, GS::Inst ? GS::Inst->TableDeck : Picture{}));
    // ShowTab rather than SelectTab, so that opening the screen does not play the button sound.
    ShowTab(0);

    const Vec2 centre = Dashboard::Inst ? Dashboard::Inst->centerScreenRef : Vec2{};
    _rect->DOMove(centre, 0.4).SetEase(Ease::Linear);
    // Same length and easing as the panel's slide, with the same offset, so the button appears
    // fixed to a panel that is not its parent.
    closeBtn->DOMove(centre + kCloseAt, 0.4).SetEase(Ease::Linear);
    _blurBG->DOFade(look::kBackdrop.a, 0.4);
    OpenScreen([this] { GoHome(); });
}

void Theme::GoHome() {
    if (Dashboard::Inst)
        Dashboard::Inst->clickOnFooterIcon(2);  // closes this screen through the footer's rule
    else
        onCloseScreen();
}

void Theme::ShowTab(int index) {
    // The other tab is found as 1 - index, which works for 0 and 1 alone; any other value would
    // index outside the arrays.
    if (index != 0 && index != 1) return;
    Tabletheme->active = index == 0;
    Dacktheme->active = index == 1;
    tabs[std::size_t(index)]->Image().picture = tabActiveSprite[1];
    tabs[std::size_t(1 - index)]->Image().picture = tabActiveSprite[0];
    tabs[std::size_t(index)]->Child("label")->Text().color = kInkOnGold;
    tabs[std::size_t(index)]->Child("label")->Text().shadow = false;
    tabs[std::size_t(1 - index)]->Child("label")->Text().color = {1, 1, 1, 0.85f};
    tabs[std::size_t(1 - index)]->Child("label")->Text().shadow = true;
}

void Theme::SelectTab(int index) {
    PlaySound(5);
    ShowTab(index);
}

// Repaints every mark, so the former choice is cleared without being remembered. A position of -1
// matches no tile and leaves them all empty.
void Theme::MarkTable(int position) {
    for (int i = 0; i < int(TabMode.size()); ++i)
        TabMode[std::size_t(i)]->Image().picture = CheckAndUnCheck[i == position ? 0 : 1];
}

void Theme::MarkCard(int position) {
    for (int i = 0; i < int(Mode.size()); ++i)
        Mode[std::size_t(i)]->Image().picture = CheckAndEnCheck[i == position ? 0 : 1];
}

// Ownership is not checked here; the "Select" button that leads here is shown on owned tiles
// alone.
void Theme::SelectTable(int position) {
    PlaySound(5);
    ChooseBought(ThemePage::Tables, position);
}

void Theme::SelectCard(int position) {
    PlaySound(5);
    ChooseBought(ThemePage::CardBacks, position);
}

// The common end of a selection and a purchase. A position outside the page, or no GS, returns
// before any mark is changed, so the marks and the choice stay in step.
void Theme::ChooseBought(ThemePage page, int position) {
    Node* parent = page == ThemePage::Tables ? tableParent : deckParent;
    if (position < 0 || position >= int(parent->Children().size()) || !GS::Inst) return;
    Node* tile = parent->Children()[std::size_t(position)].get();
    GS& gs = *GS::Inst;
    if (page == ThemePage::Tables) {
        MarkTable(position);
        gs.TableColorForPlay = static_cast<TablethemeBoxRender*>(tile)->TableColor->Image().tint;
        // The lobby's own felt follows at once (baked once per colour), and so does what shows
        // round the scenes (the letterbox, the banner's room).
        Runtime::Get().clearColor = gs.TableColorForPlay;
        if (Dashboard* lobby = Dashboard::Inst)
            lobby->Image().picture =
                art::LobbyFelt(Svc().resources->LoadPicture("felt.png"), gs.TableColorForPlay);
    } else {
        MarkCard(position);
        gs.TableDeck = static_cast<TableCardRender*>(tile)->Tablecard->Image().picture;
    }
}

void Theme::onCloseScreen() {
    // When BeginClose refuses, nothing below runs, so the closing slide is not started over.
    if (!BeginClose()) return;
    _rect->OpacityGroup().interactable = false;  // nothing more is taken while it slides away
    // The button is not a child of the panel, so the panel's opacity group does not cover it and
    // it is switched off by itself.
    closeBtn->Button().interactable = false;
    // The opening slide may still be running; left alive, it would pull the panel towards the
    // centre while the new one pulls it out. The closing slide then starts from wherever the panel
    // is.
    _rect->KillTweens();
    closeBtn->KillTweens();
    closeBtn->DOMove(initPosRef + kCloseAt, 0.3).SetEase(Ease::Linear);
    _blurBG->KillTweens();
    _blurBG->DOFade(0, 0.3);
    // The end of the screen is tied to the panel's own slide. The button and the backdrop take the
    // same 0.3 seconds, so a longer time for either would be cut short.
    EndAfter(_rect->DOMove(initPosRef, 0.3).SetEase(Ease::Linear));
}

}  // namespace fh
