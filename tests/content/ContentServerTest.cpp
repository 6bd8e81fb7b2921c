// The content service end to end against a real nginx on loopback: sign-in, the pack list and
// its cached copies, preview and full pack loads through the bundle cache, the download screen
// with its progress and cancel, offline starts, new versions, HTTPS with a test certificate, a
// silent server and refused bundles.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../localization/LocalizationFixture.h"
#include "ContentTestSupport.h"
#include "content/DownloadLoadingScreen.h"
#include "content/FirebaseManager.h"
#include "data/ContentServices.h"
#include "localization/Notices.h"
#include "platform/core/GameObject.h"
#include "platform/net/BundleCache.h"
#include "platform/net/Http.h"
#include "platform/net/ZipWriter.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// nginx applies the rate per connection, so a pack transfer lasts long enough for a test to see
// the bar part way, cancel it, or have it count as stalled.
test::NginxServer::Options Throttled(const char* rate) {
    test::NginxServer::Options options;
    options.rateLimit = rate;
    return options;
}

// A test normally calls Serve, then Boot, then runs frames through WaitFor until the expected
// state shows. Serve comes first because it gives FirebaseManager the address to use. `tree` is
// what nginx serves, while `dir / "data"` holds what the app saves. `data` and `screen` point into
// the current world and are set again by each Boot.
struct ContentServerTest : LocalizationFixture {
    fs::path tree;
    std::unique_ptr<test::NginxServer> server;
    PersistantData* data = nullptr;
    DownloadLoadingScreen* screen = nullptr;
    // The longest single frame WaitFor has measured so far. It carries over from one wait to the
    // next, so a test that judges frame times sets it back to 0 first.
    double longestFrameSec = 0.0;

    void SetUp() override {
        LocalizationFixture::SetUp();
        tree = dir / "tree";
        // The packs are copied, so a test can overwrite or delete served files without touching
        // the repository's data.
        fs::copy(fs::path(PIECEMERE_TEST_DIR) / ".." / "data" / "packs", tree, fs::copy_options::recursive);
        // Two seconds for connecting and for stalling let a dead or silent server turn into an
        // error well inside WaitFor's default of 15 seconds.
        net::HttpOptions options;
        options.connectTimeoutSec = 2;
        options.stallSec = 2;
        net::SetDefaultOptions(options);
        // The pack list is static and outlives a world, so a list from an earlier test in this
        // process would otherwise pass for a fresh answer.
        FirebaseData::Reset();
    }
    void TearDown() override {
        // The app's log is printed just for failed tests, and before the world is taken down, so
        // the output ends with what led to the failure.
        if (HasFailure()) {
            for (const auto& line : logLines) {
                std::fprintf(stderr, "log: %s\n", line.c_str());
            }
        }
        // The world goes first, so its components are gone before the server stops and before the
        // settings they ran under change. The base URL, the extra CA file and the HTTP options are
        // process-wide, and the next test would inherit them if they were not put back.
        world.reset();
        server.reset();
        FirebaseManager::SetBaseUrl("");
        net::SetExtraCaFile("");
        net::SetDefaultOptions({});
        FirebaseData::Reset();
        LocalizationFixture::TearDown();
    }

    void Serve(test::NginxServer::Options options = {}) {
        // Each call uses a fresh folder (nginx0, nginx1 and so on), so a new server starts with an
        // empty access log and CountRequests counts from zero. The assignment destroys the
        // previous server, which stops it, before Start runs below. That is why a fixed port can
        // be taken over from the old server.
        server =
            std::make_unique<test::NginxServer>(tree, dir / ("nginx" + std::to_string(servers++)), options);
        // `servers` has already been raised, so `servers - 1` names the folder just used, and a
        // failed start prints nginx's own error log.
        ASSERT_TRUE(server->Start()) << test::ReadAll(dir / ("nginx" + std::to_string(servers - 1)) /
                                                      "error.log");
        FirebaseManager::SetBaseUrl(server->Url());
    }

