// The ad scheduler: its creation against a provider, the close rule on the clock's seconds
// field, the one reward per frame, and the desktop card's road from load to reward, offline too.
#include <gtest/gtest.h>

#include <thread>

#include "../localization/LocalizationFixture.h"
#include "ads/AdManager.h"
#include "ads/AdsSettings.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/GameObject.h"
#include "platform/services/DesktopAdsProvider.h"
#include "platform/services/LocalClock.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

// A provider whose ad is loaded whenever the test says so; it records what it was handed.
struct FakeAd : RewardedAd {
    bool loaded = true;
    int loads = 0;
    int shows = 0;
    AdRequest lastRequest;
    void Load(const AdRequest& request) override {
        ++loads;
        lastRequest = request;
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
};

// The scheduler owns the ad through the returned unique_ptr, while `ad` only borrows it, so a test
// may use that pointer just as long as the scheduler keeps the ad alive.
struct FakeProvider : AdsProvider {
    std::string appId;
    std::string unitId;
    // Kept in call order, because the creation test tells the two records apart by index.
    std::vector<MediationConsent> consents;
    FakeAd* ad = nullptr;
    void Initialize(const std::string& id) override { appId = id; }
    void SetMediationConsent(const MediationConsent& c) override { consents.push_back(c); }
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& id) override {
        unitId = id;
        auto made = std::make_unique<FakeAd>();
        ad = made.get();
        return made;
    }
    std::string TestAppId() const override { return "test-app"; }
    std::string TestRewardedUnitId() const override { return "test-unit"; }
};

// The card on screen, as a record of what it was asked to show.
struct RecordingCard : DesktopAdCard {
    bool open = false;
    int opens = 0;
    // Starts at -1 so that a card that was never told a number differs from one whose countdown
    // has reached 0.
    int secondsLeft = -1;
    void Open() override {
        open = true;
        ++opens;
    }
    void ShowSecondsLeft(int s) override { secondsLeft = s; }
    void Close() override { open = false; }
};

// Boot builds the scene and fills the borrowed pointers; the world owns the objects behind them.
// The fixture keeps the card itself, so a test can still read what the card was asked after it
// closes.
struct AdManagerTest : LocalizationFixture {
    AdManager* ads = nullptr;
    FakeProvider* fake = nullptr;
    RecordingCard card;
    DesktopAdsProvider* desktop = nullptr;
    ui::Text* info = nullptr;
    int rewards = 0;

    void TearDown() override {
        // The override is static and would outlive this fixture, so it is cleared here to keep a
        // fixed second from reaching the next test in the same process.
        LocalClock::SetSecondsFieldForTest(std::nullopt);
        LocalizationFixture::TearDown();
    }

    // The shared state with its info box, then the ad scheduler on `provider`.
    void Boot(bool useTestAds, std::function<std::unique_ptr<AdsProvider>(AdManager&)> provider) {
        // All of this runs inside the scene's builder. The provider comes from a callback because
        // the desktop one needs the AdManager as its host, which exists only after AddComponent.
        // The ids, the test flag and the provider are plain fields set after that call, so the
        // scheduler must not read them before the builder ends.
        Start([&] {
            GameObject& shared = GameObject::Create("PersistantData");
            auto& data = shared.AddComponent<PersistantData>();
            GameObject& canvas = GameObject::Create("Canvas", &shared.transform());
            canvas.AddComponent<ui::Canvas>();
            GameObject& box = GameObject::Create("InfoBox", &canvas.transform());
            GameObject& text = GameObject::Create("InfoText", &box.transform());
            info = &text.AddComponent<ui::Text>();
            info->text = "Leave";
            text.AddComponent<LocalizationComponent>();
            data.infoText = info;
            // The box starts hidden, so when InfoShown turns true, something in the test has shown
            // the message.
            box.SetActive(false);

            GameObject& object = GameObject::Create("AdManager");
            ads = &object.AddComponent<AdManager>();
            ads->AdMob_appId = "configured-app";
            ads->AdMob_rewardedId = "configured-unit";
            ads->useTestAds = useTestAds;
            ads->provider = provider(*ads);
        });
    }
    void BootFake(bool useTestAds = false) {
        Boot(useTestAds, [this](AdManager&) {
            auto p = std::make_unique<FakeProvider>();
            fake = p.get();
            return p;
        });
    }
    void BootDesktop(DesktopAdsOptions options) {
        Boot(false, [this, options](AdManager& host) {
            auto p = std::make_unique<DesktopAdsProvider>(host, card, options);
            desktop = p.get();
            return p;
        });
    }
    std::function<void()> CountReward() {
        // The count lives in the fixture and not in the callback, so a test can set it to zero
        // between showings and still see a late run of an earlier callback.
        return [this] { ++rewards; };
    }
    // Asks the box, the parent of the text, because the box is the object that Boot switches off.
    bool InfoShown() const { return info->transform().parent()->gameObject().activeSelf(); }
};

