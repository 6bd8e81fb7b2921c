// The bundle cache in the cache folder: one version a pack, and the old cache of the data folder
// moved over once.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ContentTestSupport.h"
#include "platform/io/DataFolder.h"
#include "platform/net/BundleCache.h"
#include "platform/render/ImageCodec.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

struct BundleCacheFolder : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pm-bundle-cache-" + std::to_string(::getpid()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        DataFolder::SetOverride(dir / "data");  // as --data-dir: the cache is inside it
    }
    void TearDown() override {
        DataFolder::ClearOverride();
        fs::remove_all(dir);
    }

    // A small real bundle served as a file:// URL.
    std::string BundleUrl() {
        Texture t(32, 24, TextureFormat::RGB24);
        t.Fill({10, 120, 200, 255});
        const auto png = *EncodePng(t);
        const std::string holder =
            R"({"imageCategories":[{"name":"X","sprite":"a.png","imageDataList":[{"sprite":"a.png","id":"a"}]}]})";
        test::WriteAll(dir / "served.zip", test::StoredZip({{"DataHolder.json", holder},
                                                            {"a.png", std::string(png.begin(), png.end())}}));
        return "file://" + (dir / "served.zip").string();
    }

    static std::string Fetch(const std::string& url, const std::string& name, std::uint32_t version) {
        net::BundleRequest request(url, name, net::VersionHash(version));
        request.RunHere();
        return request.error();
    }
};

TEST_F(BundleCacheFolder, StoringAVersionRemovesThePacksOlderOnes) {
    const std::string url = BundleUrl();
    ASSERT_EQ(Fetch(url, "Colour Waves", 1), "");
    ASSERT_EQ(Fetch(url, "Wood and Paint", 1), "");
    const fs::path v1 = net::CachedBundlePath("Colour Waves", net::VersionHash(1));
    EXPECT_EQ(v1, dir / "data" / "cache" / "bundles" / "Colour Waves" / net::VersionHash(1) / "bundle.zip");
    ASSERT_TRUE(fs::is_regular_file(v1));
    // A download of another run in flight, and something that is no version, stay.
    test::WriteAll(v1.parent_path().parent_path() / ".download-1-0", "partial");
    fs::create_directories(v1.parent_path().parent_path() / "notes");

    ASSERT_EQ(Fetch(url, "Colour Waves", 2), "");
    EXPECT_TRUE(fs::is_regular_file(net::CachedBundlePath("Colour Waves", net::VersionHash(2))));
    EXPECT_FALSE(fs::exists(v1.parent_path())) << "version 1 is still kept";
    EXPECT_TRUE(fs::exists(v1.parent_path().parent_path() / ".download-1-0"));
    EXPECT_TRUE(fs::exists(v1.parent_path().parent_path() / "notes"));
    EXPECT_TRUE(fs::is_regular_file(net::CachedBundlePath("Wood and Paint", net::VersionHash(1))))
        << "another pack's version went too";

    // Served from the cache, nothing is removed.
    ASSERT_EQ(Fetch(url, "Colour Waves", 2), "");
    EXPECT_TRUE(fs::is_regular_file(net::CachedBundlePath("Colour Waves", net::VersionHash(2))));
}

TEST_F(BundleCacheFolder, TheDataFoldersOldCacheMovesOverOnce) {
    const fs::path old = dir / "data" / "BundleCache" / "Colour Waves" / net::VersionHash(1) / "bundle.zip";
    fs::create_directories(old.parent_path());
    test::WriteAll(old, "bytes");
    net::MoveOldBundleCache();
    EXPECT_FALSE(fs::exists(dir / "data" / "BundleCache"));
    EXPECT_EQ(test::ReadAll(net::CachedBundlePath("Colour Waves", net::VersionHash(1))), "bytes");
    net::MoveOldBundleCache();  // nothing left to move
    EXPECT_EQ(test::ReadAll(net::CachedBundlePath("Colour Waves", net::VersionHash(1))), "bytes");

    // An old cache beside a new one (an older copy of the game ran since): the new one stays,
    // the old one goes.
    fs::create_directories(old.parent_path());
    test::WriteAll(old, "older");
    net::MoveOldBundleCache();
    EXPECT_FALSE(fs::exists(dir / "data" / "BundleCache"));
    EXPECT_EQ(test::ReadAll(net::CachedBundlePath("Colour Waves", net::VersionHash(1))), "bytes");
}

}  // namespace
}  // namespace pm