    void Boot() {
        // Clearing the static list makes a second Boot in one process behave like a new launch,
        // which has to get its list from the server or from the saved copy.
        FirebaseData::Reset();
        Start([this] {
            GameObject& shared = GameObject::Create("PersistantData");
            data = &shared.AddComponent<PersistantData>();
            GameObject& canvas = GameObject::Create("Canvas", &shared.transform());
            canvas.AddComponent<ui::Canvas>();
            screen = &BuildDownloadLoadingScreen(canvas);
            data->downloadLoadingScreen = screen->gameObject();
            GameObject& box = GameObject::Create("InfoBox", &canvas.transform());
            ui::EnsureRect(box);
            GameObject& label = GameObject::Create("InfoText", &box.transform());
            ui::EnsureRect(label);
            data->infoText = &label.AddComponent<ui::Text>();
            // The label is a child of the hidden box, so it is inactive in the hierarchy too.
            // InfoShown therefore returns an empty string until something opens the box.
            box.SetActive(false);
            // The manager is created last, when `data` already points to the loading screen and
            // the info text.
            GameObject::Create("FirebaseManager").AddComponent<FirebaseManager>();
        });
    }
    // A new run of the app with the same data folder.
    void Restart() {
        // The old world is destroyed before the new one is built, so the two never exist side by
        // side. Pointers a test got from Category before this call are dangling afterwards and
        // must be fetched again.
        world.reset();
        world = std::make_unique<World>();
        world->SetScreenSize(540, 960);
        SingletonExecutionManager::Install(*world);
        // With the log emptied, Logged and LoggedContaining speak of the new run alone. Without
        // this, a sign-in line from the first start would satisfy a check made after the second.
        logLines.clear();
        Boot();
    }
    // Frames at real time until `done` holds; false after `seconds`.
    bool WaitFor(const std::function<bool()>& done, double seconds = 15.0) {
        const auto start = std::chrono::steady_clock::now();
        // The condition is tested before the first frame, so one that already holds returns at
        // once and runs no frame. It is called once per pass, which lets a test gather one sample
        // per frame inside it.
        while (!done()) {
            const auto before = std::chrono::steady_clock::now();
            Frames(1);
            const double frame =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            // Just the call to Frames is timed. The 2 ms sleep below, which gives the transfer
            // threads time to work, is left out of the measurement.
            longestFrameSec = std::max(longestFrameSec, frame);
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Runs extra frames before a test asserts that something did not happen, so that a late effect
    // has a chance to show. The default of 30 frames takes at least 60 ms because of the sleeps.
    void Settle(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::size_t Categories() const { return data->dataHolder.imageCategories.size(); }
    // The pointer belongs to the data holder and is null when no category has that name. It stays
    // useful while the category object lives, which ends at the latest with Restart.
    ImageCategory* Category(const std::string& name) const {
        for (const auto& c : data->dataHolder.imageCategories) {
            if (c->name == name) {
                return c.get();
            }
        }
        return nullptr;
    }
    const ImagePackBundleClass& Pack(const std::string& id) const {
        // The list is an optional and must hold a value here, so tests wait for the categories
        // first. An unknown ID gives a blank pack instead of failing, and a wrong ID in a test
        // then shows up later as a download that does not work.
        for (const auto& p : *FirebaseData::ImagePackBundleData) {
            if (p.ID == id) {
                return p;
            }
        }
        static ImagePackBundleClass none;
        return none;
    }
    std::string DataText(const std::string& name) const { return test::ReadAll(dir / "data" / name); }
    // Taps the preview category of `id` as the menu does; true when the completion action ran.
    bool DownloadFull(const std::string& id, bool* completed) {
        // `id` is copied into the action because that runs some frames later. `completed` is a
        // pointer to the caller's flag, which must outlive the transfer. Clearing `isPreview` is
        // the caller's job, and the tests check afterwards that the category is no longer a
        // preview.
        FirebaseManager::Instance()->DownloadImagePack(Pack(id), [this, id, completed] {
            Category(id)->isPreview = false;
            *completed = true;
        });
        return WaitFor([&] { return *completed; });
    }
    // What the info box shows; empty while it is hidden.
    std::string InfoShown() const {
        ui::Text* text = data->infoText.get();
        return text && text->gameObject().activeInHierarchy() ? text->text : std::string();
    }
    // The number of servers made so far in this test, used to name their folders.
    int servers = 0;
};

TEST_F(ContentServerTest, FirstStartShowsThePreviewsAndATapLoadsTheFullPackWithProgress) {
    Serve(Throttled("120k"));
    Boot();
    // Two categories mean that the previews of both packs in the list have arrived.
    ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
    EXPECT_TRUE(Logged("User signed in successfully"));
    EXPECT_EQ(Preferences::Instance().GetInt("FistTimeOpen"), 1);
    EXPECT_EQ(DataText("ImagePackBundleData.json"),
              test::ReadAll(tree / "database" / "ImagePackBundleData.json"))
        << "the database copy is the text as received";
    // The saved addresses are absolute, including scheme and port, and stand in the order of the
    // pack list. The comparison is by exact text, so a space after the comma would fail it.
    EXPECT_EQ(DataText("BundleURIS.json"), "[\"" + server->Url() +
                                               "/storage/packs/ColourWaves/preview.zip\",\"" + server->Url() +
                                               "/storage/packs/WoodAndPaint/preview.zip\"]");
    ImageCategory* paint = Category("Wood and Paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_TRUE(paint->isPreview);
    EXPECT_TRUE(paint->locked);
    EXPECT_EQ(paint->inAppId, "pack_wood_and_paint");
    EXPECT_EQ(paint->price, 40);
    EXPECT_FALSE(Category("Colour Waves")->locked);
    // Previews leave no record. The file appears only after a full pack has loaded, which is
    // checked at the end of this test.
    EXPECT_FALSE(fs::exists(dir / "data" / "FullDownloads.json"));

    // The tap: the screen opens and its bar moves while the (throttled) transfer runs.
    bool completed = false;
    std::vector<float> fills;
    FirebaseManager::Instance()->DownloadImagePack(Pack("Wood and Paint"), [&] {
        Category("Wood and Paint")->isPreview = false;
        completed = true;
    });
    ASSERT_TRUE(WaitFor([&] {
        // The bar is sampled only while the screen is open, once per frame, so values left on a
        // closed screen do not enter the list.
        if (screen->gameObject().activeSelf()) {
            fills.push_back(screen->imageFill->fillAmount);
        }
        return completed;
    }));
    ASSERT_FALSE(fills.empty());
    // At least one sample must lie strictly between 0.05 and 0.95. A bar that jumped from 0 to 1
    // would give samples but fail here. The next check adds that the bar never moves backwards.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](float f) { return f > 0.05f && f < 0.95f; }))
        << "the bar showed the transfer part way";
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    Settle(3);
    EXPECT_FALSE(screen->gameObject().activeSelf());
    ASSERT_EQ(Categories(), 2u) << "the pictures were merged into the preview category";
    // `paint` was fetched before the tap. Reading the three pictures through the same pointer
    // shows that the existing category was filled, not replaced by a new one.
    EXPECT_FALSE(paint->isPreview);
    ASSERT_EQ(paint->imageDataList.size(), 3u);
    EXPECT_EQ(paint->imageDataList[0].id, "pack_paint_wood");
    EXPECT_EQ(paint->imageDataList[1].sprite->texture()->width(), 1024);
    EXPECT_EQ(DataText("FullDownloads.json"), R"([{"ID":"Wood and Paint","uri":")" + server->Url() +
                                                  R"(/storage/packs/WoodAndPaint/full.zip"}])");
    // A full pack is cached under "FullPack" followed by its ID, a preview under the ID alone. The
    // two kinds of one pack therefore do not overwrite each other, even with the same version.
    EXPECT_TRUE(fs::exists(net::CachedBundlePath("FullPackWood and Paint", net::VersionHash(1))));
}

TEST_F(ContentServerTest, CancelClosesAtOnceAndRecordsNothing) {
    // At a third of the rate used in the first test, the transfer is still running when Cancel is
    // called.
    Serve(Throttled("40k"));
    Boot();
    ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
    bool completed = false;
    FirebaseManager::Instance()->DownloadImagePack(Pack("Wood and Paint"), [&] { completed = true; });
    // Waiting for a fill above zero makes sure the cancel hits a transfer that has already
    // delivered bytes, not one still waiting to start.
    ASSERT_TRUE(
        WaitFor([&] { return screen->gameObject().activeSelf() && screen->imageFill->fillAmount > 0.0f; }));
    screen->Cancel();
    EXPECT_FALSE(screen->gameObject().activeSelf()) << "closed in the same frame";
    // Sixty frames, at least 120 ms, give a completion that was already on its way the time to
    // arrive. Only then do the checks below show that nothing was recorded or merged.
    Settle(60);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(fs::exists(dir / "data" / "FullDownloads.json"));
    EXPECT_TRUE(Category("Wood and Paint")->isPreview);
    EXPECT_TRUE(Category("Wood and Paint")->imageDataList.empty());
    EXPECT_FALSE(fs::exists(net::CachedBundlePath("FullPackWood and Paint", net::VersionHash(1))));
    // The aborted transfer left no temporary behind either (give the worker its moment).
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(net::CacheRoot() / "FullPackWood and Paint"); }, 5.0));
}

