#pragma once
// The in-process add-in contract: GUIDs, reference-counted interfaces, the
// class factory and the library entry points, invoke by name, the add-in
// events, the ribbon description and the command bars, and the registry
// file that registration writes and the host reads.

#include "com/addin.h"
#include "com/command_bars.h"
#include "com/guid.h"
#include "com/registry.h"
#include "com/ribbon.h"
#include "com/server.h"
#include "com/unknown.h"
