// Deferred pictures: shipped files are sized from their header, decoded when first drawn, and give
// their pixels back once a texture holds them.
#include "platform/picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/node.h"
#include "platform/resources.h"
#include "platform/sdl/sdl_renderer.h"

namespace fh::test {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

PixelData Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    PixelData p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t(w) * std::size_t(h) * 4, 255);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
    }
    return p;
}

// A deferred picture whose maker counts its runs.
struct Counted {
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    Picture Make(int w, int h, std::optional<PixelData> result) {
        return Picture("counted", w, h, [runs = runs, result] {
            ++*runs;
            return result;
        });
    }
};

}  // namespace

TEST(DeferredPicture, IsSizedAtOnceAndMadeOnceForEveryCopy) {
    Counted counted;
    Picture picture = counted.Make(4, 3, Solid(4, 3, 255, 0, 0));
    Picture copy = picture;
    EXPECT_TRUE(picture);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 3);
    EXPECT_EQ(*counted.runs, 0);

    ASSERT_EQ(copy.Pixels()->rgba.size(), 4u * 3 * 4);
    EXPECT_EQ(picture.Pixels()->rgba[0], 255);
    EXPECT_EQ(*counted.runs, 1);
    EXPECT_TRUE(picture == copy);

    picture.ReleasePixels();
    EXPECT_TRUE(copy.Key()->rgba.empty());
    EXPECT_EQ(copy.Width(), 4);  // the size stays
    EXPECT_EQ(copy.Pixels()->rgba.size(), 4u * 3 * 4);
    EXPECT_EQ(*counted.runs, 2);
}

TEST(DeferredPicture, PixelsThatCannotBeMadeAreMissingAndNotAskedForAgain) {
    struct Case {
        const char* what;
        std::optional<PixelData> made;
    };
    for (const Case& c : {Case{"fails", std::nullopt}, Case{"another size", Solid(5, 3, 1, 2, 3)}}) {
        Counted counted;
        Picture picture = counted.Make(4, 3, c.made);
        EXPECT_TRUE(picture.Pixels()->rgba.empty()) << c.what;
        picture.ReleasePixels();
        EXPECT_TRUE(picture.Pixels()->rgba.empty()) << c.what;
        EXPECT_EQ(*counted.runs, 1) << c.what;
    }
}

// Fresh pixels are the caller's to change: a deferred picture makes them without keeping a copy,
// an immediate one hands over a copy; either way the picture's own stay as they were.
TEST(DeferredPicture, FreshPixelsAreTheCallersAndLeaveThePictureAsItWas) {
    Counted counted;
    Picture deferred = counted.Make(4, 3, Solid(4, 3, 255, 0, 0));
    std::optional<PixelData> mine = deferred.FreshPixels();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->rgba.size(), 4u * 3 * 4);
    EXPECT_TRUE(deferred.Key()->rgba.empty()) << "not made for the picture itself";
    mine->rgba[0] = 7;
    EXPECT_EQ(deferred.Pixels()->rgba[0], 255);
    EXPECT_EQ(*counted.runs, 2);

    Picture plain("plain", std::make_shared<const PixelData>(Solid(2, 2, 0, 0, 255)));
    std::optional<PixelData> copy = plain.FreshPixels();
    ASSERT_TRUE(copy);
    copy->rgba[2] = 0;
    EXPECT_EQ(plain.Pixels()->rgba[2], 255);

    EXPECT_FALSE(Counted().Make(4, 3, std::nullopt).FreshPixels());
    EXPECT_FALSE(Counted().Make(4, 3, Solid(5, 3, 1, 2, 3)).FreshPixels()) << "another size";
}

TEST(DeferredPicture, ImmediatePicturesKeepTheirPixels) {
    Picture picture("plain", std::make_shared<const PixelData>(Solid(2, 2, 0, 0, 255)));
    picture.ReleasePixels();
    EXPECT_FALSE(picture.IsDeferred());
    EXPECT_EQ(picture.Pixels()->rgba.size(), 2u * 2 * 4);
}

TEST(ResourcesPictures, AreSizedFromTheHeaderAndDecodedWhenAskedFor) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/Faces");
    auto png = EncodePng(Solid(6, 4, 0, 200, 0));
    ASSERT_TRUE(png);
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "/Faces/a.png", *png));
    // A header that promises a picture the rest of the file does not hold.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "/Faces/b.png", png->substr(0, 40)));
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "/Faces/c.png", "not a picture"));

    // A FIFO where a picture should be neither hangs the start nor counts as one.
    ASSERT_EQ(mkfifo((dir.Path() + "/Faces/pipe.png").c_str(), 0600), 0);

    Resources resources(dir.Path(), nullptr);
    const auto& faces = resources.Pictures("Faces");
    ASSERT_EQ(faces.size(), 2u);  // c has no picture header at all
    EXPECT_FALSE(resources.LoadPicture("Faces/pipe.png"));
    EXPECT_EQ(faces[0].Name(), "a");
    EXPECT_EQ(faces[0].Width(), 6);
    EXPECT_EQ(faces[0].Height(), 4);
    EXPECT_TRUE(faces[0].Key()->rgba.empty());  // nothing decoded yet
    ASSERT_EQ(faces[0].Pixels()->rgba.size(), 6u * 4 * 4);
    EXPECT_EQ(faces[0].Pixels()->rgba[1], 200);
    EXPECT_TRUE(faces[1].Pixels()->rgba.empty());  // draws as missing
}

TEST(ResourcesPictures, ADrawnPictureLivesInItsTextureOnly) {
    Counted counted;
    Picture picture = counted.Make(8, 8, Solid(8, 8, 255, 0, 0));
    auto renderer = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_NE(renderer, nullptr);
    Node root("root");
    Node* card = root.AddChild();
    card->size = {100, 100};
    card->Image().picture = picture;

    renderer->Draw(root, {0, 0, 0, 1});
    const int textures = renderer->TexturesCreated();
    EXPECT_TRUE(picture.Key()->rgba.empty());  // given back once uploaded
    for (int i = 0; i < 10; ++i) renderer->Draw(root, {0, 0, 0, 1});
    EXPECT_EQ(renderer->TexturesCreated(), textures);
    EXPECT_EQ(*counted.runs, 1);  // the texture is found without making the pixels again

    auto frame = renderer->Capture();
    ASSERT_TRUE(frame);
    const std::uint8_t* centre = &frame->rgba[(std::size_t(360) * 1280 + 640) * 4];
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 40);
}

TEST(ResourcesPictures, APictureOffTheScreenIsMadeWhenItFirstComesIntoView) {
    Counted counted;
    auto renderer = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_NE(renderer, nullptr);
    Node root("root");
    Node* panel = root.AddChild();
    panel->size = {200, 100};
    panel->position = {0, 500};  // beyond the top edge, as a panel waiting to slide in
    panel->Image().picture = counted.Make(8, 8, Solid(8, 8, 255, 0, 0));
    renderer->Draw(root, {0, 0, 0, 1});
    EXPECT_EQ(*counted.runs, 0);
    panel->position = {0, 390};  // its lower edge in view
    renderer->Draw(root, {0, 0, 0, 1});
    EXPECT_EQ(*counted.runs, 1);
}

}  // namespace fh::test