TEST_F(ContentServerTest, LaterStartsComeFromTheCacheAndANewVersionTransfersAgain) {
    Serve();
    Boot();
    ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
    bool completed = false;
    ASSERT_TRUE(DownloadFull("Colour Waves", &completed));
    EXPECT_EQ(server->CountRequests("GET /storage/packs/ColourWaves/full.zip"), 1);

    // Second start, online: the list is read again, the bundles come from the cache.
    const int previewsBefore = server->CountRequests("GET /storage/packs/WoodAndPaint/preview.zip");
    Restart();
    ASSERT_TRUE(WaitFor([&] {
        // Three pictures tell a full pack from a preview, so the wait ends only when the whole
        // pack is back, not when its category merely exists.
        return Categories() == 2 && Category("Colour Waves") &&
               Category("Colour Waves")->imageDataList.size() == 3;
    }));
    EXPECT_FALSE(Category("Colour Waves")->isPreview) << "a pack loaded before is loaded whole, no preview";
    EXPECT_TRUE(Category("Wood and Paint")->isPreview);
    EXPECT_EQ(server->CountRequests("GET /storage/packs/WoodAndPaint/preview.zip"), previewsBefore);
    EXPECT_EQ(server->CountRequests("GET /storage/packs/ColourWaves/full.zip"), 1) << "no second transfer";
    auto records = ParseFullDownloads(DataText("FullDownloads.json"));
    ASSERT_TRUE(records);
    // The tap wrote the first record and the second start's load the next. The third start below
    // adds another, which makes three.
    EXPECT_EQ(records->size(), 2u) << "one record per successful load";

    // Third start, the server gone: the same packs, from the cached list and bundles.
    const std::size_t requests = server->Requests().size();
    server->Stop();
    Restart();
    ASSERT_TRUE(WaitFor([&] {
        return Categories() == 2 && Category("Colour Waves") &&
               Category("Colour Waves")->imageDataList.size() == 3;
    }));
    EXPECT_FALSE(Logged("User signed in successfully"));
    EXPECT_EQ(server->Requests().size(), requests);
    Settle();
    EXPECT_EQ(ParseFullDownloads(DataText("FullDownloads.json"))->size(), 3u);

    // A new version in the list: both kinds of bundle are transferred again.
    std::string list = test::ReadAll(tree / "database" / "ImagePackBundleData.json");
    // The search text is 12 characters long and its replacement has the same length. The search
    // resumes at the replaced spot, which now ends in 2 and no longer matches, so the loop moves
    // on to the next pack and ends.
    for (std::size_t at = 0; (at = list.find("\"Version\": 1", at)) != std::string::npos;) {
        list.replace(at, 12, "\"Version\": 2");
    }
    test::WriteAll(tree / "database" / "ImagePackBundleData.json", list);
    test::NginxServer::Options samePort;
    samePort.port = server->Port();  // the recorded full pack URL names it
    // This server has its own empty access log, so the count of 1 for each bundle below is a new
    // transfer and not one left from the earlier starts.
    Serve(samePort);
    Restart();
    ASSERT_TRUE(WaitFor([&] {
        return Categories() == 2 && Category("Colour Waves") &&
               Category("Colour Waves")->imageDataList.size() == 3;
    }));
    Settle();
    EXPECT_EQ(server->CountRequests("GET /storage/packs/WoodAndPaint/preview.zip"), 1);
    EXPECT_EQ(server->CountRequests("GET /storage/packs/ColourWaves/full.zip"), 1);
    EXPECT_TRUE(fs::exists(net::CachedBundlePath("Wood and Paint", net::VersionHash(2))));
    EXPECT_TRUE(fs::exists(net::CachedBundlePath("FullPackColour Waves", net::VersionHash(2))));
}

