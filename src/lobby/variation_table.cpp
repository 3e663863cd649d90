/*
 * Draws the list of public tables as one sliding panel and turns taps into a game, an alert or
 * another screen. Open parses the configured list; the constructor takes it into `tables`, copies
 * the stakes into `boots` and builds tiles for up to ten entries. Each tile's tap carries its
 * index to OnBootAmountSelect, which looks the stake up in `boots`, so the two lists must keep the
 * same order and length. The panel's buttons report by id to OnCreateTable, which starts the slide
 * out before onCloseScreen ends the popup.
 */
#include "lobby/variation_table.h"

#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "lobby/play_on_table.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/fit_text.h"
#include "screens/popup.h"

namespace fh {

VariationTable* VariationTable::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{1140, 600};
constexpr Vec2 kTile{198, 200};

// Tables grow richer in colour as their stakes rise.
const Color kTiers[10] = {
    Color::Rgb(0x1E7A4A), Color::Rgb(0x1F6F7A), Color::Rgb(0x245F93), Color::Rgb(0x3A4FA0),
    Color::Rgb(0x8C6A12), Color::Rgb(0x6A3FA0), Color::Rgb(0x8E2F6E), Color::Rgb(0x9C2F3A),
    Color::Rgb(0x2F6E8E), Color::Rgb(0x3B3B3B),
};

// Scales the three colour channels and keeps alpha; 0.45 leaves 55 percent of each. `by` belongs
// in 0 to 1, as more would turn channels negative.
Color Darker(Color c, float by) {
    return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a};
}
}  // namespace

VariationTable::VariationTable(std::vector<TableOffer> offers)
    : Popup("VariationTable", Inst, this), tables(std::move(offers)) {
    // Reads the member, since `offers` has been moved from by now.
    for (const TableOffer& t : tables) boots.push_back(t.boot);

    // Starts clear so that the fade below has something to rise from.
    _blurBG->Image().tint.a = 0;
    _rect = AddChild("_rect");
    _rect->size = kPanel;
    _rect->Image().picture =
        art::Panel(kPanel, 28, Color::Rgb(0x223044), look::kPanel, look::kGold.WithAlpha(0.7f), 2);
    _rect->blocksInput = true;
    _rect->position = {kLogicalWidth, -8};
    // Kept for closing too: OnCreateTable slides the panel back to this spot. The slide in reuses
    // its y, so the panel moves only sideways.
    initPosRef = _rect->position;

    Node* title =
        AddLabel(*_rect, "title", "Choose your table", look::kTitle, {0, 252}, {700, 50}, look::kGold);
    title->Text().bold = true;
    AddLabel(*_rect, "hint", "Four seats · the winning side shares the pot", look::kSmall, {0, 216},
             {700, 24}, {1, 1, 1, 0.75f});
    auto click = [this](const std::string& id) { OnCreateTable(id); };
    Node* close = AddButton(*_rect, "close", "✕", {kPanel.x / 2 - 44, kPanel.y / 2 - 44}, {56, 56},
                            look::kButtonQuiet, click);
    close->Child("label")->Text().size = 26;

    Node* grid = _rect->AddChild("tables");
    // Two rows of 200 with a gap of 20 span 199 down to -221 in the panel, which fits between the
    // hint's lower edge at 204 and the top of "More stakes" at -236.
    grid->position = {0, -11};
    const int columns = 5;
    for (int i = 0; i < int(tables.size()) && i < 10; ++i) {
        int row = i / columns, col = i % columns;
        // Column 2 is the middle one, so tile 7 (row 1, column 2) lands at (0, -110). Steps are
        // 214 across and 220 down, and a short list fills from the left.
        BuildTile(*grid, i, {float(col - 2) * (kTile.x + 16), 110 - float(row) * (kTile.y + 20)});
    }

    Node* more = AddButton(*_rect, "moreStakes", "More stakes  ›", {0, -kPanel.y / 2 + 36}, {260, 56},
                           look::kButton, click);
    more->Image().picture =
        art::Panel({260, 56}, 28, Color::Rgb(0x3C9A5F), Color::Rgb(0x1F5E38), look::kGold, 2);
    more->Image().tint = {1, 1, 1, 1};

    // Slides in from the side once it starts.
    Invoke("start", 0, [this] {
        _rect->DOMove({0, initPosRef.y}, 0.4).SetEase(Ease::Linear);
        _blurBG->DOFade(look::kBackdrop.a, 0.3);
        GS::Inst->deck = 1;
        GS::Inst->numOfPlayer = 4;
    });
    OpenScreen([this] { OnCreateTable("close"); });
}

VariationTable* VariationTable::Open(Node& layer) {
    auto text = Runtime::Get().GetServices().resources->Text("lobby/tables.json");
    return layer.AddChild<VariationTable>(ParseTableList(text));
}

