#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/picture.h"
#include "screens/popup.h"

namespace fh {

class KeyValueStore;
class Settings;

// --- what is for sale, as plain data

// The two pages of the themes screen: table colours and card backs.
enum class ThemePage { Tables = 0, CardBacks = 1 };

struct ThemeItem {
    std::string name;
    Color color;          // a table's felt colour
    std::string picture;  // a card back's picture in assets/CardBacks
    int price = 0;
};

struct ThemeCatalogue {
    std::vector<ThemeItem> tables, cardBacks;
    const std::vector<ThemeItem>& Page(ThemePage page) const {
        return page == ThemePage::Tables ? tables : cardBacks;
    }
};

namespace themes {
constexpr int kTilesPerPage = 6;

// The table that ships in the code, used when the configured one is unusable.
ThemeCatalogue BuiltIn();
// The "themes" setting: {"tables":[{"name","color":"RRGGBBAA","price"}], "cardBacks":[{"name",
// "picture","price"}]}, one to six items a page. Anything else gives nullopt and `why`.
std::optional<ThemeCatalogue> Read(const nlohmann::json& value, std::string& why);
// The configured table, or the built-in one with a warning when `warn`.
ThemeCatalogue FromSettings(const Settings& settings, bool warn);

// "table_3", "tablecard_3": 1 = owned.
std::string OwnershipKey(ThemePage page, int index);
// Item 0 of each page is owned from the start, whatever its key holds.
bool Owned(const KeyValueStore& store, ThemePage page, int index);
// A purchase needs strictly more chips than the price.
inline bool CanBuy(double balance, int price) {
    return balance > double(price);
}

std::string ColorHex(Color c);  // "RRGGBBAA"
std::optional<Color> ParseColorHex(const std::string& text);

// The position of the current choice on each page, -1 when it is not one of the catalogue's.
int ChosenTable(const ThemeCatalogue& catalogue, Color felt);
int ChosenCardBack(const ThemeCatalogue& catalogue, const Picture& back);

// The snapshot's "theme" and "themes".
nlohmann::ordered_json ChoiceSnapshot(const ThemeCatalogue& catalogue);
nlohmann::ordered_json CatalogueSnapshot(const ThemeCatalogue& catalogue, const KeyValueStore& store);
}  // namespace themes

// --- the screen

class Theme;

// One tile of the themes screen: a preview, the name, and either the owned part (`Choose`) or the
// buy part (`buyobj`) with the price. `index` is its position on its page.
class ThemeTile : public Node {
public:
    ThemeTile(Theme& screen, ThemePage page, int index, const ThemeItem& item);

    // Shows the part that fits what the store says of the item.
    void Start();
    void Onbuy();

    ThemePage page;
    int index = 0;
    int price = 0;
    Node* pricetext = nullptr;
    Node* Choose = nullptr;
    Node* buyobj = nullptr;
    Node* mark = nullptr;  // the selection mark, in the owned part

protected:
    Theme& screen_;
};

// A table colour's tile; `TableColor` is the felt in its colour.
class TablethemeBoxRender : public ThemeTile {
public:
    TablethemeBoxRender(Theme& screen, int index, const ThemeItem& item);
    Node* TableColor = nullptr;
};

// A card back's tile; `Tablecard` is the back.
class TableCardRender : public ThemeTile {
public:
    TableCardRender(Theme& screen, int index, const ThemeItem& item);
    Node* Tablecard = nullptr;
};

// The themes screen "Theme" in the lobby's full-screen layer: two pages of six tiles, slid in from
// the right. The back key and its close control go home through the lobby's footer.
class Theme : public Popup {
public:
    static Theme* Inst;
    static Theme* Open(Node& layer);

    Theme();

    void SelectTab(int index);
    void SelectTable(int position);
    void SelectCard(int position);
    // The slide out; the lobby's footer calls it when it closes the screen.
    void onCloseScreen();
    // A purchase's tile becomes the choice, as a tap on it would, without the sound.
    void ChooseBought(ThemePage page, int position);

    std::array<Node*, 2> tabs{};
    std::array<Picture, 2> tabActiveSprite;  // [1] the shown page's tab
    Node* Tabletheme = nullptr;
    Node* Dacktheme = nullptr;
    Node* tableParent = nullptr;
    Node* deckParent = nullptr;
    std::vector<Node*> TabMode;  // the theme tiles' marks
    std::array<Picture, 2> CheckAndUnCheck;
    std::vector<Node*> Mode;  // the card-back tiles' marks
    std::array<Picture, 2> CheckAndEnCheck;
    Vec2 initPosRef;
    Node* _rect = nullptr;  // the panel that slides
    Node* closeBtn = nullptr;
    ThemeCatalogue catalogue;

private:
    void ShowTab(int index);
    void MarkTable(int position);
    void MarkCard(int position);
    void GoHome();
};

}  // namespace fh
