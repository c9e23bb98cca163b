// Leak checking beside Mesa's GL driver. The driver is unloaded when the last
// context goes, taking with it the names the leak checker needs to tell its
// allocations from ours: its leftovers then show as leaks of an unknown
// module that no suppression can name. Under AddressSanitizer every library
// loaded when a context starts is therefore kept loaded until exit; in other
// builds this does nothing.
#pragma once

namespace engine {

// Called once a GL context is current.
void KeepGlDriverLoadedForLeakCheck();

}  // namespace engine
