/*
 * Runs the desktop shell: it starts SDL, opens a window with a renderer, and turns each pass of
 * the loop into input, a step of the world, a drawing and a wait. Open has to succeed before a
 * frame can run, because it makes the device and the translator that drawing and event handling
 * use. A closed window or an end signal sets one flag, and the game is then asked frame by frame
 * whether it is ready; RequestQuit skips that question. Teardown sits in the destructor of the
 * private state, which also copes with an Open that stopped halfway.
 */
#include "platform/app/App.h"

#include <SDL.h>
#include <signal.h>
#include <stdlib.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/app/ScriptRunner.h"
#include "platform/app/WindowGeometry.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/World.h"
#include "platform/input/InputTranslator.h"
#include "platform/io/DataFolder.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/WorldRenderer.h"

namespace pm {

namespace {
// A frame that took longer than this (a stall, a breakpoint, a dragged window) counts as this
// long, so that nothing jumps across the board afterwards.
constexpr float kMaxDeltaSec = 0.25f;
}  // namespace

namespace {

// Shared by the whole process, because the static RequestQuit has no App to work on. Nothing sets
// it back to false.
bool& QuitRequested() {
    static bool requested = false;
    return requested;
}

// Signals that ask the program to end, counted by the handler (which may do nothing else); the
// loop turns them into a close.
volatile std::sig_atomic_t g_endSignals = 0;

// May interrupt the program at any point, so it only changes a volatile sig_atomic_t; logging or
// saving here could meet a half-updated heap or a held lock.
extern "C" void CountEndSignal(int /*signal*/) {
    g_endSignals = g_endSignals + 1;
}

void CatchEndSignals() {
    // The braces clear the flags too, so the handler stays installed after the first signal and a
    // second one is counted as well.
    struct sigaction action {};
    action.sa_handler = CountEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(signal, &action, nullptr) != 0) {
            Log::Warning("Cannot catch signal " + std::to_string(signal) +
                         ": it ends the game without a save");
        }
    }
}

// The game's icon on its window, for the desktop's task bar and window switcher. Without the file
// the window keeps the desktop's default icon and the game goes on.
void SetWindowIcon(SDL_Window* window) {
    std::string error;
    const std::optional<Texture> icon = DecodeImageFile(AssetFolder::Path() / "icon.png", &error);
    if (!icon || icon->empty()) {
        Log::Warning("No window icon: " + error);
        return;
    }
    // Textures keep their rows from the bottom; a surface wants them from the top.
    const int w = icon->width();
    const int h = icon->height();
    const int bpp = icon->bytesPerPixel();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // With h = 32, row 0 of the surface comes from row 31 of the texture and row 31 from row
        // 0. The source steps by the texture's own rowBytes(), the target by exactly w × 4.
        const std::uint8_t* from =
            icon->data().data() + static_cast<std::size_t>(h - 1 - y) * icon->rowBytes();
        std::uint8_t* to = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, from += bpp, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = bpp == 4 ? from[3] : 255;
        }
    }
    // The surface borrows the pixels of `rgba` without copying them, so the vector has to live
    // until SDL_FreeSurface. RGBA32 means red first in memory on any processor, the order the loop
    // above writes.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning(std::string("No window icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

}  // namespace

// The frame in progress runs to its end; the next call of Frame returns false before polling
// events. readyToClose is not asked, so whatever must be saved has to be saved by the caller.
void App::RequestQuit() {
    QuitRequested() = true;
}

// Doubles as the ScriptHost given to ScriptRunner, so a script's frames go through the same Frame
// as those of the plain loop.
struct App::Impl final : ScriptHost {
    AppOptions options;
    // Borrowed. The world is destroyed before the shell, so the destructor must not follow this
    // pointer.
    World* world = nullptr;
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlRenderDevice> device;
    std::unique_ptr<InputTranslator> translator;
    WorldRenderer renderer;
    bool sdlStarted = false;
    bool quit = false;
    bool closeAsked = false;  // the window was closed or an end signal came
    double closeAskedSec = 0.0;
    std::uint64_t framesRun = 0;
    // Counter reading at the start of the last frame; 0 means there is no earlier frame to measure
    // from.
    Uint64 lastTick = 0;
    double nextDeadlineSec = 0.0;
    // Window coordinates (mouse events) to renderer pixels; they differ on high-density screens.
    PixelMapping pixels;
    int outputW = 0;
    int outputH = 0;
    // The window's place for the next start: kept unless the run is headless or --window set it.
    bool keepPlacement = false;
    WindowRect normalRect;  // the last place and size while neither maximised nor full screen

