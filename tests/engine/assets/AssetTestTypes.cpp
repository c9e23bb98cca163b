// Registrations of the probe types shared by the authored-data tests, plus
// two types with the same bare name (for the ambiguity case).
#include "AssetTestSupport.h"

namespace engine::testing::assets {
namespace left {
class Twin : public Behaviour {};
}  // namespace left
namespace right {
class Twin : public Behaviour {};
}  // namespace right
}  // namespace engine::testing::assets

ENGINE_REGISTER_COMPONENT(engine::testing::assets::AssetProbe, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::assets::AssetLink, engine::Component);
ENGINE_REGISTER_COMPONENT(engine::testing::assets::left::Twin, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::assets::right::Twin, engine::Behaviour);
ENGINE_REGISTER_ASSET(engine::testing::assets::ProbeSettings, engine::Asset);
ENGINE_REGISTER_ASSET(engine::testing::assets::TurboSettings,
                      engine::testing::assets::ProbeSettings);
