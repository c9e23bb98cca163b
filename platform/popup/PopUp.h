// The publisher's native two-button pop-up plug-in, as a stand-in: an in-game
// modal dialog built in code. ShowDialogPopup(title, message, yes, no,
// goName, goMethod) puts up a topmost canvas with a dimmed backdrop that
// takes every pointer, the title and message, and the two buttons at fixed
// fractions of the screen. The answer is the decimal text the real plug-in
// sends: "1" for yes, "2" for no, "0" for a dismissal (Escape, the phone's
// back key, or a tap on the backdrop). The dialog closes at once and the
// answer is delivered in the next frame, by SendMessage(goMethod, answer) to
// the active object named goName (found then; a warning when there is none).
//
// One dialog shows at a time: a dialog asked for while another shows, or
// while a full-screen advertisement placeholder is on screen, waits in order
// and shows in the first frame where nothing holds it back. The placeholder
// is drawn above the dialog, so one that opens over a dialog covers it.
//
// The dialog lives on a host object that survives scene loads, made on the
// first request of a run. Every request is recorded for tests. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"

namespace platform {

struct PopUpRequest {
    std::string title, message, yes, no, goName, goMethod;
};

class PopUp {
public:
    // The buttons' rectangles, in fractions of the screen from its bottom
    // left.
    static constexpr engine::Rect kYesButton{0.53f, 0.36f, 0.32f, 0.07f};
    static constexpr engine::Rect kNoButton{0.15f, 0.36f, 0.32f, 0.07f};
    // Above the game's canvases, below a full-screen advertisement.
    static constexpr int kSortingOrder = 31500;

    static void ShowDialogPopup(std::string title, std::string message, std::string yes,
                                std::string no, std::string goName, std::string goMethod);

    // Whether a dialog is on screen.
    static bool IsShowing();
    // Requests made in this run, in order.
    static const std::vector<PopUpRequest>& Requests();
};

// The host of the dialogs: shows the next waiting dialog, reads Escape and
// delivers answers. Made by PopUp; not for authored data.
class PopUpHost : public engine::Behaviour {
public:
    void Update() override;
    void OnDestroy() override;
    // Closes the dialog on screen with `answer`.
    void Answer(const char* answer);
};

// Answers the dialog when the backdrop, or a button, is clicked.
class PopUpAnswerOnClick : public engine::Behaviour, public engine::IPointerClickHandler {
public:
    const char* answer = "0";
    void OnPointerClick(engine::PointerEventData& data) override;
};

}  // namespace platform
