// The bundle reader and the pack catalogue: what a hostile archive may not do, and what the
// shipped packs hold.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/PackCatalogue.h"
#include "platform/net/BundleCache.h"
#include "platform/net/BundleReader.h"
#include "platform/render/ImageCodec.h"

namespace pm {
namespace {

// A one-colour PNG held in a string, because StoredZip takes entry contents as strings. Building
// the string from the iterator pair keeps the full length even where the encoded data holds zero
// bytes; going through a C string would cut it there.
std::string Png(int w, int h) {
    Texture t(w, h, TextureFormat::RGB24);
    t.Fill({200, 100, 50, 255});
    auto bytes = *EncodePng(t);
    return std::string(bytes.begin(), bytes.end());
}

std::string Jpeg(int w, int h) {
    Texture t(w, h, TextureFormat::RGB24);
    t.Fill({20, 140, 90, 255});
    auto bytes = *EncodeJpeg(t);
    return std::string(bytes.begin(), bytes.end());
}

// The catalogue names cover.png as the category's sprite and a.jpg as its single picture. Several
// archives below pack it without a.jpg, which is no matter to ReadBundle: whether the named
// pictures exist is checked by ReadPackCatalogue.
const std::string kHolder =
    R"({"imageCategories":[{"name":"X","sprite":"cover.png","isPreview":true,"imageDataList":[{"sprite":"a.jpg","id":"pic_a"}]}]})";

// The span is a view into zip, not a copy, so zip must live until ReadBundle returns. A temporary
// in the caller's expression does. Without a second argument the default limits apply.
nrbf::Result<net::Bundle> Read(const std::string& zip, const net::BundleLimits& limits = {}) {
    return net::ReadBundle(std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()), limits);
}

TEST(BundleReader, ReadsPicturesAndTheirHeaderSizes) {
    const auto bundle = Read(
        test::StoredZip({{"DataHolder.json", kHolder}, {"cover.png", Png(40, 30)}, {"a.jpg", Jpeg(64, 48)}}));
    ASSERT_TRUE(bundle) << bundle.error();
    ASSERT_EQ(bundle->pictures.size(), 2u);
    // Pictures are keyed by full file name, while the texture's own name drops the extension:
    // "a.jpg" gives "a".
    EXPECT_EQ(bundle->pictures.at("a.jpg")->width(), 64);
    EXPECT_EQ(bundle->pictures.at("a.jpg")->name, "a");
    EXPECT_EQ(bundle->pictures.at("cover.png")->height(), 30);
    const auto categories = ReadPackCatalogue(*bundle);
    ASSERT_TRUE(categories) << categories.error();
    ASSERT_EQ(categories->size(), 1u);
    EXPECT_TRUE((*categories)[0]->isPreview);
    EXPECT_EQ((*categories)[0]->imageDataList.at(0).id, "pic_a");
    // The catalogue's sprite name has been resolved to the picture itself. The width tells the two
    // apart: 64 is a.jpg, where a mix-up with the cover would give 40.
    EXPECT_EQ((*categories)[0]->imageDataList.at(0).sprite->texture()->width(), 64);
}

TEST(BundleReader, RefusesEveryBrokenRule) {
    // Limits low enough for small fixtures to break them: four entries against 3, a 300 x 2
    // picture against 256, and a JPEG with 5000 bytes added against 4000.
    net::BundleLimits small;
    small.maxEntries = 3;
    small.maxEntryBytes = 4000;
    small.maxPictureSide = 256;
    const std::string holder = kHolder;
    const struct {
        const char* what;
        // Pairs in a vector rather than a map, so that a case can hold the same entry name twice.
        std::vector<std::pair<std::string, std::string>> entries;
        const char* expect;
    } cases[] = {
        {"a path leaving the bundle",
         {{"DataHolder.json", holder}, {"../cover.png", Png(4, 4)}},
         "not a plain file name"},
        {"an absolute path",
         {{"DataHolder.json", holder}, {"/tmp/cover.png", Png(4, 4)}},
         "not a plain file name"},
        {"a folder", {{"DataHolder.json", holder}, {"pics/cover.png", Png(4, 4)}}, "not a plain file name"},
        {"a backslash path",
         {{"DataHolder.json", holder}, {"..\\cover.png", Png(4, 4)}},
         "not a plain file name"},
        {"a hidden file", {{"DataHolder.json", holder}, {".cover.png", Png(4, 4)}}, "not a plain file name"},
        {"a program",
         {{"DataHolder.json", holder}, {"run.sh", "#!/bin/sh\n"}},
         "neither DataHolder.json nor a picture"},
        {"a name twice", {{"DataHolder.json", holder}, {"a.png", Png(4, 4)}, {"a.png", Png(4, 4)}}, ""},
        {"too many entries",
         {{"DataHolder.json", holder}, {"a.png", Png(4, 4)}, {"b.png", Png(4, 4)}, {"c.png", Png(4, 4)}},
         "more than 3"},
        {"an oversized picture",
         {{"DataHolder.json", holder}, {"big.png", Png(300, 2)}},
         "more than 256 on a side"},
        {"an oversized entry",
         {{"DataHolder.json", holder}, {"noise.jpg", Jpeg(200, 200) + std::string(5000, 'x')}},
         "more than 4000"},
        {"a picture that is no picture",
         {{"DataHolder.json", holder}, {"a.png", "not a png at all"}},
         "no readable"},
        {"no catalogue", {{"a.png", Png(4, 4)}}, "no DataHolder.json"},
    };
    for (const auto& c : cases) {
        const auto bundle = Read(test::StoredZip(c.entries), small);
        // Stops the test at the first archive that is wrongly accepted, since error() below needs
        // a failed result. Later cases then do not run.
        ASSERT_FALSE(bundle) << c.what;
        // Part of the message is compared as well, so a case that is refused for some other reason
        // than its own shows up. The 300 x 2 picture, for instance, has to fail on its side
        // length.
        EXPECT_NE(bundle.error().find(c.expect), std::string::npos) << c.what << ": " << bundle.error();
    }
    // The four bytes that open a zip entry with no complete header after them. The default limits
    // apply here, so the refusal comes from the damage and not from the small limits above.
    EXPECT_FALSE(Read("PK\x03\x04 truncated"));
}

TEST(BundleReader, TheCatalogueRefusesWhatWouldHarmTheGame) {
    // Both pictures are packed every time, so the archive itself reads well and a refusal can be
    // put down to the JSON. Coins.png in particular is present, which means the case using it
    // fails on the name and not on a missing picture.
    const auto withHolder = [](const std::string& json) {
        return Read(
            test::StoredZip({{"DataHolder.json", json}, {"cover.png", Png(8, 8)}, {"Coins.png", Png(8, 8)}}));
    };
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"a picture the bundle lacks", R"({"imageCategories":[{"sprite":"gone.png"}]})"},
        {"a picture named after the coin balance", R"({"imageCategories":[{"sprite":"Coins.png"}]})"},
        {"an unlock key of the game's", R"({"imageCategories":[{"sprite":"cover.png","inAppId":"Hints"}]})"},
        {"a picture id of the game's",
         R"({"imageCategories":[{"sprite":"cover.png","imageDataList":[{"sprite":"cover.png","id":"Coins"}]}]})"},
        {"a picture without id",
         R"({"imageCategories":[{"sprite":"cover.png","imageDataList":[{"sprite":"cover.png"}]}]})"},
        {"a wrong type", R"({"imageCategories":[{"sprite":"cover.png","price":"cheap"}]})"},
        {"no categories", R"({"imageCategories":[]})"},
        {"not JSON", "{"},
    };
    for (const auto& c : cases) {
        const auto bundle = withHolder(c.json);
        // The reader has to accept even the archive whose DataHolder.json is just "{". It does not
        // judge the catalogue text; that is left to ReadPackCatalogue on the next line.
        ASSERT_TRUE(bundle) << bundle.error();
        EXPECT_FALSE(ReadPackCatalogue(*bundle)) << c.what;
    }
    // Keys match without regard to case.
    const auto bundle = withHolder(R"({"ImageCategories":[{"SPRITE":"cover.png","IsPreview":true}]})");
    const auto categories = ReadPackCatalogue(*bundle);
    ASSERT_TRUE(categories) << categories.error();
    EXPECT_TRUE((*categories)[0]->isPreview);
}