// A tapped pack that does not come: the screen closes, the info box says why in the player's
// words, and the log gives the reason in full (the HTTP status, curl's message).
TEST_F(ContentServerTest, ATappedPackThatDoesNotComeTellsThePlayerWhyAndLogsTheReason) {
    // Each case names one way to break the service, the notice the player must see and a piece of
    // the log's reason. `breakIt` runs after the previews have loaded and before the tap, so the
    // fault meets the full pack alone.
    const struct {
        const char* name;
        std::function<void(ContentServerTest&)> breakIt;
        std::string_view notice;
        const char* logged;
    } cases[] = {
        {"the full pack is missing",
         [](ContentServerTest& t) { fs::remove(t.tree / "storage" / "packs" / "WoodAndPaint" / "full.zip"); },
         Notices::kPackNotAvailable, "HTTP 404"},
        {"the service is gone", [](ContentServerTest& t) { t.server->Stop(); }, Notices::kNoNetwork,
         "Couldn't connect"},
        {"the transfer stalls",
         [](ContentServerTest&) {
             net::HttpOptions slowIsStalled;
             // nginx sends 40k, or 40960 bytes a second, against a required 1048576. One second
             // below that limit is enough to end the transfer as too slow, although bytes keep
             // coming.
             slowIsStalled.connectTimeoutSec = 2;
             slowIsStalled.stallSec = 1;
             slowIsStalled.stallBytesPerSec = 1 << 20;  // the throttled server is slower than this
             net::SetDefaultOptions(slowIsStalled);
         },
         Notices::kPackNotDownloaded, "too slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts as a first launch with a complete tree. The first case deletes
        // full.zip, and without a new copy the later ones would fail with 404 instead of their own
        // reason.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        fs::remove_all(tree);
        fs::copy(fs::path(PIECEMERE_TEST_DIR) / ".." / "data" / "packs", tree, fs::copy_options::recursive);
        net::HttpOptions options;
        options.connectTimeoutSec = 2;
        options.stallSec = 2;
        net::SetDefaultOptions(options);
        Serve(Throttled("40k"));
        Restart();
        ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
        // The pack is copied while the list is known to be good, so the tap itself does not depend
        // on what the break changes.
        const ImagePackBundleClass pack = Pack("Wood and Paint");
        c.breakIt(*this);
        // The start's own messages are dropped, so the reason found below must come from the tap.
        logLines.clear();
        bool completed = false;
        FirebaseManager::Instance()->DownloadImagePack(pack, [&] { completed = true; });
        ASSERT_TRUE(WaitFor([&] { return !InfoShown().empty(); }, 10.0)) << "the player was told nothing";
        EXPECT_EQ(InfoShown(), c.notice);
        EXPECT_TRUE(LoggedContaining("The full pack of \"Wood and Paint\" cannot be downloaded"));
        EXPECT_TRUE(LoggedContaining(c.logged)) << "the log lacks the reason";
        Settle(3);
        EXPECT_FALSE(screen->gameObject().activeSelf());
        EXPECT_FALSE(completed);
        EXPECT_TRUE(Category("Wood and Paint")->isPreview);
        EXPECT_FALSE(fs::exists(dir / "data" / "FullDownloads.json"));
        server.reset();
    }
}

// A tapped full pack that comes whole but is refused: the player is told the pack is damaged (no
// try-again), the log names the rule it broke, and nothing is recorded or kept in the cache.
TEST_F(ContentServerTest, ARefusedFullPackTellsThePlayerAndLogsTheRule) {
    const auto png = [](int w, int h) {
        Texture t(w, h, TextureFormat::RGB24);
        auto bytes = *EncodePng(t);
        return std::string(bytes.begin(), bytes.end());
    };
    // A PNG whose header declares 100000 x 100000 pixels (nothing behind it is ever decoded).
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The signature is followed by a header chunk of 13 bytes: width and height with 4 each, then
    // 5 bytes that begin with bit depth 8 and colour type 2. The lengths 8 and 5 are passed
    // explicitly because a string built from a bare literal would stop at the first zero byte.
    const std::string huge = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(100000) +
                             be32(100000) + std::string("\x08\x02\0\0\0", 5) + be32(0);
    const std::string holder =
        R"({"imageCategories":[{"sprite":"c.png","imageDataList":[{"sprite":"a.png","id":"pic_a"}]}]})";
    // Each bundle breaks one rule that the log must name. The zeros unpack to 67108864 bytes, four
    // times the limit of 16777216. The first bundle also lacks the a.png its catalogue names, yet
    // the log has to report the unsafe entry.
    const struct {
        const char* name;
        std::vector<net::ZipEntry> entries;
        const char* logged;
    } cases[] = {
        {"unsafe names",
         {{"DataHolder.json", holder}, {"c.png", png(8, 8)}, {"../../escape.png", png(8, 8)}},
         "\"../../escape.png\" is not a plain file name"},
        {"a zip bomb (64 MiB of zeros in 64 KiB)",
         {{"DataHolder.json", holder}, {"c.png", png(8, 8)}, {"a.png", std::string(64 << 20, '\0')}},
         "more than 16777216"},
        {"a 100000 x 100000 picture",
         {{"DataHolder.json", holder}, {"c.png", png(8, 8)}, {"a.png", huge}},
         "100000 x 100000 pixels"},
        {"a catalogue naming a picture it lacks",
         {{"DataHolder.json", holder}, {"c.png", png(8, 8)}},
         "the picture \"a.png\" is not in the bundle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        Serve();
        Restart();
        ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
        std::string error;
        const auto zip = net::WriteZip(c.entries, &error);
        ASSERT_TRUE(zip) << error;
        // The bad pack is written after the previews have loaded. nginx opens the file anew for a
        // request, so the tap gets this version without a server restart. The previews in the tree
        // stay untouched, so the next case can start from them.
        test::WriteAll(tree / "storage" / "packs" / "WoodAndPaint" / "full.zip",
                       std::string(zip->begin(), zip->end()));
        logLines.clear();
        bool completed = false;
        FirebaseManager::Instance()->DownloadImagePack(Pack("Wood and Paint"), [&] { completed = true; });
        ASSERT_TRUE(WaitFor([&] { return !InfoShown().empty(); }, 10.0)) << "the player was told nothing";
        EXPECT_EQ(InfoShown(), Notices::kPackRefused);
        EXPECT_TRUE(LoggedContaining("\"Wood and Paint\"") && LoggedContaining(c.logged))
            << "the log lacks the pack or the rule";
        Settle(3);
        EXPECT_FALSE(screen->gameObject().activeSelf());
        EXPECT_FALSE(completed);
        EXPECT_TRUE(Category("Wood and Paint")->isPreview);
        EXPECT_TRUE(Category("Wood and Paint")->imageDataList.empty());
        EXPECT_FALSE(fs::exists(dir / "data" / "FullDownloads.json"));
        EXPECT_FALSE(fs::exists(dir / "escape.png"));
        server.reset();
    }
}

TEST_F(ContentServerTest, HttpsTrustsOnlyACertificateTheGameIsToldToTrust) {
    const fs::path cert = dir / "cert.pem";
    const fs::path key = dir / "key.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    test::NginxServer::Options tls;
    tls.certificate = cert;
    tls.key = key;
    Serve(tls);
    Boot();
    // The list gets a value even when the server could not be used, here an empty one, so this
    // marks the end of the start and not its success.
    ASSERT_TRUE(WaitFor([&] { return FirebaseData::ImagePackBundleData.has_value(); }));
    Settle();
    EXPECT_FALSE(Logged("User signed in successfully")) << "an unknown certificate is refused";
    EXPECT_TRUE(LoggedContaining("certificate")) << "the log names the certificate";
    EXPECT_EQ(Categories(), 0u);
    // A tap on a pack (a stale preview) tells the player the connection is not secure.
    ImagePackBundleClass pack;
    pack.ID = "Wood and Paint";
    pack.StorageLocation = "packs/WoodAndPaint/full.zip";
    pack.Version = 1;
    logLines.clear();
    FirebaseManager::Instance()->DownloadImagePack(pack, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !InfoShown().empty(); }, 10.0));
    EXPECT_EQ(InfoShown(), Notices::kPackServiceUntrusted);
    EXPECT_TRUE(LoggedContaining("certificate"));

    // A self-signed certificate is its own issuer, so naming it as an extra CA file is enough. The
    // server keeps running unchanged, and the trust setting alone makes the difference.
    net::SetExtraCaFile(cert);
    Restart();
    ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
    EXPECT_TRUE(Logged("User signed in successfully"));
}

