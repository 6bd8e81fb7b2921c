// The animator's clips, triggers and events, and the particle effects' lifetimes.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiParticles.h"

namespace pm::test {
namespace {

using ui::Animator;
using ui::AnimClip;
using ui::AnimProperty;

// Gives each test a panel with three clips. The clips' events write to the log, so a test can
// compare both the order and the number of calls.
class UiAnimatorTest : public UiWorldTest {
protected:
    UiAnimatorTest() {
        ui::Canvas& canvas = MakeCanvas();
        panel = &Box(canvas.gameObject(), "Panel", {0, 0}, {400, 400});
        group = &panel->gameObject().AddComponent<ui::CanvasGroup>();
        Box(panel->gameObject(), "Title", {0, 0}, {100, 50}).gameObject().AddComponent<ui::Image>();
        animator = &panel->gameObject().AddComponent<Animator>();

        AnimClip open{"Open", 0.5f};
        // The first two tracks name no target and act on the panel itself; the third moves the
        // child "Title" and finishes at 0.25 s, half way through the clip.
        open.Track(AnimProperty::Scale, {{0.0f, ui::Uniform(0.5f)}, {0.5f, ui::Uniform(1.0f)}})
            .Track(AnimProperty::Alpha, {{0.0f, ui::Scalar(0.0f)}, {0.5f, ui::Scalar(1.0f)}})
            .Track(AnimProperty::AnchoredPosition, {{0.0f, ui::Vec2(0, -100)}, {0.25f, ui::Vec2(0, 0)}},
                   ui::Ease::Linear, "Title")
            .Event(0.25f, [this] { log.push_back("open half"); })
            .Event(0.5f, [this] { log.push_back("open end"); });
        AnimClip close{"Close", 0.2f};
        close.Track(AnimProperty::Alpha, {{0.0f, ui::Scalar(1.0f)}, {0.2f, ui::Scalar(0.0f)}})
            .Event(0.2f, [this] {
                log.push_back("close end");
                // Switches off the animator's own object from inside one of its events, so the
                // animator must cope with that in mid-step.
                panel->gameObject().SetActive(false);
            });
        AnimClip pulse{"Pulse", 0.3f, true};
        pulse.Event(0.0f, [this] { log.push_back("beat"); });
        animator->AddClip(std::move(open));
        animator->AddClip(std::move(close));
        animator->AddClip(std::move(pulse));
        // Only "Show" gets a transition. "Close" has none and must be matched by the clip's name.
        animator->AddTransition("Show", "Open");
    }

    float scale() const { return panel->transform().localScale().x; }

