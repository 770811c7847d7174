#pragma once
// wayland-scanner's header of wlr-layer-shell, which names a parameter "namespace": renamed while
// it is read, so C++ can include it. Private to this folder.
#include <wayland-client.h>

#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
