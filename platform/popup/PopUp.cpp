// The pop-up stand-in: a queue of requests, one dialog on screen, answers
// delivered a frame later.
#include "platform/popup/PopUp.h"

#include <deque>
#include <optional>
#include <utility>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/math/Color.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ads/MediationSdk.h"

// Queues dialog requests, builds one dialog at a time and sends its answer to an object looked up
// by name. ShowDialogPopup tries to show at once, and the host's Update tries again each time it
// runs, after delivering the answers that are due. Clicks arrive through PopUpAnswerOnClick and
// Escape through Update, and both end in PopUpHost::Answer. All of them share one per-run Statics,
// whose dialog reference decides whether the next request may show.
ENGINE_REGISTER_COMPONENT(platform::PopUpHost, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(platform::PopUpAnswerOnClick, engine::Behaviour);

namespace platform {
namespace {

// Keeps its own copy of the receiver's names, because the next dialog may replace the shown
// request before delivery. The frame is the one the answer was given in.
struct PendingAnswer {
    std::string answer, goName, goMethod;
    int64_t frame = 0;
};

// Requests pass from waiting to showing, while requests keeps a copy of each and is never drained
// here.
struct Statics {
    engine::Ref<PopUpHost> host;
    std::deque<PopUpRequest> waiting;
    // The dialog on screen and the request it shows.
    engine::Ref<engine::SceneObject> dialog;
    PopUpRequest showing;
    std::vector<PendingAnswer> answers;
    std::vector<PopUpRequest> requests;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

bool HeldBack() {
    return MediationSdk::Instance().IsFullScreenAdShowing();
}

// Zero offsets make the rectangle fill exactly its share of the parent: the panel's {0.1, 0.33,
// 0.8, 0.34} becomes anchors from (0.1, 0.33) to (0.9, 0.67).
engine::RectTransform* AddRect(engine::SceneObject& o, engine::Rect anchors) {
    auto* rt = o.AddComponent<engine::RectTransform>();
    rt->anchorMin = anchors.position();
    rt->anchorMax = {anchors.xMax(), anchors.yMax()};
    rt->SetOffsetMin(engine::Vector2::zero());
    rt->SetOffsetMax(engine::Vector2::zero());
    return rt;
}

engine::SceneObject* Child(engine::SceneObject& parent, const char* name, engine::Rect anchors) {
    engine::SceneObject* o = engine::SceneObject::Create(name, &parent.transform());
    AddRect(*o, anchors);
    return o;
}

void AddLabel(engine::SceneObject& parent, const char* name, engine::Rect anchors,
              const std::string& text, int size, engine::Color color) {
    engine::SceneObject* o = Child(parent, name, anchors);
    auto* label = o->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = engine::TextAnchor::MiddleCenter;
    // Markup in a caller's text is shown as written.
    label->supportRichText = false;
    label->color = color;
    // Leaves the pointer to the image behind the label, which belongs to the button or panel.
    label->raycastTarget = false;
}

void AddButton(engine::SceneObject& dialog, const char* name, engine::Rect anchors,
               const std::string& label, const char* answer) {
    // The parent is the dialog, not the panel, so the button's fractions are measured on the whole
    // screen.
    engine::SceneObject* o = Child(dialog, name, anchors);
    o->AddComponent<engine::Image>()->color = engine::Color(0.2f, 0.45f, 0.85f, 1.0f);
    o->AddComponent<PopUpAnswerOnClick>()->answer = answer;
    AddLabel(*o, "Label", {0, 0, 1, 1}, label, 26, engine::Color::white());
}

void BuildDialog(PopUpHost& host, const PopUpRequest& r) {
    engine::SceneObject* dialog = engine::SceneObject::Create("PopUpDialog", &host.transform());
    dialog->AddComponent<engine::RectTransform>();
    auto* canvas = dialog->AddComponent<engine::Canvas>();
    canvas->sortingOrder = PopUp::kSortingOrder;
    auto* scaler = dialog->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {540.0f, 960.0f};
    scaler->matchWidthOrHeight = 0.5f;

    engine::SceneObject* backdrop = Child(*dialog, "Backdrop", {0, 0, 1, 1});
    backdrop->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.6f);
    backdrop->AddComponent<PopUpAnswerOnClick>()->answer = "0";

    // The panel takes the taps between the buttons, so they do not dismiss.
    engine::SceneObject* panel = Child(*dialog, "Panel", {0.1f, 0.33f, 0.8f, 0.34f});
    panel->AddComponent<engine::Image>()->color = engine::Color(0.96f, 0.96f, 0.96f, 1.0f);
    AddLabel(*panel, "Title", {0.05f, 0.72f, 0.9f, 0.22f}, r.title, 30,
             engine::Color(0.1f, 0.1f, 0.1f, 1.0f));
    AddLabel(*panel, "Message", {0.05f, 0.32f, 0.9f, 0.38f}, r.message, 22,
             engine::Color(0.2f, 0.2f, 0.2f, 1.0f));

    AddButton(*dialog, "Yes", PopUp::kYesButton, r.yes, "1");
    AddButton(*dialog, "No", PopUp::kNoButton, r.no, "2");
    S().dialog = dialog;
    // Answer reads the receiver's names from here once the dialog is clicked.
    S().showing = r;
}

PopUpHost& Host() {
    // Reuses the living host; if it has been destroyed, a new one is made and requests still
    // waiting carry on with it.
    if (PopUpHost* host = S().host.Get())
        return *host;
    engine::SceneObject* o = engine::SceneObject::Create("PopUp");
    engine::DontDestroyOnLoad(o);
    PopUpHost* host = o->AddComponent<PopUpHost>();
    S().host = host;
    return *host;
}

void ShowNextIfFree(PopUpHost& host) {
    // A dialog on screen, an empty queue or a full-screen advertisement each leave the queue
    // untouched for a later try.
    if (S().dialog || S().waiting.empty() || HeldBack())
        return;
    PopUpRequest next = std::move(S().waiting.front());
    S().waiting.pop_front();
    BuildDialog(host, next);
}

}  // namespace

void PopUp::ShowDialogPopup(std::string title, std::string message, std::string yes, std::string no,
                            std::string goName, std::string goMethod) {
    PopUpRequest r{std::move(title), std::move(message), std::move(yes),
                   std::move(no),    std::move(goName),  std::move(goMethod)};
    // The record takes a copy, and the log line reads the names, before the request is moved into
    // the queue.
    S().requests.push_back(r);
    engine::Log::Verbose("PopUp : ShowDialogPopup : " + r.title + " | answer to " + r.goName + "." +
                         r.goMethod);
    S().waiting.push_back(std::move(r));
    // Host() runs even when the dialog has to wait, since the host's Update is what shows it
    // later.
    ShowNextIfFree(Host());
}

bool PopUp::IsShowing() {
    return static_cast<bool>(S().dialog);
}

const std::vector<PopUpRequest>& PopUp::Requests() {
    return S().requests;
}

void PopUpHost::Update() {
    // Answers given in an earlier frame (this frame's wait for the next).
    const int64_t frame = engine::Time::frameCount();
    std::vector<PendingAnswer> due;
    // Due answers leave the shared list before any is sent, as a receiver runs game code that may
    // change that list. An answer given in frame 10 stays through frame 10 and goes out in the
    // first Update of a later frame.
    std::erase_if(S().answers, [&](PendingAnswer& a) {
        if (a.frame >= frame)
            return false;
        due.push_back(std::move(a));
        return true;
    });
    for (const PendingAnswer& a : due) {
        if (engine::SceneObject* target = engine::FindObjectByName(a.goName)) {
            engine::SendMessage(*target, a.goMethod, a.answer);
        } else {
            engine::Log::Warning("PopUp : no object named " + a.goName + " for the answer " +
                                 a.answer);
        }
    }
    // Comes after delivery and before the next show, so Escape closes the current dialog and a
    // waiting one can take its place in the same frame.
    if (S().dialog && engine::Input::GetKeyDown("escape"))
        Answer("0");
    ShowNextIfFree(*this);
}

void PopUpHost::OnDestroy() {
    // A host that is no longer the registered one must not clear the reference to its successor.
    if (S().host == this)
        S().host.Reset();
}

void PopUpHost::Answer(const char* answer) {
    engine::SceneObject* dialog = S().dialog.Get();
    // Without a dialog there is nothing to answer, so a second click or Escape after closing adds
    // no second answer.
    if (!dialog)
        return;
    S().answers.push_back(
        {answer, S().showing.goName, S().showing.goMethod, engine::Time::frameCount()});
    // Cleared before the destruction, so code run by it already sees no dialog.
    S().dialog.Reset();
    engine::DestroyImmediate(dialog);
}

void PopUpAnswerOnClick::OnPointerClick(engine::PointerEventData&) {
    if (PopUpHost* host = S().host.Get())
        host->Answer(answer);
}

}  // namespace platform