TEST_F(ContentServerTest, ASilentServerNeverHoldsUpTheFrameLoop) {
    test::SilentServer silent;
    // No nginx is started here, so the address is set directly instead of through Serve.
    FirebaseManager::SetBaseUrl(silent.Url());
    Boot();
    Frames(1);
    // Reset after the first frame, so building the scene does not count as a slow frame.
    longestFrameSec = 0.0;
    ASSERT_TRUE(WaitFor([&] { return FirebaseData::ImagePackBundleData.has_value(); }, 20.0));
    // The HTTP limits are 2 seconds. If the frame loop waited for a transfer, one frame would last
    // about that long, far above 0.1.
    EXPECT_LT(longestFrameSec, 0.1) << "every frame went on while the transfers waited";
    EXPECT_EQ(Categories(), 0u);
    EXPECT_FALSE(Logged("User signed in successfully"));
}

TEST_F(ContentServerTest, ARefusedBundleAddsNothing) {
    // The preview of one pack carries an entry that would leave its folder, the other a picture
    // far over the size cap.
    const auto png = [](int w, int h) {
        Texture t(w, h, TextureFormat::RGB24);
        auto bytes = *EncodePng(t);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string holder = R"({"imageCategories":[{"sprite":"c.png","isPreview":true}]})";
    // The bad previews are put in place before the server and the app start, since the app loads
    // previews by itself at launch.
    test::WriteAll(tree / "storage" / "packs" / "ColourWaves" / "preview.zip",
                   test::StoredZip(
                       {{"DataHolder.json", holder}, {"c.png", png(8, 8)}, {"../../escape.png", png(8, 8)}}));
    test::WriteAll(tree / "storage" / "packs" / "WoodAndPaint" / "preview.zip",
                   test::StoredZip({{"DataHolder.json", holder}, {"c.png", png(5000, 1)}}));
    Serve();
    Boot();
    // No category will appear to wait for, so the wait ends when the log has named both packs.
    ASSERT_TRUE(
        WaitFor([&] { return LoggedContaining("Wood and Paint") && LoggedContaining("Colour Waves"); }));
    Settle();
    EXPECT_EQ(Categories(), 0u);
    EXPECT_TRUE(LoggedContaining("\"../../escape.png\" is not a plain file name"));
    EXPECT_TRUE(LoggedContaining("5000 x 1 pixels"));
    EXPECT_FALSE(fs::exists(dir / "escape.png"));
    EXPECT_FALSE(fs::exists(net::CachedBundlePath("Colour Waves", net::VersionHash(1))));
    EXPECT_FALSE(fs::exists(net::CachedBundlePath("Wood and Paint", net::VersionHash(1))));
}

// A bad answer is checked before it replaces the cached copy: after each, an offline start still
// has the packs of the last good list.
TEST_F(ContentServerTest, ABadPackListAnswerKeepsTheCachedList) {
    const std::string good = test::ReadAll(tree / "database" / "ImagePackBundleData.json");
    Serve();
    Boot();
    ASSERT_TRUE(WaitFor([&] { return Categories() == 2; }));
    const std::string uris = DataText("BundleURIS.json");
    std::string unsafe = good;
    // The replaced path is 29 characters long. If the list no longer contained it, `find` would
    // give npos and `replace` would throw, so the case cannot pass by testing an unchanged list.
    unsafe.replace(unsafe.find("packs/ColourWaves/preview.zip"), 29, "../../../etc/passwd");
    const struct {
        const char* name;
        std::string answer;
        const char* logged;
    } cases[] = {
        {"1 MB of \"[\"", std::string(1 << 20, '['), "not JSON"},
        // Whitespace around an empty list: read whole, it would empty the copy.
        {"an answer over the pack list's cap", "[" + std::string(2 << 20, ' ') + "]",
         "larger than 1048576 bytes"},
        {"a preview location outside the storage", unsafe, "not a plain relative path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(tree / "database" / "ImagePackBundleData.json", c.answer);
        // The first case uses the server started above. Later cases need a new one, because each
        // pass ends by removing the server for its offline start.
        if (!server) {
            Serve();
        }
        Restart();
        ASSERT_TRUE(WaitFor([&] { return Logged("Bundle get error"); }));
        EXPECT_TRUE(LoggedContaining(c.logged));
        EXPECT_TRUE(DataText("ImagePackBundleData.json") == good)
            << "the bad answer replaced the cached list";
        EXPECT_EQ(DataText("BundleURIS.json"), uris);
        // The base URL still points to the port of the server removed here, so the next start
        // finds nobody listening and must use the saved copies.
        server.reset();
        Restart();
        ASSERT_TRUE(WaitFor([&] { return Categories() == 2; })) << "the offline start lost the packs";
        EXPECT_FALSE(Logged("Bundle get error"));
    }
}

TEST_F(ContentServerTest, ABrokenPackListGivesTheCatchAll) {
    // The text is valid JSON, but the ID is a number where the other lists have a string, so the
    // failure comes from reading the entry and not from parsing.
    test::WriteAll(tree / "database" / "ImagePackBundleData.json", R"([{"ID": 12}])");
    Serve();
    Boot();
    ASSERT_TRUE(WaitFor([&] { return Logged("Bundle get error"); }));
    Settle();
    EXPECT_EQ(Categories(), 0u);
    // An empty location: both cached files are written empty, and an offline start shows nothing.
    test::WriteAll(tree / "database" / "ImagePackBundleData.json", "");
    Restart();
    // ReadAll returns an empty string for a missing file as well. Waiting until the file exists is
    // what gives the comparison with an empty BundleURIS.json its meaning.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "data" / "BundleURIS.json"); }));
    Settle();
    EXPECT_EQ(DataText("ImagePackBundleData.json"), "");
    EXPECT_EQ(DataText("BundleURIS.json"), "");
}

}  // namespace
}  // namespace pm
