// The catalogue reader: the shipped catalogue reads whole without decoding a picture, and a
// damaged or hostile catalogue is refused with the entry that is wrong.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "platform/io/DataFolder.h"
#include "saves/Catalogue.h"

namespace pm {
namespace {

// Reads the shipped catalogue from the source tree, then feeds the parser short JSON texts, each
// made by spoiling one good catalogue, and last asks for a picture that cannot be decoded. Both
// ways of reading return a result whose ok() is tested before its value is used. Decoding is put
// off until texture() is called, so a catalogue can be parsed against a folder the test does not
// create.
TEST(CatalogueTest, TheShippedCatalogueReadsWithItsPicturesLeftForLater) {
    const std::filesystem::path assets = PIECEMERE_TEST_DIR "/../data";
    auto holder = ReadCatalogueFile(assets / "catalogue.json", assets / "pictures");
    ASSERT_TRUE(holder.ok()) << holder.error();
    ASSERT_GE(holder->imageCategories.size(), 2u);
    const ImageCategory& first = *holder->imageCategories[0];
    EXPECT_EQ(first.name, "Classics");
    ASSERT_EQ(first.imageDataList.size(), 2u);
    EXPECT_EQ(first.imageDataList[0].id, "img_sunset");
    std::size_t pictures = 0;
    for (const auto& c : holder->imageCategories) {
        for (const ImageData& image : c->imageDataList) {
            ++pictures;
            ASSERT_TRUE(image.sprite);
            // This has to run before texture() is called below, because that call decodes the
            // sunset picture.
            EXPECT_FALSE(image.sprite->decoded()) << image.id << " was decoded at reading";
        }
    }
    // The count is that of the shipped data, so adding or removing a picture there means changing
    // it here.
    EXPECT_EQ(pictures, 67u);
    // Decoded on first use, once, named after its texture.
    const ImageData& sunset = first.imageDataList[0];
    auto texture = sunset.sprite->texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "sunset");
    // The same address shows that the second call returned the texture already made; the first one
    // is still held, so its address cannot have been reused.
    EXPECT_EQ(sunset.sprite->texture().get(), texture.get());
}

// The table below edits this text by exact match. "sprite": "a.jpg" stands in it twice, so an edit
// also quotes the key that follows: "inAppId" picks the category's, "locked" the picture's.
constexpr const char* kGood = R"({"imageCategories": [{"name": "A", "sprite": "a.jpg", "inAppId": "",
  "price": 0, "locked": false, "isPreview": false,
  "imageDataList": [{"id": "img_a", "texture": "a", "sprite": "a.jpg", "locked": true}]}]})";

TEST(CatalogueTest, DamagedOrHostileCataloguesAreRefusedNamingTheEntry) {
    const auto parse = [](const std::string& text) { return ParseCatalogue(text, "/pictures"); };
    auto good = parse(kGood);
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_TRUE(good->imageCategories[0]->imageDataList[0].locked);
    EXPECT_EQ(good->imageCategories[0]->imageDataList[0].sprite->file(), "/pictures/a.jpg");

    // Replaces the first match only. A pattern that kGood lacks fails the test here, so a changed
    // kGood cannot quietly turn a case into the good catalogue.
    const auto with = [](std::string from, const std::string& to) {
        std::string text = kGood;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string says;
    };
    // The second text need only occur somewhere in the error. 99999999999 is whole as written and
    // still gets the "whole number" message, so that message covers the range too.
    const std::vector<Case> cases = {
        {"", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"imageCategories": 3})", "no \"imageCategories\""},
        {R"({"imageCategories": [7]})", "category 1 is not an object"},
        {with(R"("sprite": "a.jpg", "locked")", R"("sprite": "../../etc/passwd", "locked")"),
         "not a file name in the picture folder"},
        {with(R"("sprite": "a.jpg", "inAppId")", R"("sprite": "/abs.jpg", "inAppId")"), "category \"A\""},
        {with(R"("price": 0)", R"("price": -5)"), "\"price\" is not a whole number"},
        {with(R"("price": 0)", R"("price": 1e99)"), "\"price\" is not a whole number"},
        {with(R"("price": 0)", R"("price": 99999999999)"), "\"price\" is not a whole number"},
        {with(R"("locked": false)", R"("locked": "no")"), "\"locked\" is not true or false"},
        {with(R"("id": "img_a")", R"("id": "a")"), "\"a\" is used twice"},
        {with(R"("id": "img_a")", R"("id": "x/../../y")"), "cannot name a file"},
        {with(R"("name": "A")", R"("name": ")" + std::string(500, 'n') + "\""), "\"name\" is too long"},
        {with(R"(, "locked": true)", ""), "picture 1: \"locked\" is missing"},
        {with(R"("imageDataList": [)", R"("imageDataList": {"x": [)") + "}", "not a JSON object"},
    };
    for (const Case& c : cases) {
        auto result = parse(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_NE(result.error().find(c.says), std::string::npos) << c.text << "\n→ " << result.error();
    }
    // Too many categories is refused before they are read.
    std::string many = R"({"imageCategories": [)";
    // The loop includes the limit itself, giving one category too many. The entries are empty
    // objects, so reading them first would have given a different error.
    for (std::size_t i = 0; i <= kMaxCatalogueCategories; ++i) {
        many += (i ? ",{}" : "{}");
    }
    many += "]}";
    EXPECT_NE(parse(many).error().find("more than"), std::string::npos);
}

TEST(CatalogueTest, APictureThatCannotBeDecodedGivesNoTextureOnce) {
    test::TempDir dir("catalogue");
    // The bytes open with the JPEG marker FF D8 FF but hold no image, so parsing succeeds and only
    // decoding fails.
    test::WriteBytes(dir.path / "a.jpg", {0xff, 0xd8, 0xff, 0x00, 0x01});
    auto holder = ParseCatalogue(kGood, dir.path);
    ASSERT_TRUE(holder.ok());
    PictureSource& source = *holder->imageCategories[0]->imageDataList[0].sprite;
    EXPECT_EQ(source.texture(), nullptr);
    EXPECT_EQ(source.sprite(), nullptr);
}

}  // namespace
}  // namespace pm
