// Sub-manager creation.
#include "publisher_sdk/bootstrap/ZestoUtility.h"

#include <string>

#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

namespace publisher_sdk {

engine::Component* ZestoUtility::CreateSubManager(engine::Transform& parent,
                                                  const engine::Template& source,
                                                  std::string_view typeName) {
    engine::SceneObject* copy = engine::InstantiateTemplate(source, &parent);
    if (!copy)
        return nullptr;
    copy->SetName(std::string(typeName));
    for (std::size_t i = 0; i < copy->componentCount(); ++i) {
        engine::Component& c = copy->componentAt(i);
        if (c.IsAlive() && c.typeInfo().bareName() == typeName)
            return &c;
    }
    ZestoSDKLog::LogWarning("ZestoUtility : CreateSubManager : template " + source.name() +
                            " holds no " + std::string(typeName));
    return nullptr;
}

}  // namespace publisher_sdk
