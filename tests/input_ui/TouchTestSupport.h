// Helpers of the touch library's tests: a rectangular test zone, scripted
// fingers and mouse pushed through the engine's input queue, an event log of
// buttons, and a small scene: camera, scheduler, usage manager and two
// controllers with their buttons (A: order 10 on the left half of the
// screen, B: order 5 on the right half). Positions are screen pixels from the
// bottom left of the 540 x 960 test screen; the scene sets 254 DPI, so 100
// pixels are one centimetre.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "input_ui/buttons/Button.h"
#include "input_ui/touch/TouchButtonController.h"
#include "input_ui/touch/TouchControllerScheduler.h"
#include "input_ui/touch/TouchUsageManager.h"
#include "input_ui/touch/TouchZoneBase.h"

namespace input_ui::test {

inline constexpr float kTestDpi = 254.0f;  // 100 pixels per centimetre

// A screen rectangle in pixels; the camera plays no part.
class RectTouchZone : public UniButton::TouchZoneBase {
public:
    engine::Rect rect;

    bool ContainsScreenPointImpl(engine::Vector2 point, const engine::Camera&) const override {
        return rect.Contains(point);
    }
};

// Fingers are named by their source id; the engine maps them to finger ids.
inline void FingerDown(std::int64_t source, engine::Vector2 p) {
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, source, p});
}
inline void FingerMove(std::int64_t source, engine::Vector2 p) {
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Move, 0, source, p});
}
inline void FingerUp(std::int64_t source, engine::Vector2 p) {
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, source, p});
}
inline void MouseButton(int button, bool down, engine::Vector2 p) {
    engine::Input::Push(engine::MouseButtonEvent{button, down, p});
}

// Appends "<name>.down", ".up", ".click", ".hold", ".toggle(on|off)" and
// ".state" / ".cancel" (onStateChange) lines; the subscriptions are the
// button's own.
inline void RecordButton(UniButton::Button& b, std::vector<std::string>& log,
                         const std::string& name) {
    b.onDown.Subscribe(&b, [&log, name] { log.push_back(name + ".down"); });
    b.onUp.Subscribe(&b, [&log, name] { log.push_back(name + ".up"); });
    b.onClick.Subscribe(&b, [&log, name] { log.push_back(name + ".click"); });
    b.onHold.Subscribe(&b, [&log, name] { log.push_back(name + ".hold"); });
    b.onToggle.Subscribe(
        &b, [&log, name](bool on) { log.push_back(name + (on ? ".toggle(on)" : ".toggle(off)")); });
    b.onStateChange.Subscribe(&b, [&log, name](UniButton::Button*, bool canceled) {
        log.push_back(name + (canceled ? ".cancel" : ".state"));
    });
}

inline void RecordSwipe(UniButton::TouchButtonController& c, std::vector<std::string>& log,
                        const std::string& name) {
    c.onSwipe.Subscribe(&c, [&log, name](bool swiping) {
        log.push_back(name + (swiping ? ".swipe(on)" : ".swipe(off)"));
    });
}

using Lines = std::vector<std::string>;

struct SceneOptions {
    bool scheduler = true;
    bool usageManager = true;
};

class TouchSceneTest : public ::testing::Test {
protected:
    using Controller = UniButton::TouchButtonController;

    // `configure` runs before anything goes live; the scheduler is created
    // first and the controllers start stepping in the next frame.
    void Build(const std::function<void()>& configure = {}, SceneOptions options = {}) {
        engine::Screen::SetDpi(kTestDpi);
        world.Load([&] {
            engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
            if (options.scheduler) {
                scheduler = engine::SceneObject::Create("Scheduler")
                                ->AddComponent<UniButton::TouchControllerScheduler>();
            }
            if (options.usageManager) {
                usage = engine::SceneObject::Create("Usage")
                            ->AddComponent<UniButton::TouchUsageManager>();
            }
            left = engine::SceneObject::Create("Left")->AddComponent<RectTouchZone>();
            left->rect = engine::Rect(0, 0, 270, 960);
            right = engine::SceneObject::Create("Right")->AddComponent<RectTouchZone>();
            right->rect = engine::Rect(270, 0, 270, 960);
            a = MakeController("A", 10, left, buttonA);
            b = MakeController("B", 5, right, buttonB);
            if (configure)
                configure();
        });
        RecordButton(*buttonA, log, "A");
        RecordButton(*buttonB, log, "B");
    }

    Controller* MakeController(const std::string& name, int order, RectTouchZone* zone,
                               UniButton::Button*& button) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        button = o->AddComponent<UniButton::Button>();
        Controller* c = o->AddComponent<Controller>();
        c->controlledButton = button;
        c->SetTouchSortingOrder(order);
        if (zone)
            c->touchZones = {zone};
        return c;
    }

    // Steps one frame and returns the lines it logged.
    Lines Frame() {
        log.clear();
        world.Step();
        return log;
    }

    // Tears the scene down while the fixture's members (logs, counters of
    // derived fixtures) are still alive for the events it raises.
    void TearDown() override { engine::TestWorld::NewApplicationRun(); }

    Lines log;
    engine::TestWorld world;
    UniButton::TouchControllerScheduler* scheduler = nullptr;
    UniButton::TouchUsageManager* usage = nullptr;
    RectTouchZone* left = nullptr;
    RectTouchZone* right = nullptr;
    Controller* a = nullptr;
    Controller* b = nullptr;
    UniButton::Button* buttonA = nullptr;
    UniButton::Button* buttonB = nullptr;
};

}  // namespace input_ui::test
