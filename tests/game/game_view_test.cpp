// The game in a real window, checked the way a person would: what is on screen where the camera says a
// room, a passenger or a taxi is, what the house-ad card does, and how far the camera can reach.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "../platform/render/GlTestSupport.h"
#include "RefusingSaveHelper.h"
#include "TestTempDir.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityTaxi.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Game.h"
#include "game/GameView.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/input/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "presentation/CameraManager.h"
#include "services/AdManager.h"

namespace fs = std::filesystem;

// Opens the view or ends the test (skipped without a display, failed under CI).
#define OPEN_VIEW(w, h)                                                                                                                    \
    Open(w, h);                                                                                                                            \
    if (HasFatalFailure() || IsSkipped()) return

// The view draws on its render thread, unless the environment turned that off for this run.
#define REQUIRE_RENDER_THREAD()                                                                                                            \
    if (const char* off = std::getenv("TERMINUS_RENDER_THREAD"); off && std::string(off) == "0")                                           \
        GTEST_SKIP() << "TERMINUS_RENDER_THREAD=0";                                                                                        \
    ASSERT_TRUE(view->RenderThreaded())

namespace terminus {
namespace {

float Distance(const Color& a, const Color& b) { return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}); }

struct GameViewTest : ::testing::Test {
    testing::TempDir dir{"terminus_view"};
    std::unique_ptr<Game> game;
    std::unique_ptr<GameView> view;

    // A started game in the running station, seen through a hidden window of this size.
    void Open(int width, int height, uint64_t seed = 3) {
        window::Window probe;
        TERMINUS_OPEN_TEST_WINDOW(probe, 64, 64);
        probe.Close();
        GameOptions o;
        o.dataDir = dir.str();
        o.seed = seed;
        o.tutorialAutoStart = false;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunUntilGame(error)) << error;
        // The start popups (the newbie pack's) are closed, as a player would, so that the station shows.
        for (int i = 0; i < 120; ++i) {
            game->RunScriptStep([] { MyGameEntry::UI().CloseAllPopups(); });
            game->Frame();
        }
        view = std::make_unique<GameView>(*game);
        ViewOptions vo;
        vo.width = width;
        vo.height = height;
        vo.hidden = true;
        vo.vsync = false;
        ASSERT_TRUE(view->Open(vo, error)) << error;
    }
    void TearDown() override {
        view.reset();
        game.reset();
    }
    void Run(double seconds) {
        std::string error;
        ASSERT_TRUE(game->RunSeconds(seconds, error)) << error;
    }
    SceneWorld& World() { return game->Ctx().Get<SceneWorld>(); }
    // A canvas drawn over everything else, for widgets a test makes.
    SceneObject& OverlayCanvas() {
        SceneObject& canvas = World().CreateObject("TestOverlay");
        canvas.AddComponent<Canvas>().SetSortingOrder(30000);
        canvas.AddComponent<RectTransform>();
        return canvas;
    }
    Camera& MainCamera() {
        ContextScope scope(game->Ctx());
        return *Camera::Main();
    }
    // Moves the main camera so that a ground point comes to the centre of the view.
    void CenterOn(const Vec3& point) {
        ContextScope scope(game->Ctx());
        Camera& cam = *Camera::Main();
        auto hit = cam.ViewportPointOnPlane({0.5f, 0.5f}, point.y);
        ASSERT_TRUE(hit);
        Vec3 p = cam.Object().Position();
        cam.Object().SetPosition({p.x + point.x - hit->x, p.y, p.z + point.z - hit->z});
    }
    Color PixelOver(const Vec3& world) {
        Vec3 p = view->WorldToPixel(world);
        return view->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    const PrimitiveMesh* Mesh(const std::string& path) {
        SceneObject* o = World().Find(path, true);
        return o ? o->GetComponent<PrimitiveMesh>() : nullptr;
    }
};