    // The order matters: the device goes while its window still exists, the placement is read from
    // the window before that is destroyed, and SDL_Quit comes last. The window and SDL steps are
    // skipped when Open never reached them.
    ~Impl() override {
        // No worker thread outlives the shell (the world, gone before it, waited for its tasks).
        WorkerPool::Shared().Join();
        device.reset();  // destroys the renderer and every texture made with it
        if (window) {
            SavePlacement();
            SDL_DestroyWindow(window);
        }
        if (sdlStarted) {
            SDL_Quit();
        }
    }

    bool RunFrame() override { return world && Frame(*world); }
    bool Screenshot(const std::filesystem::path& path, std::string* error) override {
        return Screen::SaveScreenshot(path, error);
    }
    // Queues the event SDL sends for the close button, so a scripted close passes through
    // PumpEvents and MayClose as a player's does, in the next frame at the earliest.
    bool CloseWindow(std::string* error) override {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = SDL_GetWindowID(window);
        if (SDL_PushEvent(&e) < 0) {
            if (error) {
                *error = SDL_GetError();
            }
            return false;
        }
        return true;
    }

    // Takes window coordinates. The world's screen size and the mouse mapping follow only when
    // PumpEvents meets the resulting size event, so run a frame before relying on them.
    bool ResizeWindow(int width, int height, std::string* error) override {
        if (!window) {
            if (error) {
                *error = "there is no window";
            }
            return false;
        }
        SDL_SetWindowSize(window, width, height);
        return true;
    }

    // Counts from an arbitrary start, so only the difference of two readings means anything.
    static double NowSec() {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }

    // Needs the window, the device and the translator, so Open calls it after making all three.
    // The world gets its size first, because the translator is then given the world's
    // screenHeight().
    void UpdateSize(World& w) {
        int winW = 0, winH = 0;
        SDL_GetWindowSize(window, &winW, &winH);
        if (SDL_GetRendererOutputSize(device->renderer(), &outputW, &outputH) != 0 || outputW <= 0 ||
            outputH <= 0) {
            outputW = winW;
            outputH = winH;
        }
        pixels = PixelMapping::FromSizes(winW, winH, outputW, outputH);
        w.SetScreenSize(outputW, outputH);
        translator->SetWindowHeight(w.screenHeight());
    }

    glm::vec2 MousePixels(int x, int y) const {
        return pixels.ToPixels(static_cast<float>(x), static_cast<float>(y));
    }

