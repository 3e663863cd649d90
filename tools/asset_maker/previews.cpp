/*
 * Builds sheets for judging the drawn cards and avatars by eye, and saves them as PNG files in one
 * folder. The builders place the pictures made by CardFace, CardBack and Avatar on a plain table
 * colour, except TableMock, which lays out a game scene on TintedFelt. Draw takes the centre of a
 * picture, so the layouts add half a card or cell to each corner position. WritePreviews creates
 * the folder before the first save and carries on with the other sheets if one fails.
 */
#include <cmath>
#include <filesystem>

#include "assets.h"

namespace assets {

namespace {

const Color kTable = Color::Hex(0x0E5A36);

Canvas RoundCrop(const Canvas& picture) {
    Canvas out(picture.Width(), picture.Height());
    // The radius comes from the width alone, so the picture is expected to be square. The circle
    // stops 4 px short of the edge.
    const float r = picture.Width() / 2.f;
    out.Fill(Circle(r, r, r - 4), [&](float x, float y) { return picture.At(int(x), int(y)); });
    return out;
}

// Every face and back at full size, in the order of the deck.
Canvas CardsGrid(Fonts& fonts) {
    constexpr int kColumns = 12, kGap = 10;
    const std::vector<CardName> cards = DeckCards();
    const int count = int(cards.size()) + kCardBackCount;
    // Rounds up, so a part-filled last row still gets its space: 13 pictures give 24 / 12 = 2
    // rows.
    const int rows = (count + kColumns - 1) / kColumns;
    Canvas grid(kColumns * (kCardWidth + kGap) + kGap, rows * (kCardHeight + kGap) + kGap, kTable);
    for (int i = 0; i < count; ++i) {
        // Indices past the last face carry on into the backs, which are numbered from 0 again.
        const Canvas card = i < int(cards.size()) ? CardFace(fonts, cards[std::size_t(i)])
                                                  : CardBack(fonts, i - int(cards.size()));
        const float x = kGap + (i % kColumns) * (kCardWidth + kGap) + kCardWidth / 2.f;
        const float y = kGap + (i / kColumns) * (kCardHeight + kGap) + kCardHeight / 2.f;
        grid.Draw(card, x, y);
    }
    return grid;
}

// Hands as the table shows them: cards drawn at 90 x 126, each covering all but 35 px of the last.
Canvas HandStrips(Fonts& fonts) {
    constexpr float kScale = 0.6f, kStep = 35;
    const std::vector<CardName> cards = DeckCards();
    constexpr int kPerRow = 11;
    const int rows = (int(cards.size()) + kPerRow - 1) / kPerRow;
    // Ten steps of 35 px, one whole card of 90 and two margins of 20 make 480 px. A row takes 146
    // px: 126 of card and 20 of gap.
    Canvas sheet(int(kStep * (kPerRow - 1) + 90 + 40), rows * 146 + 20, kTable);
    for (int i = 0; i < int(cards.size()); ++i) {
        const float x = 20 + 45 + kStep * (i % kPerRow), y = 20 + 63 + 146 * (i / kPerRow);
        sheet.Draw(CardFace(fonts, cards[std::size_t(i)]).Shadow(2, 0.3f), x - 1, y + 1, 0, kScale);
        sheet.Draw(CardFace(fonts, cards[std::size_t(i)]), x, y, 0, kScale);
    }
    return sheet;
}

// The avatars in round seats with the frame, at the size a seat shows them.
Canvas AvatarsGrid(Fonts&) {
    constexpr int kColumns = 10, kCell = 140;
    const int count = int(Roster().size());
    // The division has to come before the multiplication, as it rounds up to whole rows: 11
    // avatars give 20 / 10 = 2 rows, or 280 px plus margins.
    Canvas sheet(kColumns * kCell + 20, (count + kColumns - 1) / kColumns * kCell + 20, kTable);
    for (int i = 0; i < count; ++i) {
        const float x = 10 + kCell * (i % kColumns) + kCell / 2.f,
                    y = 10 + kCell * (i / kColumns) + kCell / 2.f;
        sheet.Draw(RoundCrop(Avatar(i, count)), x, y);
    }
    return sheet;
}

// A few cards enlarged, to judge the drawing itself.
Canvas Closeups(Fonts& fonts) {
    constexpr float kZoom = 2.5f;
    const std::vector<CardName> cards = {{'S', 10}, {'K', 13}, {'L', 12}, {'F', 11}, {'J', 15}};
    const float w = kCardWidth * kZoom + 20, h = kCardHeight * kZoom + 20;
    Canvas sheet(int(w * cards.size() + 20), int(2 * h + 20), kTable);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const float x = 20 + w * i + kCardWidth * kZoom / 2, y = 20 + kCardHeight * kZoom / 2;
        sheet.Draw(CardFace(fonts, cards[i]), x, y, 0, kZoom);
        // The position in the list also picks the back shown under the face, so a longer list asks
        // for more backs.
        sheet.Draw(CardBack(fonts, int(i)), x, y + h, 0, kZoom);
    }
    return sheet;
}

Canvas AvatarCloseups() {
    const int count = int(Roster().size());
    Canvas sheet(4 * 300 + 20, 320, kTable);
    // Shows avatars 3, 8, 13 and 18, so the roster needs at least 19 entries.
    for (int i = 0; i < 4; ++i) sheet.Draw(Avatar(i * 5 + 3, count), 160 + 300 * i, 160, 0, 2.2f);
    return sheet;
}

// The felt tinted by the default table colour with a hand, a trick and seat pictures on it.
Canvas TableMock(Fonts& fonts) {
    Canvas table = TintedFelt(Color::Hex(0x0E5A36));
    Canvas big(1280, 720);
    // Doubling the 640 x 360 felt fills the canvas exactly; a new felt size needs a new scale
    // here.
    big.Draw(table, 640, 360, 0, 2);
    const std::vector<CardName> hand = {{'J', 15}, {'S', 5},  {'S', 14}, {'F', 10}, {'F', 12},
                                        {'L', 4},  {'L', 11}, {'L', 13}, {'K', 9},  {'K', 11}};
    for (std::size_t i = 0; i < hand.size(); ++i) {
        // 4.5 is the middle index of ten cards, which centres the hand on 640: from 482.5 to
        // 797.5. A hand of another size needs another middle.
        const float x = 640 - 35 * 4.5f + 35 * i, y = 640;
        big.Draw(CardFace(fonts, hand[i]).Shadow(2, 0.3f), x - 1, y + 2, 0, 0.6f);
        big.Draw(CardFace(fonts, hand[i]), x, y, 0, 0.6f);
    }
    const CardName trick[3] = {{'K', 14}, {'S', 12}, {'F', 7}};
    for (int i = 0; i < 3; ++i) {
        const float x = 560 + 80 * i, y = 330 + (i == 1 ? -30 : 0);
        // The outer cards lean 8 degrees to either side and the middle one stands straight, 30 px
        // higher. The scale makes each card 80 px wide, equal to the step between them.
        big.Draw(CardFace(fonts, trick[i]).Shadow(3, 0.3f), x - 1, y + 3, (i - 1) * 8.f, 80.f / kCardWidth);
        big.Draw(CardFace(fonts, trick[i]), x, y, (i - 1) * 8.f, 80.f / kCardWidth);
    }
    for (int i = 0; i < 4; ++i) big.Draw(CardBack(fonts, 0), 90 + 12 * i, 360, 90, 0.5f);
    const int count = int(Roster().size());
    // Left, top and right seats; the hand takes the bottom.
    const float seats[3][2] = {{200, 360}, {640, 90}, {1080, 360}};
    for (int i = 0; i < 3; ++i) {
        // Picks avatars 4, 13 and 22, so the roster needs at least 23 entries. The frame follows
        // at the same centre and scale, so it lies over the picture.
        big.Draw(RoundCrop(Avatar(i * 9 + 4, count)), seats[i][0], seats[i][1], 0, 0.75f);
        big.Draw(AvatarFrame(), seats[i][0], seats[i][1], 0, 0.75f);
    }
    return big;
}

}  // namespace

bool WritePreviews(Fonts& fonts, const std::string& folder) {
    std::filesystem::create_directories(folder);
    bool ok = Save(CardsGrid(fonts), folder + "/cards_grid.png");
    ok &= Save(HandStrips(fonts), folder + "/cards_hand.png");
    ok &= Save(AvatarsGrid(fonts), folder + "/avatars_grid.png");
    ok &= Save(Closeups(fonts), folder + "/cards_closeup.png");
    ok &= Save(AvatarCloseups(), folder + "/avatars_closeup.png");
    ok &= Save(TableMock(fonts), folder + "/table_mock.png");
    return ok;
}

}  // namespace assets