    ui::UiRect* panel = nullptr;
    ui::CanvasGroup* group = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> log;
};

TEST_F(UiAnimatorTest, TriggerStartsAClipThatInterpolatesHoldsItsEndAndFiresEventsOnce) {
    animator->SetTrigger("Show");
    Frame();  // the clip starts this frame, at its first key
    EXPECT_EQ(animator->currentClip(), "Open");
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    // A frame is 1/60 s, so 15 frames reach the middle of the clip: scale 0.5 + 0.5 × 0.5 = 0.75.
    Frames(15);  // 0.25 s
    EXPECT_NEAR(scale(), 0.75f, 1e-4f);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(panel->transform().Find("Title")->gameObject().GetComponent<ui::UiRect>()->anchoredPosition.y,
                0.0f, 1e-3f);
    EXPECT_EQ(log, (std::vector<std::string>{"open half"}));
    // This makes 0.75 s in all, well past the 0.5 s end, so an event that fired again while the
    // end is held would appear in the log.
    Frames(30);
    EXPECT_FLOAT_EQ(scale(), 1.0f) << "the end value is placed exactly";
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(log, (std::vector<std::string>{"open half", "open end"}));
}

TEST_F(UiAnimatorTest, AClipOfTheTriggersNameAnswersItAndAnEventMayDeactivateTheObject) {
    animator->SetTrigger("Close");
    // One frame starts the clip and 12 more make 0.2 s, just reaching the event at its end.
    Frames(13);  // 0.2 s after the start frame
    EXPECT_EQ(log, (std::vector<std::string>{"close end"}));
    EXPECT_FALSE(panel->gameObject().activeSelf());
    // A trigger set while the animator cannot run waits for it.
    animator->SetTrigger("Show");
    // The panel is inactive, so these frames must neither start "Open" nor lose the trigger.
    Frames(3);
    EXPECT_EQ(animator->currentClip(), "Close");
    panel->gameObject().SetActive(true);
    Frame();
    EXPECT_EQ(animator->currentClip(), "Open");
}

TEST_F(UiAnimatorTest, LoopingClipFiresItsEventEveryCycleEvenWhenAStepSkipsCycles) {
    animator->Play("Pulse");
    EXPECT_EQ(log.size(), 1u) << "an event at 0 fires when the clip starts";
    for (int i = 0; i < 9; ++i) {
        animator->Step(0.1f);  // 0.9 s: three cycles of 0.3
    }
    EXPECT_EQ(log.size(), 4u);
    // The time goes from 0.9 to 1.85 s in one step, crossing three cycle starts. What remains is
    // 1.85 - 6 × 0.3 = 0.05 s into the cycle.
    animator->Step(0.95f);  // 3 more beats at 1.2, 1.5 and 1.8
    EXPECT_EQ(log.size(), 7u);
    EXPECT_NEAR(animator->timeSec(), 0.05f, 1e-4f);
}

class UiParticlesTest : public UiWorldTest {};

TEST_F(UiParticlesTest, WorldBurstMakesOneSpritePerParticleThatFallsFadesAndGoes) {
    GameObject& emitter = GameObject::Create("Effect");
    auto& effect = emitter.AddComponent<ui::ParticleEffect>();
    ui::ParticleSettings& s = effect.settings();
    s.burstCount = 8;
    // Equal minimum and maximum take the chance out of lifetime and speed, so every particle falls
    // and fades alike.
    s.lifetimeMinSec = s.lifetimeMaxSec = 0.5f;
    s.speedMin = s.speedMax = 0.0f;
    s.gravity = {0.0f, -10.0f};
    effect.Play();
    // Checked before any frame has run: the burst has to appear within Play itself.
    EXPECT_EQ(emitter.transform().childCount(), 8);
    Frames(15);  // 0.25 s: y = -10 × t² / 2 ≈ -0.3
    ASSERT_EQ(emitter.transform().childCount(), 8);
    Transform* first = emitter.transform().GetChild(0);
    // The exact fall is -0.3125. Adding up 15 frame steps gives about -0.333 or -0.292, depending
    // on whether speed or position is updated first, and the tolerance admits both.
    EXPECT_NEAR(first->localPosition().y, -0.5f * 10.0f * 0.25f * 0.25f, 0.03f);
    EXPECT_NEAR(first->gameObject().GetComponent<SpriteRenderer>()->color.a, 0.5f, 0.05f);
    // 35 frames are about 0.58 s, beyond the 0.5 s lifetime.
    Frames(20);
    EXPECT_FALSE(effect.isAlive());
    EXPECT_EQ(emitter.transform().childCount(), 0) << "dead particles' objects are freed";
}

TEST_F(UiParticlesTest, CanvasEffectStreamsWhilePlayingAndDrawsItsLiveParticles) {
    ui::Canvas& canvas = MakeCanvas();
    ui::UiRect& r = Box(canvas.gameObject(), "Coins", {0, 0}, {10, 10});
    auto& effect = r.gameObject().AddComponent<ui::UiParticleEffect>();
    ui::ParticleSettings& s = effect.settings();
    s.burstCount = 5;
    s.ratePerSec = 60.0f;
    s.durationSec = 0.5f;
    // Lifetimes far longer than the test mean that no particle dies, so the live count equals the
    // number emitted.
    s.lifetimeMinSec = s.lifetimeMaxSec = 10.0f;
    effect.Play();
    // One second is twice the duration, so emission that failed to stop would give about 65
    // particles instead of 35.
    Frames(60);
    // 5 at once, then 60 per second for half a second.
    EXPECT_NEAR(effect.particleCount(), 5 + 30, 1);
    ui::UiMesh mesh;
    effect.Populate(mesh, {}, {1.0f, 100.0f});
    // Each live particle is drawn as a quad of four vertices.
    EXPECT_EQ(mesh.vertices.size(), 4u * static_cast<std::size_t>(effect.particleCount()));
    // The particles still have about 9 s to live, so isAlive turns false only if this call removes
    // them at once.
    effect.Stop(true);
    EXPECT_FALSE(effect.isAlive());
}

}  // namespace
}  // namespace pm::test
