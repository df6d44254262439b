// The random part of a new graph file's name (see temporary_name.h), the same on every
// host.

#include "platform/temporary_name.h"

namespace korva {
namespace {

constexpr char kRandomDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kRandomDigitCount = sizeof kRandomDigits - 1;

}  // namespace

Text RandomPart(const unsigned char (&drawn)[kRandomPartLength]) {
  Text part;
  for (const unsigned char byte : drawn) {
    part += kRandomDigits[byte % kRandomDigitCount];
  }
  return part;
}

bool EndsInRandomPart(const Text& name, std::size_t prefix_length) {
  return name.size() == prefix_length + kRandomPartLength &&
         name.find_first_not_of(kRandomDigits, prefix_length) == Text::npos;
}

}  // namespace korva
