// The themes screen on in-memory services: the catalogue, the price rule, the per-index keys, the
// purchase's one flush and the marks it leaves.
#include "lobby/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "e2e/game_process.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_links.h"
#include "lobby/lobby_scene.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/resources.h"
#include "platform/settings.h"

namespace fh::test {

namespace {
using nlohmann::json;

// A store that keeps what each flush made durable, to see the store as a crash after it would.
class RecordingStore final : public KeyValueStore {
public:
    // Changes only in Persist, so a value that was set but not yet flushed does not show here,
    // unlike through GetInt or HasKey.
    std::map<std::string, StoreValue> durable;
    // One full copy of the durable state for each Persist, in order. OpenThemes empties it, so in
    // a test front() is the first flush after the opening.
    std::vector<std::map<std::string, StoreValue>> afterEachFlush;

protected:
    // An entry without a value is a deleted key. Only the changed keys arrive, so they are merged
    // into the state kept so far.
    bool Persist(const std::map<std::string, std::optional<StoreValue>>& changes) override {
        for (const auto& [key, value] : changes)
            if (value)
                durable[key] = *value;
            else
                durable.erase(key);
        // The copy is taken after the whole batch is merged, so keys of one flush appear together
        // and never half applied.
        afterEachFlush.push_back(durable);
        return true;
    }
};

// Reads the balance out of the JSON text stored under "playerInfo". Without that key the result is
// -1, which matches neither balance the purchase test accepts, so a lost profile fails there
// instead of passing as a zero.
double DurableChips(const std::map<std::string, StoreValue>& state) {
    auto it = state.find("playerInfo");
    if (it == state.end()) return -1;
    return json::parse(std::get<std::string>(it->second))["myInfo"]["chip"].get<double>();
}

// The smallest catalogue the reader accepts, with every field present, so that each flaw can be
// made by replacing one value. The second colour is partly in lower case on purpose, for the check
// of ColorHex.
json Catalogue() {
    return json::parse(R"({"tables":[{"name":"Green","color":"0E5A36FF","price":0},
                                     {"name":"Blue","color":"17407aff","price":5000}],
                          "cardBacks":[{"name":"Red","picture":"back_0","price":0}]})");
}
}  // namespace

// --- the catalogue

TEST(ThemeCatalogue, ReadsAWellFormedTableAndRefusesEveryFlaw) {
    // Shared by all the reads below. It is printed only if the first, well-formed read fails.
    std::string why;
    auto read = themes::Read(Catalogue(), why);
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(read->tables.size(), 2u);
    EXPECT_EQ(read->tables[1].name, "Blue");
    // Written as "17407aff" in the catalogue: the text form comes back in upper case.
    EXPECT_EQ(themes::ColorHex(read->tables[1].color), "17407AFF");
    EXPECT_EQ(read->cardBacks[0].picture, "back_0");

    struct Case {
        const char* what;
        const char* pointer;  // the value replaced
        json value;
    };
    // Each of the seven items is valid by itself, so the refusal can come only from their number;
    // the built-in pages hold six.
    json seven = json::array();
    for (int i = 0; i < 7; ++i) seven.push_back({{"name", "x"}, {"color", "000000FF"}, {"price", 1}});
    // The price 2147483648 is one more than a 32-bit int can hold, and the name of 41 characters
    // is the shortest one tested as too long.
    const Case cases[] = {
        {"no tables", "/tables", json::array()},
        {"seven tables", "/tables", seven},
        {"a page that is not a list", "/cardBacks", json::object()},
        {"an item that is not an object", "/tables/0", 3},
        {"an empty name", "/tables/0/name", ""},
        {"a name too long", "/tables/0/name", std::string(41, 'n')},
        {"a negative price", "/tables/1/price", -1},
        {"a price past an int", "/tables/1/price", 2147483648LL},
        {"a price with a fraction", "/tables/1/price", 2.5},
        {"a price as text", "/tables/1/price", "5000"},
        {"a colour of six digits", "/tables/1/color", "17407A"},
        {"a colour that is not hex", "/tables/1/color", "17407AGG"},
        {"a back without a picture", "/cardBacks/0/picture", ""},
    };
    // Every round starts from a fresh valid catalogue and replaces one value, so a refusal belongs
    // to that flaw and not to an earlier one.
    for (const Case& c : cases) {
        json value = Catalogue();
        value[json::json_pointer(c.pointer)] = c.value;
        EXPECT_FALSE(themes::Read(value, why)) << c.what;
    }
    // The top level must be an object too, not just the pages and items inside it.
    EXPECT_FALSE(themes::Read(json::array(), why));
}