TEST_F(GameViewTest, ABuiltRoomShowsItsFloorColourAtItsCentre) {
    OPEN_VIEW(1280, 720);
    Run(3);
    const PrimitiveMesh* floor = Mesh("Station/Buildings/Room_1_Parking/Floor");
    ASSERT_NE(floor, nullptr);
    Vec3 centre = floor->Object().Position();
    CenterOn(centre);
    view->Render();
    Color seen = PixelOver(centre + Vec3{0, 0.02f, 0});
    EXPECT_LT(Distance(seen, floor->GetColor()), 0.1f) << seen.ToHex() << " for " << floor->GetColor().ToHex();
    const Color background = render::GlRendererSettings{}.background;
    EXPECT_GT(Distance(seen, background), 0.05f);
    const PrimitiveMesh* ground = Mesh("Station/Environment/Ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_GT(Distance(seen, ground->GetColor()), 0.1f) << "the floor, not the grass around it";
}

TEST_F(GameViewTest, PassengersAndTaxisAreDrawnWhereTheyStand) {
    OPEN_VIEW(1280, 720);
    Run(12);
    ContextScope scope(game->Ctx());
    struct Target {
        SceneObject* look;
        const PrimitiveMesh* body;
    };
    std::vector<Target> targets;
    for (EntityCustomer* c : World().FindObjectsOfType<EntityCustomer>())
        if (SceneObject* look = c->replaceObj.Get(); look && c->IsShown())
            if (auto* body = look->GetComponentInChildren<PrimitiveMesh>()) {
                targets.push_back({look, body});
                break;
            }
    for (EntityTaxi* t : World().FindObjectsOfType<EntityTaxi>())
        if (SceneObject* look = t->replaceObj.Get(); look && t->IsShown())
            if (auto* body = look->GetComponentInChildren<PrimitiveMesh>()) {
                targets.push_back({look, body});
                break;
            }
    ASSERT_EQ(targets.size(), 2u) << "a passenger and a taxi after 12 s";
    for (const Target& t : targets) {
        Vec3 at = t.body->Object().Position();
        CenterOn(at);
        view->Render();
        Color with = PixelOver(at);
        t.look->SetActive(false);
        view->Render();
        Color without = PixelOver(at);
        t.look->SetActive(true);
        EXPECT_GT(Distance(with, without), 0.08f) << t.look->Name() << ": " << with.ToHex() << " vs " << without.ToHex();
        // A passenger's body shows its colour (a taxi's centre is its cabin).
        if (&t == &targets[0]) {
            EXPECT_LT(Distance(with, t.body->GetColor()), Distance(without, t.body->GetColor())) << t.look->Name();
        }
    }
    // A taxi's body is clearly larger than a passenger's on screen.
    Vec2 passenger{targets[0].body->WorldSize().x, targets[0].body->WorldSize().y};
    Vec2 taxi{targets[1].body->WorldSize().x, targets[1].body->WorldSize().z};
    EXPECT_GT(taxi.x * taxi.y, 4 * passenger.x * passenger.y);
}

TEST_F(GameViewTest, DrawCallsStayTheSameWithFiveHundredMorePassengers) {
    OPEN_VIEW(1280, 720);
    Run(2);
    view->Render();
    const render::RenderStats before = view->LastStats();
    {
        ContextScope scope(game->Ctx());
        std::string error;
        auto asset = MyGameEntry::Assets().LoadNow("Entities/Customers/KY_NPC_BL_1", AssetKind::Template, &error);
        ASSERT_TRUE(asset) << error;
        auto tmpl = SceneTemplate::FromAsset(*asset, &error);
        ASSERT_TRUE(tmpl) << error;
        for (int i = 0; i < 500; ++i) {
            SceneObject& p = World().Instantiate(*tmpl);
            p.SetPosition({static_cast<float>(i % 25) - 12, 0, static_cast<float>(i / 25) - 10});
            p.AddComponent<ContactShadow>();
        }
    }
    view->Render();
    const render::RenderStats after = view->LastStats();
    EXPECT_GE(after.instances, before.instances + 1000);
    EXPECT_EQ(after.shadows, before.shadows + 500);
    EXPECT_EQ(after.drawCalls, before.drawCalls);
    EXPECT_LE(after.drawCalls, 64);
}

// Every room comes into view somewhere within the drag camera's range, in portrait and landscape.
TEST_F(GameViewTest, TheWholeStationIsReachableInPortraitAndLandscape) {
    for (auto [w, h] : {std::pair{720, 1280}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TearDown();
        OPEN_VIEW(w, h);
        EXPECT_EQ(view->Width(), w);
        EXPECT_EQ(view->Height(), h);
        ContextScope scope(game->Ctx());
        MyDragCamera* drag = CameraManager::GetInstance()->DragCamera();
        ASSERT_NE(drag, nullptr);
        std::map<std::string, bool> seen;
        for (SceneObject* b : World().Find("Station/Buildings")->Children()) seen[b->Name()] = false;
        ASSERT_EQ(seen.size(), 19u);
        const Color background = render::GlRendererSettings{}.background;
        // Camera stops across the range, closer than the view is wide or deep.
        const float halfH = Camera::Main()->OrthographicSize(), halfW = halfH * static_cast<float>(w) / static_cast<float>(h);
        const int stepsX = static_cast<int>(std::ceil((drag->rangeX[1] - drag->rangeX[0]) / (1.5f * halfW)));
        const int stepsZ = static_cast<int>(std::ceil((drag->rangeZ[1] - drag->rangeZ[0]) / (1.5f * halfH)));
        for (int i = 0; i <= stepsX; ++i)
            for (int j = 0; j <= stepsZ; ++j) {
                float x = drag->rangeX[0] + (drag->rangeX[1] - drag->rangeX[0]) * static_cast<float>(i) / static_cast<float>(stepsX);
                float z = drag->rangeZ[0] + (drag->rangeZ[1] - drag->rangeZ[0]) * static_cast<float>(j) / static_cast<float>(stepsZ);
                Camera::Main()->Object().SetPosition({x, drag->cameraStartPos.y, z});
                view->Render();
                for (auto& [name, ok] : seen) {
                    Vec3 p = view->WorldToPixel(World().Find("Station/Buildings/" + name)->Position());
                    if (p.x < 1 || p.y < 1 || p.x >= static_cast<float>(w - 1) || p.y >= static_cast<float>(h - 1)) continue;
                    Color c = view->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
                    if (Distance(c, background) > 0.05f) ok = true;
                }
            }
        for (auto& [name, ok] : seen) EXPECT_TRUE(ok) << name << " never comes into view";
    }
}

TEST_F(GameViewTest, APortraitWindowSeesAsFarAcrossAsALandscapeOneSeesDown) {
    OPEN_VIEW(720, 1280);
    const float authored = MainCamera().OrthographicSize();
    view->Render();
    EXPECT_FLOAT_EQ(MainCamera().OrthographicSize(), authored * 1280.0f / 720.0f);
    // A zoom (someone else setting the size) is kept, fitted the same way.
    MainCamera().SetOrthographicSize(MainCamera().OrthographicSize() / 2);
    view->Render();
    EXPECT_FLOAT_EQ(MainCamera().OrthographicSize(), authored * 1280.0f / 720.0f / 2);
}

TEST_F(GameViewTest, TheHouseAdCardClosesByItsButtonOrWhenWatched) {
    OPEN_VIEW(960, 540);
    Run(3);
    ContextScope scope(game->Ctx());
    auto* network = dynamic_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network());
    ASSERT_NE(network, nullptr);
    // Without video tickets a rewarded request shows an ad.
    auto* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    ASSERT_NE(wallet, nullptr);
    wallet->AddCurrency(EnumCurrency::VideoTicket, -wallet->GetCurrency(static_cast<int>(EnumCurrency::VideoTicket)));
    std::vector<WatchAdState> results;
    auto show = [&] {
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::Default, [&](WatchAdState s) { results.push_back(s); });
        Run(0.1);
        ASSERT_NE(network->CurrentCard(), nullptr);
    };
    show();
    view->Render();
    // The card is drawn: white in the middle, dimmed game around it.
    Color middle = view->PixelAt(480, 200);
    EXPECT_GT(std::min({middle.r, middle.g, middle.b}), 0.95f) << middle.ToHex();
    std::optional<UiRect> close = view->AdCloseButton();
    ASSERT_TRUE(close);
    // A click on the close button (window points, y down) closes it early: no reward.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(close->x + close->width / 2);
    e.button.y = 540 - static_cast<int>(close->y + close->height / 2);
    view->GetWindow().HandleEvent(e, nullptr);
    e.type = SDL_MOUSEBUTTONUP;
    view->GetWindow().HandleEvent(e, nullptr);
    EXPECT_EQ(network->CurrentCard(), nullptr);
    Run(1.5); // the network may still report a reward within a second of the close
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0], WatchAdState::Successful);

    // Watched to its end, the card goes by itself and the reward is given.
    Run(2);
    show();
    for (int i = 0; i < 60 * 8 && network->CurrentCard(); ++i) {
        game->Frame();
        view->Update();
    }
    EXPECT_EQ(network->CurrentCard(), nullptr);
    Run(1.5);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], WatchAdState::Successful);
}

