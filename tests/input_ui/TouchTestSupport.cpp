// Registration of the test zone.
#include "tests/input_ui/TouchTestSupport.h"

#include "engine/scene/TypeRegistry.h"

ENGINE_REGISTER_COMPONENT(input_ui::test::RectTouchZone, UniButton::TouchZoneBase);