TEST(ThemeCatalogue, ABadSettingGivesTheBuiltInTable) {
    const ThemeCatalogue builtIn = themes::BuiltIn();
    ASSERT_EQ(builtIn.tables.size(), 6u);
    EXPECT_EQ(themes::ColorHex(builtIn.tables[3].color), "1C2438FF");
    EXPECT_EQ(builtIn.cardBacks[5].picture, "back_5");
    EXPECT_EQ(builtIn.cardBacks[4].price, 50000);

    // Two tables against the built-in six: the size alone tells which catalogue was used.
    Settings good(json{{"themes", Catalogue()}});
    EXPECT_EQ(themes::FromSettings(good, false).tables.size(), 2u);
    // Here the page has the wrong type and "cardBacks" is absent; the whole built-in table steps
    // in, not a mixture.
    Settings bad(json{{"themes", {{"tables", "blue"}}}});
    EXPECT_EQ(themes::FromSettings(bad, false).tables.size(), 6u);
    // No "themes" setting at all takes the same way as a bad one.
    EXPECT_EQ(themes::FromSettings(Settings{}, false).cardBacks.size(), 6u);
}

TEST(ThemeCatalogue, ThePriceNeedsStrictlyMoreChipsAndKeysArePerIndexAndPage) {
    struct Case {
        double balance;
        int price;
        bool buys;
    };
    // The comparison is strict even at nothing: a balance of 0 does not buy an item of price 0,
    // while a balance of 1 does.
    for (const Case& c : {Case{25000, 25000, false}, Case{25001, 25000, true}, Case{0, 0, false},
                          Case{1, 0, true}, Case{24999, 25000, false}})
        EXPECT_EQ(themes::CanBuy(c.balance, c.price), c.buys) << c.balance << " for " << c.price;

    EXPECT_EQ(themes::OwnershipKey(ThemePage::Tables, 3), "table_3");
    // The same index has a different key on each page, so owning table 3 says nothing about card
    // back 3.
    EXPECT_EQ(themes::OwnershipKey(ThemePage::CardBacks, 3), "tablecard_3");
    MemoryStore store;
    store.SetInt("table_3", 1);
    store.SetString("table_4", "1");  // another type reads as absent
    // The key exists but holds 0: ownership goes by the value, not by the presence of the key.
    store.SetInt("tablecard_2", 0);
    EXPECT_TRUE(themes::Owned(store, ThemePage::Tables, 3));
    EXPECT_FALSE(themes::Owned(store, ThemePage::CardBacks, 3));
    EXPECT_FALSE(themes::Owned(store, ThemePage::Tables, 4));
    EXPECT_FALSE(themes::Owned(store, ThemePage::CardBacks, 2));
    EXPECT_TRUE(themes::Owned(store, ThemePage::CardBacks, 0));  // owned from the start
}

// --- the screen