TEST(BundleReader, TheShippedPacksReadWhole) {
    for (const char* id : {"ColourWaves", "WoodAndPaint"}) {
        const std::filesystem::path folder =
            std::filesystem::path(PIECEMERE_TEST_DIR) / ".." / "data" / "packs" / "storage" / "packs" / id;
        // Read with the default limits, so a shipped pack that outgrows them fails here too.
        const auto preview = Read(test::ReadAll(folder / "preview.zip"));
        const auto full = Read(test::ReadAll(folder / "full.zip"));
        ASSERT_TRUE(preview && full) << id;
        const auto previewCategories = ReadPackCatalogue(*preview);
        const auto fullCategories = ReadPackCatalogue(*full);
        ASSERT_TRUE(previewCategories && fullCategories) << id;
        // Index 0 exists once the catalogue has been read, because an empty category list is
        // refused.
        EXPECT_TRUE((*previewCategories)[0]->isPreview);
        EXPECT_FALSE((*fullCategories)[0]->isPreview);
        EXPECT_EQ((*fullCategories)[0]->imageDataList.size(), 3u);
        for (const auto& picture : (*fullCategories)[0]->imageDataList) {
            const auto texture = picture.sprite->texture();
            // The longer side counts, so portrait and landscape pictures fall under the same bound
            // of 1024.
            EXPECT_LE(std::max(texture->width(), texture->height()), 1024) << picture.id;
        }
    }
}

