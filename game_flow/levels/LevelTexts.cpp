// Level number texts.
#include "game_flow/levels/LevelTexts.h"

#include <cstdio>

#include "game_flow/game/Game.h"
#include "game_flow/levels/LevelManager.h"

// Writes the raw level number into text components, so the number keeps rising even when the
// mapped level is a replay. The base classes compose the string and decide when to refresh, and
// the derived ones pass it to their text target. Neither kind listens to level changes: a text is
// refreshed on enable, and for the indicator also in Start. Without a level manager the existing
// text stays.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelIndicatorBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelIndicator,
                          GameFramework::SimpleGame::LevelIndicatorBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelIndicator_Glyphmesh,
                          GameFramework::SimpleGame::LevelIndicatorBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelCompletedTextBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelCompletedText,
                          GameFramework::SimpleGame::LevelCompletedTextBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelCompletedText_Glyphmesh,
                          GameFramework::SimpleGame::LevelCompletedTextBase);

namespace GameFramework::SimpleGame {
namespace {

void Write(const engine::Ref<engine::Text>& target, const std::string& value) {
    if (engine::Text* t = target.Get())
        t->text = value;
}

std::string ReplaceEscapedLineReturns(std::string text) {
    // Each match is a backslash followed by n, two characters that become one line break. The
    // search resumes just after that break.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

}  // namespace

std::string TwoDigitLevelNumber(int number) {
    char buffer[16];
    // Two digits are a minimum: 7 gives "07" and 123 stays "123". The longest int takes 11
    // characters plus the terminator, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%02d", number);
    return buffer;
}

// --- LevelIndicatorBase ------------------------------------------------------

std::string LevelIndicatorBase::LevelText() const {
    int raw = LevelManager::LevelIndex_RawAndContinuous();
    if (raw <= 1 && noTextForFirstLevel)
        return "";
    return prefix + TwoDigitLevelNumber(raw);
}

void LevelIndicatorBase::UpdateText() {
    if (!LevelManager::Instance())
        return;
    SetText(LevelText());
}

void LevelIndicatorBase::Start() {
    started_ = true;
    UpdateText();
}

void LevelIndicatorBase::OnEnable() {
    // An enable before Start is skipped, and Start does the first write; later enables refresh the
    // number.
    if (started_)
        UpdateText();
}

void LevelIndicator::SetText(const std::string& text) {
    Write(textComponent, text);
}

void LevelIndicator_Glyphmesh::SetText(const std::string& text) {
    Write(textComponent, text);
}

// --- LevelCompletedTextBase --------------------------------------------------

std::string LevelCompletedTextBase::CompletedText() const {
    Game* game = Game::Instance();
    // Without a Game the level counts as failed.
    bool success = game && game->IsLevelSuccess();
    // The suffix field goes before the number and the chosen prefix field after it. With suffix
    // "Level ", raw index 4 and prefix_success " done", a success reads "Level 04 done".
    std::string line = suffix + TwoDigitLevelNumber(LevelManager::LevelIndex_RawAndContinuous()) +
                       (success ? prefix_success : prefix_failed);
    return useEscapedLineReturn ? ReplaceEscapedLineReturns(std::move(line)) : line;
}

void LevelCompletedTextBase::OnEnable() {
    if (!LevelManager::Instance())
        return;
    SetText(CompletedText());
}

void LevelCompletedText::SetText(const std::string& value) {
    Write(text, value);
}

void LevelCompletedText_Glyphmesh::SetText(const std::string& value) {
    Write(text, value);
}

}  // namespace GameFramework::SimpleGame