    bool NormalWindow() const {
        return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN |
                                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED)) == 0;
    }

    // Where the window opens: --window's size (and under --headless) centred; else the place
    // the last run kept, or on a first start a window fitted to the first display.
    WindowPlacement ChoosePlacement() {
        WindowPlacement placement;
        placement.rect = {0, 0, options.windowWidth, options.windowHeight};
        // The zero position is never used: Open centres the window when keepPlacement is false and
        // takes only the width and height from here.
        if (!keepPlacement) {
            return placement;
        }
        std::vector<WindowRect> displays;
        std::vector<WindowRect> usable;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect bounds{};
            SDL_Rect area{};
            // A display whose bounds cannot be read is left out of both lists, so equal indexes in
            // `displays` and `usable` keep meaning the same display.
            if (SDL_GetDisplayBounds(i, &bounds) != 0) {
                continue;
            }
            if (SDL_GetDisplayUsableBounds(i, &area) != 0) {
                area = bounds;
            }
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
            usable.push_back({area.x, area.y, area.w, area.h});
        }
        std::string error;
        const std::optional<WindowPlacement> stored = WindowGeometry::Load(DataFolder::Path(), &error);
        if (!error.empty()) {
            Log::Warning("The window's last place is not used: " + error);
        }
        if (stored) {
            placement = *stored;
            placement.rect = WindowGeometry::Restore(stored->rect, displays, usable);
        } else if (!usable.empty()) {
            placement.rect = WindowGeometry::FirstWindow(usable.front());
        } else {
            placement.rect = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth,
                              options.windowHeight};
        }
        return placement;
    }

    // Leaves normalRect alone while the window is maximised, minimised or full screen. A 540x960
    // window at 100,50 that is then maximised is still remembered as 540x960 at 100,50, and
    // SavePlacement stores that together with the maximised mark.
    void NoteNormalRect() {
        if (keepPlacement && window && NormalWindow()) {
            SDL_GetWindowPosition(window, &normalRect.x, &normalRect.y);
            SDL_GetWindowSize(window, &normalRect.w, &normalRect.h);
        }
    }

    void SavePlacement() {
        if (!keepPlacement) {
            return;
        }
        const Uint32 flags = SDL_GetWindowFlags(window);
        WindowPlacement placement;
        placement.rect = normalRect;
        placement.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        placement.fullScreen = (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
        std::string error;
        if (!WindowGeometry::Save(DataFolder::Path(), placement, &error)) {
            Log::Warning("The window's place is not kept: " + error);
        }
    }

    void ToggleFullscreen() {
        // SDL's desktop full-screen flag contains the bit of plain full screen, so this is true in
        // either mode.
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
        }
    }

    // Empties the queue before the world's step, so that step sees all input that has arrived. A
    // close is only noted here; Frame decides on it after the last event.
    void PumpEvents(World& w) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    closeAsked = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        UpdateSize(w);
                        NoteNormalRect();
                    } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                        NoteNormalRect();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        translator->FocusLost();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        translator->FocusGained();
                    } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        translator->Minimised(true);
                    } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        translator->Minimised(false);
                    } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        closeAsked = true;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) {
                        break;  // made up from a touch, which arrives as a finger event too
                    }
                    const MouseButton button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                                               : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                                                     : MouseButton::Other;
                    translator->MouseButtonEvent(button, e.type == SDL_MOUSEBUTTONDOWN,
                                                 MousePixels(e.button.x, e.button.y));
                    break;
                }
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID) {
                        translator->MouseMotion(MousePixels(e.motion.x, e.motion.y));
                    }
                    break;
                case SDL_MOUSEWHEEL:
                    if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                        // SDL reports the opposite sign for a flipped wheel (natural scrolling),
                        // and negating it gives the sign one meaning. The wheel event carries no
                        // modifier keys, so Ctrl comes from the keyboard state.
                        const float amount = e.wheel.preciseY;
                        translator->MouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -amount : amount,
                                               (SDL_GetModState() & KMOD_CTRL) != 0);
                    }
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // Finger positions come as fractions of the window.
                    const glm::vec2 p{e.tfinger.x * static_cast<float>(outputW),
                                      e.tfinger.y * static_cast<float>(outputH)};
                    // `p` is already in renderer pixels: x = 0.5 on an output 1080 wide gives 540.
                    // Passing it through MousePixels would scale it a second time.
                    if (e.type == SDL_FINGERDOWN) {
                        translator->FingerDown(e.tfinger.touchId, e.tfinger.fingerId, p);
                    } else if (e.type == SDL_FINGERMOTION) {
                        translator->FingerMotion(e.tfinger.touchId, e.tfinger.fingerId, p);
                    } else {
                        translator->FingerUp(e.tfinger.touchId, e.tfinger.fingerId);
                    }
                    break;
                }
                case SDL_KEYDOWN:
                    // A held key sends repeats; dropping them also keeps a held F11 from flipping
                    // the window back and forth.
                    if (e.key.repeat) {
                        break;
                    }
                    if (e.key.keysym.sym == SDLK_F11 && !options.headless) {
                        ToggleFullscreen();
                    }
                    translator->Key(SDL_GetKeyName(e.key.keysym.sym), (e.key.keysym.mod & KMOD_CTRL) != 0,
                                    (e.key.keysym.mod & KMOD_SHIFT) != 0);
                    break;
                case SDL_DROPFILE:
                    if (e.drop.file != nullptr && fileDropped) {
                        fileDropped(e.drop.file);
                    }
                    SDL_free(e.drop.file);  // SDL hands the path over
                    break;
                case SDL_DROPTEXT:
                    // Dropped text is ignored, but its buffer arrives in the same field and is the
                    // program's to free.
                    SDL_free(e.drop.file);
                    break;
                default:
                    break;
            }
        }
    }

    // Sleeps until a deadline that moves on by one period a frame, so rounding to whole
    // milliseconds does not add up. At 60 frames a second the period is about 16.67 ms: after 5 ms
    // of work 11.67 are left, 11 are slept, and the other 0.67 goes into the next frame's wait. A
    // target of 0 or less means no waiting.
    void Pace(int targetFps) {
        if (targetFps <= 0) {
            return;
        }
        const double period = 1.0 / targetFps;
        const double now = NowSec();
        if (nextDeadlineSec == 0.0 || now - nextDeadlineSec > period) {
            nextDeadlineSec = now;  // first frame, or fell behind: do not race to catch up
        }
        nextDeadlineSec += period;
        const double waitSec = nextDeadlineSec - NowSec();
        if (waitSec > 0.0) {
            SDL_Delay(static_cast<Uint32>(waitSec * 1000.0));
        }
    }

    // Whether a close that was asked for may happen now: once the game says so, on a second
    // signal, or when it has waited too long.
    bool MayClose() {
        // The waiting time starts at this first call. closeAsked is never cleared, so Frame comes
        // back here every frame until the answer is true, while the reason is logged once.
        if (closeAskedSec == 0.0) {
            closeAskedSec = NowSec();
            Log::Info(g_endSignals > 0 ? "Asked to end by a signal" : "The window was closed");
        }
        // Only signals count: a closed window followed by one signal still waits for the game.
        if (g_endSignals > 1) {
            return true;
        }
        if (NowSec() - closeAskedSec > kCloseWaitSec) {
            Log::Warning("Closing without waiting any longer for the game");
            return true;
        }
        return !readyToClose || readyToClose();
    }

    // While a close is waiting for the game, whole frames keep running, which is what lets a save
    // finish. With --frames 3, the calls at framesRun 0, 1 and 2 run and the fourth returns false.
    bool Frame(World& w) {
        quit = quit || QuitRequested();
        if (quit || (options.frames && framesRun >= *options.frames)) {
            return false;
        }
        PumpEvents(w);
        closeAsked = closeAsked || g_endSignals > 0;
        if (closeAsked && MayClose()) {
            quit = true;
        }
        if (quit) {
            return false;
        }
        const Uint64 tick = SDL_GetPerformanceCounter();
        float dt = 0.0f;
        // A fixed step is used as given and is not clamped.
        if (options.fixedDtSec) {
            dt = *options.fixedDtSec;
        } else if (lastTick == 0) {
            // The first frame counts as one period of the target, 1/60 s at 60. The max keeps a
            // target of 0 from dividing by zero.
            dt = 1.0f / static_cast<float>(std::max(1, w.targetFrameRate()));
        } else {
            dt = static_cast<float>(static_cast<double>(tick - lastTick) /
                                    static_cast<double>(SDL_GetPerformanceFrequency()));
            // A stall of 3 s reaches the game as 0.25 s.
            dt = std::clamp(dt, 0.0f, kMaxDeltaSec);
        }
        // Taken before the world's step, so the next dt covers this whole frame with its drawing
        // and Pace's sleep.
        lastTick = tick;

        // The drawing is handed in as a callback because it belongs between the world's update and
        // the end of its frame.
        w.Frame(dt, [&] {
            device->BeginFrame();
            renderer.Draw(*device);
            device->Present();
        });
        ++framesRun;
        if (!options.fixedDtSec) {
            Pace(w.targetFrameRate());
        }
        return true;
    }
};

