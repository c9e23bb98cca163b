// Writing objects and assets back as authored JSON, in the forms the loaders
// read. Output is deterministic so that round trips and designers' diffs are
// stable: keys in a fixed order, every field in its declared order (defaults
// included), floats in their shortest exact form, rotations as Euler degrees
// rounded to a thousandth, references as stable ids.
//
// Ids: every object or component that something in the written set refers to
// gets "id": n, numbered 1, 2, ... in creation order (depth-first pre-order,
// an object before its components); references to them are written {"id": n}.
// References to assets loaded from files are {"asset": path}; references to
// anything else (outside the written objects, or an asset made in code) are
// written null with a warning. Template instances are written expanded.
#pragma once

#include <span>
#include <string>

namespace engine {

class Asset;
class SceneObject;

// {"objects": [...]} for the given roots (e.g. the active scene's).
std::string WriteScene(std::span<SceneObject* const> roots);
// One object entry: the template form of `root` and its subtree.
std::string WriteTemplate(const SceneObject& root);
// {"type": ..., "fields": {...}}.
std::string WriteAsset(const Asset& asset);

}  // namespace engine