TEST(PackList, ReadsKeysWithoutCaseAndRefusesWrongTypes) {
    // 4294967295 is the largest unsigned 32-bit value and must come through whole; one more is in
    // the refused list below. The empty object is a valid entry and keeps the defaults.
    const auto packs = ParsePackList(
        R"([{"id":"A","productid":"p","ISBOUGHT":true,"coinPrice":30,"PreviewImageLocation":"a/p.zip","Version":4294967295},{}])");
    ASSERT_TRUE(packs) << packs.error();
    ASSERT_EQ(packs->size(), 2u);
    EXPECT_EQ((*packs)[0].ID, "A");
    EXPECT_TRUE((*packs)[0].IsBought);
    EXPECT_EQ((*packs)[0].Version, 4294967295u);
    EXPECT_EQ((*packs)[1].ID, "") << "a missing key leaves the default";
    // An object where the array belongs, a number as ID, versions on either side of the 32-bit
    // range, a string for a flag, an element that is no object, and text that ends too early. One
    // bad entry refuses the whole list.
    for (const char* bad : {R"({"ID":"A"})", R"([{"ID":7}])", R"([{"Version":-1}])",
                            R"([{"Version":4294967296}])", R"([{"IsBought":"yes"}])", R"([1])", "[", ""}) {
        EXPECT_FALSE(ParsePackList(bad)) << bad;
    }
    const std::vector<FullDownloadPack> records = {{"A", "http://x/a.zip"}, {"B", "file:///b.zip"}};
    const std::string text = FullDownloadsJson(records);
    // The text is compared exactly: ID before uri, no spaces, and slashes left unescaped. The
    // content server test expects the same form on disk.
    EXPECT_EQ(text, R"([{"ID":"A","uri":"http://x/a.zip"},{"ID":"B","uri":"file:///b.zip"}])");
    const auto back = ParseFullDownloads(text);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[1].uri, "file:///b.zip");
    // Refused are parent and "." steps, a leading slash, an empty segment between two slashes, a
    // query and a space. The accepted path below shows that a hyphen, an underscore and both
    // letter cases are fine.
    for (const char* path :
         {"../x.zip", "/etc/passwd", "a//b.zip", "a/./b.zip", "a/b.zip?x=1", "", "a b.zip"}) {
        EXPECT_FALSE(IsSafeStoragePath(path)) << path;
    }
    EXPECT_TRUE(IsSafeStoragePath("packs/A-1/full_v2.zip"));
    // A cache name has to be one plain folder name: no separator, no leading dot, no tab and no
    // space at either end.
    for (const char* name : {"..", "../a", "a/b", "", ".hidden", " a", "a ", "a\tb"}) {
        EXPECT_FALSE(net::IsSafeCacheName(name)) << name;
    }
}

