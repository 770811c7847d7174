#pragma once
// The ONNX project's schema as protoc generates it (proto/onnx.proto), for this folder's sources
// and its tests only: never installed.
#include <onnx.pb.h>
