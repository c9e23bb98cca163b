// What shows the score: the run's score, the best score, and a root that is
// shown only once a best score exists. Each does nothing while the score
// manager or its target is missing.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

namespace GameFramework::SimpleGame {

// Subscribes when created; updates on every enable and, with
// updateOnScoreChange, on every change. A score of 0 or less with
// hideZeroScore disables the text instead.
class ScoreCounter : public engine::Behaviour {
public:
    engine::Ref<engine::Text> textComponent;
    bool hideZeroScore = false;
    bool updateOnScoreChange = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("textComponent", textComponent);
        v("hideZeroScore", hideZeroScore);
        v("updateOnScoreChange", updateOnScoreChange);
    }

    void UpdateText();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::EventToken scoreChange_;
};

// Subscribes on its first frame; shows the best score then, on every later
// enable and on every change.
class BestScoreCounter : public engine::Behaviour {
public:
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("textComponent", textComponent);
    }

    bool started() const { return started_; }
    void UpdateText();

    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    bool started_ = false;
    engine::EventToken bestScoreChange_;
};

// On its first frame and every later enable: activationRoot is active
// exactly when the saved best score is above 0.
class ActivateOnlyWhenHaveABestScore : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> activationRoot;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activationRoot", activationRoot);
    }

    bool started() const { return started_; }
    void Apply();

    void Start() override;
    void OnEnable() override;

private:
    bool started_ = false;
};

}  // namespace GameFramework::SimpleGame