TEST_F(GameViewTest, ShortcutsPauseTakeScreenshotsAndOpenTheSettings) {
    OPEN_VIEW(640, 360);
    Run(1);
    auto key = [&](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        view->GetWindow().HandleEvent(e, nullptr);
    };
    key(SDLK_SPACE);
    EXPECT_TRUE(game->IsPaused());
    double at = game->GameSeconds();
    for (int i = 0; i < 30; ++i) game->Frame();
    EXPECT_EQ(game->GameSeconds(), at) << "the game clock stands";
    view->Render();
    bool label = false;
    for (const render::DrawUi& e : view->LastFrame().ui)
        for (const TextRun& r : e.Runs()) label = label || r.text.find("Paused") != std::string::npos;
    EXPECT_TRUE(label);
    key(SDLK_SPACE);
    EXPECT_FALSE(game->IsPaused());
    for (int i = 0; i < 30; ++i) game->Frame();
    EXPECT_GT(game->GameSeconds(), at);

    std::string saved;
    view->onScreenshotSaved = [&](const std::string& path) { saved = path; };
    key(SDLK_F12);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(fs::path(saved).parent_path(), dir.path);
    EXPECT_GT(fs::file_size(saved), 1000u);

    // Esc with nothing on top opens the settings, and closes them again; it never quits.
    auto showing = [&](const char* form) {
        for (int i = 0; i < 3; ++i) game->Frame();
        bool open = false;
        game->RunScriptStep([&] { open = MyGameEntry::UI().Manager().GetUIFormByShortName(form) != nullptr; });
        return open;
    };
    key(SDLK_ESCAPE);
    EXPECT_TRUE(showing("UIPopup_Setting"));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(showing("UIPopup_Setting"));
    EXPECT_FALSE(view->QuitRequested());
}