App::App(AppOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

// Defined here, where Impl is complete; the header only declares it, and unique_ptr cannot delete
// an incomplete type.
App::~App() = default;

bool App::Open(World& world, std::string* error) {
    Impl& d = *impl_;
    // Appends SDL's last error, so call it straight after the SDL call that failed, before another
    // one replaces the text.
    const auto fail = [&](const std::string& what) {
        if (error) {
            *error = what + ": " + SDL_GetError();
        }
        return false;
    };
    if (d.options.headless) {
        // Read by SDL_Init, so they must be in place before it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The mouse is mapped to touch 0 here; SDL must not make touches of its own from it.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The game's own handlers, so that a SIGTERM in a game saves the puzzle before the end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return fail("cannot start SDL");
    }
    d.sdlStarted = true;
    // From here on these signals no longer end the process by themselves; they take effect when
    // Frame next looks at the count.
    CatchEndSignals();

    // Drawn at the display's full pixel size: on a scaled display the drawable is larger than
    // the window's size in window coordinates (UpdateSize maps one to the other).
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (d.options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    d.keepPlacement = !d.options.headless && !d.options.windowGiven;
    const WindowPlacement placement = d.ChoosePlacement();
    // Testing x is enough, because ChoosePlacement sets x and y to the centring value together.
    const bool placed = d.keepPlacement && placement.rect.x != SDL_WINDOWPOS_CENTERED;
    d.window = SDL_CreateWindow("Piecemere", placed ? placement.rect.x : SDL_WINDOWPOS_CENTERED,
                                placed ? placement.rect.y : SDL_WINDOWPOS_CENTERED, placement.rect.w,
                                placement.rect.h, flags);
    if (!d.window) {
        return fail("cannot open the window");
    }
    // The fallback for a window that does not open as a normal one; otherwise NoteNormalRect
    // replaces it with the real place, before maximising or full screen can change that.
    d.normalRect = placement.rect;
    d.NoteNormalRect();
    if (placement.maximised) {
        SDL_MaximizeWindow(d.window);
    }
    if (placement.fullScreen && SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Warning(std::string("Cannot open full screen: ") + SDL_GetError());
    }
    if (d.keepPlacement) {
        Log::Info("Window: " + std::to_string(d.normalRect.w) + "x" + std::to_string(d.normalRect.h) +
                  " at " + std::to_string(d.normalRect.x) + "," + std::to_string(d.normalRect.y) +
                  (placement.maximised ? ", maximised" : "") + (placement.fullScreen ? ", full screen" : ""));
    }
    SetWindowIcon(d.window);
    SDL_Renderer* renderer = nullptr;
    // A missing GPU renderer is no failure: the software one is tried next, and Open gives up only
    // when that fails too. Headless runs go straight to software.
    if (!d.options.headless) {
        renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) {
            Log::Warning(std::string("No GPU renderer (") + SDL_GetError() + "); drawing in software");
        }
    }
    if (!renderer) {
        renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        return fail("cannot make a renderer");
    }
    d.device = std::make_unique<SdlRenderDevice>(renderer);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        Log::Info(std::string("Renderer: ") + info.name +
                  (d.device->usesPreparedQuads() ? " (prepared quads)" : ""));
    }
    Screen::SetReader(d.device.get());
    // The height from the options is only a starting value, replaced at once by UpdateSize.
    d.translator = std::make_unique<InputTranslator>(world.input(), d.options.windowHeight);
    d.UpdateSize(world);
    d.world = &world;
    return true;
}

// Returns 1 when no successful Open came before. A script that stops because the app was closing
// counts as success: a warning and 0.
int App::Run(World& world, const Script* script) {
    Impl& d = *impl_;
    d.world = &world;
    if (!d.device) {
        Log::Error("App::Run before App::Open");
        return 1;
    }
    if (script) {
        ScriptRunner runner(*script, world, *d.translator, d);
        const ScriptRunner::Result result = runner.Run();
        if (!result.ok) {
            Log::Error(result.message);
            return 2;
        }
        if (result.stoppedEarly) {
            Log::Warning("The script " + script->fileName + " stopped early: the app was closing");
        }
        return 0;
    }
    while (d.Frame(world)) {
    }
    return 0;
}

// Lets a caller drive the loop itself; without a device it returns false and runs nothing.
bool App::RunFrame(World& world) {
    impl_->world = &world;
    return impl_->device && impl_->Frame(world);
}

}  // namespace pm