class ThemeScreenTest : public RuntimeTest {
protected:
    // The order matters: the files are written before Resources is made on their folder, and the
    // services are in place before GS and the scene are created and begin to use them.
    ThemeScreenTest() : settings(json{{"app_version", "1.0"}, {"initial_timer", 60}}) {
        // Replaces the fixture's own store, so all saves of GS, the lobby and the screen pass
        // through the recorder.
        services.store = &recording;
        std::ofstream(assets.Path() + "/roster.json") << R"([{"id":1,"chip":20000},{"id":2,"chip":40000},
                                                            {"id":3,"chip":60000},{"id":4,"chip":70000}])";
        // Small backs of their own colours: only their names matter here.
        std::filesystem::create_directories(assets.Path() + "/CardBacks");
        for (int i = 0; i < 6; ++i) {
            PixelData back;
            back.width = back.height = 2;
            // Two by two pixels of four bytes are 16 bytes. The largest fill is 40 * 5 = 200,
            // which still fits a byte.
            back.rgba.assign(16, std::uint8_t(40 * i));
            // The stream is a temporary, so the file is closed and complete at the end of this
            // statement.
            std::ofstream(assets.Path() + "/CardBacks/back_" + std::to_string(i) + ".png", std::ios::binary)
                << *EncodePng(back);
        }
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(assets.Path(), &audio);
        services.resources = resources.get();
        services.settings = &settings;
        LobbyLinks::Get().Clear();
        // Keeps the quest reports in a list instead of passing them on. The lambda holds this
        // fixture's address, so the destructor has to clear the links.
        LobbyLinks::Get().updateQuest = [this](QuestType type, int value) {
            reports.push_back({int(type), value});
        };
        // The themes screen as the lobby reaches it: how to open it, whether it is open, and how
        // to close it. The close does nothing when no screen is there.
        LobbyLinks::Get().screens["themes"] = {[](Node& layer) { Theme::Open(layer); },
                                               [] { return Theme::Inst != nullptr; },
                                               [] {
                                                   if (Theme::Inst) Theme::Inst->onCloseScreen();
                                               }};
        runtime->RegisterScene("Dashboard", BuildDashboardScene);
        runtime->Persistent().AddChild<GS>();
        gs = GS::Inst;
        // Sound is on so that the tests can count the choice effect; with it off, a count of zero
        // would prove little.
        gs->isSound = true;
        runtime->LoadScene("Dashboard");
        runtime->Step(0);
        runtime->Step(1.0 / 60);  // the lobby's own saves after its first frame
    }
    // The body runs before the members are destroyed, so GS leaves the tree while the store,
    // settings and resources it was given still exist. The links go first because they capture
    // this fixture.
    ~ThemeScreenTest() override {
        LobbyLinks::Get().Clear();
        if (GS::Inst) GS::Inst->Detach();
    }

    // Opens the screen through the footer, waits for it, then forgets the sounds and flushes of
    // the opening, so that a test sees only its own. The quest reports, the stored keys and
    // FlushCount are not reset.
    Theme& OpenThemes() {
        Dashboard::Inst->clickOnFooterIcon(5);
        Advance(0.5);
        runtime->Events().Clear();
        recording.afterEachFlush.clear();
        EXPECT_NE(Theme::Inst, nullptr);
        return *Theme::Inst;
    }
    // The position among the parent's children is the item's index, and each child there must be a
    // ThemeTile, as the cast does not check. The screen must be open.
    ThemeTile& Tile(ThemePage page, int index) {
        Node* parent = page == ThemePage::Tables ? Theme::Inst->tableParent : Theme::Inst->deckParent;
        return *static_cast<ThemeTile*>(parent->Children()[std::size_t(index)].get());
    }
    // Finds the tile whose mark shows the selected picture, CheckAndUnCheck[0]. The result is -1
    // when none does; a second mark is reported as a failure and the last one is returned.
    int Marked(const std::vector<Node*>& marks) const {
        int found = -1;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i]->Image().picture == Theme::Inst->CheckAndUnCheck[0]) {
                EXPECT_EQ(found, -1) << "two marks";
                found = int(i);
            }
        return found;
    }
    // Counts since the events were last cleared, which OpenThemes does at its end.
    int Sounds(const std::string& name) const {
        const auto& s = runtime->Events().sounds;
        return int(std::count(s.begin(), s.end(), name));
    }
    // A reference into the live profile: assigning to it changes the balance in memory and flushes
    // nothing.
    double& Chips() { return gs->_profileInfo.myInfo->chip; }

    RecordingStore recording;
    TempDir assets, data;
    Settings settings;
    std::unique_ptr<Resources> resources;
    GS* gs = nullptr;
    std::vector<std::pair<int, int>> reports;
};

TEST_F(ThemeScreenTest, APurchaseCommitsTheLowerBalanceAndTheItemInOneFlush) {
    Theme& screen = OpenThemes();
    ASSERT_EQ(Chips(), 50000);
    Tile(ThemePage::Tables, 3).Onbuy();
    EXPECT_EQ(Chips(), 25000);
    ASSERT_FALSE(recording.afterEachFlush.empty());
    // A crash after any flush finds the old balance without the theme, or both new.
    bool committed = false;
    for (const auto& state : recording.afterEachFlush) {
        const bool owned = state.count("table_3") != 0;
        const double chips = DurableChips(state);
        // Every snapshot must be wholly before or wholly after the purchase. 25000 chips without
        // the theme, or 50000 with it, would be a purchase split over two flushes.
        EXPECT_TRUE((chips == 50000 && !owned) || (chips == 25000 && owned)) << chips << " " << owned;
        // Without this the loop would also pass if each snapshot still showed the old state.
        committed |= owned;
    }
    EXPECT_TRUE(committed);
    EXPECT_EQ(recording.afterEachFlush.front().count("table_3"), 1u);  // the first flush already holds it
    EXPECT_EQ(recording.GetInt("table_3"), 1);
    EXPECT_FALSE(recording.HasKey("tablecard_3"));
    // Exactly one report, as the pair of the quest type's number and the value 1.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{10, 1}}));
    EXPECT_TRUE(screen.TabMode[3]->Parent()->active);
    EXPECT_FALSE(Tile(ThemePage::Tables, 3).buyobj->active);
    ASSERT_FALSE(AlertUI::OpenAlerts().empty());
    EXPECT_EQ(AlertUI::OpenAlerts().back()->msg->Text().text, "Theme purchase successfully.");
}

