// Texts that show the level number: the level indicator ("Level 07") and the
// level-completed line ("Level 07 Completed!" / "Level 07 Failed"). The
// number is the raw level index, written with at least two digits.
//
// Each comes in two forms that differ only in their target, a UI text or a
// rich-text label; both are the engine's Text here.
//
// The indicator updates on its first frame and on every later enable; it
// does not follow level changes. The level-completed line updates whenever
// it is enabled: a screen that shows it as the level ends reads the level
// just played, since the index advances only after the screens have
// switched. Nothing happens while the level manager or the target is
// missing.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"

namespace GameFramework::SimpleGame {

// `number` with at least two digits: "01", "12", "123".
std::string TwoDigitLevelNumber(int number);

class LevelIndicatorBase : public engine::Behaviour {
public:
    std::string prefix = "Level ";
    bool noTextForFirstLevel = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("prefix", prefix);
        v("noTextForFirstLevel", noTextForFirstLevel);
    }

    bool started() const { return started_; }
    // The text for the current raw index.
    std::string LevelText() const;
    void UpdateText();

    void Start() override;
    void OnEnable() override;

protected:
    virtual void SetText(const std::string& text) = 0;

private:
    bool started_ = false;
};

class LevelIndicator : public LevelIndicatorBase {
public:
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        LevelIndicatorBase::Fields(v);
        v("textComponent", textComponent);
    }

protected:
    void SetText(const std::string& text) override;
};

class LevelIndicator_Glyphmesh : public LevelIndicatorBase {
public:
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        LevelIndicatorBase::Fields(v);
        v("textComponent", textComponent);
    }

protected:
    void SetText(const std::string& text) override;
};

class LevelCompletedTextBase : public engine::Behaviour {
public:
    // Written first, before the number, despite its name.
    std::string suffix = "Level ";
    // Written last.
    std::string prefix_success = " Completed!";
    std::string prefix_failed = " Failed";
    // Turns every backslash-n pair of the result into a line break.
    bool useEscapedLineReturn = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("suffix", suffix);
        v("prefix_success", prefix_success);
        v("prefix_failed", prefix_failed);
        v("useEscapedLineReturn", useEscapedLineReturn);
    }

    // The line for the current raw index and the run's outcome.
    std::string CompletedText() const;

    void OnEnable() override;

protected:
    virtual void SetText(const std::string& text) = 0;
};

class LevelCompletedText : public LevelCompletedTextBase {
public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Fields(V& v) {
        LevelCompletedTextBase::Fields(v);
        v("text", text);
    }

protected:
    void SetText(const std::string& value) override;
};

class LevelCompletedText_Glyphmesh : public LevelCompletedTextBase {
public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Fields(V& v) {
        LevelCompletedTextBase::Fields(v);
        v("text", text);
    }

protected:
    void SetText(const std::string& value) override;
};

}  // namespace GameFramework::SimpleGame