TEST_F(GameViewTest, TheWindowSizeIsRememberedBetweenRuns) {
    OPEN_VIEW(700, 500);
    view->RememberSize();
    view.reset();
    view = std::make_unique<GameView>(*game);
    ViewOptions vo;
    vo.hidden = true;
    std::string error;
    ASSERT_TRUE(view->Open(vo, error)) << error;
    EXPECT_EQ(view->GetWindow().WindowWidth(), 700);
    EXPECT_EQ(view->GetWindow().WindowHeight(), 500);
}

// Pixels of a region of the last frame shown, and how many bytes two such reads differ in.
std::vector<uint8_t> Shown(GameView& view, const UiRect& r) {
    std::vector<uint8_t> px;
    EXPECT_TRUE(view.ReadPixels(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height), px));
    return px;
}
size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 0) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > tolerance;
    return n;
}

// The game runs on while its frames are drawn on the render thread; after a resize the frame is drawn
// at the new size, the screenshot and pixel reads are that frame, and it is what the game thread
// draws itself from the same state.
TEST_F(GameViewTest, TheRenderThreadDrawsWhatTheGameThreadDrawsAlsoAfterAResize) {
    OPEN_VIEW(360, 480);
    REQUIRE_RENDER_THREAD();
    for (int i = 0; i < 30; ++i) {
        game->Frame();
        view->Render();
    }
    SDL_Window* handle = view->GetWindow().Handle();
    SDL_SetWindowSize(handle, 640, 360);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(handle);
    view->GetWindow().HandleEvent(e, nullptr);
    ASSERT_EQ(view->Width(), 640);
    ASSERT_EQ(view->Height(), 360);
    const PrimitiveMesh* floor = Mesh("Station/Buildings/Room_1_Parking/Floor");
    ASSERT_NE(floor, nullptr);
    const Vec3 centre = floor->Object().Position() + Vec3{0, 0.02f, 0};
    CenterOn(centre);
    view->Render();
    const std::string shot = (dir.path / "threaded.png").string();
    std::string error;
    ASSERT_TRUE(view->SaveScreenshot(shot, error)) << error;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 640);
    EXPECT_EQ(png->h, 360);
    SDL_FreeSurface(png);
    const Vec3 at = view->WorldToPixel(centre);
    EXPECT_NEAR(at.x, 320, 2);
    EXPECT_NEAR(at.y, 180, 2);
    const Color seen = view->PixelAt(320, 180);
    EXPECT_LT(Distance(seen, floor->GetColor()), 0.1f) << seen.ToHex() << " for " << floor->GetColor().ToHex();
    const std::vector<uint8_t> threaded = Shown(*view, {0, 0, 640, 360});

    // The same state drawn on the game thread.
    view.reset();
    view = std::make_unique<GameView>(*game);
    ViewOptions vo;
    vo.width = 640;
    vo.height = 360;
    vo.hidden = true;
    vo.vsync = false;
    vo.renderThread = false;
    ASSERT_TRUE(view->Open(vo, error)) << error;
    ASSERT_FALSE(view->RenderThreaded());
    view->Render();
    const std::vector<uint8_t> synchronous = Shown(*view, {0, 0, 640, 360});
    EXPECT_LE(Differing(threaded, synchronous, 8), threaded.size() / 1000) << "of " << threaded.size() << " bytes";
    EXPECT_LT(Distance(view->PixelAt(320, 180), seen), 0.02f);
    EXPECT_NEAR(view->WorldToPixel(centre).x, at.x, 0.01f);
}