void VariationTable::BuildTile(Node& grid, int index, Vec2 at) {
    const TableOffer& t = tables[std::size_t(index)];
    // Read once, at building: the shade below does not follow later changes in the chips, while a
    // tap reads them again.
    const double chips = GS::Inst->_profileInfo.myInfo->chip;
    Color tier = kTiers[index % 10];
    std::string id = "boot_" + std::to_string(index);
    Node* tile = grid.AddChild(id);
    tile->position = at;
    tile->size = kTile;
    tile->Image().picture = art::Panel(kTile, 20, tier, Darker(tier, 0.45f), look::kGold.WithAlpha(0.85f), 2);
    tile->Button().id = id;
    tile->Button().onClick = [this, index] { OnBootAmountSelect(index); };

    AddFittedLabel(*tile, "name", t.name, {22, 15}, {0, 76}, {kTile.x - 16, 30}, {1, 1, 1, 1}, true);
    // A little table: rim, felt and a chip.
    Node* rim = tile->AddChild("table");
    rim->position = {0, 24};
    rim->size = {132, 64};
    rim->Image().picture = art::Panel({132, 64}, 32, Color::Rgb(0x8A5A2B), Color::Rgb(0x5B3A19));
    Node* felt = rim->AddChild("felt");
    felt->size = {118, 50};
    felt->Image().picture = art::Panel({118, 50}, 25, Color::Rgb(0x178A52), Color::Rgb(0x0E5A36));
    const char* const suits[4] = {"♠", "♥", "♣", "♦"};
    // Odd indexes pick hearts or diamonds, hence red for them.
    Node* suit = AddLabel(*felt, "suit", suits[index % 4], 24, {0, 0}, {60, 40},
                          index % 2 ? look::kRed : Color{1, 1, 1, 0.9f});
    suit->Text().bold = true;

    Node* entry = AddLabel(*tile, "entryCaption", "Entry", 14, {0, -20}, {kTile.x, 20}, {1, 1, 1, 0.75f});
    entry->Text().bold = true;
    Node* boot = tile->AddChild("boot");
    boot->position = {0, -42};
    boot->size = {kTile.x - 20, 34};
    Node* chip = boot->AddChild("chipIcon");
    chip->size = {26, 26};
    chip->Image().picture = art::Chip(26, look::kRed, {1, 1, 1, 1});
    Node* value = AddFittedLabel(*boot, "value", FormatNumber(t.boot), {26, 16}, {14, 0}, {kTile.x - 40, 34},
                                 look::kGold, true);
    // Placed last because it needs the amount's width. With a width of 80 the centre is 14 - 40 -
    // 17 = -43, leaving 4 between the 26-wide chip and the text.
    chip->position = {value->position.x - TextWidth(value->Text()) / 2 - 17, 0};  // just left of the amount
    // The 2.0 makes the product a double, so a large boot cannot overflow an int.
    AddFittedLabel(*tile, "win", "Win " + FormatNumber(2.0 * t.boot), {look::kSmall, 12}, {0, -74},
                   {kTile.x - 12, 22}, {1, 1, 1, 0.9f});

    if (t.boot == kMasterTableBoot) {
        Node* ribbon = tile->AddChild("master");
        // Over the tile's top-right corner: even its lower end stays above the table's name.
        ribbon->position = {kTile.x / 2 - 20, kTile.y / 2 + 2};
        ribbon->size = {92, 26};
        ribbon->rotation.z = -18;
        ribbon->Image().picture = art::Panel({92, 26}, 13, look::kGoldLight, look::kGoldDeep);
        Node* l = AddLabel(*ribbon, "label", "MASTER", 14, {0, 0}, {92, 26}, Color::Rgb(0x3B2405));
        l->Text().bold = true;
        l->Text().shadow = false;
    }
    // The opposite of the test in OnBootAmountSelect: chips equal to the boot are enough in both.
    // Change them together, or a shaded tile could let the player in.
    if (chips < t.boot) {
        // Still tappable: the alert tells how to get there.
        Node* shade = tile->AddChild("locked");
        shade->size = kTile;
        shade->Image().picture = art::Panel(kTile, 20, Color{0, 0, 0, 0.45f}, Color{0, 0, 0, 0.6f});
        Node* need = shade->AddChild("need");
        need->position = {0, 26};
        need->size = {150, 28};
        need->Image().picture = art::Panel({150, 28}, 14, Color{0.1f, 0.02f, 0.02f, 0.85f},
                                           Color{0.1f, 0.02f, 0.02f, 0.85f}, Color::Rgb(0xFF8A7A), 1.5f);
        AddLabel(*need, "label", "Need more chips", 14, {0, 0}, {150, 28}, Color::Rgb(0xFFC4B8))
            ->Text()
            .bold = true;
    }
}

void VariationTable::OnBootAmountSelect(int tableIndex) {
    if (tableIndex < 0 || tableIndex >= int(boots.size())) return;
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    const double b = boots[std::size_t(tableIndex)];
    if (gs._profileInfo.myInfo->chip >= b) {
        StartTableAt(b);
    } else {
        ShowChipShortageAlert(AlertKind::TableListNoChips);
    }
}

void VariationTable::OnCreateTable(const std::string& id) {
    if (id == "close") {
        // Checked before the slide, or a second call while closing would start it anew.
        if (!IsOpen() || IsClosing()) return;
        _rect->DOMove(initPosRef, 0.3).SetEase(Ease::Linear);
        onCloseScreen();
    } else if (id == "moreStakes") {
        GS::Inst->PlaySFX(0);
        // The list is not closed here; the stake screen joins it in the same layer.
        PlayOnTableScript::Open(*Parent());
    }
}

void VariationTable::onCloseScreen() {
    // When BeginClose refuses, neither the sound nor End follows. Called directly, this closes
    // without moving the panel, as the slide belongs to OnCreateTable.
    if (!BeginClose()) return;
    GS::Inst->PlaySFX(0);
    End();
}

}  // namespace fh