TEST_F(AdManagerTest, CreationStartsTheProviderWithConsentAndAChildDirectedLoad) {
    BootFake();
    ASSERT_EQ(AdManager::Instance(), ads);
    EXPECT_EQ(fake->appId, "configured-app");
    EXPECT_EQ(fake->unitId, "configured-unit");
    // The two networks get different forms of consent: the first a plain yes that leaves open
    // whether GDPR applies, the second the GDPR flag with a consent string.
    ASSERT_EQ(fake->consents.size(), 2u);
    EXPECT_EQ(fake->consents[0].gdprConsentGiven, true);
    EXPECT_FALSE(fake->consents[0].gdprApplies.has_value());
    EXPECT_EQ(fake->consents[1].gdprApplies, true);
    EXPECT_EQ(fake->consents[1].consentString, "We consent");
    EXPECT_NE(fake->consents[0].network, fake->consents[1].network);
    // One load right after creation, before anyone asks to show an ad. The later tests count from
    // this one.
    EXPECT_EQ(fake->ad->loads, 1);
    EXPECT_TRUE(fake->ad->lastRequest.tagForChildDirectedTreatment);
    EXPECT_EQ(ads->gameObject().scene(), World::kSurvivingScene);

    // A second scheduler, as a later scene could bring, removes its own object.
    world->RegisterScene("Second", [] { GameObject::Create("AdManager").AddComponent<AdManager>(); });
    // The first scheduler lives in the surviving scene, so it is still there when the newcomer is
    // created. The newcomer is given no provider and has to go without replacing Instance(). The
    // frame that follows lets its removal take effect before the count.
    world->LoadSceneNow("Second");
    Frames(1);
    EXPECT_EQ(AdManager::Instance(), ads);
    EXPECT_EQ(world->FindObjectsOfType<AdManager>().size(), 1u);
}

TEST_F(AdManagerTest, TestAdsReplaceBothConfiguredIds) {
    BootFake(true);
    EXPECT_EQ(fake->appId, "test-app");
    EXPECT_EQ(fake->unitId, "test-unit");
}

// The close rule compares the clock's seconds fields only; the earned event grants always.
// The events come from another thread, as an SDK's do; the reward waits for the next frame.
TEST_F(AdManagerTest, CloseRuleOnTheSecondsField) {
    struct Case {
        int openSec, closeSec;
        bool earned;
        int rewards;
    };
    const Case cases[] = {
        {20, 23, false, 0},                      // 3 is not more than 3
        {20, 24, false, 1}, {58, 5, false, 0},   // the minute turned: -53
        {58, 5, true, 1},   {10, 12, false, 0},  // 62 s open reads as 2
    };
    BootFake();
    for (const Case& c : cases) {
        rewards = 0;
        // Loads add up over the whole table, starting with the one at creation, so each case
        // checks only its own increase.
        const int loadsBefore = fake->ad->loads;
        ads->ShowAdMobRewarded(CountReward());
        // `c` refers into the array, so the pointer difference is its index: the third case has
        // index 2 and expects 3 shows in all.
        EXPECT_EQ(fake->ad->shows, 1 + static_cast<int>(&c - cases));
        std::thread sdk([&] {
            // The seconds field is set just before each event because the handlers read it when
            // they are called. Set any earlier, the closing second would replace the opening one.
            // The main thread waits in join, so no frame runs in between.
            LocalClock::SetSecondsFieldForTest(c.openSec);
            ads->HandleOnAdOpening();
            if (c.earned) {
                ads->HandleOnUserEarnedReward();
            }
            LocalClock::SetSecondsFieldForTest(c.closeSec);
            ads->HandleOnAdClosed();
        });
        sdk.join();
        // Checked after the join but before any frame: the handlers may only leave a mark for the
        // main thread, and must not run the callback on the caller's thread.
        EXPECT_EQ(rewards, 0) << "the reward waits for the frame";
        Frames(2);
        EXPECT_EQ(rewards, c.rewards) << "opened at " << c.openSec << ", closed at " << c.closeSec
                                      << (c.earned ? ", earned" : ", not earned");
        EXPECT_EQ(fake->ad->loads, loadsBefore + 1) << "every close loads the next ad";
    }
}

