// The engine's interfaces for UDR modules (firebird-dev: firebird/Interface.h
// and the ibase.h it includes), included as system headers (see
// CMakeLists.txt), so that their own warnings do not stop the build.
#pragma once

#include <firebird/Interface.h>