TEST(PackCatalogueMerge, AFullPackBecomesOneCategoryNamedByThePack) {
    ImagePackBundleClass pack;
    pack.ID = "Pack";
    pack.IsBought = true;
    pack.ProductID = "pack_unlock";
    pack.coinPrice = 25;
    // "theirs" stands for a key that came with the bundle, so the checks can tell it from the
    // pack's own "pack_unlock". The sprites are null because the ids are enough to follow the
    // pictures through a merge.
    const auto category = [](const std::string& name, std::vector<std::string> ids) {
        auto c = std::make_shared<ImageCategory>();
        c->name = name;
        c->inAppId = "theirs";
        for (auto& id : ids) {
            c->imageDataList.push_back({nullptr, false, id});
        }
        return c;
    };
    DataHolder catalogue;
    catalogue.imageCategories.push_back(category("Built-in", {"b"}));
    // Three categories with 1, 2 and 2 - 1 = 1 pictures go in and one category with 4 comes out.
    // The built-in category stays at index 0 and the merged one is appended after it.
    MergeFullPackCategories(
        catalogue, {category("one", {"1"}), category("two", {"2", "3"}), category("three", {"4"})}, pack);
    ASSERT_EQ(catalogue.imageCategories.size(), 2u);
    const ImageCategory& merged = *catalogue.imageCategories[1];
    EXPECT_EQ(merged.name, "Pack");
    // IsBought on the pack gives a locked category: true takes the unlock key and price from
    // ProductID and coinPrice, false leaves it unlocked, as the second half shows.
    EXPECT_TRUE(merged.locked);
    EXPECT_EQ(merged.inAppId, "pack_unlock");
    EXPECT_EQ(merged.price, 25);
    ASSERT_EQ(merged.imageDataList.size(), 4u);
    // The order is kept across the categories, so index 3 is the picture of the third one.
    EXPECT_EQ(merged.imageDataList[3].id, "4");
    // A preview present: it keeps its pictures, the full pack's follow; a free pack keeps the
    // bundle's unlock key.
    pack.IsBought = false;
    DataHolder withPreview;
    // The preview has to be appended before the merge, which then fills that category instead of
    // adding another. Its one picture stays first and two follow, which makes three.
    AppendPreviewCategories(withPreview, {category("preview", {"p"})}, pack);
    MergeFullPackCategories(withPreview, {category("full", {"1", "2"})}, pack);
    ASSERT_EQ(withPreview.imageCategories.size(), 1u);
    EXPECT_EQ(withPreview.imageCategories[0]->inAppId, "theirs");
    EXPECT_FALSE(withPreview.imageCategories[0]->locked);
    ASSERT_EQ(withPreview.imageCategories[0]->imageDataList.size(), 3u);
    EXPECT_EQ(withPreview.imageCategories[0]->imageDataList[0].id, "p");
}

TEST(BundleCache, TheVersionHashIsStableAndDiffersByVersion) {
    // A cached bundle is looked up again by this value on a later start, so one version must give
    // one hash. A different hash for a new version leads past the old copy to a fresh transfer.
    EXPECT_EQ(net::VersionHash(1), net::VersionHash(1));
    EXPECT_NE(net::VersionHash(1), net::VersionHash(2));
    EXPECT_EQ(net::VersionHash(7).size(), 32u);
}

}  // namespace
}  // namespace pm