TEST_F(AdManagerTest, EarnedAndClosedBeforeTheFrameGiveOneRun) {
    BootFake();
    ads->ShowAdMobRewarded(CountReward());
    LocalClock::SetSecondsFieldForTest(10);
    ads->HandleOnAdOpening();
    ads->HandleOnUserEarnedReward();
    LocalClock::SetSecondsFieldForTest(30);  // both rules grant
    // 30 - 10 = 20 is more than 3, so the close asks for a reward that the earned event has
    // already asked for. Both requests fall before one frame and must merge into a single run.
    ads->HandleOnAdClosed();
    Frames(3);
    EXPECT_EQ(rewards, 1);
    // The flag has to be down again once the reward has run, or a later frame would pay once more.
    EXPECT_FALSE(ads->grandRewardedAdd.load());
}

// The desktop card reports its earned reward when its countdown ends, while it is still open; a
// player who then reads it a while before closing must not be paid twice by the close rule.
TEST_F(AdManagerTest, EarnedThenClosedLaterGivesOneRunAShowing) {
    BootFake();
    // The second round shows that the limit of one reward is lifted by a new showing; a limit that
    // stayed in force would leave `rewards` at 0 here.
    for (int showing = 1; showing <= 2; ++showing) {
        rewards = 0;
        ads->ShowAdMobRewarded(CountReward());
        LocalClock::SetSecondsFieldForTest(10);
        ads->HandleOnAdOpening();
        ads->HandleOnUserEarnedReward();
        // These frames use up the earned reward before the close. The close rule's request then
        // comes in a later frame, where merging two requests made before the same frame can no
        // longer help.
        Frames(2);
        EXPECT_EQ(rewards, 1) << "showing " << showing << ": the earned reward runs while the ad is open";
        LocalClock::SetSecondsFieldForTest(30);  // the close rule grants too
        ads->HandleOnAdClosed();
        Frames(2);
        EXPECT_EQ(rewards, 1) << "showing " << showing << ": one reward a showing";
    }
}

TEST_F(AdManagerTest, ShowWithoutALoadedAdTellsThePlayerAndGrantsNothing) {
    BootFake();
    fake->ad->loaded = false;
    ads->ShowAdMobRewarded(CountReward());
    EXPECT_EQ(fake->ad->shows, 0);
    // One load came from creation, the other from the refused show.
    EXPECT_EQ(fake->ad->loads, 2) << "a new load starts";
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(info->text, AdManager::kNotLoadedMessage);
    // A stray earned event of an earlier ad grants the earlier reward, never the dropped one.
    ads->HandleOnUserEarnedReward();
    Frames(2);
    EXPECT_EQ(rewards, 0);
}

// --- The desktop card ------------------------------------------------------------------------

TEST_F(AdManagerTest, DesktopCardLoadsAfterItsDelayAndRewardsAtTheEndOfItsCountdown) {
    // The field stays at 0 for both opening and closing, so the close rule sees 0 - 0 and cannot
    // grant. The one reward can come only from the countdown.
    LocalClock::SetSecondsFieldForTest(0);
    // The options are the load delay in seconds, the seconds to watch, and whether loading fails.
    // At 60 frames a second, 20 frames are short of the 0.5 s delay and 40 are past it.
    BootDesktop({0.5f, 3, false});
    EXPECT_FALSE(ads->AdMob_rewardBasedVideo->IsLoaded());
    Frames(20);
    EXPECT_FALSE(ads->AdMob_rewardBasedVideo->IsLoaded()) << "still loading at 1/3 s";
    Frames(20);
    ASSERT_TRUE(ads->AdMob_rewardBasedVideo->IsLoaded());
    ads->ShowAdMobRewarded(CountReward());
    EXPECT_TRUE(card.open);
    EXPECT_EQ(card.secondsLeft, 3);
    // 130 frames are about 2.17 s of the 3, and the 0.83 s left shows as 1 because the card rounds
    // up. The next 60 frames bring it to 3.17 s, past the end.
    Frames(2 * 60 + 10);
    EXPECT_EQ(card.secondsLeft, 1);
    EXPECT_EQ(rewards, 0);
    Frames(60);
    EXPECT_EQ(card.secondsLeft, 0);
    EXPECT_EQ(rewards, 1) << "earned at the end of the countdown, before closing";
    EXPECT_TRUE(card.open);
    desktop->CloseCard();
    EXPECT_FALSE(card.open);
    // One second is enough both for a wrong second reward to appear and for the next ad to get
    // through its 0.5 s load.
    Frames(60);
    EXPECT_EQ(rewards, 1) << "closing after the earned reward grants no second one in a later frame";
    EXPECT_TRUE(ads->AdMob_rewardBasedVideo->IsLoaded()) << "the next ad loaded after the close";
}