// The next simulation frame may rewrite or destroy the widgets a handed frame was collected from: the
// frame shows them as they were (it owns their texts and sprite names).
TEST_F(GameViewTest, AHandedFrameShowsItsWidgetsAsTheyWereWhenCollected) {
    OPEN_VIEW(640, 360);
    REQUIRE_RENDER_THREAD();
    ContextScope scope(game->Ctx());
    SceneObject& canvas = OverlayCanvas();
    auto box = [&](const char* name, const Vec2& pos, const Vec2& size) -> SceneObject& {
        SceneObject& o = World().CreateObject(name, &canvas);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        return o;
    };
    SceneObject& labelObject = box("Label", {20, 20}, {300, 80});
    Text& label = labelObject.AddComponent<Text>();
    label.SetFontSize(48);
    label.SetColor(Color(0.1f, 0.1f, 0.1f, 1));
    SceneObject& iconObject = box("Icon", {400, 20}, {90, 90});
    Image& icon = iconObject.AddComponent<Image>();
    const std::string first = "UI/Images/CurrencyIcon/1", second = "UI/Images/CurrencyIcon/3";
    auto show = [&](const char* text, const std::string& sprite) {
        label.SetText(text);
        icon.SetSprite(sprite);
        view->Render();
        view->WaitForFrame();
    };
    show("WWWWW", first);
    std::optional<UiRect> labelRect, iconRect;
    for (const render::DrawUi& d : view->LastFrame().ui) {
        if (d.kind == render::DrawUi::Kind::Text && !d.Runs().empty() && d.Runs()[0].text == "WWWWW") labelRect = d.rect;
        if (d.kind == render::DrawUi::Kind::Sprite && d.sprite == first) iconRect = d.rect;
    }
    ASSERT_TRUE(labelRect && iconRect);
    const std::vector<uint8_t> labelBefore = Shown(*view, *labelRect), iconBefore = Shown(*view, *iconRect);
    // The changes show in a frame collected after them.
    show("i", second);
    ASSERT_GT(Differing(Shown(*view, *labelRect), labelBefore), 100u);
    ASSERT_GT(Differing(Shown(*view, *iconRect), iconBefore), 100u);

    // A frame handed over with the first look, its drawing held while the game changes the widgets,
    // runs a frame and destroys them.
    label.SetText("WWWWW");
    icon.SetSprite(first);
    std::promise<void> release;
    view->onDrawStart = [held = release.get_future().share()] { held.wait(); };
    view->CollectFrame();
    view->DrawFrame();
    label.SetText("i");
    icon.SetSprite(second);
    game->Frame();
    canvas.Destroy();
    game->Frame();
    release.set_value();
    view->WaitForFrame();
    view->onDrawStart = nullptr;
    EXPECT_EQ(Differing(Shown(*view, *labelRect), labelBefore), 0u);
    EXPECT_EQ(Differing(Shown(*view, *iconRect), iconBefore), 0u);
}

