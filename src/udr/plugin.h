// The module's entry point and its list of functions.
#pragma once

#include "udr/definition.h"
#include "udr/firebird.h"

#include <array>

namespace velmo::udr {

// The 26 definitions, in the order of sql/velmo_udr.sql.
std::array<const Definition*, kFunctionCount> AllDefinitions() noexcept;

}  // namespace velmo::udr

// What the UDR engine calls once when it loads the module: registers a
// factory for each entry point with `plugin` and returns the module's unload
// flag (see UnloadFlag in plugin.cpp). The module's only exported symbol.
extern "C" FB_DLL_EXPORT FB_BOOLEAN* firebird_udr_plugin(Firebird::IStatus* status,
                                                         FB_BOOLEAN* their_unload_flag,
                                                         Firebird::IUdrPlugin* plugin);
