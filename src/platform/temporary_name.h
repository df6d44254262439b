#pragma once

// How a graph file's new file is named while it is written: the graph's own name, the
// marker, and a random part no other user can guess and make first, so that a later
// run can tell the leftovers of a run killed meanwhile from every other file.

#include <cstddef>

#include "text/text.h"

namespace korva {

constexpr char kTemporaryMarker[] = ".korva-";
constexpr std::size_t kRandomPartLength = 12;

// The random part made of `drawn`, bytes from the system's random source.
Text RandomPart(const unsigned char (&drawn)[kRandomPartLength]);

// Whether `name` is `prefix_length` bytes of a prefix (which the caller has compared)
// and a random part.
bool EndsInRandomPart(const Text& name, std::size_t prefix_length);

}  // namespace korva
