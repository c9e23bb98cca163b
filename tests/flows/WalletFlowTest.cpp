// The wallet on the real Play screen, the game run through its own entry in
// this process: the gem balance drawn is the one saved under
// "MoneyManager_Money_Gem", the start amount on a fresh install and the
// saved balance after that. In this process so the test can read what the
// frame draws; in this executable because the GL driver leaks at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/DrawList.h"

namespace flows {
namespace {

// The wallet's text as the last frame of the run drew it ("" when it was
// not drawn).
std::string RunAndReadWallet(const std::vector<std::string>& args) {
    std::string drawn;
    const int status = RunGameHere(args, [&] {
        drawn.clear();
        for (const engine::UIDrawItem& item : engine::UIDrawList::Build()) {
            const engine::Graphic* g = item.graphic.Get();
            if (item.kind != engine::UIDrawItem::Kind::Text || !g ||
                !g->sceneObject().Path().ends_with("Canvas/Screens/Play/Wallet"))
                continue;
            for (const engine::TextLine& line : item.lines) {
                for (const engine::TextRun& run : line.runs)
                    drawn += run.text;
            }
        }
    });
    EXPECT_EQ(status, 0);
    return drawn;
}

TEST(WalletFlow, ThePlayScreenDrawsTheSavedGemBalance) {
    TempDir dir;
    // Consent answered, then the start tap (on the second run, with the
    // consent stored, the Accept tap lands on the cover and starts the run).
    auto tap = dir.Write("tap.rec",
                         kAcceptConsent + "1.0 touch 1 began 0.5 0.5\n1.1 touch 1 ended 0.5 0.5\n");
    TempDir data;
    const std::vector<std::string> args = {"--headless", "--data-dir", data.path().string(),
                                           "--input",    tap.string(), "--seconds",
                                           "2"};
    const std::string fresh = RunAndReadWallet(args);
    EXPECT_EQ(fresh, "100");  // the start amount
    EXPECT_EQ(SavedInt(data.path(), "MoneyManager_Money_Gem"), 100);
    EXPECT_EQ(SavedInt(data.path(), "MoneyManager_Money_Initialized_Gem"), 1);

    // A balance saved since (spent, say) is what the next run shows.
    {
        auto store = engine::KeyValueStore::OpenFolder(data.path());
        store->SetInt("MoneyManager_Money_Gem", 345);
    }
    EXPECT_EQ(RunAndReadWallet(args), "345");
    EXPECT_EQ(SavedInt(data.path(), "MoneyManager_Money_Gem"), 345);
}

TEST(WalletFlow, TheWalletIsNotDrawnOnTheCover) {
    TempDir data;
    auto accept = data.Write("accept.rec", kAcceptConsent);
    EXPECT_EQ(RunAndReadWallet({"--headless", "--data-dir", data.path().string(), "--input",
                                accept.string(), "--seconds", "1"}),
              "");
}

}  // namespace
}  // namespace flows