TEST_F(AdManagerTest, DesktopCardClosedAtOnceGivesNothing) {
    // Opening at 40 and closing at 41 gives 1, too little for the close rule, and one second of
    // the five leaves the countdown unfinished.
    LocalClock::SetSecondsFieldForTest(40);
    BootDesktop({0.1f, 5, false});
    Frames(10);
    ads->ShowAdMobRewarded(CountReward());
    Frames(60);
    LocalClock::SetSecondsFieldForTest(41);
    desktop->CloseCard();
    // Six seconds is longer than the whole countdown, so a countdown still running after the close
    // would pay out here.
    Frames(6 * 60);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(card.open);
}

TEST_F(AdManagerTest, DesktopCardOfflineShowsTheMessageAndGrantsNothing) {
    BootDesktop({0.2f, 2, true});
    Frames(30);
    EXPECT_FALSE(ads->AdMob_rewardBasedVideo->IsLoaded());
    ads->ShowAdMobRewarded(CountReward());
    EXPECT_EQ(card.opens, 0);
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(info->text, AdManager::kNotLoadedMessage);
    Frames(4 * 60);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(InfoShown()) << "the info box hides after its two seconds";
    // Back online: the next attempt starts a load that fills, and the one after shows.
    desktop->SetFailLoading(false);
    ads->ShowAdMobRewarded(CountReward());
    EXPECT_EQ(card.opens, 0);
    // Half a second covers the 0.2 s load. The attempt before it only started that load and is not
    // remembered: the card opens once, for the attempt that follows.
    Frames(30);
    ads->ShowAdMobRewarded(CountReward());
    EXPECT_EQ(card.opens, 1);
}

// --- Settings --------------------------------------------------------------------------------

TEST_F(AdManagerTest, SettingsFileOverridesKeyByKeyAndADamagedOneIsSkipped) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadAdsSettings reads it.
    std::ofstream(dir / "assets" / "settings.json")
        << R"({"ads": {"appId": "shipped", "rewardedId": "unit", "desktop": {"watchSec": 7}}})";
    // This file names only failLoading, yet watchSec stays 7: the merge goes down into the nested
    // `desktop` object and does not replace it whole.
    std::ofstream(dir / "data" / "settings.json") << R"({"ads": {"desktop": {"failLoading": true}}})";
    AdsSettings s = LoadAdsSettings();
    EXPECT_EQ(s.appId, "shipped");
    EXPECT_EQ(s.rewardedId, "unit");
    EXPECT_EQ(s.desktop.watchSec, 7);
    EXPECT_TRUE(s.desktop.failLoading);
    // One sample for each kind of damage: text that is not JSON, a value of the wrong type, a root
    // that is not an object, and a number out of range.
    for (const char* damaged :
         {"{not json", R"({"ads": {"appId": 5}})", R"([1])", R"({"ads": {"desktop": {"watchSec": -1}}})"}) {
        // Opening the stream empties the file, so the earlier failLoading override is gone. With
        // the damaged file skipped, the values fall back to the shipped ones and failLoading to
        // false.
        std::ofstream(dir / "data" / "settings.json") << damaged;
        s = LoadAdsSettings();
        EXPECT_EQ(s.appId, "shipped") << damaged;
        EXPECT_FALSE(s.desktop.failLoading) << damaged;
        EXPECT_EQ(s.desktop.watchSec, 7) << damaged;
    }
}

}  // namespace
}  // namespace pm