TEST_F(ThemeScreenTest, APurchaseMovesTheMarkToTheBoughtTileWithoutTheChoiceSound) {
    Theme& screen = OpenThemes();
    EXPECT_EQ(Marked(screen.TabMode), 0);
    EXPECT_EQ(Marked(screen.Mode), 0);
    // Each page has its own list of marks: TabMode for the tables and Mode for the card backs.
    // Both purchases are paid from the one starting balance.
    for (ThemePage page : {ThemePage::Tables, ThemePage::CardBacks}) {
        Tile(page, 2).Onbuy();
        EXPECT_EQ(Marked(page == ThemePage::Tables ? screen.TabMode : screen.Mode), 2);
    }
    EXPECT_EQ(themes::ColorHex(gs->TableColorForPlay), "6B1E2EFF");
    EXPECT_EQ(gs->TableDeck.Name(), "back_2");
    // Two purchases moved two marks and the choice effect was still not played.
    EXPECT_EQ(Sounds("sfx_5"), 0);

    // Choosing an owned tile is the sound, the mark and the choice.
    screen.SelectTable(0);
    EXPECT_EQ(Marked(screen.TabMode), 0);
    EXPECT_EQ(Marked(screen.Mode), 2);  // the other page keeps its own
    EXPECT_EQ(themes::ColorHex(gs->TableColorForPlay), "0E5A36FF");
    EXPECT_EQ(Sounds("sfx_5"), 1);
}

TEST_F(ThemeScreenTest, ABalanceAtThePriceIsRefusedAndOneChipMoreBuys) {
    OpenThemes();
    // Set to exactly the price of card back 3, the largest balance that must still be refused.
    Chips() = 25000;
    Tile(ThemePage::CardBacks, 3).Onbuy();
    EXPECT_EQ(Chips(), 25000);
    // A refusal writes nothing at all, not even the unchanged balance.
    EXPECT_TRUE(recording.afterEachFlush.empty());
    EXPECT_FALSE(recording.HasKey("tablecard_3"));
    EXPECT_TRUE(Tile(ThemePage::CardBacks, 3).buyobj->active);
    EXPECT_FALSE(Tile(ThemePage::CardBacks, 3).Choose->active);
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(AlertUI::OpenAlerts().size(), 1u);
    EXPECT_EQ(AlertUI::OpenAlerts().back()->msg->Text().text,
              "You do not have enough coins to purchase a card.");

    // One chip above the price: 25001 - 25000 leaves 1.
    Chips() = 25001;
    Tile(ThemePage::CardBacks, 3).Onbuy();
    EXPECT_EQ(Chips(), 1);
    EXPECT_EQ(recording.GetInt("tablecard_3"), 1);
    EXPECT_FALSE(recording.HasKey("table_3"));
}

TEST_F(ThemeScreenTest, TheFirstOpeningStoresItemZeroOfEachPageOnceAndTabsSwitchPages) {
    EXPECT_FALSE(recording.HasKey("table_0"));
    const int flushes = recording.FlushCount();
    Theme& screen = OpenThemes();
    // FlushCount runs on through OpenThemes, so this counts the opening itself: both keys of item
    // zero go out in a single flush.
    EXPECT_EQ(recording.FlushCount(), flushes + 1);
    EXPECT_EQ(recording.durable.at("table_0"), StoreValue(1));
    EXPECT_EQ(recording.durable.at("tablecard_0"), StoreValue(1));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Tile(ThemePage::Tables, i).Choose->active, i == 0) << i;
        EXPECT_EQ(Tile(ThemePage::Tables, i).buyobj->active, i != 0) << i;
    }
    EXPECT_EQ(Tile(ThemePage::Tables, 5).pricetext->Text().text, "100,000");

    EXPECT_TRUE(screen.Tabletheme->active);
    EXPECT_FALSE(screen.Dacktheme->active);
    // The picture at 1 is that of the open tab, the one at 0 that of a closed tab.
    EXPECT_EQ(screen.tabs[0]->Image().picture, screen.tabActiveSprite[1]);
    screen.SelectTab(1);
    EXPECT_FALSE(screen.Tabletheme->active);
    EXPECT_TRUE(screen.Dacktheme->active);
    EXPECT_EQ(screen.tabs[1]->Image().picture, screen.tabActiveSprite[1]);
    EXPECT_EQ(screen.tabs[0]->Image().picture, screen.tabActiveSprite[0]);
    screen.SelectTab(7);  // nothing more than the sound
    EXPECT_TRUE(screen.Dacktheme->active);
    // One for the switch to tab 1 and one for the index 7 that has no page; the sounds of the
    // opening were cleared.
    EXPECT_EQ(Sounds("sfx_5"), 2);

    // Closed and opened again, nothing more is stored.
    Dashboard::Inst->clickOnFooterIcon(2);
    // Another footer icon closes the themes screen; Inst is null once the half second has passed.
    Advance(0.5);
    EXPECT_EQ(Theme::Inst, nullptr);
    // Taken after the close, so that only the second opening is measured.
    const int before = recording.FlushCount();
    Dashboard::Inst->clickOnFooterIcon(5);
    Advance(0.5);
    EXPECT_EQ(recording.FlushCount(), before);
}

}  // namespace fh::test
