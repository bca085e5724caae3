#pragma once

// How kelvora-xls ends, as its caller reads it.
namespace platform::xls_helper {

constexpr int kRead = 0;
constexpr int kUsage = 2;
constexpr int kDamaged = 10;
constexpr int kTooLarge = 11;
constexpr int kProtected = 12;
constexpr int kNoSheet = 13;
constexpr int kUnrestricted = 14; // the helper could not restrict itself and read nothing

} // namespace platform::xls_helper
