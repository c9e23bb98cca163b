// Installs the failing reporter of the end-of-test check for this suite.
#include "WorldReporter.h"

namespace engine::testing {
namespace {
const bool kInstalled = (InstallFailingReporter(), true);
}  // namespace
}  // namespace engine::testing