// Each frame buffer keeps the copies it took before and takes one again only for what changed: a
// label that changes between two uses of a buffer, or whose element moves to another place in the
// list, is handed over with its text of the moment.
TEST_F(GameViewTest, AHandedFrameCopiesWhatChangedSinceItsBufferWasLastFilled) {
    OPEN_VIEW(640, 360);
    REQUIRE_RENDER_THREAD();
    ContextScope scope(game->Ctx());
    SceneObject& canvas = OverlayCanvas();
    auto label = [&](const char* name, float y) -> Text& {
        SceneObject& o = World().CreateObject(name, &canvas);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({300, 40});
        rt.SetAnchoredPosition({20, y});
        return o.AddComponent<Text>();
    };
    Text& a = label("A", 20);
    Text& b = label("B", 80);
    // The texts of the test's canvas as handed over, in draw order.
    auto handed = [&] {
        view->Render();
        view->WaitForFrame();
        std::vector<std::string> out;
        for (const render::DrawUi& d : view->LastFrame().ui) {
            if (d.kind != render::DrawUi::Kind::Text || d.Runs().empty()) continue;
            const std::string& t = d.Runs()[0].text;
            if (t.rfind("t:", 0) == 0) out.push_back(t);
            EXPECT_FALSE(d.textRuns == &a.Runs() || d.textRuns == &b.Runs()) << "the frame points into a live widget";
        }
        return out;
    };
    const struct {
        const char *a, *b;
        bool bFirst; // b drawn before a: the elements swap places in the list
    } steps[] = {{"t:a1", "t:b1", false}, {"t:a1", "t:b1", false}, {"t:a2", "t:b1", false}, {"t:a2", "t:b2", false},
                 {"t:a2", "t:b2", true},  {"t:a3", "t:b2", true},  {"t:a3", "t:b2", false}, {"t:a1", "t:b1", false}};
    for (const auto& step : steps) {
        a.SetText(step.a);
        b.SetText(step.b);
        if (step.bFirst) b.Object().SetAsFirstSibling();
        else a.Object().SetAsFirstSibling();
        const std::vector<std::string> expected =
            step.bFirst ? std::vector<std::string>{step.b, step.a} : std::vector<std::string>{step.a, step.b};
        EXPECT_EQ(handed(), expected) << step.a << " " << step.b;
    }
    canvas.Destroy();
}

// A window run whose last state cannot be saved fails, as a headless one does.
TEST_F(GameViewTest, AWindowRunWhoseFinalSaveFailsExitsWithAnError) {
    Open(320, 240);
    view.reset(); // the run opens its own window
    game->RunScriptStep([] {
        SaveComponent::Get().SetSaveHelper(std::make_unique<testing::RefusingSaveHelper>());
        SaveComponent::Get().GetSaveData<FrequentSaveData>().SetDataChange();
    });
    WindowRunOptions run;
    run.view.width = 320;
    run.view.height = 240;
    run.view.hidden = true;
    run.view.vsync = false;
    run.seconds = 0.2;
    std::ostringstream out, err;
    EXPECT_EQ(RunInWindow(*game, run, nullptr, out, err), 1);
    EXPECT_NE(err.str().find("the final state could not be saved: database or disk is full"), std::string::npos) << err.str();
}

} // namespace
} // namespace terminus
